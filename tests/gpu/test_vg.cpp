// The GPU core against a real OpenGL 3.3 core context (Mesa's software rasteriser over EGL):
// lifecycle, the loader's failure paths, argument and clip-balance errors, and the promise that
// every drawing call leaves the host's GL state exactly as it found it.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "gl_harness.hpp"
#include "gl_loader.hpp"
#include "veltrin/ui/canvas.hpp"
#include "veltrin/ui/vg.h"

namespace {

using veltrin::test::Framebuffer;
using veltrin::test::GlContext;
using veltrin::test::read_rgba;
using veltrin::test::Rgba;
using veltrin::ui::Command;
namespace slot = veltrin::ui::slot;
namespace kind = veltrin::ui::command_kind;

// Width and height, in pixels, of every test context and of most target framebuffers, so index row
// * kSize + column addresses the read-back pixel arrays.
constexpr int kSize = 64;

// An item covering (x, y, w, h), opaque white, clipped to a large rectangle.
Command item(int k, float x = 8, float y = 8, float w = 32, float h = 24) {
    // Value-initialised, so every slot not set below, such as tint, blur or the atlas fields,
    // starts at zero.
    Command c{};
    c[slot::kind] = static_cast<float>(k);
    c[slot::x] = x;
    c[slot::y] = y;
    c[slot::w] = w;
    c[slot::h] = h;
    c[slot::red] = c[slot::green] = c[slot::blue] = c[slot::alpha] = 1;
    // The clip spans -1000 to 3000 on both axes, far beyond the 64-pixel target, so it trims
    // nothing unless a test overrides it.
    c[slot::clip_x] = c[slot::clip_y] = -1000;
    c[slot::clip_w] = c[slot::clip_h] = 4000;
    c[slot::antialiasing] = 1;
    // All four corner-handle slots get the same value.
    for (int i = 0; i < 4; ++i) c[slot::corner_handle + i] = 0.55228475f;
    return c;
}

// Each Command goes to the core as 64 floats, hence floats = count * 64. The view size equals the
// framebuffer size, so one view unit is one pixel.
void submit(const std::vector<Command>& items, GLuint framebuffer = 0, GLenum buffer = GL_BACK,
            int width = kSize, int height = kSize, float sigma = 0) {
    // An empty vector has no items[0], so the address of the vector object is passed as a non-null
    // pointer. With a count of zero nothing is read through it, and a null pointer would instead
    // fail the argument check that the "null items" case covers.
    vg_submit(items.empty() ? reinterpret_cast<const float*>(&items) : items[0].values,
              static_cast<int32_t>(items.size() * 64), static_cast<int32_t>(items.size()),
              framebuffer, buffer, width, height, static_cast<float>(width),
              static_cast<float>(height), sigma, 10, 10);
}

// Returns true for an empty list. Any non-zero channel in any pixel makes it false.
bool all_transparent(const std::vector<Rgba>& pixels) {
    for (const Rgba& p : pixels)
        if (p.r || p.g || p.b || p.a) return false;
    return true;
}

class Core : public ::testing::Test {
  protected:
    // Members are constructed before SetUp runs, so the GL context is already current when vg_open
    // resolves its entry points. Clearing first means the message printed on a failed open comes
    // from this open alone.
    void SetUp() override {
        vg_clear_error();
        ASSERT_EQ(vg_open(veltrin_shaders), 1) << vg_error();
    }
    // Resetting the lookup to nullptr after closing keeps a loader override made by one test out
    // of the next test's vg_open.
    void TearDown() override {
        vg_close();
        veltrin::gpu::detail::set_gl_lookup(nullptr);
    }
    GlContext context{kSize, kSize};
};

// ---- Lifecycle and loader ------------------------------------------------------------------

TEST(CoreLifecycle, OnePerProcessAndReopenAfterClose) {
    GlContext context(kSize, kSize);
    // The device string reads "not initialized" whenever no core is open: before the first open,
    // after a close and after a failed open.
    EXPECT_STREQ(vg_device(), "not initialized");
    EXPECT_EQ(vg_gl_error(), 0u);
    ASSERT_EQ(vg_open(veltrin_shaders), 1) << vg_error();
    EXPECT_STREQ(vg_error(), "");
    EXPECT_NE(std::string(vg_device()), "not initialized");
    // A second open while one is still open fails, and the first core stays usable until vg_close.
    EXPECT_EQ(vg_open(veltrin_shaders), 0);
    EXPECT_STREQ(vg_error(), "Only one VeltrinUI renderer per process.");
    vg_close();
    EXPECT_STREQ(vg_device(), "not initialized");
    ASSERT_EQ(vg_open(veltrin_shaders), 1) << vg_error();
    EXPECT_STREQ(vg_error(), "") << "a successful open starts with an empty error";
    vg_close();
}

TEST(CoreLifecycle, ReopenedCoreAllocatesItsTargetsAgain) {
    // A reopened core must not believe its off-screen targets still exist at the old size:
    // glass would sample deleted textures.
    GlContext context(kSize, kSize);
    Framebuffer target(kSize, kSize);
    // Both rounds use the same size, so only the close between them can force the off-screen
    // targets to be made again.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(vg_open(veltrin_shaders), 1) << vg_error();
        Command glass = item(kind::glass, 0, 0, kSize, kSize);
        glass[slot::tint] = 1;  // pure ink colour: opaque white everywhere it covers
        submit({glass}, target.fbo, GL_COLOR_ATTACHMENT0, kSize, kSize, 4);
        EXPECT_STREQ(vg_error(), "");
        EXPECT_EQ(vg_gl_error(), 0u) << "round " << round;
        const auto pixels = read_rgba(target.fbo, GL_COLOR_ATTACHMENT0, kSize, kSize);
        // Index 32 * kSize + 32 is the centre pixel, well inside the glass item that covers the
        // whole target.
        EXPECT_GT(pixels[32 * kSize + 32].a, 250) << "round " << round;
        vg_close();
    }
}

