// Widget: the base of every native control and the node of the retained tree.
//
// Ownership: widgets are always held by std::shared_ptr. A parent owns its children;
// `parent` and `scene` are plain back pointers kept by the tree. Passes over children
// (placement, ticking, drawing, clearing) iterate over copies, so callbacks may change the
// tree while a pass runs.
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "veltrin/ui/canvas.hpp"
#include "veltrin/ui/control_kind.hpp"
#include "veltrin/ui/core.hpp"
#include "veltrin/ui/input.hpp"

namespace veltrin::ui {

class Scene;
class PopupMenu;

class Widget : public std::enable_shared_from_this<Widget> {
  public:
    Rect frame{0, 0, 160, 36};  // relative to the parent's content origin
    std::string id;
    std::string text;
    std::string tooltip;
    bool visible = true;
    bool enabled = true;
    bool focusable = false;
    bool clips_children = false;
    bool transparent = false;  // never the hit result itself; children still are
    std::function<void(Widget&)> on_activate;
    std::function<void(Widget&)> on_change;
    std::shared_ptr<PopupMenu> context_menu;
    std::vector<std::shared_ptr<Widget>> children;  // paint order, first is bottom-most
    Widget* parent = nullptr;
    Scene* scene = nullptr;
    Rect bounds{};  // absolute, computed by place()
    Rect clip{};    // visible part of bounds
    bool hovered = false;
    bool pressed = false;

    explicit Widget(std::string text = {});
    virtual ~Widget();

    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    virtual ControlKind kind() const { return ControlKind::Widget; }
    virtual const char* class_name() const { return "Widget"; }
    virtual void event(Event&) {}
    virtual void layout(Scene&) {}
    virtual void tick(Scene&) {}
    virtual void paint(PaintContext&) {}
    virtual void paint_overlay(PaintContext&) {}
    virtual bool text_input() const { return false; }
    virtual bool children_active() const { return true; }
    virtual Vec2 content_offset() const { return {0, 0}; }
    virtual Rect children_clip() const { return bounds; }
    virtual std::shared_ptr<Widget> hit(Vec2 p);
    virtual float clip_radius(const Theme&) const { return 0; }
    // The earliest frame time after `now` at which this widget alone (not its children) would
    // paint differently with no input: a caret blink edge, the next animation step (`now`
    // itself while it animates continuously), a background result due. Infinity when nothing
    // changes by time. Scene::next_change combines these for an idle frame loop.
    virtual double next_change([[maybe_unused]] double now) const {
        return std::numeric_limits<double>::infinity();
    }

    template <class T, class... Args>
    std::shared_ptr<T> emplace(Args&&... args) {
        auto child = std::make_shared<T>(std::forward<Args>(args)...);
        add(child);
        return child;
    }

    // Throws "Widget cycle" for null, self or an ancestor, and "Detach widget before
    // reparenting" for a child of another parent. Adding an existing child does nothing.
    void add(std::shared_ptr<Widget> child);
    void remove(const std::shared_ptr<Widget>& child);
    void clear();
    bool descendant_of(const Widget* other) const;
    bool focused() const;
    void activate();
    void changed();
    void place(Scene& scene, Vec2 origin, Rect clip);
    void draw(PaintContext& context);
    // Standard control surface: glass, accent/pressed or hover fill, focus ring.
    // A negative radius means the theme's radius.
    void surface(PaintContext& context, bool accent, float radius) const;
    // Text centred in `area`; a size of 0 or less means the theme's font_size.
    void centered(PaintContext& context, const std::string& text, Rect area, Color colour,
                  float size, int weight) const;
};

namespace detail {
// Clears `scene`, `hovered` and `pressed` over a whole subtree (the widget first).
void detach_subtree(Widget& widget);
}  // namespace detail

}  // namespace veltrin::ui
