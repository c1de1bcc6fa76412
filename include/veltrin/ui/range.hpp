// Range controls: widgets that show or edit a number within a range.
//
//   Slider             horizontal slider with keyboard steps and a drag snapped to the step grid
//   ScrollBar          slider with a proportional thumb, horizontal or vertical
//   RangeSlider        two thumbs (low, high) that never cross
//   ProgressBar        read-only bar with a rounded percentage
//   RingProgress       circular progress with a truncated percentage
//   SpinnerIndicator   busy arc turning with the frame time
//   DragBar            handle that moves its target (or its parent) by the drag distance
//
// Every setter rejects non-finite input with std::invalid_argument and clamps the rest; a
// call that throws leaves the control as it was. Changes are reported through
// Widget::changed() only when a stored value actually moves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "veltrin/ui/widget.hpp"

namespace veltrin::ui {

class Slider : public Widget {
  protected:
    double value_ = 0;

  public:
    double minimum = 0;
    double maximum = 1;

  protected:
    double step_ = 0.01;

  public:
    bool dragging = false;

    // The value is clamped to the default range 0..1; non-finite throws "Non-finite value".
    explicit Slider(double value = 0);

    ControlKind kind() const override { return ControlKind::Slider; }
    const char* class_name() const override { return "Slider"; }
    void event(Event& event) override;
    void paint(PaintContext& context) override;
    // Moves the value to the pointer position `p`, snapped to the step grid from `minimum`.
    virtual void drag(Vec2 p);

    double value() const { return value_; }
    // Clamps into [minimum, maximum]; non-finite throws "Non-finite value".
    void value(double v);
    // Throws "Slider range" unless lo < hi, both finite; re-clamps the value.
    void range(double lo, double hi);
    double step() const { return step_; }
    // Throws "Slider step" unless s is finite and positive.
    void step(double s);

  protected:
    // Position of the value within the range, 0..1 (0 when the range is degenerate).
    double fraction(double v) const;
    // Unsnapped track position of `p`, 0..1.
    double track_ratio(Vec2 p) const;
    // The value under the pointer snapped to the step grid; throws "Non-finite value".
    double snapped(Vec2 p) const;
    // Stores `v` (already finite) clamped to the range and reports a change.
    void store(double v);
};

class ScrollBar : public Slider {
  public:
    bool vertical = false;
    float page_fraction = 0.3f;  // visible fraction of the content; sets the thumb length
    float grab = 0;              // where along the thumb the pointer took it

    explicit ScrollBar(bool vertical = false);

    ControlKind kind() const override { return ControlKind::ScrollBar; }
    const char* class_name() const override { return "ScrollBar"; }
    void event(Event& event) override;
    void paint(PaintContext& context) override;
    void drag(Vec2 p) override;

    Rect thumb() const;

  private:
    float thumb_length() const;
};

class RangeSlider : public Slider {
  public:
    double low = 0.25;
    double high = 0.75;
    std::int32_t active = 0;  // 0: the low thumb, 1: the high thumb

    RangeSlider();

    ControlKind kind() const override { return ControlKind::RangeSlider; }
    const char* class_name() const override { return "RangeSlider"; }
    void event(Event& event) override;
    void paint(PaintContext& context) override;
    void drag(Vec2 p) override;

    // Throws "Range value" unless both are finite. low = a clamped to the range, high = b
    // clamped to [low, maximum]; one change notification when the pair moves.
    void values(double a, double b);
    // Slider::range, then both ends re-clamped.
    void range(double lo, double hi);

  private:
    // Moves the active thumb to `target` without letting it pass the other one.
    void move_active(double target);
};

class ProgressBar : public Widget {
  public:
    bool show_percent = true;

  protected:
    double value_ = 0.65;  // always within 0..1

  public:
    // Non-finite throws "Progress value"; the value is clamped to 0..1.
    explicit ProgressBar(double value = 0.65);

    ControlKind kind() const override { return ControlKind::ProgressBar; }
    const char* class_name() const override { return "ProgressBar"; }
    void paint(PaintContext& context) override;

    double value() const { return value_; }
    void value(double v);
};

class RingProgress : public ProgressBar {
  public:
    explicit RingProgress(double value = 0.65);

    ControlKind kind() const override { return ControlKind::RingProgress; }
    const char* class_name() const override { return "RingProgress"; }
    void paint(PaintContext& context) override;
};

class SpinnerIndicator : public Widget {
  public:
    float speed = 1;  // turns per second

    SpinnerIndicator();

    ControlKind kind() const override { return ControlKind::SpinnerIndicator; }
    const char* class_name() const override { return "SpinnerIndicator"; }
    void paint(PaintContext& context) override;
    // Turning (a finite, non-zero speed): `now`, every frame is a new picture.
    double next_change(double now) const override;
};

class DragBar : public Widget {
  public:
    std::weak_ptr<Widget> target;  // moved while alive; otherwise the parent is moved
    Vec2 drag_start{};
    Vec2 drag_origin{};
    bool dragging = false;

    explicit DragBar(std::string text = "拖动此条");

    ControlKind kind() const override { return ControlKind::DragBar; }
    const char* class_name() const override { return "DragBar"; }
    void event(Event& event) override;
    void paint(PaintContext& context) override;

  private:
    std::shared_ptr<Widget> moved() const;

    std::string caption_;  // "⠿  " + text, rebuilt only when text changes
    std::string caption_source_;
    bool caption_ready_ = false;
};

}  // namespace veltrin::ui