TEST(CoreLifecycle, ShaderErrorsReportTheCompilerLogAndLeaveTheCoreClosed) {
    GlContext context(kSize, kSize);
    const char* broken[VG_SHADER_COUNT];
    for (int i = 0; i < VG_SHADER_COUNT; ++i) broken[i] = veltrin_shaders[i];
    // Only entry 5 is replaced, with source that cannot compile, and every other stage stays
    // valid.
    broken[5] = "#version 330 core\nvoid main() { this is not glsl; }\n";
    EXPECT_EQ(vg_open(broken), 0);
    EXPECT_NE(std::string(vg_error()), "");
    EXPECT_STREQ(vg_device(), "not initialized");
    // A normal open right after the failed one shows that the failure did not count as the
    // process's one renderer.
    ASSERT_EQ(vg_open(veltrin_shaders), 1) << vg_error();
    vg_close();
}

void* real_lookup(const char* name) {
    // Resolves names through EGL, the same source the harness context comes from.
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

void* without_read_pixels_and_bind_texture(const char* name) {
    // Both names are hidden, and the expected message names glBindTexture, so the loader reaches
    // glBindTexture first and reports only the first gap.
    if (std::strcmp(name, "glReadPixels") == 0 || std::strcmp(name, "glBindTexture") == 0)
        return nullptr;
    return real_lookup(name);
}

void* without_draw_buffers(const char* name) {
    return std::strcmp(name, "glDrawBuffers") == 0 ? nullptr : real_lookup(name);
}

// Answers the two version queries with 2 and 1 and forwards every other query to the real
// glGetIntegerv, so only the version check sees an old context.
void GLAPIENTRY version_2_1(GLenum name, GLint* value) {
    if (name == GL_MAJOR_VERSION) {
        *value = 2;
        return;
    }
    if (name == GL_MINOR_VERSION) {
        *value = 1;
        return;
    }
    glGetIntegerv(name, value);
}

void* old_context(const char* name) {
    // Only glGetIntegerv is swapped. Every other name resolves through EGL as usual.
    if (std::strcmp(name, "glGetIntegerv") == 0) return reinterpret_cast<void*>(&version_2_1);
    return real_lookup(name);
}

TEST(CoreLifecycle, LoaderFailuresNameTheFirstMissingEntryPointOrTheVersion) {
    GlContext context(kSize, kSize);
    struct Case {
        veltrin::gpu::detail::GlLookup lookup;
        const char* message;
    };
    // Each lookup must make vg_open fail with exactly its message and leave the device unset.
    const Case cases[] = {
        {without_read_pixels_and_bind_texture, "Missing OpenGL entry point: glBindTexture"},
        {without_draw_buffers, "Missing OpenGL entry point: glDrawBuffers"},
        {old_context,
         "The active driver exposes less than OpenGL 3.3. Update the GPU driver or use a machine "
         "with desktop OpenGL 3.3+."},
    };
    for (const Case& c : cases) {
        veltrin::gpu::detail::set_gl_lookup(c.lookup);
        EXPECT_EQ(vg_open(veltrin_shaders), 0);
        EXPECT_STREQ(vg_error(), c.message);
        EXPECT_STREQ(vg_device(), "not initialized");
    }
    // After three failed loads, a real lookup must still open normally. The TEST has no fixture
    // teardown, so it resets the lookup itself at the end.
    veltrin::gpu::detail::set_gl_lookup(real_lookup);
    ASSERT_EQ(vg_open(veltrin_shaders), 1) << vg_error();
    vg_close();
    veltrin::gpu::detail::set_gl_lookup(nullptr);
}

TEST(CoreLifecycle, CallsOnAClosedCoreDoNothing) {
    GlContext context(kSize, kSize);
    vg_clear_error();
    // With no core open, vg_submit records an error, vg_background returns quietly without one,
    // and vg_texture returns 0 with an error.
    Command rect = item(kind::rounded_rect);
    // &rect[0] is the first of the command's 64 floats, passed with a count of 1.
    vg_submit(&rect[0], 64, 1, 0, GL_BACK, kSize, kSize, kSize, kSize, 0, 0, 0);
    EXPECT_STREQ(vg_error(), "Renderer is not initialized");
    vg_clear_error();
    vg_background(kSize, kSize, 0, 1, 0, 0xFF000000u, 0xFFFFFFFFu);
    EXPECT_STREQ(vg_error(), "");
    EXPECT_EQ(vg_texture(4, 4), 0u);
    EXPECT_STREQ(vg_error(), "Invalid texture creation");
}

// ---- Argument and clip-balance errors ------------------------------------------------------

TEST_F(Core, InvalidSubmitArgumentsDrawNothing) {
    Framebuffer target(kSize, kSize);
    // Each case below differs from a valid one-item submit in one argument, and every case must
    // report the same error.
    std::vector<Command> items = {item(kind::rounded_rect)};
    const float* data = items[0].values;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        const float* items;
        int32_t floats, count, width, height;
        float view_w, view_h, sigma;
    };
    // 0x4000001 * 64 is 4294967360, which is 2^32 + 64. A product taken in 32 bits would equal the
    // 64 floats supplied, so this case passes only if the size check avoids that wrap. The sigma
    // cases -0.5 and 32.5 bracket the accepted range, and sigma 0 is accepted in the other cases.
    const Case cases[] = {
        {"null items", nullptr, 64, 1, kSize, kSize, kSize, kSize, 0},
        {"negative count", data, 64, -1, kSize, kSize, kSize, kSize, 0},
        {"too few floats", data, 63, 1, kSize, kSize, kSize, kSize, 0},
        {"count that wraps in 32 bits", data, 64, 0x4000001, kSize, kSize, kSize, kSize, 0},
        {"zero width", data, 64, 1, 0, kSize, kSize, kSize, 0},
        {"negative height", data, 64, 1, kSize, -1, kSize, kSize, 0},
        {"zero view width", data, 64, 1, kSize, kSize, 0, kSize, 0},
        {"NaN view height", data, 64, 1, kSize, kSize, kSize, nan, 0},
        {"negative sigma", data, 64, 1, kSize, kSize, kSize, kSize, -0.5f},
        {"sigma above 32", data, 64, 1, kSize, kSize, kSize, kSize, 32.5f},
        {"NaN sigma", data, 64, 1, kSize, kSize, kSize, kSize, nan},
    };
    for (const Case& c : cases) {
        vg_clear_error();
        vg_submit(c.items, c.floats, c.count, target.fbo, GL_COLOR_ATTACHMENT0, c.width, c.height,
                  c.view_w, c.view_h, c.sigma, 0, 0);
        EXPECT_STREQ(vg_error(), "Invalid draw buffer or framebuffer parameters") << c.what;
    }
    // None of the eleven rejected submits may have written to the target.
    EXPECT_TRUE(all_transparent(read_rgba(target.fbo, GL_COLOR_ATTACHMENT0, kSize, kSize)));
}

