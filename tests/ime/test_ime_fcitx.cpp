// A real input method typing into a real window: fcitx5 with Rime pinyin, started by
// run_ime.sh on a private X server and D-Bus session, driven by xdotool key presses.
//
// fcitx repeats its updates and shows raw pinyin while Rime converts, so the tests check the
// order of what the window reports (a composition, then the commit, then no composition),
// not the intermediate strings.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "veltrin/ui/buttons.hpp"
#include "veltrin/ui/canvas.hpp"
#include "veltrin/ui/scene.hpp"
#include "veltrin/ui/text_field.hpp"
#include "veltrin/ui/window.hpp"

// Xlib's macros (None, Bool, Status) clash with GoogleTest's names: these come last.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace veltrin::ui {
namespace {

constexpr double kPatience = 15;  // seconds before a wait for the input method gives up

::Window x_window(Window& window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    EXPECT_EQ(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.native_handle()), &info),
              SDL_TRUE);
    return info.info.x11.window;
}

void run(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

void xdotool(const std::string& arguments) {
    run("xdotool " + arguments);
}

// What fcitx5-remote prints: 0 closed, 1 inactive, 2 active.
std::string fcitx_state() {
    std::string out;
    if (FILE* p = popen("fcitx5-remote", "r")) {
        char buffer[16] = {};
        while (std::fgets(buffer, sizeof buffer, p) != nullptr)
            out += buffer;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

struct Box {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// fcitx's candidate windows: viewable top-level windows whose class names fcitx (its classic
// user interface), other than the test's own (whose class is the program's name), in root
// coordinates. The same windows `xwininfo -root -tree` lists.
std::vector<Box> candidate_windows(::Window own) {
    std::vector<Box> found;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return found;
    ::Window root = DefaultRootWindow(display);
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display, children[i], &a) == 0) continue;
            if (a.map_state != IsViewable || children[i] == own) continue;
            XClassHint hint{};
            if (XGetClassHint(display, children[i], &hint) == 0) continue;
            const std::string name = hint.res_class != nullptr ? hint.res_class : "";
            if (hint.res_name != nullptr) XFree(hint.res_name);
            if (hint.res_class != nullptr) XFree(hint.res_class);
            if (name.find("citx") != std::string::npos)
                found.push_back({a.x, a.y, a.width, a.height});
        }
        XFree(children);
    }
    XCloseDisplay(display);
    return found;
}

// The window's client origin on the root window.
std::pair<int, int> origin(::Window target) {
    Display* display = XOpenDisplay(nullptr);
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, target, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    XCloseDisplay(display);
    return {x, y};
}

// A scene in a window, run the way an application runs it, recording what the window reports
// about compositions frame by frame.
struct ImeLoop {
    Window window{WindowOptions{"ime", 480, 240, true}};
    Scene scene;
    Canvas canvas;
    double time = 0;
    std::string events;  // "c" a frame with a composition, "t" typed text, "e" composition ended
    std::string typed;
    int cancels = 0;

    ImeLoop() {
        scene.on_composition_cancel = [this] {
            ++cancels;
            window.cancel_composition();
        };
    }

    void frame() {
        const Input& in = window.input();
        if (!in.composition.empty() && (events.empty() || events.back() != 'c')) events += 'c';
        if (!in.text.empty()) events += 't';
        if (in.composition_ended) events += 'e';
        typed += in.text;
        const float scale = window.dpi_scale();
        canvas.begin(static_cast<float>(window.width()) / scale,
                     static_cast<float>(window.height()) / scale, scene.theme);
        time += 1.0 / 60;
        scene.frame(canvas, in, time);
        window.text_input(scene.wants_text_input());
        window.text_input_rect(scene.text_input_rect());
        window.swap();
    }

    bool until(const std::function<bool()>& done, double seconds = kPatience) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (!window.poll()) return done();
            frame();
            if (done()) return true;
            window.wait(0.01);
        }
        return false;
    }

    void settle(double seconds) {
        until([] { return false; }, seconds);
    }

    void click(int x, int y) {
        xdotool("mousemove --sync --window " + std::to_string(x_window(window)) + " " +
                std::to_string(x) + " " + std::to_string(y) + " click 1");
    }

    // Keyboard focus on the window, then the field focused by a click, text input on, and the
    // input method switched to Rime for the window's input context.
    void focus_field(const std::shared_ptr<TextField>& field) {
        xdotool("windowfocus --sync " + std::to_string(x_window(window)));
        auto* handle = static_cast<SDL_Window*>(window.native_handle());
        ASSERT_TRUE(until([&] { return SDL_GetKeyboardFocus() == handle; }));
        click(static_cast<int>(field->bounds.x + 10), static_cast<int>(field->bounds.y + 18));
        ASSERT_TRUE(until([&] { return scene.focus() == field && scene.wants_text_input(); }));
        settle(0.2);
        run("fcitx5-remote -o");
        ASSERT_TRUE(until([] { return fcitx_state() == "2"; })) << fcitx_state();
    }
};

