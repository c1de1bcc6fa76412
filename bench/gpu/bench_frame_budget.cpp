// A whole frame on the software driver (Mesa's llvmpipe) at 1280 x 800: a busy page of real
// controls, built, rendered and read back, and where the time goes.
//
// The page: six glass cards in a 3 x 2 grid, five of them settings forms (text field, combo,
// check box, switch, two radio buttons, slider, progress bar, two buttons, a label) and one an
// overview (avatar, badge, ring, toggle and icon buttons) with a list of recent files; Latin
// and Chinese text throughout; the pointer resting on a button. About 860 commands, 24 glass
// items (cards and control faces), sigma 18 (the theme's).
//
//   BM_FrameBudget    one frame in the order a program runs it, and each phase's median, for
//                     the page above (0) and for the gallery's busiest page (1, the page of
//                     examples/gallery with the most commands, with its immediate-mode part):
//                     background (vg_background), build (Renderer::begin + Scene::frame),
//                     render (Renderer::render = vg_submit), read-back (Renderer::read_pixels);
//                     frame_ms is their sum. glFinish ends each GPU phase so its time is the
//                     driver's whole work, not the time to queue it.
//   BM_RenderParts    vg_submit of the page split up: the capture with its blur alone (an
//                     invisible item), the page at sigma 0 (no blur), the page at sigma 18,
//                     and its glass, shapes and glyphs each alone (at sigma 18).
//
// Wall time (the driver's threads do the rasterising); on a shared machine the figures are
// noisy, so compare medians of runs made one after the other.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gallery/gallery.hpp"
#include "gl_harness.hpp"
#include "veltrin/ui.hpp"
#include "veltrin/ui/renderer.hpp"
#include "veltrin/ui/vg.h"

namespace {

namespace ui = veltrin::ui;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

template <class T, class... Args>
std::shared_ptr<T> place(const std::shared_ptr<ui::Panel>& card, ui::Rect frame, Args&&... args) {
    auto w = card->emplace<T>(std::forward<Args>(args)...);
    frame.x += card->inset;
    frame.y += card->content_top();
    w->frame = frame;
    return w;
}

void settings_card(ui::Scene& scene, ui::Rect frame, int n) {
    auto card = scene.root()->emplace<ui::Card>("设置 Settings " + std::to_string(n));
    card->subtitle = "Glass material and account";
    card->frame = frame;
    const float w = frame.w - 2 * card->inset;
    place<ui::Label>(card, {0, 0, 160, 22}, "Display name 显示名称");
    place<ui::TextField>(card, {0, 24, w, 34}, "Ada Lovelace 艾达 " + std::to_string(n));
    place<ui::ComboSelect>(card, {0, 66, w, 34},
                           std::vector<std::string>{"Liquid glass 液态玻璃", "Frosted", "Flat"});
    place<ui::CheckBox>(card, {0, 108, w / 2 - 4, 28}, "Blur")->selected(true);
    place<ui::Switch>(card, {w / 2 + 4, 108, w / 2 - 4, 28}, "Dark mode")->selected(n % 2 == 0);
    place<ui::RadioButton>(card, {0, 142, w / 2 - 4, 28}, "本地 Local")->selected(true);
    place<ui::RadioButton>(card, {w / 2 + 4, 142, w / 2 - 4, 28}, "Cloud");
    place<ui::Slider>(card, {0, 176, w, 26}, 0.2 + 0.1 * n);
    place<ui::ProgressBar>(card, {0, 210, w, 20}, 0.15 * n);
    auto save = place<ui::Button>(card, {0, 240, w / 2 - 5, 36}, "保存 Save");
    save->primary = true;
    place<ui::Button>(card, {w / 2 + 5, 240, w / 2 - 5, 36}, "Cancel");
}

void overview_card(ui::Scene& scene, ui::Rect frame) {
    auto card = scene.root()->emplace<ui::Card>("Overview 概览");
    card->frame = frame;
    place<ui::Avatar>(card, {0, 0, 48, 48}, "Veltrin");
    place<ui::Label>(card, {60, 2, 220, 22}, "Veltrin UI 玻璃界面");
    place<ui::Badge>(card, {60, 28, 40, 22}, "12");
    place<ui::RingProgress>(card, {0, 60, 56, 56}, 0.72);
    place<ui::ToggleButton>(card, {70, 70, 110, 36}, "Pinned")->selected(true);
    place<ui::IconButton>(card, {190, 70, 36, 36}, "+");
    auto files = place<ui::ListBox>(
        card, {0, 126, frame.w - 2 * card->inset, frame.h - 126 - card->content_top() - 16},
        std::vector<std::string>{"Quarterly report.pdf", "设计稿 Design v3", "Shader notes",
                                 "Release checklist", "Budget 2026.xlsx", "会议记录 Minutes"});
    files->item_height = 30;
    files->selected = 1;
}

void build_page(ui::Scene& scene) {
    constexpr float kGap = 20;
    const float w = (kWidth - 4 * kGap) / 3;
    const float h = (kHeight - 3 * kGap) / 2;
    for (int i = 0; i < 6; ++i) {
        const ui::Rect frame{kGap + static_cast<float>(i % 3) * (w + kGap),
                             kGap + static_cast<float>(i / 3) * (h + kGap), w, h};
        if (i == 4) {
            overview_card(scene, frame);
        } else {
            settings_card(scene, frame, i);
        }
    }
}

struct Session {
    veltrin::test::GlContext context{kWidth, kHeight};
    ui::Renderer renderer;
    ui::Scene scene;
    gallery::Gallery gallery;
    bool use_gallery = false;
    std::size_t gallery_page = 0;
    ui::Canvas canvas;
    ui::Input input;
    double time = 0;