TEST_F(Core, UnbalancedShapedClipsFailBeforeDrawing) {
    Framebuffer target(kSize, kSize);
    const Command fill = item(kind::rounded_rect);
    const Command push = item(kind::push_clip, 0, 0, kSize, kSize);
    const Command pop = item(kind::pop_clip);
    struct Case {
        std::vector<Command> items;
        const char* message;
    };
    // 33 pushes, one fill and 33 pops are balanced, but the nesting goes one level past the limit
    // of 32.
    std::vector<Command> too_deep(33, push);
    too_deep.push_back(fill);
    too_deep.insert(too_deep.end(), 33, pop);
    // In order: a balanced push and pop followed by an extra pop, a pop before any push, and one
    // push still open at the end.
    const Case cases[] = {
        {{fill, push, fill, pop, pop}, "Unbalanced shaped clip pop"},
        {{pop, fill}, "Unbalanced shaped clip pop"},
        {{fill, push, push, fill, pop}, "Unbalanced shaped clip pushes"},
        {too_deep, "Shaped clip depth exceeds 32"},
    };
    // The batch is checked before drawing. In the first and third cases a fill comes before the
    // error, yet the target stays transparent below.
    for (const Case& c : cases) {
        vg_clear_error();
        submit(c.items, target.fbo, GL_COLOR_ATTACHMENT0);
        EXPECT_STREQ(vg_error(), c.message);
    }
    EXPECT_TRUE(all_transparent(read_rgba(target.fbo, GL_COLOR_ATTACHMENT0, kSize, kSize)));

    // Exactly 32 nested pushes are accepted. Every clip covers the whole target, so the fill must
    // show at row 20, column 20, which lies inside its 8..40 by 8..32 box.
    std::vector<Command> deepest(32, push);
    deepest.push_back(fill);
    deepest.insert(deepest.end(), 32, pop);
    vg_clear_error();
    submit(deepest, target.fbo, GL_COLOR_ATTACHMENT0);
    EXPECT_STREQ(vg_error(), "");
    EXPECT_GT(read_rgba(target.fbo, GL_COLOR_ATTACHMENT0, kSize, kSize)[20 * kSize + 20].a, 250)
        << "32 nested full-size clips let the fill through";
}

