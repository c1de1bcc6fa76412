// Range controls, in order: Slider, ScrollBar, RangeSlider, ProgressBar, RingProgress,
// SpinnerIndicator, DragBar.
//
// Slider geometry: the track starts 9 pixels inside the left edge and is (width - 18) long,
// centred vertically. A drag snaps to the step grid counted from `minimum`; keyboard steps
// add or subtract `step` without snapping, so a value that is off the grid stays off it.
#include "veltrin/ui/range.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "detail.hpp"

namespace veltrin::ui {

namespace {

// The same inset is used for painting and for pointer mapping, so the knob centre lands under the
// pointer.
constexpr float kTrackInset = 9;
constexpr float kKnobSize = 16;
constexpr float kFocusRingSize = 20;
// Lower limit on a scroll bar thumb's length, passed to detail::scroll_thumb_length.
constexpr float kMinThumb = 18;

// Clamps without assuming lo <= hi (the bounds are public fields).
double clamp_to(double v, double lo, double hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

double unit(double r) {
    // NaN and infinities become 0; this absorbs division by zero when minimum equals maximum.
    return std::isfinite(r) ? std::clamp(r, 0.0, 1.0) : 0.0;
}

std::string percent_text(int percent) {
    return std::to_string(percent) + "%";
}

}  // namespace

// [SECTION] Slider

Slider::Slider(double v) {
    if (!std::isfinite(v)) throw std::invalid_argument("Non-finite value");
    // The initial value is clamped to 0..1 here, not to minimum and maximum.
    value_ = clamp_to(v, 0, 1);
    // Focusable so the arrow, Home and End keys reach event.
    focusable = true;
}

void Slider::value(double v) {
    if (!std::isfinite(v)) throw std::invalid_argument("Non-finite value");
    store(v);
}

void Slider::range(double lo, double hi) {
    // All checks happen before any field is written, so a rejected call leaves the range
    // unchanged.
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo < hi))
        throw std::invalid_argument("Slider range");
    if (!std::isfinite(value_)) throw std::invalid_argument("Non-finite value");
    minimum = lo;
    maximum = hi;
    // Re-clamps the current value: 0.8 under a new range 0..0.5 becomes 0.5 and fires changed(); a
    // value already inside stays silently.
    store(value_);
}

void Slider::step(double s) {
    // Zero, negative and non-finite steps are refused, which keeps the division by step_ in
    // snapped finite.
    if (!std::isfinite(s) || !(s > 0)) throw std::invalid_argument("Slider step");
    step_ = s;
}

void Slider::store(double v) {
    // The single point where value_ changes; changed() fires only when the clamped value differs.
    v = clamp_to(v, minimum, maximum);
    if (v == value_) return;
    value_ = v;
    changed();
}

double Slider::fraction(double v) const {
    return unit((v - minimum) / (maximum - minimum));
}

double Slider::track_ratio(Vec2 p) const {
    // The divisor is at least 1, so a slider narrower than both insets never divides by zero or a
    // negative width. With bounds.x 0 and width 218, the track is 200 px and a pointer at x 109
    // gives (109 - 9) / 200 = 0.5.
    const double width = std::max(1.0f, bounds.w - 2 * kTrackInset);
    return unit((static_cast<double>(p.x) - bounds.x - kTrackInset) / width);
}

double Slider::snapped(Vec2 p) const {
    const double r = track_ratio(p);
    // Rounds to the nearest step counted from minimum: on 0..10 with step 3, r = 0.5 gives
    // round(1.67) = 2, so 6. A step that does not divide the range can overshoot: step 4 at r = 1
    // gives 12, which store clamps to 10.
    const double candidate = std::round((maximum - minimum) * r / step_) * step_ + minimum;
    if (!std::isfinite(candidate)) throw std::invalid_argument("Non-finite value");
    return candidate;
}

void Slider::drag(Vec2 p) {
    store(snapped(p));
}

void Slider::event(Event& e) {
    switch (e.kind) {
        case Event::Kind::press: {
            // The drag is already under way when the press moves the value, so a change
            // callback sees `dragging`; a press whose move is refused leaves it as it was.
            const bool was_dragging = dragging;
            dragging = true;
            try {
                drag(e.position);
            } catch (...) {
                dragging = was_dragging;
                throw;
            }
            e.handled = true;
            return;
        }
        case Event::Kind::move:
            if (!dragging) return;
            drag(e.position);
            e.handled = true;
            return;
        case Event::Kind::release:
            dragging = false;
            e.handled = true;
            return;
        case Event::Kind::key:
            break;
        default:
            return;
    }
    // Home and End jump to the ends, Left and Down subtract one step, Up and Right add one, all
    // clamped by store; other keys stay unhandled.
    double target = 0;
    switch (e.key) {
        case keys::home:
            target = minimum;
            break;
        case keys::end:
            target = maximum;
            break;
        case keys::left:
        case keys::down:
            target = value_ - step_;
            break;
        case keys::up:
        case keys::right:
            target = value_ + step_;
            break;
        default:
            return;
    }
    // A sum that overflows to infinity is refused rather than clamped.
    if (!std::isfinite(target)) throw std::invalid_argument("Non-finite value");
    store(target);
    e.handled = true;
}