TEST(ImeFcitx, PinyinShowsInPlaceCommitsAsOneEditAndCandidatesFollowTheCaret) {
    ImeLoop loop;
    auto field = loop.scene.root()->emplace<TextField>();
    field->frame = {20, 20, 300, 36};
    auto unfocused = loop.scene.root()->emplace<TextField>();
    unfocused->frame = {20, 90, 300, 36};
    loop.settle(0.2);
    loop.focus_field(field);

    loop.events.clear();
    xdotool("key --delay 60 n i h a o");
    ASSERT_TRUE(loop.until([&] {
        return field->composition() != nullptr && loop.window.input().composition.size() >= 5;
    })) << "no composition; events "
        << loop.events << ", typed " << loop.typed;
    EXPECT_EQ(field->text, "");  // shown in place, not part of the value
    EXPECT_TRUE(field->undo_stack.empty());

    // The candidate window opens just below the caret the field reported.
    const Rect caret = loop.scene.text_input_rect();
    const auto [wx, wy] = origin(x_window(loop.window));
    const int caret_x = wx + static_cast<int>(caret.x * loop.window.dpi_scale());
    const int caret_bottom = wy + static_cast<int>((caret.y + caret.h) * loop.window.dpi_scale());
    std::vector<Box> candidates;
    ASSERT_TRUE(loop.until([&] {
        candidates = candidate_windows(x_window(loop.window));
        return !candidates.empty();
    })) << "no candidate window";
    const Box& box = candidates.front();
    EXPECT_NEAR(box.x, caret_x, 40) << "candidate window at " << box.x << "," << box.y;
    EXPECT_GE(box.y, caret_bottom - 2);
    EXPECT_LE(box.y, caret_bottom + 40);

    xdotool("key space");
    ASSERT_TRUE(loop.until([&] {
        return field->text == "你好" && loop.window.input().composition.empty();
    })) << "value "
        << field->text << ", events " << loop.events;
    loop.settle(0.3);
    EXPECT_EQ(field->text, "你好");
    EXPECT_EQ(field->undo_stack.size(), 1u);  // one edit
    EXPECT_EQ(loop.typed, "你好");
    // A composition, then the commit (with the composition's end), then nothing more.
    const std::size_t first_commit = loop.events.find('t');
    ASSERT_NE(first_commit, std::string::npos);
    EXPECT_EQ(loop.events.substr(0, 1), "c");
    EXPECT_EQ(loop.events.find('c', first_commit), std::string::npos) << loop.events;
    EXPECT_NE(loop.events.find('e'), std::string::npos) << loop.events;
    EXPECT_TRUE(loop.window.input().composition.empty());
    EXPECT_EQ(unfocused->text, "");
    field->undo();
    EXPECT_EQ(field->text, "");
    EXPECT_EQ(loop.cancels, 0);
}

TEST(ImeFcitx, ClickingAnotherFieldMidCompositionDropsIt) {
    ImeLoop loop;
    auto first = loop.scene.root()->emplace<TextField>();
    first->frame = {20, 20, 300, 36};
    auto second = loop.scene.root()->emplace<TextField>();
    second->frame = {20, 90, 300, 36};
    loop.settle(0.2);
    loop.focus_field(first);

    xdotool("key --delay 60 n i");
    ASSERT_TRUE(loop.until([&] { return first->composition() != nullptr; }));
    loop.click(30, 108);
    ASSERT_TRUE(loop.until([&] { return loop.scene.focus() == second; }));
    loop.settle(0.5);
    EXPECT_EQ(loop.cancels, 1);
    EXPECT_TRUE(loop.window.input().composition.empty());
    EXPECT_EQ(first->text, "");
    EXPECT_EQ(second->text, "");
    EXPECT_TRUE(candidate_windows(x_window(loop.window)).empty());

    // The input method starts afresh in the second field.
    xdotool("key --delay 60 h a o space");
    ASSERT_TRUE(loop.until([&] { return !second->text.empty(); })) << loop.events;
    loop.settle(0.3);
    EXPECT_EQ(second->text, "好");
    EXPECT_EQ(first->text, "");
}

TEST(ImeFcitx, NothingReachesFieldsWithoutTextFocus) {
    ImeLoop loop;
    auto field = loop.scene.root()->emplace<TextField>();
    field->frame = {20, 20, 300, 36};
    auto button = loop.scene.root()->emplace<Button>("OK");
    button->frame = {20, 90, 120, 36};
    loop.settle(0.2);
    loop.focus_field(field);
    loop.click(60, 108);  // the button takes the focus: text input goes off
    ASSERT_TRUE(loop.until([&] { return loop.scene.focus() == button; }));
    loop.settle(0.2);
    EXPECT_FALSE(loop.scene.wants_text_input());

    loop.events.clear();
    xdotool("key --delay 60 n i h a o space");
    loop.settle(1.0);
    EXPECT_EQ(field->text, "");
    EXPECT_EQ(loop.events, "");  // no composition, no text
}

}  // namespace
}  // namespace veltrin::ui

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
