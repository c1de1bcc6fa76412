// Input and event records.
//
//   Input   one frame's pointer and keyboard snapshot
//   Event   what a widget's event() receives; the scene synthesises and routes it
#pragma once

#include <string>

#include "veltrin/ui/core.hpp"

namespace veltrin::ui {

// Windows virtual-key codes used throughout the toolkit.
namespace keys {
inline constexpr int backspace = 8;
inline constexpr int tab = 9;
inline constexpr int enter = 13;
inline constexpr int escape = 27;
inline constexpr int space = 32;
inline constexpr int page_up = 33;
inline constexpr int page_down = 34;
inline constexpr int end = 35;
inline constexpr int home = 36;
inline constexpr int left = 37;
inline constexpr int up = 38;
inline constexpr int right = 39;
inline constexpr int down = 40;
inline constexpr int del = 46;
}  // namespace keys

// One frame's pointer and keyboard snapshot. Every field is one of two sorts:
//
//   state   held: true (or set) in every frame for as long as the condition lasts
//   event   one frame: set only in the frame in which it happened, false / 0 / empty after
//
// A click is therefore two frames at least: one with pointer_pressed (and pointer_down),
// then one with pointer_released (and pointer_down false). A frame with pointer_down set
// followed by one with it cleared activates nothing. TestDriver (test_driver.hpp) builds
// these frames for tests.
struct Input {
    Vec2 pointer{-1, -1};             // state: pointer position in logical pixels
    bool pointer_down = false;        // state: the primary button is held
    bool pointer_pressed = false;     // event: the primary button went down
    bool pointer_released = false;    // event: the primary button went up
    bool backspace = false;           // event: Backspace pressed
    bool del = false;                 // event: Delete pressed
    bool left = false;                // event: Left pressed
    bool right = false;               // event: Right pressed
    bool home = false;                // event: Home pressed
    bool end = false;                 // event: End pressed
    bool enter = false;               // event: Enter pressed
    bool escape = false;              // event: Escape pressed
    bool tab = false;                 // event: Tab pressed
    bool shift = false;               // state: modifier held
    bool ctrl = false;                // state: modifier held
    bool select_all = false;          // event: Ctrl+A pressed
    bool up = false;                  // event: Up pressed
    bool down = false;                // event: Down pressed
    bool page_up = false;             // event: Page Up pressed
    bool page_down = false;           // event: Page Down pressed
    bool space = false;               // event: Space pressed
    bool alt = false;                 // state: modifier held
    bool copy = false;                // event: Ctrl+C pressed
    bool cut = false;                 // event: Ctrl+X pressed
    bool undo = false;                // event: Ctrl+Z (without Shift) pressed
    bool redo = false;                // event: Ctrl+Y or Ctrl+Shift+Z pressed
    bool secondary_pressed = false;   // event: the secondary (right) button went down
    bool secondary_released = false;  // event: the secondary (right) button went up
    bool cancel = false;  // event: the window lost focus: drop capture and keyboard focus
    int key = 0;          // event: virtual-key code of the last key pressed this frame, 0 none
    float wheel = 0;      // event: notches moved this frame, positive away from the user
    std::string text;     // event: UTF-8 text typed this frame
    std::string paste;    // event: UTF-8 text pasted this frame

    // Input-method composition. While the user composes text through an input method (pinyin
    // being converted to 你好, say), the platform reports the text being composed; the focused
    // text field shows it at its caret, and it belongs to no value until the input method
    // commits it: the result then arrives in `text`, like typed characters, in the frame that
    // ends the composition. Offsets are byte offsets into `composition`, always on code-point
    // boundaries.
    std::string composition;                   // state: the text being composed; empty when none
    std::size_t composition_caret = 0;         // state: the caret inside the composition
    std::size_t composition_target_start = 0;  // state: the highlighted segment (the part the
    std::size_t composition_target_end = 0;    // input method is converting) is [start, end);
                                               // start == end when nothing is highlighted
    bool composition_ended = false;  // event: a composition ended this frame: committed (its
                                     // result is in `text`) or cancelled (nothing arrives)
};

struct Event {
    enum class Kind : int {
        press = 0,
        move = 1,
        release = 2,
        wheel = 3,
        key = 4,
        text = 5,
        focus_in = 6,
        focus_out = 7,
    };

    Kind kind = Kind::press;
    Vec2 position{0, 0};
    Input input;
    int key = 0;  // 0 for a key event that only carries edit flags in `input`
    int clicks = 1;
    float wheel = 0;
    std::string text;  // typed text followed by pasted text
    bool handled = false;
};

}  // namespace veltrin::ui