void Slider::paint(PaintContext& context) {
    const Theme& theme = context.theme;
    // A slider narrower than both insets paints a zero-width track instead of a negative one.
    const float tw = std::max(0.0f, bounds.w - 2 * kTrackInset);
    const float cy = bounds.y + bounds.h / 2;
    const auto t = static_cast<float>(fraction(value_));
    const float left = bounds.x + kTrackInset;
    const float knob = left + t * tw;
    context.canvas.fill({left, cy - 2, tw, 4}, theme.track, 2);
    context.canvas.fill({left, cy - 2, t * tw, 4}, theme.focus, 2);
    context.canvas.fill({knob - kKnobSize / 2, cy - kKnobSize / 2, kKnobSize, kKnobSize},
                        theme.text, kKnobSize / 2);
    if (focused()) {
        context.canvas.stroke(
            {knob - kFocusRingSize / 2, cy - kFocusRingSize / 2, kFocusRingSize, kFocusRingSize},
            theme.focus, 1, kFocusRingSize / 2);
    }
}

// [SECTION] ScrollBar

ScrollBar::ScrollBar(bool vertical_) : Slider(0), vertical(vertical_) {
    // Keyboard steps move by 0.05 in value units.
    step_ = 0.05;
    frame = vertical ? Rect{0, 0, 18, 180} : Rect{0, 0, 260, 18};
}

float ScrollBar::thumb_length() const {
    const float length = vertical ? bounds.h : bounds.w;
    // The page fraction is kept within 0.01..1, with NaN or infinity treated as 0.01.
    const float p = std::isfinite(page_fraction) ? std::clamp(page_fraction, 0.01f, 1.0f) : 0.01f;
    return detail::scroll_thumb_length(length, p, kMinThumb);
}

Rect ScrollBar::thumb() const {
    const float length = thumb_length();
    // The thumb moves only across the free travel, (length - thumb) × fraction, so at the maximum
    // its far edge meets the bar's end; 3 px are kept free on both sides across the bar.
    const auto t = static_cast<float>(fraction(value_));
    if (vertical) {
        return {bounds.x + 3, bounds.y + (bounds.h - length) * t, std::max(0.0f, bounds.w - 6),
                length};
    }
    return {bounds.x + (bounds.w - length) * t, bounds.y + 3, length, std::max(0.0f, bounds.h - 6)};
}

void ScrollBar::event(Event& e) {
    if (e.kind != Event::Kind::press) {
        Slider::event(e);
        return;
    }
    // Remember where the thumb was taken so that it does not jump under the pointer; a
    // press beside the thumb centres it on the pointer.
    const float previous_grab = grab;
    const Rect t = thumb();
    if (t.contains(e.position)) {
        grab = vertical ? e.position.y - t.y : e.position.x - t.x;
    } else {
        grab = thumb_length() / 2;
    }
    try {
        Slider::event(e);
    } catch (...) {
        grab = previous_grab;
        throw;
    }
}

void ScrollBar::drag(Vec2 p) {
    // Maps linearly without snapping. With a 180 px bar and a 40 px thumb, travel is 140; grabbed
    // 10 px into the thumb, a pointer at 80 gives (80 - 10) / 140 = 0.5 of the range.
    const float length = vertical ? bounds.h : bounds.w;
    const double travel = static_cast<double>(length) - thumb_length();
    // A thumb as long as the bar has no travel, so dragging leaves the value alone.
    if (travel <= 0) return;
    const double along =
        vertical ? static_cast<double>(p.y) - bounds.y : static_cast<double>(p.x) - bounds.x;
    const double r = unit((along - grab) / travel);
    const double candidate = r * (maximum - minimum) + minimum;
    if (!std::isfinite(candidate)) throw std::invalid_argument("Non-finite value");
    store(candidate);
}

void ScrollBar::paint(PaintContext& context) {
    context.canvas.fill(bounds, context.theme.track, 9);
    context.canvas.fill(thumb(), focused() ? context.theme.focus : context.theme.accent, 8);
}

