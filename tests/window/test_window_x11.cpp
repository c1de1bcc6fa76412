// The real SDL window on an X server (run_xvfb.sh starts a private Xvfb), driven by real X
// input from xdotool and, where a window manager would act, by the same X requests a window
// manager sends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "test_support.hpp"
#include "veltrin/ui/buttons.hpp"
#include "veltrin/ui/canvas.hpp"
#include "veltrin/ui/scene.hpp"
#include "veltrin/ui/text_field.hpp"
#include "veltrin/ui/window.hpp"

// Xlib's macros (None, Bool, Status) clash with GoogleTest's names: these come last.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace veltrin::ui {
namespace {

using test_support::expect_throw_message;

constexpr double kPatience = 10;  // seconds before a wait for X input gives up

::Window x_window(Window& window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    EXPECT_EQ(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.native_handle()), &info),
              SDL_TRUE);
    return info.info.x11.window;
}

// xdotool with a UTF-8 locale, so that it can type characters beyond ASCII.
void xdotool(const std::string& arguments) {
    const std::string command = "LC_ALL=C.UTF-8 xdotool " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A cleared GL frame, so that the window is a normal presenting GL window.
void present(Window& window, float red = 0.1f) {
    using ClearColor = void (*)(float, float, float, float);
    using Clear = void (*)(unsigned);
    static auto clear_color = reinterpret_cast<ClearColor>(SDL_GL_GetProcAddress("glClearColor"));
    static auto clear = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
    clear_color(red, 0.1f, 0.1f, 1);
    clear(0x00004000);  // GL_COLOR_BUFFER_BIT
    window.swap();
}

// Polls frames until `done` is true (checked after every frame) or the patience runs out.
bool frames_until(Window& window, const std::function<bool()>& done, double seconds = kPatience) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (!window.poll()) return done();
        present(window);
        if (done()) return true;
        window.wait(0.01);
    }
    return false;
}

// Runs a scene in the window, one frame per poll.
struct SceneLoop {
    Window& window;
    Scene scene;
    Canvas canvas;
    double time = 0;

    explicit SceneLoop(Window& w) : window(w) {}

    void frame() {
        const float scale = window.dpi_scale();
        canvas.begin(static_cast<float>(window.width()) / scale,
                     static_cast<float>(window.height()) / scale, scene.theme);
        time += 1.0 / 60;
        scene.frame(canvas, window.input(), time);
        // After the frame, which may have moved the focus: the next poll's keys need it.
        window.text_input(scene.wants_text_input());
        present(window);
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
};

void click(::Window target, int x, int y) {
    xdotool("mousemove --sync --window " + std::to_string(target) + " " + std::to_string(x) + " " +
            std::to_string(y) + " click 1");
}

// Gives the window the keyboard focus and waits until SDL has taken it (SDL applies a focus
// change a moment after X reports it; keys typed before that belong to no window).
void focus(Window& window) {
    xdotool("windowfocus --sync " + std::to_string(x_window(window)));
    auto* handle = static_cast<SDL_Window*>(window.native_handle());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (SDL_GetKeyboardFocus() != handle && std::chrono::steady_clock::now() < end) {
        window.poll();
        window.wait(0.01);
    }
    ASSERT_EQ(SDL_GetKeyboardFocus(), handle);
}

// Binds spare key codes to these key symbols. xdotool can type a character that is not on
// the keyboard map by binding a spare key code itself, but it undoes the binding right after
// the key press, before the client has read the new map: the press then means nothing. With
// the symbols bound beforehand (as a keyboard layout or an input method would provide them),
// xdotool finds and uses them.
void bind_spare_keys(const std::vector<KeySym>& symbols) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    int low = 0;
    int high = 0;
    XDisplayKeycodes(display, &low, &high);
    int per_code = 0;
    KeySym* map =
        XGetKeyboardMapping(display, static_cast<KeyCode>(low), high - low + 1, &per_code);
    std::size_t next = 0;
    for (int code = high; code >= low && next < symbols.size(); --code) {
        bool unused = true;
        for (int i = 0; i < per_code; ++i) {
            unused = unused && map[(code - low) * per_code + i] == NoSymbol;
        }
        if (!unused) continue;
        KeySym both[2] = {symbols[next], symbols[next]};  // with and without Shift
        XChangeKeyboardMapping(display, code, 2, both, 1);
        ++next;
    }
    XFree(map);
    XSync(display, False);
    XCloseDisplay(display);
    ASSERT_EQ(next, symbols.size());
}

// What a window manager sends when the user clicks the close box.
void request_close(::Window target) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, target, False, NoEventMask, &e);
    XCloseDisplay(display);
}

