// The glyph rasteriser (FreeType with explicit font files and through fontconfig) and the glyph
// atlas's cache, shelf packing and limits over textures kept in memory. No GL needed.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "glyph_atlas.hpp"
#include "glyphs.hpp"
#include "gpu_test_data.hpp"
#include "test_support.hpp"

namespace ui = veltrin::ui;
using ui::detail::AtlasGlyph;
using ui::detail::GlyphAtlas;
using ui::detail::GlyphLimits;
using ui::detail::GlyphRasterizer;
using ui::detail::GlyphRequest;
using ui::detail::kGlyphPadding;
using ui::test_support::expect_throw_message;

namespace {

const std::string kLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kChineseFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// A rasterised cell with its metrics.
struct Cell {
    int width = 0;
    int height = 0;
    int extent = 0;
    std::vector<std::uint8_t> rgba;

    std::uint8_t alpha(int x, int y) const { return rgba[(std::size_t(y) * width + x) * 4 + 3]; }
    // The lowest row with ink, or -1.
    int lowest_ink() const {
        for (int y = height - 1; y >= 0; --y)
            for (int x = 0; x < width; ++x)
                if (alpha(x, y) > 128) return y;
        return -1;
    }
    int ink() const {
        int n = 0;
        for (std::size_t i = 3; i < rgba.size(); i += 4)
            n += rgba[i];
        return n;
    }
};

Cell rasterise(GlyphRasterizer& r, char32_t code_point, int pixel_height, int weight = 400) {
    const GlyphRequest request{"", pixel_height, weight, code_point};
    const auto m = r.metrics(request);
    Cell c;
    c.extent = m.extent;
    c.width = std::max(m.extent, 1) + 2 * kGlyphPadding;
    c.height = std::max(m.line_height, 1) + 2 * kGlyphPadding;
    c.rgba.assign(std::size_t(c.width) * c.height * 4, 0xAB);
    r.draw(request, c.width, c.height, c.rgba.data());
    return c;
}

class Rasterizer : public ::testing::Test {
  protected:
    GlyphRasterizer fonts{veltrin::test::test_fonts()};
};

}  // namespace

TEST(TestData, FontsAreTheCommittedOnes) {
    EXPECT_EQ(veltrin::test::test_fonts(), (std::vector<std::string>{kLatinFont, kChineseFont}));
}

TEST_F(Rasterizer, CellIsWhiteWithCoverageInAlpha) {
    const Cell a = rasterise(fonts, U'A', 32);
    EXPECT_GT(a.extent, 15);
    EXPECT_LT(a.extent, 32);
    for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
        ASSERT_EQ(a.rgba[i], 255);
        ASSERT_EQ(a.rgba[i + 1], 255);
        ASSERT_EQ(a.rgba[i + 2], 255);
    }
    // The padding frame stays clear; the glyph has solid ink inside.
    for (int x = 0; x < a.width; ++x) {
        EXPECT_EQ(a.alpha(x, 0), 0);
        EXPECT_EQ(a.alpha(x, a.height - 1), 0);
    }
    EXPECT_GT(a.ink(), 255 * 40);
    // A space has an advance but no ink.
    const Cell space = rasterise(fonts, U' ', 32);
    EXPECT_GT(space.extent, 0);
    EXPECT_EQ(space.ink(), 0);
}

TEST_F(Rasterizer, LineHeightIsTheFirstFontsForEveryGlyph) {
    const GlyphRequest latin{"", 32, 400, U'A'};
    const GlyphRequest chinese{"", 32, 400, U'中'};
    EXPECT_EQ(fonts.metrics(latin).line_height, fonts.metrics(chinese).line_height);
    // Grows with the pixel height: DejaVu Sans's ascent and descent are 1.164 em.
    EXPECT_NEAR(fonts.metrics(latin).line_height, 38, 1);
    EXPECT_NEAR(fonts.metrics({"", 64, 400, U'A'}).line_height, 75, 1);
}

