// Immediate-mode interface: one call per control per frame, drawn straight into a Canvas.
//
//   Ui          the frame protocol, IDs, hit testing, the press/release/focus machine,
//               the drawing helpers and the controls
//   Ui::State   the small per-ID record kept between frames (caret, scroll, selection)
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "veltrin/ui/canvas.hpp"
#include "veltrin/ui/core.hpp"
#include "veltrin/ui/input.hpp"

namespace veltrin::ui {

// A frame:
//
//     canvas.begin(width, height, theme);     // or Renderer::begin
//     ui.begin(canvas, input);
//     if (ui.button("save", {20, 20, 120, 36}, "Save")) save();
//     ui.slider("volume", {20, 64, 240, 24}, volume, 0, 1);
//     ui.end();
//     // render the canvas
//
// Controls are identified by caller-chosen string IDs that must be unique within a frame
// ("Duplicate widget ID: " + id) and non-empty ("Empty widget ID"). The only state kept
// between frames is the pointer capture, the keyboard focus, the open popup, last frame's
// focus order (for Tab / Shift+Tab) and a `State` per ID that needs one.
//
// Composite controls register their parts under IDs formed from their own, in the same
// namespace as the caller's IDs: id + "/" + index (tabs), "/minus" and "/plus" (number
// field), "/option/" + index (combo options), "/row/" + index (list rows), and for the
// material editor "/" + slider caption, "/default", "/liquid", "/normal" and "/bezier".
// Indices are decimal.
//
// Keyboard: Tab / Shift+Tab move the focus over the focusable controls drawn in the previous
// frame, Enter activates the focused control, Escape clears the focus and closes a popup.
// A press on empty space clears the focus and closes a popup; a control whose ID is not drawn
// in a frame loses the focus at that frame's end.
//
// disabled(true) makes the controls that follow dim (glass at 35 % opacity), not hit, not
// interactive and not focusable; it is cleared by every begin().
//
// Errors. Every misuse throws (std::logic_error for call order, std::invalid_argument for a
// bad argument, std::length_error for the text field's limit). A throw between begin() and
// end() LEAVES THE FRAME OPEN: the next begin() then throws "Ui::end() missing". A control
// that throws takes back the shaped clip it had opened on the canvas. After
// catching an exception inside a frame, call end() before beginning the next frame:
//
//     ui.begin(canvas, input);
//     try {
//         draw_controls(ui);
//     } catch (...) {
//         ui.end();  // closes the frame; the Ui stays usable
//         throw;
//     }
//     ui.end();
//
// A Ui is used by one thread, the one that owns its canvas.
class Ui {
  public:
    struct State {
        std::size_t caret = 0;  // byte offset into the field's UTF-8 text
        float scroll = 0;       // logical pixels
        bool all_selected = false;
    };

    // Throws std::logic_error "Ui::end() missing" while a frame is open.
    void begin(Canvas& canvas, const Input& input);
    // Throws std::logic_error "Ui::begin() missing" when no frame is open.
    void end();

    // While true, the controls that follow draw dimmed and take no input. Reset by begin().
    bool disabled() const { return disabled_; }
    void disabled(bool value) { disabled_ = value; }

    // The ID holding the pointer capture, the keyboard focus and the open popup; empty when none.
    const std::string& active() const { return active_; }
    const std::string& focus() const { return focus_; }
    const std::string& open() const { return open_; }
    // The per-ID record, or null when the ID never needed one.
    const State* state(const std::string& id) const;

    // ---- Building blocks for controls ---------------------------------------------------
    // Registers a control's ID for this frame (uniqueness, focus order).
    void register_id(const std::string& id);
    // The pointer lies inside r cut to the canvas clip (left/top inclusive); false while
    // disabled or outside a frame.
    bool hit(Rect r) const;
    // The shared press/release/focus machine; true when the control was activated.
    bool interaction(const std::string& id, Rect r);
    // The glass body of a control.
    void face(Rect r, bool hovered, bool pressed, bool selected);
    // Text centred horizontally (at least 8 px in) and vertically in r; needs a renderer.
    void centered(Rect r, const std::string& text, Color colour);
    // Text at r's top-left; a size not above 0 means the theme's font size.
    void label(Rect r, const std::string& text, float size);
    // A panel body (glass, or a surface fill) with an optional title.
    void panel(Rect r, const std::string& title, bool glass);

    // ---- Controls: each returns whether something happened this frame --------------------
    bool button(const std::string& id, Rect r, const std::string& label);
    bool checkbox(const std::string& id, Rect r, const std::string& label, bool& value);
    bool toggle(const std::string& id, Rect r, const std::string& label, bool& value);
    // True when `selected` changed to `option`.
    bool radio(const std::string& id, Rect r, const std::string& label, int option, int& selected);
    // True when the value changed (clamping an out-of-range value counts).
    bool slider(const std::string& id, Rect r, float& value, float min, float max);
    // Single-line UTF-8 editor; true when the text was edited. Text longer than 65536 bytes
    // is refused with std::length_error "Text field 64 KiB limit", leaving the text as it was.
    bool text_field(const std::string& id, Rect r, std::string& text,
                    const std::string& placeholder);
    bool number_field(const std::string& id, Rect r, float& value, float min, float max,
                      float step);
    bool tabs(const std::string& id, Rect r, const std::vector<std::string>& labels, int& selected);
    // A button that opens a popup of the items, drawn over everything at end().
    bool combo(const std::string& id, Rect r, const std::vector<std::string>& items, int& selected);
    bool list(const std::string& id, Rect r, const std::vector<std::string>& items, int& selected,
              float row_height);
    // A live editor of the theme's glass material; true when any material value changed.
    bool material_settings(const std::string& id, Rect r, Theme& theme);

