// The gallery: every control of veltrin::ui in a window, with an idle frame loop.
//
//   gallery [--page NAME] [--light] the interactive window; --trace prints each frame's time
//           [--trace]               and when the next one is due (the idle loop at work)
//   gallery --screenshot FILE       renders without a visible window or user input and
//           [--frames N]            writes a PNG: N frames 1/60 s apart (default 3),
//           [--page NAME]           of the page NAME (basic, input, value, choice, data, layout,
//           [--light]               navigation, menus, feedback, material, immediate), in the
//           [--scale S]             light theme, at S device pixels per logical pixel (default 1)
//
// The frame loop sleeps whenever nothing is due: it draws a frame, asks the scene when its
// next timed change is (caret blink, notice expiry, tooltip delay, a turning spinner) and waits
// for that long or for the next event. Screen readers reach it through the platform's bridge
// (platform.hpp), whose requests are handled on the UI thread.
//
//   [options]     command line
//   [frames]      building and drawing one frame
//   [screenshot]  the headless run
//   [window]      the interactive run
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>

#include <veltrin/ui.hpp>
#include <veltrin/ui/accessibility.hpp>
#include <veltrin/ui/renderer.hpp>
#include <veltrin/ui/window.hpp>

#include "gallery.hpp"
#include "platform.hpp"

namespace ui = veltrin::ui;

namespace {

constexpr float kWidth = 1280;  // logical size of the window and of a screenshot
constexpr float kHeight = 800;
constexpr float kStillBackground = 2.0f;      // background time while it does not animate
constexpr double kMinimisedWait = 1.0;        // seconds between looks while minimised
constexpr double kWokenFrameInterval = 0.1;   // frames owed to wakes without input, at most
constexpr double kWokenFrameShare = 3;        // ... or this many times a frame's cost, if more
constexpr double kScreenshotStep = 1.0 / 60;  // frame time step of a screenshot run

// ---------------------------------------------------------------------------------------
// [options]

struct Options {
    std::string screenshot;
    int frames = 3;
    std::string page = "basic";
    bool light = false;
    float scale = 1;
    bool trace = false;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--screenshot") {
            o.screenshot = value();
        } else if (arg == "--frames") {
            o.frames = std::stoi(value());
            if (o.frames < 1) throw std::invalid_argument("--frames must be at least 1");
        } else if (arg == "--page") {
            o.page = value();
            if (gallery::page_index(o.page) == gallery::kPages.size())
                throw std::invalid_argument("unknown page: " + o.page);
        } else if (arg == "--light") {
            o.light = true;
        } else if (arg == "--trace") {
            o.trace = true;
        } else if (arg == "--scale") {
            o.scale = std::stof(value());
            if (!(o.scale >= 0.25f && o.scale <= 4)) throw std::invalid_argument("--scale 0.25..4");
        } else {
            throw std::invalid_argument("unknown option: " + arg);
        }
    }
    return o;
}

// ---------------------------------------------------------------------------------------
// [frames]

// Runs the scene and the immediate-mode page into the canvas (the renderer lays out text).
void build_frame(gallery::Gallery& g, ui::Renderer& renderer, ui::Canvas& canvas, int width,
                 int height, float logical_width, float logical_height, const ui::Input& input,
                 double now) {
    g.layout(logical_width, logical_height);
    renderer.begin(canvas, width, height, logical_width, logical_height, g.scene.theme);
    g.scene.frame(canvas, input, now);
    g.immediate(canvas, input);
}

void draw_frame(gallery::Gallery& g, ui::Renderer& renderer, const ui::Canvas& canvas, int width,
                int height, const ui::Input& input, float background_time) {
    renderer.background(width, height, background_time, g.scene.theme, false);
    renderer.render(canvas, width, height, input.pointer, 0, ui::Renderer::kBackBuffer);
}

// A frame whose input carried an event may have changed what was painted before the event
// was handled (the immediate-mode material editor changes the theme the scene already
// used), so one more frame follows it.
bool had_events(const ui::Input& in, const ui::Input& before) {
    return in.pointer_pressed || in.pointer_released || in.secondary_pressed ||
           in.secondary_released || in.key != 0 || in.wheel != 0 || !in.text.empty() ||
           !in.paste.empty() || in.cancel || in.composition_ended ||
           in.pointer.x != before.pointer.x || in.pointer.y != before.pointer.y ||
           in.pointer_down != before.pointer_down || in.composition != before.composition;
}

// ---------------------------------------------------------------------------------------
// [screenshot]

