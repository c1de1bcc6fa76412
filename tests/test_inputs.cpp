// Number fields, spinners, key recorders, autocomplete and combo boxes.
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veltrin/ui/canvas.hpp"
#include "veltrin/ui/dialogs.hpp"
#include "veltrin/ui/inputs.hpp"
#include "veltrin/ui/menus.hpp"
#include "veltrin/ui/scene.hpp"

#include "test_support.hpp"

namespace {

using namespace veltrin::ui;
using namespace veltrin::ui::test_support;

// The non-finite doubles are named once here and reused by the argument-checking cases and the NaN
// constructor check below.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Selects everything and types `text`, as a user replacing the field's content would.
void retype(TextField& field, const std::string& text) {
    send(field, key_event('A', true));
    send(field, text_event(text));
}

// Every input control below is reachable through a shared_ptr to TextField, so a single table
// checks the kind tag, class name, placeholder and focusability through the base-class interface.
TEST(Inputs, KindsNamesAndDefaults) {
    struct Row {
        std::shared_ptr<TextField> widget;
        ControlKind kind;
        const char* name;
        const char* placeholder;
    };
    const Row rows[] = {
        {std::make_shared<NumberField>(), ControlKind::NumberField, "NumberField", "数字"},
        {std::make_shared<Spinner>(), ControlKind::Spinner, "Spinner", "数字"},
        {std::make_shared<KeyBindingField>(), ControlKind::KeyBindingField, "KeyBindingField",
         "点击后按快捷键"},
        {std::make_shared<AutoComplete>(), ControlKind::AutoComplete, "AutoComplete",
         "输入以匹配…"},
        {std::make_shared<ComboBox>(), ControlKind::ComboBox, "ComboBox", "输入或选择…"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.widget->kind(), row.kind) << row.name;
        EXPECT_STREQ(row.widget->class_name(), row.name);
        EXPECT_EQ(row.widget->placeholder, row.placeholder) << row.name;
        EXPECT_TRUE(row.widget->focusable) << row.name;
    }
    // The default suggestion lists are compared whole, so both their order and their length are
    // part of what the test expects.
    EXPECT_EQ(AutoComplete().suggestions,
              (std::vector<std::string>{"Veltrin", "VeltrinUI", "C++", "Java"}));
    EXPECT_EQ(ComboBox().suggestions, (std::vector<std::string>{"One", "Two", "Three"}));

    // Constructed with 4, the spinner starts 180 by 36 with a 38 px inset on each side. That
    // leaves 180 - 2 * 38 = 104 px of text between the two button zones, and the number shows as
    // plain "4".
    Spinner spinner(4);
    EXPECT_EQ(spinner.frame.w, 180);
    EXPECT_EQ(spinner.frame.h, 36);
    EXPECT_EQ(spinner.inset_left(), 38);
    EXPECT_EQ(spinner.inset_right(), 38);
    EXPECT_EQ(spinner.text, "4");

    // The key recorder is readonly and reports no text input, so typed characters never reach its
    // text and it starts empty.
    KeyBindingField recorder;
    EXPECT_TRUE(recorder.readonly);
    EXPECT_FALSE(recorder.text_input());
    EXPECT_TRUE(recorder.text.empty());
}

// ---------------------------------------------------------------------------------------
// detail::number

TEST(NumberFormat, FixedNotationWithoutTrailingZeros) {
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    // Each row is a value, a decimal count and the exact string. The formatter rounds to the
    // decimal count and then trims trailing zeros and a bare point. 9.999 at 2 decimals rounds to
    // 10.00 and prints "10". The exactly representable 0.125 prints "0.12", and 2.5 with a
    // negative count is treated as 0 decimals and prints "2".
    const Case cases[] = {
        {3.5, 2, "3.5"},
        {10, 2, "10"},
        {100, 2, "100"},
        {100, 0, "100"},
        {0, 2, "0"},
        {-2.25, 2, "-2.25"},
        {0.125, 2, "0.12"},
        {1.0 / 3, 4, "0.3333"},
        {0.1 + 0.2, 12, "0.3"},
        {1e12, 2, "1000000000000"},
        {2.5, -3, "2"},
        {9.999, 2, "10"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detail::number(c.value, c.decimals), c.expected)
            << c.value << " with " << c.decimals;
    }
    // DBL_MAX is an integer with 309 decimal digits, so with every fractional zero trimmed the
    // string holds exactly those digits.
    EXPECT_EQ(detail::number(DBL_MAX, 12).size(), 309u);

    // Any number of decimals is served without a buffer of that size; the smallest
    // subnormal keeps all of its 1074 digits after the point.
    EXPECT_EQ(detail::number(0.5, std::numeric_limits<int>::max()), "0.5");
    // The smallest subnormal is 2^-1074, whose decimal expansion has exactly 1074 digits after the
    // point. "0." plus 1074 digits gives 1076 characters, and asking for more decimals than that
    // yields the same string.
    const std::string tiny = detail::number(DBL_TRUE_MIN, std::numeric_limits<int>::max());
    EXPECT_EQ(tiny.size(), 1076u);
    EXPECT_EQ(tiny, detail::number(DBL_TRUE_MIN, 1074));
    // Every negative power of two ends in the digit 5, so the final character confirms that no
    // digit was cut off.
    EXPECT_EQ(tiny.back(), '5');
}

// ---------------------------------------------------------------------------------------
// NumberField

TEST(NumberField, StepClampOnSubmitAndRollback) {
    // Range 0..10 and step 2 are set after construction. The Up arrow then moves 5 to 7 and
    // reformats the text at once.
    NumberField field(5);
    field.range(0, 10);
    field.step(2);
    send(field, key_event(keys::up));
    EXPECT_EQ(field.current, 7);
    EXPECT_EQ(field.text, "7");

    std::vector<std::string> submitted;
    field.on_submit = [&](const std::string& s) { submitted.push_back(s); };
    // Typed text is held apart from current until Enter. "999" is then clamped to the maximum 10,
    // and both the number and the text show the clamped value.
    retype(field, "999");
    EXPECT_EQ(field.text, "999");
    EXPECT_EQ(field.current, 7);  // not committed while typing
    send(field, key_event(keys::enter));
    EXPECT_EQ(field.current, 10);
    EXPECT_EQ(field.text, "10");

    // A lone "-" passes the prefix test while typing but is no number. Enter rolls back to 10, and
    // on_submit still fires with the restored text, which is why "10" appears twice below.
    retype(field, "-");
    send(field, key_event(keys::enter));
    EXPECT_EQ(field.current, 10);
    EXPECT_EQ(field.text, "10");
    EXPECT_EQ(submitted, (std::vector<std::string>{"10", "10"}));

    send(field, key_event(keys::down));
    EXPECT_EQ(field.current, 8);
    send(field, key_event(keys::down));
    send(field, key_event(keys::down));
    send(field, key_event(keys::down));
    send(field, key_event(keys::down));
    EXPECT_EQ(field.current, 0);  // clamped at the minimum
}

// The arrows commit the typed text before stepping. "4.5" plus the default step of 1 gives 5.5.
TEST(NumberField, ArrowsCommitTheTypedTextBeforeStepping) {
    NumberField field(1);
    retype(field, "4.5");
    send(field, key_event(keys::up));
    EXPECT_EQ(field.current, 5.5);
    retype(field, ".");
    send(field, key_event(keys::down));
    EXPECT_EQ(field.current, 4.5);  // "." rolls back to 5.5 first
}

TEST(NumberField, AcceptsOnlyNumericPrefixes) {
    struct Case {
        const char* text;
        bool accepted;
    };
    // A row marks a string true when it could grow into a plain decimal number: an optional sign,
    // digits and at most one point. Exponents, spaces, hex, a second sign or point, and letters
    // are all refused, and the empty string is accepted.
    const Case cases[] = {
        {"", true},     {"-", true},      {"+", true},     {".", true},    {"12", true},
        {"-1.5", true}, {"+.5", true},    {"1.", true},    {"1e5", false}, {" 1", false},
        {"1 ", false},  {"1.2.3", false}, {"--1", false},  {"1-", false},  {"abc", false},
        {"中", false},  {"..", false},    {"0x10", false},
    };
    NumberField field;
    for (const Case& c : cases)
        EXPECT_EQ(field.accepts(c.text), c.accepted) << c.text;

    // Typing goes through the same test: a refused keystroke leaves the text alone.
    retype(field, "12");
    // "a" and "e" are each refused in turn, so "12" survives both. "1e3" passed to value() is
    // refused by the same rule and raises invalid_argument.
    send(field, text_event("a"));
    send(field, text_event("e"));
    EXPECT_EQ(field.text, "12");
    EXPECT_THROW(field.value("1e3"), std::invalid_argument);
}

TEST(NumberField, NonFiniteAndInvertedSettingsThrowAndChangeNothing) {
    struct Case {
        const char* message;
        std::function<void(NumberField&)> call;
    };
    // Each row pairs a setter call with the exact message it must throw. NaN, either infinity, an
    // inverted range, and a zero or negative step are all rejected.
    const Case cases[] = {
        {"Number value", [](NumberField& f) { f.number(kNaN); }},
        {"Number value", [](NumberField& f) { f.number(kInf); }},
        {"Number value", [](NumberField& f) { f.number(-kInf); }},
        {"Number range", [](NumberField& f) { f.range(kNaN, 1); }},
        {"Number range", [](NumberField& f) { f.range(0, kInf); }},
        {"Number range", [](NumberField& f) { f.range(-kInf, 0); }},
        {"Number range", [](NumberField& f) { f.range(5, 1); }},
        {"Number step", [](NumberField& f) { f.step(0); }},
        {"Number step", [](NumberField& f) { f.step(-1); }},
        {"Number step", [](NumberField& f) { f.step(kNaN); }},
        {"Number step", [](NumberField& f) { f.step(kInf); }},
    };
    // A fresh field at 3 with range -5..5 and step 0.5 is built for every row, so a failed call
    // from one row cannot leak into the next.
    for (const Case& c : cases) {
        NumberField field(3);
        field.range(-5, 5);
        field.step(0.5);
        int changes = 0;
        field.on_change = [&](Widget&) { ++changes; };
        try {
            c.call(field);
            ADD_FAILURE() << "no exception, expected " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // After the throw the number, text, bounds and step must all hold their earlier values,
        // and on_change must never have fired. Validation therefore has to finish before any state
        // changes.
        EXPECT_EQ(field.current, 3) << c.message;
        EXPECT_EQ(field.text, "3") << c.message;
        EXPECT_EQ(field.minimum, -5) << c.message;
        EXPECT_EQ(field.maximum, 5) << c.message;
        EXPECT_EQ(field.step(), 0.5) << c.message;
        EXPECT_EQ(changes, 0) << c.message;
    }
    // The constructor applies the same finiteness check as number().
    EXPECT_THROW(NumberField{kNaN}, std::invalid_argument);
}

TEST(NumberField, RangeAndDecimalsReformat) {
    // Narrowing the range clamps the stored number at once: 50 in 0..10 becomes 10, and
    // number(-1000) in -100..100 becomes -100.
    NumberField field(50);
    field.range(0, 10);
    EXPECT_EQ(field.current, 10);
    EXPECT_EQ(field.text, "10");
    field.range(20, 20);  // a single point is a valid range
    EXPECT_EQ(field.current, 20);
    field.range(-100, 100);
    field.number(-1000);
    EXPECT_EQ(field.current, -100);

    field.number(3.14159);
    EXPECT_EQ(field.text, "3.14");
    // Decimals are clamped to 0..12, so 20 becomes 12 and 3.14159 shows in full. -1 becomes 0 and
    // the text shows "3".
    field.decimals(20);
    EXPECT_EQ(field.decimals(), 12);
    EXPECT_EQ(field.text, "3.14159");
    field.decimals(-1);
    EXPECT_EQ(field.decimals(), 0);
    EXPECT_EQ(field.text, "3");
    EXPECT_EQ(field.current, 3.14159);  // formatting never changes the stored number
}

TEST(NumberField, FocusLossCommitsOrRollsBack) {
    // Focus loss commits the text the way Enter does. "6." parses as 6 and is reformatted without
    // the point.
    NumberField field(2);
    retype(field, "6.");
    send(field, pointer_event(Event::Kind::focus_out, {}));
    EXPECT_EQ(field.current, 6);
    EXPECT_EQ(field.text, "6");
    // "+" is only a prefix, so focus loss returns to the last good number, 6.
    retype(field, "+");
    send(field, pointer_event(Event::Kind::focus_out, {}));
    EXPECT_EQ(field.current, 6);
    EXPECT_EQ(field.text, "6");
    // An empty text is no number either, so an explicit commit() also restores "6".
    retype(field, "");
    field.commit();
    EXPECT_EQ(field.text, "6");
}

// Text written straight into the field skips the acceptance test; commit still takes only
// a whole, finite number and otherwise returns to the last good one.
TEST(NumberField, CommitParsesTheWholeTextOrRollsBack) {
    struct Case {
        const char* text;
        double expected;  // 7 is the number before the commit
    };
    // Assigning text directly bypasses accepts(), so exponent forms reach the parser: "1e2" gives
    // 100 and "2.5E-1" gives 0.25. "1e999" overflows to infinity, "inf" and "nan" are non-finite,
    // and trailing junk such as "1.5x" leaves part of the text unparsed. Every one of these rolls
    // back to 7.
    const Case cases[] = {
        {"+7.25", 7.25}, {"-.5", -0.5}, {"1e2", 100}, {"2.5E-1", 0.25}, {"1e999", 7},
        {"inf", 7},      {"nan", 7},    {"1.5x", 7},  {"", 7},          {"+-1", 7},
        {"--1", 7},      {" ", 7},      {"0x10", 7},  {"1.2.3", 7},
    };
    for (const Case& c : cases) {
        NumberField field(7);
        field.text = c.text;
        field.commit();
        EXPECT_EQ(field.current, c.expected) << c.text;
        EXPECT_EQ(field.text, detail::number(c.expected, 2)) << c.text;
    }
}

// DBL_MAX plus a step of DBL_MAX overflows to infinity. The test expects the result to stay at
// DBL_MAX, and likewise at -DBL_MAX going down.
TEST(NumberField, SteppingNeverLeavesTheFiniteRange) {
    NumberField field;
    field.range(-DBL_MAX, DBL_MAX);
    field.number(DBL_MAX);
    field.step(DBL_MAX);
    send(field, key_event(keys::up));
    EXPECT_EQ(field.current, DBL_MAX);
    field.number(-DBL_MAX);
    send(field, key_event(keys::down));
    EXPECT_EQ(field.current, -DBL_MAX);
}

TEST(NumberField, ReadOnlyOrDisabledFieldIgnoresArrows) {
    // The loop covers two setups: readonly but enabled, then editable but disabled. In both, an Up
    // arrow must leave 5 untouched.
    for (const bool readonly : {true, false}) {
        NumberField field(5);
        field.readonly = readonly;
        field.enabled = readonly;  // the other case: editable but disabled
        Event up = key_event(keys::up);
        field.event(up);
        EXPECT_EQ(field.current, 5) << readonly;
    }
}

TEST(NumberField, RefusedTextKeepsTheStoredNumber) {
    NumberField field(12);
    // With max_length 2, the formatted text "123" would be too long. number() throws and keeps
    // both the stored 12 and its text.
    field.max_length = 2;
    try {
        field.number(123);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid field value");
    }
    EXPECT_EQ(field.current, 12);
    EXPECT_EQ(field.text, "12");
    // range(100, 200) would clamp 12 up to 100, whose three characters are refused as well. The
    // whole call is rejected, so the default minimum of -1e12 stays in place.
    EXPECT_THROW(field.range(100, 200), std::invalid_argument);
    EXPECT_EQ(field.minimum, -1e12);
    EXPECT_EQ(field.current, 12);
}

// ---------------------------------------------------------------------------------------
// Spinner

class SpinnerTest : public ::testing::Test {
  protected:
    // The fixture spinner starts at 3 with step 2 and range 0..10. Its bounds are set directly to
    // x 100..280, y 50..86, so the event coordinates below fall into known zones.
    Spinner spinner{3};
    void SetUp() override {
        spinner.step(2);
        spinner.range(0, 10);
        spinner.bounds = {100, 50, 180, 36};
    }
};

TEST_F(SpinnerTest, KeysAndButtonsStep) {
    send(spinner, key_event(keys::down));
    EXPECT_EQ(spinner.current, 1);

    // x = 110 lies inside the left 38 px zone (100..138), so this press steps down from 1 to 0
    // immediately. step_direction stays -1 until release.
    Event press = pointer_event(Event::Kind::press, {110, 60});  // minus zone
    spinner.event(press);
    EXPECT_TRUE(press.handled);
    EXPECT_EQ(spinner.step_direction, -1);
    EXPECT_EQ(spinner.current, 0);
    send(spinner, pointer_event(Event::Kind::release, {110, 60}));
    EXPECT_EQ(spinner.step_direction, 0);

    // x = 275 lies inside the right zone (242..280) and steps up by 2. A button press never enters
    // text editing.
    send(spinner, pointer_event(Event::Kind::press, {275, 60}));  // plus zone
    EXPECT_EQ(spinner.step_direction, 1);
    EXPECT_EQ(spinner.current, 2);
    EXPECT_FALSE(spinner.editing);
}

TEST_F(SpinnerTest, MiddlePressEditsUntilEnterButtonOrFocusLoss) {
    struct Case {
        const char* name;
        Event end;
    };
    const Case cases[] = {
        {"Enter", key_event(keys::enter)},
        {"button", pointer_event(Event::Kind::press, {105, 60})},
        {"focus loss", pointer_event(Event::Kind::focus_out, {})},
    };
    for (const Case& c : cases) {
        // x = 190 lies between the two button zones, so the press starts editing. A Left arrow is
        // then taken as caret movement and does not end editing.
        send(spinner, pointer_event(Event::Kind::press, {190, 60}));
        EXPECT_TRUE(spinner.editing) << c.name;
        send(spinner, pointer_event(Event::Kind::release, {190, 60}));
        send(spinner, key_event(keys::left));
        EXPECT_TRUE(spinner.editing) << c.name;
        send(spinner, c.end);
        EXPECT_FALSE(spinner.editing) << c.name;
    }
}

// Scene frames 1 and 2 come before and after the press on the minus zone, so the second frame's
// commands show the held state.
TEST_F(SpinnerTest, PaintHighlightsTheHeldButtonAndSurvivesTinySizes) {
    Scene scene;
    auto held = scene.root()->emplace<Spinner>(3);
    held->frame = {100, 50, 180, 36};
    Canvas canvas;
    canvas.begin(800, 600, scene.theme);
    scene.frame(canvas, {}, 1);
    send(*held, pointer_event(Event::Kind::press, {105, 60}));
    canvas.begin(800, 600, scene.theme);
    scene.frame(canvas, {}, 2);

    // Each button is a 30 by 32 rounded rect inset 2 px from the frame. The minus button sits at x
    // = 100 + 2 = 102 and the plus at 280 - 2 - 30 = 248, both at y = 52. The lookup returns the
    // rect's alpha scaled to 0..255, or -1 when no such rect is drawn.
    const auto colour_at = [&](float x) -> int {
        for (const Command& c : canvas.commands) {
            if (c[slot::kind] == command_kind::rounded_rect && c[slot::x] == x &&
                c[slot::y] == 52 && c[slot::w] == 30 && c[slot::h] == 32)
                return static_cast<int>(std::lround(c[slot::alpha] * 255));
        }
        return -1;
    };
    // The expected value is the top byte of the packed theme colour. The held minus button must
    // use the accent colour's alpha and the idle plus button the track colour's.
    EXPECT_EQ(colour_at(102), static_cast<int>(scene.theme.accent >> 24));  // minus, held
    EXPECT_EQ(colour_at(248), static_cast<int>(scene.theme.track >> 24));   // plus

    // A 20 by 2 frame is smaller than both buttons together, and glass is on as well. Painting
    // must still not throw.
    held->frame = {0, 0, 20, 2};
    held->glass = true;
    canvas.begin(800, 600, scene.theme);
    EXPECT_NO_THROW(scene.frame(canvas, {}, 3));
}

TEST(Spinner, PaintDrawsButtonGlyphsAndTheValueOrTheEditableText) {
    SceneDriver driver;
    TextRecorder texts(byte_width);
    driver.recorder = &texts;
    auto spinner = driver.scene.root()->emplace<Spinner>(42);
    spinner->frame = {100, 50, 180, 36};
    driver.frame();

    const Theme& theme = driver.scene.theme;
    struct Glyph {
        const char* text;
        float left;  // of its 30 px button
    };
    // Both glyphs are drawn at size 18 in the theme's text colour, each starting somewhere inside
    // its own 30 px button.
    for (const Glyph& g : {Glyph{"−", 102}, Glyph{"+", 248}}) {
        const TextCall* drawn = texts.find_text(g.text);
        ASSERT_TRUE(drawn) << g.text;
        EXPECT_EQ(drawn->size, 18) << g.text;
        EXPECT_EQ(drawn->colour, theme.text) << g.text;
        EXPECT_GE(drawn->at.x, g.left) << g.text;
        EXPECT_LE(drawn->at.x, g.left + 30) << g.text;
    }
    // Not editing: the value centred between the buttons, at the theme's font size.
    const TextCall* value = texts.find_text("42");
    ASSERT_TRUE(value);
    EXPECT_FLOAT_EQ(value->size, theme.font_size);
    // Between the buttons lies x 135..245, which is 110 px wide. The expected x centres "42" in
    // that span, taking each of its two bytes as 0.6 font sizes wide.
    EXPECT_FLOAT_EQ(value->at.x, 135 + (110 - 2 * 0.6f * theme.font_size) / 2);

    // Editing: the text field's own text box, starting after the 38 px inset.
    driver.click({190, 60});
    ASSERT_TRUE(spinner->focused());
    ASSERT_TRUE(spinner->editing);
    driver.frame();
    value = texts.find_text("42");
    ASSERT_TRUE(value);
    // Once editing starts, the text is laid out like a plain text field's. It begins at 100 + 38 =
    // 138 and shifts left by the field's horizontal scroll.
    EXPECT_FLOAT_EQ(value->at.x, 138 - spinner->scroll_x);
    driver.recorder = nullptr;
}

// ---------------------------------------------------------------------------------------
// KeyBindingField

TEST(KeyBindingField, RecordsChordsWithTheirNames) {
    struct Case {
        int key;
        bool ctrl, shift, alt;
        std::int32_t modifiers;
        const char* text;
    };
    // The modifier bits are 1 for Ctrl, 2 for Shift and 4 for Alt, so Ctrl+Shift gives 3 and
    // Ctrl+Alt gives 5. Key codes 116 to 135 are named F5 to F24. Codes without a name, such as
    // 186 or 9, print as "Key" plus the number.
    const Case cases[] = {
        {75, true, true, false, 3, "Ctrl+Shift+K"},  {116, false, false, false, 0, "F5"},
        {135, false, false, false, 0, "F24"},        {186, false, false, false, 0, "Key186"},
        {32, false, false, false, 0, "Space"},       {13, true, false, true, 5, "Ctrl+Alt+Enter"},
        {46, false, true, false, 2, "Shift+Delete"}, {65, false, false, true, 4, "Alt+A"},
        {48, false, false, false, 0, "0"},           {9, false, false, false, 0, "Key9"},
    };
    for (const Case& c : cases) {
        KeyBindingField field;
        int changes = 0;
        field.on_change = [&](Widget&) { ++changes; };
        Event e = key_event(c.key, c.ctrl, c.shift, c.alt);
        field.event(e);
        EXPECT_TRUE(e.handled) << c.text;
        EXPECT_EQ(field.key, c.key) << c.text;
        EXPECT_EQ(field.modifiers, c.modifiers) << c.text;
        EXPECT_EQ(field.text, c.text);
        // A recording replaces the text wholesale. The caret and anchor sit at its end, nothing is
        // pushed onto the undo stack, and on_change fires exactly once.
        EXPECT_EQ(field.caret, field.text.size()) << c.text;
        EXPECT_EQ(field.anchor, field.text.size()) << c.text;
        EXPECT_TRUE(field.undo_stack.empty()) << c.text;
        EXPECT_EQ(changes, 1) << c.text;
    }
    // describe() builds the same name on its own: "Ctrl+Shift+K" is 12 bytes.
    EXPECT_EQ(KeyBindingField::describe(75, 3).size(), 12u);
}

TEST(KeyBindingField, IgnoresTypingAndBareModifiers) {
    KeyBindingField field;
    send(field, key_event('K', true, true));
    int changes = 0;
    field.on_change = [&](Widget&) { ++changes; };

    Event typed = text_event("x");
    field.event(typed);
    EXPECT_FALSE(typed.handled);
    // Codes 16, 17 and 18, and the code 0, are taken as bare modifier presses and never replace
    // the recorded chord, even with Ctrl held.
    for (const int modifier : {16, 17, 18, 0})
        send(field, key_event(modifier, true));
    EXPECT_EQ(field.text, "Ctrl+Shift+K");
    EXPECT_EQ(field.key, 'K');

    // Recording the same chord again is no change; a new one is.
    send(field, key_event('K', true, true));
    EXPECT_EQ(changes, 0);
    send(field, key_event('K', true));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(field.text, "Ctrl+K");

    // A disabled recorder ignores new chords, so "Ctrl+K" stays.
    field.enabled = false;
    send(field, key_event('J'));
    EXPECT_EQ(field.text, "Ctrl+K");
}

// ---------------------------------------------------------------------------------------
// AutoComplete and ComboBox

class SuggestionScene : public ::testing::Test, public SceneDriver {
  protected:
    // Only the item labels are collected, so menus can be compared as plain string lists.
    static std::vector<std::string> labels(const PopupMenu& menu) {
        std::vector<std::string> out;
        for (const auto& item : menu.items)
            out.push_back(item.label);
        return out;
    }
};

TEST_F(SuggestionScene, TypingOpensOneSuggestionOverlayAndEnterAccepts) {
    auto field = scene.root()->emplace<AutoComplete>(std::vector<std::string>{"Alpha", "Beta"});
    field->frame = {10, 100, 200, 36};
    frame();
    scene.focus(field);

    // Matching appears to be case-insensitive substring search. "A" lists both entries because
    // "Beta" contains an "a", while "Al" narrows the list to "Alpha". The same single overlay is
    // reused rather than stacked.
    type("A");
    ASSERT_EQ(scene.overlays.size(), 1u);
    EXPECT_EQ(labels(*top_overlay<PopupMenu>()), (std::vector<std::string>{"Alpha", "Beta"}));
    type("l");
    ASSERT_EQ(scene.overlays.size(), 1u);
    const auto menu = top_overlay<PopupMenu>();
    ASSERT_TRUE(menu);
    EXPECT_EQ(labels(*menu), (std::vector<std::string>{"Alpha"}));
    EXPECT_EQ(field->popup.lock(), menu);
    // The popup spans the field's width at x = 10 and opens at y = 140, 4 px below the field's
    // bottom edge at 100 + 36 = 136.
    EXPECT_EQ(menu->frame.x, 10);
    EXPECT_EQ(menu->frame.y, 140);
    EXPECT_EQ(menu->frame.w, 200);
    EXPECT_EQ(scene.focus(), field);

    key(keys::enter);
    EXPECT_EQ(field->text, "Alpha");
    EXPECT_EQ(field->text.size(), 5u);
    EXPECT_TRUE(scene.overlays.empty());
    EXPECT_EQ(scene.focus(), field);

    // Enter without a popup submits as a search field does.
    std::string submitted;
    field->on_submit = [&](const std::string& s) { submitted = s; };
    key(keys::enter);
    EXPECT_EQ(submitted, "Alpha");
    EXPECT_TRUE(scene.overlays.empty());
}

TEST_F(SuggestionScene, InsideAModalTheFieldKeepsFocusAndOnlyTheModalRemains) {
    auto modal = std::make_shared<Modal>();
    auto field = modal->emplace<AutoComplete>(std::vector<std::string>{"Alpha", "Beta"});
    field->frame = {16, 60, 240, 36};
    modal->open(scene);
    scene.focus(field);

    type("Al");
    ASSERT_EQ(scene.overlays.size(), 2u);
    EXPECT_EQ(scene.overlays[0].widget, modal);
    EXPECT_TRUE(top_overlay<PopupMenu>());
    EXPECT_EQ(scene.focus(), field);
    frame();  // the focus survives the frame's reachability check
    EXPECT_EQ(scene.focus(), field);

    key(keys::enter);
    EXPECT_EQ(field->text, "Alpha");
    ASSERT_EQ(scene.overlays.size(), 1u);
    EXPECT_EQ(scene.overlays[0].widget, modal);
    EXPECT_EQ(scene.focus(), field);
}

TEST_F(SuggestionScene, KeyboardNavigationAndFiltering) {
    auto field = scene.root()->emplace<AutoComplete>(
        std::vector<std::string>{"Veltrin", "VeltrinUI", "C++", "Java"});
    field->frame = {10, 100, 200, 36};
    frame();
    scene.focus(field);

    key(keys::down);  // no popup yet: everything is listed
    ASSERT_TRUE(top_overlay<PopupMenu>());
    EXPECT_EQ(labels(*top_overlay<PopupMenu>()).size(), 4u);
    key(keys::down);  // now the menu's highlight moves
    key(keys::down);
    // Opening starts the highlight at index 0, and two further Down presses reach index 2. Up then
    // moves back to 1, so Enter picks "VeltrinUI".
    EXPECT_EQ(top_overlay<PopupMenu>()->active, 2);
    key(keys::up);
    key(keys::enter);
    EXPECT_EQ(field->text, "VeltrinUI");
    EXPECT_TRUE(scene.overlays.empty());

    send(*field, key_event('A', true));
    type("vel");
    EXPECT_EQ(labels(*top_overlay<PopupMenu>()),
              (std::vector<std::string>{"Veltrin", "VeltrinUI"}));
    type("x");  // matches nothing: the open popup goes away
    EXPECT_TRUE(scene.overlays.empty());
    EXPECT_TRUE(field->popup.expired());

    // Escape closes the suggestions through the scene.
    send(*field, key_event('A', true));
    type("j");
    ASSERT_TRUE(top_overlay<PopupMenu>());
    key(keys::escape);
    EXPECT_TRUE(scene.overlays.empty());
    EXPECT_EQ(field->text, "j");
}

TEST_F(SuggestionScene, ChoosingAfterTheFieldIsGoneDoesNothing) {
    auto field = scene.root()->emplace<AutoComplete>(std::vector<std::string>{"Alpha"});
    field->frame = {10, 100, 200, 36};
    frame();
    // Passing true opens the popup without typing. The field is then removed and its last owner
    // released before the menu item is chosen.
    field->open_suggestions(true);
    const auto menu = top_overlay<PopupMenu>();
    ASSERT_TRUE(menu);
    scene.root()->remove(field);
    field.reset();
    // With the field gone, choosing must still close the overlay and nothing else.
    menu->choose(0);
    EXPECT_TRUE(scene.overlays.empty());
}

TEST_F(SuggestionScene, OpenSuggestionsNeedsASceneAndSharedOwnership) {
    auto detached = std::make_shared<AutoComplete>();
    // A field with no scene opens nothing and leaves popup empty.
    detached->open_suggestions(true);
    EXPECT_TRUE(detached->popup.expired());

    AutoComplete unowned;
    unowned.scene = &scene;
    // Opening from an object not owned by a shared_ptr throws bad_weak_ptr, as shared_from_this
    // does, before any overlay is pushed. The scene pointer is cleared again before the stack
    // object is destroyed.
    EXPECT_THROW(unowned.open_suggestions(true), std::bad_weak_ptr);
    EXPECT_TRUE(scene.overlays.empty());
    unowned.scene = nullptr;
}

TEST_F(SuggestionScene, ComboBoxButtonListsEveryOption) {
    auto combo = scene.root()->emplace<ComboBox>();
    combo->frame = {10, 100, 200, 36};
    frame();
    combo->value("Tw");
    // x = 200 lies within the right-hand strip of a 10..210 frame. The press opens the full option
    // list instead of filtering by "Tw", keeps focus on the combo, and leaves its text untouched.
    click({200, 110});  // the drop-down strip
    ASSERT_TRUE(top_overlay<PopupMenu>());
    EXPECT_EQ(labels(*top_overlay<PopupMenu>()), (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_EQ(scene.focus(), combo);
    EXPECT_EQ(combo->text, "Tw");  // the strip is not the search field's clear button

    key(keys::down);
    key(keys::enter);
    EXPECT_EQ(combo->text, "Two");
    EXPECT_TRUE(scene.overlays.empty());
}

// The combo draws the drop-down glyph where a search field would draw its clear button, and
// never the clear button itself.
TEST_F(SuggestionScene, ComboBoxPaintsTheDropDownGlyphInsteadOfTheClearButton) {
    TextRecorder texts(byte_width);
    recorder = &texts;
    auto combo = scene.root()->emplace<ComboBox>();
    combo->frame = {10, 100, 200, 36};
    combo->value("Two");
    frame();
    // The glyph is drawn at size 18 in the disabled-text colour, inside x 180..208 near the
    // frame's right edge at 210.
    const TextCall* glyph = texts.find_text("⋄");
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->size, 18);
    EXPECT_EQ(glyph->colour, scene.theme.text_disabled);
    EXPECT_GE(glyph->at.x, 180);
    EXPECT_LE(glyph->at.x, 208);
    EXPECT_EQ(texts.find_text("×"), nullptr);
    EXPECT_TRUE(texts.find_text("Two"));
    recorder = nullptr;
}

}  // namespace
