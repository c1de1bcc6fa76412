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

struct Input {
    Vec2 pointer{-1, -1};
    bool pointer_down = false;
    bool pointer_pressed = false;
    bool pointer_released = false;
    bool backspace = false;
    bool del = false;
    bool left = false;
    bool right = false;
    bool home = false;
    bool end = false;
    bool enter = false;
    bool escape = false;
    bool tab = false;
    bool shift = false;
    bool ctrl = false;
    bool select_all = false;
    bool up = false;
    bool down = false;
    bool page_up = false;
    bool page_down = false;
    bool space = false;
    bool alt = false;
    bool copy = false;
    bool cut = false;
    bool undo = false;
    bool redo = false;
    bool secondary_pressed = false;
    bool secondary_released = false;
    bool cancel = false;  // the window lost focus: drop capture and keyboard focus
    int key = 0;          // virtual-key code of the last key pressed this frame
    float wheel = 0;      // notches, positive away from the user
    std::string text;
    std::string paste;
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