// [SECTION] RangeSlider

RangeSlider::RangeSlider() : Slider(0.25) {}

void RangeSlider::values(double a, double b) {
    if (!std::isfinite(a) || !std::isfinite(b)) throw std::invalid_argument("Range value");
    // The low end is clamped into the range and the high end into low..maximum, so reversed
    // arguments collapse: (0.8, 0.2) on 0..1 stores 0.8 for both. changed() fires when either end
    // moves.
    const double lo = clamp_to(a, minimum, maximum);
    const double hi = clamp_to(b, lo, maximum);
    if (lo == low && hi == high) return;
    low = lo;
    high = hi;
    changed();
}

void RangeSlider::range(double lo, double hi) {
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo < hi))
        throw std::invalid_argument("Slider range");
    // Both ends are checked before anything is stored, so a rejected call changes nothing.
    if (!std::isfinite(low) || !std::isfinite(high)) throw std::invalid_argument("Range value");
    // The inherited single value is re-clamped (and reported when it moves) like any
    // slider's, then the thumbs.
    Slider::range(lo, hi);
    values(low, high);
}

void RangeSlider::move_active(double target) {
    if (!std::isfinite(target)) throw std::invalid_argument("Range value");
    // Moves only the active thumb and never past the other: the high thumb stops at low, the low
    // thumb at high.
    if (active == 1) {
        values(low, std::max(target, low));
    } else {
        values(std::min(high, target), high);
    }
}

void RangeSlider::drag(Vec2 p) {
    move_active(snapped(p));
}

void RangeSlider::event(Event& e) {
    if (e.kind == Event::Kind::press) {
        const std::int32_t previous_active = active;
        // Unsnapped pointer position in value units, used only to choose the thumb.
        const double v = minimum + track_ratio(e.position) * (maximum - minimum);
        if (low == high) {
            // Coincident thumbs: take the one that can follow the pointer, otherwise a pair
            // collapsed at one end could never be pulled apart with the pointer.
            active = v > high ? 1 : 0;
        } else {
            // The nearer thumb wins; an exact tie selects the low thumb.
            active = std::abs(v - high) < std::abs(v - low) ? 1 : 0;
        }
        try {
            Slider::event(e);  // sets `dragging` and drags the active thumb
        } catch (...) {
            active = previous_active;
            throw;
        }
        return;
    }
    if (e.kind != Event::Kind::key) {
        Slider::event(e);  // move and release drag the active thumb
        return;
    }
    // Space switches the active thumb; Home, End, Left and Right move it by step without snapping,
    // under the same limits as a drag. Up and Down are left unhandled.
    const double current = active == 1 ? high : low;
    switch (e.key) {
        case keys::space:
            active = active == 1 ? 0 : 1;
            break;
        case keys::home:
            move_active(minimum);
            break;
        case keys::end:
            move_active(maximum);
            break;
        case keys::left:
            move_active(current - step_);
            break;
        case keys::right:
            move_active(current + step_);
            break;
        default:
            return;
    }
    e.handled = true;
}

void RangeSlider::paint(PaintContext& context) {
    const Theme& theme = context.theme;
    const float tw = std::max(0.0f, bounds.w - 2 * kTrackInset);
    const float cy = bounds.y + bounds.h / 2;
    const float left = bounds.x + kTrackInset;
    const auto t_low = static_cast<float>(fraction(low));
    // Kept at least t_low so the filled band never gets a negative width.
    const auto t_high = std::max(t_low, static_cast<float>(fraction(high)));
    context.canvas.fill({left, cy - 2, tw, 4}, theme.track, 2);
    context.canvas.fill({left + t_low * tw, cy - 2, (t_high - t_low) * tw, 4}, theme.focus, 2);
    for (const float t : {t_low, t_high}) {
        context.canvas.fill(
            {left + t * tw - kKnobSize / 2, cy - kKnobSize / 2, kKnobSize, kKnobSize}, theme.text,
            kKnobSize / 2);
    }
    if (focused()) {
        const float knob = left + (active == 1 ? t_high : t_low) * tw;
        context.canvas.stroke(
            {knob - kFocusRingSize / 2, cy - kFocusRingSize / 2, kFocusRingSize, kFocusRingSize},
            theme.focus, 1, kFocusRingSize / 2);
    }
}

// [SECTION] ProgressBar

