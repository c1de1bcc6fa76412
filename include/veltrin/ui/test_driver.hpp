// TestDriver: runs whole frames of a Scene or an immediate-mode Ui from scripted input, the
// way a native window would produce it, for tests, scripted demos and screenshots. It needs
// no test framework.
//
//   Modifiers    Ctrl, Shift and Alt held during a key press
//   TestDriver   the frame clock, the pointer and button state carried between frames, and
//                the actions: move, press, release, click, double_click, right_click, drag,
//                wheel, key (a code or a chord such as "Ctrl+Shift+Z"), type, paste, cancel,
//                idle, advance
//
// A retained scene:
//
//     veltrin::ui::Scene scene;
//     veltrin::ui::Canvas canvas;
//     auto save = scene.root()->emplace<veltrin::ui::Button>("Save");
//     veltrin::ui::TestDriver driver(scene, canvas);   // 800 x 600 frames
//     driver.idle();                                   // lay out once
//     driver.click(*save);                             // a press frame, then a release frame
//     driver.key("Ctrl+A");
//     driver.type("Grüße");
//
// An immediate-mode Ui: the driver calls `controls` once per frame between Ui::begin and
// Ui::end.
//
//     bool dark = false;
//     veltrin::ui::TestDriver driver(ui, canvas, [&](veltrin::ui::Ui& ui) {
//         ui.checkbox("dark", {20, 20, 200, 30}, "Dark", dark);
//     });
//     driver.click({30, 35});   // dark is now true
//
// Input fields fall into two groups (see input.hpp): held states, which the driver carries
// from frame to frame (the pointer position and whether the primary button is down), and
// one-frame events, which each action sets for exactly one frame. So a press is one frame
// with `pointer_pressed` and a release another with `pointer_released`; clicking needs both.
//
// Time only moves through frames: every action's frames run `step` seconds apart (1/60 s
// by default) and advance(seconds) runs one quiet frame that much later. Two clicks at the
// same place less than 0.4 s apart make a double click in a Scene; call advance(1) between
// them when that is not wanted.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "veltrin/ui/canvas.hpp"
#include "veltrin/ui/core.hpp"
#include "veltrin/ui/input.hpp"

namespace veltrin::ui {

class Scene;
class Ui;
class Widget;

struct Modifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

class TestDriver {
  public:
    // Runs one frame with the given input at the given time (seconds).
    using FrameFunction = std::function<void(const Input&, double)>;

    static constexpr double kFrameStep = 1.0 / 60;

    // Any frame loop: `run_frame` is called once per frame.
    explicit TestDriver(FrameFunction run_frame);
    // A scene: each frame begins `canvas` at width x height with the scene's theme, then runs
    // Scene::frame. Both must outlive the driver.
    TestDriver(Scene& scene, Canvas& canvas, float width = 800, float height = 600);
    // An immediate-mode Ui: each frame begins `canvas` at width x height with a default theme
    // (or `theme` when set), then Ui::begin, controls(ui), Ui::end. When `controls` throws,
    // the frame is still ended, so the Ui stays usable, and the exception propagates.
    TestDriver(Ui& ui, Canvas& canvas, std::function<void(Ui&)> controls, float width = 800,
               float height = 600);
    // The front ends refer to the driver's own members, so it stays where it was made.
    TestDriver(const TestDriver&) = delete;
    TestDriver& operator=(const TestDriver&) = delete;

    double now = 0;             // time of the last frame
    double step = kFrameStep;   // time between the frames of an action
    Vec2 pointer{-1, -1};       // held: where the pointer rests between actions
    bool pointer_down = false;  // held: the primary button is down (after press, before release)
    Theme theme;                // the Ui front end's theme (a Scene uses its own)
    // The Ui front end's controls; may be replaced between frames.
    std::function<void(Ui&)> controls;

    // One frame with exactly this input at `time`; the pointer and button state follow it.
    void frame(const Input& input, double time);
    // One frame with exactly this input, `step` after the last one.
    void frame(const Input& input);
    // A frame with no events: the pointer and the button stay as they are.
    void idle();
    // A quiet frame `seconds` after the last one (tooltips, notices, timers).
    void advance(double seconds);

    // ---- Pointer ----------------------------------------------------------------------------
    void move(Vec2 to);  // the button stays as it is, so a move while pressed drags
    void press(Vec2 at);
    void release(Vec2 at);
    void release();       // where the pointer is
    void click(Vec2 at);  // a press frame, then a release frame
    // Clicks the centre of the widget's visible part. Throws std::logic_error "Widget is not
    // on screen" when it has none (never laid out, hidden or scrolled away).
    void click(const Widget& widget);
    // Two clicks 0.05 s apart, whatever `step` is.
    void double_click(Vec2 at);
    // A secondary-button press frame, then its release frame.
    void right_click(Vec2 at);
    // A press at `from`, `moves` frames moving in equal steps with the button held, then the
    // release at `to`.
    void drag(Vec2 from, Vec2 to, int moves = 4);
    void wheel(Vec2 at, float notches);

    // ---- Keyboard ---------------------------------------------------------------------------
    // One frame with a key press, filled in the way the window fills it: `key`, the
    // modifiers, the key's own flag (Enter sets `enter`, Left sets `left`, ...) and the
    // editing shortcuts (Ctrl+A `select_all`, Ctrl+C `copy`, Ctrl+X `cut`, Ctrl+Z `undo`,
    // Ctrl+Y and Ctrl+Shift+Z `redo`).
    void key(int code, Modifiers modifiers = {});
    // The same from a chord: modifiers "Ctrl", "Shift", "Alt" and one key joined by '+', as in
    // "Enter", "Shift+Tab", "Ctrl+Shift+Z". Keys: a letter A-Z, a digit 0-9, "Backspace",
    // "Tab", "Enter", "Escape", "Space", "PageUp", "PageDown", "End", "Home", "Left", "Up",
    // "Right", "Down", "Delete". Case does not matter. Anything else throws
    // std::invalid_argument "Unknown key chord: " followed by the chord.
    void key(std::string_view chord);
    // One frame whose `text` is this UTF-8 text, passed on unchanged.
    void type(std::string text);
    // One frame whose `paste` is this UTF-8 text, passed on unchanged.
    void paste(std::string text);
    // The window lost focus: a frame with `cancel`, releasing a held button.
    void cancel();

    // The input of a quiet frame: the held states only.
    Input held() const;

  private:
    FrameFunction run_frame_;
};

}  // namespace veltrin::ui
