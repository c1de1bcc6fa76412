// Glyph rasteriser on FreeType with fontconfig (Linux and other fontconfig systems).
//
// Implemented:
//   - the family resolves through fontconfig's sorted list for (family, weight, roman slant);
//     colour fonts and fonts without outlines are left out, so a monochrome glyph wins
//   - per code point, the first font of that list that has it; the answer is cached per family,
//     style and code point, so no frame after the first asks fontconfig again
//   - weight to the nearest style: below 550 regular, from 550 bold; a bold request served by a
//     regular face is emboldened synthetically
//   - explicit font files instead of fontconfig (tests), in the same preference order
//   - baseline and line height come from the family's first font for every glyph, so fallback
//     glyphs sit on the same baseline as the rest of the line
//   - outlines only (embedded bitmaps are skipped: they would be scaled), light hinting,
//     8-bit coverage
//
// Not implemented: colour glyphs, kerning and shaping (the atlas draws one cell per code point).
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "glyphs.hpp"

namespace veltrin::ui::detail {

namespace {

constexpr int kBoldFrom = 550;  // nearest of 400 (regular) and 700 (bold)
constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;

[[noreturn]] void freetype_failure(const char* step, FT_Error error) {
    throw std::runtime_error(std::string(step) + " (FreeType=" + std::to_string(error) + ")");
}

// 26.6 fixed point to whole pixels.
int ceil_pixels(FT_Pos v) {
    return static_cast<int>((v + 63) >> 6);
}
int round_pixels(FT_Pos v) {
    return static_cast<int>((v + 32) >> 6);
}

}  // namespace

struct GlyphRasterizer::Impl {
    struct Face {
        FT_Face face = nullptr;
        std::string file;
        int size = 0;  // the pixel height last set on face
    };

    // One entry of a family's preference list; the face opens on first use.
    struct Candidate {
        std::string file;
        int index = 0;
        const FcCharSet* charset = nullptr;  // owned by the family's font set; null: ask FreeType
        int face = -1;
    };

    struct Family {
        std::vector<Candidate> candidates;
        FcFontSet* sorted = nullptr;
        std::unordered_map<char32_t, int> face_of;  // code point -> index into faces
    };

    bool explicit_files = false;
    std::vector<std::string> font_files;
    FT_Library library = nullptr;
    FcConfig* config = nullptr;
    std::vector<Face> faces;
    std::map<std::pair<std::string, int>, int> face_index;  // (file, face index) -> faces
    std::map<std::pair<std::string, bool>, Family> families;

    ~Impl() {
        for (auto& [key, family] : families)
            if (family.sorted) FcFontSetDestroy(family.sorted);
        for (Face& f : faces)
            FT_Done_Face(f.face);
        if (library) FT_Done_FreeType(library);
        if (config) FcConfigDestroy(config);
    }

    // FreeType and fontconfig start on the first glyph: a renderer that draws no text never
    // loads the font configuration.
    void start() {
        if (library) return;
        if (const FT_Error e = FT_Init_FreeType(&library)) {
            library = nullptr;
            freetype_failure("Font library", e);
        }
        if (!explicit_files) {
            config = FcInitLoadConfigAndFonts();
            if (!config) throw std::runtime_error("Font configuration (fontconfig)");
        }
    }

    int open(const std::string& file, int index) {
        const auto found = face_index.find({file, index});
        if (found != face_index.end()) return found->second;
        FT_Face face = nullptr;
        if (const FT_Error e = FT_New_Face(library, file.c_str(), index, &face))
            freetype_failure("CreateFont", e);
        faces.push_back({face, file, 0});
        const int id = static_cast<int>(faces.size()) - 1;
        face_index.emplace(std::make_pair(file, index), id);
        return id;
    }

    Family& family(std::string_view name, bool bold) {
        start();
        const std::string family_name = explicit_files ? std::string() : std::string(name);
        const auto found = families.find({family_name, bold});
        if (found != families.end()) return found->second;
        Family f = explicit_files ? file_family(bold) : system_family(family_name, bold);
        if (f.candidates.empty()) {
            if (f.sorted) FcFontSetDestroy(f.sorted);
            throw std::runtime_error("CreateFont (no usable font)");
        }
        return families.emplace(std::make_pair(family_name, bold), std::move(f)).first->second;
    }

    // Explicit files keep their order, except that a bold request puts bold faces first.
    Family file_family(bool bold) {
        Family f;
        std::vector<Candidate> regular;
        for (const std::string& file : font_files) {
            Candidate c{file, 0, nullptr, open(file, 0)};
            const bool face_bold = (faces[c.face].face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
            (face_bold == bold ? f.candidates : regular).push_back(std::move(c));
        }
        f.candidates.insert(f.candidates.end(), regular.begin(), regular.end());
        return f;
    }

    Family system_family(const std::string& name, bool bold) {
        Family f;
        FcPattern* pattern = FcPatternCreate();
        if (!pattern) throw std::runtime_error("CreateFont (fontconfig pattern)");
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        f.sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
        FcPatternDestroy(pattern);
        if (!f.sorted) return f;
        for (int i = 0; i < f.sorted->nfont; ++i) {
            const FcPattern* font = f.sorted->fonts[i];
            FcBool colour = FcFalse;
            FcBool outline = FcTrue;
            FcChar8* file = nullptr;
            int index = 0;
            FcCharSet* charset = nullptr;
            FcPatternGetBool(font, FC_COLOR, 0, &colour);
            FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
            if (colour || !outline) continue;
            if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch)
                charset = nullptr;
            f.candidates.push_back({reinterpret_cast<const char*>(file), index, charset, -1});
        }
        return f;
    }