// Fallback glyphs sit on the first font's baseline, descenders go below it.
TEST_F(Rasterizer, GlyphsShareTheBaseline) {
    const int baseline = rasterise(fonts, U'A', 32).lowest_ink();
    EXPECT_EQ(rasterise(fonts, U'x', 32).lowest_ink(), baseline);
    EXPECT_NEAR(rasterise(fonts, U'中', 32).lowest_ink(), baseline, 3);
    EXPECT_GT(rasterise(fonts, U'g', 32).lowest_ink(), baseline + 4);
}

TEST_F(Rasterizer, EachCodePointComesFromTheFirstFontThatHasIt) {
    struct Case {
        char32_t code_point;
        const std::string& file;
    };
    const Case cases[] = {
        {U'A', kLatinFont},    {U'é', kLatinFont},          {U'中', kChineseFont},
        {U'设', kChineseFont}, {U'\U0001F600', kLatinFont},  // in neither: the first font's
                                                             // missing-glyph box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<std::uint32_t>(c.code_point));
        EXPECT_EQ(fonts.font_file({"", 20, 400, c.code_point}), c.file);
    }
    EXPECT_GT(rasterise(fonts, U'\U0001F600', 20).ink(), 0);
}

// The nearest style: 400 and 500 regular; 600, 700 and 900 bold (synthesised for these
// regular faces, so wider and inkier).
TEST_F(Rasterizer, WeightSelectsTheNearestStyle) {
    const Cell regular = rasterise(fonts, U'm', 32, 400);
    const Cell bold = rasterise(fonts, U'm', 32, 700);
    EXPECT_GT(bold.extent, regular.extent);
    EXPECT_GT(bold.ink(), regular.ink() * 11 / 10);
    EXPECT_EQ(rasterise(fonts, U'm', 32, 500).rgba, regular.rgba);
    EXPECT_EQ(rasterise(fonts, U'm', 32, 600).rgba, bold.rgba);
    EXPECT_EQ(rasterise(fonts, U'm', 32, 900).rgba, bold.rgba);
}

TEST(RasterizerErrors, MissingFontFileNamesTheStep) {
    GlyphRasterizer missing({"/nonexistent/font.ttf"});
    try {
        missing.metrics({"", 20, 400, U'A'});
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("CreateFont (FreeType=", 0), 0) << e.what();
    }
}

// Through fontconfig: the theme's default family is not installed on Linux; it resolves to an
// installed sans font, and Chinese falls back to the CJK font the set-up installs.
TEST(SystemFonts, DefaultFamilyResolvesWithChineseFallback) {
    GlyphRasterizer system;
    const std::string latin = system.font_file({"Segoe UI", 20, 400, U'A'});
    EXPECT_FALSE(latin.empty());
    EXPECT_EQ(system.font_file({"Segoe UI", 20, 400, U'中'}), kChineseFont);
    EXPECT_GT(system.metrics({"Segoe UI", 20, 400, U'A'}).extent, 0);
}

// ---------------------------------------------------------------------------------------
// The atlas over textures in memory

namespace {

class MemoryTextures final : public ui::detail::AtlasTextures {
  public:
    unsigned create(int size) override {
        if (fail_create) throw std::runtime_error("create failed");
        this->size = size;
        pixels.emplace_back(std::size_t(size) * size * 4, 0);
        return static_cast<unsigned>(pixels.size()) + 100;  // names unlike indices
    }
    void upload(unsigned texture, int x, int y, int width, int height,
                const std::uint8_t* rgba) override {
        if (fail_upload) throw std::runtime_error("upload failed");
        ++uploads;
        auto& target = pixels.at(texture - 101);
        for (int row = 0; row < height; ++row)
            std::copy_n(rgba + std::size_t(row) * width * 4, width * 4,
                        target.begin() + (std::ptrdiff_t(y + row) * size + x) * 4);
    }
    int size = 0;
    int uploads = 0;
    bool fail_create = false;
    bool fail_upload = false;
    std::vector<std::vector<std::uint8_t>> pixels;
};

bool overlap(const AtlasGlyph& a, const AtlasGlyph& b) {
    return a.texture == b.texture && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h &&
           b.y < a.y + a.h;
}

class Atlas : public ::testing::Test {
  protected:
    // An atlas whose family 0 is "" (the fonts are explicit files, the name is not used).
    GlyphAtlas& make(GlyphLimits limits) {
        atlas_.emplace(limits, fonts, textures);
        atlas_->family_id("");
        return *atlas_;
    }
    GlyphRasterizer fonts{veltrin::test::test_fonts()};
    MemoryTextures textures;

