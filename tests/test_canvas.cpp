/*
 * Tests Canvas, which records drawing calls as fixed-size Command records indexed by slot
 * constants. The fixture begins every frame at 800x600 with a default Theme. Drawing calls append
 * commands, while clip, push_clip and pop_clip move current_clip and clip_stack. The tests check
 * argument checks and their exact messages, the 65536 command and 32 shaped clip limits, the
 * values written into slots, and that a rejected call leaves the frame as it was.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "veltrin/ui/canvas.hpp"

namespace {

using namespace veltrin::ui;

// NaN and infinity exercise the finiteness checks, which must reject them even where a plain range
// comparison would let NaN through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class CanvasTest : public ::testing::Test {
  protected:
    Canvas canvas;
    void SetUp() override { canvas.begin(800, 600, Theme{}); }

    // Runs `call`, expects it to throw E with `message`, and checks nothing was appended.
    template <class E>
    void expect_rejected(const std::function<void()>& call, const char* message) {
        // Snapshots are taken before the call, so a rejection can be checked for side effects: no
        // command appended and the clip width unchanged.
        const std::size_t before = canvas.commands.size();
        const Rect clip = canvas.current_clip;
        try {
            call();
            // Reached only if the call returned normally. An exception of another type is not
            // caught here and fails the test on its own.
            ADD_FAILURE() << "no exception, expected " << message;
        } catch (const E& e) {
            // The message must match exactly, so changing a message text in Canvas breaks these
            // tests.
            EXPECT_STREQ(e.what(), message);
        }
        EXPECT_EQ(canvas.commands.size(), before) << message;
        EXPECT_EQ(canvas.current_clip.w, clip.w);
    }
};

TEST(CanvasBegin, ChecksSizeAndTheme) {
    Canvas c;
    // A fractional width (0.5) and a NaN height are both rejected as invalid_argument.
    EXPECT_THROW(c.begin(0.5f, 10, Theme{}), std::invalid_argument);
    EXPECT_THROW(c.begin(10, kNaN, Theme{}), std::invalid_argument);
    // This block has no ADD_FAILURE, so it checks the message only if 40000 is rejected. Together
    // with the accepted 32768 below, this brackets the size limit.
    try {
        c.begin(10, 40000, Theme{});
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "height");
    }
    Theme bad;
    bad.tint = 2;
    try {
        c.begin(10, 10, bad);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "tint");
    }
    c.begin(32768, 32768, Theme{});
    EXPECT_EQ(c.current_clip.w, 32768);
    EXPECT_EQ(c.current_clip.h, 32768);
    // A freshly begun canvas has no renderer, which is why text measurement later falls back to an
    // estimate.
    EXPECT_EQ(c.renderer, nullptr);
}

TEST_F(CanvasTest, BeginEmptiesTheFrame) {
    canvas.fill({0, 0, 10, 10}, 0xFFFFFFFF, 0);
    canvas.push_clip({0, 0, 10, 10}, 0);
    // begin on a frame that is in use must drop its commands and pushed clips, adopt the new
    // theme, and reset the clip to the new frame size.
    canvas.begin(400, 300, Theme::light());
    EXPECT_TRUE(canvas.commands.empty());
    EXPECT_TRUE(canvas.clip_stack.empty());
    EXPECT_EQ(canvas.current_clip.w, 400);
    EXPECT_FALSE(canvas.theme.dark);
}

TEST_F(CanvasTest, AddFillsTheRecord) {
    canvas.clip({10, 20, 30, 40});
    // Colour 0x80FF4000 unpacks as alpha 0x80 = 128, red 0xFF, green 0x40 = 64 and blue 0. Each
    // channel is divided by 255. The clip slots copy the clip set just before the call.
    const Command& c = canvas.add(7, {1, 2, 3, 4}, 0x80FF4000);
    EXPECT_EQ(c[slot::kind], 7);
    EXPECT_EQ(c[slot::x], 1);
    EXPECT_EQ(c[slot::h], 4);
    EXPECT_FLOAT_EQ(c[slot::red], 1);
    EXPECT_FLOAT_EQ(c[slot::green], 64 / 255.0f);
    EXPECT_FLOAT_EQ(c[slot::blue], 0);
    EXPECT_FLOAT_EQ(c[slot::alpha], 128 / 255.0f);
    EXPECT_EQ(c[slot::clip_x], 10);
    EXPECT_EQ(c[slot::clip_h], 40);
    EXPECT_EQ(c[slot::antialiasing], 2);
    EXPECT_FLOAT_EQ(c[slot::text_contrast], 1.05f);
    // Every slot from 46 to the end of the record must be zeroed by add.
    for (std::size_t i = 46; i < slot::count; ++i)
        EXPECT_EQ(c[i], 0);
}

TEST_F(CanvasTest, CommandLimit) {
    for (std::size_t i = 0; i < Canvas::kCommandLimit; ++i)
        canvas.add(1, {}, 0);
    // Once exactly kCommandLimit commands exist, each entry point (add, fill, backdrop) throws
    // length_error and appends nothing.
    expect_rejected<std::length_error>([&] { canvas.add(1, {}, 0); }, "65536 command limit");
    expect_rejected<std::length_error>(
        [&] {
            canvas.fill({0, 0, 1, 1}, 0, 0);
        },
        "65536 command limit");
    expect_rejected<std::length_error>([&] { canvas.backdrop(); }, "65536 command limit");
}

TEST_F(CanvasTest, ClipIsCutToTheFrame) {
    struct Case {
        Rect in, out;
    };
    // The clip is intersected with the 800x600 frame. {-10,-10,50,50} keeps its right edge at 40,
    // so it becomes {0,0,40,40}. {790,0,50,10} ends at 840, so it is cut to width 10. A rectangle
    // wholly outside keeps its origin with zero size.
    const Case cases[] = {
        {{-10, -10, 50, 50}, {0, 0, 40, 40}},
        {{790, 0, 50, 10}, {790, 0, 10, 10}},
        {{900, 700, 10, 10}, {900, 700, 0, 0}},
        {{5, 5, 0, 0}, {5, 5, 0, 0}},
    };
    for (const Case& c : cases) {
        canvas.clip(c.in);
        EXPECT_EQ(canvas.current_clip.x, c.out.x);
        EXPECT_EQ(canvas.current_clip.y, c.out.y);
        EXPECT_EQ(canvas.current_clip.w, c.out.w);
        EXPECT_EQ(canvas.current_clip.h, c.out.h);
    }
    // clip only changes current_clip. Unlike push_clip, it records no command.
    EXPECT_TRUE(canvas.commands.empty());
    expect_rejected<std::invalid_argument>(
        [&] {
            canvas.clip({0, 0, -1, 5});
        },
        "Invalid rectangle");
}

TEST_F(CanvasTest, ShapedClipsNestUpToTheLimit) {
    canvas.clip({1, 2, 300, 400});
    // Each push narrows the clip to x = i. This reaches the limit of 32 shaped clips, and the 33rd
    // push is refused.
    for (int i = 0; i < 32; ++i)
        canvas.push_clip({float(i), float(i), 500, 500}, 4);
    EXPECT_EQ(canvas.current_clip.x, 31);
    expect_rejected<std::length_error>(
        [&] {
            canvas.push_clip({0, 0, 10, 10}, 0);
        },
        "32 shaped clip limit");
    EXPECT_EQ(canvas.clip_stack.size(), 32u);
    // Popping all 32 restores the rectangle set by clip. One pop beyond that throws logic_error.
    for (int i = 0; i < 32; ++i)
        canvas.pop_clip();
    EXPECT_EQ(canvas.current_clip.x, 1);
    EXPECT_EQ(canvas.current_clip.w, 300);
    expect_rejected<std::logic_error>([&] { canvas.pop_clip(); }, "Clip stack underflow");

    // The first command is the first push, because clip appended nothing. The pop command carries
    // zero width and full alpha.
    const Command& push = canvas.commands.front();
    EXPECT_EQ(push[slot::kind], command_kind::push_clip);
    EXPECT_EQ(push[slot::radius], 4);
    const Command& pop = canvas.commands.back();
    EXPECT_EQ(pop[slot::kind], command_kind::pop_clip);
    EXPECT_EQ(pop[slot::w], 0);
    EXPECT_FLOAT_EQ(pop[slot::alpha], 1);
}

TEST_F(CanvasTest, FailedPushClipLeavesStackUnchanged) {
    // Validation runs before the stack is touched, so a bad radius or a NaN coordinate leaves
    // clip_stack empty.
    expect_rejected<std::invalid_argument>(
        [&] {
            canvas.push_clip({0, 0, 10, 10}, -1);
        },
        "corner radius");
    expect_rejected<std::invalid_argument>(
        [&] {
            canvas.push_clip({kNaN, 0, 10, 10}, 1);
        },
        "Invalid rectangle");
    EXPECT_TRUE(canvas.clip_stack.empty());
}

TEST_F(CanvasTest, RoundingSmoothsOnlyBelowHalfTheSide) {
    // On a 20x20 rect, radius 10 (half the side) and radius 0 are not smoothed; only radius 9 sets
    // the cubic flag.
    canvas.fill({0, 0, 20, 20}, 0xFFFFFFFF, 10);
    canvas.fill({0, 0, 20, 20}, 0xFFFFFFFF, 9);
    canvas.fill({0, 0, 20, 20}, 0xFFFFFFFF, 0);
    EXPECT_EQ(canvas.commands[0][slot::cubic], 0);
    EXPECT_EQ(canvas.commands[1][slot::cubic], 1);
    EXPECT_EQ(canvas.commands[2][slot::cubic], 0);
    const Command& c = canvas.commands[1];
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(c[slot::corner_radius + i], 9);
        // The two constants sum to 1, so the expected handle lies 55% of the way from 0.5522848 to
        // 1, and it is the same for all four corners.
        EXPECT_FLOAT_EQ(c[slot::corner_handle + i], 0.5522848f + 0.44771525f * 0.55f);
    }
    Theme circular;
    circular.cubic_corners = false;
    // With cubic_corners off, even radius 9 is not smoothed.
    canvas.begin(800, 600, circular);
    canvas.fill({0, 0, 20, 20}, 0xFFFFFFFF, 9);
    EXPECT_EQ(canvas.commands[0][slot::cubic], 0);
}

// A call whose radius is rejected appends nothing (the command is validated first).
TEST_F(CanvasTest, RejectedRadiusAddsNothing) {
    // Negative, oversized, NaN and infinite radii are each refused by fill and by stroke, which
    // also shows the radius is checked before anything is appended.
    for (float radius : {-1.0f, 5000.0f, kNaN, kInf}) {
        expect_rejected<std::invalid_argument>(
            [&] {
                canvas.fill({0, 0, 10, 10}, 0, radius);
            },
            "corner radius");
        expect_rejected<std::invalid_argument>(
            [&] {
                canvas.stroke({0, 0, 10, 10}, 0, 1, radius);
            },
            "corner radius");
    }
    expect_rejected<std::invalid_argument>(
        [&] {
            canvas.glass({0, 0, 10, 10}, Theme{}, 5000);
        },
        "corner radius");
    expect_rejected<std::invalid_argument>(
        [&] {
            canvas.glass({0, 0, 10, 10}, Theme{}, kNaN);
        },
        "corner radius");
}

TEST_F(CanvasTest, ArgumentChecksInOrder) {
    struct Case {
        std::function<void(Canvas&)> call;
        const char* message;
    };
    const Case cases[] = {
        {[](Canvas& c) {
             c.fill({0, 0, -1, 5}, 0, 0);
         },
         "Invalid rectangle"},
        {[](Canvas& c) {
             // Thickness -1 is reported ahead of the bad rectangle, so stroke checks thickness
             // before the rectangle. Case 229 then shows a valid thickness lets the rectangle
             // error through.
             c.stroke({0, 0, -1, 5}, 0, -1, 0);
         },
         "stroke thickness"},
        {[](Canvas& c) {
             c.stroke({0, 0, -1, 5}, 0, 1, 0);
         },
         "Invalid rectangle"},
        {[](Canvas& c) {
             // 4097 is above the accepted stroke thickness.
             c.stroke({0, 0, 1, 5}, 0, 4097, 0);
         },
         "stroke thickness"},
        {[](Canvas& c) {
             c.glass({0, kInf, 1, 1}, Theme{}, 0);
         },
         "Invalid rectangle"},
        {[](Canvas& c) {
             Theme t;
             t.shine = 9;
             c.glass({0, 0, 1, 1}, t, 0);
         },
         "shine"},
        {[](Canvas& c) {
             c.line({0, 0}, {1, 1}, 0, -1);
         },
         "line thickness"},
        {[](Canvas& c) {
             c.line({0, kNaN}, {1, 1}, 0, 1);
         },
         "Line endpoints"},
        {[](Canvas& c) {
             c.line({0, 0}, {kInf, 1}, 0, 1);
         },
         "Line endpoints"},
        {[](Canvas& c) {
             // Both ends finite, but the vector between them overflows a float.
             c.line({-3e38f, 0}, {3e38f, 1}, 0, 1);
         },
         "Line endpoints"},
        {[](Canvas& c) {
             c.ring({0, 0, -1, 1}, 0, 1, 0.5f, 0);
         },
         "Invalid rectangle"},
        {[](Canvas& c) {
             c.ring({0, 0, 1, 1}, 0, 5000, 0.5f, 0);
         },
         "ring thickness"},
        {[](Canvas& c) {
             c.ring({0, 0, 1, 1}, 0, 1, 1.5f, 0);
         },
         "ring progress"},
        {[](Canvas& c) {
             c.ring({0, 0, 1, 1}, 0, 1, 0.5f, -40000);
         },
         "ring start"},
        {[](Canvas& c) {
             c.ring({0, 0, 1, 1}, 0, 1, 0.5f, kNaN);
         },
         "ring start"},
        {[](Canvas& c) {
             c.color_plane({0, 0, 1, -1}, 0.5f);
         },
         "Invalid rectangle"},
        {[](Canvas& c) {
             c.color_plane({0, 0, 1, 1}, 1.5f);
         },
         "hue"},
        {[](Canvas& c) {
             c.text("a", {0, 0}, 0.5f, 0, 400);
         },
         "text size"},
        {[](Canvas& c) { c.text_width("a", 300, 400); }, "text size"},
    };
    for (const Case& c : cases) {
        // Each case must also append nothing and keep the clip, via expect_rejected.
        expect_rejected<std::invalid_argument>([&] { c.call(canvas); }, c.message);
    }
}

TEST_F(CanvasTest, ZeroSizedShapesAreRecorded) {
    // A zero-width rect is valid and still appends a command.
    canvas.fill({0, 0, 0, 10}, 0xFF000000, 0);
    EXPECT_EQ(canvas.commands.size(), 1u);
}

TEST_F(CanvasTest, StrokeOfZeroIsAFill) {
    canvas.fill({1, 2, 30, 40}, 0xFF102030, 6);
    canvas.stroke({1, 2, 30, 40}, 0xFF102030, 0, 6);
    // A stroke of thickness 0 is byte-for-byte the same command as the fill. A nonzero thickness
    // keeps kind rounded_rect and only sets the thickness slot.
    EXPECT_EQ(std::memcmp(&canvas.commands[0], &canvas.commands[1], sizeof(Command)), 0);
    canvas.stroke({1, 2, 30, 40}, 0xFF102030, 2.5f, 6);
    EXPECT_EQ(canvas.commands[2][slot::thickness], 2.5f);
    EXPECT_EQ(canvas.commands[2][slot::kind], command_kind::rounded_rect);
}

TEST_F(CanvasTest, GlassCarriesTheMaterial) {
    Theme t = Theme::light();
    t.surface_opacity = 0.5f;
    // Radius -1 selects the theme's panel radius. Alpha comes from surface_opacity: 0.5 * 255 =
    // 127.5, which is stored as 128/255.
    canvas.glass({0, 0, 100, 50}, t, -1);
    const Command& c = canvas.commands.back();
    EXPECT_EQ(c[slot::kind], command_kind::glass);
    EXPECT_EQ(c[slot::radius], 18);  // panel_radius
    EXPECT_FLOAT_EQ(c[slot::alpha], 128 / 255.0f);
    EXPECT_FLOAT_EQ(c[slot::red], 250 / 255.0f);
    EXPECT_FLOAT_EQ(c[slot::blur], t.blur);
    EXPECT_FLOAT_EQ(c[slot::refraction], t.refraction);
    EXPECT_FLOAT_EQ(c[slot::shine], t.shine);
    EXPECT_FLOAT_EQ(c[slot::tint], t.tint);
    EXPECT_FLOAT_EQ(c[slot::dispersion], t.dispersion);
    EXPECT_FLOAT_EQ(c[slot::highlight + 3], 1);
    EXPECT_FLOAT_EQ(c[slot::shadow + 0], 0);
    EXPECT_FLOAT_EQ(c[slot::shadow + 3], 1);
}

TEST_F(CanvasTest, LineRingAndPlaneSlots) {
    canvas.line({10, 20}, {4, 25}, 0xFFFFFFFF, 2);
    canvas.ring({0, 0, 30, 30}, 0xFFFFFFFF, 3, 0.25f, -1.5f);
    canvas.color_plane({0, 0, 30, 30}, 0.75f);
    canvas.backdrop();
    const auto& cs = canvas.commands;
    // A line stores the vector between its endpoints in w and h: 4 - 10 = -6 and 25 - 20 = 5.
    EXPECT_EQ(cs[0][slot::w], -6);
    EXPECT_EQ(cs[0][slot::h], 5);
    EXPECT_EQ(cs[0][slot::thickness], 2);
    EXPECT_EQ(cs[0][slot::radius], 0);
    EXPECT_EQ(cs[1][slot::progress], 0.25f);
    EXPECT_EQ(cs[1][slot::start], -1.5f);
    EXPECT_EQ(cs[2][slot::kind], command_kind::color_plane);
    EXPECT_EQ(cs[2][slot::progress], 0.75f);
    EXPECT_EQ(cs[3][slot::kind], command_kind::backdrop);
}

TEST_F(CanvasTest, TextWithoutRendererIsEstimated) {
    // Without a renderer, width = size * code points * 0.6. "中文" is 6 bytes but 2 code points,
    // giving 12, and weight 700 changes nothing. Empty text measures 0.
    EXPECT_EQ(canvas.text_width("abc", 10, 400), 10.0f * 3.0f * 0.6f);
    EXPECT_EQ(canvas.text_width("中文", 10, 700), 10.0f * 2.0f * 0.6f);
    EXPECT_EQ(canvas.text_width("", 10, 400), 0);
    // Text drawn without a renderer appends no command.
    canvas.text("abc", {0, 0}, 14, 0xFFFFFFFF, 400);
    EXPECT_TRUE(canvas.commands.empty());
}

}  // namespace