    bool has(Candidate& c, char32_t code_point) {
        if (c.charset) return FcCharSetHasChar(c.charset, code_point);
        if (c.face < 0) c.face = open(c.file, c.index);
        return FT_Get_Char_Index(faces[c.face].face, code_point) != 0;
    }

    // The face for a code point: the first candidate that has it, else the first candidate
    // (which then draws its missing-glyph box).
    int face_for(Family& f, char32_t code_point) {
        const auto found = f.face_of.find(code_point);
        if (found != f.face_of.end()) return found->second;
        Candidate* chosen = &f.candidates.front();
        for (Candidate& c : f.candidates) {
            if (has(c, code_point)) {
                chosen = &c;
                break;
            }
        }
        if (chosen->face < 0) chosen->face = open(chosen->file, chosen->index);
        f.face_of.emplace(code_point, chosen->face);
        return chosen->face;
    }

    int primary(Family& f) {
        Candidate& c = f.candidates.front();
        if (c.face < 0) c.face = open(c.file, c.index);
        return c.face;
    }

    FT_Face sized(int id, int pixel_height) {
        Face& f = faces[id];
        if (f.size != pixel_height) {
            if (const FT_Error e =
                    FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(pixel_height)))
                freetype_failure("CreateFont", e);
            f.size = pixel_height;
        }
        return f.face;
    }

    struct Layout {
        int ascent = 0;
        int line_height = 0;
        FT_Face face = nullptr;
    };

    // Sizes the family's first font and the glyph's font, and loads the glyph's outline.
    Layout load(const GlyphRequest& r) {
        if (r.pixel_height < 1) throw std::runtime_error("CreateFont (pixel height)");
        const bool bold = r.weight >= kBoldFrom;
        Family& f = family(r.family, bold);
        const FT_Size_Metrics& m = sized(primary(f), r.pixel_height)->size->metrics;
        Layout layout;
        layout.ascent = ceil_pixels(m.ascender);
        layout.line_height = layout.ascent + ceil_pixels(-m.descender);
        layout.face = sized(face_for(f, r.code_point), r.pixel_height);
        const FT_UInt glyph = FT_Get_Char_Index(layout.face, r.code_point);
        if (const FT_Error e = FT_Load_Glyph(layout.face, glyph, kLoadFlags))
            freetype_failure("Create glyph bitmap", e);
        if (bold && !(layout.face->style_flags & FT_STYLE_FLAG_BOLD))
            FT_GlyphSlot_Embolden(layout.face->glyph);
        return layout;
    }
};

GlyphRasterizer::GlyphRasterizer() : impl_(std::make_unique<Impl>()) {}

GlyphRasterizer::GlyphRasterizer(std::vector<std::string> font_files)
    : impl_(std::make_unique<Impl>()) {
    impl_->explicit_files = true;
    impl_->font_files = std::move(font_files);
}

GlyphRasterizer::~GlyphRasterizer() = default;

GlyphMetrics GlyphRasterizer::metrics(const GlyphRequest& request) {
    const Impl::Layout layout = impl_->load(request);
    return {std::max(round_pixels(layout.face->glyph->advance.x), 0), layout.line_height};
}

void GlyphRasterizer::draw(const GlyphRequest& request, int cell_width, int cell_height,
                           std::uint8_t* rgba) {
    const auto pixels =
        static_cast<std::size_t>(cell_width) * static_cast<std::size_t>(cell_height);
    for (std::size_t i = 0; i < pixels; ++i) {
        std::memset(rgba + i * 4, 255, 3);
        rgba[i * 4 + 3] = 0;
    }
    const Impl::Layout layout = impl_->load(request);
    FT_GlyphSlot slot = layout.face->glyph;
    if (const FT_Error e = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL))
        freetype_failure("Create glyph bitmap", e);
    const FT_Bitmap& bitmap = slot->bitmap;
    const int left = kGlyphPadding + slot->bitmap_left;
    const int top = kGlyphPadding + layout.ascent - slot->bitmap_top;
    const int rows = static_cast<int>(bitmap.rows);
    const int columns = static_cast<int>(bitmap.width);
    for (int row = 0; row < rows; ++row) {
        const int y = top + row;
        if (y < 0 || y >= cell_height) continue;
        const std::uint8_t* source = bitmap.pitch >= 0
                                         ? bitmap.buffer + row * bitmap.pitch
                                         : bitmap.buffer + (rows - 1 - row) * -bitmap.pitch;
        for (int column = 0; column < columns; ++column) {
            const int x = left + column;
            if (x < 0 || x >= cell_width) continue;
            std::uint8_t coverage = 0;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                coverage = (source[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                coverage = source[column];
            rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(cell_width) +
                  static_cast<std::size_t>(x)) *
                     4 +
                 3] = coverage;
        }
    }
}

std::string GlyphRasterizer::font_file(const GlyphRequest& request) {
    Impl::Family& f = impl_->family(request.family, request.weight >= kBoldFrom);
    return impl_->faces[impl_->face_for(f, request.code_point)].file;
}

}  // namespace veltrin::ui::detail
