/*
 * Checks the text-editing widgets TextField, TextArea, PasswordField and SearchField by sending
 * them synthetic key, text, pointer and wheel events and reading back text, caret, anchor, undo
 * stacks and scroll state. Byte offsets into UTF-8 text are the unit for caret and selection, so
 * many cases trace where a position inside a multi-byte code point lands. A SceneDriver fixture
 * places fields in a Scene to check clipboard export and painting; painting checks read the Canvas
 * command list or a TextRecorder that measures text by byte length. Without a canvas, text
 * measures 8.4 px per code point, which the pixel figures below are built on.
 */
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "veltrin/ui/scene.hpp"
#include "veltrin/ui/text_field.hpp"

namespace {

using namespace veltrin::ui;
using namespace veltrin::ui::test_support;

// Returns whether the field marked the key event handled, not whether anything changed.
bool key(TextField& field, int code, bool ctrl = false, bool shift = false) {
    return send(field, key_event(code, ctrl, shift));
}

bool type(TextField& field, std::string text) {
    return send(field, text_event(std::move(text)));
}

// A field that only takes ASCII digits, as a number field would.
class DigitField : public TextField {
  public:
    using TextField::TextField;
    // Accepts a candidate only if it holds nothing but ASCII digits; an empty candidate has no
    // other byte, so it passes.
    bool accepts(const std::string& candidate) const override {
        return candidate.find_first_not_of("0123456789") == std::string::npos;
    }
};

// Twenty one-character lines "a\nb\n...\nt"; a TextArea shows five of them.
std::string twenty_lines() {
    std::string s;
    for (int i = 0; i < 20; ++i) {
        if (i > 0) s += '\n';
        s += static_cast<char>('a' + i);
    }
    // 20 letters joined by 19 newlines: 39 bytes, with line i starting at byte 2 * i and ending at
    // 2 * i + 1.
    return s;
}

// ---------------------------------------------------------------------------------------
// UTF-8

TEST(TextFieldUtf8, EveryEntryPointAppliesTheSameValidityRule) {
    struct Case {
        std::string_view bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xC2\x80", true},           // U+0080, smallest 2-byte form
        {"\xDF\xBF", true},           // U+07FF
        {"\xC0\x80", false},          // overlong NUL
        {"\xC1\xBF", false},          // overlong U+007F
        {"\xE0\x9F\xBF", false},      // overlong U+07FF
        {"\xE0\xA0\x80", true},       // U+0800
        {"\xED\x9F\xBF", true},       // U+D7FF
        {"\xED\xA0\x80", false},      // surrogate U+D800
        {"\xED\xBF\xBF", false},      // surrogate U+DFFF
        {"\xEE\x80\x80", true},       // U+E000
        {"\xF0\x8F\xBF\xBF", false},  // overlong U+FFFF
        {"\xF0\x90\x80\x80", true},   // U+10000
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xF5\x80\x80\x80", false},  // lead byte never used
        {"\xFF", false},
        {"\x80", false},          // lone continuation byte
        {"a\xE4\xB8", false},     // sequence cut off at the end
        {"\xE4\x41\xAD", false},  // ASCII where a continuation byte belongs
        {"\xE4\xB8\xAD\xE6\x96\x87\xF0\x9F\x98\x80", true},  // 中文😀
    };
    for (const Case& c : cases) {
        const std::string bytes(c.bytes);
        SCOPED_TRACE(testing::PrintToString(bytes));
        // Each case goes through four entry points: the validity check, the constructor, value()
        // and typed text.
        EXPECT_EQ(detail::valid_utf8(bytes), c.valid);

        TextField set;
        if (c.valid) {
            EXPECT_NO_THROW(TextField{bytes});
            EXPECT_NO_THROW(set.value(bytes));
        } else {
            expect_throw_message<std::invalid_argument>([&] { TextField f(bytes); },
                                                        "Invalid UTF-8");
            expect_throw_message<std::invalid_argument>([&] { set.value(bytes); },
                                                        "Invalid field value");
        }
        // A rejected value() leaves the field's earlier text, here empty.
        EXPECT_EQ(set.text, c.valid ? bytes : "");

        TextField typed;
        // Invalid typed bytes are dropped without a throw, yet the event still counts as handled.
        EXPECT_TRUE(type(typed, bytes));  // handled even when dropped
        EXPECT_EQ(typed.text, c.valid ? bytes : "");
    }
}

TEST(TextFieldUtf8, PrevAndNextStepOverWholeCodePoints) {
    // a (1 byte) at 0, é (2) at 1, 中 (3) at 3, 😀 (4) at 6; length 10.
    const std::string s = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
    struct Step {
        std::size_t from, prev, next;
    };
    // Positions inside a code point step to its neighbours: from 2, inside é, prev gives 1 and
    // next gives 3; from 99, past the end, prev gives 6 and next clamps to 10.
    const Step steps[] = {{0, 0, 1},  {1, 0, 3},  {2, 1, 3},   {3, 1, 6},  {5, 3, 6},
                          {6, 3, 10}, {8, 6, 10}, {10, 6, 10}, {99, 6, 10}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.from);
        EXPECT_EQ(detail::prev(s, st.from), st.prev);
        EXPECT_EQ(detail::next(s, st.from), st.next);
    }
    EXPECT_EQ(detail::prev("", 5), 0u);
    EXPECT_EQ(detail::next("", 0), 0u);
}

TEST(TextFieldUtf8, ArrowKeysAndSelectionSnapToCodePointStarts) {
    TextField f("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");  // aé中😀
    // The constructor leaves the caret at the end, byte 10.
    ASSERT_EQ(f.caret, 10u);
    // Each Left moves to the previous code-point start and collapses the selection; at 0 it stays.
    for (std::uint64_t expected : {6u, 3u, 1u, 0u, 0u}) {
        EXPECT_TRUE(key(f, keys::left));
        EXPECT_EQ(f.caret, expected);
        EXPECT_EQ(f.anchor, expected);
    }
    for (std::uint64_t expected : {1u, 3u, 6u, 10u, 10u}) {
        EXPECT_TRUE(key(f, keys::right));
        EXPECT_EQ(f.caret, expected);
    }

    struct Snap {
        std::uint64_t start, end, anchor, caret;
    };
    // Ends snap down to the start of their code point and clamp to the length: 2 to 1 and 4 to 3;
    // 7 and 9 to 6; 99 to 10; 11 to 10. The order is kept, so the anchor may lie after the caret.
    const Snap snaps[] = {{2, 4, 1, 3}, {7, 9, 6, 6}, {5, 99, 3, 10}, {11, 0, 10, 0}};
    for (const Snap& s : snaps) {
        SCOPED_TRACE(testing::Message() << s.start << ".." << s.end);
        f.select(s.start, s.end);
        EXPECT_EQ(f.anchor, s.anchor);
        EXPECT_EQ(f.caret, s.caret);
    }
    TextField emoji("\xF0\x9F\x98\x80x");  // 😀x: the first code point is the one split
    // Both 3 and 1 fall inside the four-byte emoji, so both snap to 0.
    emoji.select(3, 1);
    EXPECT_EQ(emoji.anchor, 0u);
    EXPECT_EQ(emoji.caret, 0u);
}

