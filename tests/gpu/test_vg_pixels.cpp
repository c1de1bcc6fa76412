// Pixels drawn through vg_submit and vg_background, compared with the drawing formulas evaluated
// here: coverage of rounded rectangles, strokes, rings, arcs and lines, the colour plane, the
// antialiasing modes, the logical-to-pixel scale, per-item clip rectangles, premultiplied
// blending, the background in time and space, and glass over a refreshed backdrop.
//
// Every frame a test reads is kept; when the test fails, the frames are written as PAM files to
// the test output directory (<suite>_<test>_<frame>.pam) so a reader can look at them.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "gl_harness.hpp"
#include "veltrin/ui/canvas.hpp"
#include "veltrin/ui/vg.h"

namespace {

using veltrin::test::Framebuffer;
using veltrin::test::GlContext;
using veltrin::test::read_rgba;
using veltrin::test::Rgba;
using veltrin::ui::Command;
namespace slot = veltrin::ui::slot;
namespace kind = veltrin::ui::command_kind;

constexpr int kSize = 64;
constexpr float kCircleHandle = 0.55228475f;

// ---- Items ---------------------------------------------------------------------------------

// Opaque white over (x, y, w, h), analytic antialiasing, circular corners of radius 0, clipped
// to a rectangle far larger than any target.
Command item(int k, float x, float y, float w, float h) {
    Command c{};
    c[slot::kind] = static_cast<float>(k);
    c[slot::x] = x;
    c[slot::y] = y;
    c[slot::w] = w;
    c[slot::h] = h;
    c[slot::red] = c[slot::green] = c[slot::blue] = c[slot::alpha] = 1;
    c[slot::clip_x] = c[slot::clip_y] = -1000;
    c[slot::clip_w] = c[slot::clip_h] = 4000;
    c[slot::antialiasing] = 1;
    for (int i = 0; i < 4; ++i)
        c[slot::corner_handle + i] = kCircleHandle;
    return c;
}

Command rounded_rect(float x, float y, float w, float h, float radius, bool cubic = false) {
    Command c = item(kind::rounded_rect, x, y, w, h);
    c[slot::radius] = radius;
    for (int i = 0; i < 4; ++i)
        c[slot::corner_radius + i] = radius;
    c[slot::cubic] = cubic ? 1.0f : 0.0f;
    return c;
}

Command ring(float x, float y, float size, float thickness, float progress, float start) {
    Command c = item(kind::ring, x, y, size, size);
    c[slot::thickness] = thickness;
    c[slot::progress] = progress;
    c[slot::start] = start;
    return c;
}

Command line(float x0, float y0, float x1, float y1, float thickness) {
    Command c = item(kind::line, x0, y0, x1 - x0, y1 - y0);
    c[slot::thickness] = thickness;
    return c;
}

Command with_mode(Command c, float mode) {
    c[slot::antialiasing] = mode;
    return c;
}

// ---- Expected values -----------------------------------------------------------------------

std::uint8_t byte(double value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

Rgba grey(double coverage) {
    const std::uint8_t b = byte(coverage);
    return {b, b, b, b};
}

int channel_difference(const Rgba& a, const Rgba& b) {
    return std::max(
        {std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
}

// A signed distance in logical pixels (positive outside) and the unit outward normal.
struct Field {
    double d;
    double nx;
    double ny;
};

// Analytic coverage: the distance over the field's screen-space gradient, which for a field
// of unit normal n is |n.x| + |n.y| logical pixels per pixel divided by the scale.
double analytic_coverage(const Field& f, double scale = 1) {
    const double width = std::max((std::abs(f.nx) + std::abs(f.ny)) / scale, 1e-5);
    return std::clamp(0.5 - f.d / width, 0.0, 1.0);
}

// A rounded box with four equal circular corners (radius clamped to the shorter half side).
Field rounded_box(double px, double py, double x, double y, double w, double h, double radius) {
    const double hx = w / 2, hy = h / 2;
    const double lx = px - x - hx, ly = py - y - hy;
    const double r = std::clamp(radius, 0.0, std::min(hx, hy));
    const double qx = std::abs(lx) - hx + r, qy = std::abs(ly) - hy + r;
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    const double outside = std::hypot(ox, oy);
    const double d = outside + std::min(std::max(qx, qy), 0.0) - r;
    if (outside * outside > 1e-9) return {d, ox / outside, oy / outside};
    return qx > qy ? Field{d, 1, 0} : Field{d, 0, 1};
}

// Distance to a segment minus half a width: a capsule.
Field capsule(double px, double py, double ax, double ay, double bx, double by, double width) {
    const double vx = bx - ax, vy = by - ay;
    const double t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    const double ex = px - (ax + t * vx), ey = py - (ay + t * vy);
    const double length = std::hypot(ex, ey);
    return {length - width / 2, length > 0 ? ex / length : 1, length > 0 ? ey / length : 0};
}

// Rings, arcs and lines take their gradient from the screen derivatives of the distance
// itself. The rasteriser forms those within 2 x 2 pixel quads (differences along the pixel's
// own row and column of the quad), so the expectation does the same at pixel centres.
// Quads are aligned identically top-down and bottom-up because every target height is even.
using Distance = std::function<double(double x, double y)>;

double quad_coverage(const Distance& d, int x, int y, double scale = 1) {
    auto at = [&](int px, int py) { return d((px + 0.5) / scale, (py + 0.5) / scale); };
    const int left = x & ~1, top = y & ~1;
    const double dx = at(left + 1, y) - at(left, y);
    const double dy = at(x, top + 1) - at(x, top);
    const double width = std::max(std::abs(dx) + std::abs(dy), 1e-5);
    return std::clamp(0.5 - at(x, y) / width, 0.0, 1.0);
}

// GLSL's mod: the result has the divisor's sign.
double glsl_mod(double x, double y) {
    return x - y * std::floor(x / y);
}

constexpr double kTau = 6.2831853;

// The ring or arc of an item at (x, y, size, size): a circle of radius size/2 - thickness/2 - 1
// thickened by the thickness; a partial sweep clockwise from twelve o'clock with round caps.
Distance ring_distance(double x, double y, double size, double thickness, double progress,
                       double start) {
    return [=](double px, double py) {
        const double cx = px - (x + size / 2), cy = py - (y + size / 2);
        const double r = size / 2 - thickness / 2 - 1;
        double d = std::abs(std::hypot(cx, cy) - r) - thickness / 2;
        if (progress < 0.9999) {
            const double angle = glsl_mod(std::atan2(cx, -cy) / kTau - start + 2, 1);
            if (angle > progress) {
                const double f0 = kTau * start, f1 = kTau * (start + progress);
                const double e0 = std::hypot(cx - std::sin(f0) * r, cy + std::cos(f0) * r);
                const double e1 = std::hypot(cx - std::sin(f1) * r, cy + std::cos(f1) * r);
                d = std::min(e0, e1) - thickness / 2;
            }
        }
        return d;
    };
}

Distance line_distance(double x0, double y0, double x1, double y1, double thickness) {
    return [=](double px, double py) { return capsule(px, py, x0, y0, x1, y1, thickness).d; };
}

// ---- Frames --------------------------------------------------------------------------------

// Pixels top row first.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;

    const Rgba& at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

struct Worst {
    int difference = 0;
    int x = 0;
    int y = 0;
};

// The largest channel difference from the expectation over the whole frame, and where.
Worst compare(const Frame& frame, const std::function<Rgba(int x, int y)>& expected) {
    Worst worst;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const int difference = channel_difference(frame.at(x, y), expected(x, y));
            if (difference > worst.difference) worst = {difference, x, y};
        }
    }
    return worst;
}

std::ostream& operator<<(std::ostream& out, const Worst& w) {
    return out << "worst difference " << w.difference << " at (" << w.x << ", " << w.y << ")";
}

std::string text(const Rgba& p) {
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) +
           ", " + std::to_string(p.a) + ")";
}

// Where the shape is drawn, and what the target shows before.
struct Target {
    int width = kSize;
    int height = kSize;
    float view_width = kSize;
    float view_height = kSize;
    float sigma = 0;
    float clear[4] = {0, 0, 0, 0};
};

void write_frames(const std::vector<std::pair<std::string, Frame>>& frames) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::create_directories(VELTRIN_TEST_OUTPUT);
    for (const auto& [label, frame] : frames) {
        const std::string path = std::string(VELTRIN_TEST_OUTPUT) + "/" + test->test_suite_name() +
                                 "_" + test->name() + "_" + label + ".pam";
        veltrin::test::write_pam(path, frame.pixels, frame.width, frame.height);
        std::printf("frame written to %s\n", path.c_str());
    }
}

