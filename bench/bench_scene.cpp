// Scene::frame cost on trees of buttons in nested panels, idle and with the pointer moving.
//
// Counters: "per_widget" is the frame time divided by the number of buttons, so linear
// growth shows as a flat per-widget figure across sizes.
#include <memory>

#include <benchmark/benchmark.h>

#include "veltrin/ui/buttons.hpp"
#include "veltrin/ui/canvas.hpp"
#include "veltrin/ui/panel.hpp"
#include "veltrin/ui/scene.hpp"

namespace {

using namespace veltrin::ui;

// Ten buttons per leaf panel, ten leaf panels per group panel, groups on the root: three
// levels of nesting whatever the size.
void build(Scene& scene, int buttons) {
    const int per_panel = 10;
    const int panels_per_group = 10;
    int made = 0;
    while (made < buttons) {
        auto group = scene.root()->emplace<Panel>();
        group->arrangement = Panel::Arrangement::grid;
        group->columns = 5;
        group->frame = {0, 0, 1200, 800};
        for (int p = 0; p < panels_per_group && made < buttons; ++p) {
            auto panel = group->emplace<Panel>();
            panel->arrangement = Panel::Arrangement::column;
            panel->frame = {0, 0, 200, 500};
            for (int b = 0; b < per_panel && made < buttons; ++b, ++made) {
                auto button = panel->emplace<Button>("Button");
                button->frame.h = 36;
            }
        }
    }
}

void run(benchmark::State& state, bool moving) {
    const int n = static_cast<int>(state.range(0));
    Scene scene;
    build(scene, n);
    Canvas canvas;
    Input input;
    double t = 0;
    int step = 0;
    for (auto _ : state) {
        if (moving) input.pointer = {float(step % 1200), float((step * 7) % 800)};
        ++step;
        t += 1.0 / 60;
        canvas.begin(1280, 800, scene.theme);
        scene.frame(canvas, input, t);
        benchmark::DoNotOptimize(canvas.commands.data());
    }
    state.counters["per_widget"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    state.counters["commands"] = static_cast<double>(canvas.commands.size());
}

void BM_SceneFrameIdle(benchmark::State& state) {
    run(state, false);
}
void BM_SceneFramePointerMoving(benchmark::State& state) {
    run(state, true);
}

BENCHMARK(BM_SceneFrameIdle)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneFramePointerMoving)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
