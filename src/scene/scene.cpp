// Scene: dispatch, focus, overlays, notices and the frame.
//
// Sections:
//   [dispatch]  receiver chains and bubbling, pointer targets
//   [focus]     focus changes, traversal order, lookup
//   [overlays]  show / close, notices
//   [frame]     the fourteen steps of a frame and the event synthesis
#include "veltrin/ui/scene.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "snapshot.hpp"
#include "veltrin/ui/containers.hpp"
#include "veltrin/ui/dialogs.hpp"
#include "veltrin/ui/display.hpp"
#include "veltrin/ui/menus.hpp"
#include "veltrin/ui/text_field.hpp"

namespace veltrin::ui {

namespace {

// Clamps into [lo, max(hi, lo)]; NaN becomes lo.
float clamp_or_low(float v, float lo, float hi) {
    if (!(v >= lo)) return lo;
    return std::min(v, std::max(hi, lo));
}

}  // namespace

Scene::Scene() : root_(std::make_shared<Panel>()) {
    root_->inset = 0;
    root_->glass = false;
    root_->scene = this;
}

Scene::~Scene() {
    // Widgets hold plain pointers to their scene; none may outlive it pointing here.
    if (root_) detail::detach_subtree(*root_);
    for (const Overlay& o : overlays) {
        if (o.widget) detail::detach_subtree(*o.widget);
    }
    for (const Notice& n : notices) {
        if (n.widget) detail::detach_subtree(*n.widget);
    }
}

// ---------------------------------------------------------------------------------------
// [dispatch]

bool Scene::dispatch(std::shared_ptr<Widget> target, Event event, bool bubble) {
    if (!target) return false;
    if (!bubble) {
        event.input = input;
        target->event(event);
        return event.handled;
    }
    // Owning references to the whole chain keep every receiver alive even if a handler
    // removes it from the tree mid-dispatch.
    std::vector<std::shared_ptr<Widget>> chain;
    chain.reserve(16);
    chain.push_back(target);
    for (Widget* w = target->parent; w != nullptr; w = w->parent)
        chain.push_back(w->shared_from_this());
    for (const auto& receiver : chain) {
        event.input = input;
        receiver->event(event);
        if (event.handled) break;
    }
    return event.handled;
}

std::shared_ptr<Widget> Scene::pointer_target(Vec2 point) const {
    for (auto it = overlays.rbegin(); it != overlays.rend(); ++it) {
        if (auto found = it->widget->hit(point)) return found;
        if (it->modal || it->popup) return nullptr;
    }
    return root_->hit(point);
}

// ---------------------------------------------------------------------------------------
// [focus]

void Scene::focus(std::shared_ptr<Widget> widget) {
    if (widget && (!widget->enabled || !widget->visible || !widget->focusable)) return;
    if (widget == focus_) return;
    // The composition belongs to the field that showed it: leaving that field drops it, so
    // that nothing of it lands in the next field.
    if (focus_ && focus_->text_input() && composition_shown()) cancel_composition();
    std::shared_ptr<Widget> old = std::move(focus_);
    focus_ = widget;
    if (old) {
        Event out;
        out.kind = Event::Kind::focus_out;
        dispatch(old, std::move(out), false);
    }
    if (!widget) return;
    Event in;
    in.kind = Event::Kind::focus_in;
    dispatch(widget, std::move(in), false);
    // Keyboard focus is always scrolled into view, nearest scroll pane first.
    for (Widget* w = widget->parent; w != nullptr; w = w->parent) {
        if (auto* pane = dynamic_cast<ScrollPane*>(w)) pane->reveal(*widget);
    }
}

namespace {

// Index of the last overlay that confines keyboard traversal, or -1.
std::ptrdiff_t blocking_overlay(const std::vector<Scene::Overlay>& overlays) {
    for (std::ptrdiff_t i = std::ssize(overlays) - 1; i >= 0; --i) {
        const Scene::Overlay& o = overlays[static_cast<std::size_t>(i)];
        if (o.modal || (o.popup && !o.keep_focus)) return i;
    }
    return -1;
}

}  // namespace

std::vector<std::shared_ptr<Widget>> Scene::focus_order() const {
    std::vector<std::shared_ptr<Widget>> out;
    const std::ptrdiff_t blocking = blocking_overlay(overlays);
    if (blocking < 0) collect_focus(root_, out);
    for (std::size_t i = blocking < 0 ? 0 : static_cast<std::size_t>(blocking); i < overlays.size();
         ++i)
        collect_focus(overlays[i].widget, out);
    return out;
}

void Scene::collect_focus(const std::shared_ptr<Widget>& from,
                          std::vector<std::shared_ptr<Widget>>& out) const {
    if (!from || !from->visible || !from->enabled) return;
    if (from->focusable) out.push_back(from);
    if (!from->children_active()) return;
    for (const auto& child : from->children)
        collect_focus(child, out);
}

// Same answer as searching focus_order(), without building it: walk up to the top of the
// widget's tree and check every step that collect_focus would take on the way down.
bool Scene::in_focus_order(const Widget& widget) const {
    if (!widget.focusable) return false;
    const Widget* top = &widget;
    for (const Widget* w = &widget; w != nullptr; w = w->parent) {
        if (!w->visible || !w->enabled) return false;
        if (w != &widget && !w->children_active()) return false;
        top = w;
    }
    const std::ptrdiff_t blocking = blocking_overlay(overlays);
    if (blocking < 0 && top == root_.get()) return true;
    for (std::size_t i = blocking < 0 ? 0 : static_cast<std::size_t>(blocking); i < overlays.size();
         ++i) {
        if (overlays[i].widget.get() == top) return true;
    }
    return false;
}

namespace {

std::shared_ptr<Widget> find_in(const std::shared_ptr<Widget>& w, const std::string& id) {
    if (!w) return nullptr;
    if (w->id == id) return w;
    for (const auto& child : w->children) {
        if (auto found = find_in(child, id)) return found;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<Widget> Scene::find(const std::string& id) const {
    if (auto found = find_in(root_, id)) return found;
    for (const Overlay& o : overlays) {
        if (auto found = find_in(o.widget, id)) return found;
    }
    return nullptr;
}

bool Scene::wants_text_input() const {
    return focus_ && focus_->text_input();
}

bool Scene::composition_shown() const {
    return !input.composition.empty() && !composition_dropped_;
}

void Scene::cancel_composition() {
    if (!composition_shown()) return;
    composition_dropped_ = true;
    if (on_composition_cancel) {
        const std::function<void()> callback = on_composition_cancel;
        callback();
    }
}

// ---------------------------------------------------------------------------------------
// [overlays]

void Scene::layout(float width, float height) {
    viewport = {std::isnan(width) ? 1.0f : std::max(width, 1.0f),
                std::isnan(height) ? 1.0f : std::max(height, 1.0f)};
    const Rect all{0, 0, viewport.x, viewport.y};
    root_->frame = all;
    root_->place(*this, {0, 0}, all);
    if (!overlays.empty()) {
        const auto copy = overlays;
        for (const Overlay& o : copy)
            o.widget->place(*this, {0, 0}, all);
    }
    if (!notices.empty()) {
        const auto copy = notices;
        for (const Notice& n : copy)
            n.widget->place(*this, {0, 0}, all);
    }
}

void Scene::tick_tree(const std::shared_ptr<Widget>& widget) {
    if (!widget || !widget->visible) return;
    widget->tick(*this);
    if (widget->children.empty()) return;
    const detail::ChildrenSnapshot copy(widget->children);
    for (const auto& child : copy) {
        if (widget->children_active()) tick_tree(child);
    }
}

void Scene::show(std::shared_ptr<Widget> widget, bool modal, bool popup, Vec2 position,
                 bool keep_focus) {
    if (!widget || widget->parent != nullptr)
        throw std::invalid_argument("Overlay must be unattached");
    close(widget.get());
    if (popup && !overlays.empty() && overlays.back().popup) close(overlays.back().widget.get());

    Rect& f = widget->frame;
    f.x = position.x < 0 ? (viewport.x - f.w) / 2 : position.x;
    f.y = position.y < 0 ? (viewport.y - f.h) / 2 : position.y;
    f.x = clamp_or_low(f.x, 0, viewport.x - f.w);
    f.y = clamp_or_low(f.y, 0, viewport.y - f.h);

    widget->visible = true;
    overlays.push_back({widget, focus_, modal, popup, keep_focus});
    widget->place(*this, {0, 0}, {0, 0, viewport.x, viewport.y});
    if (capture) {
        capture->pressed = false;
        capture.reset();
    }
    if (!keep_focus) {
        std::vector<std::shared_ptr<Widget>> candidates;
        collect_focus(widget, candidates);
        focus(candidates.empty() ? nullptr : candidates.front());
    }
}

void Scene::close(const Widget* widget) {
    const auto it = std::find_if(overlays.begin(), overlays.end(),
                                 [widget](const Overlay& o) { return o.widget.get() == widget; });
    if (it == overlays.end()) return;
    const Overlay closed = *it;  // owns the widget until the end of this call
    const bool focus_inside = focus_ && focus_->descendant_of(closed.widget.get());
    overlays.erase(it);
    if (focus_inside) {
        focus(closed.previous_focus);
        // A previous focus that can no longer take focus must not leave the keyboard on a
        // widget that is no longer shown.
        if (focus_ && focus_->descendant_of(closed.widget.get())) focus(nullptr);
    }
    if (capture) {
        capture->pressed = false;
        capture.reset();
    }
    if (hover && hover->descendant_of(closed.widget.get())) hover.reset();
    detail::detach_subtree(*closed.widget);
}

void Scene::close_top() {
    if (!overlays.empty()) close(overlays.back().widget.get());
}

void Scene::notify(std::shared_ptr<Notification> notification, double seconds) {
    if (!notification) return;
    const float w = viewport.x;
    // Narrow viewports shrink the notice instead of pushing it off-screen (and never give it
    // a negative width, which would make the next layout fail).
    const float width = std::max(0.0f, std::min(w - 32, 360.0f));
    const float n = static_cast<float>(notices.size());
    notification->frame = {w - width - 16, 16 + 94 * n, width, 84};
    const double lifetime = seconds > 0.1 ? seconds : 0.1;  // NaN counts as 0.1
    notices.push_back({std::move(notification), time + lifetime});
}

void Scene::record_paint(const Widget& widget) {
    const char* name = widget.class_name();
    if (seen_class_names_.insert(name).second) {
        painted_kinds.insert(widget.kind());
        painted_classes.emplace(name);
    }
}

// ---------------------------------------------------------------------------------------
// [frame]
//
// Event synthesis, in frame order (one Input snapshot per frame):
//
//   input                  receiver                     event      bubbles  notes
//   cancel                 -                            -          -        capture and focus
//   dropped,
//                                                                           next release suppressed
//   pointer_pressed        outside top popup            -          -        popup closed, click
//   consumed pointer_pressed        pointer target               press      yes      becomes
//   capture; focus;
//                                                                           clicks 2 within 0.4 s /
//                                                                           5 px
//   pointer_down+capture   capture                      move       yes
//   (no press/release)     pointer target               move       no       hover move
//   pointer_released       former capture               release    yes      unless suppressed
//   secondary_released     nearest context_menu owner   -          -        menu opened at the
//   pointer wheel != 0             pointer target               wheel      yes key / key flags
//   focus                        key        yes      Ctrl+K palette, Tab traversal,
//                                                                           unhandled Escape closes
//                                                                           top
//   edit flags only        focus                        key (0)    yes
//   copy/cut/undo/redo/select_all text / paste           focus                        text       no
//   typed text then pasted text

void Scene::handle_pointer(const std::shared_ptr<Widget>& target_in) {
    std::shared_ptr<Widget> target = target_in;
    const Vec2 pointer = input.pointer;

    if (input.cancel) {
        if (capture) capture->pressed = false;
        capture.reset();
        focus(nullptr);
        suppress_release = true;
    }

    if (input.pointer_pressed) {
        suppress_release = false;
        if (!overlays.empty() && overlays.back().popup &&
            !overlays.back().widget->bounds.contains(pointer)) {
            close(overlays.back().widget.get());
            suppress_release = true;
            target.reset();
        } else if (target) {
            capture = target;
            target->pressed = true;
            if (target->focusable) {
                focus(target);
            } else if (overlays.empty()) {
                focus(nullptr);
            }
            const float dx = pointer.x - last_press_position.x;
            const float dy = pointer.y - last_press_position.y;
            const bool repeat = target.get() == last_press_target &&
                                time - last_press_time < kDoubleClickSeconds &&
                                std::sqrt(dx * dx + dy * dy) < kDoubleClickDistance;
            last_press_time = time;
            last_press_position = pointer;
            last_press_target = target.get();
            Event e;
            e.kind = Event::Kind::press;
            e.position = pointer;
            e.clicks = repeat ? 2 : 1;
            dispatch(target, std::move(e), true);
        }
    }

    if (capture && input.pointer_down) {
        Event e;
        e.kind = Event::Kind::move;
        e.position = pointer;
        dispatch(capture, std::move(e), true);
    } else if (target && !input.pointer_pressed && !input.pointer_released) {
        Event e;
        e.kind = Event::Kind::move;
        e.position = pointer;
        dispatch(target, std::move(e), false);
    }

    if (input.pointer_released) {
        std::shared_ptr<Widget> released = std::move(capture);
        capture.reset();
        if (released) released->pressed = false;
        if (!suppress_release && released) {
            Event e;
            e.kind = Event::Kind::release;
            e.position = pointer;
            dispatch(released, std::move(e), true);
        }
        suppress_release = false;
    }

    if (input.secondary_released && target) {
        for (Widget* w = target.get(); w != nullptr; w = w->parent) {
            if (w->context_menu) {
                const std::shared_ptr<PopupMenu> menu = w->context_menu;
                menu->open(*this, pointer, false);
                break;
            }
        }
    }

    if (input.wheel != 0 && target) {
        Event e;
        e.kind = Event::Kind::wheel;
        e.position = pointer;
        e.wheel = input.wheel;
        dispatch(target, std::move(e), true);
    }
}

void Scene::handle_keys() {
    int key = input.key;
    if (key == 0) {
        struct Flag {
            bool set;
            int code;
        };
        const Flag flags[] = {
            {input.backspace, 8}, {input.tab, 9},      {input.enter, 13},     {input.escape, 27},
            {input.space, 32},    {input.page_up, 33}, {input.page_down, 34}, {input.end, 35},
            {input.home, 36},     {input.left, 37},    {input.up, 38},        {input.right, 39},
            {input.down, 40},     {input.del, 46},
        };
        for (const Flag& f : flags) {
            if (f.set) {
                key = f.code;
                break;
            }
        }
    }

    bool consumed = false;
    if (key == 75 && input.ctrl && palette) {
        const std::shared_ptr<CommandPalette> p = palette;
        p->open(*this);
        consumed = true;
    } else if (key == keys::tab || input.tab) {
        consumed = true;
        const auto order = focus_order();
        if (!order.empty()) {
            const auto n = static_cast<std::ptrdiff_t>(order.size());
            const auto it = std::find(order.begin(), order.end(), focus_);
            std::ptrdiff_t next;
            if (it == order.end()) {
                next = input.shift ? n - 1 : 0;
            } else {
                const std::ptrdiff_t i = it - order.begin();
                next = input.shift ? (i - 1 + n) % n : (i + 1) % n;
            }
            focus(order[static_cast<std::size_t>(next)]);
        }
    }

    bool handled = false;
    if (!consumed && key != 0) {
        Event e;
        e.kind = Event::Kind::key;
        e.key = key;
        handled = dispatch(focus_, std::move(e), true);
    } else if (input.copy || input.cut || input.undo || input.redo || input.select_all) {
        Event e;
        e.kind = Event::Kind::key;
        e.key = 0;
        dispatch(focus_, std::move(e), true);
    }
    if (key == keys::escape && !consumed && !handled) close_top();

    if (!input.text.empty() || !input.paste.empty()) {
        Event e;
        e.kind = Event::Kind::text;
        e.text.reserve(input.text.size() + input.paste.size());
        e.text = input.text;
        e.text += input.paste;
        dispatch(focus_, std::move(e), false);
    }
}

namespace {

// next_change's margin past the tooltip delay (see there).
constexpr double kTooltipSlack = 0.001;

// The earlier of two times; a NaN (from a widget's arithmetic) never wins.
double earliest(double a, double b) {
    return b < a ? b : a;
}

// What Widget::draw paints: visible widgets with a visible clip, and the children only
// while the widget keeps them active.
double subtree_next_change(const Widget& widget, double now) {
    if (!widget.visible || !(widget.clip.w > 0) || !(widget.clip.h > 0)) {
        return std::numeric_limits<double>::infinity();
    }
    double due = earliest(std::numeric_limits<double>::infinity(), widget.next_change(now));
    if (widget.children_active()) {
        for (const auto& child : widget.children)
            due = earliest(due, subtree_next_change(*child, now));
    }
    return due;
}

}  // namespace

double Scene::next_change() const {
    double due = subtree_next_change(*root_, time);
    for (const Overlay& o : overlays)
        due = earliest(due, subtree_next_change(*o.widget, time));
    for (const Notice& n : notices) {
        due = earliest(due, n.expires);
        if (n.widget) due = earliest(due, subtree_next_change(*n.widget, time));
    }
    // The tooltip appears on the first frame strictly later than the delay; a millisecond
    // past it keeps rounding in the subtraction from landing on the delay itself.
    if (hover && !hover->tooltip.empty() && overlays.empty() &&
        !(time - hover_since > kTooltipDelay)) {
        due = earliest(due, hover_since + kTooltipDelay + kTooltipSlack);
    }
    return due;
}

void Scene::paint_tooltip(PaintContext& context) {
    if (!hover || hover->tooltip.empty() || !overlays.empty() ||
        !(time - hover_since > kTooltipDelay))
        return;
    auto tip = std::make_shared<Tooltip>(hover->tooltip);
    const float x = clamp_or_low(input.pointer.x + 14, 0, viewport.x - 260);
    const float y = clamp_or_low(input.pointer.y + 22, 0, viewport.y - 38);
    tip->frame = {x, y, 260, 34};
    tip->place(*this, {0, 0}, {0, 0, viewport.x, viewport.y});
    context.canvas.backdrop();
    tip->draw(context);
    tip->scene = nullptr;
}

void Scene::frame(Canvas& target_canvas, const Input& frame_input, double frame_time) {
    // Canvas::begin accepts no side below 1, so a zero side means a canvas never begun: it
    // would have no theme, no clip and no size to lay the tree out in.
    if (!(target_canvas.width >= 1) || !(target_canvas.height >= 1))
        throw std::logic_error("Scene::frame requires Canvas::begin()");
    // 1. The canvas is borrowed for this frame only, also when a step throws.
    struct CanvasLease {
        Scene& scene;
        ~CanvasLease() { scene.canvas = nullptr; }
    } lease{*this};
    canvas = &target_canvas;
    input = frame_input;
    time = frame_time;
    // A composition the scene dropped stays dropped until it ends; should the platform commit
    // it all the same, the commit is discarded rather than typed into whatever has the focus.
    if (composition_dropped_ && (input.composition_ended || input.composition.empty())) {
        if (input.composition_ended) input.text.clear();
        composition_dropped_ = false;
    }

    // 2. Expire notices (order of the rest kept).
    if (!notices.empty()) {
        std::erase_if(notices, [this](const Notice& n) {
            if (n.expires > time) return false;
            if (n.widget) detail::detach_subtree(*n.widget);
            return true;
        });
    }

    // 3. Tick the tree, then the overlays bottom first.
    tick_tree(root_);
    if (!overlays.empty()) {
        const auto copy = overlays;
        for (const Overlay& o : copy)
            tick_tree(o.widget);
    }

    // 4-5. Lay out, then drop a focus that can no longer be reached by the keyboard.
    layout(target_canvas.width, target_canvas.height);
    if (focus_ && !in_focus_order(*focus_)) focus(nullptr);

    // 6-7. Pointer target and hover.
    const std::shared_ptr<Widget> target = pointer_target(input.pointer);
    if (target != hover) {
        if (hover) hover->hovered = false;
        hover = target;
        hover_since = time;
        if (target) target->hovered = true;
    }

    // 8. Input.
    handle_pointer(target);
    handle_keys();

    // 9-10. Place what the handlers changed, then paint the tree.
    layout(target_canvas.width, target_canvas.height);
    PaintContext context{target_canvas, *this, theme, time};
    root_->draw(context);

    // 11. Overlays, each over a backdrop of everything below (modal ones over a veil).
    if (!overlays.empty()) {
        const auto copy = overlays;
        for (const Overlay& o : copy) {
            if (o.modal) target_canvas.fill({0, 0, viewport.x, viewport.y}, kModalVeil, 0);
            target_canvas.backdrop();
            o.widget->draw(context);
        }
    }

    // 12. Notices, oldest first.
    if (!notices.empty()) {
        const auto copy = notices;
        for (const Notice& n : copy)
            n.widget->draw(context);
    }

    // 13. Hover tooltip.
    paint_tooltip(context);

    // 14. Where the platform's input method opens its windows, measured with this frame's canvas.
    const auto* field = dynamic_cast<const TextField*>(focus_.get());
    text_input_rect_ = field != nullptr && field->text_input() ? field->caret_rect() : Rect{};
}

}  // namespace veltrin::ui
