// Glyph rasteriser on GDI (Windows).
//
// Implemented:
//   - fonts by face name through CreateFontW (antialiased quality, the request's weight,
//     character height = the pixel height); a code point the face lacks comes from the first
//     of the usual Windows fallback faces (Chinese, Japanese, Korean, symbols) that has it.
//     GDI's own font linking is not relied on: TextOutW under Wine draws a missing-glyph box
//     for Chinese even where the registry links a face to a Chinese font
//   - explicit font files (tests): each is added for this process only (AddFontResourceExW,
//     FR_PRIVATE); its family name is read from the file's name table, and a code point comes
//     from the first file whose font has a glyph for it
//   - metrics: the extent is GetTextExtentPoint32W of the code point (a surrogate pair above
//     U+FFFF), the line height is tmHeight
//   - drawing: white text with a transparent background into a zeroed top-down 32-bit DIB
//     section of the cell, at (kGlyphPadding, kGlyphPadding); coverage = the largest of the
//     blue, green and red bytes, so ClearType colour fringes fold into one alpha value
//   - font handles cached per (face, pixel height, weight) for the rasteriser's life
//
// Errors: "Font DC", "CreateFont", "Create glyph bitmap", each with " (Win32=" code ")".
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "glyphs.hpp"

namespace veltrin::ui::detail {

namespace {

[[noreturn]] void win_error(const char* what) {
    throw std::runtime_error(std::string(what) + " (Win32=" + std::to_string(GetLastError()) + ")");
}

std::wstring wide_text(std::string_view text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                      static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) throw std::invalid_argument("Invalid UTF-8");
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        out.data(), n);
    return out;
}

std::wstring code_point_text(char32_t c) {
    if (c < 0x10000) return std::wstring(1, static_cast<wchar_t>(c));
    c -= 0x10000;
    return {static_cast<wchar_t>(0xD800 + (c >> 10)), static_cast<wchar_t>(0xDC00 + (c & 0x3FF))};
}

// Faces asked, in order, for a code point the requested face lacks: the user-interface faces
// Windows ships for Chinese, Japanese and Korean, then its symbol and emoji faces. A face that
// is not installed is skipped (the glyph check below sees the font mapper's substitute lack
// the code point, or has it and is as good a source).
constexpr const wchar_t* kFallbackFaces[] = {
    L"Microsoft YaHei UI",
    L"Microsoft YaHei",
    L"Microsoft JhengHei UI",
    L"Yu Gothic UI",
    L"Meiryo UI",
    L"Malgun Gothic",
    L"SimSun",
    L"Segoe UI Symbol",
    L"Segoe UI Emoji",
};

std::uint16_t big16(const std::string& b, std::size_t at) {
    if (at + 2 > b.size()) return 0;
    return static_cast<std::uint16_t>((static_cast<unsigned char>(b[at]) << 8) |
                                      static_cast<unsigned char>(b[at + 1]));
}

std::uint32_t big32(const std::string& b, std::size_t at) {
    return (static_cast<std::uint32_t>(big16(b, at)) << 16) | big16(b, at + 2);
}

// The family name (name ID 1, Windows platform, UTF-16 big-endian) of the first font in a
// TrueType or OpenType file or collection; empty when the file has none.
std::wstring family_name(const std::wstring& file) {
    std::ifstream in(file.c_str(), std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t font = 0;
    if (b.compare(0, 4, "ttcf") == 0) font = big32(b, 12);
    const std::uint16_t tables = big16(b, font + 4);
    for (std::uint16_t t = 0; t < tables; ++t) {
        const std::size_t record = font + 12 + std::size_t{t} * 16;
        if (record + 16 > b.size()) break;
        if (b.compare(record, 4, "name") != 0) continue;
        const std::size_t name = big32(b, record + 8);
        const std::uint16_t count = big16(b, name + 2);
        const std::size_t strings = name + big16(b, name + 4);
        for (std::uint16_t i = 0; i < count; ++i) {
            const std::size_t n = name + 6 + std::size_t{i} * 12;
            if (big16(b, n) != 3 || big16(b, n + 6) != 1) continue;
            const std::size_t length = big16(b, n + 8);
            const std::size_t offset = strings + big16(b, n + 10);
            if (offset + length > b.size()) break;
            std::wstring out;
            for (std::size_t k = 0; k + 1 < length; k += 2)
                out += static_cast<wchar_t>(big16(b, offset + k));
            return out;
        }
    }
    return {};
}

}  // namespace

struct GlyphRasterizer::Impl {
    HDC dc = nullptr;
    std::vector<std::wstring> private_files;  // added with FR_PRIVATE, removed at the end
    std::vector<std::wstring> file_families;  // explicit files' families, in preference order
    std::map<std::tuple<std::wstring, int, int>, HFONT> fonts;