    void progress(Rect r, float value);
    void separator(Rect r);
    void badge(Rect r, const std::string& text);
    // A bubble near the pointer while it hovers `anchor`, drawn over everything at end().
    void tooltip(Rect anchor, const std::string& text);

    // ---- Input method ------------------------------------------------------------------
    // The focused text field shows the frame's input-method composition (Input::composition)
    // at its caret, underlined, without changing the text; the commit arrives as typed text.
    // While it is shown, keys other than Escape edit nothing, and Escape drops the composition
    // instead of clearing the focus.
    //
    // Run when the Ui drops a composition that the platform still holds (the focus left the
    // field showing it, or Escape cancelled it), so that the platform cancels it too and its
    // commit never lands: connect it to Window::cancel_composition.
    std::function<void()> on_composition_cancel;
    // A text field had the keyboard focus in the last complete frame (Window::text_input).
    bool wants_text_input() const { return !text_focus_.empty(); }
    // That field's caret in logical pixels, zero-sized at (0, 0) when none: where the platform
    // opens its candidate window (Window::text_input_rect).
    Rect text_input_rect() const { return text_input_rect_; }

    // ---- Accessibility ------------------------------------------------------------------
    // One control as drawn in the last complete frame, for an accessibility tree (recorded
    // only while record_controls is on, so that a frame without one allocates nothing).
    struct Control {
        enum class Kind : std::int32_t {
            button,
            checkbox,
            toggle,
            radio,
            slider,
            text_field,
            number_field,
            tab_list,
            tab,
            combo,
            list,
            row,  // a list row or an open combo's option; `owner` is the list or combo
            progress,
        };
        Kind kind = Kind::button;
        std::string id;     // empty for a progress bar
        std::string owner;  // the composite control a tab or row belongs to
        std::string label;
        Rect rect{};
        bool disabled = false;
        bool on = false;  // checked, switched on, the selected radio option, tab or row
        double value = 0;
        double minimum = 0;
        double maximum = 0;
        std::string text;       // a text field's content
        std::size_t caret = 0;  // byte offset
        bool all_selected = false;
    };
    bool record_controls = false;
    const std::vector<Control>& controls() const { return controls_; }
    // The next frame's interaction for `id` reports an activation, as a click would.
    void request_click(std::string id) { click_request_ = std::move(id); }

  private:
    // IDs of one frame: the bytes of every ID in one buffer plus a hash index, so that a
    // frame's registration and duplicate check allocate nothing once the buffers have grown.
    class IdList {
      public:
        void clear();
        // Appends id unless already present; returns false for a duplicate.
        bool insert(std::string_view id);
        std::string_view operator[](std::size_t i) const;
        std::size_t size() const { return spans_.size(); }

      private:
        struct Span {
            std::size_t offset;
            std::size_t length;
            std::size_t slot;  // where the table points at it
        };
        std::string bytes_;
        std::vector<Span> spans_;
        std::vector<std::size_t> table_;  // open addressing: index + 1, 0 = empty slot
        void grow();
    };

    // What a deferred popup or tooltip draws at end(); copied so the caller's values may die.
    struct PopupRow {
        Rect rect;
        bool highlighted = false;
        std::string text;
    };
    struct PopupDrawing {
        Rect box;
        std::vector<PopupRow> rows;
        std::size_t count = 0;
    };
    struct TooltipDrawing {
        Rect box;
        std::string text;
    };

    Canvas& frame_canvas() const;
    State& state_for(const std::string& id);
    float font_size() const;
    float label_y(Rect r, float size) const;
    const std::string& format_2(double value);
    std::string& child_id(const std::string& id, std::string_view suffix);
    std::string& child_id(const std::string& id, std::string_view suffix, std::size_t index);
    void draw_popup();
    void draw_tooltip();

    Canvas* canvas = nullptr;
    Input input;
    std::string active_;
    std::string focus_;
    std::string open_;
    std::unordered_map<std::string, State> states;
    IdList order;                         // last frame's registered IDs ...
    std::vector<std::size_t> order_at;    // ... and the positions of the focusable ones
    IdList ids;                           // this frame's registered IDs ...
    std::vector<std::size_t> next_order;  // ... and the positions of the focusable ones
    bool disabled_ = false;
    bool focus_seen = false;
    bool press_taken = false;
    std::function<void()> overlay;

    // Focus at the start of the frame, before Tab moved it: a control focused now but not
    // then has just gained the focus.
    std::string focus_at_begin;
    // Reused scratch so that a frame allocates nothing once warmed up.
    Theme face_theme;
    std::string child;     // child IDs of composite controls (never nested)
    std::string scratch;   // measured prefixes and formatted numbers
    std::string inserted;  // filtered typed and pasted text
    PopupDrawing popup;
    TooltipDrawing tip;

    // Input method: the text field that had the focus at the end of the last frame and the one
    // that has it in this frame, its caret, and whether the Ui dropped the current composition.
    std::string text_focus_;
    std::string next_text_focus_;
    Rect text_input_rect_{};
    Rect next_text_input_rect_{};
    bool composition_dropped_ = false;
    std::string composed_;  // a text field's text with the composition in it
    bool composing() const { return !input.composition.empty() && !composition_dropped_; }
    void cancel_composition();

    // Appends a record for this frame (null while not recording); entries are reused.
    Control* note(Control::Kind kind, std::string_view id, Rect r, std::string_view label);
    std::vector<Control> recording_;
    std::size_t recorded_ = 0;
    std::vector<Control> controls_;
    std::string click_request_;
};

}  // namespace veltrin::ui
