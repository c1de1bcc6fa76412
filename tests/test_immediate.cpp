/*
 * Unit tests for the immediate-mode Ui and its Canvas: a Ui keeps focus, active capture, open
 * popups and per-widget state from one frame to the next, while controls are redrawn and
 * re-registered in every frame. Each frame must run canvas.begin, then ui.begin with that frame's
 * Input, then the control calls, then ui.end. Tests build frames from small Input helpers and read
 * the Canvas command list back by kind and slot, so that positions, colours and radii can be
 * checked against hand-worked geometry. TextUiTest also records text draws measured at 10 px per
 * code point, and the final test compares these captions with the retained Scene controls.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "veltrin/ui/buttons.hpp"
#include "veltrin/ui/immediate.hpp"
#include "veltrin/ui/scene.hpp"
#include "veltrin/ui/test_driver.hpp"

#include "test_support.hpp"

namespace {

using namespace veltrin::ui;
using namespace veltrin::ui::test_support;

// Non-finite values used to check that controls refuse bad geometry, ranges and steps by throwing
// std::invalid_argument.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Takes Input by value and sets one bool member through a pointer-to-member, so calls nest to set
// several keys at once, for example with(with(Input{}, &Input::backspace), &Input::del).
Input with(Input input, bool Input::*flag) {
    input.*flag = true;
    return input;
}

// Builds a frame's typed text and pasted text; the tests show that paste goes in after the typed
// text and that control bytes are dropped from both.
Input typed(std::string text, std::string paste = {}) {
    Input input;
    input.text = std::move(text);
    input.paste = std::move(paste);
    return input;
}

// Measures each code point as 10 pixels wide, so text positions can be worked out by hand.
float measure_text(const Renderer&, std::string_view text, float, int) {
    // A byte counts unless it is a UTF-8 continuation byte (top bits 10), so the sum is the number
    // of code points: "a中" is four bytes but only two of them count, giving 20 px.
    float n = 0;
    for (unsigned char byte : text)
        n += (byte & 0xC0u) != 0x80u;
    return 10 * n;
}

// Fixture shared by most tests: one Canvas, one Ui and a default Theme reused across frames, so
// focus, capture and per-widget state carry from one frame() call to the next within a test.
class UiTest : public ::testing::Test {
  protected:
    Canvas canvas;
    Ui ui;
    Theme theme;

    // One frame with `input`, drawing whatever `draw` draws.
    void frame(const Input& input, const std::function<void()>& draw) {
        // The canvas is reset before ui.begin so that each frame's commands start from an empty
        // list; ui.begin then records the canvas and the input used by every control call until
        // ui.end.
        canvas.begin(800, 600, theme);
        ui.begin(canvas, input);
        draw();
        ui.end();
    }

    // A press frame then a release frame at p; true when `draw` reported true in either.
    bool click(float x, float y, const std::function<bool()>& draw) {
        bool result = false;
        // draw() comes first in the || so it still runs in every frame once result is already
        // true; the other order would skip drawing the control in the release frame.
        frame(pressed_at({x, y}), [&] { result = draw() || result; });
        frame(released_at({x, y}), [&] { result = draw() || result; });
        return result;
    }

    // Command stores its kind as a float in slot::kind, so the wanted kind is converted before the
    // comparison; the pointers stay valid only until the next frame clears canvas.commands.
    std::vector<const Command*> of_kind(int kind) const {
        std::vector<const Command*> found;
        for (const Command& c : canvas.commands)
            if (c[slot::kind] == static_cast<float>(kind)) found.push_back(&c);
        return found;
    }
};

// Text drawn through a stand-in renderer is recorded in `texts` and measured by measure_text.
class TextUiTest : public UiTest, public TextRecorder {
  protected:
    // TextRecorder is given measure_text, so text widths in these tests follow the
    // 10-px-per-code-point rule.
    TextUiTest() : TextRecorder(measure_text) {}
    // Attaching in SetUp rather than the constructor runs after both bases are built, so the
    // recorder hooks a fully made canvas.
    void SetUp() override { attach(canvas); }
};

// ---- Frame protocol and IDs ------------------------------------------------------------------

TEST_F(UiTest, FrameCallOrderIsEnforced) {
    // Each misuse throws std::logic_error with its own message: end without begin, and controls
    // such as button and progress called before any begin.
    expect_throw_message<std::logic_error>([&] { ui.end(); }, "Ui::begin() missing");
    expect_throw_message<std::logic_error>(
        [&] {
            ui.button("b", {0, 0, 10, 10}, "x");
        },
        "Controls require Ui::begin()");
    expect_throw_message<std::logic_error>(
        [&] {
            ui.progress({0, 0, 10, 10}, 0.5f);
        },
        "Controls require Ui::begin()");
    canvas.begin(800, 600, theme);
    ui.begin(canvas, Input{});
    // A second begin while a frame is open is refused, so frames cannot nest.
    expect_throw_message<std::logic_error>([&] { ui.begin(canvas, Input{}); }, "Ui::end() missing");
    ui.end();
    // After ui.end the Ui has no pointer to test, so hit() reports false even for a rectangle
    // covering the whole view.
    EXPECT_FALSE(ui.hit({0, 0, 800, 600}));  // outside a frame nothing is hit
}

TEST_F(UiTest, ThrowInsideFrameLeavesItOpenUntilEnd) {
    canvas.begin(800, 600, theme);
    ui.begin(canvas, Input{});
    // An empty ID is refused as std::invalid_argument, but the throw does not close the open
    // frame.
    expect_throw_message<std::invalid_argument>(
        [&] {
            ui.button("", {0, 0, 10, 10}, "x");
        },
        "Empty widget ID");
    // The frame is still open after the throw, so a new begin is refused until the caller ends it;
    // the next full frame then works.
    expect_throw_message<std::logic_error>([&] { ui.begin(canvas, Input{}); }, "Ui::end() missing");
    ui.end();
    EXPECT_NO_THROW(frame(Input{}, [&] { ui.button("b", {0, 0, 10, 10}, "x"); }));
}

TEST_F(UiTest, IdsAreUniqueWithinAFrameOnly) {
    canvas.begin(800, 600, theme);
    ui.begin(canvas, Input{});
    ui.button("ok", {0, 0, 10, 10}, "x");
    bool on = false;
    // Registering an ID twice in one frame throws, whatever the kind of control that reuses it.
    expect_throw_message<std::logic_error>(
        [&] {
            ui.checkbox("ok", {0, 20, 10, 10}, "y", on);
        },
        "Duplicate widget ID: ok");
    // Child IDs live in the same namespace as the caller's IDs.
    int tab = 0;
    ui.button("t/1", {0, 40, 10, 10}, "x");
    expect_throw_message<std::logic_error>(
        [&] {
            // tabs "t" with two labels registers "t/0" and "t/1", and the second collides with the
            // button already drawn under that ID.
            ui.tabs("t", {0, 60, 200, 30}, {"a", "b"}, tab);
        },
        "Duplicate widget ID: t/1");
    ui.end();
    // IDs are reset at each frame start, so "ok" can be drawn again in the next frame.
    EXPECT_NO_THROW(frame(Input{}, [&] { ui.button("ok", {0, 0, 10, 10}, "x"); }));
}

// Pressing inside each composite control focuses the child ID it registers there.
TEST_F(UiTest, ChildIdsAreFormedFromTheControlsId) {
    Theme edited;
    float number = 5;
    int tab = 0;
    int row = 0;
    const std::vector<std::string> items = {"a", "b", "c", "d", "e"};
    struct Case {
        Vec2 press;
        std::function<void()> draw;
        std::string focused;
    };
    // Each case presses once and expects the child ID that takes focus. The number field's minus
    // and plus buttons are each 32 px wide at the ends of its 120 px box (200..232 and 288..320).
    // Two tabs over 200 px split at x = 100, so x = 150 is tab 1. List rows are 20 px high, so y =
    // 70 gives row 3 (70 / 20 = 3.5).
    const Case cases[] = {
        {{210, 15},
         [&] {
             ui.number_field("n", {200, 0, 120, 30}, number, 0, 10, 1);
         },
         "n/minus"},
        {{310, 15},
         [&] {
             ui.number_field("n", {200, 0, 120, 30}, number, 0, 10, 1);
         },
         "n/plus"},
        {{150, 15},
         [&] {
             ui.tabs("t", {0, 0, 200, 30}, {"a", "b"}, tab);
         },
         "t/1"},
        {{10, 70},
         [&] {
             ui.list("l", {0, 0, 200, 100}, items, row, 20);
         },
         "l/row/3"},
        {{30, 100},
         [&] {
             // Material settings name children after their captions and preset names, so these IDs
             // contain the caption text itself.
             ui.material_settings("m", {0, 0, 300, 570}, edited);
         },
         "m/Tint / 染色"},
        {{30, 472},
         [&] {
             ui.material_settings("m", {0, 0, 300, 570}, edited);
         },
         "m/default"},
        {{130, 472},
         [&] {
             ui.material_settings("m", {0, 0, 300, 570}, edited);
         },
         "m/liquid"},
        {{230, 472},
         [&] {
             ui.material_settings("m", {0, 0, 300, 570}, edited);
         },
         "m/normal"},
        {{30, 515},
         [&] {
             ui.material_settings("m", {0, 0, 300, 570}, edited);
         },
         "m/bezier"},
    };
    for (const Case& c : cases) {
        frame(pressed_at(c.press), c.draw);
        EXPECT_EQ(ui.focus(), c.focused);
        // A frame that leaves out the control drops its focus, so each case starts with nothing
        // focused.
        frame(Input{}, [] {});
    }
    // Combo options, once the popup is open.
    int choice = 0;
    const auto combo = [&] { return ui.combo("c", {0, 0, 200, 30}, items, choice); };
    // The first click only opens the popup; options are registered only while it is open.
    click(10, 10, combo);
    // Option rows are 34 px high; pressing at this y on the open popup focuses option 2's child
    // ID.
    frame(pressed_at({10, 48 + 34 * 2 + 5}), [&] { combo(); });
    EXPECT_EQ(ui.focus(), "c/option/2");
}

// ---- Hit testing and the press/release machine ---------------------------------------------

TEST_F(UiTest, HitIsHalfOpenAndCutToTheClip) {
    struct Case {
        Vec2 pointer;
        Rect clip;
        bool inside;
    };
    // r covers x and y in [10, 30): left and top edges are inside, right and bottom edges are not.
    const Rect r{10, 10, 20, 20};
    const Case cases[] = {
        {{10, 10}, {0, 0, 800, 600}, true},   // left and top edges are inside
        {{30, 20}, {0, 0, 800, 600}, false},  // right edge is outside
        {{20, 30}, {0, 0, 800, 600}, false},  // bottom edge is outside
        {{25, 25}, {0, 0, 20, 20}, false},    // inside r, outside the clip
        {{19, 19}, {0, 0, 20, 20}, true},    {{kNaN, 15}, {0, 0, 800, 600}, false},
    };
    // Each case runs its own frame because the clip is set inside the frame, after ui.begin.
    for (const Case& c : cases) {
        canvas.begin(800, 600, theme);
        ui.begin(canvas, pointer_at(c.pointer));
        canvas.clip(c.clip);
        EXPECT_EQ(ui.hit(r), c.inside) << c.pointer.x << "," << c.pointer.y;
        // Once disabled is set, hit() is false even where the enabled check passed.
        ui.disabled(true);
        EXPECT_FALSE(ui.hit(r));
        ui.end();
    }
}

TEST_F(UiTest, ClickNeedsPressAndReleaseOnTheSameControl) {
    const Rect r{10, 10, 100, 30};
    bool activated = false;
    const auto draw = [&] { activated = ui.button("b", r, "Go"); };

    // The press makes the button both active (captured) and focused; activation waits for the
    // release.
    frame(pressed_at({20, 20}), draw);
    EXPECT_FALSE(activated);  // the press alone does nothing
    EXPECT_EQ(ui.active(), "b");
    EXPECT_EQ(ui.focus(), "b");
    // Releasing anywhere ends the capture, but a release outside r does not activate.
    frame(released_at({300, 300}), draw);
    EXPECT_FALSE(activated);  // released outside
    EXPECT_EQ(ui.active(), "");

    // The capture lasts while pointer_down is held over later frames, and the release inside r
    // reports true in its own frame.
    frame(pressed_at({20, 20}), draw);
    frame(with(pointer_at({25, 25}), &Input::pointer_down), draw);
    EXPECT_FALSE(activated);
    frame(released_at({25, 25}), draw);  // released inside a later frame
    EXPECT_TRUE(activated);

    // A press that started outside never captured the button, so a release over it does nothing.
    frame(pressed_at({300, 300}), draw);  // pressed outside, released inside
    frame(released_at({20, 20}), draw);
    EXPECT_FALSE(activated);
}

TEST_F(UiTest, ButtonIsDrawnHeldWhileCaptured) {
    const Rect r{10, 10, 100, 30};
    // The face is the only glass command here, and its slot::tint shows the hover and press state.
    const auto tint = [&] { return of_kind(command_kind::glass).at(0)->values[slot::tint]; };
    frame(pointer_at({20, 20}), [&] { ui.button("b", r, "Go"); });
    // Hovering adds 0.025 to the theme's 0.2 tint; pressing while hovered adds 0.06 in place of
    // that.
    EXPECT_FLOAT_EQ(tint(), 0.2f + 0.025f);
    frame(pressed_at({20, 20}), [&] { ui.button("b", r, "Go"); });
    EXPECT_FLOAT_EQ(tint(), 0.2f + 0.06f);
}

TEST_F(UiTest, OnlyTheFirstControlUnderAPressTakesIt) {
    bool first = false;
    bool second = false;
    const auto draw = [&] {
        first = ui.button("first", {0, 0, 100, 40}, "1");
        second = ui.button("second", {50, 0, 100, 40}, "2");
    };
    // The buttons overlap over x in [50, 100); the press at 75 goes to "first", which registered
    // earlier in the frame, and "second" never becomes active.
    frame(pressed_at({75, 20}), draw);
    EXPECT_EQ(ui.active(), "first");
    EXPECT_EQ(ui.focus(), "first");
    frame(released_at({75, 20}), draw);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
}

TEST_F(UiTest, EnterActivatesTheFocusedControl) {
    bool a = false;
    bool b = false;
    const auto draw = [&] {
        a = ui.button("a", {0, 0, 100, 40}, "A");
        b = ui.button("b", {0, 50, 100, 40}, "B");
    };
    // Enter with no focus activates nothing.
    frame(with(Input{}, &Input::enter), draw);
    EXPECT_FALSE(a || b);  // nothing focused
    // Clicking b gives it focus; the lambda returns false because only the focus is wanted here.
    click(10, 60, [&] {
        draw();
        return false;
    });
    // Enter activates only the focused control, and does so in the frame the key arrives.
    frame(with(Input{}, &Input::enter), draw);
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
}

TEST_F(UiTest, TabCyclesOverLastFramesFocusableControls) {
    bool disable_b = false;
    const auto draw = [&] {
        ui.button("a", {0, 0, 50, 20}, "A");
        ui.disabled(disable_b);
        ui.button("b", {0, 30, 50, 20}, "B");
        ui.disabled(false);
        ui.button("c", {0, 60, 50, 20}, "C");
    };
    // Shift+Tab is Tab plus the shift flag, built by nesting with().
    const Input tab = with(Input{}, &Input::tab);
    Input shift_tab = with(tab, &Input::shift);

    // Tab order is taken from the controls drawn in the previous frame, and before the first frame
    // there is none, so this Tab focuses nothing.
    frame(tab, draw);  // no order recorded yet
    EXPECT_EQ(ui.focus(), "");
    // Tab steps a, b, c and wraps from c back to a.
    for (const char* expected : {"a", "b", "c", "a"}) {
        frame(tab, draw);
        EXPECT_EQ(ui.focus(), expected);
    }
    // Shift+Tab from a goes back and wraps to the last control, c.
    frame(shift_tab, draw);
    EXPECT_EQ(ui.focus(), "c");

    // Escape clears focus.
    frame(with(Input{}, &Input::escape), draw);
    EXPECT_EQ(ui.focus(), "");
    frame(shift_tab, draw);  // Shift+Tab from nothing: the last
    EXPECT_EQ(ui.focus(), "c");

    // The Input{} frame records the new order, which leaves out disabled b, before any Tab is
    // pressed.
    disable_b = true;
    frame(Input{}, draw);
    for (const char* expected : {"a", "c", "a"}) {  // the disabled control is skipped
        frame(tab, draw);
        EXPECT_EQ(ui.focus(), expected);
    }
}

TEST_F(UiTest, DisabledControlsAreDimmedAndInert) {
    bool on = false;
    bool activated = false;
    const auto draw = [&] {
        ui.disabled(true);
        activated = ui.checkbox("c", {0, 0, 100, 30}, "Check", on);
    };
    // Even a full press-and-release on the disabled checkbox returns false and leaves no focus or
    // capture behind.
    EXPECT_FALSE(click(5, 15, [&] {
        draw();
        return activated;
    }));
    EXPECT_FALSE(on);
    EXPECT_EQ(ui.focus(), "");
    EXPECT_EQ(ui.active(), "");
    const auto glass = of_kind(command_kind::glass);
    ASSERT_EQ(glass.size(), 1u);
    // Disabled controls draw at 0.35 opacity, stored as an 8-bit alpha: 0.35 x 255 = 89.25, kept
    // as 89.
    EXPECT_FLOAT_EQ(glass[0]->values[slot::alpha], 89.0f / 255.0f);  // 0.35 opacity

    // Focused while enabled, then disabled: Enter does nothing and the focus is dropped.
    click(5, 15, [&] { return ui.checkbox("c", {0, 0, 100, 30}, "Check", on); });
    // The click ran without disabled, so the checkbox toggled and took focus.
    EXPECT_TRUE(on);
    // Drawn disabled while focused: Enter is ignored and the focus is removed in that same frame.
    frame(with(Input{}, &Input::enter), draw);
    EXPECT_FALSE(activated);
    EXPECT_TRUE(on);
    EXPECT_EQ(ui.focus(), "");

    // begin() clears the flag: an enabled draw of the same control is full opacity again.
    frame(Input{}, [&] {
        EXPECT_FALSE(ui.disabled());
        ui.checkbox("c", {0, 0, 100, 30}, "Check", on);
    });
    EXPECT_FLOAT_EQ(of_kind(command_kind::glass)[0]->values[slot::alpha], 1.0f);
}

TEST_F(UiTest, FaceTintFollowsHoverPressAndSelection) {
    struct Case {
        bool hovered, pressed, selected;
        float tint;
        std::size_t fills;
    };
    // With the default tint 0.2: hover adds 0.025; press adds 0.06 but only while hovered, and
    // then instead of the hover step; selection adds 0.18 plus one accent fill. So all three flags
    // give 0.2 + 0.18 + 0.06 = 0.44.
    const Case cases[] = {
        {false, false, false, 0.2f, 0}, {true, false, false, 0.225f, 0},
        {true, true, false, 0.26f, 0},  {false, true, false, 0.2f, 0},
        {false, false, true, 0.38f, 1}, {true, true, true, 0.44f, 1},
    };
    for (const Case& c : cases) {
        frame(Input{}, [&] { ui.face({0, 0, 50, 50}, c.hovered, c.pressed, c.selected); });
        const auto glass = of_kind(command_kind::glass);
        ASSERT_EQ(glass.size(), 1u);
        EXPECT_FLOAT_EQ(glass[0]->values[slot::tint], c.tint);
        EXPECT_FLOAT_EQ(glass[0]->values[slot::radius], theme.radius);
        EXPECT_EQ(of_kind(command_kind::rounded_rect).size(), c.fills);
    }
    // 0.95 + 0.18 + 0.06 = 1.19, which face() clamps to 1.
    theme.tint = 0.95f;
    frame(Input{}, [&] { ui.face({0, 0, 50, 50}, true, true, true); });
    EXPECT_FLOAT_EQ(of_kind(command_kind::glass)[0]->values[slot::tint], 1.0f);  // clamped
}

TEST_F(UiTest, FocusIsDroppedByEmptyClicksEscapeAndNotDrawing) {
    const auto draw_a = [&] { ui.button("a", {0, 0, 100, 40}, "A"); };
    const auto focus_a = [&] {
        click(10, 10, [&] {
            draw_a();
            return false;
        });
        ASSERT_EQ(ui.focus(), "a");
    };
    // focus_a asserts inside a lambda, so a failure there ends only the lambda; the checks after
    // it still run.
    focus_a();
    // A press that no control takes clears focus.
    frame(pressed_at({500, 500}), draw_a);  // a press no control takes
    EXPECT_EQ(ui.focus(), "");

    focus_a();
    frame(with(Input{}, &Input::escape), draw_a);
    EXPECT_EQ(ui.focus(), "");

    focus_a();
    // Focus is kept only for controls drawn in the frame; when a is left out, its focus is dropped
    // at the frame end.
    frame(Input{}, [&] { ui.button("b", {0, 50, 100, 40}, "B"); });  // a not drawn
    EXPECT_EQ(ui.focus(), "");
}

// ---- Overlays ---------------------------------------------------------------------------------

TEST_F(UiTest, ATooltipBubbleStaysInsideTheView) {
    // Without a renderer "hello" measures 14 x 5 x 0.6 = 42, so the bubble is 66 wide.
    frame(pointer_at({790, 590}), [&] {
        ui.tooltip({700, 500, 100, 100}, "hello");
        ui.button("after", {0, 0, 50, 20}, "x");  // drawn before the overlay nonetheless
    });
    // Overlays such as tooltips are drawn at ui.end, after every control, so the bubble is the
    // last command of the frame.
    const Command& bubble = canvas.commands.back();
    EXPECT_EQ(bubble[slot::kind], command_kind::rounded_rect);
    EXPECT_FLOAT_EQ(bubble[slot::x], 734);
    EXPECT_FLOAT_EQ(bubble[slot::y], 566);
    EXPECT_FLOAT_EQ(bubble[slot::w], 66);
    EXPECT_FLOAT_EQ(bubble[slot::h], 32);

    // With room to spare the bubble sits 12 px right of and 22 px below the pointer: (20, 20)
    // gives (32, 42).
    frame(pointer_at({20, 20}), [&] { ui.tooltip({0, 0, 100, 100}, "hello"); });
    EXPECT_FLOAT_EQ(canvas.commands.back()[slot::x], 32);
    EXPECT_FLOAT_EQ(canvas.commands.back()[slot::y], 42);

    // The pointer is outside the tooltip's rectangle, so nothing at all is drawn.
    frame(pointer_at({500, 500}), [&] { ui.tooltip({0, 0, 100, 100}, "hello"); });
    EXPECT_TRUE(canvas.commands.empty());
}

TEST_F(UiTest, AnOverlayThatThrowsDoesNotWedgeTheUi) {
    canvas.begin(800, 600, theme);
    ui.begin(canvas, pointer_at({10, 10}));
    ui.tooltip({0, 0, 100, 100}, "tip");
    // Fills the command list to Canvas::kCommandLimit so that the deferred tooltip has no room
    // left when ui.end runs it.
    while (canvas.commands.size() < Canvas::kCommandLimit)
        canvas.add(1, {}, 0);
    // The limit is raised as std::length_error from ui.end, where the tooltip is drawn.
    expect_throw_message<std::length_error>([&] { ui.end(); }, "65536 command limit");
    expect_throw_message<std::logic_error>([&] { ui.begin(canvas, Input{}); }, "Ui::end() missing");
    // The failed end leaves the frame open, so begin is still refused, yet a second end succeeds
    // and the next frame runs normally.
    EXPECT_NO_THROW(ui.end());  // the failed overlay is not run again
    EXPECT_NO_THROW(frame(Input{}, [] {}));
}

// ---- Simple controls ------------------------------------------------------------------------

TEST_F(UiTest, CheckboxToggleAndRadio) {
    bool check = false;
    // A press at x = 90, over the caption rather than the box, still toggles: the whole rectangle
    // is the hit area.
    EXPECT_TRUE(click(90, 15, [&] { return ui.checkbox("c", {0, 0, 100, 30}, "C", check); }));
    EXPECT_TRUE(check);
    EXPECT_EQ(of_kind(command_kind::line).size(), 2u);  // the check mark

    bool on = false;
    EXPECT_TRUE(click(5, 15, [&] { return ui.toggle("t", {0, 0, 100, 30}, "T", on); }));
    EXPECT_TRUE(on);
    // The toggle draws two fills, a 44 px track and an 18 px knob; the track sits at 100 - 44 =
    // 56.
    const auto fills = of_kind(command_kind::rounded_rect);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_FLOAT_EQ(fills[0]->values[slot::x], 56);       // track at the right end
    // When on the knob sits 23 px into the track (44 - 18 - 3), against 3 px when off.
    EXPECT_FLOAT_EQ(fills[1]->values[slot::x], 56 + 23);  // knob on the right when on

    // The two radios share `selected`; each one reports true only when it changes the value to its
    // own.
    int selected = 1;
    const auto radios = [&] {
        bool changed = ui.radio("r1", {0, 0, 100, 30}, "One", 1, selected);
        changed = ui.radio("r2", {0, 40, 100, 30}, "Two", 2, selected) || changed;
        return changed;
    };
    // Clicking the radio that is already chosen changes nothing, so both report false.
    EXPECT_FALSE(click(5, 15, radios));  // already selected
    EXPECT_TRUE(click(5, 55, radios));
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(of_kind(command_kind::ring).size(), 2u);
}

TEST_F(UiTest, ProgressSeparatorAndBadge) {
    // All three bad progress values throw without drawing, so only the good progress (track and
    // fill), the separator line and the badge remain: 4 commands.
    frame(Input{}, [&] {
        ui.progress({0, 0, 200, 10}, 0.25f);
        for (float bad : {-0.1f, 1.5f, kNaN})
            expect_throw_message<std::invalid_argument>(
                [&] {
                    ui.progress({0, 0, 200, 10}, bad);
                },
                "progress");
        ui.separator({0, 20, 100, 0});
        ui.badge({0, 30, 40, 20}, "3");
    });
    ASSERT_EQ(canvas.commands.size(), 4u);
    // The progress fill is 0.25 x 200 = 50 wide, with a radius of half its 10 px height.
    EXPECT_FLOAT_EQ(canvas.commands[1][slot::w], 50);
    EXPECT_FLOAT_EQ(canvas.commands[1][slot::radius], 5);
    EXPECT_EQ(canvas.commands[2][slot::kind], command_kind::line);
}

// Every shape a control paints, in order, on an 800 x 600 frame with the default theme.
TEST_F(UiTest, ControlsPaintTheirShapes) {
    struct Shape {
        int kind;
        Rect r;
        Color colour;
        float radius_or_thickness;  // the corner radius, or a line's or ring's thickness
    };
    // Expected colours come from a fresh default Theme, which is the same theme the fixture's
    // frames are drawn with.
    const Theme t;
    const int glass = command_kind::glass;
    const int fill = command_kind::rounded_rect;
    const int line = command_kind::line;
    const int ring = command_kind::ring;
    bool on = true;
    bool off = false;
    int one = 1;
    float quarter = 2.5f;
    float five = 5;
    int first = 0;
    const std::vector<std::string> three = {"a", "b", "c"};
    struct Case {
        const char* name;
        Input input;
        std::function<void()> draw;
        std::vector<Shape> shapes;
    };
    // Worked geometry: the checkbox box is 20 px, centred in the 30 px row at y 20 + 5 = 25; line
    // commands store a start point and a delta in x, y, w, h, so the check mark runs (15,35) to
    // (19,39) to (26,31).
    const Case cases[] = {
        {"checked checkbox: selected face on the box and a check mark",
         Input{},
         [&] {
             ui.checkbox("c", {10, 20, 200, 30}, "C", on);
         },
         {{glass, {10, 25, 20, 20}, t.surface, 9},
          {fill, {10, 25, 20, 20}, t.accent, 9},
          {line, {15, 35, 4, 4}, t.text, 2},
          {line, {19, 39, 7, -8}, t.text, 2}}},
        {"toggle off",
         Input{},
         [&] {
             ui.toggle("t", {10, 20, 200, 30}, "T", off);
         },
         {{fill, {166, 23, 44, 24}, t.track, 12}, {fill, {169, 26, 18, 18}, t.text, 9}}},
        {"toggle on",
         Input{},
         [&] {
             ui.toggle("t", {10, 20, 200, 30}, "T", on);
         },
         {{fill, {166, 23, 44, 24}, t.focus, 12}, {fill, {189, 26, 18, 18}, t.text_on_accent, 9}}},
        {"selected radio",
         Input{},
         [&] {
             ui.radio("r", {10, 20, 200, 30}, "R", 1, one);
         },
         {{ring, {10, 25, 20, 20}, t.text, 1.5f}, {fill, {15, 30, 10, 10}, t.focus, 5}}},
        {"unselected radio",
         Input{},
         [&] {
             ui.radio("r", {10, 20, 200, 30}, "R", 2, one);
         },
         {{ring, {10, 25, 20, 20}, t.text, 1.5f}}},
        {"slider at a quarter",
         Input{},
         [&] {
             ui.slider("s", {100, 0, 214, 24}, quarter, 0, 10);
         },
         {{fill, {107, 10, 200, 4}, t.track, 2},
          {fill, {107, 10, 50, 4}, t.focus, 2},
          {fill, {150, 5, 14, 14}, t.text, 7}}},
        {"number field: a well and two button faces",
         Input{},
         [&] {
             ui.number_field("n", {0, 0, 120, 30}, five, 0, 10, 1);
         },
         {{fill, {0, 0, 120, 30}, t.track, 9},
          {glass, {0, 0, 32, 30}, t.surface, 9},
          {glass, {88, 0, 32, 30}, t.surface, 9}}},
        {"tabs: a well and the selected tab's face",
         Input{},
         [&] {
             ui.tabs("t", {0, 0, 300, 40}, three, one);
         },
         {{fill, {0, 0, 300, 40}, t.track, 9},
          {glass, {103, 3, 94, 34}, t.surface, 9},
          {fill, {103, 3, 94, 34}, t.accent, 9}}},
        {"closed combo: a face and a chevron",
         Input{},
         [&] {
             ui.combo("c", {10, 10, 200, 30}, three, first);
         },
         {{glass, {10, 10, 200, 30}, t.surface, 9},
          {line, {187, 23, 5, 5}, t.text_disabled, 1.5f},
          {line, {192, 28, 5, -5}, t.text_disabled, 1.5f}}},
        {"list: the selected row and the hovered row",
         pointer_at({10, 45}),
         [&] {
             ui.list("l", {0, 0, 200, 100}, three, one, 20);
         },
         {{fill, {0, 20, 200, 20}, t.accent, 6}, {fill, {0, 40, 200, 20}, t.hover, 6}}},
        {"progress, separator and badge",
         Input{},
         [&] {
             ui.progress({0, 0, 200, 10}, 0.25f);
             ui.separator({0, 20, 100, 5});
             ui.badge({0, 30, 40, 20}, "3");
         },
         {{fill, {0, 0, 200, 10}, t.track, 5},
          {fill, {0, 0, 50, 10}, t.focus, 5},
          {line, {0, 20, 100, 5}, t.separator, 1},
          {fill, {0, 30, 40, 20}, t.track, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame(c.input, c.draw);
        // shapes() reduces the canvas to the commands compared here, in drawing order, so the
        // expected list must match both count and order.
        const std::vector<Command> drawn = shapes(canvas);
        ASSERT_EQ(drawn.size(), c.shapes.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const Shape& want = c.shapes[i];
            const Command& got = drawn[i];
            EXPECT_EQ(static_cast<int>(got[slot::kind]), want.kind) << i;
            expect_rect({got[slot::x], got[slot::y], got[slot::w], got[slot::h]}, want.r);
            EXPECT_EQ(colour_of(got), want.colour) << i;
            // Lines and rings carry a stroke thickness where filled shapes carry a corner radius,
            // so the slot read depends on the kind.
            const bool stroked = want.kind == line || want.kind == ring;
            EXPECT_FLOAT_EQ(got[stroked ? slot::thickness : slot::radius], want.radius_or_thickness)
                << i;
        }
    }
}

TEST_F(TextUiTest, DrawingHelpersPlaceTextAndPanels) {
    frame(Input{}, [&] {
        // 4 code points measure 40 px, so centring in 200 px starts at 100 + (200 - 40) / 2 = 180.
        ui.centered({100, 50, 200, 30}, "abcd", 0xFF112233);  // 40 px wide
        ui.centered({0, 0, 20, 30}, "abcd", 0xFF112233);      // wider than r: 8 px in
        // A size of 0 means the theme's font_size, and the label's text is drawn at r's top-left
        // corner.
        ui.label({5, 6, 0, 0}, "default size", 0);
        ui.label({5, 6, 0, 0}, "sized", 20);
        // The panel title is drawn at 20 px, weight 600, offset (20, 18) from the panel's corner;
        // an empty title draws no text.
        ui.panel({10, 10, 100, 100}, "Title", true);
        ui.panel({10, 10, 100, 100}, "", false);
        expect_throw_message<std::invalid_argument>(
            [&] {
                ui.label({0, 0, 10, 10}, "x", 300);
            },
            "text size");
        for (Rect bad : {Rect{0, 0, -1, 10}, Rect{kNaN, 0, 10, 10}, Rect{0, 0, 10, kInf}})
            expect_throw_message<std::invalid_argument>([&] { ui.label(bad, "x", 14); },
                                                        "Invalid rectangle");
    });
    // Five texts: two centred strings, two labels and one title; the refused label and rectangles
    // draw nothing, nor does the untitled panel.
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_FLOAT_EQ(texts[0].at.x, 180);
    EXPECT_FLOAT_EQ(texts[0].at.y, 50 + 8 - 1);
    EXPECT_EQ(texts[0].colour, 0xFF112233u);
    EXPECT_EQ(texts[0].weight, 400);
    EXPECT_FLOAT_EQ(texts[1].at.x, 8);
    EXPECT_FLOAT_EQ(texts[2].size, theme.font_size);
    EXPECT_FLOAT_EQ(texts[2].at.x, 5);
    EXPECT_FLOAT_EQ(texts[2].at.y, 6);
    EXPECT_EQ(texts[2].colour, theme.text);
    EXPECT_FLOAT_EQ(texts[3].size, 20);
    EXPECT_EQ(texts[4].text, "Title");
    EXPECT_FLOAT_EQ(texts[4].at.x, 30);
    EXPECT_FLOAT_EQ(texts[4].at.y, 28);
    EXPECT_FLOAT_EQ(texts[4].size, 20);
    EXPECT_EQ(texts[4].weight, 600);

    // With true the panel is drawn as glass, with false as a plain fill, both using the panel
    // radius.
    const std::vector<Command> drawn = shapes(canvas);
    ASSERT_EQ(drawn.size(), 2u);
    expect_shape(drawn[0], command_kind::glass, {10, 10, 100, 100}, theme.surface,
                 theme.panel_radius);
    expect_shape(drawn[1], command_kind::rounded_rect, {10, 10, 100, 100}, theme.surface,
                 theme.panel_radius);
}

// ---- Slider and number field ----------------------------------------------------------------

TEST_F(UiTest, SliderDragsClampsAndSteps) {
    // The knob is 14 px, so the 214 px slider leaves 200 px of travel; the value is (x - 107) /
    // 200 scaled onto [min, max].
    const Rect r{100, 0, 214, 24};  // travel 200 px from x = 107
    float value = 0;
    const auto draw = [&] { return ui.slider("s", r, value, 0, 10); };

    // (207 - 107) / 200 x 10 = 5.
    frame(pressed_at({207, 12}), draw);
    EXPECT_FLOAT_EQ(value, 5);
    // The drag is still captured from the press, so the pointer may leave r; (900 - 107) / 200 x
    // 10 exceeds 10 and is clamped to 10.
    frame(with(pointer_at({900, 12}), &Input::pointer_down), draw);  // dragged past the right end
    EXPECT_FLOAT_EQ(value, 10);
    // At x = -50 the value would be negative and clamps to min, 0.
    frame(released_at({-50, 12}), draw);  // the release still places the knob
    EXPECT_FLOAT_EQ(value, 0);
    frame(pointer_at({-50, 12}), draw);  // no longer captured
    EXPECT_FLOAT_EQ(value, 0);

    // The press earlier gave the slider focus, so arrow keys move it: on this 0..10 range each
    // press moves 0.1.
    value = 0.5f;
    const Input left = with(Input{}, &Input::left);
    frame(left, draw);  // focused since the press
    EXPECT_NEAR(value, 0.4f, 1e-5);
    for (int i = 0; i < 5; ++i)
        frame(left, draw);
    // 0.4 falls through 0.3, 0.2, 0.1 and 0, and the last press is held at min, so the value is
    // exactly 0.
    EXPECT_EQ(value, 0);  // stops at min
    frame(with(Input{}, &Input::right), draw);
    EXPECT_NEAR(value, 0.1f, 1e-5);

    // A value out of range is pulled into range in the next draw, and that correction is reported
    // as a change; the frame after it reports none.
    value = 12;  // out of range: clamped, and that counts as a change
    bool changed = false;
    frame(Input{}, [&] { changed = draw(); });
    EXPECT_TRUE(changed);
    EXPECT_EQ(value, 10);
    frame(Input{}, [&] { changed = draw(); });
    EXPECT_FALSE(changed);
    // At 10 the knob's left edge is 107 + 200 - 7 = 300, and the knob is the last command the
    // slider draws.
    const Command& knob = canvas.commands.back();
    EXPECT_FLOAT_EQ(knob[slot::x], 100 + 200);
    EXPECT_FLOAT_EQ(knob[slot::w], 14);
}

TEST_F(UiTest, SliderAndNumberFieldRejectBadRanges) {
    float v = 1;
    struct Case {
        float value, min, max, width;
    };
    // The slider refuses min equal to max, reversed or non-finite bounds, a non-finite value, and
    // widths of 15 or NaN.
    const Case sliders[] = {
        {1, 2, 2, 100},    {1, 3, 2, 100}, {kNaN, 0, 2, 100},
        {1, 0, kInf, 100}, {1, 0, 2, 15},  {1, 0, 2, kNaN},
    };
    // The number field refuses reversed bounds, non-finite value or bounds, and a 95 px width; 96
    // px is accepted below.
    const Case numbers[] = {
        {1, 3, 2, 100},
        {kInf, 0, 2, 100},
        {1, -kInf, 2, 100},
        {1, 0, 2, 95},
    };
    frame(Input{}, [&] {
        for (const Case& c : sliders) {
            v = c.value;
            expect_throw_message<std::invalid_argument>(
                [&] {
                    ui.slider("s", {0, 0, c.width, 20}, v, c.min, c.max);
                },
                "Slider range/width");
        }
        for (const Case& c : numbers) {
            v = c.value;
            expect_throw_message<std::invalid_argument>(
                [&] {
                    ui.number_field("n", {0, 0, c.width, 20}, v, c.min, c.max, 1);
                },
                "Number field range/width");
        }
        // Zero, negative and non-finite steps fail with the same range/width message.
        for (float step : {0.0f, -1.0f, kNaN, kInf}) {
            v = 1;
            expect_throw_message<std::invalid_argument>(
                [&] {
                    ui.number_field("n", {0, 0, 100, 20}, v, 0, 2, step);
                },
                "Number field range/width");
        }
        EXPECT_TRUE(canvas.commands.empty());
        // Unlike the slider, the number field accepts min equal to max.
        v = 2;
        EXPECT_NO_THROW(ui.number_field("n", {0, 0, 96, 20}, v, 2, 2, 1));  // min = max is fine
    });
}

TEST_F(TextUiTest, NumberFieldStepsStopAtTheBoundsAndShowTwoDecimals) {
    float value = 9.99f;
    const auto draw = [&] { return ui.number_field("n", {0, 0, 120, 30}, value, 0, 10, 0.1f); };
    // x = 100 falls on the plus button (88..120); 9.99 + 0.1 is past max, so the value stops at
    // 10.
    EXPECT_TRUE(click(100, 15, draw));  // plus
    EXPECT_EQ(value, 10);
    texts.clear();
    frame(Input{}, [&] { draw(); });
    ASSERT_NE(find_text("10.00"), nullptr);
    // The minus button's label is U+2212, written as its UTF-8 bytes.
    ASSERT_NE(find_text("\xE2\x88\x92"), nullptr);  // the minus button's U+2212
    // Already at max, plus changes nothing and reports false.
    EXPECT_FALSE(click(100, 15, draw));             // already at max
    EXPECT_EQ(value, 10);

    // 0.05 - 0.1 is below min, so the value stops at 0.
    value = 0.05f;
    EXPECT_TRUE(click(10, 15, draw));  // minus
    EXPECT_EQ(value, 0);
}

// ---- Text field -----------------------------------------------------------------------------

class TextFieldTest : public UiTest {
  protected:
    const Rect r{0, 0, 200, 30};
    std::string text;
    bool edited = false;

    // Every frame redraws the same field "f" over r, and `edited` keeps only the last frame's
    // result.
    void draw() { edited = ui.text_field("f", r, text, "Type here"); }
    void run(const Input& input) {
        frame(input, [&] { draw(); });
    }
    // A full click gives the field focus; the assert stops the calling test if it did not.
    void focus_field() {
        frame(pressed_at({10, 10}), [&] { draw(); });
        frame(released_at({10, 10}), [&] { draw(); });
        ASSERT_EQ(ui.focus(), "f");
    }
    // state() is read after a frame in which "f" was drawn, so the per-widget state record exists.
    std::size_t caret() const { return ui.state("f")->caret; }
};

TEST_F(TextFieldTest, EditsByKeysAndTyping) {
    Input left_twice = with(Input{}, &Input::left);
    struct Case {
        const char* name;
        std::string start;
        std::vector<Input> frames;
        std::string text;
        std::size_t caret;
    };
    // Cases are byte-oriented: "中" is three bytes, so "a中" has size 4 and "中文" has size 6. Each
    // frame runs in order, and the final caret is a byte offset into the text.
    const Case cases[] = {
        {"typing appends at the caret", "ab", {typed("c")}, "abc", 3},
        {"control bytes are dropped",
         "",
         {typed("a\tb\x7f"
                "c\n",
                "d\r\x01"
                "e")},
         "abcde",
         5},
        {"paste follows typed text", "x", {typed("1", "2")}, "x12", 3},
        {"backspace removes a whole code point", "a中", {with(Input{}, &Input::backspace)}, "a", 1},
        {"left steps over a whole code point", "中文", {left_twice, typed("x")}, "中x文", 4},
        {"delete removes the code point at the caret",
         "中文",
         {with(Input{}, &Input::home), with(Input{}, &Input::del)},
         "文",
         0},
        {"home then typing inserts at the start", "bc", {with(typed("a"), &Input::home)}, "abc", 1},
        {"backspace and delete together",
         "abc",
         {with(Input{}, &Input::left), with(with(Input{}, &Input::backspace), &Input::del)},
         "a",
         1},
        {"select all then typing replaces everything",
         "old",
         {with(Input{}, &Input::select_all), typed("new")},
         "new",
         3},
        {"select all and typing in one frame",
         "old",
         {with(typed("Z"), &Input::select_all)},
         "Z",
         1},
        {"select all then backspace empties",
         "old",
         {with(Input{}, &Input::select_all), with(Input{}, &Input::backspace)},
         "",
         0},
        {"select all then delete empties",
         "old",
         {with(Input{}, &Input::select_all), with(Input{}, &Input::del)},
         "",
         0},
        {"an arrow ends the selection",
         "ab",
         {with(Input{}, &Input::select_all), with(Input{}, &Input::home), typed("x")},
         "xab",
         1},
        {"backspace at the start edits nothing",
         "ab",
         {with(Input{}, &Input::home), with(Input{}, &Input::backspace)},
         "ab",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The focus from the previous case has to be cleared so that focus_field gives focus
        // afresh, which puts the caret at the end.
        frame(Input{}, [] {});  // a frame without the field drops its focus
        text = c.start;
        focus_field();
        // Every case starts with the caret at the end of its start text.
        EXPECT_EQ(caret(), c.start.size());  // focus puts the caret at the end
        for (const Input& input : c.frames)
            run(input);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(caret(), c.caret);
    }
}

TEST_F(TextFieldTest, ReportsEditsAndIgnoresInputWithoutFocus) {
    text = "abc";
    // Without focus typed text is ignored, and the call reports no edit.
    run(typed("x"));
    EXPECT_EQ(text, "abc");
    EXPECT_FALSE(edited);
    focus_field();
    run(typed("x"));
    EXPECT_TRUE(edited);
    // Only changes to the text set `edited`; caret moves and input with nothing printable leave it
    // false.
    run(with(Input{}, &Input::left));
    EXPECT_FALSE(edited);  // moving the caret is not an edit
    run(typed("\n"));
    EXPECT_FALSE(edited);  // nothing printable
    // A disabled field takes no typing even while focused.
    frame(typed("y"), [&] {
        ui.disabled(true);
        draw();
    });
    EXPECT_EQ(text, "abcx");
}

TEST_F(TextFieldTest, DeletingASelectionKeepsItUntilTypingOrACaretKey) {
    for (bool Input::*erase : {&Input::backspace, &Input::del}) {
        frame(Input{}, [] {});
        text = "old";
        focus_field();
        // Select all, then erase: the text empties but the all-selected flag stays set.
        run(with(Input{}, &Input::select_all));
        run(with(Input{}, erase));
        EXPECT_EQ(text, "");
        EXPECT_EQ(caret(), 0u);
        EXPECT_TRUE(ui.state("f")->all_selected);
        // A text changed by the program between frames is still all selected, so the next typing
        // replaces it rather than inserting.
        text = "set by the program";
        run(typed("x"));  // still selected: typing replaces the whole text
        EXPECT_EQ(text, "x");
        EXPECT_FALSE(ui.state("f")->all_selected);

        // Home clears the selection after an erase, so the next typing is inserted at the caret
        // (0) into the program's new text.
        run(with(Input{}, &Input::select_all));
        run(with(Input{}, erase));
        run(with(Input{}, &Input::home));
        EXPECT_FALSE(ui.state("f")->all_selected);
        text = "kept";
        run(typed("x"));
        EXPECT_EQ(text, "xkept");
    }
}

TEST_F(TextFieldTest, TabFocusPutsTheCaretAtTheEnd) {
    text = "hello";
    // The first frame records the tab order, so the next Tab can reach the field.
    run(Input{});
    run(with(Input{}, &Input::tab));
    ASSERT_EQ(ui.focus(), "f");
    EXPECT_EQ(caret(), 5u);
    run(typed("!"));
    EXPECT_EQ(text, "hello!");
}

TEST_F(TextFieldTest, CaretIsKeptOffContinuationBytesWhenTheTextChangesOutside) {
    text = "abcd";
    focus_field();
    run(with(Input{}, &Input::left));  // caret 3
    // The caret is still 3 from the previous frame; with the new text that byte is a continuation
    // byte of 中.
    text = "a中";                      // byte 3 is now the last byte of 中
    // The caret moves back to the start of the code point (byte 1) before inserting, so x goes
    // before 中.
    run(typed("x"));
    EXPECT_EQ(text, "ax中");
}

TEST_F(TextFieldTest, EnforcesTheLengthLimitWithoutLosingText) {
    text.assign(65535, 'a');
    focus_field();
    run(typed("b"));
    // 65535 + 1 = 65536 bytes is exactly the limit and is accepted.
    EXPECT_EQ(text.size(), 65536u);  // exactly at the limit is accepted

    // The limit is raised as std::length_error from inside the field's draw, which leaves the
    // frame open, so this helper closes it with ui.end.
    const auto refused = [&](const Input& input) {
        canvas.begin(800, 600, theme);
        ui.begin(canvas, input);
        expect_throw_message<std::length_error>([&] { draw(); }, "Text field 64 KiB limit");
        ui.end();
    };
    // After a refused edit both the text and the caret (65536) are as they were.
    const std::string before = text;
    refused(typed("c"));
    EXPECT_EQ(text, before);
    EXPECT_EQ(caret(), 65536u);

    // An over-long paste over a whole-text selection keeps the old text and its selection.
    run(with(Input{}, &Input::select_all));
    // Replacing the whole text with 65537 bytes is over the limit and refused, and the selection
    // stays.
    refused(typed("", std::string(65537, 'p')));
    EXPECT_EQ(text, before);
    EXPECT_TRUE(ui.state("f")->all_selected);

    // The selected text is replaced, not appended to, so a paste of exactly 65536 bytes fits.
    run(typed("", std::string(65536, 'p')));  // a full-size replacement fits
    EXPECT_EQ(text, std::string(65536, 'p'));
}

class TextFieldRenderTest : public TextUiTest {};

TEST_F(TextFieldRenderTest, ScrollsToKeepTheCaretVisible) {
    std::string text = "abcdefghijklmnopqrstuvwxyz";  // 260 px at 10 px per character
    const Rect r{0, 0, 100, 30};
    const auto draw = [&] { ui.text_field("f", r, text, "Type"); };
    const auto drawn_x = [&] {
        const TextCall* d = find_text(text);
        return d == nullptr ? kNaN : d->at.x;
    };
    // Unfocused, the text starts at the 9 px inner padding even though it runs past the 100 px
    // field.
    frame(Input{}, draw);
    EXPECT_FLOAT_EQ(drawn_x(), 9);
    click(10, 10, [&] {
        draw();
        return false;
    });
    // Focus puts the caret at the end, and the field scrolls so it stays visible: 260 - 100 + 22 =
    // 182.
    EXPECT_FLOAT_EQ(ui.state("f")->scroll, 260 - 100 + 22);
    texts.clear();
    frame(Input{}, draw);
    // The text is shifted left by the scroll: 9 - 182 = -173.
    EXPECT_FLOAT_EQ(drawn_x(), 9 - 182);
    const Command& caret = of_kind(command_kind::line).at(0)[0];
    // The caret is the frame's first line command: 9 + 260 - 182 = 87, inside the 100 px field.
    EXPECT_FLOAT_EQ(caret[slot::x], 9 + 260 - 182);

    texts.clear();
    // Home moves the caret to 0, and the scroll returns to 0 in the same frame.
    frame(with(Input{}, &Input::home), draw);
    EXPECT_FLOAT_EQ(ui.state("f")->scroll, 0);
    EXPECT_FLOAT_EQ(drawn_x(), 9);

    // Empty text shows the placeholder in the disabled text colour.
    text.clear();
    texts.clear();
    frame(Input{}, draw);
    const TextCall* placeholder = find_text("Type");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->colour, theme.text_disabled);
}

TEST_F(TextFieldRenderTest, SelectionIsDrawnUnderTheWholeText) {
    std::string text = "abc";
    const auto draw = [&] { ui.text_field("f", {0, 0, 200, 30}, text, ""); };
    click(10, 10, [&] {
        draw();
        return false;
    });
    frame(with(Input{}, &Input::select_all), draw);
    const auto fills = of_kind(command_kind::rounded_rect);
    ASSERT_EQ(fills.size(), 1u);
    // With everything selected, one accent fill spans the whole 3-code-point text, 30 px, under
    // it.
    EXPECT_FLOAT_EQ(fills[0]->values[slot::w], 30);
    EXPECT_FLOAT_EQ(fills[0]->values[slot::red], float((theme.accent >> 16) & 0xFF) / 255);
}

// ---- Tabs, combo, list ----------------------------------------------------------------------

TEST_F(UiTest, TabsSelectAndDrawOnlyTheSelectedFace) {
    int selected = 0;
    const std::vector<std::string> labels = {"One", "Two", "Three"};
    const auto draw = [&] { return ui.tabs("t", {0, 0, 300, 40}, labels, selected); };
    // 300 px over three tabs: x = 250 is in tab 2 (200..300).
    EXPECT_TRUE(click(250, 20, draw));
    EXPECT_EQ(selected, 2);
    const auto glass = of_kind(command_kind::glass);
    ASSERT_EQ(glass.size(), 1u);
    // Only the selected tab has a face; 200 + 3 = 203.
    EXPECT_FLOAT_EQ(glass[0]->values[slot::x], 203);  // the third tab, inset by 3
    // Clicking the tab that is already selected reports no change.
    EXPECT_FALSE(click(250, 20, draw));

    bool changed = true;
    // With no labels a press draws nothing, takes no focus and leaves selected untouched.
    frame(pressed_at({10, 10}), [&] { changed = ui.tabs("none", {0, 0, 300, 40}, {}, selected); });
    EXPECT_FALSE(changed);
    EXPECT_TRUE(canvas.commands.empty());
    EXPECT_EQ(ui.focus(), "");
}

class ComboTest : public UiTest {
  protected:
    std::vector<std::string> items;
    int selected = 0;
    Rect r{10, 10, 200, 30};

    // Twenty items are more than the 8 rows the popup shows, so its list can scroll.
    void SetUp() override {
        for (int i = 0; i < 20; ++i)
            items.push_back("item " + std::to_string(i));
    }
    bool draw() { return ui.combo("c", r, items, selected); }
    bool click_at(float x, float y) {
        return click(x, y, [&] { return draw(); });
    }
    // The popup's background: the first surface-coloured fill after the button.
    const Command* popup_fill() const {
        // Matches on kind, the surface red channel and a height over 100, so smaller
        // surface-coloured fills are passed over; returns null when the popup is closed.
        for (const Command& c : canvas.commands) {
            if (c[slot::kind] == command_kind::rounded_rect &&
                c[slot::red] == float((theme.surface >> 16) & 0xFF) / 255 && c[slot::h] > 100)
                return &c;
        }
        return nullptr;
    }
};

TEST_F(ComboTest, OpensChoosesAndCloses) {
    // Opening the popup is not a change, so the click reports false.
    EXPECT_FALSE(click_at(20, 20));
    EXPECT_EQ(ui.open(), "c");
    const Command* popup = popup_fill();
    ASSERT_NE(popup, nullptr);
    // The popup opens below the button with a 4 px gap: 10 + 30 + 4 = 44.
    EXPECT_FLOAT_EQ((*popup)[slot::y], 44);
    // 8 rows of 34 px plus 4 px padding at top and bottom give 280.
    EXPECT_FLOAT_EQ((*popup)[slot::h], 8 * 34 + 8);
    EXPECT_EQ(canvas.commands.back()[slot::kind], command_kind::pop_clip);  // drawn last

    // A click on the button while open closes the popup without changing the selection.
    EXPECT_FALSE(click_at(20, 20));  // the button again: closed, selection kept
    EXPECT_EQ(ui.open(), "");
    EXPECT_EQ(selected, 0);

    click_at(20, 20);
    // Rows begin at 44 + 4 = 48, so 48 + 3 x 34 + 10 is 10 px into option 3; choosing it closes
    // the popup.
    EXPECT_TRUE(click_at(20, 48 + 34 * 3 + 10));
    EXPECT_EQ(selected, 3);
    EXPECT_EQ(ui.open(), "");
    EXPECT_EQ(popup_fill(), nullptr);

    click_at(20, 20);
    EXPECT_FALSE(click_at(20, 48 + 34 * 3 + 10));  // the same item again: no change
    EXPECT_EQ(selected, 3);
}

TEST_F(ComboTest, PopupHighlightsTheSelectedAndTheHoveredOption) {
    selected = 3;
    click_at(20, 20);
    frame(pointer_at({20, 48 + 34 * 5 + 10}), [&] { draw(); });
    // After the button's face and chevron: the popup body, its clip, two highlighted rows.
    const std::vector<Command> drawn = shapes(canvas);
    // Six shapes: the button's face and its two chevron lines, then the popup body and two
    // highlighted rows.
    ASSERT_EQ(drawn.size(), 6u);
    expect_shape(drawn[3], command_kind::rounded_rect, {10, 44, 200, 280}, theme.surface,
                 theme.radius);
    // Rows are inset 4 px inside the popup: x 14, width 200 - 8 = 192; the selected row 3 and the
    // hovered row 5 both use the hover colour.
    expect_shape(drawn[4], command_kind::rounded_rect, {14, 48 + 34 * 3, 192, 34}, theme.hover, 6);
    expect_shape(drawn[5], command_kind::rounded_rect, {14, 48 + 34 * 5, 192, 34}, theme.hover, 6);
    // The popup's push_clip comes just before the body, the two rows and the closing pop_clip, so
    // it sits fourth from the end.
    const Command& clip = canvas.commands[canvas.commands.size() - 4];
    EXPECT_EQ(clip[slot::kind], command_kind::push_clip);
    expect_rect({clip[slot::x], clip[slot::y], clip[slot::w], clip[slot::h]}, {10, 44, 200, 280});
    EXPECT_FLOAT_EQ(clip[slot::radius], theme.radius);
}

TEST_F(ComboTest, OpensUpwardNearTheBottom) {
    r = {10, 500, 200, 30};
    selected = 4;
    click_at(20, 510);
    const Command* popup = popup_fill();
    ASSERT_NE(popup, nullptr);
    // Below the button the popup would end at 544 + 280 = 824, past the 600 px view, so it opens
    // upward: 500 - 280 - 4 = 216.
    EXPECT_FLOAT_EQ((*popup)[slot::y], 500 - 280 - 4);
    // The upward popup's rows start at 216 + 4 = 220, so y 230 is in option 0.
    EXPECT_TRUE(click_at(20, 220 + 10));  // option 0 sits at the top of the upward popup
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(ui.open(), "");
}

TEST_F(ComboTest, ScrollingHidesOptionsFromChoice) {
    selected = 5;
    click_at(20, 20);
    Input wheel = pointer_at({20, 100});
    // The wheel scrolls by whole rows per unit; -0.5 is half a 34 px row, scroll 17.
    wheel.wheel = -0.5f;  // half a row down: option 0 is only partly visible
    frame(wheel, [&] { draw(); });
    EXPECT_FLOAT_EQ(ui.state("c")->scroll, 17);
    // Option 0 is partly hidden behind the popup's top edge, so a press on its visible part does
    // not choose it.
    EXPECT_FALSE(click_at(20, 50));  // on the visible part of option 0
    EXPECT_EQ(selected, 5);
    EXPECT_EQ(ui.open(), "");  // a press that no option takes closes the popup

    click_at(20, 20);
    wheel.wheel = -100;
    frame(wheel, [&] { draw(); });
    // The scroll stops where the last row fits: 20 x 34 + 8 - 280 = 408.
    EXPECT_FLOAT_EQ(ui.state("c")->scroll, 20 * 34 + 8 - 280);  // clamped to the last row
    // 408 / 34 = 12 rows scrolled, so the eighth visible row (index 7) is option 12 + 7 = 19.
    EXPECT_TRUE(click_at(20, 48 + 7 * 34 + 10));
    EXPECT_EQ(selected, 19);
}

TEST_F(ComboTest, AnOpenPopupOwnsTheInput) {
    bool other = false;
    const auto both = [&] {
        other = ui.button("other", {300, 10, 100, 30}, "Other");
        return draw();
    };
    click_at(20, 20);
    ASSERT_EQ(ui.open(), "c");
    // While the popup is open the other button does not take the press; the press closes the popup
    // and leaves nothing focused.
    EXPECT_FALSE(click(310, 20, [&] {
        both();
        return other;
    }));
    EXPECT_EQ(ui.open(), "");
    EXPECT_EQ(ui.focus(), "");

    click_at(20, 20);
    // Escape closes the popup and clears its focus.
    frame(with(Input{}, &Input::escape), [&] { draw(); });
    EXPECT_EQ(ui.open(), "");
    EXPECT_EQ(ui.focus(), "");

    // An index out of range is clamped to the last item and reported as no change.
    selected = 50;  // clamped silently
    frame(Input{}, [&] { EXPECT_FALSE(draw()); });
    EXPECT_EQ(selected, 19);
    std::vector<std::string> none;
    // An empty item list reports no change.
    frame(Input{}, [&] { EXPECT_FALSE(ui.combo("empty", r, none, selected)); });
}

TEST_F(ComboTest, PopupIgnoresTheClipItWasOpenedIn) {
    const auto clipped = [&] {
        canvas.clip({0, 0, 300, 45});  // e.g. a toolbar strip
        const bool changed = draw();
        canvas.clip({0, 0, 800, 600});
        return changed;
    };
    // The popup's option sits below the 45 px clip it was drawn in, yet is still chosen, since the
    // popup is drawn and hit-tested outside that clip.
    click(20, 20, clipped);
    EXPECT_TRUE(click(20, 48 + 34 * 2 + 10, clipped));
    EXPECT_EQ(selected, 2);
}

TEST_F(UiTest, ListSelectsScrollsAndChecksRowHeight) {
    std::vector<std::string> items;
    for (int i = 0; i < 10; ++i)
        items.push_back("row " + std::to_string(i));
    int selected = -1;
    const Rect r{0, 0, 200, 100};
    const auto draw = [&] { return ui.list("l", r, items, selected, 20); };

    // Rows are 20 px: y = 45 selects row 2.
    EXPECT_TRUE(click(10, 45, draw));
    EXPECT_EQ(selected, 2);
    EXPECT_FALSE(click(10, 45, draw));

    // One wheel unit down scrolls one row, 20 px.
    Input wheel = pointer_at({10, 10});
    wheel.wheel = -1;
    frame(wheel, draw);
    EXPECT_FLOAT_EQ(ui.state("l")->scroll, 20);
    // With scroll 20, y = 10 maps to content y 30, row 1.
    EXPECT_TRUE(click(10, 10, draw));  // the second row is now at the top
    EXPECT_EQ(selected, 1);
    // 10 rows of 20 px in a 100 px view can scroll at most 200 - 100 = 100.
    wheel.wheel = -100;
    frame(wheel, draw);
    EXPECT_FLOAT_EQ(ui.state("l")->scroll, 100);
    // The kept scroll is clamped again when the content shrinks; one row fits, so it goes to 0.
    frame(pointer_at({500, 500}), [&] { ui.list("l", r, {"only"}, selected, 20); });  // shrunk
    EXPECT_FLOAT_EQ(ui.state("l")->scroll, 0);

    // Heights of 15.9, 257 and NaN are refused before anything is drawn.
    frame(Input{}, [&] {
        for (float height : {15.9f, 257.0f, kNaN})
            expect_throw_message<std::invalid_argument>(
                [&] { ui.list("bad", r, items, selected, height); }, "row height");
        EXPECT_TRUE(canvas.commands.empty());
    });
}

TEST_F(UiTest, AControlThatThrowsTakesBackItsClip) {
    const std::vector<std::string> items = {"a", "b", "c"};
    int selected = 0;
    std::string text = "abc";
    canvas.begin(800, 600, theme);
    ui.begin(canvas, Input{});
    canvas.clip({0, 0, 400, 300});
    // This button claims the child ID the list will give its second row, so the list throws
    // part-way through drawing.
    ui.button("l/row/1", {500, 0, 50, 20}, "x");  // collides with the list's second row
    // The command count is saved so the check below can show that the list's partial drawing was
    // removed.
    const std::size_t before = canvas.commands.size();
    expect_throw_message<std::logic_error>(
        [&] {
            ui.list("l", {0, 0, 200, 100}, items, selected, 20);
        },
        "Duplicate widget ID: l/row/1");
    // After the throw the clip stack is empty, the clip set before the call is current again, and
    // the list left no commands behind.
    EXPECT_TRUE(canvas.clip_stack.empty());
    expect_rect(canvas.current_clip, {0, 0, 400, 300});
    EXPECT_EQ(canvas.commands.size(), before);

    // A text field two commands short of the limit: its face and its clip fit, the clip's
    // closing command does not.
    while (canvas.commands.size() < Canvas::kCommandLimit - 2)
        canvas.add(command_kind::rounded_rect, {}, 0);
    // The throw comes from the command limit, yet the field still pops the clip it pushed before
    // failing.
    EXPECT_THROW(ui.text_field("f", {0, 0, 200, 30}, text, ""), std::length_error);
    EXPECT_TRUE(canvas.clip_stack.empty());
    expect_rect(canvas.current_clip, {0, 0, 400, 300});
    ui.end();
}

// ---- Material settings ---------------------------------------------------------------------

class MaterialTest : public UiTest {
  protected:
    Theme edited;
    const Rect r{0, 0, 300, 570};
    // The material panel edits `edited` in place and reports whether anything changed.
    bool draw() { return ui.material_settings("m", r, edited); }
};

TEST_F(MaterialTest, NeedsRoomAndAValidTheme) {
    frame(Input{}, [&] {
        // Each of these is refused for being under 280 x 570 or non-finite.
        for (Rect small : {Rect{0, 0, 279, 570}, Rect{0, 0, 300, 569}, Rect{0, 0, kNaN, 570}})
            expect_throw_message<std::invalid_argument>(
                [&] { ui.material_settings("m", small, edited); },
                "Material settings needs 280 x 570 logical pixels");
        // The theme is checked as well: a blur of 2 throws naming blur, and nothing is drawn
        // before the check.
        edited.blur = 2;
        expect_throw_message<std::invalid_argument>([&] { draw(); }, "blur");
        EXPECT_TRUE(canvas.commands.empty());
        edited.blur = 0.5f;
        // With a valid theme and no input the draw reports no change.
        EXPECT_FALSE(draw());
    });
}

class MaterialPaintTest : public TextUiTest {};

TEST_F(MaterialPaintTest, PanelTitleCaptionsAndFigures) {
    Theme edited;
    frame(Input{}, [&] { ui.material_settings("m", {0, 0, 300, 570}, edited); });
    expect_shape(shapes(canvas).at(0), command_kind::glass, {0, 0, 300, 570}, theme.surface,
                 theme.panel_radius);
    struct Expected {
        const char* text;
        Vec2 at;
        float size;
        Color colour;
        int weight;
    };
    // Positions follow from the layout: captions at x 20 and values at x 240, slider rows 96 px
    // apart. Preset buttons are 84 wide at x 20, 108 and 196, so a 60 px name is centred 12 px in.
    const Expected expected[] = {
        {"材质配置 / Material", {20, 18}, 20, theme.text, 600},
        {"Tint / 染色", {20, 66}, 13, theme.text_disabled, 400},
        {"0.20", {240, 66}, 13, theme.text, 400},
        {"Sigma / 高斯半径", {20, 66 + 96}, 13, theme.text_disabled, 400},
        {"18.00", {240, 66 + 96}, 13, theme.text, 400},
        {"Corner / 平滑度", {20, 66 + 336}, 13, theme.text_disabled, 400},
        {"0.55", {240, 66 + 336}, 13, theme.text, 400},
        {"Morden", {20 + 12, 456 + 10 - 1}, 14, theme.text, 400},  // 60 px in an 84 px button
        {"Liquid", {108 + 12, 456 + 10 - 1}, 14, theme.text, 400},
        {"Normal", {196 + 12, 456 + 10 - 1}, 14, theme.text, 400},
        {"贝塞尔圆角", {20, 500 + 9 - 1}, 14, theme.text, 400},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.text);
        const TextCall* drawn = find_text(e.text);
        ASSERT_NE(drawn, nullptr);
        EXPECT_FLOAT_EQ(drawn->at.x, e.at.x);
        EXPECT_FLOAT_EQ(drawn->at.y, e.at.y);
        EXPECT_FLOAT_EQ(drawn->size, e.size);
        EXPECT_EQ(drawn->colour, e.colour);
        EXPECT_EQ(drawn->weight, e.weight);
    }
}

TEST_F(MaterialTest, PresetsSetTheOptics) {
    struct Case {
        const char* name;
        Vec2 button;
        bool dark;
        float blur, sigma, refraction, shine, dispersion, tint;
    };
    // Each preset sets blur, sigma, refraction, shine and dispersion. Morden's tint depends on the
    // theme's dark flag; Liquid keeps the current 0.5; Normal sets 1. All three reset
    // surface_opacity to 1 and leave corner_smoothing alone.
    const Case cases[] = {
        {"Morden on dark", {30, 470}, true, 0.98f, 18, 10, 0.82f, 0.85f, 0.2f},
        {"Morden on light", {30, 470}, false, 0.98f, 18, 10, 0.82f, 0.85f, 0.26f},
        {"Liquid keeps the tint", {130, 470}, true, 0, 0, 30, 1, 1.2f, 0.5f},
        {"Normal", {230, 470}, true, 0, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edited = Theme{};
        edited.dark = c.dark;
        edited.tint = 0.5f;
        edited.blur = 0.3f;
        edited.surface_opacity = 0.4f;
        // Every case starts from a theme that differs from the preset, so the click reports a
        // change.
        EXPECT_TRUE(click(c.button.x, c.button.y, [&] { return draw(); }));
        EXPECT_EQ(edited.blur, c.blur);
        EXPECT_EQ(edited.sigma, c.sigma);
        EXPECT_EQ(edited.refraction, c.refraction);
        EXPECT_EQ(edited.shine, c.shine);
        EXPECT_EQ(edited.dispersion, c.dispersion);
        EXPECT_EQ(edited.tint, c.tint);
        EXPECT_EQ(edited.surface_opacity, 1);
        EXPECT_EQ(edited.corner_smoothing, Theme{}.corner_smoothing);
        EXPECT_NO_THROW(edited.validate());
    }
    // Choosing the preset the theme already has changes nothing.
    edited = Theme{};
    // The default Theme already matches the Morden preset, so choosing Morden reports no change.
    EXPECT_FALSE(click(30, 470, [&] { return draw(); }));
}

TEST_F(MaterialTest, SlidersAndToggleEditTheTheme) {
    // Tint slider: x from 20, 260 wide, travel 246 from x = 27.
    EXPECT_TRUE(click(27 + 123, 84 + 12, [&] { return draw(); }));
    EXPECT_FLOAT_EQ(edited.tint, 0.5f);
    // Sigma slider, row 2: max 32.
    EXPECT_TRUE(click(27 + 246, 66 + 96 + 18 + 12, [&] { return draw(); }));
    EXPECT_EQ(edited.sigma, 32);
    // This press flips cubic_corners, which is on by default, to off.
    EXPECT_TRUE(click(30, 516, [&] { return draw(); }));
    EXPECT_FALSE(edited.cubic_corners);
    // A frame without input leaves the theme as it is and reports no change.
    frame(Input{}, [&] { EXPECT_FALSE(draw()); });
}

// Disabled check box, toggle and radio captions take the theme's disabled text colour, the
// same colour the retained CheckBox, Switch and RadioButton captions take when disabled.
TEST(UiCaptions, DisabledCaptionsAreDimmedLikeRetainedControls) {
    TextRecorder recorder;
    Canvas canvas;
    recorder.attach(canvas);
    Ui ui;
    bool disabled = false;
    bool check = true;
    bool on = true;
    int choice = 1;
    // The driver runs this callback once in each frame it drives; setting `disabled` before idle()
    // changes how the next frame is drawn.
    TestDriver driver(ui, canvas, [&](Ui& u) {
        u.disabled(disabled);
        u.checkbox("check", {20, 20, 200, 30}, "Check caption", check);
        u.toggle("toggle", {20, 60, 200, 30}, "Toggle caption", on);
        u.radio("radio", {20, 100, 200, 30}, "Radio caption", 1, choice);
    });
    const Theme& theme = driver.theme;
    // The check is meaningful only when the two colours differ.
    ASSERT_NE(theme.text, theme.text_disabled);
    for (const bool dim : {false, true}) {
        disabled = dim;
        recorder.texts.clear();
        driver.idle();
        for (const char* caption : {"Check caption", "Toggle caption", "Radio caption"}) {
            const TextCall* t = recorder.find_text(caption);
            ASSERT_NE(t, nullptr) << caption;
            EXPECT_EQ(t->colour, dim ? theme.text_disabled : theme.text) << caption;
        }
    }

    // The retained Scene uses the same theme as the driver, so the colours are comparable.
    Scene scene;
    scene.theme = theme;
    Canvas retained_canvas;
    // The recorder now follows the second canvas, where the retained controls are drawn.
    recorder.attach(retained_canvas);
    const std::shared_ptr<Widget> controls[] = {
        scene.root()->emplace<CheckBox>("Retained check"),
        scene.root()->emplace<Switch>("Retained switch"),
        scene.root()->emplace<RadioButton>("Retained radio"),
    };
    float y = 20;
    // Each control gets its own row 40 px apart and is disabled before the first frame.
    for (const auto& w : controls) {
        w->frame = {20, y, 200, 30};
        w->enabled = false;
        y += 40;
    }
    TestDriver retained(scene, retained_canvas);
    recorder.texts.clear();
    retained.idle();
    for (const char* caption : {"Retained check", "Retained switch", "Retained radio"}) {
        const TextCall* t = recorder.find_text(caption);
        ASSERT_NE(t, nullptr) << caption;
        EXPECT_EQ(t->colour, theme.text_disabled) << caption;
    }
}

}  // namespace
