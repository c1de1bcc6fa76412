// The input-method side of the message-to-Input translation, fed what SDL and Win32 report:
// compositions with their caret or highlighted segment, commits, ends and cancels. No display.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "input_translation.hpp"
#include "veltrin/ui/input.hpp"

namespace veltrin::ui::window_detail {
namespace {

// The composition state one test expects. The caret and the highlighted target span are byte
// offsets into the UTF-8 text, and equal start and end mean no span.
struct Composition {
    std::string text;
    std::size_t caret;
    std::size_t target_start;
    std::size_t target_end;
};

// Checks all four composition fields at once, so a stray caret or span fails even when the text is
// right.
void expect_composition(const Input& in, const Composition& expected) {
    EXPECT_EQ(in.composition, expected.text);
    EXPECT_EQ(in.composition_caret, expected.caret);
    EXPECT_EQ(in.composition_target_start, expected.target_start);
    EXPECT_EQ(in.composition_target_end, expected.target_end);
}

// SetUp turns text input on because compositions are dropped while it is off. next_frame starts a
// new frame: per-frame results such as text and composition_ended reset, while the open
// composition is kept.
class CompositionTranslation : public ::testing::Test {
  protected:
    InputTranslator t;
    void SetUp() override { t.set_text_input(true); }
    void next_frame() { t.begin_frame(false, false, false); }
};

// SDL reports start and length in code points, and the translator turns them into byte offsets. In
// the first case, start 2 in "你好ma" skips two 3-byte characters, giving byte 6. A length of -1
// means a caret with no span (target 0, 0). Any other length makes the span start..start+length
// with the caret at its end, so "ni hao" with 3, 3 gives 3..6 and caret 6. A length of 0 gives an
// empty span at the caret, so 1 becomes 3, 3. Offsets are clamped to the text: a start of -4
// becomes 0, and 1+99 ends at byte 2.
TEST_F(CompositionTranslation, SdlOffsetsInCodePointsBecomeBytes) {
    struct Case {
        const char* name;
        const char* text;
        int start;
        int length;
        Composition expected;
    };
    // 你 and 好 are 3 bytes each.
    const Case cases[] = {
        {"IBus: caret, nothing highlighted", "你好ma", 2, -1, {"你好ma", 6, 0, 0}},
        {"fcitx: highlighted span, caret at its end", "ni hao", 3, 3, {"ni hao", 6, 3, 6}},
        {"span over multi-byte text", "你hao", 0, 1, {"你hao", 3, 0, 3}},
        {"empty span: caret only", "你好", 1, 0, {"你好", 3, 3, 3}},
        {"span past the end", "ab", 1, 99, {"ab", 2, 1, 2}},
        {"negative start", "ab", -4, -1, {"ab", 0, 0, 0}},
        {"4-byte code point", "😀a", 1, -1, {"😀a", 4, 0, 0}},
    };
    // A non-empty update must never report an end. Each case's update replaces the previous
    // composition whole.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        next_frame();
        t.composition(c.text, c.start, c.length);
        expect_composition(t.input(), c.expected);
        EXPECT_FALSE(t.input().composition_ended);
    }
}

TEST_F(CompositionTranslation, StartedChangedCommittedAcrossFrames) {
    t.composition("n", 1, -1);
    next_frame();  // a held state: kept from frame to frame
    expect_composition(t.input(), {"n", 1, 0, 0});
    // A span of bytes 0..2 puts the caret at its end, 2. The repeated identical updates below must
    // leave that state unchanged.
    t.composition("ni", 0, 2);
    for (int repeat = 0; repeat < 3; ++repeat)  // fcitx repeats each update
        t.composition("ni", 0, 2);
    expect_composition(t.input(), {"ni", 2, 0, 2});
    EXPECT_FALSE(t.input().composition_ended);

    // fcitx: the commit arrives as text first, then the empty composition.
    next_frame();
    t.text("你");
    t.composition("", 0, 0);
    EXPECT_EQ(t.input().text, "你");
    EXPECT_TRUE(t.input().composition_ended);
    expect_composition(t.input(), {"", 0, 0, 0});
    // The next frame clears both the typed text and the end flag. The composition stays empty.
    next_frame();
    EXPECT_FALSE(t.input().composition_ended);
    EXPECT_EQ(t.input().text, "");

    // IBus: the empty composition first, then the commit.
    t.composition("hao", 3, -1);
    // The composition opened before this frame is still held when the empty update ends it.
    next_frame();
    t.composition("", 0, 0);
    t.text("好");
    EXPECT_EQ(t.input().text, "好");
    EXPECT_TRUE(t.input().composition_ended);

    // A second commit in the same frame waits for the next, so each commit is its own edit.
    EXPECT_TRUE(t.frame_full_for_text());
    // Starting a frame clears the full flag, so a waiting commit can be handled in this frame.
    next_frame();
    EXPECT_FALSE(t.frame_full_for_text());
    t.text("x");  // ordinary typing never fills the frame
    EXPECT_FALSE(t.frame_full_for_text());
}

// Whichever way the composition ends, the uncommitted "ni" is dropped, not typed. Text, caret and
// span all clear, and the end is flagged.
TEST_F(CompositionTranslation, EveryWayACompositionEndsReportsItOnce) {
    struct Case {
        const char* name;
        void (*end)(InputTranslator&);
    };
    const Case cases[] = {
        {"empty SDL composition", [](InputTranslator& t) { t.composition("", 0, 0); }},
        {"WM_IME_ENDCOMPOSITION", [](InputTranslator& t) { t.end_composition(); }},
        {"empty Win32 composition", [](InputTranslator& t) { t.composition_utf16(u"", 0, {}); }},
        {"text input switched off", [](InputTranslator& t) { t.set_text_input(false); }},
        {"window focus lost",
         [](InputTranslator& t) {
             Message m;
             m.kind = Message::Kind::focus_lost;
             t.handle(m);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Turns text input back on, since the "switched off" case leaves it off for the case after
        // it.
        t.set_text_input(true);
        next_frame();
        t.composition("ni", 2, -1);
        c.end(t);
        EXPECT_TRUE(t.input().composition_ended);
        expect_composition(t.input(), {"", 0, 0, 0});
        EXPECT_EQ(t.input().text, "");
        next_frame();
        c.end(t);  // nothing open any more: no second end
        EXPECT_FALSE(t.input().composition_ended);
    }
}

// While composing, Escape belongs to the input method. handle returns cancel_composition so the
// caller can tell the input method to drop its state, and the key never reaches Input (escape
// false, key 0).
TEST_F(CompositionTranslation, EscapeWhileComposingCancelsTheCompositionOnly) {
    Message escape;
    escape.kind = Message::Kind::key_down;
    escape.key = keys::escape;
    t.composition("ni", 2, -1);
    next_frame();
    EXPECT_EQ(t.handle(escape), Reaction::cancel_composition);
    EXPECT_TRUE(t.input().composition_ended);
    EXPECT_EQ(t.input().composition, "");
    EXPECT_FALSE(t.input().escape);
    EXPECT_EQ(t.input().key, 0);

    next_frame();  // without a composition Escape is a key again
    EXPECT_EQ(t.handle(escape), Reaction::none);
    EXPECT_TRUE(t.input().escape);
    EXPECT_EQ(t.input().key, keys::escape);
}

TEST_F(CompositionTranslation, IgnoredWhileTextInputIsOffAndWhenMalformed) {
    // With text input off, both the SDL and the Win32 paths ignore updates.
    t.set_text_input(false);
    t.composition("ni", 2, -1);
    t.composition_utf16(u"ni", 2, {});
    EXPECT_EQ(t.input().composition, "");
    t.set_text_input(true);
    t.composition("ni", 2, -1);
    t.composition("\xC3", 1, -1);  // not UTF-8: the last good state stays
    expect_composition(t.input(), {"ni", 2, 0, 0});
}

// Win32 counts the caret and the attributes in UTF-16 units, and they are mapped to UTF-8 bytes.
// Caret 3 lies past the pair (4 bytes) and 中 (3 bytes), giving byte 7. Units marked 1 or 3 form
// the span: "\0\0\1" highlights 中, bytes 4..7. A caret between the pair's two units moves back to
// the pair's start. A lone surrogate becomes the 3-byte U+FFFD, so caret 1 becomes byte 3.
TEST_F(CompositionTranslation, Win32UnitsBecomeBytesAcrossSurrogatePairs) {
    struct Case {
        const char* name;
        std::u16string text;
        int caret;
        std::string attributes;  // one per UTF-16 unit
        Composition expected;
    };
    // 😀 is the pair D83D DE00 (4 UTF-8 bytes), 中 one unit (3 bytes).
    const std::u16string emoji_zhong = u"\U0001F600\u4E2D";
    const Case cases[] = {
        {"caret after the pair", emoji_zhong, 2, "", {"😀中", 4, 0, 0}},
        {"caret inside the pair goes to its start", emoji_zhong, 1, "", {"😀中", 0, 0, 0}},
        {"target-converted unit highlighted",
         emoji_zhong,
         3,
         std::string("\0\0\1", 3),
         {"😀中", 7, 4, 7}},
        {"target-not-converted pair highlighted",
         emoji_zhong,
         0,
         std::string("\3\3\0", 3),
         {"😀中", 0, 0, 4}},
        {"input (0) and converted (2) are not the target",
         u"ab",
         2,
         std::string("\0\2", 2),
         {"ab", 2, 0, 0}},
        {"caret past the end", u"ab", 9, "", {"ab", 2, 0, 0}},
        {"negative caret", u"ab", -1, "", {"ab", 0, 0, 0}},
        {"lone surrogate becomes U+FFFD",
         std::u16string(1, u'\xD83D') + u"a",
         1,
         "",
         {"\xEF\xBF\xBD"
          "a",
          3, 0, 0}},
    };
    // No next_frame between cases, since each Win32 update replaces text, caret and span together.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.composition_utf16(c.text, c.caret, c.attributes);
        expect_composition(t.input(), c.expected);
    }
}

// commit_utf16 converts the whole result to UTF-8 as one text and closes the open composition in
// the same call.
TEST_F(CompositionTranslation, Win32ResultIsTypedAsOneCommit) {
    t.composition_utf16(u"ni", 2, {});
    next_frame();
    t.commit_utf16(u"你\U0001F600");
    EXPECT_EQ(t.input().text, "你😀");
    EXPECT_TRUE(t.input().composition_ended);
    EXPECT_EQ(t.input().composition, "");
    // A result followed by the next composition (Japanese input methods commit part and keep
    // composing the rest): the commit is typed and the new composition is open.
    next_frame();
    // The commit and a new composition can arrive in one frame. The text keeps the commit, and the
    // composition reflects the latest update.
    t.composition_utf16(u"nihon", 5, {});
    t.commit_utf16(u"日");
    t.composition_utf16(u"hon", 3, {});
    EXPECT_EQ(t.input().text, "日");
    expect_composition(t.input(), {"hon", 3, 0, 0});
}

// The cases fit a factor of dpi divided by the window-system scale. Left and top are floored,
// right and bottom are ceiled, and width and height are at least 1. At 150 %, x 20.4 becomes 30.6,
// floored to 30. The right edge 21.9 becomes 32.85, ceiled to 33, so the width is 3. A NaN
// position gives 0, a NaN size gives 1, and NaN, zero or negative scales leave values unscaled.
// Huge values are held at half the int range.
TEST(InputRectInWindow, ScalesLogicalPixelsToWindowCoordinatesRoundingOutwards) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Rect logical;
        float dpi;
        float sx;
        float sy;
        PixelRect expected;
    };
    const Case cases[] = {
        {"1:1", {20, 30, 1.5f, 16}, 1, 1, 1, {20, 30, 2, 16}},
        {"150 % DPI", {20.4f, 30, 1.5f, 16}, 1.5f, 1, 1, {30, 45, 3, 24}},
        {"window system scales (drawable twice the window)",
         {20, 30, 1, 16},
         2,
         2,
         2,
         {20, 30, 1, 16}},
        {"fractional edges grow outwards", {10.5f, 10.5f, 0.2f, 0.2f}, 1, 1, 1, {10, 10, 1, 1}},
        {"zero size is still 1 x 1", {5, 5, 0, 0}, 1, 1, 1, {5, 5, 1, 1}},
        {"NaN values and scales", {kNaN, 4, kNaN, 2}, kNaN, 0, -1, {0, 4, 1, 2}},
        {"huge values are held",
         {3e30f, -3e30f, 1, 1},
         1,
         1,
         1,
         {std::numeric_limits<int>::max() / 2, std::numeric_limits<int>::min() / 2, 1, 1}},
    };
    // Each case names itself in the trace, so a failing rectangle shows which input produced it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(input_rect_in_window(c.logical, c.dpi, c.sx, c.sy), c.expected);
    }
}

}  // namespace
}  // namespace veltrin::ui::window_detail
