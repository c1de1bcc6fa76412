// The platform's font rasteriser behind one small interface; the atlas logic over it is shared.
//
//   GlyphRequest      family, pixel height, weight and code point of one glyph
//   GlyphMetrics      its extent (the pen advance) and the font's line height, in pixels
//   GlyphRasterizer   metrics() first, then draw() into a cell of those sizes plus padding
//
// A cell is (extent + 2 x kGlyphPadding) x (line height + 2 x kGlyphPadding) pixels. The line
// box of the font starts at (kGlyphPadding, kGlyphPadding); every pixel has R = G = B = 255
// and the glyph's coverage in alpha, so the text shader tints it with the ink colour.
// One source per platform implements it: glyphs_freetype.cpp (FreeType with fontconfig).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veltrin::ui::detail {

inline constexpr int kGlyphPadding = 4;

struct GlyphRequest {
    std::string_view family;  // UTF-8 family name; ignored when explicit font files are used
    int pixel_height = 0;     // em height in pixels
    int weight = 400;         // 100..900; 400 regular, 600 and above bold
    char32_t code_point = 0;
};

struct GlyphMetrics {
    int extent = 0;       // pen advance in whole pixels
    int line_height = 0;  // ascent + descent of the family's first font, in whole pixels
};

class GlyphRasterizer {
  public:
    // Fonts found through the system's font configuration by family name.
    GlyphRasterizer();
    // Only these font files, in order of preference (a code point missing from the first comes
    // from the next that has it); the family name of a request is ignored.
    explicit GlyphRasterizer(std::vector<std::string> font_files);
    ~GlyphRasterizer();
    GlyphRasterizer(const GlyphRasterizer&) = delete;
    GlyphRasterizer& operator=(const GlyphRasterizer&) = delete;

    // Both throw std::runtime_error naming the failed step ("CreateFont", "Create glyph bitmap").
    GlyphMetrics metrics(const GlyphRequest& request);
    // Fills a cell of cell_width x cell_height RGBA pixels (every byte is written).
    void draw(const GlyphRequest& request, int cell_width, int cell_height, std::uint8_t* rgba);

    // The font file that supplies a code point (for tests and diagnostics).
    std::string font_file(const GlyphRequest& request);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace veltrin::ui::detail
