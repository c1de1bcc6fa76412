// vg_submit on Mesa's software rasteriser at 1280 x 800: a typical frame (100 rounded
// rectangles, 20 glass panels over one backdrop, 500 glyph-sized quads) at blur sigma 0 and 18,
// and the capture and blur passes alone (an empty batch still captures the framebuffer).
// Every iteration ends with glFinish, so the figures are the driver's whole work, not just the
// time to queue it.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gl_harness.hpp"
#include "veltrin/ui/canvas.hpp"
#include "veltrin/ui/vg.h"

namespace {

using veltrin::ui::Command;
namespace slot = veltrin::ui::slot;
namespace kind = veltrin::ui::command_kind;

// Size of the GL context's framebuffer; submit also passes it as both the viewport and the target
// size, and item uses it as the clip rectangle, so every item is clipped to the whole frame.
constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// Builds one value-initialised record, so slots it does not write stay zero, then fills the slots
// these benchmarks draw with: the kind, stored as a float, the rectangle, one colour, a clip
// covering the whole frame, and the same corner radius, handle and highlight on all four corners.
Command item(int k, float x, float y, float w, float h) {
    Command c{};
    c[slot::kind] = static_cast<float>(k);
    c[slot::x] = x;
    c[slot::y] = y;
    c[slot::w] = w;
    c[slot::h] = h;
    c[slot::red] = 0.9f;
    c[slot::green] = 0.92f;
    c[slot::blue] = 0.95f;
    c[slot::alpha] = 0.85f;
    c[slot::clip_x] = 0;
    c[slot::clip_y] = 0;
    c[slot::clip_w] = kWidth;
    c[slot::clip_h] = kHeight;
    c[slot::antialiasing] = 1;
    c[slot::cubic] = 1;
    c[slot::text_contrast] = 1.4f;
    for (int i = 0; i < 4; ++i) {
        c[slot::corner_radius + i] = 10;
        c[slot::corner_handle + i] = 0.7f;
        c[slot::highlight + i] = 1;
        // Of the four shadow slots, only the last one is set.
        c[slot::shadow + i] = i == 3 ? 0.4f : 0;
    }
    c[slot::radius] = 10;
    return c;
}

// The frame's items together with the atlas texture that its glyph items sample; the texture
// handle is also copied into each glyph record.
struct Frame {
    std::vector<Command> items;
    unsigned atlas = 0;
};

// Uploads a 64 x 64 patch at the atlas origin, then appends 20 glass panels, 100 rounded
// rectangles and 500 glyphs, in that order; BM_Items relies on that order when it slices the items
// by index.
Frame typical_frame() {
    Frame f;
    f.atlas = vg_texture(2048, 2048);
    std::vector<unsigned char> texels(64 * 64 * 4);
    for (std::size_t i = 0; i < texels.size(); i += 4) {
        texels[i] = texels[i + 1] = texels[i + 2] = 255;
        // The alpha steps through seven levels by texel index: (i / 4) % 7 * 40 goes 0, 40, …,
        // 240, which still fits in an unsigned char.
        texels[i + 3] = static_cast<unsigned char>((i / 4) % 7 * 40);
    }
    vg_upload(f.atlas, 0, 0, 64, 64, texels.data(), static_cast<int>(texels.size()));
    for (int i = 0; i < 20; ++i) {
        // Five panels per row, 240 px apart, in four rows 180 px apart: i = 7 gives x = 40 + 2 *
        // 240 = 520 and y = 40 + 1 * 180 = 220.
        Command glass = item(kind::glass, 40.0f + (i % 5) * 240, 40.0f + (i / 5) * 180, 220, 160);
        glass[slot::blur] = 1;
        glass[slot::refraction] = 30;
        glass[slot::shine] = 0.8f;
        glass[slot::tint] = 0.12f;
        glass[slot::dispersion] = 0.6f;
        f.items.push_back(glass);
    }
    for (int i = 0; i < 100; ++i) {
        // Ten per row, 120 px apart, in ten rows 70 px apart; every odd index also gets a
        // thickness.
        Command rect = item(kind::rounded_rect, 50.0f + (i % 10) * 120, 60.0f + (i / 10) * 70,
                            100, 28);
        if (i % 2) rect[slot::thickness] = 1.5f;
        f.items.push_back(rect);
    }
    for (int i = 0; i < 500; ++i) {
        Command glyph =
            item(kind::glyph, 60.0f + (i % 50) * 23, 75.0f + (i / 50) * 70, 9, 16);
        // The handle is copied bitwise into the float slot rather than converted by value.
        std::memcpy(&glyph[slot::atlas_texture], &f.atlas, sizeof f.atlas);
        // The glyph's extent in the atlas, as a fraction of the 2048-pixel texture side.
        glyph[slot::atlas_w] = 18.0f / 2048;
        glyph[slot::atlas_h] = 32.0f / 2048;
        f.items.push_back(glyph);
    }
    return f;
}

// The context member is built before the constructor body runs, so vg_open and vg_background run
// with a current context. If vg_open fails, the constructor throws vg_error's text. glFinish keeps
// the setup work out of the first timed iteration.
struct Session {
    veltrin::test::GlContext context{kWidth, kHeight};
    Session() {
        if (!vg_open(veltrin_shaders)) throw std::runtime_error(vg_error());
        vg_background(kWidth, kHeight, 1, 1, 0, 0xFF0A1830u, 0xFF3D7BD9u);
        glFinish();
    }
    ~Session() { vg_close(); }
};

// Built on first use and shared by every benchmark. The destructor body calls vg_close before the
// context member is destroyed.
Session& session() {
    static Session s;
    return s;
}

// Passes the first record's values, or nullptr for an empty batch, together with the value count
// (64 per record) and the record count.
void submit(const std::vector<Command>& items, float sigma) {
    vg_submit(items.empty() ? nullptr : items[0].values, static_cast<int>(items.size() * 64),
              static_cast<int>(items.size()), 0, GL_BACK, kWidth, kHeight, kWidth, kHeight,
              sigma, 640, 400);
}

// session() must run before typical_frame, whose vg_texture call needs the context. The static
// frame is built once and shared by both sigma arguments. Timing by wall clock makes the wait
// inside glFinish count.
void BM_TypicalFrame(benchmark::State& state) {
    session();
    static const Frame frame = typical_frame();
    const auto sigma = static_cast<float>(state.range(0));
    for (auto _ : state) {
        submit(frame.items, sigma);
        glFinish();
    }
    state.counters["items"] = static_cast<double>(frame.items.size());
}
BENCHMARK(BM_TypicalFrame)->Arg(0)->Arg(18)->Unit(benchmark::kMillisecond)->UseRealTime();

// Capture and, with a positive sigma, the two half-size blur passes; no item is drawn.
void BM_CaptureAndBlur(benchmark::State& state) {
    session();
    const auto sigma = static_cast<float>(state.range(0));
    Command nothing = item(kind::rounded_rect, 0, 0, 10, 10);
    nothing[slot::alpha] = 0;  // skipped: the batch is the capture alone
    // One invisible record, so the batch is not empty.
    const std::vector<Command> invisible = {nothing};
    for (auto _ : state) {
        submit(invisible, sigma);
        glFinish();
    }
}
BENCHMARK(BM_CaptureAndBlur)->Arg(0)->Arg(6)->Arg(18)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Items(benchmark::State& state) {
    session();
    static const Frame frame = typical_frame();
    // Arguments 0, 1 and 2 select [0, 20), [20, 120) and [120, 620): the glass, rectangle and
    // glyph groups of typical_frame, each drawn at sigma 18.
    const int first = state.range(0) == 0 ? 0 : (state.range(0) == 1 ? 20 : 120);
    const int last = state.range(0) == 0 ? 20 : (state.range(0) == 1 ? 120 : 620);
    std::vector<Command> items(frame.items.begin() + first, frame.items.begin() + last);
    for (auto _ : state) {
        submit(items, 18);
        glFinish();
    }
    state.SetLabel(state.range(0) == 0 ? "20 glass" : (state.range(0) == 1 ? "100 rects" : "500 glyphs"));
}
BENCHMARK(BM_Items)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