ProgressBar::ProgressBar(double v) {
    if (!std::isfinite(v)) throw std::invalid_argument("Progress value");
    // Progress lives in 0..1 whatever any range says; a non-finite value throws before anything
    // changes.
    value_ = std::clamp(v, 0.0, 1.0);
    frame = {0, 0, 160, 24};
    transparent = true;
}

void ProgressBar::value(double v) {
    if (!std::isfinite(v)) throw std::invalid_argument("Progress value");
    v = std::clamp(v, 0.0, 1.0);
    if (v == value_) return;
    value_ = v;
    changed();
}

void ProgressBar::paint(PaintContext& context) {
    const Theme& theme = context.theme;
    // Half the height as radius gives fully rounded ends.
    const float radius = bounds.h / 2;
    context.canvas.fill(bounds, theme.track, radius);
    context.canvas.fill({bounds.x, bounds.y, static_cast<float>(value_) * bounds.w, bounds.h},
                        theme.accent, radius);
    if (show_percent) {
        // std::round rounds halves away from zero.
        const auto percent = static_cast<int>(std::round(value_ * 100));
        centered(context, percent_text(percent), bounds, theme.text, 12, 400);
    }
}

// [SECTION] RingProgress

RingProgress::RingProgress(double v) : ProgressBar(v) {
    frame = {0, 0, 84, 84};
}

void RingProgress::paint(PaintContext& context) {
    const Theme& theme = context.theme;
    context.canvas.ring(bounds, theme.track, 5, 1, 0);
    context.canvas.ring(bounds, theme.focus, 5, static_cast<float>(value_), -0.25f);
    // Truncated so that an unfinished ring never reads 100 %. The product can land just below
    // a whole number (0.29 × 100 = 28.999...), so the next percent is taken whenever its own
    // double p / 100 does not exceed the value: 0.29 reads 29, 0.999 still reads 99.
    auto percent = static_cast<int>(std::trunc(value_ * 100));
    if (percent < 100 && static_cast<double>(percent + 1) / 100 <= value_) ++percent;
    centered(context, percent_text(percent), bounds, theme.text, 14, 600);
}

// [SECTION] SpinnerIndicator

SpinnerIndicator::SpinnerIndicator() {
    frame = {0, 0, 36, 36};
    transparent = true;
}

void SpinnerIndicator::paint(PaintContext& context) {
    const Theme& theme = context.theme;
    // The arc starts at the fractional part of speed × time: speed 0.5 at time 3.4 gives 0.7; fmod
    // keeps the sign of a negative product.
    const auto start =
        static_cast<float>(std::fmod(static_cast<double>(speed) * context.time, 1.0));
    context.canvas.ring(bounds, theme.track, 3, 1, 0);
    context.canvas.ring(bounds, theme.focus, 3, 0.28f, start);
}

double SpinnerIndicator::next_change(double now) const {
    // A moving indicator reports its next change as due at now itself; a zero or non-finite speed
    // falls back to the widget default.
    if (speed == 0 || !std::isfinite(speed)) return Widget::next_change(now);
    return now;
}

// [SECTION] DragBar

DragBar::DragBar(std::string text_) : Widget(std::move(text_)) {
    frame = {0, 0, 280, 36};
}

std::shared_ptr<Widget> DragBar::moved() const {
    // The target wins while it is alive, otherwise the parent; with neither, event does nothing.
    if (auto t = target.lock()) return t;
    if (parent != nullptr) return parent->shared_from_this();
    return nullptr;
}

void DragBar::event(Event& e) {
    const auto widget = moved();
    if (!widget) return;
    switch (e.kind) {
        case Event::Kind::press:
            dragging = true;
            drag_start = e.position;
            // The press stores both the pointer and the widget's origin, so each move places the
            // frame from the total pointer offset instead of adding up small deltas.
            drag_origin = {widget->frame.x, widget->frame.y};
            e.handled = true;
            break;
        case Event::Kind::move:
            if (!dragging) return;
            widget->frame.x = drag_origin.x + (e.position.x - drag_start.x);
            widget->frame.y = drag_origin.y + (e.position.y - drag_start.y);
            e.handled = true;
            break;
        case Event::Kind::release:
            dragging = false;
            e.handled = true;
            break;
        default:
            break;
    }
}

void DragBar::paint(PaintContext& context) {
    surface(context, false, -1);
    // The caption is rebuilt only when text changes; caption_ready_ forces the first build.
    if (!caption_ready_ || caption_source_ != text) {
        caption_source_ = text;
        caption_ = "⠿  " + text;
        caption_ready_ = true;
    }
    centered(context, caption_, bounds, context.theme.text_disabled, 12, 400);
}

}  // namespace veltrin::ui