    Session() {
        build_page(scene);
        input.pointer = {150, 320};  // over the first card's Save button
        // The gallery's busiest page: the one with the most commands.
        std::size_t most = 0;
        use_gallery = true;
        for (std::size_t page = 0; page < gallery::kPages.size(); ++page) {
            gallery.show_page(page);
            build();
            build();  // the first frame lays out; the second is the steady one
            if (canvas.commands.size() > most) {
                most = canvas.commands.size();
                gallery_page = page;
            }
        }
        gallery.show_page(gallery_page);
        use_gallery = false;
    }
    const ui::Theme& theme() const { return use_gallery ? gallery.scene.theme : scene.theme; }
    void background() {
        renderer.background(kWidth, kHeight, static_cast<float>(time), theme(), false);
    }
    void build() {
        renderer.begin(canvas, kWidth, kHeight, kWidth, kHeight, theme());
        if (use_gallery) {
            gallery.layout(kWidth, kHeight);
            gallery.scene.frame(canvas, input, time);
            gallery.immediate(canvas, input);
        } else {
            scene.frame(canvas, input, time);
        }
    }
    void render() {
        renderer.render(canvas, kWidth, kHeight, input.pointer, 0, ui::Renderer::kBackBuffer);
    }
};

Session& session() {
    static Session s;
    return s;
}

using Clock = std::chrono::steady_clock;

double millis(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double>& v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// 0: the page above, 1: the gallery's busiest page.
void BM_FrameBudget(benchmark::State& state) {
    Session& s = session();
    s.use_gallery = state.range(0) == 1;
    for (int i = 0; i < 3; ++i) {  // warm glyphs, buffers and the driver's shader variants
        s.background();
        s.build();
        s.render();
        benchmark::DoNotOptimize(s.renderer.read_pixels(kWidth, kHeight));
    }
    std::vector<double> background, build, render, read_back, frame;
    for (auto _ : state) {
        s.time += 1.0 / 60;
        const auto t0 = Clock::now();
        s.background();
        glFinish();
        const auto t1 = Clock::now();
        s.build();
        const auto t2 = Clock::now();
        s.render();
        glFinish();
        const auto t3 = Clock::now();
        const ui::Pixels pixels = s.renderer.read_pixels(kWidth, kHeight);
        const auto t4 = Clock::now();
        benchmark::DoNotOptimize(pixels.rgba.data());
        background.push_back(millis(t0, t1));
        build.push_back(millis(t1, t2));
        render.push_back(millis(t2, t3));
        read_back.push_back(millis(t3, t4));
        frame.push_back(millis(t0, t4));
    }
    // VELTRIN_BENCH_PNG=<path> keeps the last frame, to look at what was measured.
    if (const char* path = std::getenv("VELTRIN_BENCH_PNG"))
        ui::save_png(path, s.renderer.read_pixels(kWidth, kHeight));
    state.counters["background_ms"] = median(background);
    state.counters["build_ms"] = median(build);
    state.counters["render_ms"] = median(render);
    state.counters["read_back_ms"] = median(read_back);
    state.counters["frame_ms"] = median(frame);
    state.counters["commands"] = static_cast<double>(s.canvas.commands.size());
    const auto glass = std::count_if(
        s.canvas.commands.begin(), s.canvas.commands.end(),
        [](const ui::Command& c) { return c[ui::slot::kind] == ui::command_kind::glass; });
    state.counters["glass"] = static_cast<double>(glass);
    state.SetLabel(s.use_gallery ? std::string("gallery page ") + gallery::kPages[s.gallery_page].id
                                 : std::string("six cards"));
}
BENCHMARK(BM_FrameBudget)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// Keeps the clip, backdrop and the items of one class (glass; shapes: rectangles, rings,
// lines, colour planes; glyphs).
std::vector<ui::Command> only(const std::vector<ui::Command>& all, int item_class) {
    std::vector<ui::Command> kept;
    for (const ui::Command& c : all) {
        const auto k = static_cast<int>(c[ui::slot::kind]);
        const int cls = k == ui::command_kind::glass         ? 0
                        : k == ui::command_kind::glyph       ? 2
                        : k <= ui::command_kind::color_plane ? 1
                                                             : -1;
        if (cls == -1 || cls == item_class) kept.push_back(c);
    }
    return kept;
}

// 0: capture and blur alone, 1: the page without blur, 2: the page with the theme's blur,
// 3, 4, 5: only its glass, only its shapes, only its glyphs, with the theme's blur.
void BM_RenderParts(benchmark::State& state) {
    Session& s = session();
    s.use_gallery = false;
    s.background();
    s.build();
    std::vector<ui::Command> items = s.canvas.commands;
    if (state.range(0) >= 3) items = only(items, static_cast<int>(state.range(0)) - 3);
    if (state.range(0) == 0) {
        ui::Command nothing{};
        nothing[ui::slot::kind] = ui::command_kind::rounded_rect;
        nothing[ui::slot::clip_w] = kWidth;
        nothing[ui::slot::clip_h] = kHeight;  // alpha 0: skipped, the batch is the capture alone
        items.assign(1, nothing);
    }
    const float sigma = state.range(0) == 1 ? 0.0f : s.scene.theme.sigma;
    const auto count = static_cast<int>(items.size());
    for (auto _ : state) {
        vg_submit(items[0].values, count * VG_ITEM_FLOATS, count, 0, ui::Renderer::kBackBuffer,
                  kWidth, kHeight, kWidth, kHeight, sigma, s.input.pointer.x, s.input.pointer.y);
        glFinish();
    }
    static const char* const labels[] = {"capture and blur", "page, sigma 0", "page, sigma 18",
                                         "glass only",       "shapes only",   "glyphs only"};
    state.SetLabel(labels[state.range(0)]);
    state.counters["items"] = static_cast<double>(items.size());
}
BENCHMARK(BM_RenderParts)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
