// Canvas command throughput beside a plain memcpy of the same bytes.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "veltrin/ui/canvas.hpp"

namespace {

using veltrin::ui::Canvas;
using veltrin::ui::Command;
using veltrin::ui::Theme;

// Each benchmark handles this many commands per iteration, so the items and bytes per second of
// all three compare directly.
constexpr int kCommands = 10000;

void BM_CanvasFill(benchmark::State& state) {
    Canvas canvas;
    const Theme theme;
    for (auto _ : state) {
        // Each iteration starts a new frame with begin before issuing commands, so every pass
        // begins from the same canvas state.
        canvas.begin(1280, 720, theme);
        for (int i = 0; i < kCommands; ++i)
            canvas.fill({float(i % 1000), 10, 40, 20}, 0xFF336699, 6);
        benchmark::DoNotOptimize(canvas.commands.data());
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
    // The int64_t cast keeps the product in signed 64-bit arithmetic instead of unsigned size_t.
    state.SetBytesProcessed(state.iterations() * kCommands * int64_t(sizeof(Command)));
}
BENCHMARK(BM_CanvasFill);

void BM_CanvasAdd(benchmark::State& state) {
    Canvas canvas;
    const Theme theme;
    for (auto _ : state) {
        canvas.begin(1280, 720, theme);
        // These are the same rectangles and colour as BM_CanvasFill, issued through add instead,
        // so the two figures differ only in the entry point.
        for (int i = 0; i < kCommands; ++i) canvas.add(1, {float(i % 1000), 10, 40, 20}, 0xFF336699);
        benchmark::DoNotOptimize(canvas.commands.data());
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
    state.SetBytesProcessed(state.iterations() * kCommands * int64_t(sizeof(Command)));
}
BENCHMARK(BM_CanvasAdd);

// The floor: copying the same number of 256-byte records.
void BM_MemcpyCommands(benchmark::State& state) {
    std::vector<Command> source(kCommands), target(kCommands);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), kCommands * sizeof(Command));
        benchmark::DoNotOptimize(target.data());
        // ClobberMemory makes the copied bytes count as observed, so the memcpy cannot be elided.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
    state.SetBytesProcessed(state.iterations() * kCommands * int64_t(sizeof(Command)));
}
BENCHMARK(BM_MemcpyCommands);

}  // namespace
