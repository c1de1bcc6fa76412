// Lists and trees with huge data: a list frame (one Down key, then paint) must cost the
// same for a thousand and for a million items; a tree frame costs time linear in its
// visible rows (the rows are rebuilt and checked on every event and paint), not in its nodes.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "veltrin/ui/lists.hpp"
#include "veltrin/ui/scene.hpp"
#include "veltrin/ui/tree.hpp"

namespace {

using namespace veltrin::ui;

std::vector<std::string> numbered(std::int64_t n) {
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
        items.push_back("Item " + std::to_string(i));
    return items;
}

// A widget at {20, 20, 320, 560} in a scene on an 800 x 600 canvas, laid out by a first
// frame at time 0.
struct OneWidgetScene {
    Scene scene;
    Canvas canvas;

    explicit OneWidgetScene(const std::shared_ptr<Widget>& widget) {
        widget->frame = {20, 20, 320, 560};
        scene.root()->add(widget);
        frame(Input{}, 0);
    }
    void frame(const Input& input, double time) {
        canvas.begin(800, 600, scene.theme);
        scene.frame(canvas, input, time);
    }
};

// One scene frame per iteration: the focused list receives Down, then everything paints.
void BM_ListFrameDownAndPaint(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const auto list = std::make_shared<ListBox>(numbered(n));
    OneWidgetScene s(list);
    s.scene.focus(list);
    list->select(static_cast<int>(n / 2));

    Input down;
    down.key = keys::down;
    double time = 1;
    for (auto _ : state) {
        if (list->selected >= n - 1) list->selected = 0;  // keep moving
        s.frame(down, time += 1);
        benchmark::DoNotOptimize(s.canvas.commands.data());
    }
    state.counters["commands"] = static_cast<double>(s.canvas.commands.size());
}
BENCHMARK(BM_ListFrameDownAndPaint)->Arg(1000)->Arg(1000000);

// The list alone: one Down key event and one paint, without the scene around it.
void BM_ListDownAndPaint(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const auto list = std::make_shared<ListBox>(numbered(n));
    OneWidgetScene s(list);
    list->select(static_cast<int>(n / 2));
    PaintContext context{s.canvas, s.scene, s.scene.theme, 0};

    for (auto _ : state) {
        if (list->selected >= n - 1) list->selected = 0;
        Event down;
        down.kind = Event::Kind::key;
        down.key = keys::down;
        list->event(down);
        s.canvas.begin(800, 600, s.scene.theme);
        list->draw(context);
        benchmark::DoNotOptimize(s.canvas.commands.data());
    }
}
BENCHMARK(BM_ListDownAndPaint)->Arg(1000)->Arg(1000000);

// 1,000 roots of 99 children each: 100,000 nodes, all expanded unless told otherwise.
std::unique_ptr<TreeView> big_tree(bool expanded = true) {
    auto view = std::make_unique<TreeView>();
    for (int r = 0; r < 1000; ++r) {
        auto top = std::make_shared<TreeNode>("Node " + std::to_string(r));
        top->expanded = expanded;
        for (int c = 0; c < 99; ++c)
            top->nodes.push_back(std::make_shared<TreeNode>("Leaf " + std::to_string(c)));
        view->roots.push_back(std::move(top));
    }
    return view;
}

void BM_TreeRows100k(benchmark::State& state) {
    const auto view = big_tree();
    for (auto _ : state) {
        auto rows = view->rows();
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_TreeRows100k)->Unit(benchmark::kMillisecond);

// A whole frame of the same tree focused, with one Down key: dominated by the rows.
void BM_TreeFrameDownAndPaint100k(benchmark::State& state) {
    std::shared_ptr<TreeView> view = big_tree();
    OneWidgetScene s(view);
    s.scene.focus(view);
    view->select(view->roots[500]);

    Input down;
    down.key = keys::down;
    double time = 1;
    for (auto _ : state) {
        s.frame(down, time += 1);
        benchmark::DoNotOptimize(s.canvas.commands.data());
    }
}
BENCHMARK(BM_TreeFrameDownAndPaint100k)->Unit(benchmark::kMillisecond);

// The same 100,000 nodes with every root collapsed: 1,000 rows. A frame costs the visible
// rows, so this should be about a hundredth of the expanded frame.
void BM_TreeFrameDownAndPaintCollapsed(benchmark::State& state) {
    std::shared_ptr<TreeView> view = big_tree(false);
    OneWidgetScene s(view);
    s.scene.focus(view);
    view->select(view->roots[500]);

    Input down;
    down.key = keys::down;
    double time = 1;
    for (auto _ : state) {
        if (view->selection == view->roots.back()) view->select(view->roots.front());
        s.frame(down, time += 1);
        benchmark::DoNotOptimize(s.canvas.commands.data());
    }
}
BENCHMARK(BM_TreeFrameDownAndPaintCollapsed)->Unit(benchmark::kMicrosecond);

}  // namespace