// The mixed-width editing round that the self-check program also walks through.
TEST(TextField, EditsMixedWidthTextWithoutSplittingCodePoints) {
    TextField f(
        "A\xE4\xB8\xAD\xF0\x9F\x98\x80"
        "B");  // A中😀B, 9 bytes
    // Layout: A at 0, 中 at 1..4, 😀 at 4..8, B at 8..9.
    EXPECT_EQ(f.caret, 9u);
    key(f, keys::left);
    EXPECT_EQ(f.caret, 8u);
    key(f, keys::left);
    EXPECT_EQ(f.caret, 4u);
    // From caret 4, Backspace removes the three bytes of 中, leaving 6 bytes.
    key(f, keys::backspace);
    EXPECT_EQ(f.text,
              "A\xF0\x9F\x98\x80"
              "B");
    f.undo();
    EXPECT_EQ(f.text.size(), 9u);
    f.redo();
    EXPECT_EQ(f.text.size(), 6u);

    // The emoji now spans bytes 1..5, so 2 and 4 both snap to 1.
    f.select(2, 4);  // both ends inside the emoji
    EXPECT_EQ(f.anchor, 1u);
    EXPECT_EQ(f.caret, 1u);

    f.select(0, f.text.size());
    type(f, "中文输入");
    EXPECT_EQ(f.text, "中文输入");

    f.readonly = true;
    type(f, "x");
    EXPECT_EQ(f.text, "中文输入");
    f.readonly = false;

    f.max_length = 16;
    f.select(0, f.text.size());
    // "中文输入" is 12 bytes; replacing it with 50 bytes would exceed 16, so the whole edit is refused
    // and not cut short.
    type(f, std::string(50, 'x'));
    EXPECT_EQ(f.text, "中文输入");

    expect_throw_message<std::invalid_argument>([&] { f.value("\xFF"); }, "Invalid field value");
    EXPECT_EQ(f.text, "中文输入");
}

// ---------------------------------------------------------------------------------------
// Editing and history

TEST(TextField, BackspaceAndDeleteRemoveCodePointsWordsOrTheSelection) {
    struct Case {
        const char* text;
        std::uint64_t anchor, caret;
        int key;
        bool ctrl;
        const char* result;
        std::uint64_t caret_after;
    };
    // Ctrl+Backspace removes the word before the caret plus the spaces between it and the caret
    // ("hello  " from 7); Ctrl+Delete removes the rest of the word and the spaces after it ("lo "
    // from 3).
    const Case cases[] = {
        {"ab中", 5, 5, keys::backspace, false, "ab", 2},
        {"😀x", 4, 4, keys::backspace, false, "x", 0},
        {"ab中d", 2, 2, keys::del, false, "abd", 2},
        {"x😀", 1, 1, keys::del, false, "x", 1},
        {"hello world", 11, 11, keys::backspace, true, "hello ", 6},
        {"hello  world", 7, 7, keys::backspace, true, "world", 0},
        {"中文 字", 6, 6, keys::backspace, true, " 字", 0},  // non-ASCII letters form words
        {"hello world", 0, 0, keys::del, true, "world", 0},
        {"hello world", 3, 3, keys::del, true, "helworld", 3},
        {"abc", 0, 0, keys::backspace, false, "abc", 0},
        {"abc", 3, 3, keys::del, false, "abc", 3},
        {"abcdef", 1, 4, keys::backspace, false, "aef", 1},
        {"abcdef", 4, 1, keys::del, true, "aef", 1},  // a selection beats the word step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.text << " @" << c.caret << " key " << c.key << (c.ctrl ? " ctrl" : ""));
        TextField f(c.text);
        f.select(c.anchor, c.caret);
        EXPECT_TRUE(key(f, c.key, c.ctrl));
        EXPECT_EQ(f.text, c.result);
        EXPECT_EQ(f.caret, c.caret_after);
        EXPECT_EQ(f.anchor, c.caret_after);
        // Only an edit that changed the text pushes an undo step; Backspace at 0 or Delete at the
        // end adds none.
        EXPECT_EQ(f.undo_stack.size(), f.text == c.text ? 0u : 1u);
    }
}

TEST(TextField, RefusedDeletionLeavesTheCaretAndSelectionAlone) {
    TextField readonly("abc");
    readonly.readonly = true;
    TextField over_limit("ab cd ef");
    // "ab cd ef" is 8 bytes; even a word deletion leaves more than 3, so each deletion is refused.
    over_limit.max_length = 3;  // lowered below the current value: no deletion fits
    DigitField digits;
    digits.text = "ab";  // planted directly: no deletion leaves only digits
    for (TextField* f : std::initializer_list<TextField*>{&readonly, &over_limit, &digits}) {
        const std::string before = f->text;
        for (int code : {keys::backspace, keys::del}) {
            for (bool ctrl : {false, true}) {
                // Puts the caret one byte before the end, so both Backspace and Delete have
                // something to remove.
                f->move(f->text.size() - 1, false);
                EXPECT_TRUE(key(*f, code, ctrl));
                EXPECT_EQ(f->text, before);
                // A refused deletion must not leave behind a selection that was grown to plan it.
                EXPECT_EQ(f->anchor, f->caret) << before << " key " << code;
            }
        }
    }
}

TEST(TextField, PastedTextLosesControlBytes) {
    struct Case {
        bool multiline;
        const char* pasted;
        const char* result;
    };
    // Typed or pasted text drops CR, control bytes below 0x20 and, in a single-line field, LF and
    // tab; a multi-line field keeps LF and tab, and a lone CR is dropped rather than turned into a
    // line break.
    const Case cases[] = {
        {false,
         "a\r\nb\tc\x01"
         "d\x1F",
         "abcd"},
        {true,
         "a\r\nb\tc\x01"
         "d\x1F",
         "a\nb\tcd"},
        {true, "x\ry", "xy"},
        {false, "\x7F~", "\x7F~"},  // DEL and printable ASCII pass
        {false, "\r\n\t", ""},      // nothing left: no edit at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.pasted)));
        TextField f;
        f.multiline = c.multiline;
        type(f, c.pasted);
        EXPECT_EQ(f.text, c.result);
        EXPECT_EQ(f.caret, f.text.size());
        // One insertion is one undo step; when filtering leaves nothing, no step is recorded.
        EXPECT_EQ(f.undo_stack.size(), f.text.empty() ? 0u : 1u);
    }
}