    Impl() {
        dc = CreateCompatibleDC(nullptr);
        if (!dc) win_error("Font DC");
    }
    ~Impl() {
        for (auto& [key, font] : fonts)
            DeleteObject(font);
        if (dc) DeleteDC(dc);
        for (const std::wstring& file : private_files)
            RemoveFontResourceExW(file.c_str(), FR_PRIVATE, nullptr);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    HFONT font(const std::wstring& face, int pixel_height, int weight) {
        const auto key = std::make_tuple(face, pixel_height, weight);
        const auto found = fonts.find(key);
        if (found != fonts.end()) return found->second;
        HFONT f = CreateFontW(-pixel_height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                              DEFAULT_PITCH | FF_DONTCARE, face.c_str());
        if (!f) win_error("CreateFont");
        fonts.emplace(key, f);
        return f;
    }

    // `text` is one code point: one UTF-16 unit, or a surrogate pair.
    bool has_glyph(HFONT f, const std::wstring& text) {
        HGDIOBJ previous = SelectObject(dc, f);
        WORD indices[2] = {};
        const int units = static_cast<int>(std::min<std::size_t>(text.size(), 2));
        const DWORD done =
            GetGlyphIndicesW(dc, text.c_str(), units, indices, GGI_MARK_NONEXISTING_GLYPHS);
        SelectObject(dc, previous);
        return done != GDI_ERROR &&
               std::none_of(indices, indices + units, [](WORD i) { return i == 0xFFFF; });
    }

    // The font for a request: the family by name (else the first fallback face that has the
    // code point), or with explicit files the first file whose font has it; failing all, the
    // family's or the first file's font, which draws its missing-glyph box.
    HFONT font_for(const GlyphRequest& r, const std::wstring& text) {
        if (r.pixel_height < 1) {
            SetLastError(ERROR_INVALID_PARAMETER);
            win_error("CreateFont");
        }
        if (file_families.empty()) {
            HFONT f = font(wide_text(r.family), r.pixel_height, r.weight);
            if (has_glyph(f, text)) return f;
            for (const wchar_t* face : kFallbackFaces) {
                HFONT fallback = font(face, r.pixel_height, r.weight);
                if (has_glyph(fallback, text)) return fallback;
            }
            return f;
        }
        for (const std::wstring& family : file_families) {
            HFONT f = font(family, r.pixel_height, r.weight);
            if (has_glyph(f, text)) return f;
        }
        return font(file_families.front(), r.pixel_height, r.weight);
    }
};

GlyphRasterizer::GlyphRasterizer() : impl_(std::make_unique<Impl>()) {}

GlyphRasterizer::GlyphRasterizer(std::vector<std::string> font_files)
    : impl_(std::make_unique<Impl>()) {
    for (const std::string& file : font_files) {
        const std::wstring path = wide_text(file);
        if (AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr) == 0) continue;
        impl_->private_files.push_back(path);
        const std::wstring family = family_name(path);
        if (!family.empty()) impl_->file_families.push_back(family);
    }
}

GlyphRasterizer::~GlyphRasterizer() = default;

GlyphMetrics GlyphRasterizer::metrics(const GlyphRequest& request) {
    Impl& self = *impl_;
    const std::wstring text = code_point_text(request.code_point);
    HGDIOBJ previous = SelectObject(self.dc, self.font_for(request, text));
    SIZE extent{};
    TEXTMETRICW metrics{};
    const bool ok =
        GetTextExtentPoint32W(self.dc, text.c_str(), static_cast<int>(text.size()), &extent) &&
        GetTextMetricsW(self.dc, &metrics);
    SelectObject(self.dc, previous);
    if (!ok) win_error("CreateFont");
    return {std::max(static_cast<int>(extent.cx), 0), static_cast<int>(metrics.tmHeight)};
}

void GlyphRasterizer::draw(const GlyphRequest& request, int cell_width, int cell_height,
                           std::uint8_t* rgba) {
    Impl& self = *impl_;
    const std::wstring text = code_point_text(request.code_point);
    HFONT font = self.font_for(request, text);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = cell_width;
    info.bmiHeader.biHeight = -cell_height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(self.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap) DeleteObject(bitmap);
        win_error("Create glyph bitmap");
    }
    const auto pixels =
        static_cast<std::size_t>(cell_width) * static_cast<std::size_t>(cell_height);
    std::memset(bits, 0, pixels * 4);
    HGDIOBJ previous_bitmap = SelectObject(self.dc, bitmap);
    HGDIOBJ previous_font = SelectObject(self.dc, font);
    SetTextColor(self.dc, RGB(255, 255, 255));
    SetBkMode(self.dc, TRANSPARENT);
    TextOutW(self.dc, kGlyphPadding, kGlyphPadding, text.c_str(), static_cast<int>(text.size()));
    GdiFlush();

    const auto* source = static_cast<const std::uint8_t*>(bits);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* p = source + i * 4;  // B, G, R, unused
        rgba[i * 4 + 0] = 255;
        rgba[i * 4 + 1] = 255;
        rgba[i * 4 + 2] = 255;
        rgba[i * 4 + 3] = std::max({p[0], p[1], p[2]});
    }
    SelectObject(self.dc, previous_font);
    SelectObject(self.dc, previous_bitmap);
    DeleteObject(bitmap);
}

// GDI does not say which file a face came from; the face name it selected stands in.
std::string GlyphRasterizer::font_file(const GlyphRequest& request) {
    Impl& self = *impl_;
    const std::wstring text = code_point_text(request.code_point);
    HGDIOBJ previous = SelectObject(self.dc, self.font_for(request, text));
    wchar_t face[LF_FACESIZE] = {};
    const int n = GetTextFaceW(self.dc, LF_FACESIZE, face);
    SelectObject(self.dc, previous);
    if (n <= 0) return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, face, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, face, -1, out.data(), bytes, nullptr, nullptr);
    out.resize(std::strlen(out.c_str()));
    return out;
}

}  // namespace veltrin::ui::detail
