// The message-to-Input translation, fed synthetic messages: no display needed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "input_translation.hpp"
#include "test_support.hpp"
#include "veltrin/ui/canvas.hpp"
#include "veltrin/ui/scene.hpp"
#include "veltrin/ui/text_field.hpp"
#include "veltrin/ui/window.hpp"
#include "window_sdl.hpp"

namespace veltrin::ui::window_detail {
namespace {

using test_support::expect_throw_message;
using Kind = Message::Kind;

// Builds a pointer message; fields not set here keep Message's defaults.
Message pointer(Kind kind, float x, float y) {
    Message m;
    m.kind = kind;
    m.x = x;
    m.y = y;
    return m;
}

// Builds a key_down carrying the given modifier state.
Message key(int code, bool ctrl = false, bool shift = false, bool alt = false) {
    Message m;
    m.kind = Kind::key_down;
    m.key = code;
    m.ctrl = ctrl;
    m.shift = shift;
    m.alt = alt;
    return m;
}

// Builds a character message carrying one UTF-16 code unit.
Message unit(char16_t u) {
    Message m;
    m.kind = Kind::character;
    m.unit = u;
    return m;
}

Message simple(Kind kind) {
    Message m;
    m.kind = kind;
    return m;
}

// Every flag of Input that a key can set, read by name so a table can say which one it set.
const std::vector<std::pair<const char*, bool Input::*>> kKeyFlags = {
    {"backspace", &Input::backspace}, {"tab", &Input::tab},     {"enter", &Input::enter},
    {"escape", &Input::escape},       {"space", &Input::space}, {"page_up", &Input::page_up},
    {"page_down", &Input::page_down}, {"end", &Input::end},     {"home", &Input::home},
    {"left", &Input::left},           {"up", &Input::up},       {"right", &Input::right},
    {"down", &Input::down},           {"del", &Input::del},     {"select_all", &Input::select_all},
    {"copy", &Input::copy},           {"cut", &Input::cut},     {"undo", &Input::undo},
    {"redo", &Input::redo},
};

// Returns the names of the flags set in the Input, in kKeyFlags order, so a test can compare them
// with a plain list.
std::vector<std::string> flags_set(const Input& in) {
    std::vector<std::string> out;
    for (const auto& [name, flag] : kKeyFlags) {
        if (in.*flag) out.emplace_back(name);
    }
    return out;
}

// One row of the key table: the key, its ctrl and shift state, and the exact flag names expected
// afterwards.
struct KeyCase {
    int code;
    bool ctrl;
    bool shift;
    std::vector<std::string> flags;
};

TEST(InputTranslation, KeyTableSetsExactlyTheRowsFlag) {
    // Letter shortcuts need ctrl. Ctrl+Y and Ctrl+Shift+Z both give redo, and plain Ctrl+Z gives
    // undo. The same letters without ctrl set nothing, and Ctrl+V and Ctrl+Q set no flag.
    const std::vector<KeyCase> cases = {
        {keys::backspace, false, false, {"backspace"}},
        {keys::tab, false, false, {"tab"}},
        {keys::enter, false, false, {"enter"}},
        {keys::escape, false, false, {"escape"}},
        {keys::space, false, false, {"space"}},
        {keys::page_up, false, false, {"page_up"}},
        {keys::page_down, false, false, {"page_down"}},
        {keys::end, false, false, {"end"}},
        {keys::home, false, false, {"home"}},
        {keys::left, false, false, {"left"}},
        {keys::up, false, false, {"up"}},
        {keys::right, false, false, {"right"}},
        {keys::down, false, false, {"down"}},
        {keys::del, false, false, {"del"}},
        {'A', true, false, {"select_all"}},
        {'A', false, false, {}},
        {'C', true, false, {"copy"}},
        {'C', false, false, {}},
        {'X', true, false, {"cut"}},
        {'X', false, false, {}},
        {'Y', true, false, {"redo"}},
        {'Y', false, false, {}},
        {'Z', true, false, {"undo"}},
        {'Z', true, true, {"redo"}},
        {'Z', false, false, {}},
        {'Z', false, true, {}},
        {'V', true, false, {}},
        {'Q', true, false, {}},
        {112, false, false, {}},  // F1: only the code
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "key " << c.code << " ctrl " << c.ctrl << " shift " << c.shift);
        // A fresh translator for each row, so no flag from an earlier row can leak in.
        InputTranslator t;
        EXPECT_EQ(t.handle(key(c.code, c.ctrl, c.shift)), Reaction::none);
        EXPECT_EQ(flags_set(t.input()), c.flags);
        // key, ctrl and shift are copied from the message whether or not a flag was set.
        EXPECT_EQ(t.input().key, c.code);
        EXPECT_EQ(t.input().ctrl, c.ctrl);
        EXPECT_EQ(t.input().shift, c.shift);
    }
}

TEST(InputTranslation, PointerMessagesInLogicalPixels) {
    InputTranslator t;
    // Before any pointer message the position is (-1, -1).
    EXPECT_FLOAT_EQ(t.input().pointer.x, -1);
    EXPECT_FLOAT_EQ(t.input().pointer.y, -1);
    t.set_dpi_scale(1.5f);

    // Positions are divided by the DPI scale: 150 / 1.5 = 100 and 300 / 1.5 = 200.
    t.handle(pointer(Kind::pointer_move, 150, 300));
    EXPECT_FLOAT_EQ(t.input().pointer.x, 100);
    EXPECT_FLOAT_EQ(t.input().pointer.y, 200);

    // A primary press asks the platform to capture the pointer, which is why the moves outside the
    // window below still arrive.
    EXPECT_EQ(t.handle(pointer(Kind::primary_down, 30, 60)), Reaction::capture_pointer);
    EXPECT_TRUE(t.input().pointer_down);
    EXPECT_TRUE(t.input().pointer_pressed);
    EXPECT_FLOAT_EQ(t.input().pointer.x, 20);

    // Captured outside the window: negative positions are reported as they are.
    t.handle(pointer(Kind::pointer_move, -15, -30));
    EXPECT_FLOAT_EQ(t.input().pointer.x, -10);
    EXPECT_FLOAT_EQ(t.input().pointer.y, -20);

    // The release answers release_pointer and clears pointer_down; 6 / 1.5 = 4.
    EXPECT_EQ(t.handle(pointer(Kind::primary_up, 3, 6)), Reaction::release_pointer);
    EXPECT_FALSE(t.input().pointer_down);
    EXPECT_TRUE(t.input().pointer_released);
    EXPECT_FLOAT_EQ(t.input().pointer.y, 4);

    // A secondary press asks for no capture. Its pressed and released flags are each set only by
    // their own message, and 12 / 1.5 = 8 below.
    EXPECT_EQ(t.handle(pointer(Kind::secondary_down, 9, 9)), Reaction::none);
    EXPECT_TRUE(t.input().secondary_pressed);
    EXPECT_FALSE(t.input().secondary_released);
    t.handle(pointer(Kind::secondary_up, 12, 12));
    EXPECT_TRUE(t.input().secondary_released);
    EXPECT_FLOAT_EQ(t.input().pointer.x, 8);
    EXPECT_FALSE(t.input().pointer_down);  // the right button is not the primary one
}

TEST(InputTranslation, WheelAddsFractionalSteps) {
    InputTranslator t;
    Message m = simple(Kind::wheel);
    m.wheel = 0.1f;  // a touchpad's small delta must not vanish
    t.handle(m);
    t.handle(m);
    // Deltas add up within a frame: 0.1 + 0.1 = 0.2, then -1 gives -0.8. The NaN delta below is
    // ignored and leaves -0.8.
    EXPECT_NEAR(t.input().wheel, 0.2f, 1e-6);
    m.wheel = -1;
    t.handle(m);
    EXPECT_NEAR(t.input().wheel, -0.8f, 1e-6);
    m.wheel = std::numeric_limits<float>::quiet_NaN();
    t.handle(m);
    EXPECT_NEAR(t.input().wheel, -0.8f, 1e-6);
}

TEST(InputTranslation, CaptureLossReleasesOnlyAHeldButton) {
    InputTranslator t;
    // Losing capture with no button held releases nothing.
    t.handle(simple(Kind::capture_lost));
    EXPECT_FALSE(t.input().pointer_released);

    t.handle(pointer(Kind::primary_down, 5, 5));
    // begin_frame clears the earlier frame's press edge but keeps the button held, so only the
    // capture loss can end it here.
    t.begin_frame(false, false, false);
    t.handle(simple(Kind::capture_lost));
    EXPECT_FALSE(t.input().pointer_down);
    EXPECT_TRUE(t.input().pointer_released);
    // Capture loss releases the button but, unlike focus loss below, does not set cancel.
    EXPECT_FALSE(t.input().cancel);
}

TEST(InputTranslation, FocusLossCancelsAndDropsPendingSurrogate) {
    InputTranslator t;
    t.set_text_input(true);
    t.handle(pointer(Kind::primary_down, 5, 5));
    // A high surrogate waits in the translator for its low half.
    t.handle(unit(0xD83D));
    t.begin_frame(false, false, false);
    // Focus loss sets cancel, releases the held button and forgets the waiting high surrogate.
    t.handle(simple(Kind::focus_lost));
    EXPECT_TRUE(t.input().cancel);
    EXPECT_TRUE(t.input().pointer_released);
    EXPECT_FALSE(t.input().pointer_down);
    EXPECT_EQ(t.pending_surrogate(), 0);
    t.handle(unit(0xDE00));  // the low half alone is dropped
    EXPECT_EQ(t.input().text, "");
}

TEST(InputTranslation, CloseAndQuitStopRunning) {
    for (Kind kind : {Kind::close, Kind::quit}) {
        InputTranslator t;
        EXPECT_TRUE(t.running());
        // close and quit both clear running, and begin_frame does not set it back.
        t.handle(simple(kind));
        EXPECT_FALSE(t.running());
        t.begin_frame(false, false, false);
        EXPECT_FALSE(t.running());
    }
}

TEST(InputTranslation, KeyUpRefreshesModifiersOnly) {
    InputTranslator t;
    t.handle(key('Z', true, false));
    Message up = simple(Kind::key_up);
    up.shift = true;
    // key_up replaces the modifier state with the message's values: ctrl drops to false and shift
    // rises to true.
    t.handle(up);
    EXPECT_FALSE(t.input().ctrl);
    EXPECT_TRUE(t.input().shift);
    EXPECT_TRUE(t.input().undo);  // what was pressed this frame stays pressed
    EXPECT_EQ(t.input().key, 'Z');
}

TEST(InputTranslation, DpiChangeIgnoresNonsense) {
    InputTranslator t;
    Message m = simple(Kind::dpi_changed);
    // A scale of 2 is stored. Zero, negative, NaN and infinite scales then leave it at 2.
    m.dpi_scale = 2;
    t.handle(m);
    EXPECT_FLOAT_EQ(t.dpi_scale(), 2);
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()}) {
        m.dpi_scale = bad;
        t.handle(m);
        EXPECT_FLOAT_EQ(t.dpi_scale(), 2);
    }
}

