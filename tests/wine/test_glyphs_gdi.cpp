// The GDI glyph rasteriser under Wine: cell layout (extent, line height, padding, coverage in
// alpha), "Segoe UI" with Chinese from a fallback face (the prefix substitutes WenQuanYi), explicit
// font files, and the Win32 error format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "glyphs.hpp"
#include "test_support.hpp"

using veltrin::ui::detail::GlyphMetrics;
using veltrin::ui::detail::GlyphRasterizer;
using veltrin::ui::detail::GlyphRequest;
using veltrin::ui::detail::kGlyphPadding;
using veltrin::ui::test_support::expect_throw_message;

namespace {

struct Cell {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    int alpha(int x, int y) const {
        return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3];
    }
    int covered() const {
        int n = 0;
        for (std::size_t i = 3; i < rgba.size(); i += 4)
            n += rgba[i] > 0;
        return n;
    }
};

Cell draw(GlyphRasterizer& r, const GlyphRequest& request) {
    const GlyphMetrics m = r.metrics(request);
    Cell c{std::max(m.extent, 1) + 2 * kGlyphPadding,
           std::max(m.line_height, 1) + 2 * kGlyphPadding,
           {}};
    c.rgba.assign(static_cast<std::size_t>(c.width) * c.height * 4, 7);
    r.draw(request, c.width, c.height, c.rgba.data());
    return c;
}

TEST(GdiGlyphs, CellLayoutAndCoverage) {
    GlyphRasterizer r;
    const GlyphRequest a{"Segoe UI", 32, 400, U'A'};
    const GlyphMetrics m = r.metrics(a);
    EXPECT_GT(m.extent, 10);
    EXPECT_LT(m.extent, 32);
    EXPECT_GE(m.line_height, 32) << "tmHeight covers ascent and descent of a 32-pixel em";
    EXPECT_LT(m.line_height, 48);
    const Cell c = draw(r, a);
    EXPECT_GT(c.covered(), 50);
    for (std::size_t i = 0; i < c.rgba.size(); i += 4)
        ASSERT_TRUE(c.rgba[i] == 255 && c.rgba[i + 1] == 255 && c.rgba[i + 2] == 255)
            << "every byte is written: white, coverage in alpha";
    for (int x = 0; x < c.width; ++x) {
        EXPECT_EQ(c.alpha(x, 0), 0) << "the padding stays empty";
        EXPECT_EQ(c.alpha(x, c.height - 1), 0);
    }
    // The weight reaches the font: bold is wider. (Wine 8 then draws the regular outlines into
    // the wider cell, so the drawing itself is not compared here.)
    EXPECT_GT(r.metrics({"Segoe UI", 32, 700, U'A'}).extent, m.extent);
    // A space advances the pen and draws nothing.
    const Cell space = draw(r, {"Segoe UI", 32, 400, U' '});
    EXPECT_GT(space.width, 2 * kGlyphPadding);
    EXPECT_EQ(space.covered(), 0);
}

TEST(GdiGlyphs, ChineseFromAFallbackFace) {
    GlyphRasterizer r;
    // 中 is full width: its advance is about one em, unlike the narrow missing-glyph box.
    const GlyphRequest zhong{"Segoe UI", 32, 400, U'\u4E2D'};
    EXPECT_GE(r.metrics(zhong).extent, 28);
    const Cell c = draw(r, zhong);
    EXPECT_GT(c.covered(), 80);
    // A missing-glyph box covers about as much; 中's vertical stroke runs through the middle
    // of its ink, where a box is empty.
    int left = c.width, right = -1, top = c.height, bottom = -1;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (c.alpha(x, y) > 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, left);
    const int middle_x = (left + right) / 2, middle_y = (top + bottom) / 2;
    EXPECT_GT(std::max({c.alpha(middle_x - 1, middle_y), c.alpha(middle_x, middle_y),
                        c.alpha(middle_x + 1, middle_y)}),
              128);
    // A code point above U+FFFF goes through as a surrogate pair without failing.
    EXPECT_NO_THROW(draw(r, {"Segoe UI", 32, 400, U'\U0001F600'}));
}

TEST(GdiGlyphs, ExplicitFontFiles) {
    GlyphRasterizer r({"C:\\windows\\Fonts\\tahoma.ttf", "C:\\windows\\Fonts\\wqy-microhei.ttc"});
    EXPECT_EQ(r.font_file({"ignored", 24, 400, U'A'}), "Tahoma");
    // The second file supplies what the first lacks (its face name may come localised).
    const std::string chinese_face = r.font_file({"ignored", 24, 400, U'\u4E2D'});
    EXPECT_NE(chinese_face, "Tahoma");
    EXPECT_FALSE(chinese_face.empty());
    EXPECT_GT(draw(r, {"ignored", 24, 400, U'\u4E2D'}).covered(), 50);
}

TEST(GdiGlyphs, ErrorsCarryTheWin32Code) {
    GlyphRasterizer r;
    expect_throw_message<std::runtime_error>(
        [&] {
            r.metrics({"Segoe UI", 0, 400, U'A'});
        },
        "CreateFont (Win32=87)");
}

}  // namespace