TEST(TextField, EditsAreRefusedWholeByLimitAcceptanceReadonlyAndDisabled) {
    int changes = 0;
    DigitField f("12");
    f.on_change = [&](Widget&) { ++changes; };
    f.max_length = 4;

    // "12" plus "345" is 5 bytes, over the limit of 4.
    type(f, "345");  // would be 5 bytes
    type(f, "3a");   // not all digits
    EXPECT_EQ(f.text, "12");
    type(f, "34");  // exactly at the limit
    EXPECT_EQ(f.text, "1234");
    // Only the accepted "34" fired on_change.
    EXPECT_EQ(changes, 1);

    f.readonly = true;
    f.select(0, 4);
    f.replace_selection("");
    EXPECT_EQ(f.text, "1234");
    f.readonly = false;
    f.enabled = false;
    // A disabled field ignores replace_selection and undo as well, so the single undo step from
    // "34" stays.
    f.replace_selection("");
    f.undo();
    EXPECT_EQ(f.text, "1234");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(f.undo_stack.size(), 1u);
}

TEST(TextField, UndoGoesBackAtMostOneHundredEdits) {
    TextField f;
    std::string expected;
    // 101 one-letter edits, one more than the history keeps.
    for (int i = 0; i < 101; ++i) {
        const std::string letter(1, static_cast<char>('a' + i % 26));
        type(f, letter);
        expected += letter;
    }
    ASSERT_EQ(f.text, expected);
    EXPECT_EQ(f.undo_stack.size(), 100u);

    for (int i = 0; i < 100; ++i)
        f.undo();
    // Only 100 steps were kept, so undo stops one edit short of the empty text.
    EXPECT_EQ(f.text, "a");  // the first edit fell off the stack
    EXPECT_EQ(f.redo_stack.size(), 100u);
    // With the undo stack empty, a further undo changes nothing.
    f.undo();
    EXPECT_EQ(f.text, "a");

    for (int i = 0; i < 100; ++i)
        f.redo();
    EXPECT_EQ(f.text, expected);
    EXPECT_EQ(f.undo_stack.size(), 100u);
    EXPECT_TRUE(f.redo_stack.empty());

    f.undo();
    type(f, "!");  // a new edit forgets what was undone
    EXPECT_TRUE(f.redo_stack.empty());
    // One step was undone, leaving 99, and the new edit brings the count back to 100.
    EXPECT_EQ(f.undo_stack.size(), 100u);
}

TEST(TextField, EveryEditIsItsOwnUndoStepAndRestoresTheSelection) {
    int changes = 0;
    TextField f("hello");
    f.on_change = [&](Widget&) { ++changes; };
    // Selects "ell" (bytes 1..4) of "hello".
    f.select(1, 4);
    type(f, "a");
    type(f, "b");
    EXPECT_EQ(f.text, "habo");
    f.undo();
    EXPECT_EQ(f.text, "hao");
    // Undo puts the caret where it was after that edit, after "ha".
    EXPECT_EQ(f.caret, 2u);
    f.undo();
    EXPECT_EQ(f.text, "hello");
    EXPECT_EQ(f.anchor, 1u);
    EXPECT_EQ(f.caret, 4u);
    // Two edits and two undos each fired on_change.
    EXPECT_EQ(changes, 4);

    f.readonly = true;  // history is an edit too
    f.redo();
    EXPECT_EQ(f.text, "hello");
}

TEST(TextField, ValueReplacesTheTextAndForgetsHistory) {
    int changes = 0;
    DigitField f("12");
    f.on_change = [&](Widget&) { ++changes; };
    type(f, "3");
    ASSERT_EQ(f.undo_stack.size(), 1u);

    // value() with the current text is a no-op: no callback and no history change.
    f.value("123");  // equal: nothing happens
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(f.undo_stack.size(), 1u);

    f.max_length = 5;
    // Six bytes exceed max_length 5, and "12a" fails accepts, so value() throws and keeps the old
    // text and history.
    expect_throw_message<std::invalid_argument>([&] { f.value("123456"); }, "Invalid field value");
    expect_throw_message<std::invalid_argument>([&] { f.value("12a"); }, "Invalid field value");
    EXPECT_EQ(f.text, "123");
    EXPECT_EQ(f.undo_stack.size(), 1u);

    f.select(0, 1);
    // A new value moves caret and anchor to its end, clears the history and fires on_change once.
    f.value("98765");
    EXPECT_EQ(f.text, "98765");
    EXPECT_EQ(f.caret, 5u);
    EXPECT_EQ(f.anchor, 5u);
    EXPECT_TRUE(f.undo_stack.empty());
    EXPECT_EQ(changes, 2);

    TextField raw;
    // Unlike typed text, value() keeps tab and CR.
    raw.value("a\tb\r");  // set values are not filtered
    EXPECT_EQ(raw.text, "a\tb\r");
}

TEST(TextField, CaretOrAnchorSetFromOutsideCannotSplitOrOverrun) {
    TextField f("a中");  // 中 occupies bytes 1..3
    // Byte 2 is inside 中, so the insertion point snaps down to 1 and "x" lands before 中.
    f.caret = f.anchor = 2;
    type(f, "x");
    EXPECT_EQ(f.text, "ax中");
    EXPECT_EQ(f.caret, 2u);

    f.caret = 100;
    f.anchor = 0;
    // A caret of 100 is clamped to the length, so with anchor 0 the whole text is selected.
    EXPECT_EQ(f.selected_text(), "ax中");
    f.anchor = 100;
    // Anchor and caret both clamp to the end, so "!" is appended.
    type(f, "!");
    EXPECT_EQ(f.text, "ax中!");
    EXPECT_TRUE(detail::valid_utf8(f.text));
}

// ---------------------------------------------------------------------------------------
// Keys

