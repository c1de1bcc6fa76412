// The Renderer on a real OpenGL 3.3 core context (Mesa's software rasteriser over EGL): its
// lifecycle and checks, text layout through the glyph atlas, the limits reached through the
// setup seam, and golden images of whole frames (shapes, glass over the background, Latin and
// Chinese text, real controls of a Scene).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gl_harness.hpp"
#include "glyph_atlas.hpp"
#include "glyphs.hpp"
#include "gpu_test_data.hpp"
#include "test_support.hpp"
#include "veltrin/ui.hpp"
#include "veltrin/ui/renderer.hpp"

namespace ui = veltrin::ui;
namespace slot = ui::slot;
using veltrin::test::expect_golden;
using veltrin::test::GlContext;
using veltrin::test::test_fonts;
using veltrin::ui::test_support::expect_throw_message;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 100;

// Renderers in these tests draw with the committed font files and the given glyph limits.
void use_test_setup(ui::detail::GlyphLimits limits = {}) {
    ui::detail::renderer_setup() = {limits, test_fonts()};
}

class RendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        use_test_setup();
        context.emplace(kWidth, kHeight);
        renderer.emplace();
    }
    void TearDown() override {
        renderer.reset();
        context.reset();
        ui::detail::renderer_setup() = {};
    }

    // Begins canvas at scale 1 over the whole pbuffer.
    void begin(const ui::Theme& theme = {}) {
        renderer->begin(canvas, kWidth, kHeight, kWidth, kHeight, theme);
    }

    // One whole frame into the pbuffer, read back: a cleared (or background) back buffer, the
    // canvas painted by paint, rendered.
    ui::Pixels frame(const std::function<void(ui::Canvas&)>& paint, bool background,
                     const ui::Theme& theme = {}) {
        glClearColor(0.1f, 0.1f, 0.12f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        if (background) renderer->background(kWidth, kHeight, 1.5f, theme, false);
        begin(theme);
        paint(canvas);
        renderer->render(canvas, kWidth, kHeight, {40, 30}, 0, ui::Renderer::kBackBuffer);
        return renderer->read_pixels(kWidth, kHeight);
    }

    // What the rasteriser makes of a code point with the test fonts, for layout expectations.
    static ui::detail::GlyphMetrics metrics(char32_t code_point, int pixel_height) {
        ui::detail::GlyphRasterizer fonts(test_fonts());
        return fonts.metrics({"", pixel_height, 400, code_point});
    }

    std::optional<GlContext> context;
    std::optional<ui::Renderer> renderer;
    ui::Canvas canvas;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Lifecycle and checks

TEST_F(RendererTest, OnePerProcessUntilDestroyed) {
    expect_throw_message<std::logic_error>([] { ui::Renderer second; }, "One renderer per process");
    renderer.reset();
    EXPECT_NO_THROW(renderer.emplace());
    EXPECT_NE(renderer->device().find("llvmpipe"), std::string::npos) << renderer->device();
}

TEST(RendererLifecycle, NeedsACurrentContext) {
    use_test_setup();
    GlContext context(16, 16);
    GlContext::release();
    expect_throw_message<std::logic_error>(
        [] { ui::Renderer r; }, "Make an OpenGL context current before Renderer construction");
    // Nothing of the failed attempt remains: construction works once a context is current.
    context.current();
    EXPECT_NO_THROW(ui::Renderer{});
    ui::detail::renderer_setup() = {};
}

TEST_F(RendererTest, RefusesOtherThreadsAndOtherContexts) {
    std::string message;
    std::thread([&] {
        try {
            renderer->device();
        } catch (const std::logic_error& e) {
            message = e.what();
        }
    }).join();
    EXPECT_EQ(message, "Renderer thread violation");

    GlContext::release();
    expect_throw_message<std::logic_error>([&] { renderer->device(); },
                                           "Renderer context is no longer current");
    {
        GlContext other(16, 16);
        expect_throw_message<std::logic_error>([&] { begin(); },
                                               "Renderer context is no longer current");
    }
    context->current();
    EXPECT_NO_THROW(renderer->device());
}

// A canvas outliving its renderer keeps a pointer to it; the text hooks must never follow that
// pointer, also not once another renderer lives elsewhere.
TEST_F(RendererTest, CanvasOutlivingItsRendererNeverReachesIt) {
    begin();
    canvas.text("abc", {4, 4}, 10, 0xFFFFFFFF, 400);
    ASSERT_EQ(canvas.commands.size(), 3u);
    renderer.reset();
    EXPECT_EQ(ui::detail::renderer_text, nullptr);
    EXPECT_EQ(ui::detail::renderer_measure, nullptr);
    canvas.commands.clear();
    canvas.text("abc", {4, 4}, 10, 0xFFFFFFFF, 400);
    EXPECT_TRUE(canvas.commands.empty());
    EXPECT_FLOAT_EQ(canvas.text_width("abc", 10, 400), 18);  // the renderer-less estimate

    std::optional<ui::Renderer> elsewhere;  // surely not at the old renderer's address
    elsewhere.emplace();
    canvas.text("abc", {4, 4}, 10, 0xFFFFFFFF, 400);
    EXPECT_TRUE(canvas.commands.empty());
    EXPECT_FLOAT_EQ(canvas.text_width("abc", 10, 400), 18);
    expect_throw_message<std::logic_error>(
        [&] { elsewhere->render(canvas, kWidth, kHeight, {}, 0, ui::Renderer::kBackBuffer); },
        "Call Renderer::begin first");
    elsewhere->begin(canvas, kWidth, kHeight, kWidth, kHeight, {});
    canvas.text("abc", {4, 4}, 10, 0xFFFFFFFF, 400);
    EXPECT_EQ(canvas.commands.size(), 3u);
}

TEST_F(RendererTest, BeginChecksThePixelViewport) {
    const int cases[][2] = {{0, 10}, {16385, 10}, {10, 0}, {10, 16385}, {-1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << " x " << c[1]);
        expect_throw_message<std::invalid_argument>(
            [&] { renderer->begin(canvas, c[0], c[1], 100, 100, {}); }, "Pixel viewport");
        EXPECT_EQ(canvas.renderer, nullptr);
    }
    // The canvas checks the logical size and the theme before anything is attached.
    expect_throw_message<std::invalid_argument>(
        [&] { renderer->begin(canvas, 100, 100, 0, 100, {}); }, "width");
    EXPECT_EQ(canvas.renderer, nullptr);
    renderer->begin(canvas, 16384, 1, 16384, 1, {});
    EXPECT_EQ(canvas.renderer, &*renderer);
}

TEST_F(RendererTest, RenderChecksInOrder) {
    // Begun without this renderer, and attached to someone else.
    canvas.begin(kWidth, kHeight, {});
    const auto render = [&](int w, int h, ui::Vec2 pointer) {
        renderer->render(canvas, w, h, pointer, 0, ui::Renderer::kBackBuffer);
    };
    expect_throw_message<std::logic_error>([&] { render(kWidth, kHeight, {}); },
                                           "Call Renderer::begin first");
    begin();
    canvas.push_clip({0, 0, 50, 50}, 4);
    expect_throw_message<std::logic_error>(
        [&] {
            render(0, 0, {NAN, 0});
        },
        "Unbalanced shaped clip pushes");
    canvas.pop_clip();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        int w, h;
        ui::Vec2 pointer;
    } bad[] = {{0, kHeight, {}},
               {kWidth, -1, {}},
               {kWidth, kHeight, {NAN, 0}},
               {kWidth, kHeight, {0, inf}}};
    for (const auto& c : bad)
        expect_throw_message<std::invalid_argument>([&] { render(c.w, c.h, c.pointer); },
                                                    "Render viewport/pointer");
}