// Alt+key reaches Input with `alt` set (a key-binding recorder can record it) and is also
// handed to the platform, which keeps its own Alt shortcuts.
TEST(InputTranslation, AltKeysReachInputAndThePlatform) {
    InputTranslator t;
    // With alt held, the key is recorded in Input and handle answers also_default, so the
    // platform's own handling runs as well.
    EXPECT_EQ(t.handle(key('F', false, false, true)), Reaction::also_default);
    EXPECT_EQ(t.input().key, 'F');
    EXPECT_TRUE(t.input().alt);
    EXPECT_EQ(t.handle(key(115, false, false, true)), Reaction::also_default);  // Alt+F4
    EXPECT_EQ(t.input().key, 115);
}

TEST(InputTranslation, PasteOnlyWithCtrlAndTextInput) {
    InputTranslator t;
    int reads = 0;
    // Counts clipboard reads, to show the clipboard is not read when paste is not allowed.
    t.read_clipboard = [&reads] {
        ++reads;
        return std::string("粘贴");
    };
    t.handle(key('V', true));
    EXPECT_EQ(t.input().paste, "");  // text input off
    t.set_text_input(true);
    t.handle(key('V', false));
    EXPECT_EQ(t.input().paste, "");  // no ctrl
    EXPECT_EQ(reads, 0);
    // Each accepted Ctrl+V reads the clipboard once and appends to paste, so two give the text
    // twice. Paste never goes into text and sets no key flag.
    t.handle(key('V', true));
    t.handle(key('V', true));
    EXPECT_EQ(t.input().paste, "粘贴粘贴");
    EXPECT_EQ(t.input().text, "");
    EXPECT_EQ(flags_set(t.input()), std::vector<std::string>{});
}

