// Frame cost of the immediate-mode Ui for a panel of mixed controls with the pointer moving.
//
// Each frame draws N controls in a grid, cycling through button, checkbox, toggle, slider,
// text field and radio, plus one combo and one list of 1,000 rows. The pointer sweeps over
// the panel so hover and hit tests change from frame to frame. Headless: no renderer is
// attached, so text produces no glyph commands (the text-width estimate is still used).
//
// Counters: "controls" is N + 2 (the combo and the list count once each), "per_control" the
// time per control, "commands" the canvas commands per frame, "allocs" the most heap
// allocations any timed frame made (the frames before timing starts warm the buffers up).
// BM_UiList shows what the 1,000-row list alone costs. BM_UiBusyFrame keeps the paths that
// idle frames never reach busy: an open combo popup scrolled and hovered, a focused text
// field typed into and erased, and a tooltip.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "veltrin/ui/immediate.hpp"

// Counts heap allocations so the benchmark can report them per frame. GCC cannot tell that
// these replacements pair malloc with free themselves.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
static std::size_t allocations = 0;

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using veltrin::ui::Canvas;
using veltrin::ui::Input;
using veltrin::ui::Rect;
using veltrin::ui::Theme;
using veltrin::ui::Ui;

constexpr float kWidth = 1600;
constexpr float kHeight = 1000;
constexpr int kColumns = 10;
constexpr int kListRows = 1000;

struct Panel {
    std::vector<std::string> ids;
    std::vector<std::string> labels;
    std::vector<std::string> texts;
    std::vector<bool> flags;
    std::vector<float> values;
    std::vector<std::string> combo_items;
    std::vector<std::string> list_items;
    int radio = 0;
    int combo = 0;
    int list = 0;

    explicit Panel(int n) {
        for (int i = 0; i < n; ++i) {
            ids.push_back("panel/control/" + std::to_string(i));
            labels.push_back("Control " + std::to_string(i));
            texts.push_back("editable text " + std::to_string(i));
        }
        flags.assign(static_cast<std::size_t>(n), false);
        values.assign(static_cast<std::size_t>(n), 0.5f);
        for (int i = 0; i < 12; ++i)
            combo_items.push_back("Option " + std::to_string(i));
        for (int i = 0; i < kListRows; ++i)
            list_items.push_back("List row " + std::to_string(i));
    }

    void draw(Ui& ui) {
        const int n = static_cast<int>(ids.size());
        const int rows = (n + kColumns - 1) / kColumns;
        const float cell_h = (kHeight - 60) / static_cast<float>(rows);
        const float cell_w = (kWidth - 300) / kColumns;
        for (int i = 0; i < n; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const Rect r{static_cast<float>(i % kColumns) * cell_w,
                         static_cast<float>(i / kColumns) * cell_h, cell_w - 4, cell_h - 1};
            switch (i % 6) {
                case 0:
                    ui.button(ids[k], r, labels[k]);
                    break;
                case 1: {
                    bool on = flags[k];
                    ui.checkbox(ids[k], r, labels[k], on);
                    flags[k] = on;
                    break;
                }
                case 2: {
                    bool on = flags[k];
                    ui.toggle(ids[k], r, labels[k], on);
                    flags[k] = on;
                    break;
                }
                case 3:
                    ui.slider(ids[k], r, values[k], 0, 1);
                    break;
                case 4:
                    ui.text_field(ids[k], r, texts[k], labels[k]);
                    break;
                default:
                    ui.radio(ids[k], r, labels[k], i, radio);
                    break;
            }
        }
        ui.combo("panel/combo", {kWidth - 290, 10, 280, 30}, combo_items, combo);
        ui.list("panel/list", {kWidth - 290, 60, 280, kHeight - 80}, list_items, list, 24);
    }
};

