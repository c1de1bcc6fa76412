// Widget: tree maintenance and the generic placement, hit-testing and painting passes.
#include "veltrin/ui/widget.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "snapshot.hpp"
#include "veltrin/ui/scene.hpp"

namespace veltrin::ui {

// Stores the caption; every other field keeps its declared default until the caller or the layout
// sets it.
Widget::Widget(std::string text_) : text(std::move(text_)) {}

Widget::~Widget() {
    // Children kept alive elsewhere must never point at a destroyed parent.
    for (const auto& child : children) {
        if (child) child->parent = nullptr;
    }
}

// A null child is rejected with the same message as a cycle. The walk from this widget up through
// its parents rejects adding the widget itself or any of its ancestors.
void Widget::add(std::shared_ptr<Widget> child) {
    if (!child) throw std::invalid_argument("Widget cycle");
    for (const Widget* w = this; w != nullptr; w = w->parent) {
        if (w == child.get()) throw std::invalid_argument("Widget cycle");
    }
    // Adding a widget that is already a child does nothing, so the list never holds the same child
    // twice.
    if (child->parent == this) return;
    if (child->parent != nullptr) throw std::invalid_argument("Detach widget before reparenting");
    child->parent = this;
    children.push_back(std::move(child));
}

// Clears the scene pointer and the hover and press flags through the whole subtree, so a removed
// branch keeps no per-scene state until place sets the scene again.
void detail::detach_subtree(Widget& widget) {
    widget.scene = nullptr;
    widget.hovered = false;
    widget.pressed = false;
    for (const auto& child : widget.children) {
        if (child) detach_subtree(*child);
    }
}

void Widget::remove(const std::shared_ptr<Widget>& child) {
    const auto it = std::find(children.begin(), children.end(), child);
    // A child that is not in the list, including null, is ignored.
    if (it == children.end() || !child) return;
    const std::shared_ptr<Widget> keep = child;  // may be the last owner
    keep->parent = nullptr;
    children.erase(it);
    // Focus, capture and hover are dropped when they point at the removed widget or anything
    // inside it, since descendant_of also matches the widget itself.
    if (scene != nullptr) {
        Scene& s = *scene;
        if (s.focus() && s.focus()->descendant_of(keep.get())) s.focus(nullptr);
        if (s.capture && s.capture->descendant_of(keep.get())) s.capture.reset();
        if (s.hover && s.hover->descendant_of(keep.get())) s.hover.reset();
    }
    detail::detach_subtree(*keep);
}

void Widget::clear() {
    // Iterates a snapshot because each remove erases from the live list.
    const detail::ChildrenSnapshot copy(children);
    for (const auto& child : copy)
        remove(child);
}

// Walks parent links starting at this widget, so a widget counts as its own descendant; a null
// other never matches.
bool Widget::descendant_of(const Widget* other) const {
    for (const Widget* w = this; w != nullptr; w = w->parent) {
        if (w == other) return true;
    }
    return false;
}

bool Widget::focused() const {
    return scene != nullptr && scene->focus().get() == this;
}

// The callbacks run on copies while the widget is kept alive, so a callback may replace
// itself, clear the widget's callbacks or drop the widget's last owner.
void Widget::activate() {
    if (!enabled || !on_activate) return;
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    const auto callback = on_activate;
    callback(*this);
}

void Widget::changed() {
    if (!on_change) return;
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    const auto callback = on_change;
    callback(*this);
}

// For example, origin (10, 20) and frame (5, 5, 100, 30) give bounds (15, 25, 100, 30), then the
// clip is cut to the incoming rectangle.
void Widget::place(Scene& s, Vec2 origin, Rect incoming) {
    scene = &s;
    layout(s);
    if (!std::isfinite(frame.x) || !std::isfinite(frame.y) || !std::isfinite(frame.w) ||
        !std::isfinite(frame.h) || frame.w < 0 || frame.h < 0)
        throw std::invalid_argument("Invalid widget bounds");
    bounds = {origin.x + frame.x, origin.y + frame.y, frame.w, frame.h};
    clip = bounds.intersect(incoming);
    if (children.empty() || !children_active()) return;
    const Vec2 offset = content_offset();
    // Without clips_children, children get the parent's incoming clip, so they may show outside
    // this widget's bounds.
    const Rect child_clip = clips_children ? clip.intersect(children_clip()) : incoming;
    const Vec2 child_origin{bounds.x + offset.x, bounds.y + offset.y};
    const detail::ChildrenSnapshot copy(children);
    for (const auto& child : copy) {
        // children_active is checked again for each child because placing one may change it;
        // hidden children keep their previous bounds and clip.
        if (child->visible && children_active()) child->place(s, child_origin, child_clip);
    }
}

std::shared_ptr<Widget> Widget::hit(Vec2 p) {
    // A point outside this widget's clip skips all its children, even ones drawn outside it.
    if (!visible || !enabled || !clip.contains(p)) return nullptr;
    if (children_active()) {
        // Children are tried last to first, so the one drawn on top wins; a transparent widget
        // lets the point fall through while its children can still be hit.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (auto found = (*it)->hit(p)) return found;
        }
    }
    if (transparent) return nullptr;
    return shared_from_this();
}

void Widget::draw(PaintContext& context) {
    // A zero-area clip skips the widget and its whole subtree.
    if (!visible || !(clip.w > 0) || !(clip.h > 0)) return;
    context.scene.record_paint(*this);

    Canvas& canvas = context.canvas;
    const Rect saved = canvas.current_clip;
    canvas.clip(clip);
    paint(context);
    canvas.current_clip = saved;

    if (!children.empty() && children_active()) {
        if (clips_children)
            canvas.push_clip(clip.intersect(children_clip()), clip_radius(context.theme));
        const detail::ChildrenSnapshot copy(children);
        for (const auto& child : copy)
            child->draw(context);
        if (clips_children) canvas.pop_clip();
    }

    // The overlay is painted after the children, so it appears above them.
    canvas.clip(clip);
    paint_overlay(context);
    canvas.current_clip = saved;
}

void Widget::surface(PaintContext& context, bool accent, float radius) const {
    // A negative radius selects the theme radius.
    if (radius < 0) radius = context.theme.radius;
    Canvas& canvas = context.canvas;
    canvas.glass(bounds, context.theme, radius);
    if (accent || pressed) {
        canvas.fill(bounds, context.theme.accent, radius);
    } else if (hovered) {
        canvas.fill(bounds, context.theme.hover, radius);
    }
    if (focused()) canvas.stroke(bounds, context.theme.focus, 1.5f, radius);
}

void Widget::centered(PaintContext& context, const std::string& s, Rect area, Color colour,
                      float size, int weight) const {
    if (size <= 0) size = context.theme.font_size;
    const float w = context.canvas.text_width(s, size, weight);
    // The left offset is clamped at zero, so text wider than the area starts at its left edge; a
    // 40-wide text in a 100-wide area starts 30 in.
    context.canvas.text(s,
                        {area.x + std::max(0.0f, (area.w - w) / 2), area.y + (area.h - size) / 2},
                        size, colour, weight);
}

}  // namespace veltrin::ui