int screenshot(const Options& o) {
    const int width = static_cast<int>(kWidth * o.scale);
    const int height = static_cast<int>(kHeight * o.scale);
    const gallery::OffscreenContext context(width, height);
    ui::Renderer renderer;
    gallery::Gallery g;
    if (o.light) g.set_dark(false);
    g.show_page(gallery::page_index(o.page));
    ui::Canvas canvas;
    const ui::Input input;
    for (int i = 0; i < o.frames; ++i) {
        build_frame(g, renderer, canvas, width, height, kWidth, kHeight, input,
                    static_cast<double>(i) * kScreenshotStep);
        draw_frame(g, renderer, canvas, width, height, input, kStillBackground);
    }
    ui::save_png(o.screenshot, renderer.read_pixels(width, height));
    std::printf("%s: page %s, %d x %d, %zu commands, %zu controls painted, %s\n",
                o.screenshot.c_str(), o.page.c_str(), width, height, canvas.commands.size(),
                g.scene.painted_classes.size(), renderer.device().c_str());
    std::string painted;
    for (const std::string& name : g.scene.painted_classes)
        painted += " " + name;
    std::printf("painted:%s\n", painted.c_str());
    return 0;
}

// ---------------------------------------------------------------------------------------
// [window]

int interactive(const Options& o) {
    ui::Window window(ui::WindowOptions{"veltrin::ui gallery", static_cast<int>(kWidth),
                                        static_cast<int>(kHeight), true});
    ui::Renderer renderer;
    gallery::Gallery g;
    if (o.light) g.set_dark(false);
    g.show_page(gallery::page_index(o.page));
    g.scene.on_copy = [&window](const std::string& text) { window.clipboard_text(text); };
    g.scene.on_composition_cancel = [&window] { window.cancel_composition(); };
    g.immediate_ui.on_composition_cancel = [&window] { window.cancel_composition(); };

    ui::SceneAccessibility access(g.scene);
    access.title = "veltrin::ui gallery";
    gallery::ScreenReader reader(access, window, "veltrin-gallery");

    ui::Canvas canvas;
    ui::Input before;
    const auto start = std::chrono::steady_clock::now();
    const auto clock = [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    float background_time = kStillBackground;
    double background_offset = 0;  // keeps the background where it stopped when it restarts
    bool animating = false;

    double due = 0;                                                // when the next frame is owed
    double last_frame = -std::numeric_limits<double>::infinity();  // when the last one began
    double frame_cost = 0;  // how long the last frame took to build, draw and swap
    int last_width = 0;
    int last_height = 0;
    while (window.poll()) {
        reader.process();  // a screen reader's requests act before the frame shows them
        const int width = window.width();
        const int height = window.height();
        if (width == 0 || height == 0) {  // minimised: nothing to draw
            reader.before_wait();
            window.wait(kMinimisedWait);
            continue;
        }
        const double now = clock();
        const ui::Input& input = window.input();
        const bool changed =
            had_events(input, before) || width != last_width || height != last_height;
        // A software renderer can take a large part of 0.1 s per frame; frames owed to wakes
        // then come less often, so that the requests of a screen reader walking the tree are
        // not kept waiting behind them.
        const double woken_interval = std::max(kWokenFrameInterval, kWokenFrameShare * frame_cost);
        if (!changed && now < due && now - last_frame < woken_interval) {
            // Woken without input and before anything is due: a screen reader (its
            // request was just handled) or a window event. A screen reader walking the tree
            // sends many requests; they are served at once, the frame that shows their effect
            // follows a little later, once for all of them.
            due = last_frame + woken_interval;
            reader.before_wait();
            window.wait(std::max(0.0, due - clock()));
            continue;
        }
        last_frame = now;
        last_width = width;
        last_height = height;
        const float dpi = window.dpi_scale();
        build_frame(g, renderer, canvas, width, height, static_cast<float>(width) / dpi,
                    static_cast<float>(height) / dpi, input, now);
        window.text_input(g.wants_text_input());  // after the frame: the focus may have moved
        window.text_input_rect(g.text_input_rect());
        access.update();
        reader.process();
        reader.before_wait();

        if (g.animate->selected() != animating) {
            animating = g.animate->selected();
            if (animating) background_offset = background_time - now;
        }
        if (animating) background_time = static_cast<float>(now + background_offset);
        draw_frame(g, renderer, canvas, width, height, input, background_time);
        window.swap();
        frame_cost = clock() - now;

        due = g.scene.next_change();
        if (animating || changed) due = now;
        if (o.trace) {
            std::fprintf(stderr, "frame at %.3f s: next change %.3f s%s\n", now, due,
                         changed ? " (after input)" : "");
        }
        before = input;
        window.wait(std::max(0.0, due - clock()));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options o = parse(argc, argv);
        return o.screenshot.empty() ? interactive(o) : screenshot(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gallery: %s\n", e.what());
        return 1;
    }
}