// What a window manager does to minimise and restore: it records the state in _NET_WM_STATE.
void set_hidden_state(::Window target, bool hidden) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom value = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
    XChangeProperty(display, target, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), hidden ? 1 : 0);
    XCloseDisplay(display);
}

// The root window's resource string, as xrdb would set it; "" removes it.
void set_resources(const std::string& text) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const ::Window root = DefaultRootWindow(display);
    if (text.empty()) {
        XDeleteProperty(display, root, XA_RESOURCE_MANAGER);
    } else {
        XChangeProperty(display, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    }
    XCloseDisplay(display);
}

TEST(WindowX11, ClickActivatesButton) {
    Window window(WindowOptions{"click", 400, 300, true});
    SceneLoop loop(window);
    auto button = loop.scene.root()->emplace<Button>("OK");
    button->frame = {40, 40, 160, 36};
    int activated = 0;
    button->on_activate = [&activated](Widget&) { ++activated; };
    ASSERT_TRUE(loop.until([&] { return loop.time > 0.1; }));

    click(x_window(window), 100, 58);
    EXPECT_TRUE(loop.until([&] { return activated == 1; }));
    EXPECT_FLOAT_EQ(window.input().pointer.x, 100);
    EXPECT_FLOAT_EQ(window.input().pointer.y, 58);
    EXPECT_FALSE(window.input().pointer_down);

    click(x_window(window), 300, 200);  // outside the button
    loop.until([&] { return false; }, 0.3);
    EXPECT_EQ(activated, 1);
}

TEST(WindowX11, TypedTextReachesFocusedFieldAndPasteRoundTrips) {
    Window window(WindowOptions{"typing", 400, 300, true});
    SceneLoop loop(window);
    auto field = loop.scene.root()->emplace<TextField>();
    field->frame = {20, 20, 300, 36};
    auto other = loop.scene.root()->emplace<TextField>();
    other->frame = {20, 80, 300, 36};
    loop.scene.on_copy = [&window](const std::string& text) { window.clipboard_text(text); };
    ASSERT_TRUE(loop.until([&] { return loop.time > 0.1; }));
    const ::Window target = x_window(window);
    bind_spare_keys({0x1004E2D, 0x1006587});  // the key symbols of U+4E2D and U+6587
    focus(window);
    click(target, 100, 38);
    ASSERT_TRUE(loop.until([&] { return loop.scene.focus() == field; }));
    EXPECT_TRUE(loop.scene.wants_text_input());

    xdotool("type --delay 30 'Hi 中文!'");
    EXPECT_TRUE(loop.until([&] { return field->text == "Hi 中文!"; })) << field->text;

    // Ctrl+A, Ctrl+C in the first field, then Ctrl+V in the second.
    xdotool("key --delay 30 ctrl+a ctrl+c");
    ASSERT_TRUE(loop.until([&] {
        char* clip = SDL_GetClipboardText();
        const bool copied = clip != nullptr && std::string(clip) == "Hi 中文!";
        SDL_free(clip);
        return copied;
    }));
    click(target, 100, 98);
    ASSERT_TRUE(loop.until([&] { return loop.scene.focus() == other; }));
    xdotool("key --delay 30 ctrl+v");
    EXPECT_TRUE(loop.until([&] { return other->text == "Hi 中文!"; })) << other->text;
    EXPECT_EQ(field->text, "Hi 中文!");  // nothing was typed into the first field by Ctrl+C
}

TEST(WindowX11, TextInputOffStopsCharactersButNotKeys) {
    Window window(WindowOptions{"keys", 300, 200, true});
    frames_until(
        window, [] { return false; }, 0.1);
    focus(window);
    std::string text;
    std::string keys_seen;
    // xdotool has typed everything before the next poll; the keys come one frame each, none
    // lost.
    xdotool("type --delay 30 abc");
    EXPECT_TRUE(frames_until(window, [&] {
        text += window.input().text;
        if (window.input().key != 0) keys_seen += static_cast<char>(window.input().key);
        return window.input().key == 'C';
    }));
    EXPECT_EQ(keys_seen, "ABC");
    EXPECT_EQ(text, "");

    window.text_input(true);
    xdotool("type --delay 30 d");
    EXPECT_TRUE(frames_until(window, [&] {
        text += window.input().text;
        return !text.empty();
    }));
    EXPECT_EQ(text, "d");
}