TEST_F(Core, ItemsThatCannotBeSeenAreSkipped) {
    Framebuffer target(kSize, kSize);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each item below is invisible or malformed in a different way. All must be dropped without
    // setting an error and without writing a pixel.
    Command outside = item(kind::rounded_rect);
    // The clip starts at x = 100, past the 64-pixel width, so it never overlaps the target.
    outside[slot::clip_x] = 100;
    outside[slot::clip_y] = 0;
    outside[slot::clip_w] = outside[slot::clip_h] = 50;
    Command invisible = item(kind::rounded_rect);
    invisible[slot::alpha] = 0;
    Command nan_alpha = item(kind::rounded_rect);
    nan_alpha[slot::alpha] = nan;
    Command nan_kind = item(kind::rounded_rect);
    nan_kind[slot::kind] = nan;
    Command huge_kind = item(kind::rounded_rect);
    // A kind of 1e20 is skipped, while the small unrecognised kind 7 in the next test is drawn.
    huge_kind[slot::kind] = 1e20f;
    Command infinite_clip = item(kind::rounded_rect);
    // An infinite clip width is treated like the NaN clip origin below: the item is skipped, not
    // drawn unclipped.
    infinite_clip[slot::clip_w] = inf;
    Command nan_clip = item(kind::rounded_rect);
    nan_clip[slot::clip_x] = nan;
    vg_clear_error();
    submit({outside, invisible, nan_alpha, nan_kind, huge_kind, infinite_clip, nan_clip},
           target.fbo, GL_COLOR_ATTACHMENT0);
    EXPECT_STREQ(vg_error(), "");
    EXPECT_TRUE(all_transparent(read_rgba(target.fbo, GL_COLOR_ATTACHMENT0, kSize, kSize)));
}

TEST_F(Core, AnUnknownKindDrawsAsARectangle) {
    Framebuffer target(kSize, kSize);
    // Row 20, column 20 lies inside the 8..40 by 8..32 box. Row 40, column 50 lies outside it, so
    // the fallback rectangle stays within the item's bounds.
    submit({item(7, 8, 8, 32, 24)}, target.fbo, GL_COLOR_ATTACHMENT0);
    const auto pixels = read_rgba(target.fbo, GL_COLOR_ATTACHMENT0, kSize, kSize);
    EXPECT_GT(pixels[20 * kSize + 20].a, 250);
    EXPECT_EQ(pixels[40 * kSize + 50].a, 0);
}

TEST_F(Core, MultisampledTargetIsRefusedWithTheHostStateUnchanged) {
    // The third argument gives 4 samples.
    Framebuffer msaa(kSize, kSize, 4);
    // Binding, scissor enable and a 3x4 viewport are set before the refused submit, and each is
    // read back unchanged afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, msaa.fbo);
    glEnable(GL_SCISSOR_TEST);
    glViewport(1, 2, 3, 4);
    vg_clear_error();
    submit({item(kind::rounded_rect)}, msaa.fbo, GL_COLOR_ATTACHMENT0);
    EXPECT_STREQ(vg_error(), "Resolve MSAA to a single-sample framebuffer before drawing UI");
    GLint fbo = 0, viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(static_cast<GLuint>(fbo), msaa.fbo);
    EXPECT_EQ(viewport[2], 3);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(Core, TextureCreationUploadAndReadBackErrors) {
    std::vector<unsigned char> pixels(16 * 4, 0x7F);
    struct Upload {
        int w, h;
        const void* data;
        int32_t bytes;
    };
    // Zero width, negative height, null data, one byte short of 4 * 4 * 4 = 64, and 65536 x 65536.
    // For the last one, 65536 * 65536 * 4 = 2^34, which is 0 modulo 2^32, so a 32-bit byte count
    // would seem covered by 64 bytes.
    const Upload bad_uploads[] = {
        {0, 4, pixels.data(), 64}, {4, -1, pixels.data(), 64}, {4, 4, nullptr, 64},
        {4, 4, pixels.data(), 63}, {65536, 65536, pixels.data(), 64},  // w*h*4 wraps in 32 bits
    };
    // A valid 4x4 texture is the target of every bad upload, so each error comes from the upload
    // arguments and not from the texture.
    const GLuint texture = vg_texture(4, 4);
    ASSERT_NE(texture, 0u);
    for (const Upload& u : bad_uploads) {
        vg_clear_error();
        vg_upload(texture, 0, 0, u.w, u.h, u.data, u.bytes);
        EXPECT_STREQ(vg_error(), "Invalid texture upload buffer") << u.w << "x" << u.h;
    }
    // Zero and negative dimensions are each rejected with a 0 handle.
    for (auto size : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-3, -3}}) {
        vg_clear_error();
        EXPECT_EQ(vg_texture(size.first, size.second), 0u);
        EXPECT_STREQ(vg_error(), "Invalid texture creation");
    }
    std::vector<unsigned char> out(kSize * kSize * 4);
    // The read cases reuse Upload: a null destination, zero width, one byte short of 64 * 64 * 4,
    // and a 65536-square read into 16 bytes.
    const Upload bad_reads[] = {
        {kSize, kSize, nullptr, kSize * kSize * 4}, {0, kSize, out.data(), kSize * kSize * 4},
        {kSize, kSize, out.data(), kSize * kSize * 4 - 1}, {65536, 65536, out.data(), 16},
    };
    for (const Upload& r : bad_reads) {
        vg_clear_error();
        vg_read_pixels(r.w, r.h, const_cast<void*>(r.data), r.bytes);
        EXPECT_STREQ(vg_error(), "Screenshot buffer is too small");
    }
    // None of the rejected calls left a GL error behind.
    EXPECT_EQ(vg_gl_error(), 0u);
    vg_delete_texture(texture);
}