void BM_UiFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Panel panel(n);
    Canvas canvas;
    Ui ui;
    const Theme theme;
    Input input;
    std::size_t commands = 0;
    std::size_t allocated = 0;
    int frame = 0;
    const auto run_frame = [&] {
        // The pointer sweeps diagonally across the whole panel, one step per frame.
        const int step = frame++ % 997;
        input.pointer = {static_cast<float>(step) * kWidth / 997,
                         static_cast<float>(step * 7 % 997) * kHeight / 997};
        canvas.begin(kWidth, kHeight, theme);
        ui.begin(canvas, input);
        panel.draw(ui);
        ui.end();
    };
    for (int i = 0; i < 4; ++i)
        run_frame();
    for (auto _ : state) {
        const std::size_t before = allocations;
        run_frame();
        commands = canvas.commands.size();
        allocated = std::max(allocated, allocations - before);
        benchmark::DoNotOptimize(canvas.commands.data());
    }
    const double controls = n + 2;
    state.counters["controls"] = controls;
    state.counters["commands"] = static_cast<double>(commands);
    state.counters["allocs"] = static_cast<double>(allocated);
    state.counters["per_control"] = benchmark::Counter(
        controls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UiFrame)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_UiList(benchmark::State& state) {
    Panel panel(0);
    Canvas canvas;
    Ui ui;
    const Theme theme;
    Input input;
    int frame = 0;
    for (auto _ : state) {
        input.pointer = {kWidth - 200, static_cast<float>(60 + frame++ % 900)};
        canvas.begin(kWidth, kHeight, theme);
        ui.begin(canvas, input);
        ui.list("panel/list", {kWidth - 290, 60, 280, kHeight - 80}, panel.list_items, panel.list,
                24);
        ui.end();
        benchmark::DoNotOptimize(canvas.commands.data());
    }
    state.counters["per_row"] = benchmark::Counter(
        kListRows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UiList)->Unit(benchmark::kMicrosecond);

void BM_UiBusyFrame(benchmark::State& state) {
    Panel panel(0);
    std::string text = "editable text";
    std::vector<float> values(8, 0.5f);
    const std::string tip = "A tooltip over everything";
    const std::string placeholder = "Type here";
    Canvas canvas;
    Ui ui;
    const Theme theme;
    Input input;
    const Rect combo{20, 20, 280, 30};
    const Rect field{20, 400, 280, 30};
    int frame = 0;
    const auto draw = [&] {
        canvas.begin(kWidth, kHeight, theme);
        ui.begin(canvas, input);
        // Odd frames replace the popup overlay with a tooltip, so both get drawn.
        if (frame % 2 == 1) ui.tooltip({0, 0, kWidth, kHeight}, tip);
        ui.text_field("busy/field", field, text, placeholder);
        ui.combo("busy/combo", combo, panel.combo_items, panel.combo);
        for (std::size_t k = 0; k < values.size(); ++k)
            ui.slider(panel.list_items[k], {340, 20 + 40 * static_cast<float>(k), 300, 24},
                      values[k], 0, 1);
        ui.end();
        ++frame;
    };
    // Open the combo with a click, then Shift+Tab to the text field drawn before it; the
    // popup stays open, so both are live in every timed frame.
    input.pointer = {combo.x + 10, combo.y + 10};
    input.pointer_pressed = input.pointer_down = true;
    draw();
    input = Input{};
    input.pointer = {combo.x + 10, combo.y + 10};
    input.pointer_released = true;
    draw();
    input = Input{};
    input.tab = true;
    input.shift = true;
    draw();
    if (ui.open() != "busy/combo" || ui.focus() != "busy/field") {
        state.SkipWithError("the combo is not open or the field not focused");
        return;
    }

    std::size_t allocated = 0;
    const auto run_frame = [&] {
        // Type two characters, then erase them; hover and scroll the popup.
        const int phase = frame % 4;
        input = Input{};
        input.text = phase == 0 ? "\xC3\xA9x" : "";
        input.backspace = phase == 1 || phase == 2;
        input.wheel = phase == 3 ? -1.0f : phase == 1 ? 1.0f : 0.0f;
        input.pointer = {combo.x + 20, combo.y + combo.h + 10 + static_cast<float>(frame % 270)};
        draw();
    };
    for (int i = 0; i < 8; ++i)
        run_frame();
    for (auto _ : state) {
        const std::size_t before = allocations;
        run_frame();
        allocated = std::max(allocated, allocations - before);
        benchmark::DoNotOptimize(canvas.commands.data());
    }
    state.counters["allocs"] = static_cast<double>(allocated);
    state.counters["commands"] = static_cast<double>(canvas.commands.size());
}
BENCHMARK(BM_UiBusyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