TEST(InputTranslation, ClipboardTextThatIsNotUtf8IsDroppedWhole) {
    InputTranslator t;
    t.set_text_input(true);
    t.read_clipboard = [] { return std::string("ok\xC3"); };  // a cut-off two-byte sequence
    t.handle(key('V', true));
    // The valid "ok" prefix is dropped along with the broken tail.
    EXPECT_EQ(t.input().paste, "");
}

// One typing scenario: its text-input switch, the modifiers held, the UTF-16 units typed and the
// UTF-8 text expected.
struct CharacterCase {
    const char* name;
    bool text_input;
    bool ctrl;
    bool alt;
    std::u16string units;
    std::string text;
};

TEST(InputTranslation, TypedCharacters) {
    const std::vector<CharacterCase> cases = {
        {"plain", true, false, false, u"a中", "a中"},
        {"text input off", false, false, false, u"abc", ""},
        {"ctrl alone", true, true, false, u"c", ""},
        {"alt alone", true, false, true, u"f", ""},
        {"AltGr (ctrl and alt)", true, true, true, u"@€{", "@€{"},
        {"control characters", true, false, false,
         u"\b\t\r\x1b\x7f"
         u"x",
         "x"},
        {"surrogate pair", true, false, false, u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"lone low surrogate", true, false, false,
         u"\xDE00"
         u"b",
         "b"},
        {"high then ordinary", true, false, false,
         u"\xD83D"
         u"b",
         "b"},
        {"high replaced by high", true, false, false, u"\xD83C\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"high then low twice", true, false, false, u"\xD83D\xDE00\xDE00", "\xF0\x9F\x98\x80"},
    };
    for (const CharacterCase& c : cases) {
        SCOPED_TRACE(c.name);
        InputTranslator t;
        t.set_text_input(c.text_input);
        // Modifiers are set through a key_up, which changes only the modifier state, so no key
        // press or flag interferes with the text.
        Message mods = simple(Kind::key_up);
        mods.ctrl = c.ctrl;
        mods.alt = c.alt;
        t.handle(mods);
        for (char16_t u : c.units)
            t.handle(unit(u));
        EXPECT_EQ(t.input().text, c.text);
        EXPECT_EQ(t.input().paste, "");
    }
}

TEST(InputTranslation, Utf8TextGoesThroughTheCharacterPath) {
    InputTranslator t;
    // text takes UTF-8 and goes through the same checks as typed units. It is ignored with text
    // input off, dropped whole when malformed, and ignored while ctrl is held.
    t.text("off");
    EXPECT_EQ(t.input().text, "");
    t.set_text_input(true);
    t.text("a中😀");
    t.text("\xC0\xAF");  // overlong: dropped whole
    EXPECT_EQ(t.input().text, "a中😀");
    // Ctrl+C leaves ctrl held in Input, so the text that follows is treated as part of a shortcut.
    t.handle(key('C', true));  // Ctrl held: a shortcut, not text
    t.text("c");
    EXPECT_EQ(t.input().text, "a中😀");
}

TEST(InputTranslation, BeginFrameResetsPerFrameFieldsAndKeepsPointerState) {
    InputTranslator t;
    t.set_text_input(true);
    t.read_clipboard = [] { return std::string("clip"); };
    // Fills one frame with every per-frame field: pointer edges, each key flag, modifiers, key
    // code, wheel, text, paste and cancel. The button is pressed again after the focus loss, so it
    // is still held going into the next frame.
    t.handle(pointer(Kind::pointer_move, 40, 50));
    t.handle(pointer(Kind::primary_down, 40, 50));
    t.handle(pointer(Kind::secondary_up, 40, 50));
    for (int code :
         {int(keys::backspace), int(keys::del), int(keys::left), int(keys::right), int(keys::home),
          int(keys::end), int(keys::enter), int(keys::escape), int(keys::tab), int(keys::up),
          int(keys::down), int(keys::page_up), int(keys::page_down), int(keys::space)}) {
        t.handle(key(code));
    }
    for (int code : {'A', 'C', 'X', 'Y', 'Z', 'V'})
        t.handle(key(code, true));
    t.handle(key('F', false, true, true));
    Message wheel = simple(Kind::wheel);
    wheel.wheel = 1;
    t.handle(wheel);
    t.handle(key(0));
    Message mods = simple(Kind::key_up);
    // A key_up with no modifiers clears ctrl, so the ctrl seen after begin_frame comes from its
    // first argument.
    t.handle(mods);
    t.handle(unit(u'q'));
    t.handle(simple(Kind::focus_lost));
    t.handle(pointer(Kind::primary_down, 40, 50));
    ASSERT_EQ(t.input().text, "q");
    ASSERT_EQ(t.input().paste, "clip");

    t.begin_frame(true, false, false);
    Input expected;
    expected.pointer = {40, 50};
    expected.pointer_down = true;
    expected.ctrl = true;
    const Input& in = t.input();
    EXPECT_FLOAT_EQ(in.pointer.x, expected.pointer.x);
    EXPECT_FLOAT_EQ(in.pointer.y, expected.pointer.y);
    // The held button survives into the new frame, while its pressed and released edges are
    // cleared.
    EXPECT_TRUE(in.pointer_down);
    EXPECT_FALSE(in.pointer_pressed);
    EXPECT_FALSE(in.pointer_released);
    EXPECT_FALSE(in.secondary_pressed);
    EXPECT_FALSE(in.secondary_released);
    EXPECT_FALSE(in.cancel);
    // Every key flag, the key code, wheel, text and paste start the new frame empty.
    EXPECT_TRUE(flags_set(in).empty());
    EXPECT_TRUE(in.ctrl);
    EXPECT_FALSE(in.shift);
    EXPECT_FALSE(in.alt);
    EXPECT_EQ(in.key, 0);
    EXPECT_EQ(in.wheel, 0);
    EXPECT_EQ(in.text, "");
    EXPECT_EQ(in.paste, "");
}

// A frame holds one key press and one press and release per button; what would overwrite
// them waits for the next poll instead of being lost.
TEST(InputTranslation, FrameFullForWhatItWouldLose) {
    InputTranslator t;
    t.set_text_input(true);
    EXPECT_FALSE(t.frame_full_for(key('A')));
    t.handle(key('A'));
    // A second key down would overwrite the first, so the frame counts as full. A key_up that
    // changes no modifier still fits.
    EXPECT_TRUE(t.frame_full_for(key('B')));
    EXPECT_FALSE(t.frame_full_for(simple(Kind::key_up)));
    t.handle(unit(u'a'));
    EXPECT_FALSE(t.frame_full_for(unit(u'b')));  // text adds up in order

    t.begin_frame(false, false, false);
    t.handle(unit(u'x'));  // typed before a key: the key could not keep its place after it
    EXPECT_TRUE(t.frame_full_for(key(keys::backspace)));

    t.begin_frame(false, false, false);
    EXPECT_FALSE(t.frame_full_for(pointer(Kind::primary_down, 1, 1)));
    t.handle(pointer(Kind::primary_down, 1, 1));
    EXPECT_FALSE(t.frame_full_for(pointer(Kind::primary_up, 1, 1)));  // a quick click
    t.handle(pointer(Kind::primary_up, 1, 1));
    EXPECT_TRUE(t.frame_full_for(pointer(Kind::primary_down, 1, 1)));  // a second click
    // Moves never fill a frame.
    EXPECT_FALSE(t.frame_full_for(pointer(Kind::pointer_move, 2, 2)));
    t.handle(pointer(Kind::secondary_down, 1, 1));
    // A second secondary press, or a second secondary release, would overwrite the first.
    EXPECT_TRUE(t.frame_full_for(pointer(Kind::secondary_down, 1, 1)));
    t.handle(pointer(Kind::secondary_up, 1, 1));
    EXPECT_TRUE(t.frame_full_for(pointer(Kind::secondary_up, 1, 1)));

    t.begin_frame(false, false, false);
    // begin_frame empties the frame, so keys and presses fit again.
    EXPECT_FALSE(t.frame_full_for(key('B')));
    EXPECT_FALSE(t.frame_full_for(pointer(Kind::primary_down, 1, 1)));

    // Ctrl+K with Ctrl released before the frame is built: the release waits for the next
    // frame, so K is still read with Ctrl held. Releasing K itself changes no modifier.
    t.begin_frame(true, false, false);
    t.handle(key('K', true));
    Message release_k = simple(Kind::key_up);
    release_k.ctrl = true;
    // This key_up keeps ctrl held, so K is still read the same way and the message fits.
    EXPECT_FALSE(t.frame_full_for(release_k));
    Message release_ctrl = simple(Kind::key_up);
    // Dropping ctrl after K would change how K is read, so the message must wait, and ctrl stays
    // true until then.
    EXPECT_TRUE(t.frame_full_for(release_ctrl));
    EXPECT_TRUE(t.input().ctrl);
    t.begin_frame(true, false, false);
    EXPECT_FALSE(t.frame_full_for(release_ctrl)) << "no key pressed yet in the new frame";
}

// Window::clipboard_text throws when the platform refuses the write. Wired to the scene's
// copy callback, the exception leaves a cut before anything is deleted, and the scene runs
// on afterwards.
TEST(ClipboardFailure, CutDeletesNothingWhenTheCopyFails) {
    Scene scene;
    Canvas canvas;
    auto field = scene.root()->emplace<TextField>("keep me");
    field->frame = {10, 10, 200, 36};
    scene.focus(field);
    bool refuse = true;
    std::string clipboard;
    scene.on_copy = [&](const std::string& text) {
        if (refuse) throw std::runtime_error("Clipboard write (SDL: refused)");
        clipboard = text;
    };
    Input cut;
    // The first frame selects all of the field's text with Ctrl+A, so the cut in the next frame
    // has something to copy.
    cut.ctrl = true;
    cut.select_all = true;
    // Each scene frame is given a freshly begun canvas.
    canvas.begin(400, 300, scene.theme);
    scene.frame(canvas, cut, 1);
    cut.select_all = false;
    cut.cut = true;
    cut.key = 'X';
    canvas.begin(400, 300, scene.theme);
    // The copy callback's exception leaves scene.frame, and the field keeps its text, since the
    // copy comes before the deletion.
    expect_throw_message<std::runtime_error>([&] { scene.frame(canvas, cut, 2); },
                                             "Clipboard write (SDL: refused)");
    EXPECT_EQ(field->text, "keep me");

    refuse = false;
    canvas.begin(400, 300, scene.theme);
    // With the callback allowed, the same cut copies the whole text and then empties the field.
    scene.frame(canvas, cut, 3);
    EXPECT_EQ(clipboard, "keep me");
    EXPECT_EQ(field->text, "");
}

TEST(WindowLimits, SizeRange) {
    // Both ends, 64 and 16384, are accepted. One past either end on either axis is refused, and so
    // are zero and negative sizes.
    for (int ok : {64, 1000, 16384}) {
        EXPECT_NO_THROW(check_window_size(ok, ok));
    }
    for (auto [w, h] : std::vector<std::pair<int, int>>{
             {63, 100}, {100, 63}, {16385, 100}, {100, 16385}, {0, 0}, {-64, 100}}) {
        expect_throw_message<std::invalid_argument>([&] { check_window_size(w, h); },
                                                    "Window size");
    }
}

// The size is checked before anything platform-side exists: no display is needed for this.
TEST(WindowLimits, WindowRejectsSizeBeforeCreatingAnything) {
    for (auto [w, h] : std::vector<std::pair<int, int>>{{63, 600}, {800, 16385}}) {
        expect_throw_message<std::invalid_argument>(
            [&] {
                // The constructor checks the size first and throws before opening anything, so no
                // display is needed.
                Window window(WindowOptions{"t", w, h, false});
            },
            "Window size");
    }
}

TEST(WindowLimits, DrawableSide) {
    // drawable_side passes in-range sides through, gives 0 when minimised or negative, and caps
    // large sides at kMaxWindowSide.
    EXPECT_EQ(drawable_side(800, false), 800);
    EXPECT_EQ(drawable_side(800, true), 0);  // minimised: the frame loop only polls
    EXPECT_EQ(drawable_side(20000, false), kMaxWindowSide);
    EXPECT_EQ(drawable_side(-5, false), 0);
}

TEST(WindowDpi, FromXResources) {
    // The Xft.dpi value is divided by 96: 144 gives 1.5 and 192 gives 2. The entry may sit among
    // other lines and be separated by a tab or a space. When it is repeated the last one wins, so
    // 120 then 144 gives 1.5.
    EXPECT_FLOAT_EQ(*dpi_from_resources("Xft.dpi:\t144\n"), 1.5f);
    EXPECT_FLOAT_EQ(*dpi_from_resources("Xft.antialias:\t1\nXft.dpi:\t96\nXft.hinting:\t1\n"),
                    1.0f);
    EXPECT_FLOAT_EQ(*dpi_from_resources("Xft.dpi: 192"), 2.0f);
    EXPECT_FLOAT_EQ(*dpi_from_resources("Xft.dpi:\t120\nXft.dpi:\t144\n"), 1.5f);
    // An empty result comes back when the entry is missing, is not a positive number, or has a
    // longer name such as XXft.dpi.
    EXPECT_FALSE(dpi_from_resources(""));
    EXPECT_FALSE(dpi_from_resources("Xft.antialias:\t1\n"));
    EXPECT_FALSE(dpi_from_resources("Xft.dpi:\tlarge\n"));
    EXPECT_FALSE(dpi_from_resources("Xft.dpi:\t0\n"));
    EXPECT_FALSE(dpi_from_resources("Xft.dpi:\tnan\n"));
    EXPECT_FALSE(dpi_from_resources("XXft.dpi:\t144\n"));
}

TEST(WindowDpi, Override) {
    // Plain positive decimals are accepted as the scale. Null, empty, trailing characters, zero,
    // negative, infinite, NaN and an oversized 100 are rejected.
    EXPECT_FLOAT_EQ(*dpi_override("2"), 2.0f);
    EXPECT_FLOAT_EQ(*dpi_override("1.25"), 1.25f);
    for (const char* bad :
         {static_cast<const char*>(nullptr), "", "abc", "2x", "0", "-1", "inf", "nan", "100"}) {
        EXPECT_FALSE(dpi_override(bad)) << (bad ? bad : "null");
    }
}

TEST(WindowText, WideAndUtf8RoundTrip) {
    // wide converts UTF-8 to UTF-16, turning characters outside the basic plane into surrogate
    // pairs, and utf8 converts back.
    EXPECT_EQ(wide(""), u"");
    EXPECT_EQ(wide("a中😀"), u"a中\xD83D\xDE00");
    EXPECT_EQ(utf8(u"a中\xD83D\xDE00"), "a中😀");
    // utf8 does not throw on unpaired surrogates; each is written as the same three-byte sequence.
    EXPECT_EQ(utf8(u"x\xD83Dy\xDE00"), "x\xEF\xBF\xBDy\xEF\xBF\xBD");  // unpaired surrogates
    // wide refuses each malformed or disallowed sequence with "Invalid UTF-8" rather than
    // repairing it.
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE4\xB8", "\xFF"}) {
        expect_throw_message<std::invalid_argument>([&] { wide(bad); }, "Invalid UTF-8");
    }
}