  private:
    std::optional<GlyphAtlas> atlas_;
};

}  // namespace

TEST_F(Atlas, CacheHitsDoNotRasteriseAgain) {
    GlyphAtlas& atlas = make({});
    const std::uint32_t face = atlas.family_id("Segoe UI");
    EXPECT_NE(face, 0u);
    EXPECT_EQ(atlas.family_id("Segoe UI"), face);
    EXPECT_NE(atlas.family_id("Other"), face);
    const AtlasGlyph first = atlas.glyph(face, 32, 400, U'A');
    EXPECT_EQ(textures.uploads, 1);
    EXPECT_EQ(textures.size, 2048);
    const AtlasGlyph again = atlas.glyph(face, 32, 400, U'A');
    EXPECT_EQ(textures.uploads, 1);
    EXPECT_EQ(again.x, first.x);
    EXPECT_EQ(again.texture, first.texture);
    // Every part of the key is a different glyph.
    atlas.glyph(face, 33, 400, U'A');
    atlas.glyph(face, 32, 700, U'A');
    atlas.glyph(face, 32, 400, U'B');
    atlas.glyph(atlas.family_id("Other"), 32, 400, U'A');
    EXPECT_EQ(atlas.size(), 5u);
    EXPECT_EQ(textures.uploads, 5);
}

// The cell holds exactly what the rasteriser drew, advance = extent, padding included.
TEST_F(Atlas, CellIsUploadedWhereTheGlyphSays) {
    GlyphAtlas& atlas = make({});
    atlas.glyph(0, 20, 400, U'x');
    const AtlasGlyph g = atlas.glyph(atlas.family_id(""), 32, 400, U'W');
    const Cell cell = rasterise(fonts, U'W', 32);
    EXPECT_EQ(g.w, cell.width);
    EXPECT_EQ(g.h, cell.height);
    EXPECT_EQ(g.advance, static_cast<float>(cell.extent));
    const auto& target = textures.pixels.at(g.texture - 101);
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w * 4; ++x)
            ASSERT_EQ(target[std::size_t(g.y + y) * 2048 * 4 + g.x * 4 + x],
                      cell.rgba[std::size_t(y) * g.w * 4 + x]);
}

// Glyphs go right along a shelf, then to a new shelf under the tallest cell, then to a new
// atlas; no two cells overlap and every cell lies inside its atlas.
TEST_F(Atlas, ShelvesThenNewAtlases) {
    GlyphAtlas& atlas = make({24000, 96, 16});
    std::vector<AtlasGlyph> placed;
    for (char32_t c = U'A'; c <= U'Z'; ++c)
        placed.push_back(atlas.glyph(0, 24, 400, c));
    ASSERT_GE(textures.pixels.size(), 2u);
    EXPECT_EQ(atlas.textures().size(), textures.pixels.size());
    EXPECT_EQ(placed[0].x, 0);
    EXPECT_EQ(placed[0].y, 0);
    EXPECT_EQ(placed[1].x, placed[0].w);
    EXPECT_EQ(placed[1].y, 0);
    bool new_shelf = false;
    bool new_atlas = false;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const AtlasGlyph& g = placed[i];
        EXPECT_LE(g.x + g.w, 96);
        EXPECT_LE(g.y + g.h, 96);
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(overlap(g, placed[j])) << i << " and " << j;
        if (i == 0) continue;
        const AtlasGlyph& p = placed[i - 1];
        if (g.texture != p.texture) {
            new_atlas = true;
            EXPECT_EQ(g.texture, p.texture + 1);  // the next atlas in creation order
            EXPECT_EQ(g.x, 0);
            EXPECT_EQ(g.y, 0);
        } else if (g.y != p.y) {
            new_shelf = true;
            EXPECT_GT(p.x + p.w + g.w, 96);  // it did not fit beside the previous one
            EXPECT_EQ(g.x, 0);
            EXPECT_GE(g.y, p.y + p.h);
        } else {
            EXPECT_EQ(g.x, p.x + p.w);
        }
    }
    EXPECT_TRUE(new_shelf);
    EXPECT_TRUE(new_atlas);
}

