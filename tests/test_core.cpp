/*
 * Tests for the core value types: Rect containment and intersection, colour mixing and its factor
 * check, Theme presets and validation, and the idle defaults of Input and Event. Each test builds
 * values directly and compares their fields, using NaN and infinity to probe how each check treats
 * non-finite input.
 */
#include <cmath>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

#include "veltrin/ui/core.hpp"
#include "veltrin/ui/input.hpp"

namespace {

using veltrin::ui::Color;
using veltrin::ui::Rect;
using veltrin::ui::Theme;
using veltrin::ui::Vec2;

// Non-finite inputs: every comparison with NaN is false, so each check must reject or clamp it
// explicitly.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A point on the right or bottom edge is outside, so a zero-size rect contains nothing, not even
// its own corner; a NaN coordinate fails every comparison.
TEST(Rect, ContainsIsHalfOpen) {
    const Rect r{0, 0, 10, 10};
    EXPECT_TRUE(r.contains({0, 0}));
    EXPECT_TRUE(r.contains({9.99f, 9.99f}));
    EXPECT_FALSE(r.contains({10, 5}));
    EXPECT_FALSE(r.contains({5, 10}));
    EXPECT_FALSE(r.contains({kNaN, 5}));
    EXPECT_FALSE((Rect{5, 5, 0, 0}).contains({5, 5}));
}

// Disjoint rects yield a zero-size rect at b's origin rather than a negative width, as in the
// first case: {20, 20, 0, 0}; a NaN width collapses to 0.
TEST(Rect, IntersectNeverNegative) {
    struct Case {
        Rect a, b, expected;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {20, 20, 5, 5}, {20, 20, 0, 0}},
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {{0, 0, 10, 10}, {0, 0, kNaN, 10}, {0, 0, 0, 10}},
    };
    for (const Case& c : cases) {
        const Rect r = c.a.intersect(c.b);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.w, c.expected.w);
        EXPECT_EQ(r.h, c.expected.h);
    }
}

// Halves round up: mixing channels 0x00 and 0xFF at 0.5 gives 127.5, stored as 0x80. A factor of
// negative zero acts as 0 and returns the first colour unchanged.
TEST(Mix, InterpolatesEveryChannelWithHalvesUp) {
    EXPECT_EQ(veltrin::ui::mix(0xFF000000, 0xFFFFFFFF, 0.5f), 0xFF808080u);
    EXPECT_EQ(veltrin::ui::mix(0x00000000, 0xFF000000, 0.5f), 0x80000000u);
    EXPECT_EQ(veltrin::ui::mix(0x12345678, 0x9ABCDEF0, 0.0f), 0x12345678u);
    EXPECT_EQ(veltrin::ui::mix(0x12345678, 0x9ABCDEF0, 1.0f), 0x9ABCDEF0u);
    EXPECT_EQ(veltrin::ui::mix(0x12345678, 0x9ABCDEF0, -0.0f), 0x12345678u);
}

// Any factor outside [0, 1], NaN and infinity included, throws invalid_argument with this fixed
// message.
TEST(Mix, RejectsOutOfRangeFactor) {
    for (float t : {1.0001f, -0.1f, kNaN, kInf}) {
        try {
            veltrin::ui::mix(0, 0xFFFFFFFF, t);
            ADD_FAILURE() << "accepted t=" << t;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Color interpolation");
        }
    }
}

// Returns the validate() message, or an empty string when the theme passes.
std::string validation_error(const Theme& theme) {
    try {
        theme.validate();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "";
}

TEST(Theme, DefaultsAndPresetsAreValid) {
    EXPECT_EQ(validation_error(Theme{}), "");
    EXPECT_EQ(validation_error(Theme::light()), "");
    EXPECT_EQ(validation_error(Theme::liquid()), "");
    EXPECT_EQ(validation_error(Theme::normal()), "");
    EXPECT_FALSE(Theme::light().dark);
    EXPECT_EQ(Theme::light().surface, 0xFFFAFAFAu);
    EXPECT_FLOAT_EQ(Theme::liquid().refraction, 30);
    EXPECT_FLOAT_EQ(Theme::normal().tint, 1);
    EXPECT_EQ(Theme::normal().font, "Segoe UI");
}

// Each case edits a default theme and expects the error to name one field; the blur case also sets
// a bad sigma, so blur must be checked before sigma.
TEST(Theme, ValidateNamesFirstBadField) {
    struct Case {
        void (*edit)(Theme&);
        const char* expected;
    };
    const Case cases[] = {
        {[](Theme& t) { t.blur = 1.5f, t.sigma = 40; }, "blur"},
        {[](Theme& t) { t.sigma = 32.5f; }, "sigma"},
        {[](Theme& t) { t.refraction = kNaN; }, "refraction"},
        {[](Theme& t) { t.shine = 1.6f; }, "shine"},
        {[](Theme& t) { t.dispersion = -0.1f; }, "dispersion"},
        {[](Theme& t) { t.tint = kInf; }, "tint"},
        {[](Theme& t) { t.surface_opacity = 2; }, "surface_opacity"},
        {[](Theme& t) { t.text_contrast = 0.4f; }, "text_contrast"},
        {[](Theme& t) { t.corner_smoothing = 1.1f; }, "corner_smoothing"},
        {[](Theme& t) { t.radius = kInf; }, "radius"},
        {[](Theme& t) { t.panel_radius = 5000; }, "panel_radius"},
        {[](Theme& t) { t.font_size = 0.5f; }, "font_size"},
        {[](Theme& t) { t.antialiasing = static_cast<veltrin::ui::Antialiasing>(3); },
         "antialiasing"},
        // Boundaries and negative zero pass.
        {[](Theme& t) {
             // These values sit exactly on the allowed limits and must still pass.
             t.sigma = 32, t.refraction = 30, t.shine = 1.5f, t.font_size = 256;
             t.text_contrast = 0.5f, t.blur = -0.0f;
         },
         ""},
    };
    for (const Case& c : cases) {
        Theme t;
        c.edit(t);
        EXPECT_EQ(validation_error(t), c.expected);
    }
}

// The pointer starts at (-1, -1), off any widget; an Event defaults to one click, and focus_out
// must keep the value 7.
TEST(Input, DefaultsAreIdle) {
    const veltrin::ui::Input in;
    EXPECT_EQ(in.pointer.x, -1);
    EXPECT_EQ(in.pointer.y, -1);
    EXPECT_FALSE(in.pointer_down || in.pointer_pressed || in.pointer_released || in.cancel ||
                 in.shift || in.ctrl || in.alt || in.copy || in.tab);
    EXPECT_EQ(in.key, 0);
    EXPECT_EQ(in.wheel, 0);
    EXPECT_TRUE(in.text.empty() && in.paste.empty());

    const veltrin::ui::Event ev;
    EXPECT_EQ(ev.clicks, 1);
    EXPECT_FALSE(ev.handled);
    EXPECT_EQ(ev.input.pointer.x, -1);
    EXPECT_EQ(static_cast<int>(veltrin::ui::Event::Kind::focus_out), 7);
}

}  // namespace
