// Window: one native top-level window with an OpenGL context, filling the per-frame Input.
//
//   WindowOptions   title, requested drawable size, visibility
//   Window          poll / wait / swap / close, size and DPI, input, title, text input and
//                   the input method, clipboard, native handle
//   wide, utf8      UTF-8 <-> UTF-16 at the platform boundary
//
// A frame loop:
//
//   while (window.poll()) {
//       if (window.width() == 0 || window.height() == 0) {  // minimised: nothing to draw
//           window.wait(1.0);
//           continue;
//       }
//       ... build and render the frame from window.input() ...
//       window.text_input(scene.wants_text_input());     // after the frame: focus may have moved
//       window.text_input_rect(scene.text_input_rect());
//       window.swap();
//       // Sleep until the scene's next timed change (caret blink, notice expiry, tooltip,
//       // animation), or at once when input arrives or another thread calls wake():
//       window.wait(std::max(0.0, scene.next_change() - seconds_now()));
//   }
//
// A frame that handled input may warrant one more right away (a change made after the scene
// painted); examples/gallery/main.cpp is a complete loop.
//
// A Window belongs to the thread that created it: every operation called from another
// thread throws std::logic_error "Window used from another thread", and destroying it on
// another thread ends the process.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "veltrin/ui/input.hpp"

namespace veltrin::ui {

struct WindowOptions {
    std::string title = "veltrin";  // UTF-8
    int width = 1280;               // requested drawable size in physical pixels, 64..16384
    int height = 800;
    bool visible = true;  // false: a real drawable window that is never shown
};

class Window {
  public:
    // Creates the window with an OpenGL 3.3 core context made current on the calling thread.
    // Throws std::invalid_argument "Window size" (before anything is created) when a side is
    // outside 64..16384, "Invalid UTF-8" for a malformed title, std::runtime_error when the
    // platform fails.
    explicit Window(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Starts a new input frame and handles every pending message for this window; returns
    // false once the window was asked to close (or the application to quit).
    bool poll();

    // Sleeps until a message arrives or `seconds` pass, whichever is first; returns true when
    // a message is waiting. Lets an idle frame loop wait instead of spinning. Negative or NaN
    // seconds do not wait.
    bool wait(double seconds);

    // Ends a wait in progress (or makes the next one return at once) from any thread, while
    // the Window exists: for a helper thread that watches a descriptor or a queue for the UI
    // thread. It produces no input; calls before the next poll count as one.
    void wake();

    // Presents the back buffer.
    void swap();

    // Stops the frame loop: poll returns false from now on. The window stays on screen.
    void close();

    // Drawable size in physical pixels, read each call; 0 x 0 while minimised.
    int width() const;
    int height() const;

    // Physical pixels per logical pixel.
    float dpi_scale() const;

    // The snapshot filled since the last poll; the pointer is in logical pixels.
    const Input& input() const;

    // Sets the caption (UTF-8).
    void title(const std::string& text);

    // Switches typed characters, paste and the platform's input method on or off (off at
    // construction). Follow Scene::wants_text_input() (or Ui::wants_text_input()). Switching
    // off ends an open composition (Input::composition_ended, nothing committed).
    void text_input(bool on);

    // Where the focused text field's caret is, in logical pixels (Scene::text_input_rect or
    // Ui::text_input_rect): the platform's input method opens its candidate window just below
    // it. Call it every frame after text_input; it reaches the platform only when it changed
    // (or text input was switched on since). A rectangle of zero size is not handed on.
    void text_input_rect(Rect caret);

    // Cancels the platform's composition and ends the toolkit's copy of it, nothing committed.
    // Connect Scene::on_composition_cancel (or Ui::on_composition_cancel) to it.
    void cancel_composition();

    // Puts UTF-8 text on the clipboard. A refusal by the platform throws std::runtime_error
    // ("Clipboard write" and the platform's reason), so that a cut can leave its text in place.
    void clipboard_text(const std::string& text);

    // The platform's window: SDL_Window* on Linux, HWND on Windows.
    void* native_handle() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// UTF-8 to UTF-16; throws std::invalid_argument "Invalid UTF-8" for malformed input.
std::u16string wide(std::string_view text);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8(std::u16string_view text);

}  // namespace veltrin::ui