TEST_F(Core, UploadedTexelsArriveUnchanged) {
    const GLuint texture = vg_texture(8, 8);
    std::vector<unsigned char> texels(3 * 2 * 4);
    // Bytes 0, 9, 18 up to 207 are all distinct, so a shifted or swapped row shows up in the
    // comparison.
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<unsigned char>(i * 9);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);  // the core must not depend on the host's packing
    // With the host's row length of 5, rows would be taken 20 bytes apart instead of 12, which
    // would misplace the second row and run past the 24-byte buffer.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 5);
    // The sub-rectangle is 3 wide and 2 tall at offset (2, 3) in the 8x8 texture.
    vg_upload(texture, 2, 3, 3, 2, texels.data(), static_cast<int32_t>(texels.size()));
    ASSERT_STREQ(vg_error(), "");
    GLuint fbo = 0;
    // Attaching the texture to a temporary read framebuffer lets glReadPixels fetch the same
    // rectangle back.
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // Alignment 1 keeps the read-back tightly packed, the same layout as texels.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<unsigned char> back(texels.size());
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(2, 3, 3, 2, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, texels);
    glDeleteFramebuffers(1, &fbo);
    vg_delete_texture(texture);
}

TEST_F(Core, ReadPixelsIgnoresABoundPackBuffer) {
    // Clears the default framebuffer to opaque green, then binds a pack buffer. While that buffer
    // is bound, glReadPixels would treat the destination as an offset into it and not as client
    // memory.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GLuint pack = 0;
    glGenBuffers(1, &pack);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pack);
    glBufferData(GL_PIXEL_PACK_BUFFER, 1 << 16, nullptr, GL_STREAM_READ);
    std::vector<unsigned char> out(kSize * kSize * 4, 0);
    vg_read_pixels(kSize, kSize, out.data(), static_cast<int32_t>(out.size()));
    // Red 0, green 255 and alpha 255 arriving in the client array show the pixels bypassed the
    // pack buffer, and the binding check below shows the host's buffer is bound again.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[3], 255);
    GLint bound = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), pack);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glDeleteBuffers(1, &pack);
}

TEST_F(Core, AnEmptyBatchChangesNoPixel) {
    Framebuffer target(kSize, kSize);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    // Fills the target with a known opaque colour so that any write by the core would change some
    // bytes.
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const auto before = read_rgba(target.fbo, GL_COLOR_ATTACHMENT0, kSize, kSize);
    // Empty batch with sigma 8. submit passes a non-null pointer with count zero, and the call
    // must neither report an error nor change a single byte.
    submit({}, target.fbo, GL_COLOR_ATTACHMENT0, kSize, kSize, 8);
    EXPECT_STREQ(vg_error(), "");
    const auto after = read_rgba(target.fbo, GL_COLOR_ATTACHMENT0, kSize, kSize);
    // Compares the raw bytes of the whole image before and after.
    EXPECT_EQ(std::memcmp(before.data(), after.data(), before.size() * sizeof(Rgba)), 0);
}