TEST_F(Atlas, CacheLimitRefusesNewGlyphsButServesCachedOnes) {
    GlyphAtlas& atlas = make({3, 2048, 16});
    for (char32_t c : {U'a', U'b', U'c'})
        atlas.glyph(0, 20, 400, c);
    const GlyphAtlas::Pen pen = atlas.pen();
    expect_throw_message<std::length_error>(
        [&] { atlas.glyph(0, 20, 400, U'd'); },
        "Glyph cache limit; recreate renderer after large font/size changes");
    EXPECT_EQ(atlas.size(), 3u);
    EXPECT_EQ(atlas.pen(), pen);
    EXPECT_NO_THROW(atlas.glyph(0, 20, 400, U'b'));
}

TEST_F(Atlas, GlyphLargerThanTheAtlasIsRefused) {
    GlyphAtlas& atlas = make({24000, 64, 16});
    atlas.glyph(0, 20, 400, U'i');
    const GlyphAtlas::Pen pen = atlas.pen();
    // Line height 1.164 em: 64 pixels leave room for cells up to 56 inside the padding.
    expect_throw_message<std::length_error>([&] { atlas.glyph(0, 60, 400, U'i'); },
                                            "Glyph exceeds atlas");
    EXPECT_EQ(atlas.size(), 1u);
    EXPECT_EQ(atlas.pen(), pen);
    EXPECT_EQ(textures.uploads, 1);
}

// The last allowed atlas full: the glyph that needs one more is refused and changes nothing;
// glyphs already cached still come back.
TEST_F(Atlas, AtlasCountLimit) {
    GlyphAtlas& atlas = make({24000, 64, 2});
    char32_t c = U'A';
    std::size_t cached = 0;
    try {
        for (; c <= U'Z'; ++c, ++cached)
            atlas.glyph(0, 30, 400, c);
        FAIL() << "two 64-pixel atlases held every capital";
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "16 font atlas limit");
    }
    EXPECT_EQ(atlas.textures().size(), 2u);
    EXPECT_EQ(atlas.size(), cached);
    const GlyphAtlas::Pen pen = atlas.pen();
    EXPECT_THROW(atlas.glyph(0, 30, 400, c), std::length_error);
    EXPECT_EQ(atlas.pen(), pen);
    EXPECT_EQ(atlas.glyph(0, 30, 400, U'A').texture, atlas.textures().front());
}

// A failed upload leaves cache and pen as they were; the next glyph takes the same place.
TEST_F(Atlas, FailedUploadChangesNothing) {
    GlyphAtlas& atlas = make({});
    atlas.glyph(0, 20, 400, U'a');
    const GlyphAtlas::Pen pen = atlas.pen();
    textures.fail_upload = true;
    EXPECT_THROW(atlas.glyph(0, 20, 400, U'b'), std::runtime_error);
    EXPECT_EQ(atlas.size(), 1u);
    EXPECT_EQ(atlas.pen(), pen);
    textures.fail_upload = false;
    const AtlasGlyph b = atlas.glyph(0, 20, 400, U'b');
    EXPECT_EQ(b.x, pen.x);
    EXPECT_EQ(b.y, pen.y);
}

TEST_F(Atlas, FailedAtlasCreationCachesNothing) {
    GlyphAtlas& atlas = make({});
    textures.fail_create = true;
    EXPECT_THROW(atlas.glyph(0, 20, 400, U'a'), std::runtime_error);
    EXPECT_EQ(atlas.size(), 0u);
    EXPECT_TRUE(atlas.textures().empty());
    textures.fail_create = false;
    EXPECT_EQ(atlas.glyph(0, 20, 400, U'a').x, 0);
}
