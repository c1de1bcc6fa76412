// Rect geometry, colour interpolation, theme presets and validation.
#include <cmath>
#include <stdexcept>

#include "veltrin/ui/core.hpp"

namespace veltrin::ui {

// Left and top are kept even when the result is empty. Example: {0,0,10,10} with {20,0,5,5} gives
// right 10 below left 20, so width folds to 0 and the result is {20, 0, 0, 5}.
Rect Rect::intersect(const Rect& other) const {
    const float left = detail::max_num(x, other.x);
    const float top = detail::max_num(y, other.y);
    // Plain arithmetic (not fmin) so a NaN edge propagates and then folds to zero below.
    const float right = x + w < other.x + other.w ? x + w : other.x + other.w;
    const float bottom = y + h < other.y + other.h ? y + h : other.y + other.h;
    float width = right - left;
    float height = bottom - top;
    // Any NaN among the horizontal edges forces width to zero, whatever the subtraction produced.
    if (std::isnan(x + w + other.x + other.w)) width = 0;
    if (std::isnan(y + h + other.y + other.h)) height = 0;
    // Negative and NaN sizes both fail > 0, so an empty or invalid overlap always has zero size.
    if (!(width > 0)) width = 0;
    if (!(height > 0)) height = 0;
    return {left, top, width, height};
}

// Blends all four bytes, alpha included, and rounds each channel. mix(0xFF000000, 0xFFFFFFFF, 0.5)
// gives 127.5 → 128 per colour channel, so 0xFF808080. A t outside 0..1 throws before anything is
// computed.
Color mix(Color a, Color b, float t) {
    if (!detail::in_range(t, 0.0, 1.0)) throw std::invalid_argument("Color interpolation");
    Color out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFFu);
        const float cb = static_cast<float>((b >> shift) & 0xFFu);
        const float v = std::round((1.0f - t) * ca + t * cb);
        out |= static_cast<Color>(static_cast<std::uint32_t>(v) & 0xFFu) << shift;
    }
    return out;
}

// Fields not set here keep Theme's default member values. dark is cleared here, while liquid and
// normal set it.
Theme Theme::light() {
    Theme t;
    t.text = 0xFF202020;
    t.text_disabled = 0xFF606060;
    t.focus = 0xFF222222;
    t.text_on_accent = 0xFFF4F4F4;
    t.surface = 0xFFFAFAFA;
    t.track = 0x28777777;
    t.hover = 0x16000000;
    t.separator = 0x264B4B4B;
    t.accent = 0x99383838;
    t.background = 0xFFDDDDDD;
    t.background_accent = 0xFFFAFAFA;
    t.highlight = 0xFFFFFFFF;
    t.blur = 0.98f;
    t.sigma = 18;
    t.refraction = 10;
    t.shine = 0.82f;
    t.dispersion = 0.85f;
    t.tint = 0.26f;
    t.dark = false;
    return t;
}

// Refraction is at the maximum validate allows (30), with blur, sigma and tint at zero.
Theme Theme::liquid() {
    Theme t;
    t.highlight = 0xFFFFFFFF;
    t.blur = 0;
    t.sigma = 0;
    t.refraction = 30;
    t.shine = 1;
    t.dispersion = 1.2f;
    t.tint = 0;
    t.dark = true;
    return t;
}

// Every glass effect is zero and tint is at its maximum of 1.
Theme Theme::normal() {
    Theme t;
    t.highlight = 0xFFFFFFFF;
    t.blur = 0;
    t.sigma = 0;
    t.refraction = 0;
    t.shine = 0;
    t.dispersion = 0;
    t.tint = 1;
    t.dark = true;
    return t;
}

void Theme::validate() const {
    // Every bound is finite, so the comparison alone also rejects NaN and infinities.
    // Checked in this order: the first failing field names the error.
    const auto out = [](float v, float lo, float hi) { return !(v >= lo && v <= hi); };
    if (out(blur, 0, 1)) throw std::invalid_argument("blur");
    if (out(sigma, 0, 32)) throw std::invalid_argument("sigma");
    if (out(refraction, 0, 30)) throw std::invalid_argument("refraction");
    if (out(shine, 0, 1.5f)) throw std::invalid_argument("shine");
    if (out(dispersion, 0, 2)) throw std::invalid_argument("dispersion");
    if (out(tint, 0, 1)) throw std::invalid_argument("tint");
    if (out(surface_opacity, 0, 1)) throw std::invalid_argument("surface_opacity");
    if (out(text_contrast, 0.5f, 2)) throw std::invalid_argument("text_contrast");
    if (out(corner_smoothing, 0, 1)) throw std::invalid_argument("corner_smoothing");
    // The same 4096 bound as the canvas's kMaxRadius.
    if (out(radius, 0, 4096)) throw std::invalid_argument("radius");
    if (out(panel_radius, 0, 4096)) throw std::invalid_argument("panel_radius");
    if (out(font_size, 1, 256)) throw std::invalid_argument("font_size");
    // Cast to unsigned so any value above 2 is rejected; a negative underlying value wraps to a
    // large number and is rejected too.
    if (static_cast<std::uint32_t>(antialiasing) > 2u) throw std::invalid_argument("antialiasing");
}

}  // namespace veltrin::ui