TEST_F(RendererTest, EmptyCanvasDrawsNothing) {
    glClearColor(0.2f, 0.4f, 0.6f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const ui::Pixels before = renderer->read_pixels(kWidth, kHeight);
    begin();
    renderer->render(canvas, kWidth, kHeight, {}, 0, ui::Renderer::kBackBuffer);
    EXPECT_EQ(renderer->read_pixels(kWidth, kHeight).rgba, before.rgba);
}

TEST_F(RendererTest, BackgroundChecks) {
    ui::Theme bad;
    bad.blur = 2;
    expect_throw_message<std::invalid_argument>(
        [&] { renderer->background(kWidth, kHeight, 0, bad, false); }, "blur");
    const struct {
        int w, h;
        float time;
    } cases[] = {{0, kHeight, 0},
                 {kWidth, 0, 0},
                 {kWidth, kHeight, NAN},
                 {kWidth, kHeight, std::numeric_limits<float>::infinity()}};
    for (const auto& c : cases)
        expect_throw_message<std::invalid_argument>(
            [&] { renderer->background(c.w, c.h, c.time, {}, false); }, "Background viewport/time");
}

TEST_F(RendererTest, ReadPixelsTopRowFirst) {
    for (const int bad : {0, 16385})
        expect_throw_message<std::invalid_argument>([&] { renderer->read_pixels(bad, 4); },
                                                    "Screenshot dimensions");
    const ui::Pixels p = frame(
        [](ui::Canvas& c) {
            c.fill({0, 0, kWidth, 10}, 0xFFFF0000, 0);
        },
        false);
    ASSERT_EQ(p.rgba.size(), std::size_t(kWidth) * kHeight * 4);
    // Row 5, in the middle: edge pixels of the band are antialiased.
    const std::size_t middle = (std::size_t(5) * kWidth + kWidth / 2) * 4;
    EXPECT_EQ(p.rgba[middle], 255);  // red at the top
    EXPECT_EQ(p.rgba[middle + 1], 0);
    const std::size_t last_row = std::size_t(kHeight - 1) * kWidth * 4;
    EXPECT_LT(p.rgba[last_row + kWidth / 2 * 4], 64);  // the cleared grey at the bottom
}

// ---------------------------------------------------------------------------------------
// Text layout

// At scale 1 a 16-pixel text is rasterised with a 32-pixel font and drawn at half the size of
// its cell, the cell's padding outside the pen position.
TEST_F(RendererTest, GlyphsAreRasterisedAtTwiceTheDeviceSize) {
    begin();
    canvas.clip({5, 5, 100, 50});
    renderer->draw_text(canvas, "A", {10, 20}, 16, 0x80FF8040, 400);
    ASSERT_EQ(canvas.commands.size(), 1u);
    const ui::Command& c = canvas.commands[0];
    const auto m = metrics(U'A', 32);
    EXPECT_EQ(c[slot::kind], ui::command_kind::glyph);
    EXPECT_FLOAT_EQ(c[slot::x], 10 - 2);
    EXPECT_FLOAT_EQ(c[slot::y], 20 - 2);
    EXPECT_FLOAT_EQ(c[slot::w], (m.extent + 8) / 2.0f);
    EXPECT_FLOAT_EQ(c[slot::h], (m.line_height + 8) / 2.0f);
    EXPECT_FLOAT_EQ(c[slot::atlas_x], 0);
    EXPECT_FLOAT_EQ(c[slot::atlas_w], (m.extent + 8) / 2048.0f);
    EXPECT_FLOAT_EQ(c[slot::atlas_h], (m.line_height + 8) / 2048.0f);
    EXPECT_NE(std::bit_cast<std::uint32_t>(c[slot::atlas_texture]), 0u);
    EXPECT_FLOAT_EQ(c[slot::red], 1);  // ink and clip filled by the canvas
    EXPECT_FLOAT_EQ(c[slot::alpha], 128 / 255.0f);
    EXPECT_FLOAT_EQ(c[slot::clip_x], 5);
    EXPECT_FLOAT_EQ(c[slot::clip_w], 100);
    EXPECT_FLOAT_EQ(renderer->measure("A", 16, 400), m.extent / 2.0f);

    // Twice the device pixels: a 64-pixel font, drawn at a quarter of its cell.
    renderer->begin(canvas, kWidth * 2, kHeight * 2, kWidth, kHeight, {});
    renderer->draw_text(canvas, "A", {10, 20}, 16, 0xFFFFFFFF, 400);
    const auto m2 = metrics(U'A', 64);
    EXPECT_FLOAT_EQ(canvas.commands.at(0)[slot::x], 10 - 1);
    EXPECT_FLOAT_EQ(canvas.commands.at(0)[slot::w], (m2.extent + 8) / 4.0f);
    EXPECT_FLOAT_EQ(renderer->measure("A", 16, 400), m2.extent / 4.0f);
}

TEST_F(RendererTest, LineFeedsSpacesAndSurrogatePairs) {
    begin();
    const float a = metrics(U'A', 32).extent / 2.0f;
    const float space = metrics(U' ', 32).extent / 2.0f;
    renderer->draw_text(canvas, "A B\nA", {10, 20}, 16, 0xFFFFFFFF, 400);
    ASSERT_EQ(canvas.commands.size(), 3u);  // the space advances without a command
    EXPECT_FLOAT_EQ(canvas.commands[1][slot::x], 10 + a + space - 2);
    EXPECT_FLOAT_EQ(canvas.commands[1][slot::y], 20 - 2);
    EXPECT_FLOAT_EQ(canvas.commands[2][slot::x], 10 - 2);           // back to the start
    EXPECT_FLOAT_EQ(canvas.commands[2][slot::y], 20 + 16 + 5 - 2);  // size + 5 lower

    // A code point above 0xFFFF is one glyph, whatever its UTF-16 length.
    canvas.commands.clear();
    renderer->draw_text(canvas, "a\U0001F600b", {0, 0}, 16, 0xFFFFFFFF, 400);
    EXPECT_EQ(canvas.commands.size(), 3u);
    canvas.commands.clear();
    renderer->draw_text(canvas, "", {0, 0}, 16, 0xFFFFFFFF, 400);
    EXPECT_TRUE(canvas.commands.empty());
}

TEST_F(RendererTest, MeasureGivesTheWidestLine) {
    begin();
    const float wide = renderer->measure("WWW", 16, 400);
    EXPECT_GT(wide, renderer->measure("i", 16, 400));
    EXPECT_FLOAT_EQ(renderer->measure("i\nWWW", 16, 400), wide);
    EXPECT_FLOAT_EQ(renderer->measure("WWW\ni", 16, 400), wide);
    EXPECT_FLOAT_EQ(renderer->measure("", 16, 400), 0);
    EXPECT_FLOAT_EQ(renderer->measure("a b", 16, 400),
                    (metrics(U'a', 32).extent * 2 + metrics(U' ', 32).extent) / 2.0f);
    // The canvas reaches the same layout through its hooks.
    EXPECT_FLOAT_EQ(canvas.text_width("i\nWWW", 16, 400), wide);
    canvas.text("AB", {3, 4}, 16, 0xFFFFFFFF, 400);
    ui::Canvas direct;
    renderer->begin(direct, kWidth, kHeight, kWidth, kHeight, {});
    renderer->draw_text(direct, "AB", {3, 4}, 16, 0xFFFFFFFF, 400);
    ASSERT_EQ(canvas.commands.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t s = 0; s < slot::count; ++s)
            EXPECT_EQ(canvas.commands[i][s], direct.commands[i][s]);
}

TEST_F(RendererTest, FailedTextLeavesTheCanvasAsItWas) {
    begin();
    canvas.fill({0, 0, 10, 10}, 0xFFFFFFFF, 0);
    expect_throw_message<std::invalid_argument>(
        [&] {
            renderer->draw_text(canvas, "ab\xC3", {0, 0}, 16, 0xFFFFFFFF, 400);
        },
        "Invalid UTF-8");
    expect_throw_message<std::invalid_argument>([&] { renderer->measure("\xED\xA0\x80", 16, 400); },
                                                "Invalid UTF-8");  // a surrogate
    expect_throw_message<std::invalid_argument>(
        [&] {
            renderer->draw_text(canvas, "ab", {0, 0}, 0, 0xFFFFFFFF, 400);
        },
        "text size");
    EXPECT_EQ(canvas.commands.size(), 1u);
}

// ---------------------------------------------------------------------------------------
// Limits, lowered through the setup seam

TEST(RendererLimits, GlyphCacheLimitRollsBackTheText) {
    use_test_setup({2, 2048, 16});
    GlContext context(64, 64);
    ui::Renderer renderer;
    ui::Canvas canvas;
    renderer.begin(canvas, 64, 64, 64, 64, {});
    canvas.text("ab", {0, 0}, 12, 0xFFFFFFFF, 400);
    expect_throw_message<std::length_error>(
        [&] {
            canvas.text("abc", {0, 20}, 12, 0xFFFFFFFF, 400);
        },
        "Glyph cache limit; recreate renderer after large font/size changes");
    EXPECT_EQ(canvas.commands.size(), 2u);
    EXPECT_NO_THROW(canvas.text("ba", {0, 20}, 12, 0xFFFFFFFF, 400));  // cached
    ui::detail::renderer_setup() = {};
}

TEST(RendererLimits, AtlasLimits) {
    use_test_setup({24000, 64, 1});
    GlContext context(64, 64);
    ui::Renderer renderer;
    ui::Canvas canvas;
    renderer.begin(canvas, 64, 64, 64, 64, {});
    // 1.164 em of line height at twice 30 pixels does not fit 64 - 8.
    expect_throw_message<std::length_error>(
        [&] {
            canvas.text("A", {0, 0}, 30, 0xFFFFFFFF, 400);
        },
        "Glyph exceeds atlas");
    expect_throw_message<std::length_error>(
        [&] {
            canvas.text("ABCDEFGHIJKLMNOP", {0, 0}, 12, 0xFFFFFFFF, 400);
        },
        "16 font atlas limit");
    EXPECT_TRUE(canvas.commands.empty());
    ui::detail::renderer_setup() = {};
}

// ---------------------------------------------------------------------------------------
// Golden images

TEST_F(RendererTest, GoldenShapes) {
    expect_golden("shapes", frame(
                                [](ui::Canvas& c) {
                                    c.fill({8, 8, 40, 30}, 0xFF3080F0, 8);
                                    c.stroke({56, 8, 40, 30}, 0xFFF0A030, 2, 10);
                                    c.fill({104, 8, 48, 30}, 0x80FFFFFF, 15);
                                    c.ring({8, 48, 44, 44}, 0xFF40D080, 5, 0.7f, 0);
                                    c.line({60, 50}, {100, 90}, 0xFFFF4060, 3);
                                    c.color_plane({108, 48, 44, 44}, 0.6f);
                                    c.push_clip({60, 60, 40, 30}, 12);
                                    c.fill({50, 50, 60, 50}, 0xC0FFFFFF, 0);
                                    c.pop_clip();
                                },
                                false));
}

// Coloured shapes under the glass, captured again by a backdrop command, show the blur and the
// refraction at the rims.
TEST_F(RendererTest, GoldenGlassOverTheBackground) {
    const auto stripes = [](ui::Canvas& c) {
        c.fill({0, 20, kWidth, 14}, 0xFFE04040, 0);
        c.fill({0, 46, kWidth, 8}, 0xFF40A0F0, 0);
        c.ring({100, 52, 40, 40}, 0xFFF0D040, 6, 1, 0);
        c.text("Glass 玻璃", {20, 70}, 16, 0xFFFFFFFF, 600);
        c.backdrop();
    };
    // The text under the glass, with the liquid glass's refraction of it.
    const std::vector<ui::Rect> text = {{10, 60, 142, 36}};
    expect_golden("glass",
                  frame(
                      [&](ui::Canvas& c) {
                          stripes(c);
                          c.glass({10, 10, 66, 80}, ui::Theme{}, -1);
                          c.glass({86, 10, 66, 80}, ui::Theme::liquid(), 14);
                      },
                      true),
                  3, text);
    expect_golden("glass_light",
                  frame(
                      [&](ui::Canvas& c) {
                          stripes(c);
                          c.glass({20, 15, 120, 70}, ui::Theme::light(), -1);
                      },
                      true, ui::Theme::light()),
                  3, text);
}

TEST_F(RendererTest, GoldenText) {
    expect_golden("text",
                  frame(
                      [](ui::Canvas& c) {
                          c.text("Veltrin glass UI", {8, 6}, 16, 0xFFF0F0F0, 400);
                          c.text("Bold 600 and 700", {8, 30}, 14, 0xFFFFD080, 600);
                          c.text("设置 中文界面 确定", {8, 52}, 15, 0xFFA0E0FF, 400);
                          c.text("small\ntwo lines", {8, 74}, 9, 0xFFFFFFFF, 400);
                          c.text("x² ≤ ÿ", {100, 74}, 12, 0xFFFFFFFF, 400);
                      },
                      false),
                  3, {{0, 0, kWidth, kHeight}});
}

TEST_F(RendererTest, GoldenControls) {
    ui::Scene scene;
    auto button = scene.root()->emplace<ui::Button>("确定 OK");
    button->frame = {8, 8, 70, 30};
    auto check = scene.root()->emplace<ui::CheckBox>("Check");
    check->frame = {84, 8, 72, 30};
    check->selected(true);
    auto slider = scene.root()->emplace<ui::Slider>(0.4);
    slider->frame = {8, 44, 144, 24};
    auto field = scene.root()->emplace<ui::TextField>("文本 text");
    field->frame = {8, 70, 144, 26};
    expect_golden("controls",
                  frame([&](ui::Canvas& c) { scene.frame(c, ui::Input{}, 0); }, true, scene.theme),
                  3, {{10, 10, 66, 26}, {106, 10, 50, 26}, {10, 72, 100, 22}});  // the labels
}
