// Glyph cache, shelf packing and atlas upload (see glyph_atlas.hpp).
#include "glyph_atlas.hpp"

#include <algorithm>
#include <stdexcept>

namespace veltrin::ui::detail {

// One instance per process, built on the first call and shared by every later caller; changes made
// through it reach only renderers constructed afterwards.
RendererSetup& renderer_setup() {
    static RendererSetup setup;
    return setup;
}

GlyphAtlas::GlyphAtlas(const GlyphLimits& limits, GlyphRasterizer& rasterizer,
                       AtlasTextures& textures)
    : limits_(limits), rasterizer_(rasterizer), textures_(textures) {}

// Ids count up from 0 in order of first sight, so an id is also its name's index in family_names_;
// the stored view points at the map's key, which never moves.
std::uint32_t GlyphAtlas::family_id(std::string_view family) {
    const auto found = family_ids_.find(family);
    if (found != family_ids_.end()) return found->second;
    const auto id = static_cast<std::uint32_t>(family_names_.size());
    const auto inserted = family_ids_.emplace(std::string(family), id).first;
    family_names_.push_back(inserted->first);
    return id;
}

GlyphAtlas::Face& GlyphAtlas::other_face(std::uint32_t family, int size_key, int weight) {
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        const Face& face = faces_[i];
        if (face.size == size_key && face.family == family && face.weight == weight) {
            last_face_ = i;
            return faces_[i];
        }
    }
    // Miss: a size key of 0 marks an unused slot and never matches, so slots fill in order and
    // then are replaced round robin, their direct pointers cleared.
    last_face_ = next_face_;
    next_face_ = (next_face_ + 1) % faces_.size();
    Face& face = faces_[last_face_];
    face.family = family;
    face.size = size_key;
    face.weight = weight;
    face.glyphs.fill(nullptr);
    return face;
}

const AtlasGlyph& GlyphAtlas::miss(const Key& key) {
    if (cache_.size() >= limits_.cache)
        throw std::length_error(
            "Glyph cache limit; recreate renderer after large font/size changes");
    const GlyphRequest request{family_names_.at(key.family), key.size, key.weight, key.code_point};
    const GlyphMetrics metrics = rasterizer_.metrics(request);
    // With the default 2048-pixel atlas and 4 pixels of padding, a glyph may be at most 2040
    // pixels wide or high.
    const int inner = limits_.atlas_size - 2 * kGlyphPadding;
    if (metrics.extent > inner || metrics.line_height > inner)
        throw std::length_error("Glyph exceeds atlas");
    // A zero-width glyph still gets an 8x8 cell or wider, so the upload is never empty.
    const int w = std::max(metrics.extent, 1) + 2 * kGlyphPadding;
    const int h = std::max(metrics.line_height, 1) + 2 * kGlyphPadding;
    cell_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    rasterizer_.draw(request, w, h, cell_.data());

    // The pen moves only once the upload succeeded; a new atlas resets it at once, since
    // glyphs always go to the last atlas.
    const int size = limits_.atlas_size;
    if (atlases_.empty()) {
        atlases_.push_back(textures_.create(size));
        pen_ = {};
    }
    // Worked on a copy: if the upload throws, pen_ stays as it was.
    Pen next = pen_;
    // Example: pen at x 2030 with w 20 in a 2048 atlas wraps to x 0, one shelf height lower.
    if (next.x + w > size) {
        next.x = 0;
        next.y += next.shelf;
        next.shelf = 0;
    }
    if (next.y + h > size) {
        if (atlases_.size() >= limits_.atlases) throw std::length_error("16 font atlas limit");
        atlases_.push_back(textures_.create(size));
        pen_ = {};
        next = {};
    }
    textures_.upload(atlases_.back(), next.x, next.y, w, h, cell_.data());
    AtlasGlyph glyph{atlases_.back(), next.x, next.y, w, h, static_cast<float>(metrics.extent)};
    // The returned reference stays valid: unordered_map keeps elements in place on rehash.
    const AtlasGlyph& stored = cache_.emplace(key, glyph).first->second;
    next.x += w;
    next.shelf = std::max(next.shelf, h);
    pen_ = next;
    return stored;
}

}  // namespace veltrin::ui::detail