TEST_F(Core, HostScissorIntersectsEachItemsClip) {
    Framebuffer target(kSize, kSize);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.fbo);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 16, 16);  // bottom-left corner, rows 48..63 top-down
    submit({item(kind::rounded_rect, 0, 0, kSize, kSize)}, target.fbo, GL_COLOR_ATTACHMENT0);
    const auto pixels = read_rgba(target.fbo, GL_COLOR_ATTACHMENT0, kSize, kSize);
    // Row 60, column 4 is inside the host box. Row 4, column 4 is above it, and row 60, column 30
    // is to its right.
    EXPECT_GT(pixels[60 * kSize + 4].a, 250) << "inside the host scissor";
    EXPECT_EQ(pixels[4 * kSize + 4].a, 0) << "outside the host scissor";
    EXPECT_EQ(pixels[60 * kSize + 30].a, 0);

    // An item clipped to the top half does not overlap the host box at all.
    Framebuffer second(kSize, kSize);
    // The item's clip covers rows 0..31 and the host scissor covers rows 48..63. With no overlap,
    // nothing may be drawn.
    Command top = item(kind::rounded_rect, 0, 0, kSize, kSize);
    top[slot::clip_x] = 0;
    top[slot::clip_y] = 0;
    top[slot::clip_w] = kSize;
    top[slot::clip_h] = 32;
    submit({top}, second.fbo, GL_COLOR_ATTACHMENT0);
    EXPECT_TRUE(all_transparent(read_rgba(second.fbo, GL_COLOR_ATTACHMENT0, kSize, kSize)));
    GLint box[4] = {};
    // After both submits, the host's 16-wide scissor box and its enable are still in place. The
    // test disables the scissor itself before leaving.
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[2], 16);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    glDisable(GL_SCISSOR_TEST);
}

TEST_F(Core, TargetsFollowTheFramebufferSize) {
    // Odd sizes, growing and shrinking: each submit resizes the capture and its half-size blur.
    for (auto size : {std::pair{101, 51}, std::pair{64, 64}, std::pair{7, 3}, std::pair{101, 51}}) {
        Framebuffer target(size.first, size.second);
        Command glass = item(kind::glass, 0, 0, static_cast<float>(size.first),
                             static_cast<float>(size.second));
        glass[slot::tint] = 1;
        // Blur is turned on with sigma 6, so every size also goes through the blurred path.
        glass[slot::blur] = 1;
        vg_clear_error();
        submit({glass}, target.fbo, GL_COLOR_ATTACHMENT0, size.first, size.second, 6);
        EXPECT_STREQ(vg_error(), "");
        EXPECT_EQ(vg_gl_error(), 0u);
        const auto pixels =
            read_rgba(target.fbo, GL_COLOR_ATTACHMENT0, size.first, size.second);
        // The centre pixel, at row height / 2 and column width / 2, for example row 25, column 50
        // for 101 x 51.
        EXPECT_GT(pixels[(size.second / 2) * size.first + size.first / 2].a, 250);
    }
}

// ---- Host state ----------------------------------------------------------------------------

// Every piece of state the core touches, read back through GL, keyed by a readable name.
using StateRecord = std::map<std::string, std::vector<GLint>>;

// Reads every tracked setting into a map keyed by name. While reading, it changes the active
// texture unit and the framebuffer bindings, then puts them back before returning, so two captures
// with no call between them match.
StateRecord capture(GLuint draw_target) {
    StateRecord s;
    const auto get = [&](const char* name, GLenum pname, int count = 1) {
        // Pre-filled with -7777, so a query that writes nothing shows that value instead of a zero
        // that could match real state.
        std::vector<GLint> v(static_cast<std::size_t>(count), -7777);
        glGetIntegerv(pname, v.data());
        s[name] = v;
    };
    const auto get_indexed = [&](const char* name, GLenum pname, GLuint index, int count = 1) {
        std::vector<GLint> v(static_cast<std::size_t>(count), -7777);
        glGetIntegeri_v(pname, index, v.data());
        s[name] = v;
    };
    get("program", GL_CURRENT_PROGRAM);
    get("vertex array", GL_VERTEX_ARRAY_BINDING);
    get("draw framebuffer", GL_DRAW_FRAMEBUFFER_BINDING);
    get("read framebuffer", GL_READ_FRAMEBUFFER_BINDING);
    get("active texture", GL_ACTIVE_TEXTURE);
    get("unpack buffer", GL_PIXEL_UNPACK_BUFFER_BINDING);
    get("pack buffer", GL_PIXEL_PACK_BUFFER_BINDING);
    get("array buffer", GL_ARRAY_BUFFER_BINDING);
    get("viewport", GL_VIEWPORT, 4);
    get("scissor box", GL_SCISSOR_BOX, 4);
    get("polygon mode", GL_POLYGON_MODE, 2);
    get_indexed("colour mask 0", GL_COLOR_WRITEMASK, 0, 4);
    // Blend factors and equations are read both for draw buffer 0 and through the plain query, so
    // a change visible through either path is caught.
    for (const GLenum pname : {GL_BLEND_SRC_RGB, GL_BLEND_DST_RGB, GL_BLEND_SRC_ALPHA,
                               GL_BLEND_DST_ALPHA, GL_BLEND_EQUATION_RGB, GL_BLEND_EQUATION_ALPHA}) {
        get_indexed(("blend 0:" + std::to_string(pname)).c_str(), pname, 0);
        get(("blend:" + std::to_string(pname)).c_str(), pname);
    }
    // Keyed by enum value. glIsEnabled's boolean is stored as a one-element GLint list.
    for (const GLenum cap : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_SCISSOR_TEST,
                             GL_COLOR_LOGIC_OP, GL_RASTERIZER_DISCARD,
                             GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_ALPHA_TO_ONE,
                             GL_SAMPLE_COVERAGE, GL_SAMPLE_MASK, GL_FRAMEBUFFER_SRGB,
                             GL_CLIP_DISTANCE0, GL_CLIP_DISTANCE0 + 3, GL_CLIP_DISTANCE0 + 7})
        s["enabled " + std::to_string(cap)] = {glIsEnabled(cap)};
    s["blend 0 enabled"] = {glIsEnabledi(GL_BLEND, 0)};
    for (const GLenum p : {GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS,
                           GL_UNPACK_SKIP_PIXELS, GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH,
                           GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS})
        get(("pixel store " + std::to_string(p)).c_str(), p);
    // The active unit is saved because the loop switches units to read each unit's texture and
    // sampler bindings.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (GLuint unit = 0; unit < 3; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        get(("texture unit " + std::to_string(unit)).c_str(), GL_TEXTURE_BINDING_2D);
        get(("sampler unit " + std::to_string(unit)).c_str(), GL_SAMPLER_BINDING);
    }
    glActiveTexture(static_cast<GLenum>(active));
    // Draw and read buffers of the default framebuffer and of the target framebuffer object.
    GLint draw_fb = 0, read_fb = 0;
    // Draw and read bindings are saved separately because they can name different framebuffers, as
    // they do in the state test.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fb);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fb);
    // Each framebuffer is bound in turn because GL_DRAW_BUFFERi and GL_READ_BUFFER report the
    // buffers of whichever framebuffer is bound.
    for (const GLuint fb : {0u, draw_target}) {
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        const std::string prefix = "framebuffer " + std::to_string(fb);
        get((prefix + " draw buffer 0").c_str(), GL_DRAW_BUFFER0);
        get((prefix + " draw buffer 1").c_str(), GL_DRAW_BUFFER1);
        get((prefix + " read buffer").c_str(), GL_READ_BUFFER);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_fb));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_fb));
    return s;
}