TEST(WindowX11, WheelAndSecondaryButton) {
    Window window(WindowOptions{"wheel", 300, 200, true});
    frames_until(
        window, [] { return false; }, 0.1);
    const std::string target = std::to_string(x_window(window));
    float wheel = 0;
    bool secondary_pressed = false;
    bool secondary_released = false;
    auto gather = [&] {
        wheel += window.input().wheel;
        secondary_pressed = secondary_pressed || window.input().secondary_pressed;
        secondary_released = secondary_released || window.input().secondary_released;
    };
    xdotool("mousemove --sync --window " + target + " 20 20 click 4 click 4 click 5 click 3");
    EXPECT_TRUE(frames_until(window, [&] {
        gather();
        return secondary_released;
    }));
    EXPECT_FLOAT_EQ(wheel, 1);  // two notches away from the user, one towards
    EXPECT_TRUE(secondary_pressed);
    EXPECT_FALSE(window.input().pointer_down);
}

// The idle loop's sleep: nothing pending lets the timeout pass, an X event ends it.
TEST(WindowX11, WaitReturnsWhenAnEventArrives) {
    Window window(WindowOptions{"wait", 300, 200, true});
    frames_until(
        window, [] { return false; }, 0.3);
    EXPECT_FALSE(window.wait(0.05));
    EXPECT_FALSE(window.wait(-1));
    EXPECT_FALSE(window.wait(std::numeric_limits<double>::quiet_NaN()));
    xdotool("mousemove --sync --window " + std::to_string(x_window(window)) + " 30 40");
    EXPECT_TRUE(window.wait(kPatience));
    EXPECT_TRUE(window.poll());
    EXPECT_FLOAT_EQ(window.input().pointer.x, 30);
    EXPECT_FLOAT_EQ(window.input().pointer.y, 40);
}

TEST(WindowX11, CloseRequestEndsPoll) {
    Window window(WindowOptions{"close", 300, 200, true});
    EXPECT_TRUE(window.poll());
    request_close(x_window(window));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool running = true;
    while (running && std::chrono::steady_clock::now() < end) {
        running = window.poll();
        window.wait(0.01);
    }
    EXPECT_FALSE(running);
    EXPECT_FALSE(window.poll());  // never running again
}

TEST(WindowX11, CloseEndsPollAndTheWindowStays) {
    Window window(WindowOptions{"close()", 300, 200, true});
    window.close();
    EXPECT_FALSE(window.poll());
    EXPECT_EQ(window.width(), 300);
}

// Each window gets only its own input; a quit request reaches both, whichever polls first.
TEST(WindowX11, TwoWindowsRouteByWindowId) {
    Window a(WindowOptions{"a", 200, 150, true});
    Window b(WindowOptions{"b", 200, 150, true});
    const ::Window xb = x_window(b);
    xdotool("windowmove --sync " + std::to_string(x_window(a)) + " 0 0");
    xdotool("windowmove --sync " + std::to_string(xb) + " 400 0");
    bool a_pressed = false;
    bool b_pressed = false;
    auto both = [&](double seconds, const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            // A drains the whole SDL queue first: B's events must wait for B.
            a.poll();
            b.poll();
            a_pressed = a_pressed || a.input().pointer_pressed;
            b_pressed = b_pressed || b.input().pointer_pressed;
            if (done()) return true;
            a.wait(0.01);
        }
        return false;
    };
    both(0.2, [] { return false; });
    click(xb, 50, 60);
    EXPECT_TRUE(both(kPatience, [&] { return b_pressed; }));
    EXPECT_FALSE(a_pressed);
    EXPECT_FLOAT_EQ(b.input().pointer.x, 50);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_FALSE(a.poll());
    EXPECT_FALSE(b.poll());
}

TEST(WindowX11, HiddenWindowIsDrawable) {
    Window window(WindowOptions{"hidden", 128, 96, false});
    EXPECT_EQ(window.width(), 128);
    EXPECT_EQ(window.height(), 96);
    EXPECT_EQ(
        SDL_GetWindowFlags(static_cast<SDL_Window*>(window.native_handle())) & SDL_WINDOW_SHOWN,
        0u);
    using ClearColor = void (*)(float, float, float, float);
    using Clear = void (*)(unsigned);
    using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
    using GetString = const unsigned char* (*)(unsigned);
    auto clear_color = reinterpret_cast<ClearColor>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
    auto read_pixels = reinterpret_cast<ReadPixels>(SDL_GL_GetProcAddress("glReadPixels"));
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const std::string version = reinterpret_cast<const char*>(get_string(0x1F02));  // VERSION
    EXPECT_GE(version.substr(0, 3), "3.3") << version;
    clear_color(1, 0.5f, 0, 1);
    clear(0x00004000);
    unsigned char pixel[4] = {};
    read_pixels(64, 48, 1, 1, 0x1908, 0x1401, pixel);  // RGBA, UNSIGNED_BYTE
    EXPECT_EQ(pixel[0], 255);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);
}

