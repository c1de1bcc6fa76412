// Input-method composition in the text fields: the retained TextField family in a Scene and
// the immediate-mode text field, fed the composition state a window reports (Input).
//
// Without a renderer a code point measures 8.4 px at the default 14 px font, so positions
// below are worked out by hand from that.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veltrin/ui/buttons.hpp"
#include "veltrin/ui/containers.hpp"
#include "veltrin/ui/immediate.hpp"
#include "veltrin/ui/scene.hpp"
#include "veltrin/ui/test_driver.hpp"
#include "veltrin/ui/text_field.hpp"

#include "test_support.hpp"

namespace {

using namespace veltrin::ui;
using namespace veltrin::ui::test_support;

constexpr float kAdvance = 8.4f;  // one code point at 14 px without a renderer

// A frame whose input method is composing `text` (offsets in bytes).
Input composing(std::string text, std::size_t caret, std::size_t target_start = 0,
                std::size_t target_end = 0) {
    Input in;
    in.composition = std::move(text);
    in.composition_caret = caret;
    in.composition_target_start = target_start;
    in.composition_target_end = target_end;
    return in;
}

// The frame in which the input method commits: the composition ends, the result is typed.
Input committing(std::string result) {
    Input in;
    in.composition_ended = true;
    in.text = std::move(result);
    return in;
}

Input cancelled() {
    Input in;
    in.composition_ended = true;
    return in;
}

std::vector<Rect> fills_of(const Canvas& canvas, Color colour) {
    std::vector<Rect> out;
    for (const Command& c : canvas.commands) {
        if (c[slot::kind] == command_kind::rounded_rect && c[slot::thickness] == 0 &&
            colour_of(c) == colour)
            out.push_back({c[slot::x], c[slot::y], c[slot::w], c[slot::h]});
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Retained fields in a scene

class SceneComposition : public ::testing::Test {
  protected:
    SceneDriver driver;
    Scene& scene = driver.scene;
    TextRecorder recorder;
    std::shared_ptr<TextField> field = std::make_shared<TextField>("ab");
    std::shared_ptr<TextField> other = std::make_shared<TextField>("xy");
    int cancels = 0;
    int changes = 0;

    void SetUp() override {
        driver.recorder = &recorder;
        field->frame = {10, 60, 220, 36};
        other->frame = {10, 120, 220, 36};
        scene.root()->add(field);
        scene.root()->add(other);
        scene.on_composition_cancel = [this] { ++cancels; };
        field->on_change = [this](Widget&) { ++changes; };
        driver.idle();
        scene.focus(field);
        field->move(1, false);  // between a and b
    }

    bool drawn(const std::string& text) const { return recorder.find_text(text) != nullptr; }
};

TEST_F(SceneComposition, ShownInPlaceThenCommittedAsOneUndoableEdit) {
    const std::size_t history = field->undo_stack.size();
    driver.frame(composing("n", 1));
    EXPECT_TRUE(drawn("anb"));
    driver.frame(composing("ni hao", 6, 0, 6));
    // fcitx repeats every update: the same state again changes nothing.
    driver.frame(composing("ni hao", 6, 0, 6));
    driver.frame(composing("ni hao", 6, 0, 6));
    EXPECT_TRUE(drawn("ani haob"));
    EXPECT_EQ(field->text, "ab");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(field->undo_stack.size(), history);

    driver.frame(committing("你好"));
    EXPECT_EQ(field->text, "a你好b");
    EXPECT_EQ(field->caret, 7u);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(field->undo_stack.size(), history + 1);
    EXPECT_TRUE(drawn("a你好b"));
    EXPECT_EQ(field->composition(), nullptr);
    field->undo();
    EXPECT_EQ(field->text, "ab");
    EXPECT_EQ(cancels, 0);
}

TEST_F(SceneComposition, CommitReplacesTheSelectionTheCompositionWasShownOver) {
    field->select(0, 2);
    driver.frame(composing("zhong", 5));
    EXPECT_TRUE(drawn("zhong"));
    EXPECT_TRUE(fills_of(driver.canvas, scene.theme.accent).empty());  // no selection block
    driver.frame(committing("中"));
    EXPECT_EQ(field->text, "中");
}

TEST_F(SceneComposition, KeysEditNothingWhileComposingAndEscapeCancelsOnlyTheComposition) {
    // The field sits in a modal dialog: an Escape that reached the scene would close it.
    scene.root()->remove(field);
    auto dialog = std::make_shared<Panel>();
    dialog->frame = {0, 0, 400, 200};
    dialog->add(field);
    scene.show(dialog, true, false, {50, 50}, false);
    scene.focus(field);
    field->move(1, false);

    driver.frame(composing("ni", 2));
    Input keys = composing("ni", 2);
    keys.backspace = true;
    keys.key = keys::backspace;
    driver.frame(keys);
    keys = composing("ni", 2);
    keys.enter = true;
    keys.key = keys::enter;
    driver.frame(keys);
    EXPECT_EQ(field->text, "ab");

    Input escape = composing("ni", 2);
    escape.escape = true;
    escape.key = keys::escape;
    driver.frame(escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(driver.shown(*dialog));
    EXPECT_EQ(scene.focus(), field);
    EXPECT_EQ(field->composition(), nullptr);
    EXPECT_FALSE(drawn("anib"));

    // A platform that still reports the dropped composition, then commits it anyway: neither
    // is shown or typed. Once it has ended, a new composition shows again.
    driver.frame(composing("ni", 2));
    EXPECT_FALSE(drawn("anib"));
    driver.frame(committing("你"));
    EXPECT_EQ(field->text, "ab");
    driver.frame(composing("ta", 2));
    EXPECT_TRUE(drawn("atab"));
    driver.frame(committing("他"));
    EXPECT_EQ(field->text, "a他b");
    EXPECT_EQ(cancels, 1);
}

TEST_F(SceneComposition, FocusLeavingMidCompositionDropsItEverywhere) {
    struct Case {
        const char* name;
        std::function<void(SceneDriver&, TextField&)> leave;
    };
    const Case cases[] = {
        {"click on another field",
         [](SceneDriver& d, TextField& to) {
             Input press = composing("ni", 2);
             press.pointer = {to.bounds.x + 5, to.bounds.y + 5};
             press.pointer_down = press.pointer_pressed = true;
             d.frame(press);
         }},
        {"Tab",
         [](SceneDriver& d, TextField&) {
             Input tab = composing("ni", 2);
             tab.tab = true;
             tab.key = keys::tab;
             d.frame(tab);
         }},
        {"window focus lost",
         [](SceneDriver& d, TextField&) {
             Input lost = composing("ni", 2);
             lost.cancel = true;
             d.frame(lost);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cancels = 0;
        scene.focus(field);
        driver.frame(composing("ni", 2));
        ASSERT_NE(field->composition(), nullptr);
        c.leave(driver, *other);
        EXPECT_EQ(cancels, 1);
        EXPECT_EQ(field->composition(), nullptr);
        EXPECT_EQ(other->composition(), nullptr);
        EXPECT_FALSE(drawn("anib"));
        EXPECT_FALSE(drawn("xniy"));
        EXPECT_FALSE(drawn("nixy"));
        EXPECT_FALSE(drawn("xyni"));
        // Whatever the platform does with the dropped composition, nothing of it lands.
        driver.frame(committing("你"));
        EXPECT_EQ(field->text, "ab");
        EXPECT_EQ(other->text, "xy");
    }
}

TEST_F(SceneComposition, CommitFollowsTheLengthLimitLikeTypedText) {
    struct Case {
        std::uint64_t max_length;
        const char* result;
        const char* expected;
    };
    // "ab" is 2 bytes; 你 is 3, 你好 6.
    const Case cases[] = {
        {5, "你", "a你b"}, {5, "你好", "ab"}, {8, "你好", "a你好b"}, {2, "你", "ab"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result + std::string(" into ") + std::to_string(c.max_length));
        field->value("ab");
        field->max_length = c.max_length;
        field->move(1, false);
        driver.frame(composing("ni", 2));
        EXPECT_TRUE(drawn("anib"));  // shown even when its commit will not fit
        driver.frame(committing(c.result));
        EXPECT_EQ(field->text, c.expected);
    }
}

TEST_F(SceneComposition, ReadonlyFieldsAndOtherFocusShowNothing) {
    field->readonly = true;
    driver.frame(composing("ni", 2));
    EXPECT_EQ(field->composition(), nullptr);
    EXPECT_FALSE(drawn("anib"));
    field->readonly = false;

    auto button = scene.root()->emplace<Button>("OK");
    button->frame = {300, 60, 100, 36};
    driver.idle();
    scene.focus(button);
    driver.frame(composing("ni", 2));
    EXPECT_EQ(field->composition(), nullptr);
    EXPECT_FALSE(drawn("anib"));
    expect_rect(scene.text_input_rect(), {});
}

TEST_F(SceneComposition, PaintUnderlinesTheCompositionAndMarksItsHighlightedSegment) {
    // "ni hao" at byte 1 of "ab": the composition is [1, 7) of "ani haob", "hao" ([4, 7)) is
    // the highlighted segment, and the caret is after it.
    const Theme& theme = scene.theme;
    driver.frame(composing("ni hao", 6, 3, 6), 0.2);  // caret visible at this time
    const float x0 = 20;                              // bounds.x + inset
    const float y = 71;                               // 60 + (36 - 14) / 2
    const auto underline = fills_of(driver.canvas, theme.text);
    ASSERT_EQ(underline.size(), 1u);
    expect_rect(underline[0], {x0 + kAdvance, y + 16, 6 * kAdvance, 1});
    const auto target = fills_of(driver.canvas, theme.hover);
    ASSERT_EQ(target.size(), 1u);
    expect_rect(target[0], {x0 + 4 * kAdvance, y - 2, 3 * kAdvance, TextField::kLineHeight});
    const auto focus_marks = fills_of(driver.canvas, theme.focus);
    ASSERT_EQ(focus_marks.size(), 2u);  // the segment's thick underline, then the caret
    expect_rect(focus_marks[0], {x0 + 4 * kAdvance, y + 15, 3 * kAdvance, 2});
    expect_rect(focus_marks[1], {x0 + 7 * kAdvance, y, 1.5f, 16});
    expect_rect(scene.text_input_rect(), {x0 + 7 * kAdvance, y, 1.5f, 16});

    // Without a composition the candidate window goes to the field's own caret.
    driver.frame(cancelled());
    expect_rect(scene.text_input_rect(), {x0 + kAdvance, y, 1.5f, 16});
}

TEST_F(SceneComposition, OffsetsInsideCodePointsSnapToTheirStart) {
    // "😀中x": the emoji is bytes [0, 4), 中 [4, 7). Offsets inside a character, or past the
    // end, are moved down to a code-point start: nothing is drawn from half a character.
    const Theme& theme = scene.theme;
    driver.frame(composing("😀中x", 2, 5, 99), 0.2);
    EXPECT_TRUE(drawn("a😀中xb"));
    const float x0 = 20;
    const auto target = fills_of(driver.canvas, theme.hover);
    ASSERT_EQ(target.size(), 1u);
    expect_rect(target[0], {x0 + 2 * kAdvance, 69, 2 * kAdvance, TextField::kLineHeight});
    expect_rect(scene.text_input_rect(), {x0 + kAdvance, 71, 1.5f, 16});  // caret before 😀

    // A composition that is not well-formed UTF-8 is not shown at all.
    driver.frame(composing("\xF0\x9F\x98", 0));
    EXPECT_EQ(field->composition(), nullptr);
    driver.frame(committing("😀"));
    EXPECT_EQ(field->text, "a😀b");
}

TEST_F(SceneComposition, PasswordFieldMasksTheComposition) {
    auto password = std::make_shared<PasswordField>();
    password->frame = {10, 180, 220, 36};
    scene.root()->add(password);
    driver.idle();
    scene.focus(password);
    driver.frame(composing("mima", 4));
    EXPECT_FALSE(drawn("mima"));
    EXPECT_TRUE(drawn("\u2022\u2022\u2022\u2022"));
}

// ---------------------------------------------------------------------------------------
// The immediate-mode text field

class UiComposition : public ::testing::Test {
  protected:
    Ui ui;
    Canvas canvas;
    std::string text = "ab";
    std::string other = "xy";
    bool edited = false;
    int cancels = 0;
    TestDriver driver{ui, canvas, [this](Ui& u) {
                          edited = u.text_field("name", {20, 20, 200, 36}, text, "名字") || edited;
                          u.text_field("other", {20, 80, 200, 36}, other, "");
                      }};

    void SetUp() override {
        ui.on_composition_cancel = [this] { ++cancels; };
        driver.click({100, 38});  // focus "name", caret at the end
        ASSERT_EQ(ui.focus(), "name");
        edited = false;
    }
};

TEST_F(UiComposition, ShownInPlaceThenCommittedAtTheCaret) {
    driver.frame(composing("ni", 2, 0, 2));
    driver.frame(composing("ni", 2, 0, 2));
    EXPECT_EQ(text, "ab");
    EXPECT_FALSE(edited);
    driver.frame(committing("你"));
    EXPECT_EQ(text, "ab你");
    EXPECT_TRUE(edited);
    EXPECT_EQ(ui.state("name")->caret, 5u);
    EXPECT_EQ(cancels, 0);
}

TEST_F(UiComposition, PaintUnderlinesAndReportsTheCaret) {
    driver.frame(composing("ni", 1, 0, 2));
    const Theme& theme = driver.theme;
    const float x0 = 29;  // r.x + 9
    const float y = 30;   // label y: 20 + (36 - 14) / 2 - 1
    const auto underline = fills_of(canvas, theme.text);
    ASSERT_EQ(underline.size(), 1u);
    expect_rect(underline[0], {x0 + 2 * kAdvance, y + 15, 2 * kAdvance, 1});
    const auto target = fills_of(canvas, theme.hover);
    ASSERT_EQ(target.size(), 1u);
    expect_rect(target[0], {x0 + 2 * kAdvance, y - 1, 2 * kAdvance, 18});
    const auto thick = fills_of(canvas, theme.focus);
    ASSERT_EQ(thick.size(), 1u);
    expect_rect(thick[0], {x0 + 2 * kAdvance, y + 14, 2 * kAdvance, 2});
    EXPECT_TRUE(ui.wants_text_input());
    expect_rect(ui.text_input_rect(), {x0 + 3 * kAdvance, y, 1, 14});  // inside "ni", after n
}

TEST_F(UiComposition, EscapeCancelsOnlyTheCompositionAndKeysEditNothing) {
    Input backspace = composing("ni", 2);
    backspace.backspace = true;
    driver.frame(backspace);
    EXPECT_EQ(text, "ab");
    Input escape = composing("ni", 2);
    escape.escape = true;
    escape.key = keys::escape;
    driver.frame(escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(ui.focus(), "name");
    driver.frame(committing("你"));  // the platform commits the dropped composition anyway
    EXPECT_EQ(text, "ab");
    // Escape without a composition clears the focus as before.
    Input plain_escape;
    plain_escape.escape = true;
    plain_escape.key = keys::escape;
    driver.frame(plain_escape);
    EXPECT_EQ(ui.focus(), "");
}

TEST_F(UiComposition, FocusLeavingDropsTheComposition) {
    driver.frame(composing("ni", 2));
    Input tab = composing("ni", 2);
    tab.tab = true;
    driver.frame(tab);
    EXPECT_EQ(ui.focus(), "other");
    EXPECT_EQ(cancels, 1);
    driver.frame(committing("你"));
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(other, "xy");

    // A press on empty space while composing.
    driver.click({100, 98});
    driver.frame(composing("ta", 2));
    Input press = composing("ta", 2);
    press.pointer = {600, 500};
    press.pointer_down = press.pointer_pressed = true;
    driver.frame(press);
    EXPECT_EQ(ui.focus(), "");
    EXPECT_EQ(cancels, 2);
    EXPECT_FALSE(ui.wants_text_input());
}

TEST_F(UiComposition, CommitPastTheLimitIsRefusedLikeTypedText) {
    text.assign(65535, 'a');
    driver.frame(Input{});
    driver.frame(composing("ni", 2));
    EXPECT_THROW(driver.frame(committing("你")), std::length_error);
    EXPECT_EQ(text.size(), 65535u);
}

}  // namespace
