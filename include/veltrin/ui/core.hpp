// Core value types: geometry, colour words and the theme.
//
//   Vec2, Rect      logical-pixel geometry
//   mix             colour-word interpolation
//   Theme           palette, metrics and glass material, with presets and validation
#pragma once

#include <cstdint>
#include <string>

namespace veltrin::ui {

struct Vec2 {
    float x = 0;
    float y = 0;
};

// Absolute (scene) rectangle unless stated otherwise. Zero-sized rectangles are valid
// and contain no point.
struct Rect {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;

    // Half-open: left and top edges inside, right and bottom outside; NaN is never inside.
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }

    // Overlap of the two rectangles; never a negative (or NaN) size.
    Rect intersect(const Rect& other) const;
};

// 0xAARRGGBB, straight alpha.
using Color = std::uint32_t;

// Channel-wise interpolation (1 - t) * a + t * b, halves rounded away from zero.
// Throws std::invalid_argument "Color interpolation" unless t is finite and in [0, 1].
Color mix(Color a, Color b, float t);

namespace detail {
// True when v is finite and lo <= v <= hi (a negative zero passes a bound of 0).
inline bool in_range(double v, double lo, double hi) {
    return v >= lo && v <= hi && v - v == 0;
}
// std::fmax / std::fmin semantics (a NaN argument yields the other one) without the libm
// call that the standard versions cost on hot geometry paths.
inline float max_num(float a, float b) {
    return (a > b || b != b) ? a : b;
}
inline float min_num(float a, float b) {
    return (a < b || b != b) ? a : b;
}
}  // namespace detail

enum class Antialiasing : std::uint32_t { off = 0, analytic = 1, high = 2 };

struct Theme {
    Color text = 0xFFF0F0F0;
    Color text_disabled = 0xFFBCBCBC;
    Color focus = 0xFFE6E6E6;
    Color text_on_accent = 0xFF171717;
    Color surface = 0xFF171717;
    Color track = 0x38777777;
    Color hover = 0x24FFFFFF;
    Color separator = 0x247C7C7C;
    Color accent = 0x8AE0E0E0;
    Color background = 0xFF151515;
    Color background_accent = 0xFF434343;
    Color highlight = 0xFFFFFFFF;
    Color shadow = 0xFF000000;
    float radius = 9;
    float panel_radius = 18;
    float font_size = 14;
    float blur = 0.98f;
    float sigma = 18;
    float refraction = 10;
    float shine = 0.82f;
    float dispersion = 0.85f;
    float tint = 0.2f;
    float surface_opacity = 1;
    float text_contrast = 1.05f;
    float corner_smoothing = 0.55f;
    bool dark = true;
    bool cubic_corners = true;
    Antialiasing antialiasing = Antialiasing::high;
    std::string font = "Segoe UI";

    // Light palette with frosted glass.
    static Theme light();
    // Clear, strongly refracting glass: no blur, no tint.
    static Theme liquid();
    // Fully tinted, optically flat surfaces.
    static Theme normal();

    // Throws std::invalid_argument naming the first out-of-range material or metric field.
    void validate() const;
};

}  // namespace veltrin::ui
