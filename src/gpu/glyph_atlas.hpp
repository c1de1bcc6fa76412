// The glyph cache and its atlases, shared by every platform.
//
//   GlyphLimits      cache size, atlas size and atlas count (lowered by tests)
//   RendererSetup    what a Renderer takes at construction: limits and explicit font files
//   AtlasGlyph       one cached glyph: atlas texture, cell rectangle, advance
//   AtlasTextures    where atlases live (the GPU core for a renderer, memory in tests)
//   GlyphAtlas       cache lookup, rasterising a miss, shelf packing, upload
//
// Glyphs are packed on shelves into square atlases, always into the last one: a glyph goes to
// the right of the previous one on the current shelf, or starts a new shelf under it, or
// starts a new atlas. A glyph that fails (limits, rasteriser, upload) leaves the cache and the
// packing pen as they were; an atlas created for it stays.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "glyphs.hpp"

namespace veltrin::ui::detail {

struct GlyphLimits {
    std::size_t cache = 24000;  // glyphs
    int atlas_size = 2048;      // pixels per side; a cell's extent and line height must leave
                                // room for the padding on both sides
    std::size_t atlases = 16;
};

// Read by each Renderer when it is constructed. Empty font_files: fonts come from the system.
struct RendererSetup {
    GlyphLimits limits;
    std::vector<std::string> font_files;
};
RendererSetup& renderer_setup();

struct AtlasGlyph {
    unsigned texture = 0;
    int x = 0, y = 0, w = 0, h = 0;  // the cell in atlas pixels, padding included
    float advance = 0;               // pen advance in atlas pixels
};

class AtlasTextures {
  public:
    // Both throw on failure.
    virtual unsigned create(int size) = 0;
    virtual void upload(unsigned texture, int x, int y, int width, int height,
                        const std::uint8_t* rgba) = 0;

  protected:
    ~AtlasTextures() = default;
};

class GlyphAtlas {
  public:
    GlyphAtlas(const GlyphLimits& limits, GlyphRasterizer& rasterizer, AtlasTextures& textures);
    GlyphAtlas(const GlyphAtlas&) = delete;  // family_names_ views into family_ids_
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // Small stable ids for family names, so cache keys compare as integers.
    std::uint32_t family_id(std::string_view family);

    // The cached glyph, rasterised and packed on a miss. Throws std::length_error
    // "Glyph cache limit; recreate renderer after large font/size changes", "Glyph exceeds
    // atlas", "16 font atlas limit", or what the rasteriser or the textures throw.
    const AtlasGlyph& glyph(std::uint32_t family, int size_key, int weight, char32_t code_point) {
        if (code_point >= kDirectCodePoints) return lookup({family, size_key, weight, code_point});
        Face& face = face_for(family, size_key, weight);
        const AtlasGlyph*& direct = face.glyphs[code_point];
        if (direct == nullptr) direct = &lookup({family, size_key, weight, code_point});
        return *direct;
    }

    const std::vector<unsigned>& textures() const { return atlases_; }
    std::size_t size() const { return cache_.size(); }
    int atlas_size() const { return limits_.atlas_size; }

    struct Pen {
        int x = 0, y = 0, shelf = 0;
        bool operator==(const Pen&) const = default;
    };
    Pen pen() const { return pen_; }

  private:
    struct Key {
        std::uint32_t family;
        int size;
        int weight;
        char32_t code_point;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            std::uint64_t h = (std::uint64_t{k.family} << 32) ^ static_cast<std::uint32_t>(k.size);
            h = h * 0x9E3779B97F4A7C15ull ^
                ((std::uint64_t{static_cast<std::uint32_t>(k.weight)} << 32) | k.code_point);
            h *= 0xBF58476D1CE4E5B9ull;
            return static_cast<std::size_t>(h ^ (h >> 31));
        }
    };

    const AtlasGlyph& lookup(const Key& key) {
        const auto found = cache_.find(key);
        return found != cache_.end() ? found->second : miss(key);
    }
    const AtlasGlyph& miss(const Key& key);

    // The faces (family, size, weight) looked up last, each with its glyphs below
    // kDirectCodePoints by code point: text mostly repeats a few dozen code points of one or
    // two faces, which are then found without hashing. The pointers stay valid because the
    // cache never erases and node-based maps do not move their elements.
    static constexpr char32_t kDirectCodePoints = 128;
    static constexpr std::size_t kDirectFaces = 4;
    struct Face {
        std::uint32_t family = 0;
        int size = 0;  // 0: the slot is unused (real size keys are at least 1)
        int weight = 0;
        std::array<const AtlasGlyph*, kDirectCodePoints> glyphs{};
    };
    Face& face_for(std::uint32_t family, int size_key, int weight) {
        Face& last = faces_[last_face_];
        if (last.size == size_key && last.family == family && last.weight == weight) return last;
        return other_face(family, size_key, weight);
    }
    Face& other_face(std::uint32_t family, int size_key, int weight);

    GlyphLimits limits_;
    GlyphRasterizer& rasterizer_;
    AtlasTextures& textures_;
    std::unordered_map<Key, AtlasGlyph, KeyHash> cache_;
    std::map<std::string, std::uint32_t, std::less<>> family_ids_;
    std::vector<std::string_view> family_names_;  // views into family_ids_' keys, by id
    std::vector<unsigned> atlases_;
    Pen pen_;
    std::vector<std::uint8_t> cell_;  // reused rasterising buffer
    std::array<Face, kDirectFaces> faces_{};
    std::size_t last_face_ = 0;
    std::size_t next_face_ = 0;  // the slot a new face replaces, round robin
};

}  // namespace veltrin::ui::detail
