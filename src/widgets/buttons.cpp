// Buttons and choices.
//
//   Button, IconButton
//   ToggleButton, CheckBox, RadioButton, Switch, ListItem
//   ButtonGroup, RadioGroup, NavBar
//
// Activation happens on the release, not the press, and only when the release lies inside
// the button: the scene delivers the release to the widget that took the press wherever
// the pointer is, so dragging off a button cancels it.
//
// A callback may remove its own control from the tree (a dialog closing on its button, a
// page rebuilt on a selection). Handlers that run callbacks hold the control alive until
// they return, so the callbacks and everything after them run on a live object even when
// the caller held no owning reference.
//
//   event                           Button     ToggleButton            RadioButton
//   press                           -          -                       -
//   release inside bounds / key     activate   flip, then activate     switch on, activate
//   release outside bounds          -          -                       -
//   anything while disabled         -          -                       -
#include "veltrin/ui/buttons.hpp"

#include <algorithm>
#include <memory>

namespace veltrin::ui {

namespace {

constexpr float kOptionTextSize = 14;  // check box, radio, switch and list item captions
constexpr int kTextWeight = 400;

// A pointer release inside the widget, or Space/Enter while it has the key event.
bool is_trigger(const Event& event, const Widget& widget) {
    if (event.kind == Event::Kind::release) return widget.bounds.contains(event.position);
    if (event.kind == Event::Kind::key) return event.key == keys::space || event.key == keys::enter;
    return false;
}

Color caption_colour(const Widget& widget, const Theme& theme, bool on) {
    if (!widget.enabled) return theme.text_disabled;
    return on ? theme.text_on_accent : theme.text;
}

// Caption to the right of a check box, radio circle or switch track.
void side_caption(PaintContext& context, const Widget& widget, float indent) {
    const Rect& b = widget.bounds;
    const Color colour = widget.enabled ? context.theme.text : context.theme.text_disabled;
    context.canvas.text(widget.text, {b.x + indent, b.y + (b.h - kOptionTextSize) / 2},
                        kOptionTextSize, colour, kTextWeight);
}

}  // namespace

// [SECTION] Button, IconButton

Button::Button(std::string text_) : Widget(std::move(text_)) {
    focusable = true;
}
Button::~Button() = default;

void Button::event(Event& event) {
    if (!enabled || !is_trigger(event, *this)) return;
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    activate();
    event.handled = true;
}

void Button::paint(PaintContext& context) {
    surface(context, primary, -1);
    centered(context, text, bounds, caption_colour(*this, context.theme, primary), 0, kTextWeight);
}

IconButton::IconButton(std::string text_) : Button(std::move(text_)) {
    frame = {0, 0, 36, 36};
}
IconButton::~IconButton() = default;

// [SECTION] ToggleButton and its look-alikes

ToggleButton::ToggleButton(std::string text_) : Button(std::move(text_)) {}
ToggleButton::~ToggleButton() = default;

void ToggleButton::selected(bool on) {
    if (on == selected_) return;
    selected_ = on;
    changed();
}

// The state is stored (and on_change run) before on_activate, so an activation handler
// already sees the new state; a group's selector relies on this to re-select its option.
void ToggleButton::event(Event& event) {
    if (!enabled || !is_trigger(event, *this)) return;
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    selected(!selected_);
    activate();
    event.handled = true;
}

void ToggleButton::paint(PaintContext& context) {
    surface(context, selected_, -1);
    centered(context, text, bounds, caption_colour(*this, context.theme, selected_), 0,
             kTextWeight);
}

CheckBox::CheckBox(std::string text_) : ToggleButton(std::move(text_)) {}
CheckBox::~CheckBox() = default;

void CheckBox::paint(PaintContext& context) {
    constexpr float kBox = 21;
    constexpr float kRadius = 5;
    const Theme& theme = context.theme;
    Canvas& canvas = context.canvas;
    const Rect box{bounds.x, bounds.y + (bounds.h - kBox) / 2, kBox, kBox};
    canvas.fill(box, selected_ ? theme.accent : theme.track, kRadius);
    canvas.stroke(box, focused() ? theme.focus : theme.separator, 1, kRadius);
    if (selected_) {
        const Vec2 bend{box.x + 9, box.y + 15};
        canvas.line({box.x + 5, box.y + 11}, bend, theme.text_on_accent, 2);
        canvas.line(bend, {box.x + 17, box.y + 6}, theme.text_on_accent, 2);
    }
    side_caption(context, *this, 31);
}

RadioButton::RadioButton(std::string text_) : ToggleButton(std::move(text_)) {}
RadioButton::~RadioButton() = default;

void RadioButton::event(Event& event) {
    if (!enabled || !is_trigger(event, *this)) return;
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    selected(true);
    activate();
    event.handled = true;
}

void RadioButton::paint(PaintContext& context) {
    constexpr float kCircle = 22;
    constexpr float kDot = 10;
    const Theme& theme = context.theme;
    Canvas& canvas = context.canvas;
    const Rect circle{bounds.x, bounds.y + (bounds.h - kCircle) / 2, kCircle, kCircle};
    canvas.fill(circle, theme.track, kCircle / 2);
    canvas.stroke(circle, focused() ? theme.focus : theme.separator, 1, kCircle / 2);
    if (selected_) canvas.fill({circle.x + 6, circle.y + 6, kDot, kDot}, theme.focus, kDot / 2);
    side_caption(context, *this, 31);
}

Switch::Switch(std::string text_) : ToggleButton(std::move(text_)) {}
Switch::~Switch() = default;

void Switch::paint(PaintContext& context) {
    constexpr float kTrackWidth = 44;
    constexpr float kTrackHeight = 24;
    constexpr float kKnob = 18;
    const Theme& theme = context.theme;
    Canvas& canvas = context.canvas;
    const Rect track{bounds.x, bounds.y + (bounds.h - kTrackHeight) / 2, kTrackWidth, kTrackHeight};
    canvas.fill(track, selected_ ? theme.accent : theme.track, kTrackHeight / 2);
    const float knob_x = track.x + (selected_ ? 23.0f : 3.0f);
    canvas.fill({knob_x, track.y + 3, kKnob, kKnob}, selected_ ? theme.text_on_accent : theme.text,
                kKnob / 2);
    if (focused()) canvas.stroke(track, theme.focus, 1.5f, kTrackHeight / 2);
    side_caption(context, *this, 54);
}

ListItem::ListItem(std::string text_) : ToggleButton(std::move(text_)) {}
ListItem::~ListItem() = default;

void ListItem::paint(PaintContext& context) {
    surface(context, selected_, -1);
    // A list item has no disabled caption colour.
    const Color colour = selected_ ? context.theme.text_on_accent : context.theme.text;
    context.canvas.text(text, {bounds.x + 12, bounds.y + (bounds.h - kOptionTextSize) / 2},
                        kOptionTextSize, colour, kTextWeight);
}

// [SECTION] ButtonGroup, RadioGroup, NavBar

ButtonGroup::ButtonGroup(std::vector<std::string> options) : Panel(std::string{}) {
    inset = 0;
    spacing = 4;
    glass = false;
    draggable = false;
    frame = {0, 0, 300, 36};
    // Virtual dispatch inside a constructor reaches ButtonGroup::option, so the options
    // made here are always ToggleButtons (NavBar relies on it; RadioGroup adds its own).
    for (auto& label : options)
        option(std::move(label));
}
ButtonGroup::~ButtonGroup() = default;

void ButtonGroup::layout(Scene&) {
    if (children.empty()) return;
    const float n = static_cast<float>(children.size());
    const float gap = spacing;
    const float total_gap = children.size() >= 2 ? gap * (n - 1) : 0.0f;
    const float w = std::max(0.0f, (frame.w - total_gap) / n);
    float k = 0;
    for (const auto& child : children) {
        child->frame = {k * (gap + w), 0, w, frame.h};
        ++k;
    }
}

void ButtonGroup::option(std::string label) {
    wire_option(*emplace<ToggleButton>(std::move(label)));
}

void ButtonGroup::wire_option(ToggleButton& child) {
    const int index = static_cast<int>(children.size()) - 1;
    child.selected(index == selected_index);
    // The option may be removed and outlive the group; it selects only while this group is
    // still its parent (a destroyed parent clears its children's parent pointers).
    child.on_activate = [this, index](Widget& option) {
        if (auto* group = dynamic_cast<ButtonGroup*>(option.parent); group == this)
            group->select(index);
    };
}

void ButtonGroup::select(int index) {
    if (children.empty()) return;
    const int last = static_cast<int>(children.size()) - 1;
    const int previous = selected_index;
    selected_index = std::clamp(index, -1, last);
    // A child's on_change may edit the group, or drop the group's last owner.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    const auto copy = children;
    int k = 0;
    for (const auto& child : copy) {
        if (auto* toggle = dynamic_cast<ToggleButton*>(child.get())) {
            toggle->selected(k == selected_index);
        }
        ++k;
    }
    if (selected_index != previous) changed();
}

RadioGroup::RadioGroup(std::vector<std::string> options) : ButtonGroup(std::vector<std::string>{}) {
    for (auto& label : options)
        RadioGroup::option(std::move(label));
}
RadioGroup::~RadioGroup() = default;

void RadioGroup::option(std::string label) {
    wire_option(*emplace<RadioButton>(std::move(label)));
}

NavBar::NavBar(std::vector<std::string> options) : ButtonGroup(std::move(options)) {}
NavBar::~NavBar() = default;

}  // namespace veltrin::ui
