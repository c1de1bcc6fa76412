// Text through the renderer's glyph atlas, with the system's fonts (fontconfig), on a headless
// EGL pbuffer context:
//   BM_DrawTextLatin, BM_DrawTextChinese   warm cache: draw_text per glyph (items = glyphs)
//   BM_MeasureLatin                        warm cache: measure per glyph
//   BM_ShowcaseFirstFrame                  the screenshot scene's first frame on a new renderer:
//                                          layout and painting with every glyph rasterised,
//                                          fontconfig started, atlases created and uploaded
//   BM_ShowcaseWarmFrame                   the same frame once the caches are warm
// Built only with veltrin::gpu (VELTRIN_BENCH_GPU).
#ifdef VELTRIN_BENCH_GPU

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include <veltrin/ui.hpp>
#include <veltrin/ui/renderer.hpp>

#include "pbuffer_context.hpp"
#include "showcase_scene.hpp"

namespace ui = veltrin::ui;

namespace {

constexpr int kScale = 2;
constexpr int kWidth = static_cast<int>(showcase::kWidth) * kScale;
constexpr int kHeight = static_cast<int>(showcase::kHeight) * kScale;

const std::string kLatin =
    "Glass surfaces refract and blur whatever lies beneath them, so the renderer captures "
    "the frame before each batch. Text comes from a glyph atlas: every code point is "
    "rasterised once per face, size and weight, then drawn as one textured quad.";
const std::string kChinese =
    "玻璃表面会折射并模糊其下方的内容，因此渲染器在每批绘制之前先捕获帧缓冲。文字来自字形图集："
    "每个码位按字体、字号和字重只光栅化一次，然后作为一个带纹理的四边形绘制。";

std::size_t code_points(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0u) != 0x80u;
    return n;
}

// One context and renderer for the warm benchmarks.
struct Warm {
    showcase::PbufferContext context{kWidth, kHeight};
    ui::Renderer renderer;
    ui::Canvas canvas;
};

Warm& warm() {
    static Warm w;
    return w;
}

void draw_paragraph(benchmark::State& state, const std::string& text) {
    Warm& w = warm();
    w.renderer.begin(w.canvas, kWidth, kHeight, showcase::kWidth, showcase::kHeight, {});
    w.renderer.draw_text(w.canvas, text, {10, 10}, 14, 0xFFFFFFFF, 400);  // fills the cache
    for (auto _ : state) {
        w.canvas.commands.clear();  // keeps its capacity, as a canvas does from frame to frame
        w.renderer.draw_text(w.canvas, text, {10, 10}, 14, 0xFFFFFFFF, 400);
        benchmark::DoNotOptimize(w.canvas.commands.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(code_points(text)));
}

void BM_DrawTextLatin(benchmark::State& state) {
    draw_paragraph(state, kLatin);
}
void BM_DrawTextChinese(benchmark::State& state) {
    draw_paragraph(state, kChinese);
}

void BM_MeasureLatin(benchmark::State& state) {
    Warm& w = warm();
    w.renderer.begin(w.canvas, kWidth, kHeight, showcase::kWidth, showcase::kHeight, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(w.renderer.measure(kLatin, 14, 400));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(code_points(kLatin)));
}

void showcase_frame(ui::Renderer& renderer, ui::Scene& scene, ui::Canvas& canvas) {
    renderer.begin(canvas, kWidth, kHeight, showcase::kWidth, showcase::kHeight, scene.theme);
    scene.frame(canvas, ui::Input{}, 0.0);
    benchmark::DoNotOptimize(canvas.commands.data());
}

void BM_ShowcaseFirstFrame(benchmark::State& state) {
    showcase::PbufferContext context(kWidth, kHeight);
    std::optional<ui::Renderer> renderer;
    for (auto _ : state) {
        state.PauseTiming();
        renderer.reset();
        renderer.emplace();  // compiles the shaders: not part of the frame
        ui::Scene scene;
        ui::Canvas canvas;
        showcase::build(scene);
        state.ResumeTiming();
        showcase_frame(*renderer, scene, canvas);
    }
}

void BM_ShowcaseWarmFrame(benchmark::State& state) {
    Warm& w = warm();
    ui::Scene scene;
    showcase::build(scene);
    showcase_frame(w.renderer, scene, w.canvas);
    for (auto _ : state)
        showcase_frame(w.renderer, scene, w.canvas);
}

}  // namespace

// First: one renderer per process, and the warm benchmarks keep theirs to the end.
BENCHMARK(BM_ShowcaseFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_DrawTextLatin);
BENCHMARK(BM_DrawTextChinese);
BENCHMARK(BM_MeasureLatin);
BENCHMARK(BM_ShowcaseWarmFrame)->Unit(benchmark::kMicrosecond);

#endif  // VELTRIN_BENCH_GPU
