// Platform-free translation of native window messages into the per-frame Input.
//
//   Message           one window message, already reduced to what the translation needs
//   Reaction          what the backend must do on the platform after a message
//   InputTranslator   the Input snapshot, the running and text-input flags, the DPI scale and
//                     the pending UTF-16 high surrogate, driven by Message values
//   window limits     kMinWindowSide, kMaxWindowSide, check_window_size, drawable_side
//   DPI               dpi_from_resources (X resource "Xft.dpi"), dpi_override
//   PixelRect, input_rect_in_window   the caret rectangle handed to the input method
//
// Every backend (SDL, Win32) reduces its own events to Message values and feeds them here,
// so the tables below bind all of them and are tested without a display.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "veltrin/ui/input.hpp"

namespace veltrin::ui::window_detail {

// Both sides of a window's drawable must lie in this range: the renderer accepts nothing
// larger, so the platform's maximum window size is held to it as well.
inline constexpr int kMinWindowSide = 64;
inline constexpr int kMaxWindowSide = 16384;

// Throws std::invalid_argument "Window size" unless both sides lie in the range above.
void check_window_size(int width, int height);

// The drawable side a frame loop may use: 0 while the window is minimised (a frame loop skips
// building and rendering then), otherwise the platform's value held to 0..kMaxWindowSide.
int drawable_side(int platform_side, bool minimized);

// The DPI scale from an X resource manager string ("Xft.dpi:\t144\n..."): the value / 96.
// Nothing when the resource is missing or not a plausible DPI.
std::optional<float> dpi_from_resources(std::string_view resources);

// A scale given by the user (an environment override): a finite number in 0.5..8, else nothing.
std::optional<float> dpi_override(const char* text);

struct Message {
    enum class Kind {
        close,           // the user asked to close the window
        quit,            // the application is asked to end
        focus_lost,      // keyboard focus left the window
        pointer_move,    // x, y
        primary_down,    // x, y
        primary_up,      // x, y
        secondary_down,  // x, y
        secondary_up,    // x, y
        wheel,           // wheel (notches, fractional for touchpads)
        capture_lost,    // the pointer capture was taken away
        key_down,        // key (virtual-key code), ctrl, shift, alt
        key_up,          // ctrl, shift, alt
        character,       // unit (one UTF-16 unit of typed text)
        dpi_changed,     // dpi_scale
    };

    Kind kind = Kind::pointer_move;
    float x = 0;  // pointer position in physical pixels, relative to the drawable
    float y = 0;
    float wheel = 0;
    int key = 0;
    char16_t unit = 0;
    bool ctrl = false;  // modifier state when the message was produced
    bool shift = false;
    bool alt = false;
    float dpi_scale = 1;
};

// What the backend does on the platform after a message. `also_default` asks it to hand the
// message to the platform's own handling as well (Alt shortcuts such as closing the window).
// `cancel_composition` asks it to cancel the input method's composition (Escape reached the
// window while composing: the translator has already dropped its own copy).
enum class Reaction { none, capture_pointer, release_pointer, also_default, cancel_composition };

// A rectangle in the platform's window coordinates (whole pixels).
struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const PixelRect&) const = default;
};

// The caret rectangle (logical pixels) in window coordinates: scaled by dpi_scale to drawable
// pixels, then divided by the drawable-per-window ratios (1 unless the window system scales
// windows itself), rounded outwards so that the input method's window never covers the caret.
// Non-finite values count as 0; at least 1 x 1.
PixelRect input_rect_in_window(Rect logical, float dpi_scale, float window_scale_x,
                               float window_scale_y);

class InputTranslator {
  public:
    // Read by Ctrl+V while text input is on; returns the clipboard as UTF-8 ("" when empty).
    std::function<std::string()> read_clipboard;

    const Input& input() const { return input_; }
    bool running() const { return running_; }
    bool text_input() const { return text_input_; }
    float dpi_scale() const { return dpi_scale_; }
    char16_t pending_surrogate() const { return pending_surrogate_; }

    // Switching text input off also drops an open composition: the platform's input method
    // is switched off with it and reports nothing more.
    void set_text_input(bool on);
    void set_dpi_scale(float scale) { dpi_scale_ = scale; }
    void stop() { running_ = false; }

    // Starts a new input frame: keeps the pointer and the held button, resets everything
    // else, then takes the modifiers from the keyboard state.
    void begin_frame(bool ctrl, bool shift, bool alt);

    Reaction handle(const Message& message);

    // True when `message` would overwrite what this frame already holds, so that the frame
    // would lose it: a second key press (or one after typed or pasted text, whose order a
    // frame cannot keep), a modifier change after a key press, a second press or release of
    // the same button. The backend then
    // leaves that message and everything after it for the next poll: when frames are slow,
    // keystrokes arrive one frame later instead of being lost.
    bool frame_full_for(const Message& message) const;
    // The same for typed text: once a composition has ended in this frame with a commit, the
    // next commit waits for the next frame, so that each commit is one text event (one edit).
    bool frame_full_for_text() const { return input_.composition_ended && !input_.text.empty(); }

    // Typed text that arrives as UTF-8 (SDL's text events) goes through the same per-unit
    // path as native UTF-16 characters. Invalid UTF-8 is dropped whole. Text that arrives
    // while a composition is open is its commit: the composition ends (see [composition]).
    void text(std::string_view utf8_text);

    // ---- Input-method composition (see [composition] in the source) --------------------
    // SDL_TEXTEDITING / SDL_TEXTEDITING_EXT: the composition (UTF-8), with `start` and
    // `length` in code points as SDL reports them. length < 0 (IBus): start is the caret and
    // nothing is highlighted; length >= 0 (fcitx): [start, start + length) is highlighted and
    // the caret is at its end. Empty text ends the composition (cancelled, or committed when
    // the commit arrives as text). Invalid UTF-8 is ignored.
    void composition(std::string_view utf8_text, int start, int length);
    // WM_IME_COMPOSITION's composition string (GCS_COMPSTR) in UTF-16, its caret
    // (GCS_CURSORPOS) in UTF-16 units and one attribute per unit (GCS_COMPATTR): the units
    // marked target-converted (1) or target-not-converted (3) are the highlighted segment.
    // Unpaired surrogates become U+FFFD; missing attributes highlight nothing.
    void composition_utf16(std::u16string_view text, int caret, std::string_view attributes);
    // WM_IME_COMPOSITION's result string (GCS_RESULTSTR): the commit, typed as one piece of
    // text through the character path; it ends the composition.
    void commit_utf16(std::u16string_view result);
    // The composition ended without a result (WM_IME_ENDCOMPOSITION, SDL_StopTextInput or the
    // window's own cancel): dropped, composition_ended reported if one was open.
    void end_composition();

  private:
    Input input_;
    bool running_ = true;
    bool text_input_ = false;
    float dpi_scale_ = 1;
    char16_t pending_surrogate_ = 0;

    void pointer_update(const Message& message);
    void key_down(const Message& message);
    void character(char16_t unit);
    void set_composition(std::string_view text, std::size_t caret, std::size_t target_start,
                         std::size_t target_end);
};

}  // namespace veltrin::ui::window_detail