// Checks every entry of before against after and names the call and the setting on a mismatch.
// ASSERT_NE inside this void helper ends only the helper when a key is missing, not the whole
// test.
void expect_same(const StateRecord& before, const StateRecord& after, const char* call) {
    for (const auto& [name, value] : before) {
        const auto it = after.find(name);
        ASSERT_NE(it, after.end());
        EXPECT_EQ(it->second, value) << call << " changed " << name;
    }
}

// Links a minimal program so GL_CURRENT_PROGRAM holds a non-zero host value. Compile and link
// results are not checked. The shaders are deleted right after linking, and GL keeps them alive
// while they stay attached to the program.
GLuint host_program() {
    const char* vs = "#version 330 core\nvoid main() { gl_Position = vec4(0); }\n";
    const char* fs = "#version 330 core\nout vec4 c; void main() { c = vec4(1); }\n";
    GLuint v = glCreateShader(GL_VERTEX_SHADER), f = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(v, 1, &vs, nullptr);
    glShaderSource(f, 1, &fs, nullptr);
    glCompileShader(v);
    glCompileShader(f);
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    return p;
}

TEST_F(Core, EveryDrawingCallRestoresTheHostsState) {
    // A framebuffer object with two colour attachments whose draw and read buffers the host
    // has set: the core draws into attachment 0 and must put both lists back.
    Framebuffer target(kSize, kSize);
    // A second colour attachment lets the host's draw list name two attachments, 1 then 0, in an
    // order the core must not keep while drawing to 0.
    GLuint second_texture = 0;
    glGenTextures(1, &second_texture);
    glBindTexture(GL_TEXTURE_2D, second_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, second_texture, 0);
    const GLenum host_draw_buffers[] = {GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT0};
    glDrawBuffers(2, host_draw_buffers);
    glReadBuffer(GL_COLOR_ATTACHMENT1);
    // Separate framebuffers for the draw and read bindings, both different from the target.
    Framebuffer other_draw(8, 8), other_read(8, 8);

    // Distinctive values for everything the core saves, and some it never should touch.
    const GLuint program = host_program();
    GLuint vao = 0, buffers[3] = {}, textures[3] = {}, samplers[3] = {};
    glGenVertexArrays(1, &vao);
    glGenBuffers(3, buffers);
    glGenTextures(3, textures);
    glGenSamplers(3, samplers);
    glUseProgram(program);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers[0]);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 64, nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[1]);
    glBufferData(GL_PIXEL_PACK_BUFFER, 64, nullptr, GL_STREAM_READ);
    for (GLuint unit = 0; unit < 3; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, textures[unit]);
        glBindSampler(unit, samplers[unit]);
    }
    glActiveTexture(GL_TEXTURE2);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, other_draw.fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, other_read.fbo);
    // The default framebuffer is bound only to set its draw buffer. Draw and read bindings are
    // then split again.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDrawBuffer(GL_NONE);  // the default framebuffer's draw buffer, which the background uses
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, other_draw.fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, other_read.fbo);
    glViewport(3, 5, 17, 19);
    glScissor(1, 2, 60, 61);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // Index 0 writes red and alpha only; green and blue are off.
    glColorMaski(0, GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glBlendFuncSeparate(GL_SRC_COLOR, GL_DST_COLOR, GL_ZERO, GL_ONE_MINUS_DST_ALPHA);
    glBlendEquationSeparate(GL_MAX, GL_FUNC_SUBTRACT);
    glEnable(GL_BLEND);
    // Every listed capability is enabled so capture records non-default values. GL_CLIP_DISTANCE0
    // + 3 stays off, so the record also holds a clip distance that must stay disabled.
    for (const GLenum cap : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_SCISSOR_TEST,
                             GL_COLOR_LOGIC_OP, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_COVERAGE,
                             GL_RASTERIZER_DISCARD, GL_SAMPLE_ALPHA_TO_ONE,
                             GL_SAMPLE_MASK, GL_FRAMEBUFFER_SRGB, GL_CLIP_DISTANCE0,
                             GL_CLIP_DISTANCE0 + 7})
        glEnable(cap);
    // Non-default pack and unpack settings, which would affect any upload or read-back the core
    // issues if they were left in place.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 9);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 1);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glPixelStorei(GL_PACK_ROW_LENGTH, 11);
    glPixelStorei(GL_PACK_SKIP_ROWS, 2);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 4);
    // The setup itself raised no GL error, so the final vg_gl_error check reflects only the core's
    // calls.
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Captured once. Each call is compared against this first record, so a change left by any
    // earlier call still shows later.
    const StateRecord before = capture(target.fbo);
    const GLuint atlas = vg_texture(16, 16);
    EXPECT_STREQ(vg_error(), "");
    expect_same(before, capture(target.fbo), "vg_texture");
    std::vector<unsigned char> texels(16 * 16 * 4, 0xFF);
    vg_upload(atlas, 0, 0, 16, 16, texels.data(), static_cast<int32_t>(texels.size()));
    expect_same(before, capture(target.fbo), "vg_upload");

    Command glyph = item(kind::glyph, 4, 4, 8, 8);
    // The atlas id's bits are copied into the float slot instead of being converted, so the
    // integer handle is carried exactly.
    std::memcpy(&glyph[slot::atlas_texture], &atlas, sizeof atlas);
    glyph[slot::atlas_w] = glyph[slot::atlas_h] = 1;
    // The push at (2, 2) sized 50 x 50 is matched by the pop_clip later in the batch, keeping the
    // clip stack balanced.
    Command push = item(kind::push_clip, 2, 2, 50, 50);
    // The batch uses each kind once, so every drawing path runs under the host's unusual state.
    const std::vector<Command> batch = {item(kind::rounded_rect),
                                        push,
                                        item(kind::glass),
                                        item(kind::backdrop),
                                        glyph,
                                        item(kind::ring),
                                        item(kind::pop_clip),
                                        item(kind::line, 4, 4, 30, 20),
                                        item(kind::color_plane)};
    // Each sigma is submitted both to the framebuffer object and to the default framebuffer, with
    // a 32 x 32 view on the 64-pixel target.
    for (const float sigma : {0.0f, 6.0f}) {
        vg_submit(batch[0].values, static_cast<int32_t>(batch.size() * 64),
                  static_cast<int32_t>(batch.size()), target.fbo, GL_COLOR_ATTACHMENT0, kSize,
                  kSize, 32, 32, sigma, 5, 5);
        EXPECT_STREQ(vg_error(), "");
        expect_same(before, capture(target.fbo), "vg_submit to a framebuffer object");
        vg_submit(batch[0].values, static_cast<int32_t>(batch.size() * 64),
                  static_cast<int32_t>(batch.size()), 0, GL_BACK, kSize, kSize, 32, 32, sigma, 5,
                  5);
        EXPECT_STREQ(vg_error(), "");
        expect_same(before, capture(target.fbo), "vg_submit to the default framebuffer");
    }
    vg_background(kSize, kSize, 1.5f, 1, 0, 0xFF102030u, 0xFF405060u);
    expect_same(before, capture(target.fbo), "vg_background");
    std::vector<unsigned char> out(kSize * kSize * 4);
    vg_read_pixels(kSize, kSize, out.data(), static_cast<int32_t>(out.size()));
    EXPECT_STREQ(vg_error(), "");
    expect_same(before, capture(target.fbo), "vg_read_pixels");
    // After every call, the core reports no pending GL error.
    EXPECT_EQ(vg_gl_error(), 0u);

    // Releases everything the test created, so later tests start with none of these objects.
    vg_delete_texture(atlas);
    glDeleteTextures(1, &second_texture);
    glDeleteTextures(3, textures);
    glDeleteSamplers(3, samplers);
    glDeleteBuffers(3, buffers);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
}

}  // namespace