TEST(TextField, KeyTableRowsApplyInOrder) {
    struct Case {
        const char* label;
        Event event;
        bool handled;
        const char* text;
        std::uint64_t anchor, caret;
    };
    // Builds a key event with one Input flag set, to check flags in the same table as key chords.
    auto flagged = [](int code, void (*set)(Input&)) {
        Event e = key_event(code);
        set(e.input);
        return e;
    };
    // Each case starts from "ab c" with "b" selected, two undo steps (back to "ab " and "ab")
    // and one redo step (forward to "ab cd").
    const Case cases[] = {
        {"select_all flag beats Backspace",
         flagged(keys::backspace, [](Input& in) { in.select_all = true; }), true, "ab c", 0, 4},
        {"Ctrl+A", key_event('A', true), true, "ab c", 0, 4},
        {"A alone", key_event('A'), false, "ab c", 1, 2},
        {"Ctrl+Z", key_event('Z', true), true, "ab ", 3, 3},
        {"undo flag", flagged(0, [](Input& in) { in.undo = true; }), true, "ab ", 3, 3},
        {"Ctrl+Y", key_event('Y', true), true, "ab cd", 5, 5},
        {"Ctrl+Shift+Z", key_event('Z', true, true), true, "ab cd", 5, 5},
        {"redo flag", flagged(0, [](Input& in) { in.redo = true; }), true, "ab cd", 5, 5},
        {"Left collapses", key_event(keys::left), true, "ab c", 1, 1},
        {"Right collapses", key_event(keys::right), true, "ab c", 2, 2},
        {"Shift+Left extends", key_event(keys::left, false, true), true, "ab c", 1, 1},
        {"Shift+Right extends", key_event(keys::right, false, true), true, "ab c", 1, 3},
        {"Ctrl+Right", key_event(keys::right, true), true, "ab c", 2, 2},
        {"Ctrl+Shift+Right", key_event(keys::right, true, true), true, "ab c", 1, 3},
        {"Home", key_event(keys::home), true, "ab c", 0, 0},
        {"Shift+End", key_event(keys::end, false, true), true, "ab c", 1, 4},
        {"Up single-line", key_event(keys::up), false, "ab c", 1, 2},
        {"Down single-line", key_event(keys::down), false, "ab c", 1, 2},
        {"Tab", key_event(keys::tab), false, "ab c", 1, 2},
        {"Escape", key_event(keys::escape), false, "ab c", 1, 2},
        {"Page Down", key_event(keys::page_down), false, "ab c", 1, 2},
        {"key 0 without flags", key_event(0), false, "ab c", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // "ab" plus three typed edits gives "ab cd"; one undo leaves "ab c", two undo steps and
        // one redo step.
        TextField f("ab");
        for (const char* typed : {" ", "c", "d"})
            type(f, typed);
        f.undo();
        f.select(1, 2);
        // Rows pin down precedence: select_all wins over Backspace, Ctrl+Right with a selection
        // only collapses to its right end (2) while Ctrl+Shift+Right moves to the next word start
        // (3), and unmatched keys return false and leave the selection "b".
        EXPECT_EQ(send(f, c.event), c.handled);
        EXPECT_EQ(f.text, c.text);
        EXPECT_EQ(f.anchor, c.anchor);
        EXPECT_EQ(f.caret, c.caret);
    }
}

TEST(TextField, CtrlArrowsJumpBetweenWordStarts) {
    TextField f("one  two three");
    // Word starts are "two" at 5 and "three" at 9; past the last word the caret goes to the end,
    // 14, and stays there.
    const std::uint64_t forward[] = {5, 9, 14, 14};
    f.move(0, false);
    for (std::uint64_t expected : forward) {
        key(f, keys::right, true);
        EXPECT_EQ(f.caret, expected);
    }
    const std::uint64_t backward[] = {9, 5, 0, 0};
    for (std::uint64_t expected : backward) {
        key(f, keys::left, true);
        EXPECT_EQ(f.caret, expected);
    }
}

TEST(TextField, SubmitCallbackMayClearTheFieldReplaceItselfOrDropTheField) {
    std::vector<std::string> submitted;
    TextField f("send me");
    // Clearing after sending is the usual pattern; the reset drops this very callback while
    // it runs, and the captured tag is read after that.
    f.on_submit = [&f, &submitted, tag = std::string(40, '!')](const std::string& v) {
        // Clearing the value and dropping on_submit both happen while this callback runs; the tag
        // is read only after that.
        f.value("");
        f.on_submit = nullptr;
        submitted.push_back(v + tag.substr(0, 1));
    };
    EXPECT_TRUE(key(f, keys::enter));
    EXPECT_EQ(submitted, std::vector<std::string>{"send me!"});
    EXPECT_EQ(f.text, "");
    // on_submit is null now, yet Enter is still handled.
    EXPECT_TRUE(key(f, keys::enter));  // nothing left to call
    EXPECT_EQ(submitted.size(), 1u);

    auto owner = std::make_shared<TextField>("last");
    TextField* field = owner.get();
    owner->on_submit = [&owner, &submitted](const std::string& v) {
        submitted.push_back(v);
        // Releases the last owner of the field while its event() call is still running.
        owner.reset();
    };
    Event enter = key_event(keys::enter);
    // Called through a raw pointer because owner is reset during the call.
    field->event(enter);
    EXPECT_TRUE(enter.handled);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(submitted.back(), "last");
}

TEST(TextField, UnmatchedKeysLeaveTheHandledMarkAsItCame) {
    TextField f("ab");
    // Key 0, Tab, Escape, Up and a plain letter match no key row in a single-line field.
    for (int code : {0, keys::tab, keys::escape, keys::up, int{'Q'}}) {
        Event e = key_event(code);
        e.handled = true;  // already claimed, as by a subclass that forwards afterwards
        f.event(e);
        EXPECT_TRUE(e.handled) << code;
    }
}

TEST(TextField, EnterSubmitsASingleLineFieldAndBreaksAMultiLineOne) {
    std::vector<std::string> submitted;
    TextField single("go");
    single.on_submit = [&](const std::string& v) { submitted.push_back(v); };
    EXPECT_TRUE(key(single, keys::enter));
    EXPECT_EQ(submitted, std::vector<std::string>{"go"});
    // Submitting leaves the single-line text as it is.
    EXPECT_EQ(single.text, "go");

    TextArea area("a\n中\nxyz");
    area.move(2, false);
    key(area, keys::end);
    EXPECT_EQ(area.caret, 5u);  // end of that line, not of the text
    key(area, keys::enter);
    // Enter in a TextArea inserts a newline at the caret instead of submitting.
    EXPECT_EQ(area.text, "a\n中\n\nxyz");
    key(area, keys::home, true);
    EXPECT_EQ(area.caret, 0u);
    key(area, keys::end, true);
    EXPECT_EQ(area.caret, area.text.size());
}

TEST(TextArea, LineKeysKeepTheColumn) {
    // Lines "abc" (0..3), "de" (4..6), "fghij" (7..12); each code point is 8.4 px wide.
    struct Case {
        std::uint64_t from;
        int key;
        bool ctrl, shift;
        std::uint64_t anchor, caret;
    };
    // Lines "abc" (0..3), "de" (4..6), "fghij" (7..12). Down from 2 keeps column 2, which is the
    // end of "de", so 6; down from 6 goes to 7 + 2 = 9. Home and End work on the caret's line;
    // with Ctrl they go to the text's ends.
    const Case cases[] = {
        {2, keys::down, false, false, 6, 6},  // column past the shorter line's end
        {6, keys::down, false, false, 9, 9},
        {9, keys::up, false, false, 6, 6},
        {6, keys::up, false, false, 2, 2},
        {1, keys::up, false, false, 1, 1},      // first line: stays
        {9, keys::down, false, false, 12, 12},  // last line: end of the text
        {9, keys::up, false, true, 9, 6},
        {9, keys::home, false, false, 7, 7},
        {5, keys::home, false, false, 4, 4},
        {5, keys::end, false, false, 6, 6},
        {5, keys::home, true, false, 0, 0},
        {5, keys::end, true, true, 5, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " key " << c.key);
        TextArea area("abc\nde\nfghij");
        area.move(c.from, false);
        EXPECT_TRUE(key(area, c.key, c.ctrl, c.shift));
        EXPECT_EQ(area.anchor, c.anchor);
        EXPECT_EQ(area.caret, c.caret);
    }
}

TEST(TextArea, UpFromTheFirstVisibleLineScrollsBackToTheTop) {
    TextArea area(twenty_lines());  // 140 px tall: five visible lines
    key(area, keys::end, true);
    EXPECT_EQ(area.first_line, 15);
    for (int i = 0; i < 5; ++i)
        key(area, keys::up);
    EXPECT_EQ(area.caret, 29u);  // end of line 14, keeping the column
    EXPECT_EQ(area.first_line, 14);
    for (int i = 0; i < 14; ++i)
        key(area, keys::up);
    EXPECT_EQ(area.caret, 1u);
    EXPECT_EQ(area.first_line, 0);
    for (int i = 0; i < 5; ++i)
        key(area, keys::down);
    EXPECT_EQ(area.first_line, 1);
}

// ---------------------------------------------------------------------------------------
// Pointer and scrolling

TEST(TextField, PointerPressDragAndRelease) {
    TextField f("hello world");
    f.bounds = {0, 0, 200, 36};  // text starts at x 10, 8.4 px per code point
    // Maps an offset in code points to a point on the text row: x = 10 + 8.4 * offset, y at
    // mid-height.
    auto at = [](double offset) { return Vec2{static_cast<float>(10 + 8.4 * offset), 18}; };

    EXPECT_TRUE(send(f, pointer_event(Event::Kind::press, at(2.3))));
    EXPECT_EQ(f.caret, 2u);
    EXPECT_EQ(f.anchor, 2u);
    EXPECT_TRUE(f.dragging);
    EXPECT_TRUE(send(f, pointer_event(Event::Kind::move, at(6.7))));
    // 6.7 rounds to the nearer boundary, 7, while the anchor stays at the press point 2.
    EXPECT_EQ(f.caret, 7u);  // nearer to the right edge of the seventh code point
    EXPECT_EQ(f.anchor, 2u);
    EXPECT_TRUE(send(f, pointer_event(Event::Kind::release, at(6.7))));
    EXPECT_FALSE(f.dragging);
    // Once the drag has ended, a move is not handled and the caret stays.
    EXPECT_FALSE(send(f, pointer_event(Event::Kind::move, at(9))));
    EXPECT_EQ(f.caret, 7u);

    Event extend = pointer_event(Event::Kind::press, at(100));
    extend.input.shift = true;
    send(f, extend);  // Shift extends
    EXPECT_EQ(f.anchor, 2u);
    // Shift+press keeps the anchor at 2, and a point past the text clamps the caret to 11.
    EXPECT_EQ(f.caret, 11u);
    send(f, pointer_event(Event::Kind::press, at(-5)));
    EXPECT_EQ(f.caret, 0u);
    Event out;
    out.kind = Event::Kind::focus_out;
    // Losing focus ends any drag, but the event is not marked handled.
    EXPECT_FALSE(send(f, out));
    EXPECT_FALSE(f.dragging);
}

TEST(TextField, DoubleClickSelectsTheWordAndTheSpacesAfterIt) {
    struct Case {
        double offset;
        std::uint64_t anchor, caret;
    };
    // Offsets in code points; a press lands on the nearest boundary.
    const Case cases[] = {
        {2.2, 0, 6},   // inside "hello"
        {5.2, 0, 6},   // on the space
        {5.8, 6, 11},  // left half of "w": the start of "world", not "hello world"
        {8.2, 6, 11},  // inside "world"
        {40, 6, 11},   // past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        TextField f("hello world");
        f.bounds = {0, 0, 200, 36};
        send(f,
             pointer_event(Event::Kind::press, {static_cast<float>(10 + 8.4 * c.offset), 18}, 2));
        EXPECT_EQ(f.anchor, c.anchor);
        EXPECT_EQ(f.caret, c.caret);
    }
}

TEST(TextArea, PressFindsTheLineUnderThePointer) {
    TextArea area("ab\ncd\nef");
    area.bounds = {0, 0, 200, 140};
    struct Case {
        float x, y;
        std::uint64_t caret;
    };
    const Case cases[] = {
        {11, 8 + 22 + 5, 3},   // start of line 1
        {200, 8 + 44 + 5, 8},  // past the end of line 2
        {11, 8 + 66 + 5, 8},   // below the last line: the text length
        {27, -30, 2},          // above the box: line 0
    };
    for (const Case& c : cases) {
        send(area, pointer_event(Event::Kind::press, {c.x, c.y}));
        EXPECT_EQ(area.caret, c.caret) << c.x << ", " << c.y;
    }
    area.value(twenty_lines());
    area.first_line = 10;
    send(area, pointer_event(Event::Kind::press, {11, 8 + 5}));
    EXPECT_EQ(area.caret, 20u);  // line 10
}

TEST(TextArea, WheelScrollsWholeLinesAndLeavesTheCaret) {
    TextArea area(twenty_lines());
    area.move(0, false);
    struct Step {
        float wheel;
        std::int32_t first_line;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One wheel unit scrolls three lines, with wheel -1 moving down: -1 gives 3; -10 clamps at 15
    // (20 lines minus 5 visible); 0.5 moves one line; huge values clamp to 0 or 15; NaN leaves 15;
    // 4 gives 15 - 12 = 3.
    const Step steps[] = {{-1, 3},      {-10, 15}, {0.5f, 14}, {1e30f, 0},
                          {-1e30f, 15}, {nan, 15}, {4, 3}};
    for (const Step& s : steps) {
        EXPECT_TRUE(send(area, wheel_event(s.wheel)));
        EXPECT_EQ(area.first_line, s.first_line) << s.wheel;
        EXPECT_EQ(area.caret, 0u);
    }

    TextField single("x");
    // A single-line field does not handle the wheel.
    EXPECT_FALSE(send(single, wheel_event(-1)));
}

TEST(TextField, HorizontalScrollKeepsTheCaretInView) {
    TextField f;
    f.frame.w = 100;                // 100 - 10 - 10 - 3 = 77 px for the text
    // 20 * 8.4 = 168 px, so scroll_x = 168 - 77 = 91 puts the caret at the right edge.
    f.value(std::string(20, 'x'));  // caret at 168 px
    EXPECT_FLOAT_EQ(f.scroll_x, 168 - 77);
    key(f, keys::left);
    // The caret at 159.6 px is still inside 91..168, so the scroll does not change.
    EXPECT_FLOAT_EQ(f.scroll_x, 168 - 77);
    key(f, keys::home);
    EXPECT_FLOAT_EQ(f.scroll_x, 0);
    f.move(15, false);
    // Caret 15 is at 126 px, so scroll_x becomes 126 - 77 = 49.
    EXPECT_FLOAT_EQ(f.scroll_x, 126 - 77);
    EXPECT_EQ(f.first_line, 0);
}

TEST(TextField, NonFiniteScrollIsReplacedByTheNextCaretUpdate) {
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
        SCOPED_TRACE(bad);
        // 30 * 8.4 = 252 px.
        TextField f(std::string(30, 'x'));  // caret at 252 px
        f.frame.w = 100;                    // 77 px for the text
        f.scroll_x = bad;
        key(f, keys::end);
        ASSERT_TRUE(std::isfinite(f.scroll_x));
        EXPECT_LE(f.scroll_x, 252);
        // Whatever value is chosen, the caret at 252 px must lie within the 77 px of visible text.
        EXPECT_GE(f.scroll_x + 77, 252);
    }
}

// ---------------------------------------------------------------------------------------
// Clipboard, text input and the scene

class SceneFieldTest : public ::testing::Test {
  protected:
    SceneDriver driver;
    Scene& scene = driver.scene;
    Canvas& canvas = driver.canvas;
    std::string clipboard = "unchanged";

    void SetUp() override {
        // Canvas begins an 800 x 600 frame, and the scene's copy handler writes into clipboard,
        // whose starting value shows when nothing was copied.
        canvas.begin(800, 600, scene.theme);
        scene.on_copy = [this](const std::string& s) { clipboard = s; };
    }

    // Places the field, lays the scene out, focuses the field and selects all of its text, so a
    // clipboard key acts on the whole value.
    template <class T>
    std::shared_ptr<T> focused_field(std::shared_ptr<T> field) {
        field->frame = {10, 60, 220, 36};
        scene.root()->add(field);
        scene.layout(800, 600);
        scene.focus(field);
        field->select(0, field->text.size());
        return field;
    }

    // One frame carrying one of the platform's edit commands and no key.
    void command(void (*flag)(Input&)) {
        Input in;
        flag(in);
        driver.frame(in);
    }
};

TEST_F(SceneFieldTest, CopyAndCutHandTheSelectionToTheScene) {
    // "copy 中" is 8 bytes; "copy " takes the first 5.
    auto field = focused_field(std::make_shared<TextField>("copy 中"));
    EXPECT_TRUE(scene.wants_text_input());
    driver.key('C', true);
    EXPECT_EQ(clipboard, "copy 中");
    driver.key('X', true);
    // Ctrl+X exports the selection and deletes it, leaving an empty field.
    EXPECT_EQ(field->text, "");
    field->undo();
    EXPECT_EQ(field->text, "copy 中");

    clipboard.clear();
    field->select(5, field->text.size());
    // The command frame carries only the copy flag, no key code, and still copies the selection 中.
    command([](Input& in) { in.copy = true; });  // the platform's copy command
    EXPECT_EQ(clipboard, "中");
    command([](Input& in) { in.cut = true; });
    EXPECT_EQ(field->text, "copy ");
}

TEST_F(SceneFieldTest, PasswordAndReadonlyFieldsBlockExport) {
    auto password = focused_field(std::make_shared<PasswordField>("mizzle"));
    // A password field reports no selected text, so neither Ctrl+C nor Ctrl+X has anything to
    // export.
    EXPECT_EQ(password->selected_text(), "");
    driver.key('C', true);
    driver.key('X', true);
    EXPECT_EQ(clipboard, "unchanged");
    // Cut removes nothing from a password field either.
    EXPECT_EQ(password->text, "mizzle");

    auto readonly = std::make_shared<TextField>("fixed");
    readonly->readonly = true;
    focused_field(readonly);
    // A read-only field does not ask for text input.
    EXPECT_FALSE(scene.wants_text_input());
    driver.key('X', true);
    EXPECT_EQ(clipboard, "unchanged");
    EXPECT_EQ(readonly->text, "fixed");
    driver.key('C', true);  // copy still works
    EXPECT_EQ(clipboard, "fixed");
}

TEST(TextField, CutWithoutASceneStillDeletesAsOneStep) {
    TextField f("cut me");
    f.select(0, 4);
    // Without a scene there is no clipboard, but the cut still deletes "cut " as one undo step.
    EXPECT_TRUE(key(f, 'X', true));
    EXPECT_EQ(f.text, "me");
    EXPECT_EQ(f.undo_stack.size(), 1u);
    EXPECT_TRUE(key(f, 'C', true));  // nothing to export to, nothing happens
}

TEST(TextField, DisabledFieldIgnoresEveryEvent) {
    TextArea f("abc\ndef");
    f.enabled = false;
    f.bounds = {0, 0, 200, 140};
    Event text;
    text.kind = Event::Kind::text;
    text.text = "x";
    const Event events[] = {text,
                            key_event(keys::backspace),
                            key_event('A', true),
                            key_event(keys::left),
                            pointer_event(Event::Kind::press, {10, 10}),
                            wheel_event(-1)};
    for (const Event& e : events) {
        // Each kind of event is left unhandled, with text, caret and drag state untouched.
        EXPECT_FALSE(send(f, e)) << static_cast<int>(e.kind);
        EXPECT_EQ(f.text, "abc\ndef");
        // Caret and anchor stay at the end of "abc\ndef", byte 7.
        EXPECT_EQ(f.caret, 7u);
        EXPECT_EQ(f.anchor, 7u);
        EXPECT_FALSE(f.dragging);
    }
}

// ---------------------------------------------------------------------------------------
// Display, measuring and painting

TEST(TextField, MeasuresEightPointFourPixelsPerCodePointOutsideAFrame) {
    TextField plain;
    PasswordField masked;
    for (const char* s : {"abc", "中😀é"}) {
        // Three code points at 8.4 px each give 25.2 for both strings, whatever their byte
        // lengths.
        EXPECT_FLOAT_EQ(plain.measure(s), 25.2f) << s;
        EXPECT_FLOAT_EQ(masked.measure(s), 25.2f) << s;
    }
    // A password field shows one bullet per code point.
    EXPECT_EQ(masked.display("a中😀"), "\u2022\u2022\u2022");
    EXPECT_EQ(plain.display("a中😀"), "a中😀");
}

// Byte length as the text width, so a masked value measures differently from its plain text.
float byte_length(const Renderer&, std::string_view text, float, int) {
    return static_cast<float>(text.size());
}

std::vector<Rect> fills_of(const Canvas& canvas, Color colour) {
    std::vector<Rect> out;
    // Collects filled rounded rectangles (thickness 0) of one colour; selection blocks and the
    // caret are drawn this way.
    for (const Command& c : canvas.commands) {
        if (c[slot::kind] == command_kind::rounded_rect && c[slot::thickness] == 0 &&
            colour_of(c) == colour)
            out.push_back({c[slot::x], c[slot::y], c[slot::w], c[slot::h]});
    }
    return out;
}

TEST_F(SceneFieldTest, MeasureUsesTheFrameCanvasAndTheMaskedText) {
    TextRecorder recorder(byte_length);
    recorder.attach(canvas);
    auto plain = focused_field(std::make_shared<TextField>());
    auto masked = std::make_shared<PasswordField>();
    scene.root()->add(masked);
    scene.layout(800, 600);
    scene.canvas = &canvas;  // as during Scene::frame
    // Through the canvas renderer, "a中" measures 1 + 3 = 4 bytes.
    EXPECT_FLOAT_EQ(plain->measure("a中"), 4);
    EXPECT_FLOAT_EQ(masked->measure("a中"), 6);  // two bullets of three bytes
    scene.canvas = nullptr;
    // Without a frame canvas, measuring falls back to 8.4 px per code point: 2 * 8.4 = 16.8.
    EXPECT_FLOAT_EQ(masked->measure("a中"), 16.8f);
}

TEST_F(SceneFieldTest, PaintDrawsSelectionCaretAndBlinks) {
    auto field = focused_field(std::make_shared<TextField>("hello"));
    field->select(1, 3);
    const Theme& theme = scene.theme;
    for (double t : {0.2, 0.7}) {
        SCOPED_TRACE(t);
        canvas.begin(800, 600, theme);
        PaintContext context{canvas, scene, theme, t};
        field->paint(context);
        ASSERT_GE(canvas.commands.size(), 4u);
        // commands[1] is the frame outline; focus makes it 1.5 thick.
        const Command& frame_stroke = canvas.commands[1];
        EXPECT_FLOAT_EQ(frame_stroke[slot::thickness], 1.5f);  // focused
        const Command& clip = canvas.commands[2];
        EXPECT_EQ(clip[slot::kind], command_kind::push_clip);
        // The clip is the frame {10, 60, 220, 36} inset by 10 on each side and 5 at top and
        // bottom: x 20, y 65, w 200, h 26.
        EXPECT_FLOAT_EQ(clip[slot::x], 20);
        EXPECT_FLOAT_EQ(clip[slot::y], 65);
        EXPECT_FLOAT_EQ(clip[slot::w], 200);
        EXPECT_FLOAT_EQ(clip[slot::h], 26);
        EXPECT_EQ(canvas.commands.back()[slot::kind], command_kind::pop_clip);

        const auto selection = fills_of(canvas, theme.accent);
        ASSERT_EQ(selection.size(), 1u);
        // The selection 1..3 starts one code point after x 20, at 28.4, and is two code points
        // wide, 16.8.
        EXPECT_FLOAT_EQ(selection[0].x, 28.4f);
        EXPECT_FLOAT_EQ(selection[0].y, 69);
        EXPECT_FLOAT_EQ(selection[0].w, 16.8f);
        EXPECT_FLOAT_EQ(selection[0].h, 22);

        const auto caret = fills_of(canvas, theme.focus);
        // The caret is drawn at t 0.2 and hidden at t 0.7; at 0.2 it is after three code points,
        // 20 + 25.2 = 45.2.
        if (t < 0.6) {
            ASSERT_EQ(caret.size(), 1u);
            EXPECT_FLOAT_EQ(caret[0].x, 45.2f);
            EXPECT_FLOAT_EQ(caret[0].y, 71);
            EXPECT_FLOAT_EQ(caret[0].w, 1.5f);
            EXPECT_FLOAT_EQ(caret[0].h, theme.font_size + 2);
        } else {
            EXPECT_TRUE(caret.empty());
        }
    }
    field->readonly = true;  // no caret in a read-only field
    canvas.begin(800, 600, theme);
    PaintContext context{canvas, scene, theme, 0.2};
    field->paint(context);
    // A read-only field draws no caret.
    EXPECT_TRUE(fills_of(canvas, theme.focus).empty());
}

TEST_F(SceneFieldTest, PaintShowsPlaceholderMaskAndClearGlyph) {
    TextRecorder recorder(byte_length);
    recorder.attach(canvas);
    const Theme& theme = scene.theme;
    auto paint = [&](TextField& f) {
        canvas.begin(800, 600, theme);
        PaintContext context{canvas, scene, theme, 0.0};
        recorder.texts.clear();
        f.paint(context);
        return recorder.painted_texts();
    };
    auto password = focused_field(std::make_shared<PasswordField>());
    ASSERT_FALSE(paint(*password).empty());
    EXPECT_EQ(recorder.texts.front().text, "密码");
    EXPECT_EQ(recorder.texts.front().colour, theme.text_disabled);
    EXPECT_FLOAT_EQ(recorder.texts.front().at.x, 20);  // not scrolled, after the left inset
    // The placeholder sits at the left inset, x 20, and is centred vertically in the 36 px frame.
    EXPECT_FLOAT_EQ(recorder.texts.front().at.y, 60 + (36 - theme.font_size) * 0.5f);
    password->value("pw");
    // The value "pw" is painted as two bullets.
    EXPECT_EQ(paint(*password), std::vector<std::string>{"\u2022\u2022"});

    auto search = std::make_shared<SearchField>();
    search->frame = {10, 110, 220, 36};
    scene.root()->add(search);
    scene.layout(800, 600);
    // An empty search field paints its placeholder and an empty string where the clear glyph goes.
    EXPECT_EQ(paint(*search), (std::vector<std::string>{"搜索…", ""}));
    search->value("q");
    EXPECT_EQ(paint(*search), (std::vector<std::string>{"q", "×"}));
    EXPECT_FLOAT_EQ(recorder.texts.back().size, 18);
    // Centred in the 28 px box that starts 30 px before the right edge ("×" is two bytes).
    EXPECT_FLOAT_EQ(recorder.texts.back().at.x, 10 + 220 - 30 + (28 - 2) / 2.0f);
    EXPECT_FLOAT_EQ(recorder.texts.back().at.y, 110 + (36 - 18) / 2.0f);

    auto area = std::make_shared<TextArea>();
    area->placeholder = "备注";
    area->frame = {10, 160, 220, 140};
    scene.root()->add(area);
    scene.layout(800, 600);
    EXPECT_EQ(paint(*area), (std::vector<std::string>{"备注", ""}));
    // A TextArea places the placeholder on its top row, 8 px below the frame top.
    EXPECT_FLOAT_EQ(recorder.texts.front().at.y, 160 + 8);  // top row, not centred
}

TEST_F(SceneFieldTest, FrameAndTextColoursFollowFocusAndEnabled) {
    TextRecorder recorder(byte_length);
    recorder.attach(canvas);
    const Theme& theme = scene.theme;
    auto field = focused_field(std::make_shared<TextField>("abc"));
    struct Case {
        bool focused, enabled;
        Color stroke;
        float thickness;
        Color text;
    };
    const Case cases[] = {
        {true, true, theme.focus, 1.5f, theme.text},
        {false, true, theme.separator, 1.0f, theme.text},
        {false, false, theme.separator, 1.0f, theme.text_disabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "focused " << c.focused << " enabled " << c.enabled);
        scene.focus(c.focused ? field : nullptr);
        field->enabled = c.enabled;
        canvas.begin(800, 600, theme);
        recorder.texts.clear();
        PaintContext context{canvas, scene, theme, 0.0};
        field->paint(context);
        const auto drawn = shapes(canvas);
        // drawn[0] is the track-coloured fill and drawn[1] the outline; only the outline colour
        // and thickness follow focus, and the text colour follows enabled.
        ASSERT_GE(drawn.size(), 2u);
        expect_shape(drawn[0], command_kind::rounded_rect, field->bounds, theme.track,
                     theme.radius);
        EXPECT_FLOAT_EQ(drawn[0][slot::thickness], 0);
        expect_shape(drawn[1], command_kind::rounded_rect, field->bounds, c.stroke, theme.radius);
        EXPECT_FLOAT_EQ(drawn[1][slot::thickness], c.thickness);
        ASSERT_EQ(recorder.texts.size(), 1u);
        EXPECT_EQ(recorder.texts[0].text, "abc");
        EXPECT_EQ(recorder.texts[0].colour, c.text);
    }
}

TEST_F(SceneFieldTest, MultiLinePaintDrawsVisibleLinesAndOneSelectionBlockEach) {
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += (i ? "\nl" : "l") + std::to_string(i);
    auto area = std::make_shared<TextArea>(text);
    area->frame = {0, 0, 200, 140};
    scene.root()->add(area);
    scene.layout(800, 600);
    area->first_line = 2;
    {
        TextRecorder recorder(byte_length);
        recorder.attach(canvas);
        canvas.begin(800, 600, scene.theme);
        PaintContext context{canvas, scene, scene.theme, 0.0};
        area->paint_text(context);
        // Rows at y = 8 + (i - 2) * 22 inside the box 5..135: lines 1 to 7 touch it.
        EXPECT_EQ(recorder.painted_texts(),
                  (std::vector<std::string>{"l1", "l2", "l3", "l4", "l5", "l6", "l7"}));
    }
    // Without a renderer, widths return to 8.4 px per code point, as the 16.8 checked below
    // assumes.
    canvas.renderer = nullptr;
    area->first_line = 0;
    area->select(1, 7);  // "1" of line 0, all of line 1, "l" of line 2
    canvas.begin(800, 600, scene.theme);
    PaintContext context{canvas, scene, scene.theme, 0.0};
    area->paint_text(context);
    const auto blocks = fills_of(canvas, scene.theme.accent);
    // The selection spans three lines, so three blocks are drawn, one row (22 px) apart starting
    // at y 6; the middle block covers the two code points of "l1".
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_FLOAT_EQ(blocks[0].y, 6);
    EXPECT_FLOAT_EQ(blocks[1].y, 28);
    EXPECT_FLOAT_EQ(blocks[2].y, 50);
    EXPECT_FLOAT_EQ(blocks[1].w, 16.8f);
}

// ---------------------------------------------------------------------------------------
// Variants

TEST(TextFieldFamily, DefaultConstructions) {
    struct Case {
        std::shared_ptr<TextField> field;
        ControlKind kind;
        const char* name;
        bool multiline, password;
        std::uint64_t max_length;
        const char* placeholder;
        float height, inset_right;
    };
    // SearchField keeps 32 px on the right, against 10 for the others, for its clear strip.
    const Case cases[] = {
        {std::make_shared<TextField>(), ControlKind::TextField, "TextField", false, false, 4096, "",
         36, 10},
        {std::make_shared<TextArea>(), ControlKind::TextArea, "TextArea", true, false, 65536, "",
         140, 10},
        {std::make_shared<PasswordField>(), ControlKind::PasswordField, "PasswordField", false,
         true, 4096, "密码", 36, 10},
        {std::make_shared<SearchField>(), ControlKind::SearchField, "SearchField", false, false,
         4096, "搜索…", 36, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextField& f = *c.field;
        EXPECT_EQ(f.kind(), c.kind);
        EXPECT_STREQ(f.class_name(), c.name);
        EXPECT_EQ(f.multiline, c.multiline);
        EXPECT_EQ(f.password, c.password);
        EXPECT_EQ(f.max_length, c.max_length);
        EXPECT_EQ(f.placeholder, c.placeholder);
        EXPECT_EQ(f.frame.w, 160);
        EXPECT_EQ(f.frame.h, c.height);
        EXPECT_EQ(f.inset_left(), 10);
        EXPECT_EQ(f.inset_right(), c.inset_right);
        EXPECT_TRUE(f.focusable);
        EXPECT_TRUE(f.text_input());
        EXPECT_EQ(f.text, "");
    }
    TextArea area("x\ny");
    // The constructor puts the caret after the last byte, 3.
    EXPECT_EQ(area.caret, 3u);
    expect_throw_message<std::invalid_argument>([] { PasswordField p("\xC0\x80"); },
                                                "Invalid UTF-8");
}

TEST(SearchField, ClearStripEmptiesTheValueAsOneUndoStep) {
    SearchField f;
    f.value("query");
    f.bounds = {0, 0, 200, 36};
    f.move(2, false);
    // The clear strip begins 30 px before the right edge, at x 170, so 171 is inside it: the press
    // empties the value and starts no drag.
    EXPECT_TRUE(send(f, pointer_event(Event::Kind::press, {171, 18})));
    EXPECT_EQ(f.text, "");
    EXPECT_FALSE(f.dragging);
    f.undo();
    EXPECT_EQ(f.text, "query");

    // At x 169 the press is ordinary text: (169 - 10) / 8.4 is past "query", so the caret clamps
    // to 5 and a drag starts.
    send(f, pointer_event(Event::Kind::press, {169, 18}));  // left of the strip: text
    EXPECT_EQ(f.text, "query");
    EXPECT_EQ(f.caret, 5u);
    EXPECT_TRUE(f.dragging);

    f.readonly = true;
    send(f, pointer_event(Event::Kind::press, {190, 18}));
    // A read-only field does not empty itself through the strip.
    EXPECT_EQ(f.text, "query");

    SearchField empty;
    empty.bounds = {0, 0, 200, 36};
    EXPECT_TRUE(send(empty, pointer_event(Event::Kind::press, {190, 18})));
    // An empty search field treats a press in the strip area as an ordinary press.
    EXPECT_TRUE(empty.dragging);  // an ordinary press
}

}  // namespace