// The core opened on a 64 x 64 pbuffer context; items are drawn into framebuffer objects.
class Pixels : public ::testing::Test {
  protected:
    void SetUp() override {
        vg_clear_error();
        ASSERT_EQ(vg_open(veltrin_shaders), 1) << vg_error();
    }
    void TearDown() override {
        if (HasFailure()) write_frames(frames_);
        vg_close();
    }

    // Clears a fresh framebuffer, submits each batch in turn and reads the result back.
    Frame draw_batches(const std::string& label, const std::vector<std::vector<Command>>& batches,
                       const Target& target = {}) {
        Framebuffer fbo(target.width, target.height);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo.fbo);
        glClearColor(target.clear[0], target.clear[1], target.clear[2], target.clear[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        for (const std::vector<Command>& items : batches) {
            vg_clear_error();
            vg_submit(items[0].values, static_cast<int32_t>(items.size() * slot::count),
                      static_cast<int32_t>(items.size()), fbo.fbo, GL_COLOR_ATTACHMENT0,
                      target.width, target.height, target.view_width, target.view_height,
                      target.sigma, 0, 0);
            EXPECT_STREQ(vg_error(), "") << label;
        }
        Frame frame{target.width, target.height,
                    read_rgba(fbo.fbo, GL_COLOR_ATTACHMENT0, target.width, target.height)};
        frames_.emplace_back(label, frame);
        return frame;
    }

    Frame draw(const std::string& label, const std::vector<Command>& items,
               const Target& target = {}) {
        return draw_batches(label, {items}, target);
    }

    GlContext context_{kSize, kSize};
    std::vector<std::pair<std::string, Frame>> frames_;
};

// ---- Rounded rectangles --------------------------------------------------------------------

// Each shape is compared at every pixel with coverage computed from its own distance field.
TEST_F(Pixels, FilledRoundedRectanglesMatchTheirDistanceFields) {
    struct Case {
        const char* label;
        Command item;
        std::function<Field(double x, double y)> field;
    };
    const Case cases[] = {
        // Straight sides on pixel boundaries: every pixel is fully in or fully out.
        {"square_cubic_radius_0", rounded_rect(8, 8, 20, 12, 0, true),
         [](double x, double y) { return rounded_box(x, y, 8, 8, 20, 12, 0); }},
        // Radius 50 on a 40 x 20 box is clamped to 10: a capsule between (20, 30) and (40, 30).
        {"capsule_radius_50", rounded_rect(10, 20, 40, 20, 50),
         [](double x, double y) { return capsule(x, y, 20, 30, 40, 30, 20); }},
        {"off_grid_radius_9", rounded_rect(6.3f, 9.7f, 47.2f, 38.6f, 9),
         [](double x, double y) { return rounded_box(x, y, 6.3, 9.7, 47.2, 38.6, 9); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Frame frame = draw(c.label, {c.item});
        const Worst worst = compare(frame, [&](int x, int y) {
            return grey(analytic_coverage(c.field(x + 0.5, y + 0.5)));
        });
        EXPECT_LE(worst.difference, 2) << worst;
    }

    // The square's corner pixel is fully covered and its diagonal neighbour outside is empty.
    const Frame square = frames_[0].second;
    EXPECT_EQ(square.at(8, 8).a, 255);
    EXPECT_EQ(square.at(27, 19).a, 255);
    EXPECT_EQ(square.at(7, 7).a, 0);
    EXPECT_EQ(square.at(28, 20).a, 0);
    EXPECT_EQ(square.at(7, 8).a, 0);
    // The capsule's ends are round: the pixel at the box's corner is empty, the middle of its
    // left end is covered.
    const Frame capsule_frame = frames_[1].second;
    EXPECT_EQ(capsule_frame.at(10, 20).a, 0);
    EXPECT_EQ(capsule_frame.at(11, 29).a, 255);
}

// A stroke lies inside the contour: its outer edge is the fill's edge, and nothing is drawn
// deeper inside than its width.
TEST_F(Pixels, StrokeOuterEdgeIsTheFillsEdge) {
    constexpr float kWidth = 3;
    const Command fill = rounded_rect(6.3f, 9.7f, 47.2f, 38.6f, 9);
    Command stroke = fill;
    stroke[slot::thickness] = kWidth;
    const Frame filled = draw("fill", {fill});
    const Frame stroked = draw("stroke", {stroke});

    int edge_pixels = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const Field f = rounded_box(x + 0.5, y + 0.5, 6.3, 9.7, 47.2, 38.6, 9);
            if (f.d >= -kWidth / 2) {
                ASSERT_LE(channel_difference(stroked.at(x, y), filled.at(x, y)), 1)
                    << "outer edge at (" << x << ", " << y << ")";
                edge_pixels += filled.at(x, y).a > 0 && filled.at(x, y).a < 255;
            } else if (f.d < -kWidth - 1) {
                ASSERT_EQ(stroked.at(x, y).a, 0) << "inside at (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_GT(edge_pixels, 50) << "the fill has an antialiased rim";

    const Worst worst = compare(stroked, [&](int x, int y) {
        Field f = rounded_box(x + 0.5, y + 0.5, 6.3, 9.7, 47.2, 38.6, 9);
        f.d = std::abs(f.d + kWidth / 2) - kWidth / 2;
        return grey(analytic_coverage(f));
    });
    EXPECT_LE(worst.difference, 2) << worst;
}

// ---- Antialiasing modes --------------------------------------------------------------------

// Mode 0 leaves only fully covered and empty pixels; mode 1 blends the same curved edges.
TEST_F(Pixels, AntialiasingModeZeroGivesHardEdges) {
    struct Case {
        const char* label;
        std::function<std::vector<Command>(float mode)> items;
    };
    const Case cases[] = {
        {"rounded_rect",
         [](float mode) {
             return std::vector{with_mode(rounded_rect(6.3f, 9.7f, 47, 38, 14), mode)};
         }},
        {"ring", [](float mode) { return std::vector{with_mode(ring(8, 8, 48, 7, 1, 0), mode)}; }},
        {"arc",
         [](float mode) { return std::vector{with_mode(ring(8, 8, 48, 7, 0.3f, 0.1f), mode)}; }},
        {"line", [](float mode) { return std::vector{with_mode(line(9, 7.5f, 51, 49, 5), mode)}; }},
        // The fill's own edges lie on the frame's border, so only the clip can soften pixels.
        {"shaped_clip",
         [](float mode) {
             Command push = with_mode(rounded_rect(5.5f, 7.25f, 50, 44, 18), mode);
             push[slot::kind] = kind::push_clip;
             return std::vector{push, with_mode(rounded_rect(0, 0, kSize, kSize, 0), 1),
                                item(kind::pop_clip, 0, 0, 0, 0)};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Frame hard = draw(std::string(c.label) + "_mode_0", c.items(0));
        const Frame soft = draw(std::string(c.label) + "_mode_1", c.items(1));
        int hard_covered = 0, hard_partial = 0, soft_partial = 0;
        for (const Rgba& p : hard.pixels) {
            hard_covered += p.a == 255;
            hard_partial += p.a > 0 && p.a < 255;
        }
        for (const Rgba& p : soft.pixels)
            soft_partial += p.a > 0 && p.a < 255;
        EXPECT_EQ(hard_partial, 0);
        EXPECT_GT(hard_covered, 100);
        EXPECT_GT(soft_partial, 40);
    }
}

// ---- Rings, arcs and lines -----------------------------------------------------------------

TEST_F(Pixels, RingsAndArcsFollowTheirSweep) {
    struct Case {
        const char* label;
        float progress;
        float start;
    };
    const Case cases[] = {
        {"full", 1, 0},
        {"nearly_full", 0.99995f, 0.3f},  // above 0.9999 counts as full: no caps, no gap
        {"beyond_full", 1.5f, 0},
        {"right_half", 0.5f, 0},
        {"quarter_from_three", 0.25f, 0.25f},
    };
    constexpr float kThick = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Frame frame = draw(c.label, {ring(12, 12, 40, kThick, c.progress, c.start)});
        const Distance d = ring_distance(12, 12, 40, kThick, c.progress, c.start);
        const Worst worst =
            compare(frame, [&](int x, int y) { return grey(quad_coverage(d, x, y)); });
        EXPECT_LE(worst.difference, 2) << worst;
    }

    // Centre (32, 32), centre line radius 40/2 - 3 - 1 = 16, half width 3.
    const Frame& full = frames_[0].second;
    for (std::size_t i = 1; i < 3; ++i) {
        const Frame& same = frames_[i].second;
        EXPECT_LE(compare(same, [&](int x, int y) { return full.at(x, y); }).difference, 0)
            << frames_[i].first;
    }
    const Frame& half = frames_[3].second;
    EXPECT_EQ(half.at(48, 32).a, 255) << "three o'clock is in the right half";
    EXPECT_EQ(half.at(15, 32).a, 0) << "nine o'clock is not";
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < 27; ++x)
            ASSERT_EQ(half.at(x, y).a, 0) << "left of the caps at (" << x << ", " << y << ")";
        for (int x = 33; x < kSize; ++x)
            ASSERT_EQ(half.at(x, y).a, full.at(x, y).a)
                << "right half at (" << x << ", " << y << ")";
    }
    // Round caps: centre (30.5, 15.5) lies 1.58 from the end point (32, 16) at twelve o'clock.
    EXPECT_EQ(half.at(30, 15).a, 255);
    EXPECT_EQ(half.at(30, 48).a, 255);
    EXPECT_EQ(half.at(27, 15).a, 0);

    const Frame empty = draw("empty", {ring(12, 12, 40, kThick, 0, 0.25f)});
    for (const Rgba& p : empty.pixels)
        ASSERT_EQ(p.a, 0) << "an arc of fraction 0 draws nothing";
}

// A line is a capsule: its round caps reach half the width beyond each end point.
TEST_F(Pixels, LinesHaveRoundCapsOfHalfTheirWidth) {
    struct Case {
        const char* label;
        float x0, y0, x1, y1, width;
    };
    const Case cases[] = {
        {"horizontal", 16, 32, 48, 32, 8},
        {"diagonal", 10.5f, 50.25f, 52, 12, 5},
        {"upward_left", 50, 40, 14, 20.5f, 3},
        {"hairline", 6, 6, 58, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Frame frame = draw(c.label, {line(c.x0, c.y0, c.x1, c.y1, c.width)});
        const Distance d = line_distance(c.x0, c.y0, c.x1, c.y1, c.width);
        const Worst worst =
            compare(frame, [&](int x, int y) { return grey(quad_coverage(d, x, y)); });
        EXPECT_LE(worst.difference, 2) << worst;
    }
    // The horizontal line ends at x = 16 and 48 on rows 31 and 32; half its width is 4.
    const Frame& horizontal = frames_[0].second;
    for (int y : {31, 32}) {
        EXPECT_EQ(horizontal.at(50, y).a, 255) << "2.5 beyond the end";
        EXPECT_EQ(horizontal.at(13, y).a, 255) << "2.5 before the start";
        // Half a pixel past half the width is still inside the antialiased rim; one and a half
        // pixels past it is outside.
        EXPECT_EQ(horizontal.at(53, y).a, 0) << "5.5 beyond the end";
        EXPECT_EQ(horizontal.at(10, y).a, 0) << "5.5 before the start";
    }
    EXPECT_EQ(horizontal.at(32, 27).a, 0);
    EXPECT_EQ(horizontal.at(32, 28).a, 255);
}

// ---- Colour plane --------------------------------------------------------------------------

// Saturation grows left to right, value falls top to bottom; the output is premultiplied by
// the ink's alpha.
TEST_F(Pixels, ColourPlaneCornersAndPremultipliedAlpha) {
    constexpr double kHue = 0.6;  // pure hue (0, 0.4, 1)
    constexpr double kAlpha = 0.5;
    Command plane = item(kind::color_plane, 8, 8, 48, 48);
    plane[slot::progress] = static_cast<float>(kHue);
    plane[slot::alpha] = static_cast<float>(kAlpha);
    const Frame frame = draw("plane", {plane});

    auto hsv = [](double h, double s, double v, double offset) {
        const double pure = std::clamp(std::abs(glsl_mod(6 * h + offset, 6) - 3) - 1, 0.0, 1.0);
        return v * (1 + (pure - 1) * s);
    };
    const Worst worst = compare(frame, [&](int x, int y) -> Rgba {
        if (x < 8 || x >= 56 || y < 8 || y >= 56) return {0, 0, 0, 0};
        const double s = (x - 8 + 0.5) / 48, v = 1 - (y - 8 + 0.5) / 48;
        return {byte(hsv(kHue, s, v, 0) * kAlpha), byte(hsv(kHue, s, v, 4) * kAlpha),
                byte(hsv(kHue, s, v, 2) * kAlpha), byte(kAlpha)};
    });
    EXPECT_LE(worst.difference, 2) << worst;

    // Corner pixels sit half a pixel inside the corners: within 1/96 of the corner's colour,
    // which is under 2 levels at half alpha.
    struct Corner {
        const char* label;
        int x, y;
        Rgba colour;
    };
    const Corner corners[] = {
        {"top-left white", 8, 8, {128, 128, 128, 128}},
        {"top-right pure hue", 55, 8, {0, 51, 128, 128}},
        {"bottom-left black", 8, 55, {0, 0, 0, 128}},
        {"bottom-right black", 55, 55, {0, 0, 0, 128}},
    };
    for (const Corner& c : corners) {
        EXPECT_LE(channel_difference(frame.at(c.x, c.y), c.colour), 3)
            << c.label << ": " << text(frame.at(c.x, c.y));
    }
}

// ---- Scale, clips and blending -------------------------------------------------------------

// A 128 x 128 framebuffer showing 64 x 64 logical pixels: items land at twice their
// coordinates, their edges are twice as sharp, and the clip rectangle scales with them.
TEST_F(Pixels, ScaleFactorDoublesPlacementAndClip) {
    Target target;
    target.width = target.height = 2 * kSize;
    const Command square = rounded_rect(8, 8, 16, 16, 0);
    const Command circle = rounded_rect(36.25f, 6.5f, 20, 20, 10);
    Command clipped = rounded_rect(0, 36, kSize, 28, 0);
    clipped[slot::clip_x] = 10.25f;  // 20.5 pixels: the scissor widens to whole pixels
    clipped[slot::clip_y] = 40;
    clipped[slot::clip_w] = 20;
    clipped[slot::clip_h] = 10.5f;
    const Frame frame = draw("scaled", {square, circle, clipped}, target);

    const Worst worst = compare(frame, [&](int x, int y) {
        if (x >= 16 && x < 48 && y >= 16 && y < 48) return grey(1);
        if (x >= 20 && x <= 60 && y >= 80 && y <= 100) return grey(1);
        return grey(analytic_coverage(
            rounded_box((x + 0.5) / 2, (y + 0.5) / 2, 36.25, 6.5, 20, 20, 10), 2));
    });
    EXPECT_LE(worst.difference, 2) << worst;
}

// The scissor covers every pixel the clip rectangle touches, and nothing else.
TEST_F(Pixels, ClipRectangleCropsAtPixelBoundaries) {
    struct Case {
        const char* label;
        float x, y, w, h;
        int left, top, right, bottom;  // inclusive pixel range expected to be drawn
    };
    const Case cases[] = {
        {"whole_pixels", 10, 12, 20, 9, 10, 12, 29, 20},
        {"fractions_round_outward", 10.5f, 12.25f, 5.5f, 3.5f, 10, 12, 15, 15},
        {"past_top_left", -5, -5, 20, 10, 0, 0, 14, 4},
        {"past_bottom_right", 60, 61, 10, 10, 60, 61, 63, 63},
        {"one_pixel", 31, 7, 1, 1, 31, 7, 31, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Command fill = rounded_rect(0, 0, kSize, kSize, 0);
        fill[slot::clip_x] = c.x;
        fill[slot::clip_y] = c.y;
        fill[slot::clip_w] = c.w;
        fill[slot::clip_h] = c.h;
        const Frame frame = draw(c.label, {fill});
        const Worst worst = compare(frame, [&](int x, int y) {
            return grey(x >= c.left && x <= c.right && y >= c.top && y <= c.bottom ? 1 : 0);
        });
        EXPECT_EQ(worst.difference, 0) << worst;
    }
}

// Premultiplied blending: source + destination * (1 - source alpha).
TEST_F(Pixels, TranslucentInkBlendsPremultiplied) {
    struct Case {
        const char* label;
        float clear[4];
        float ink[4];
        Rgba expected;
    };
    const Case cases[] = {
        {"half_red_over_blue", {0, 0, 1, 1}, {1, 0, 0, 0.5f}, {128, 0, 128, 255}},
        {"half_red_over_nothing", {0, 0, 0, 0}, {1, 0, 0, 0.5f}, {128, 0, 0, 128}},
        {"quarter_white_over_grey", {0.4f, 0.4f, 0.4f, 1}, {1, 1, 1, 0.25f}, {140, 140, 140, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Target target;
        std::copy(std::begin(c.clear), std::end(c.clear), target.clear);
        Command fill = rounded_rect(0, 0, kSize, kSize, 0);
        std::copy(std::begin(c.ink), std::end(c.ink), fill.values + slot::red);
        const Frame frame = draw(c.label, {fill}, target);
        const Worst worst = compare(frame, [&](int, int) { return c.expected; });
        EXPECT_LE(worst.difference, 1) << worst << ": " << text(frame.at(worst.x, worst.y));
    }
}

// ---- Glass over a refreshed backdrop -------------------------------------------------------

// Glass samples the capture taken at the start of the batch, or at the latest backdrop
// refresh. A red left half drawn before the glass in the same batch shows through only after
// a refresh; drawn in an earlier batch, it is in the first capture already.
TEST_F(Pixels, GlassSeesItemsBeforeTheLatestBackdropRefresh) {
    const Command red = [] {
        Command c = rounded_rect(0, 0, 32, kSize, 0);
        c[slot::green] = c[slot::blue] = 0;
        return c;
    }();
    const Command refresh = item(kind::backdrop, 0, 0, 0, 0);
    // Neutral glass: no refraction, dispersion, shine or tint; it shows the backdrop as it is.
    auto glass = [](float blur) {
        Command c = item(kind::glass, 0, 0, kSize, kSize);
        c[slot::blur] = blur;
        return c;
    };
    struct Case {
        const char* label;
        std::vector<std::vector<Command>> batches;
        float sigma;
        int deep_red;            // red at (8, 32), 24 pixels inside the red half
        int near_min, near_max;  // red at (34, 32), 2 pixels right of it
    };
    const Case cases[] = {
        {"same_batch_no_refresh", {{red, glass(0)}}, 0, 0, 0, 0},
        {"same_batch_refresh", {{red, refresh, glass(0)}}, 0, 255, 0, 0},
        {"earlier_batch", {{red}, {glass(0)}}, 0, 255, 0, 0},
        // The blurred refresh: 4 pixels of sigma spread red a few pixels into the black half
        // (how far depends on the half-size copy, so only a wide range is asserted there).
        {"same_batch_refresh_blurred", {{red, refresh, glass(1)}}, 4, 255, 30, 225},
        {"same_batch_no_refresh_blurred", {{red, glass(1)}}, 4, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Target target;
        target.sigma = c.sigma;
        target.clear[3] = 1;  // opaque black
        const Frame frame = draw_batches(c.label, c.batches, target);
        const Rgba deep = frame.at(8, 32), nearby = frame.at(34, 32);
        EXPECT_LE(channel_difference(deep, {static_cast<std::uint8_t>(c.deep_red), 0, 0, 255}), 2)
            << text(deep);
        EXPECT_GE(nearby.r, c.near_min) << text(nearby);
        EXPECT_LE(nearby.r, c.near_max + 2) << text(nearby);
        EXPECT_LE(channel_difference(frame.at(56, 32), {0, 0, 0, 255}), 2)
            << text(frame.at(56, 32));
    }
}

// ---- Background ----------------------------------------------------------------------------

constexpr int kBackgroundWidth = 160;
constexpr int kBackgroundHeight = 100;
constexpr std::uint32_t kColour = 0xFF0D1A4D;  // alpha is ignored
constexpr std::uint32_t kAccent = 0x00F2B333;

// The background formula at pixel centre (x, y), bottom-up, for the dark palette.
Rgba background_pixel(int x, int y, double time, bool grid) {
    const double px = (x + 0.5) / kBackgroundWidth, py = (y + 0.5) / kBackgroundHeight;
    const double wave = std::sin(3.8 * px + 2.1 * py + 0.065 * time) * 0.16 + 0.48;
    const double fold = std::exp(-std::pow((py - wave) * 9, 2));
    const double roll =
        std::exp(-std::pow((py - (0.27 + 0.21 * std::sin(3.2 * px - 0.045 * time))) * 16, 2));
    double base = 0.095 + 0.11 * py + 0.045 * px + 0.14 * fold - 0.045 * roll;
    if (grid) {
        auto distance = [](double pixels) {
            const double f = pixels / 34 - 0.5;
            return std::abs(f - std::floor(f) - 0.5) * 34;
        };
        const double q = std::min(distance(x + 0.5), distance(y + 0.5));
        const double t = std::clamp((q - 0.45) / 0.8, 0.0, 1.0);
        base += (0.55 - base) * 0.40 * (1 - t * t * (3 - 2 * t));
    }
    const double shade = std::clamp((base - 0.07) / 0.34, 0.0, 1.0);
    auto mix = [&](int shift) {
        const double from = ((kColour >> shift) & 0xFF) / 255.0;
        const double to = ((kAccent >> shift) & 0xFF) / 255.0;
        return byte(from + (to - from) * shade);
    };
    return {mix(16), mix(8), mix(0), 255};
}

// The background is drawn into the default framebuffer's back buffer: a pbuffer of its own size.
class BackgroundPixels : public ::testing::Test {
  protected:
    void SetUp() override {
        vg_clear_error();
        ASSERT_EQ(vg_open(veltrin_shaders), 1) << vg_error();
    }
    void TearDown() override {
        if (HasFailure()) write_frames(frames_);
        vg_close();
    }

    // The back buffer bottom row first, as vg_read_pixels gives it: rows are window rows.
    Frame background(const std::string& label, float time, bool grid) {
        vg_clear_error();
        vg_background(kBackgroundWidth, kBackgroundHeight, time, grid ? 1 : 0, 0, kColour, kAccent);
        Frame frame{kBackgroundWidth, kBackgroundHeight,
                    std::vector<Rgba>(kBackgroundWidth * kBackgroundHeight)};
        vg_read_pixels(kBackgroundWidth, kBackgroundHeight, frame.pixels.data(),
                       static_cast<int32_t>(frame.pixels.size() * sizeof(Rgba)));
        EXPECT_STREQ(vg_error(), "") << label;
        Frame top_first = frame;
        for (int y = 0; y < frame.height; ++y) {
            std::copy_n(
                &frame.at(0, y), frame.width,
                &top_first.pixels[static_cast<std::size_t>((frame.height - 1 - y) * frame.width)]);
        }
        frames_.emplace_back(label, top_first);
        return frame;
    }

    GlContext context_{kBackgroundWidth, kBackgroundHeight};
    std::vector<std::pair<std::string, Frame>> frames_;
};

// Time enters the picture unwrapped: after hours of running, the frame is still the formula's,
// and a hundredth of a second changes it by at most a rounding step.
TEST_F(BackgroundPixels, ContinuousAtLargeTimes) {
    constexpr float kLate = 1e4f;
    const Frame late = background("late", kLate, true);
    const Frame next = background("next", kLate + 0.01f, true);
    // The driver's single-precision sin() of arguments near 650 carries an error of a few
    // 1e-5, which the fold's steep exponential can turn into one more level.
    const Worst formula =
        compare(late, [&](int x, int y) { return background_pixel(x, y, kLate, true); });
    EXPECT_LE(formula.difference, 3) << formula;
    const Worst step = compare(next, [&](int x, int y) { return late.at(x, y); });
    EXPECT_LE(step.difference, 1) << step;

    // A time an hour away gives a different picture: time is not ignored.
    const Frame other = background("hour_later", kLate + 3600, true);
    EXPECT_GT(compare(other, [&](int x, int y) { return late.at(x, y); }).difference, 20);
}

// Grid lines fall on every 34th pixel boundary of the framebuffer, in both directions: the
// pixels on either side of a line (and the first row and column) differ from the grid-free
// picture, all others not at all.
TEST_F(BackgroundPixels, GridLinesAre34PixelsApart) {
    const Frame plain = background("plain", 5, false);
    const Frame grid = background("grid", 5, true);
    auto near_line = [](int i) { return i == 0 || (i + 1) % 34 == 0 || i % 34 == 0; };
    for (int y = 0; y < kBackgroundHeight; ++y) {
        for (int x = 0; x < kBackgroundWidth; ++x) {
            const bool on_line = near_line(x) || near_line(y);
            const int difference = channel_difference(plain.at(x, y), grid.at(x, y));
            if (on_line) {
                ASSERT_GT(difference, 10) << "line pixel (" << x << ", " << y << ")";
            } else {
                ASSERT_EQ(difference, 0) << "between lines (" << x << ", " << y << ")";
            }
        }
    }
}

}  // namespace
