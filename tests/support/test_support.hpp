// Scaffolding shared by the toolkit's tests.
//
//   key_event, text_event, pointer_event,
//   wheel_event, send                             events handed straight to one widget
//   pointer_at, pressed_at, released_at           one frame's Input
//   expect_throw_message                          an exception of a type with an exact message
//   expect_control                                a control's kind, class name, text and frame
//   colour_of, expect_shape, expect_rect, shapes  reading the canvas command list
//   TextRecorder                                  records the text a canvas draws
//   SceneDriver                                   the public TestDriver on a scene, with the
//                                                 tests' clock and conventions
#pragma once

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "veltrin/ui/canvas.hpp"
#include "veltrin/ui/control_kind.hpp"
#include "veltrin/ui/core.hpp"
#include "veltrin/ui/input.hpp"
#include "veltrin/ui/scene.hpp"
#include "veltrin/ui/test_driver.hpp"
#include "veltrin/ui/widget.hpp"

namespace veltrin::ui::test_support {

// ---- Events sent straight to a widget ------------------------------------------------------

inline Event key_event(int code, bool ctrl = false, bool shift = false, bool alt = false) {
    Event e;
    e.kind = Event::Kind::key;
    e.key = code;
    e.input.ctrl = ctrl;
    e.input.shift = shift;
    e.input.alt = alt;
    return e;
}

inline Event text_event(std::string text) {
    Event e;
    e.kind = Event::Kind::text;
    e.text = std::move(text);
    return e;
}

inline Event pointer_event(Event::Kind kind, Vec2 at, int clicks = 1) {
    Event e;
    e.kind = kind;
    e.position = at;
    e.clicks = clicks;
    return e;
}

inline Event wheel_event(float notches, Vec2 at = {}) {
    Event e;
    e.kind = Event::Kind::wheel;
    e.position = at;
    e.wheel = notches;
    return e;
}

// Hands one event to a widget, without a scene, and reports whether it was handled.
inline bool send(Widget& w, Event e) {
    w.event(e);
    return e.handled;
}

// ---- One frame's input ---------------------------------------------------------------------

inline Input pointer_at(Vec2 at) {
    Input in;
    in.pointer = at;
    return in;
}

inline Input pressed_at(Vec2 at) {
    Input in = pointer_at(at);
    in.pointer_down = true;
    in.pointer_pressed = true;
    return in;
}

inline Input released_at(Vec2 at) {
    Input in = pointer_at(at);
    in.pointer_released = true;
    return in;
}

// ---- Expected exceptions -------------------------------------------------------------------

// Runs `call` and expects it to throw E whose what() is exactly `message`. An exception of
// another type is not caught, so the test fails on it.
template <class E, class F>
void expect_throw_message(F&& call, const std::string& message) {
    try {
        call();
        ADD_FAILURE() << "no exception, expected \"" << message << "\"";
    } catch (const E& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

// ---- Controls ------------------------------------------------------------------------------

// A default-constructed control's kind, class name, text and frame, compared exactly.
inline void expect_control(const Widget& w, ControlKind kind, const char* class_name,
                           const std::string& text, Rect frame) {
    EXPECT_EQ(w.kind(), kind);
    EXPECT_STREQ(w.class_name(), class_name);
    EXPECT_EQ(w.text, text);
    EXPECT_EQ(w.frame.x, frame.x);
    EXPECT_EQ(w.frame.y, frame.y);
    EXPECT_EQ(w.frame.w, frame.w);
    EXPECT_EQ(w.frame.h, frame.h);
}

// ---- Canvas commands -----------------------------------------------------------------------

// The colour word stored in a command's colour slots.
inline Color colour_of(const Command& c) {
    const auto channel = [&](std::size_t s) {
        return static_cast<Color>(std::lround(c[s] * 255.0f));
    };
    return (channel(slot::alpha) << 24) | (channel(slot::red) << 16) | (channel(slot::green) << 8) |
           channel(slot::blue);
}

inline void expect_shape(const Command& c, int kind, Rect r, Color colour, float radius) {
    EXPECT_EQ(static_cast<int>(c[slot::kind]), kind);
    EXPECT_FLOAT_EQ(c[slot::x], r.x);
    EXPECT_FLOAT_EQ(c[slot::y], r.y);
    EXPECT_FLOAT_EQ(c[slot::w], r.w);
    EXPECT_FLOAT_EQ(c[slot::h], r.h);
    EXPECT_EQ(colour_of(c), colour) << std::hex << colour_of(c) << " vs " << colour;
    EXPECT_FLOAT_EQ(c[slot::radius], radius);
}

inline void expect_rect(const Rect& actual, const Rect& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.w, expected.w);
    EXPECT_FLOAT_EQ(actual.h, expected.h);
}

// The painted shapes of a canvas, without the clip bookkeeping around them.
inline std::vector<Command> shapes(const Canvas& canvas) {
    std::vector<Command> out;
    for (const Command& c : canvas.commands) {
        const int k = static_cast<int>(c[slot::kind]);
        if (k != command_kind::push_clip && k != command_kind::pop_clip) out.push_back(c);
    }
    return out;
}

// ---- Text ----------------------------------------------------------------------------------

struct TextCall {
    std::string text;
    Vec2 at;
    float size;
    Color colour;
    int weight;
    Rect clip;  // the canvas clip when the text was drawn
};

// A text measure that makes every byte 0.6 of the size wide.
inline float byte_width(const Renderer&, std::string_view text, float size, int) {
    return size * 0.6f * static_cast<float>(text.size());
}

// Text reaches a canvas's commands only through the renderer's hook, so while a recorder
// lives it installs a hook that records every text drawn, and optionally a measure hook; it
// puts the previous hooks back when it goes. The canvas forwards text only to an attached
// renderer: attach() gives it a stand-in pointer that the hooks never dereference.
class TextRecorder {
  public:
    explicit TextRecorder(detail::TextMeasureHook measure = nullptr)
        : previous_(active_),
          saved_draw_(detail::renderer_text),
          saved_measure_(detail::renderer_measure) {
        active_ = this;
        detail::renderer_text = record;
        if (measure != nullptr) detail::renderer_measure = measure;
    }
    ~TextRecorder() {
        detail::renderer_text = saved_draw_;
        detail::renderer_measure = saved_measure_;
        active_ = previous_;
    }
    TextRecorder(const TextRecorder&) = delete;
    TextRecorder& operator=(const TextRecorder&) = delete;

    std::vector<TextCall> texts;

    // Points the canvas at the stand-in renderer; it stays attached across Canvas::begin.
    void attach(Canvas& canvas) { canvas.renderer = stand_in(); }
    Renderer* stand_in() { return reinterpret_cast<Renderer*>(stand_in_); }

    const TextCall* find_text(std::string_view text) const {
        for (const TextCall& t : texts)
            if (t.text == text) return &t;
        return nullptr;
    }
    std::vector<std::string> painted_texts() const {
        std::vector<std::string> out;
        for (const TextCall& t : texts)
            out.push_back(t.text);
        return out;
    }

  private:
    static void record(Renderer&, Canvas& canvas, std::string_view text, Vec2 at, float size,
                       Color colour, int weight) {
        if (active_ != nullptr)
            active_->texts.push_back(
                {std::string(text), at, size, colour, weight, canvas.current_clip});
    }

    static inline TextRecorder* active_ = nullptr;
    TextRecorder* previous_;
    detail::TextDrawHook saved_draw_;
    detail::TextMeasureHook saved_measure_;
    alignas(std::max_align_t) unsigned char stand_in_[16]{};
};

// ---- A scene run through whole frames ------------------------------------------------------

// The public TestDriver on an 800 by 600 scene, with the tests' conventions: the clock starts
// at 1 and steps by 1, so presses are far apart (no double clicks, tooltips due); a step of 0
// keeps the clock still. idle(), press() and release() build their Input from nothing, so the
// button is up unless the call says otherwise. With a recorder, each frame starts with its
// texts cleared and the stand-in renderer attached.
class SceneDriver : public TestDriver {
  public:
    Scene scene;
    Canvas canvas;
    TextRecorder* recorder = nullptr;

    SceneDriver() : TestDriver([this](const Input& input, double time) { run(input, time); }) {
        now = 1;
        step = 1;
    }

    using TestDriver::frame;
    void frame() { frame(Input{}); }

    void idle(Vec2 pointer_ = {-1, -1}) { frame(pointer_at(pointer_)); }
    void idle(Vec2 pointer_, double time) { frame(pointer_at(pointer_), time); }
    // A move with the button held, without a press.
    using TestDriver::drag;
    void drag(Vec2 at) {
        Input in = pointer_at(at);
        in.pointer_down = true;
        frame(in);
    }
    using TestDriver::click;
    // A press at `at` and its release at `release_at`.
    void click(Vec2 at, Vec2 release_at) {
        press(at);
        release(release_at);
    }
    void key(std::string_view chord) { TestDriver::key(chord); }
    void key(int code, bool ctrl = false, bool shift = false) {
        TestDriver::key(code, Modifiers{ctrl, shift, false});
    }

    // Whether `w` is on the overlay stack.
    bool shown(const Widget& w) const {
        for (const Scene::Overlay& o : scene.overlays)
            if (o.widget.get() == &w) return true;
        return false;
    }
    // The topmost overlay as a T, or null when there is none or it is something else.
    template <class T>
    std::shared_ptr<T> top_overlay() const {
        if (scene.overlays.empty()) return nullptr;
        return std::dynamic_pointer_cast<T>(scene.overlays.back().widget);
    }
    std::vector<Command> shapes() const { return test_support::shapes(canvas); }

  private:
    void run(const Input& input, double time) {
        canvas.begin(800, 600, scene.theme);
        if (recorder != nullptr) {
            recorder->attach(canvas);
            recorder->texts.clear();
        }
        scene.frame(canvas, input, time);
    }
};

}  // namespace veltrin::ui::test_support
