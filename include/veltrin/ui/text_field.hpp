// Text field family: UTF-8 text entry.
//
//   detail::valid_utf8, detail::prev, detail::next   UTF-8 checking and code-point stepping
//   TextField      editable single-line text; base of every text-entry control
//   TextArea       TextField with line feeds, line navigation and line scrolling
//   PasswordField  TextField whose display is masked and whose copy and cut are blocked
//   SearchField    TextField with a clear button at its right edge
//
// Positions are byte offsets into the UTF-8 value held in Widget::text. Caret and anchor
// always lie on code-point boundaries once an operation of the field has run; every edit
// goes through replace_selection, which never throws and never leaves invalid UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "veltrin/ui/widget.hpp"

namespace veltrin::ui {

namespace detail {
// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s);
// Start of the code point before byte offset i (offsets past the end count as the end).
std::size_t prev(const std::string& s, std::size_t i);
// Start of the code point after the one at byte offset i, or the length.
std::size_t next(const std::string& s, std::size_t i);
}  // namespace detail

class TextField : public Widget {
  public:
    // Snapshot of the field before a change, kept for undo and redo.
    struct Edit {
        std::string text;
        std::uint64_t caret = 0;
        std::uint64_t anchor = 0;
    };

    static constexpr std::size_t kUndoLimit = 100;
    static constexpr float kLineHeight = 22;         // multi-line row pitch
    static constexpr float kTextTop = 8;             // first row's offset from the top edge
    static constexpr double kFallbackAdvance = 8.4;  // width of a code point outside a frame
    static constexpr double kCaretPeriod = 1.0;      // caret blink: shown for the first
    static constexpr double kCaretShown = 0.6;       // kCaretShown s of every period

    bool readonly = false;  // editing refused; selection, pointer and copy still work
    std::string placeholder;
    std::uint64_t max_length = 4096;  // bytes
    std::function<void(const std::string&)> on_submit;
    bool multiline = false;
    bool password = false;
    bool dragging = false;        // a pointer selection is in progress
    std::uint64_t caret = 0;      // moving end of the selection
    std::uint64_t anchor = 0;     // fixed end of the selection
    float scroll_x = 0;           // subtracted from the text's x
    std::int32_t first_line = 0;  // first visible line of a multi-line field
    std::deque<Edit> undo_stack;  // at most kUndoLimit entries, newest at the back
    std::deque<Edit> redo_stack;

    // Throws std::invalid_argument "Invalid UTF-8". Caret and anchor start at the end.
    explicit TextField(std::string value = {});
    ~TextField() override;

    ControlKind kind() const override { return ControlKind::TextField; }
    const char* class_name() const override { return "TextField"; }
    void event(Event& event) override;
    void paint(PaintContext& context) override;
    bool text_input() const override { return !readonly; }
    // Focused and editable: the next caret blink edge.
    double next_change(double now) const override;

    // Replaces the value, clears the history and reports the change. Throws
    // std::invalid_argument "Invalid field value" for invalid UTF-8, more than max_length
    // bytes or a value refused by accepts. An equal value changes nothing.
    virtual void value(std::string v);
    // Acceptance test applied to every candidate value.
    virtual bool accepts(const std::string& candidate) const;
    virtual float inset_left() const { return 10; }
    virtual float inset_right() const { return 10; }
    // Runs on_submit with the current value.
    virtual void submit();

    // pos clamped to the length, then moved down to a code-point start.
    std::uint64_t boundary(std::uint64_t pos) const;
    // Selection bounds [start, end), on boundaries inside the value.
    std::uint64_t selection_start() const;
    std::uint64_t selection_end() const;
    void select(std::uint64_t start, std::uint64_t end);
    // Empty for a password field.
    std::string selected_text() const;
    void move(std::uint64_t pos, bool extend);
    // Start of the next word (direction >= 0) or of the word before pos (direction < 0).
    std::uint64_t word(std::uint64_t pos, int direction) const;
    // The one editing primitive: replaces the selection with the filtered text as one undo
    // step. Refused edits (read-only, disabled, invalid UTF-8, too long, not accepted, no
    // change) leave the field untouched and raise nothing.
    void replace_selection(std::string s);
    void history(bool redo);
    void undo() { history(false); }
    void redo() { history(true); }
    // s, or one bullet per code point for a password field.
    std::string display(const std::string& s) const;
    // Width in pixels: the frame's canvas metrics inside Scene::frame, else 8.4 px per
    // code point.
    float measure(const std::string& s) const;
    // Byte offset under a point in scene coordinates.
    std::uint64_t position(Vec2 p) const;
    // Snaps caret and anchor to boundaries and scrolls the caret into view.
    void ensure_caret();
    // Value or placeholder, selection and caret inside the text box; with a composition, the
    // composition in place of the selection, underlined, its highlighted segment marked.
    void paint_text(PaintContext& context) const;

    // Input-method composition. The focused field of a scene shows the frame's composition
    // (Input::composition) at its caret without changing its value; the input method's commit
    // then arrives as a text event, one edit like any typed text, under the same limits. While
    // a composition is shown the input method owns the keyboard: keys that still reach the
    // field edit nothing, and Escape drops the composition (Scene::cancel_composition).
    //
    // The scene's Input while this field shows a composition, else null.
    const Input* composition() const;
    // The caret in scene coordinates, held inside the text box: where the platform opens its
    // candidate window. With a composition, the caret inside the composition.
    Rect caret_rect() const;

  protected:
    // replace_selection that reports whether the value changed.
    bool apply_edit(std::string s);
    // Pushes {value, caret, anchor} onto a history stack, leaving the value empty.
    void record(std::deque<Edit>& stack);
    // Width of value[from, to) without building strings outside a frame.
    float measure_range(std::size_t from, std::size_t to) const;
    std::size_t line_start(std::size_t pos) const;
    std::size_t line_end(std::size_t pos) const;
    // Number of line feeds before pos.
    std::int64_t line_index(std::size_t pos) const;
    // Offset nearest to x (relative to the unscrolled text start) on the given line; the
    // length when the value has fewer lines.
    std::uint64_t offset_in_line(std::int64_t line, double x) const;
    std::int32_t visible_lines() const;
    void copy_selection() const;
    // The scroll that keeps a composition's caret (caret_x from its line start) in view.
    float composed_scroll(float caret_x) const;
};

class TextArea : public TextField {
  public:
    // Multi-line, 65536-byte limit, 140 px tall.
    explicit TextArea(std::string value = {});
    ~TextArea() override;

    ControlKind kind() const override { return ControlKind::TextArea; }
    const char* class_name() const override { return "TextArea"; }
};

class PasswordField : public TextField {
  public:
    explicit PasswordField(std::string value = {});
    ~PasswordField() override;

    ControlKind kind() const override { return ControlKind::PasswordField; }
    const char* class_name() const override { return "PasswordField"; }
};

class SearchField : public TextField {
  public:
    static constexpr float kClearWidth = 30;  // clear button strip at the right edge

    SearchField();
    ~SearchField() override;

    ControlKind kind() const override { return ControlKind::SearchField; }
    const char* class_name() const override { return "SearchField"; }
    // A press on the clear strip of a non-empty value clears it as one undo step.
    void event(Event& event) override;
    void paint(PaintContext& context) override;
    float inset_right() const override { return 32; }
};

}  // namespace veltrin::ui
