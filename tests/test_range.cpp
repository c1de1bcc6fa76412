/*
 * Tests the range and progress controls: Slider, ScrollBar, RangeSlider, ProgressBar,
 * RingProgress, SpinnerIndicator and DragBar. Each test either calls a control's setters directly,
 * sends it events through send, or drives a whole scene with press, drag, release and idle. It
 * then checks the model values, the number of on_change notifications and the paint commands
 * recorded on a canvas. ChangeCounter counts notifications, StillScene drives frames, and
 * paint_alone paints one widget on a fresh canvas without a scene tree. Error cases check both the
 * exception message and that nothing changed.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veltrin/ui/range.hpp"
#include "veltrin/ui/scene.hpp"

#include "test_support.hpp"

namespace {

using namespace veltrin::ui;
using namespace veltrin::ui::test_support;

// Non-finite inputs used to show that setters, constructors and key steps refuse them.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Counts on_change notifications.
struct ChangeCounter {
    // Starts at zero for each attach; tests compare it after a sequence of calls to prove which
    // calls reported a change.
    int count = 0;
    void attach(Widget& w) {
        // Assigning replaces any earlier on_change handler, and the lambda keeps a pointer to this
        // counter, so the counter must outlive every change the widget reports.
        w.on_change = [this](Widget&) { ++count; };
    }
};

// A scene whose frames all run at time 1 unless a test gives the time.
class StillScene : public SceneDriver {
  public:
    StillScene() { step = 0; }
};

// Paints one widget on its own at `bounds` and returns the commands it added.
std::vector<Command> paint_alone(Widget& w, Rect bounds, double time = 0,
                                 TextRecorder* capture = nullptr) {
    // A fresh Scene is made only to supply a theme and a PaintContext; the widget is never added
    // to it.
    Scene scene;
    Canvas canvas;
    canvas.begin(800, 600, scene.theme);
    // The recorder is attached before painting so every text the widget draws is captured.
    if (capture != nullptr) capture->attach(canvas);
    // Bounds and clip are both set to the same rect so nothing the widget draws inside its bounds
    // is clipped away.
    w.bounds = bounds;
    w.clip = bounds;
    PaintContext context{canvas, scene, scene.theme, time};
    w.paint(context);
    canvas.renderer = nullptr;
    // Returns only the commands this one paint call produced, since the canvas starts empty.
    return canvas.commands;
}

// ---------------------------------------------------------------------------------------
// Default constructions, as the control registry makes them

TEST(RangeControls, DefaultConstructions) {
    // One row per control: its registry kind, class name, caption, default frame, and whether it
    // takes focus or lets the pointer through.
    struct Case {
        std::shared_ptr<Widget> control;
        ControlKind kind;
        const char* name;
        std::string text;
        Rect frame;
        bool focusable, transparent;
    };
    const std::vector<Case> cases = {
        {std::make_shared<Slider>(),
         ControlKind::Slider,
         "Slider",
         "",
         {0, 0, 160, 36},
         true,
         false},
        {std::make_shared<ScrollBar>(),
         ControlKind::ScrollBar,
         "ScrollBar",
         "",
         {0, 0, 260, 18},
         true,
         false},
        {std::make_shared<RangeSlider>(),
         ControlKind::RangeSlider,
         "RangeSlider",
         "",
         {0, 0, 160, 36},
         true,
         false},
        {std::make_shared<ProgressBar>(),
         ControlKind::ProgressBar,
         "ProgressBar",
         "",
         {0, 0, 160, 24},
         false,
         true},
        {std::make_shared<RingProgress>(),
         ControlKind::RingProgress,
         "RingProgress",
         "",
         {0, 0, 84, 84},
         false,
         true},
        {std::make_shared<SpinnerIndicator>(),
         ControlKind::SpinnerIndicator,
         "SpinnerIndicator",
         "",
         {0, 0, 36, 36},
         false,
         true},
        {std::make_shared<DragBar>(),
         ControlKind::DragBar,
         "DragBar",
         "拖动此条",
         {0, 0, 280, 36},
         false,
         false},
    };
    // Interactive controls are focusable and opaque, indicators are transparent and unfocusable,
    // and DragBar is neither.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_control(*c.control, c.kind, c.name, c.text, c.frame);
        EXPECT_EQ(c.control->focusable, c.focusable);
        EXPECT_EQ(c.control->transparent, c.transparent);
    }
    RangeSlider range;
    // The single value inherited from Slider starts at 0.25, equal to the low thumb.
    EXPECT_EQ(range.value(), 0.25);
    EXPECT_EQ(range.low, 0.25);
    EXPECT_EQ(range.high, 0.75);
    EXPECT_EQ(range.active, 0);
    EXPECT_EQ(range.step(), 0.01);
    ScrollBar bar;
    EXPECT_FLOAT_EQ(bar.page_fraction, 0.3f);
    EXPECT_EQ(bar.grab, 0);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(ProgressBar().value(), 0.65);
    EXPECT_TRUE(ProgressBar().show_percent);
    EXPECT_EQ(SpinnerIndicator().speed, 1);
}

// ---------------------------------------------------------------------------------------
// Slider

TEST(Slider, DefaultsAndConstructionClamp) {
    Slider s;
    EXPECT_EQ(s.value(), 0);
    EXPECT_EQ(s.minimum, 0);
    EXPECT_EQ(s.maximum, 1);
    EXPECT_EQ(s.step(), 0.01);
    EXPECT_TRUE(s.focusable);
    EXPECT_EQ(s.frame.w, 160);
    EXPECT_EQ(s.frame.h, 36);
    EXPECT_EQ(s.kind(), ControlKind::Slider);
    EXPECT_STREQ(s.class_name(), "Slider");
    // Construction clamps into the default 0..1 range, so 7 becomes 1 and both -3 and -0.0 become
    // 0.
    EXPECT_EQ(Slider(7).value(), 1);
    EXPECT_EQ(Slider(-3).value(), 0);
    EXPECT_EQ(Slider(-0.0).value(), 0);
    // Construction refuses non-finite values instead of clamping them.
    expect_throw_message<std::invalid_argument>([] { Slider s2(kNaN); }, "Non-finite value");
    expect_throw_message<std::invalid_argument>([] { Slider s2(-kInf); }, "Non-finite value");
}

TEST(Slider, RejectedSettersLeaveSliderUnchanged) {
    // Each row is one bad call on a slider set to 0..10 with step 2 and value 0.5; every call must
    // throw and leave value, range, step and change count untouched.
    struct Case {
        const char* name;
        std::function<void(Slider&)> call;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"value NaN", [](Slider& s) { s.value(kNaN); }, "Non-finite value"},
        {"value +inf", [](Slider& s) { s.value(kInf); }, "Non-finite value"},
        {"range equal", [](Slider& s) { s.range(1, 1); }, "Slider range"},
        {"range reversed", [](Slider& s) { s.range(5, -5); }, "Slider range"},
        {"range NaN low", [](Slider& s) { s.range(kNaN, 1); }, "Slider range"},
        {"range inf high", [](Slider& s) { s.range(0, kInf); }, "Slider range"},
        {"step zero", [](Slider& s) { s.step(0); }, "Slider step"},
        {"step negative", [](Slider& s) { s.step(-1); }, "Slider step"},
        {"step NaN", [](Slider& s) { s.step(kNaN); }, "Slider step"},
        {"step inf", [](Slider& s) { s.step(kInf); }, "Slider step"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 0.5 is off the step-2 grid, so a setter that snapped or re-clamped would show up as a
        // changed value.
        Slider s(0.5);
        s.range(0, 10);
        s.step(2);
        ChangeCounter changes;
        changes.attach(s);
        expect_throw_message<std::invalid_argument>([&] { c.call(s); }, c.message);
        EXPECT_EQ(s.value(), 0.5);
        EXPECT_EQ(s.minimum, 0);
        EXPECT_EQ(s.maximum, 10);
        EXPECT_EQ(s.step(), 2);
        EXPECT_EQ(changes.count, 0);
    }
}

// on_change fires only when the stored value differs after clamping: 4 clamps to 1 (one change), 9
// clamps to 1 again (none), range(0, 10) keeps 1, range(3, 10) raises it to 3, and range(-10, -5)
// lowers it to -5.
TEST(Slider, ValueClampsAndReportsOnlyRealChanges) {
    Slider s(0.5);
    ChangeCounter changes;
    changes.attach(s);
    s.value(0.5);
    EXPECT_EQ(changes.count, 0);
    s.value(4);
    EXPECT_EQ(s.value(), 1);
    EXPECT_EQ(changes.count, 1);
    s.value(9);  // clamps to the same maximum: no change
    EXPECT_EQ(changes.count, 1);
    s.range(0, 10);  // value 1 still inside
    EXPECT_EQ(changes.count, 1);
    s.range(3, 10);  // value pulled up to the new minimum
    EXPECT_EQ(s.value(), 3);
    EXPECT_EQ(changes.count, 2);
    s.range(-10, -5);
    EXPECT_EQ(s.value(), -5);
    EXPECT_EQ(changes.count, 3);
}

// Right and up add the step, left and down subtract it, home and end jump to the ends, all
// clamped. From 0.5 with step 2, left gives -1.5, clamped to 0.
TEST(Slider, KeysStepWithoutSnapping) {
    // Starting off the step grid (0.5 with step 2): keys add and subtract the step as is.
    struct Case {
        int key;
        double expected;
    };
    const std::vector<Case> cases = {
        {keys::right, 2.5}, {keys::up, 2.5}, {keys::left, 0},
        {keys::down, 0},    {keys::home, 0}, {keys::end, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Slider s(0.5);
        s.range(0, 10);
        s.step(2);
        EXPECT_TRUE(send(s, key_event(c.key)));
        EXPECT_DOUBLE_EQ(s.value(), c.expected);
    }

    Slider s(0.5);
    s.range(0, 10);
    s.step(2);
    ChangeCounter changes;
    changes.attach(s);
    // Six presses from 0.5 visit 2.5, 4.5, 6.5, 8.5 and 10.5, which is clamped to 10; the sixth
    // press stays at 10, so only five changes are reported.
    for (int i = 0; i < 6; ++i)
        send(s, key_event(keys::right));
    EXPECT_EQ(s.value(), 10);  // 0.5 + 2k clamped at the end
    EXPECT_EQ(changes.count, 5);
    EXPECT_TRUE(send(s, key_event(keys::end)));  // handled although nothing moves
    EXPECT_EQ(changes.count, 5);
    // Space and page up are not slider keys, so send reports them unhandled.
    EXPECT_FALSE(send(s, key_event(keys::space)));
    EXPECT_FALSE(send(s, key_event(keys::page_up)));
}

// 1e308 plus a step of 1.7e308 overflows to infinity; the key step must throw instead of clamping
// that to the maximum.
TEST(Slider, KeyStepOverflowThrowsAndKeepsValue) {
    Slider s;
    s.range(-1e308, 1.7e308);
    s.step(1.7e308);
    s.value(1e308);
    expect_throw_message<std::invalid_argument>([&] { send(s, key_event(keys::right)); },
                                                "Non-finite value");
    EXPECT_EQ(s.value(), 1e308);
}

TEST(Slider, DragSnapsToStepGridFromMinimum) {
    // Track of 100 pixels: bounds x 0, width 118, so the track spans x 9 .. 109.
    struct Case {
        double minimum, maximum, step;
        float x;
        double expected;
    };
    const std::vector<Case> cases = {
        {0, 10, 2, 9 + 43, 4},      // 4.3 → nearest multiple of 2
        {0, 10, 2, 9 + 51, 6},      // 5.1 → 6
        {0, 10, 2, 9 + 50, 6},      // exactly half a step: away from zero
        {1, 10, 2, 9 + 50, 5},      // grid counted from the minimum: 1, 3, 5, ...
        {1, 10, 2, 500, 10},        // past the end: 11 on the grid, clamped to 10
        {0, 10, 2, -40, 0},         // before the start
        {0, 1, 0.25, 9 + 60, 0.5},  // 0.6 → 0.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Slider s;
        s.range(c.minimum, c.maximum);
        s.step(c.step);
        s.bounds = {0, 0, 118, 36};
        // Only x matters for a horizontal slider; y 18 is the vertical centre of the bounds.
        s.drag({c.x, 18});
        EXPECT_DOUBLE_EQ(s.value(), c.expected);
    }
}

// Same mapping through the scene: the frame starts at x 10, so the track starts at x 19 and step 1
// rounds 3.2 to 3.
TEST(Slider, PointerDragThroughScene) {
    StillScene d;
    auto s = d.scene.root()->emplace<Slider>(0.0);
    s->frame = {10, 10, 118, 36};
    s->range(0, 10);
    s->step(1);
    ChangeCounter changes;
    changes.attach(*s);
    // A frame runs before any pointer input reaches the scene.
    d.idle();

    d.press({10 + 9 + 32, 28});  // 3.2 → 3
    EXPECT_TRUE(s->dragging);
    EXPECT_EQ(s->value(), 3);
    // A press also gives the slider keyboard focus.
    EXPECT_EQ(d.scene.focus(), s);
    d.drag({10 + 9 + 78, 200});  // a move far below the slider still drags it
    EXPECT_EQ(s->value(), 8);
    d.drag({10 + 9 + 80, 200});  // 8.0: same grid point, no new change
    // Two changes: 0 to 3 on the press and 3 to 8 on the first drag; the second drag lands on 8
    // again.
    EXPECT_EQ(changes.count, 2);
    // A release far outside still ends the drag and keeps the value.
    d.release({400, 400});
    EXPECT_FALSE(s->dragging);
    EXPECT_EQ(s->value(), 8);

    // Moves without a press do nothing.
    EXPECT_FALSE(send(*s, pointer_event(Event::Kind::move, {10, 28})));
    EXPECT_EQ(s->value(), 8);
}

// dragging is already true when the press reports its change, so handlers can tell a pointer
// change from a programmatic one.
TEST(Slider, PressIsADragAlreadyWhenTheValueMoves) {
    Slider s;
    s.bounds = {0, 0, 118, 36};
    std::vector<bool> dragging_seen;
    s.on_change = [&](Widget& w) { dragging_seen.push_back(static_cast<Slider&>(w).dragging); };
    EXPECT_TRUE(send(s, pointer_event(Event::Kind::press, {9 + 40, 18})));
    EXPECT_EQ(dragging_seen, std::vector<bool>{true});
}

// ScrollBar and RangeSlider are held as Slider pointers here, so the same check covers every
// subclass's press handling.
TEST(Slider, RefusedPressLeavesEveryRangeControlAsItWas) {
    // A range wider than the largest double makes every pointer position non-finite.
    constexpr double kHuge = 1.7e308;
    struct Case {
        const char* name;
        std::shared_ptr<Slider> control;
    };
    auto range_slider = std::make_shared<RangeSlider>();
    range_slider->active = 1;
    auto bar = std::make_shared<ScrollBar>();
    // A nonzero grab and active index show that a refused press does not reset per-control drag
    // state either.
    bar->grab = 5;
    const std::vector<Case> cases = {
        {"slider", std::make_shared<Slider>()},
        {"scroll bar", bar},
        {"range slider", range_slider},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Slider& s = *c.control;
        s.range(-kHuge, kHuge);
        s.bounds = {0, 0, 118, 36};
        ChangeCounter changes;
        changes.attach(s);
        Event press = pointer_event(Event::Kind::press, {20, 18});
        // event is called directly so the exception reaches expect_throw_message.
        expect_throw_message<std::invalid_argument>([&] { s.event(press); }, "Non-finite value");
        EXPECT_FALSE(s.dragging);
        EXPECT_EQ(changes.count, 0);
    }
    EXPECT_FLOAT_EQ(bar->grab, 5);
    EXPECT_EQ(range_slider->active, 1);
    EXPECT_EQ(range_slider->low, 0.25);
    EXPECT_EQ(range_slider->high, 0.75);
}

// Track at x 9 with width 100; value 0.5 fills 50 pixels; the 16-pixel knob is centred on (59,
// 18), so its corner is at (51, 10). An unfocused slider draws no ring.
TEST(Slider, PaintPlacesKnobAtValue) {
    Slider s(0.5);
    const auto commands = paint_alone(s, {0, 0, 118, 36});
    ASSERT_EQ(commands.size(), 3u);  // track, filled part, knob (no focus ring)
    EXPECT_EQ(commands[0][slot::x], 9);
    EXPECT_EQ(commands[0][slot::w], 100);
    EXPECT_EQ(commands[1][slot::w], 50);
    EXPECT_EQ(commands[2][slot::x], 9 + 50 - 8);
    EXPECT_EQ(commands[2][slot::y], 18 - 8);
    EXPECT_EQ(commands[2][slot::w], 16);
}

// The slider is the last widget painted, so its four shapes are the last four commands.
TEST(Slider, PaintUsesTheThemeRolesAndRingsTheFocusedKnob) {
    StillScene d;
    auto s = d.scene.root()->emplace<Slider>(0.25);
    s->frame = {20, 10, 118, 36};
    d.scene.focus(s);
    d.idle();
    const Theme& t = d.scene.theme;
    const auto painted = d.shapes();
    ASSERT_GE(painted.size(), 4u);
    const auto mine = std::vector<Command>(painted.end() - 4, painted.end());
    const int rect = command_kind::rounded_rect;
    // Frame x 20 plus the 9-pixel inset gives 29; the 4-pixel track is centred on y 28, so its top
    // is at 26. The radii are half the shape heights.
    expect_shape(mine[0], rect, {29, 26, 100, 4}, t.track, 2);
    // Value 0.25 fills 25 of the 100 track pixels, drawn in the focus colour.
    expect_shape(mine[1], rect, {29, 26, 25, 4}, t.focus, 2);
    expect_shape(mine[2], rect, {29 + 25 - 8, 20, 16, 16}, t.text, 8);
    // The focus ring is a 20-pixel outline of thickness 1 around the 16-pixel knob, both centred
    // on (54, 28).
    expect_shape(mine[3], rect, {29 + 25 - 10, 18, 20, 20}, t.focus, 10);
    EXPECT_EQ(mine[3][slot::thickness], 1);
}

// ---------------------------------------------------------------------------------------
// ScrollBar

TEST(ScrollBar, ModelAndDefaults) {
    // A vertical bar defaults to 18 by 180 and steps by 0.05, not the slider's 0.01.
    ScrollBar vertical(true);
    EXPECT_TRUE(vertical.vertical);
    EXPECT_EQ(vertical.frame.w, 18);
    EXPECT_EQ(vertical.frame.h, 180);
    EXPECT_EQ(vertical.step(), 0.05);
    vertical.value(0.7);
    EXPECT_EQ(vertical.value(), 0.7);

    ScrollBar horizontal;
    EXPECT_FALSE(horizontal.vertical);
    EXPECT_EQ(horizontal.frame.w, 260);
    EXPECT_EQ(horizontal.frame.h, 18);
    EXPECT_EQ(horizontal.kind(), ControlKind::ScrollBar);
    EXPECT_TRUE(send(horizontal, key_event(keys::right)));
    EXPECT_DOUBLE_EQ(horizontal.value(), 0.05);
}

// Thumb length is page_fraction times the bar length, but never under 18 and never over the bar.
// Its thickness is the bar thickness minus 3 on each side, not below zero. It moves value times
// (length - thumb). For 0.3 on 260: thumb 78, travel 182, so value 0.5 puts it at 91.
TEST(ScrollBar, ThumbGeometry) {
    struct Case {
        const char* name;
        bool vertical;
        float page_fraction;
        double value;
        Rect bounds;
        Rect expected;
    };
    const std::vector<Case> cases = {
        {"horizontal middle", false, 0.3f, 0.5, {0, 0, 260, 18}, {91, 3, 78, 12}},
        {"horizontal end", false, 0.3f, 1, {10, 20, 260, 18}, {10 + 182, 23, 78, 12}},
        {"vertical start", true, 0.5f, 0, {0, 0, 18, 180}, {3, 0, 12, 90}},
        {"minimum length", false, 0.01f, 0, {0, 0, 260, 18}, {0, 3, 18, 12}},
        {"NaN fraction", false, std::nanf(""), 0, {0, 0, 260, 18}, {0, 3, 18, 12}},
        {"fraction above one", true, 4.0f, 0.5, {0, 0, 18, 180}, {3, 0, 12, 180}},
        {"bar shorter than minimum", false, 0.3f, 0, {0, 0, 10, 4}, {0, 3, 10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollBar bar(c.vertical);
        bar.page_fraction = c.page_fraction;
        bar.value(c.value);
        bar.bounds = c.bounds;
        const Rect t = bar.thumb();
        EXPECT_FLOAT_EQ(t.x, c.expected.x);
        EXPECT_FLOAT_EQ(t.y, c.expected.y);
        EXPECT_FLOAT_EQ(t.w, c.expected.w);
        EXPECT_FLOAT_EQ(t.h, c.expected.h);
    }
}

// Pressing inside the thumb stores the pointer's offset into it as grab (101 - 91 = 10) and leaves
// the value alone. Later moves place the thumb start at x - grab: 146.5 - 10 = 136.5, and 136.5 /
// 182 = 0.75.
TEST(ScrollBar, GrabbedThumbFollowsPointerWithoutJumping) {
    ScrollBar bar;
    bar.bounds = {0, 0, 260, 18};  // thumb 78 long, travel 182
    bar.value(0.5);                // thumb from 91 to 169
    EXPECT_TRUE(send(bar, pointer_event(Event::Kind::press, {101, 9})));
    EXPECT_FLOAT_EQ(bar.grab, 10);
    EXPECT_DOUBLE_EQ(bar.value(), 0.5);  // taking the thumb does not move it
    send(bar, pointer_event(Event::Kind::move, {101 + 45.5f, 9}));
    EXPECT_DOUBLE_EQ(bar.value(), 0.75);  // not snapped to the 0.05 step grid either
    send(bar, pointer_event(Event::Kind::move, {1000, 9}));
    EXPECT_EQ(bar.value(), 1);
    send(bar, pointer_event(Event::Kind::release, {1000, 9}));
    EXPECT_FALSE(bar.dragging);

    // A press beside the thumb centres the thumb on the pointer.
    send(bar, pointer_event(Event::Kind::press, {39 + 45.5f, 9}));
    EXPECT_FLOAT_EQ(bar.grab, 39);
    EXPECT_DOUBLE_EQ(bar.value(), 0.25);
}

TEST(ScrollBar, VerticalDragUsesTheVerticalAxis) {
    // Page fraction 0.5 on a height of 180 gives a 90-pixel thumb and 90 pixels of travel.
    ScrollBar bar(true);
    bar.page_fraction = 0.5f;
    bar.bounds = {50, 100, 18, 180};  // thumb 90 long, travel 90
    // x 500 lies outside the bar and is ignored: y 190 minus the centring grab 45 puts the thumb
    // start 45 pixels below the top, and 45 / 90 = 0.5.
    send(bar, pointer_event(Event::Kind::press, {500, 100 + 45 + 45}));
    EXPECT_DOUBLE_EQ(bar.value(), 0.5);
}

TEST(ScrollBar, PaintsTrackAndThumbInFocusOrAccent) {
    StillScene d;
    auto bar = d.scene.root()->emplace<ScrollBar>();
    bar->frame = {0, 0, 260, 18};
    bar->value(0.5);
    const Theme& t = d.scene.theme;
    // The same bar is painted unfocused and then focused; only the thumb colour changes, from
    // accent to focus.
    for (const bool focused : {false, true}) {
        SCOPED_TRACE(focused);
        d.scene.focus(focused ? bar : nullptr);
        d.idle();
        const auto painted = d.shapes();
        ASSERT_GE(painted.size(), 2u);
        expect_shape(painted[painted.size() - 2], command_kind::rounded_rect, {0, 0, 260, 18},
                     t.track, 9);
        expect_shape(painted.back(), command_kind::rounded_rect, {91, 3, 78, 12},
                     focused ? t.focus : t.accent, 8);
    }
}

// With page_fraction 1 the thumb fills the bar and has no travel, so neither the press nor the
// move changes the value or reports a change.
TEST(ScrollBar, FullPageThumbCannotBeDragged) {
    ScrollBar bar;
    bar.page_fraction = 1;
    bar.bounds = {0, 0, 260, 18};
    ChangeCounter changes;
    changes.attach(bar);
    send(bar, pointer_event(Event::Kind::press, {250, 9}));
    send(bar, pointer_event(Event::Kind::move, {0, 9}));
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(bar.thumb().w, 260);
}

// ---------------------------------------------------------------------------------------
// RangeSlider

TEST(RangeSlider, ValuesClampAndNeverCross) {
    // values(a, b) clamps both ends into the range and then raises high to low if it would be
    // lower; so (1.5, 0.1) becomes low 1, high 1.
    struct Case {
        double a, b;
        double low, high;
    };
    const std::vector<Case> cases = {
        {0.8, 0.2, 0.8, 0.8},  // high pulled up to low
        {-1, 2, 0, 1},         // both clamped into the range
        {0.3, 0.6, 0.3, 0.6}, {1.5, 0.1, 1, 1}, {-0.0, 0.0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        RangeSlider r;
        ChangeCounter changes;
        changes.attach(r);
        r.values(c.a, c.b);
        EXPECT_EQ(r.low, c.low);
        EXPECT_EQ(r.high, c.high);
        // Every row differs from the default 0.25, 0.75 pair, so the first call always reports
        // exactly one change.
        EXPECT_EQ(changes.count, 1);
        r.values(c.a, c.b);  // same pair again: nothing reported
        EXPECT_EQ(changes.count, 1);
    }
}

TEST(RangeSlider, RejectedInputLeavesThumbsUnchanged) {
    RangeSlider r;
    ChangeCounter changes;
    changes.attach(r);
    // values reports "Range value" while range reports "Slider range"; neither rejected call
    // touches the thumbs or the range.
    expect_throw_message<std::invalid_argument>([&] { r.values(kNaN, 0.5); }, "Range value");
    expect_throw_message<std::invalid_argument>([&] { r.values(0.1, kInf); }, "Range value");
    expect_throw_message<std::invalid_argument>([&] { r.range(1, 1); }, "Slider range");
    expect_throw_message<std::invalid_argument>([&] { r.range(kNaN, 1); }, "Slider range");
    EXPECT_EQ(r.low, 0.25);
    EXPECT_EQ(r.high, 0.75);
    EXPECT_EQ(r.minimum, 0);
    EXPECT_EQ(r.maximum, 1);
    EXPECT_EQ(changes.count, 0);
}

// Counts per call: range(0.5, 10) moves value and low (2); range(0.6, 20) moves both again (4);
// values(5, 6) adds 5; range(1, 30) moves only the single value (6); range(0, 5.5) moves only high
// (7).
TEST(RangeSlider, RangeReclampsTheSingleValueThenBothEnds) {
    // The inherited single value is re-clamped as on any slider and reported when it moves;
    // the thumbs are re-clamped after it and reported once more when they move.
    RangeSlider r;
    ChangeCounter changes;
    changes.attach(r);
    r.range(0.5, 10);  // single value 0.25 → 0.5, then low 0.25 → 0.5
    EXPECT_EQ(r.value(), 0.5);
    EXPECT_EQ(r.low, 0.5);
    EXPECT_EQ(r.high, 0.75);
    EXPECT_EQ(changes.count, 2);
    r.range(0.6, 20);
    EXPECT_EQ(changes.count, 4);
    r.values(5, 6);
    EXPECT_EQ(changes.count, 5);
    r.range(1, 30);  // only the single value moves
    EXPECT_EQ(r.value(), 1);
    EXPECT_EQ(r.low, 5);
    EXPECT_EQ(r.high, 6);
    EXPECT_EQ(changes.count, 6);
    r.range(0, 5.5);  // only the high thumb moves
    EXPECT_EQ(r.low, 5);
    EXPECT_EQ(r.high, 5.5);
    EXPECT_EQ(changes.count, 7);

    // Ends that were made non-finite through the public fields are refused before the
    // range is stored.
    r.low = kNaN;
    // The thumbs are checked before anything is stored, so minimum and maximum keep 0 and 5.5 and
    // no change is reported.
    expect_throw_message<std::invalid_argument>([&] { r.range(-1, 1); }, "Range value");
    EXPECT_EQ(r.minimum, 0);
    EXPECT_EQ(r.maximum, 5.5);
    EXPECT_EQ(changes.count, 7);
}

TEST(RangeSlider, KeysMoveOnlyTheActiveThumb) {
    RangeSlider r;
    EXPECT_EQ(r.active, 0);
    // The pair (0.8, 0.2) collapses to 0.8 and 0.8 before space switches the active thumb to high.
    r.values(0.8, 0.2);
    EXPECT_TRUE(send(r, key_event(keys::space)));
    EXPECT_EQ(r.active, 1);
    r.values(0.2, 0.8);
    EXPECT_TRUE(send(r, key_event(keys::left)));
    // Left moves only the active high thumb down by the default 0.01 step.
    EXPECT_DOUBLE_EQ(r.high, 0.79);
    EXPECT_EQ(r.low, 0.2);
    EXPECT_TRUE(send(r, key_event(keys::home)));  // high cannot pass low
    EXPECT_EQ(r.high, 0.2);
    EXPECT_EQ(r.low, 0.2);
    EXPECT_TRUE(send(r, key_event(keys::end)));
    EXPECT_EQ(r.high, 1);
    EXPECT_TRUE(send(r, key_event(keys::space)));
    EXPECT_EQ(r.active, 0);
    EXPECT_TRUE(send(r, key_event(keys::end)));  // low cannot pass high
    EXPECT_EQ(r.low, 1);
    EXPECT_EQ(r.high, 1);
    EXPECT_TRUE(send(r, key_event(keys::home)));
    EXPECT_EQ(r.low, 0);
    EXPECT_TRUE(send(r, key_event(keys::right)));
    EXPECT_DOUBLE_EQ(r.low, 0.01);
    // Unlike Slider, the range slider leaves up and down unhandled.
    EXPECT_FALSE(send(r, key_event(keys::up)));
    EXPECT_FALSE(send(r, key_event(keys::down)));
    EXPECT_DOUBLE_EQ(r.low, 0.01);
    EXPECT_EQ(r.high, 1);
}

// A press picks the thumb whose value is nearer the pointer's value, moves that thumb there and
// starts a drag. At 0.5 the low thumb at 0.3 is 0.2 away and the high thumb at 0.6 is 0.1 away, so
// high wins. An exact tie goes to the low thumb.
TEST(RangeSlider, PressPicksNearerThumbAndDragStopsAtTheOther) {
    // Track x 9 .. 109 over 0..1, so x = 9 + 100·v.
    RangeSlider r;
    r.bounds = {0, 0, 118, 36};
    r.values(0.3, 0.6);

    send(r, pointer_event(Event::Kind::press, {9 + 50, 18}));  // 0.5: nearer to high
    EXPECT_EQ(r.active, 1);
    EXPECT_DOUBLE_EQ(r.high, 0.5);
    // The dragged high thumb stops at the low thumb instead of crossing it.
    send(r, pointer_event(Event::Kind::move, {0, 18}));  // dragged far left
    EXPECT_EQ(r.high, 0.3);
    EXPECT_EQ(r.low, 0.3);
    send(r, pointer_event(Event::Kind::release, {0, 18}));

    r.values(0.25, 0.75);
    send(r, pointer_event(Event::Kind::press, {9 + 50, 18}));  // exact tie: the low thumb
    EXPECT_EQ(r.active, 0);
    EXPECT_DOUBLE_EQ(r.low, 0.5);
    send(r, pointer_event(Event::Kind::move, {500, 18}));
    EXPECT_EQ(r.low, 0.75);
    EXPECT_EQ(r.high, 0.75);
    send(r, pointer_event(Event::Kind::release, {500, 18}));
    EXPECT_FALSE(r.dragging);
}

// When the thumbs coincide both are equally near, so the side of the pointer decides: above moves
// high, below moves low. This keeps collapsed thumbs from sticking to either end of the range.
TEST(RangeSlider, CoincidentThumbsCanBePulledApartEitherWay) {
    RangeSlider r;
    r.bounds = {0, 0, 118, 36};
    r.values(0, 0);  // collapsed at the minimum
    send(r, pointer_event(Event::Kind::press, {9 + 70, 18}));
    EXPECT_EQ(r.active, 1);
    EXPECT_DOUBLE_EQ(r.high, 0.7);
    EXPECT_EQ(r.low, 0);
    send(r, pointer_event(Event::Kind::release, {9 + 70, 18}));

    r.values(1, 1);  // collapsed at the maximum
    send(r, pointer_event(Event::Kind::press, {9 + 20, 18}));
    EXPECT_EQ(r.active, 0);
    EXPECT_DOUBLE_EQ(r.low, 0.2);
    EXPECT_EQ(r.high, 1);
}

// The fixed seed makes the 2000 actions repeatable. Values and pointer positions are drawn from
// -0.5..1.5, which lands outside the range and outside the 9..109 track on both sides, and steps
// fall in 0.001..0.301. The invariants must hold after every action.
TEST(RangeSlider, RandomInputNeverCrossesOrLeavesRange) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> action(0, 5);
    std::uniform_real_distribution<double> number(-0.5, 1.5);
    const int key_codes[] = {keys::space, keys::home, keys::end, keys::left, keys::right};
    RangeSlider r;
    r.bounds = {0, 0, 118, 36};
    for (int i = 0; i < 2000; ++i) {
        switch (action(random)) {
            case 0:
                r.values(number(random), number(random));
                break;
            case 1:
                // Indexes the key table with a raw engine draw taken modulo its five entries.
                send(r, key_event(key_codes[random() % 5]));
                break;
            case 2:
                send(r, pointer_event(Event::Kind::press,
                                      {static_cast<float>(9 + 100 * number(random)), 18}));
                break;
            case 3:
                send(r, pointer_event(Event::Kind::move,
                                      {static_cast<float>(9 + 100 * number(random)), 18}));
                break;
            case 4:
                send(r, pointer_event(Event::Kind::release, {0, 0}));
                break;
            default:
                r.step(0.001 + std::abs(number(random)) * 0.2);
                break;
        }
        // ASSERT stops at the first broken invariant and reports the action index.
        ASSERT_LE(r.low, r.high) << "step " << i;
        ASSERT_GE(r.low, r.minimum) << "step " << i;
        ASSERT_LE(r.high, r.maximum) << "step " << i;
    }
}

TEST(RangeSlider, PaintSpansBetweenThumbsAndRingsTheActiveOne) {
    StillScene d;
    auto r = d.scene.root()->emplace<RangeSlider>();
    r->frame = {0, 0, 118, 36};
    r->values(0.2, 0.7);
    r->active = 1;
    d.scene.focus(r);
    d.idle();
    std::vector<Command> mine;
    // Only rounded rectangles are kept, so text or other command kinds do not shift the indices.
    for (const Command& c : d.canvas.commands) {
        if (c[slot::kind] == command_kind::rounded_rect) mine.push_back(c);
    }
    ASSERT_EQ(mine.size(), 5u);  // track, span, two knobs, focus ring
    // The span runs from value 0.2 to 0.7: x 9 + 20 with width 50.
    EXPECT_FLOAT_EQ(mine[1][slot::x], 9 + 20);
    EXPECT_FLOAT_EQ(mine[1][slot::w], 50);
    EXPECT_FLOAT_EQ(mine[2][slot::x], 9 + 20 - 8);
    EXPECT_FLOAT_EQ(mine[3][slot::x], 9 + 70 - 8);
    // The ring surrounds the active high knob: its centre x 79 minus the ring's half width of 10.
    EXPECT_FLOAT_EQ(mine[4][slot::x], 9 + 70 - 10);
    EXPECT_EQ(mine[4][slot::thickness], 1);
}

// ---------------------------------------------------------------------------------------
// ProgressBar and RingProgress

TEST(ProgressBar, ClampsAndRejectsNonFinite) {
    ProgressBar bar(0.65);
    EXPECT_TRUE(bar.transparent);
    EXPECT_EQ(bar.frame.h, 24);
    ChangeCounter changes;
    changes.attach(bar);
    bar.value(2);
    EXPECT_EQ(bar.value(), 1);
    // 1.5 clamps to 1, the value already stored, so no second change is reported.
    bar.value(1.5);
    EXPECT_EQ(changes.count, 1);
    bar.value(-3);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(changes.count, 2);
    // Non-finite values throw "Progress value" from the setter and from both constructors, and a
    // refused setter call keeps the value and the count.
    expect_throw_message<std::invalid_argument>([&] { bar.value(kNaN); }, "Progress value");
    expect_throw_message<std::invalid_argument>([&] { bar.value(-kInf); }, "Progress value");
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(changes.count, 2);
    expect_throw_message<std::invalid_argument>([] { ProgressBar b(kNaN); }, "Progress value");
    expect_throw_message<std::invalid_argument>([] { RingProgress b(kInf); }, "Progress value");
    EXPECT_EQ(ProgressBar(7).value(), 1);
    RingProgress ring;
    EXPECT_EQ(ring.value(), 0.65);
    EXPECT_EQ(ring.frame.w, 84);
    EXPECT_EQ(ring.frame.h, 84);
}

// The bar rounds to the nearest percent (0.999 shows 100%, 0.125 shows 13%, 0.005 shows 1%), while
// the ring drops the fraction (99%, 12%, 0%). In double arithmetic, 0.29 and 0.57 times 100 land
// just below 29 and 57, yet both controls must still show 29% and 57%.
TEST(ProgressBar, PercentRoundedOnBarTruncatedOnRing) {
    struct Case {
        double value;
        const char* bar;
        const char* ring;
    };
    const std::vector<Case> cases = {
        {0.999, "100%", "99%"}, {0.125, "13%", "12%"}, {0.29, "29%", "29%"}, {0.57, "57%", "57%"},
        {0.005, "1%", "0%"},    {1, "100%", "100%"},   {0, "0%", "0%"},      {0.65, "65%", "65%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TextRecorder capture(byte_width);
        ProgressBar bar(c.value);
        paint_alone(bar, {0, 0, 160, 24}, 0, &capture);
        ASSERT_EQ(capture.texts.size(), 1u);
        EXPECT_EQ(capture.texts[0].text, c.bar);
        // The bar's label is size 12, weight 400; the ring's is size 14, weight 600.
        EXPECT_EQ(capture.texts[0].size, 12);
        EXPECT_EQ(capture.texts[0].weight, 400);

        capture.texts.clear();
        RingProgress ring(c.value);
        ring.show_percent = false;  // the ring shows its number regardless
        paint_alone(ring, {0, 0, 84, 84}, 0, &capture);
        ASSERT_EQ(capture.texts.size(), 1u);
        EXPECT_EQ(capture.texts[0].text, c.ring);
        EXPECT_EQ(capture.texts[0].size, 14);
        EXPECT_EQ(capture.texts[0].weight, 600);
    }
}

// With show_percent off the bar draws no text, only its track and the done part: 0.25 of the
// 200-pixel width is 50, starting at the bounds' x of 10.
TEST(ProgressBar, PaintsDonePartAndHidesPercentOnRequest) {
    TextRecorder capture(byte_width);
    ProgressBar bar(0.25);
    bar.show_percent = false;
    const auto commands = paint_alone(bar, {10, 0, 200, 24}, 0, &capture);
    EXPECT_TRUE(capture.texts.empty());
    ASSERT_EQ(commands.size(), 2u);
    // The default Theme is compared against the scene theme paint_alone uses.
    const Theme theme;
    expect_shape(commands[0], command_kind::rounded_rect, {10, 0, 200, 24}, theme.track, 12);
    expect_shape(commands[1], command_kind::rounded_rect, {10, 0, 50, 24}, theme.accent, 12);

    RingProgress ring(0.4);
    const auto ring_commands = paint_alone(ring, {0, 0, 84, 84});
    ASSERT_EQ(ring_commands.size(), 2u);
    // The ring draws a full background ring (progress 1) and then the done arc with progress 0.4
    // and start -0.25.
    EXPECT_EQ(ring_commands[0][slot::progress], 1);
    EXPECT_FLOAT_EQ(ring_commands[1][slot::progress], 0.4f);
    EXPECT_FLOAT_EQ(ring_commands[1][slot::start], -0.25f);
}

// ---------------------------------------------------------------------------------------
// SpinnerIndicator

TEST(SpinnerIndicator, ArcTurnsWithFrameTime) {
    struct Case {
        float speed;
        double time;
        float start;
    };
    const std::vector<Case> cases = {
        {1, 0, 0}, {1, 2.25, 0.25}, {2, 0.3, 0.6f}, {0.5, 10.5, 0.25}, {1, 1e6 + 0.75, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        StillScene d;
        auto spinner = d.scene.root()->emplace<SpinnerIndicator>();
        spinner->speed = c.speed;
        // Runs one frame at the case's time, with the pointer at (-1, -1).
        d.idle({-1, -1}, c.time);
        std::vector<Command> rings;
        for (const Command& cmd : d.canvas.commands) {
            if (cmd[slot::kind] == command_kind::ring) rings.push_back(cmd);
        }
        // A full background ring plus a 0.28-long arc of thickness 3 are the spinner's two ring
        // commands.
        ASSERT_EQ(rings.size(), 2u);
        EXPECT_EQ(rings[0][slot::progress], 1);
        EXPECT_FLOAT_EQ(rings[1][slot::progress], 0.28f);
        EXPECT_NEAR(rings[1][slot::start], c.start, 1e-5);
        EXPECT_EQ(rings[1][slot::thickness], 3);
    }
}

// ---------------------------------------------------------------------------------------
// DragBar

TEST(DragBar, MovesTargetOrParentByTheDragDistance) {
    // The bar moves its target, or its parent when there is none, by the pointer's movement since
    // the press. The frame size stays the same.
    auto parent = std::make_shared<Panel>();
    parent->frame = {100, 50, 300, 200};
    auto bar = parent->emplace<DragBar>();
    EXPECT_EQ(bar->text, "拖动此条");
    EXPECT_FALSE(bar->focusable);

    EXPECT_TRUE(send(*bar, pointer_event(Event::Kind::press, {110, 60})));
    // The move is 40 right and 20 up from the press, so the parent goes from (100, 50) to (140,
    // 30).
    EXPECT_TRUE(send(*bar, pointer_event(Event::Kind::move, {150, 40})));
    EXPECT_EQ(parent->frame.x, 140);
    EXPECT_EQ(parent->frame.y, 30);
    EXPECT_EQ(parent->frame.w, 300);
    EXPECT_TRUE(send(*bar, pointer_event(Event::Kind::release, {150, 40})));
    // After release, moves are unhandled and move nothing.
    EXPECT_FALSE(send(*bar, pointer_event(Event::Kind::move, {500, 500})));
    EXPECT_EQ(parent->frame.x, 140);

    // A live target takes precedence over the parent.
    auto target = std::make_shared<Widget>();
    target->frame = {0, 0, 10, 10};
    // target is set from a shared pointer and then reset later, so the bar's link does not keep
    // the widget alive; an expired target counts as none.
    bar->target = target;
    send(*bar, pointer_event(Event::Kind::press, {0, 0}));
    send(*bar, pointer_event(Event::Kind::move, {7, -3}));
    EXPECT_EQ(target->frame.x, 7);
    EXPECT_EQ(target->frame.y, -3);
    EXPECT_EQ(parent->frame.x, 140);
    send(*bar, pointer_event(Event::Kind::release, {7, -3}));

    // Once the target is gone the parent moves again.
    target.reset();
    send(*bar, pointer_event(Event::Kind::press, {0, 0}));
    send(*bar, pointer_event(Event::Kind::move, {1, 1}));
    EXPECT_EQ(parent->frame.x, 141);
    // DragBar leaves keys unhandled.
    EXPECT_FALSE(send(*bar, key_event(keys::left)));
}

TEST(DragBar, WithoutTargetOrParentIgnoresEvents) {
    // With no parent and an expired target there is nothing to move, so every pointer event is
    // unhandled and no drag starts.
    auto bar = std::make_shared<DragBar>("free");
    auto gone = std::make_shared<Widget>();
    bar->target = gone;
    gone.reset();
    for (auto kind : {Event::Kind::press, Event::Kind::move, Event::Kind::release}) {
        EXPECT_FALSE(send(*bar, pointer_event(kind, {5, 5})));
    }
    EXPECT_FALSE(bar->dragging);
}

// Through the scene, the press at (120, 120) lands on the bar inside the panel. The 60 by 30 drag
// then moves the panel from (100, 100) to (160, 130).
TEST(DragBar, DraggedThroughSceneFrames) {
    StillScene d;
    auto panel = d.scene.root()->emplace<Panel>();
    panel->frame = {100, 100, 300, 200};
    auto bar = panel->emplace<DragBar>();
    bar->frame = {10, 10, 280, 36};
    d.idle();
    d.press({120, 120});
    d.drag({180, 150});
    d.release({180, 150});
    EXPECT_EQ(panel->frame.x, 160);
    EXPECT_EQ(panel->frame.y, 130);
    EXPECT_FALSE(bar->dragging);
}

// The caption is built from text at each paint, so a changed text appears on the next paint with
// the same grip prefix. It is drawn at size 12, weight 400, in the theme's disabled-text colour.
TEST(DragBar, CaptionCarriesTheGripPrefix) {
    TextRecorder capture(byte_width);
    DragBar bar("move me");
    paint_alone(bar, {0, 0, 280, 36}, 0, &capture);
    bar.text = "again";
    paint_alone(bar, {0, 0, 280, 36}, 0, &capture);
    ASSERT_EQ(capture.texts.size(), 2u);
    EXPECT_EQ(capture.texts[0].text, "⠿  move me");
    EXPECT_EQ(capture.texts[1].text, "⠿  again");
    EXPECT_EQ(capture.texts[0].size, 12);
    EXPECT_EQ(capture.texts[0].weight, 400);
    EXPECT_EQ(capture.texts[0].colour, Theme{}.text_disabled);
}

}  // namespace