// One mapping row: the SDL key symbol, the physical scancode and the expected key code.
struct SdlKeyCase {
    SDL_Keycode symbol;
    SDL_Scancode scancode;
    int code;
};

TEST(SdlKeys, MapToVirtualKeyCodes) {
    // Named keys map to the keys constants, and keypad Enter gives the same code as Enter. For
    // letters the symbol wins when it is a Latin letter; a non-Latin symbol falls back to the
    // scancode's position. The rows check the ends of the F1–F12 and keypad-digit ranges, and a
    // key with no mapping gives 0.
    const std::vector<SdlKeyCase> cases = {
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, keys::backspace},
        {SDLK_TAB, SDL_SCANCODE_TAB, keys::tab},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, keys::enter},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, keys::enter},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, keys::escape},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, keys::space},
        {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, keys::page_up},
        {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, keys::page_down},
        {SDLK_END, SDL_SCANCODE_END, keys::end},
        {SDLK_HOME, SDL_SCANCODE_HOME, keys::home},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, keys::left},
        {SDLK_UP, SDL_SCANCODE_UP, keys::up},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, keys::right},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, keys::down},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, keys::del},
        {SDLK_a, SDL_SCANCODE_A, 'A'},
        {SDLK_z, SDL_SCANCODE_Z, 'Z'},
        {SDLK_a, SDL_SCANCODE_Q, 'A'},  // AZERTY: the layout's letter wins
        {0x441, SDL_SCANCODE_C, 'C'},   // Cyrillic "с" on the C key: the key's position
        {SDLK_0, SDL_SCANCODE_0, '0'},
        {SDLK_9, SDL_SCANCODE_9, '9'},
        {SDLK_F1, SDL_SCANCODE_F1, 112},
        {SDLK_F12, SDL_SCANCODE_F12, 123},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, 96},
        {SDLK_KP_9, SDL_SCANCODE_KP_9, 105},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 17},
        {SDLK_RALT, SDL_SCANCODE_RALT, 18},
        {SDLK_MINUS, SDL_SCANCODE_MINUS, 189},
        {SDLK_MUTE, SDL_SCANCODE_MUTE, 0},
    };
    for (const SdlKeyCase& c : cases) {
        EXPECT_EQ(sdl_virtual_key(c.symbol, c.scancode), c.code) << "symbol " << c.symbol;
    }
}

}  // namespace
}  // namespace veltrin::ui::window_detail