TEST(WindowX11, UsedFromAnotherThread) {
    Window window(WindowOptions{"thread", 100, 100, false});
    std::thread other([&window] {
        expect_throw_message<std::logic_error>([&] { window.poll(); },
                                               "Window used from another thread");
        expect_throw_message<std::logic_error>([&] { (void)window.width(); },
                                               "Window used from another thread");
        expect_throw_message<std::logic_error>([&] { window.clipboard_text("x"); },
                                               "Window used from another thread");
    });
    other.join();
    EXPECT_TRUE(window.poll());
}

TEST(WindowX11, InvalidTextIsRejected) {
    expect_throw_message<std::invalid_argument>(
        [] {
            Window window(WindowOptions{"\xC0\xAF", 100, 100, false});
        },
        "Invalid UTF-8");
    Window window(WindowOptions{"ok", 100, 100, false});
    expect_throw_message<std::invalid_argument>([&] { window.title("\xFF"); }, "Invalid UTF-8");
    expect_throw_message<std::invalid_argument>([&] { window.clipboard_text("\xE4\xB8"); },
                                                "Invalid UTF-8");
    window.title("标题");
    EXPECT_STREQ(SDL_GetWindowTitle(static_cast<SDL_Window*>(window.native_handle())), "标题");
    window.clipboard_text("");
    char* clip = SDL_GetClipboardText();
    EXPECT_STREQ(clip, "");
    SDL_free(clip);
}

TEST(WindowX11, MaximumSizeStaysWithinTheRendererLimit) {
    Window window(WindowOptions{"max", 16384, 64, false});
    int w = 0;
    int h = 0;
    SDL_GetWindowMaximumSize(static_cast<SDL_Window*>(window.native_handle()), &w, &h);
    EXPECT_EQ(w, 16384);
    EXPECT_EQ(h, 16384);
}

TEST(WindowX11, MinimisedWindowReportsEmptyDrawable) {
    Window window(WindowOptions{"minimise", 300, 200, true});
    frames_until(
        window, [] { return false; }, 0.1);
    const ::Window target = x_window(window);
    set_hidden_state(target, true);
    EXPECT_TRUE(frames_until(window, [&] { return window.width() == 0; }));
    EXPECT_EQ(window.height(), 0);
    EXPECT_TRUE(window.poll());
    window.swap();  // harmless while minimised
    set_hidden_state(target, false);
    EXPECT_TRUE(frames_until(window, [&] { return window.width() == 300; }));
    EXPECT_EQ(window.height(), 200);
}

TEST(WindowX11, DpiScaleFromXResourcesAndOverride) {
    {
        Window window(WindowOptions{"plain", 100, 100, false});
        EXPECT_FLOAT_EQ(window.dpi_scale(), 1.0f);  // Xvfb has no Xft.dpi
    }
    set_resources("Xft.antialias:\t1\nXft.dpi:\t144\n");
    {
        // SDL reads the resource string when it opens the display: the first window above is
        // gone, so this one opens it again.
        Window window(WindowOptions{"hidpi", 300, 300, true});
        EXPECT_FLOAT_EQ(window.dpi_scale(), 1.5f);
        frames_until(
            window, [] { return false; }, 0.1);
        xdotool("mousemove --sync --window " + std::to_string(x_window(window)) + " 150 75");
        EXPECT_TRUE(frames_until(window, [&] { return window.input().pointer.x == 100; }));
        EXPECT_FLOAT_EQ(window.input().pointer.y, 50);
        setenv("VELTRIN_DPI_SCALE", "2", 1);
        Window second(WindowOptions{"override", 100, 100, false});
        EXPECT_FLOAT_EQ(second.dpi_scale(), 2.0f);
        unsetenv("VELTRIN_DPI_SCALE");
    }
    set_resources("");
}

// Destroying windows in creation order must not hand the driver a destroyed context.
TEST(WindowX11, DestructionRestoresOnlyLiveContexts) {
    auto a = std::make_unique<Window>(WindowOptions{"a", 100, 100, false});
    auto b = std::make_unique<Window>(WindowOptions{"b", 100, 100, false});
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), b->native_handle());
    b.reset();
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), a->native_handle());  // a's context is back
    auto c = std::make_unique<Window>(WindowOptions{"c", 100, 100, false});
    a.reset();
    c.reset();  // c was made while a was current; a is gone, so nothing is restored
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}

}  // namespace
}  // namespace veltrin::ui

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "test_window_x11: no DISPLAY; run it through run_xvfb.sh\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
