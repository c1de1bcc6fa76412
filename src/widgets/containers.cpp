// Containers: GroupBox, Card, TabPage, Tabs, Accordion, SplitPane, ScrollPane, ToolBar,
// MenuBar (in that order).
#include "veltrin/ui/containers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "veltrin/ui/scene.hpp"

#include "detail.hpp"

namespace veltrin::ui {

namespace {

// Non-finite gives 0, then clamped into [lo, hi].
float clamp_finite(float v, float lo, float hi) {
    // Without this step a NaN would pass through std::clamp unchanged, since both of its
    // comparisons are false; mapping it to 0 first means, for example, ratio(NaN) becomes 0.
    if (!std::isfinite(v)) v = 0;
    return std::clamp(v, lo, hi);
}

}  // namespace

// [SECTION] GroupBox

GroupBox::GroupBox(std::string title) : Panel(std::move(title)) {}
GroupBox::~GroupBox() = default;

void GroupBox::paint(PaintContext& context) {
    Panel::paint(context);
    // The title is drawn at the top-left inset corner, above whatever Panel::paint has already
    // drawn.
    context.canvas.text(text, {bounds.x + inset, bounds.y + inset}, 15, context.theme.text, 600);
}

// [SECTION] Card

Card::Card(std::string title) : Panel(std::move(title)) {}
Card::~Card() = default;

void Card::paint(PaintContext& context) {
    Panel::paint(context);
    const Theme& theme = context.theme;
    context.canvas.text(text, {bounds.x + inset, bounds.y + inset}, 17, theme.text, 600);
    // The subtitle line sits 28 units below the title and is skipped when empty, so a card without
    // one shows only its title.
    if (!subtitle.empty())
        context.canvas.text(subtitle, {bounds.x + inset, bounds.y + inset + 28}, 12,
                            theme.text_disabled, 400);
}

// [SECTION] TabPage

TabPage::TabPage(std::string title) : Panel(std::move(title)) {
    glass = false;
}
TabPage::~TabPage() = default;

// [SECTION] Tabs

Tabs::Tabs() : Panel() {
    // There is no inset because layout() gives every page the full width below the tab strip
    // itself.
    inset = 0;
    spacing = 10;
    glass = false;
    frame = {0, 0, 320, 220};
    focusable = true;
}
Tabs::~Tabs() = default;

void Tabs::show_selected_page() {
    // Only the page whose index equals `selected` stays visible; an out-of-range `selected` hides
    // every page.
    for (std::size_t k = 0; k < children.size(); ++k)
        children[k]->visible = static_cast<std::int32_t>(k) == selected;
}

void Tabs::select(int index) {
    // With no pages, `selected` is reset to 0 without firing changed().
    if (children.empty()) {
        selected = 0;
        return;
    }
    const int last = static_cast<int>(children.size()) - 1;
    // The index is clamped to the existing pages: with 5 pages, select(9) selects 4 and select(-3)
    // selects 0.
    const int clamped = std::clamp(index, 0, last);
    if (clamped != selected) {
        selected = clamped;
        changed();
    }
    // This runs even when the selection is unchanged, so visibility is resynced after `selected`
    // was written directly.
    show_selected_page();
}

void Tabs::layout(Scene&) {
    // This re-clamps a `selected` that may have been set out of range since the last layout.
    select(selected);
    // All pages share one rectangle below kPageTop, in local coordinates; a frame shorter than
    // kPageTop gives them zero height.
    const Rect page{0, kPageTop, frame.w, std::max(0.0f, frame.h - kPageTop)};
    for (const auto& child : children)
        child->frame = page;
}

void Tabs::paint(PaintContext& context) {
    const Theme& theme = context.theme;
    const Rect& b = bounds;
    context.canvas.glass({b.x, b.y, b.w, kStripHeight}, theme, theme.radius);
    if (children.empty()) return;
    // The tabs split the width equally, for example 300 wide with 3 pages gives 100 per tab.
    const float tw = b.w / static_cast<float>(children.size());
    for (std::size_t k = 0; k < children.size(); ++k) {
        const bool is_selected = static_cast<std::int32_t>(k) == selected;
        const float tx = b.x + static_cast<float>(k) * tw;
        // The accent highlight is inset by 4 on each side, and its width is clamped so a very
        // narrow tab never gets a negative rectangle.
        if (is_selected)
            context.canvas.fill({tx + 4, b.y + 4, std::max(0.0f, tw - 8), 32}, theme.accent,
                                theme.radius);
        centered(context, children[k]->text, {tx, b.y, tw, kStripHeight},
                 is_selected ? theme.text_on_accent : theme.text, 13, 400);
    }
}

void Tabs::event(Event& e) {
    // Only a release inside the strip selects a page; releases over the page area fall through
    // unhandled.
    if (e.kind == Event::Kind::release && bounds.contains(e.position) &&
        e.position.y < bounds.y + kStripHeight) {
        if (children.empty()) {
            selected = 0;
        } else {
            const float tw = bounds.w / static_cast<float>(children.size());
            // This gives the tab index as a fraction: 250 units from the left edge with tw = 100
            // gives 2.5, which the cast truncates to tab 2.
            const float at = (e.position.x - bounds.x) / tw;
            const int last = static_cast<int>(children.size()) - 1;
            // Clamp in floating point first: a huge quotient must not overflow the cast.
            select(static_cast<int>(std::clamp(at, 0.0f, static_cast<float>(last))));
        }
        e.handled = true;
    } else if (e.kind == Event::Kind::key && (e.key == keys::left || e.key == keys::right)) {
        // `selected` is public and may hold any value until the next layout: step in 64 bits
        // so that the extremes cannot overflow, then let select() clamp.
        const std::int64_t next = std::int64_t{selected} + (e.key == keys::left ? -1 : 1);
        select(static_cast<int>(
            std::clamp<std::int64_t>(next, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max())));
        e.handled = true;
    }
}

// [SECTION] Accordion

Accordion::Accordion(std::string title) : Panel(std::move(title)) {
    frame = {0, 0, 320, 180};
    focusable = true;
}
Accordion::~Accordion() = default;

void Accordion::expanded(bool on) {
    // Because a repeated call does nothing, collapsing twice cannot overwrite the saved height
    // with the header height.
    if (on == expanded_) return;
    if (on) {
        frame.h = expanded_height;
    } else {
        // Collapsing remembers the current height so that expanding restores it; for example 180
        // becomes kHeaderHeight and then 180 again.
        expanded_height = frame.h;
        frame.h = kHeaderHeight;
    }
    expanded_ = on;
    changed();
}

void Accordion::event(Event& e) {
    const bool header_release = e.kind == Event::Kind::release && bounds.contains(e.position) &&
                                e.position.y < bounds.y + kHeaderHeight;
    const bool toggle_key =
        e.kind == Event::Kind::key && (e.key == keys::space || e.key == keys::enter);
    // The accordion toggles on a release over its header or on Space or Enter; every other event
    // is left for the parent.
    if (!header_release && !toggle_key) return;
    expanded(!expanded_);
    e.handled = true;
}

void Accordion::paint(PaintContext& context) {
    Panel::paint(context);
    // The header string is rebuilt on every paint, with a minus glyph when expanded and "+" when
    // collapsed.
    header_.assign(expanded_ ? "\u2212  " : "+  ");
    header_ += text;
    context.canvas.text(header_, {bounds.x + 14, bounds.y + 12}, 14, context.theme.text, 600);
}

// [SECTION] SplitPane

SplitPane::SplitPane() : Panel() {
    inset = 0;
    spacing = 10;
    glass = false;
    frame = {0, 0, 400, 200};
}
SplitPane::~SplitPane() = default;

void SplitPane::ratio(float r) {
    // Out-of-range values pin to the nearest end, non-finite values become 0, and changed() fires
    // only on a real change.
    r = clamp_finite(r, 0, 1);
    if (r == ratio_) return;
    ratio_ = r;
    changed();
}

void SplitPane::layout(Scene&) {
    // With fewer than two children the frames are left as they are; children after the second are
    // never positioned.
    if (children.size() < 2) return;
    const float total = vertical ? frame.h : frame.w;
    // The divider is centred on ratio_ * total: with total 400 and ratio 0.5 the first pane ends
    // kDivider/2 before 200, and the second starts kDivider/2 after it.
    const float first = std::max(0.0f, ratio_ * total - kDivider / 2);
    const float second = std::max(0.0f, total - first - kDivider);
    if (vertical) {
        children[0]->frame = {0, 0, frame.w, first};
        children[1]->frame = {0, first + kDivider, frame.w, second};
    } else {
        children[0]->frame = {0, 0, first, frame.h};
        children[1]->frame = {first + kDivider, 0, second, frame.h};
    }
}

bool SplitPane::on_divider(Vec2 p) const {
    const float along = vertical ? p.y - bounds.y : p.x - bounds.x;
    const float size = vertical ? bounds.h : bounds.w;
    // This tests against the on-screen bounds, within kGrabDistance on either side of the
    // divider's centre line.
    return std::fabs(along - ratio_ * size) < kGrabDistance;
}

std::shared_ptr<Widget> SplitPane::hit(Vec2 p) {
    // A point near the divider is claimed by the pane itself before any child can take it, so a
    // drag can start there.
    if (visible && enabled && clip.contains(p) && on_divider(p)) return shared_from_this();
    return Widget::hit(p);
}

void SplitPane::event(Event& e) {
    switch (e.kind) {
        case Event::Kind::press:
            // Presses bubble up from the panes' children and from empty pane area; only a
            // press on the divider starts a drag, otherwise the first move would jump the
            // divider to the pointer.
            if (!on_divider(e.position)) return;
            dragging = true;
            e.handled = true;
            break;
        case Event::Kind::move: {
            if (!dragging) return;
            const float size = vertical ? bounds.h : bounds.w;
            // A zero-size pane skips the division; ratio() pins drags past either end to 0 or 1.
            if (size > 0) {
                const float along = vertical ? e.position.y - bounds.y : e.position.x - bounds.x;
                ratio(along / size);
            }
            e.handled = true;
            break;
        }
        case Event::Kind::release:
            // Every release ends a drag and is marked handled, even when no drag was in progress.
            dragging = false;
            e.handled = true;
            break;
        default:
            break;
    }
}

void SplitPane::paint_overlay(PaintContext& context) {
    const Rect& b = bounds;
    const Rect divider = vertical ? Rect{b.x, b.y + b.h * ratio_ - 4, b.w, kDivider}
                                  : Rect{b.x + b.w * ratio_ - 4, b.y, kDivider, b.h};
    const Theme& theme = context.theme;
    // The divider is highlighted with the accent colour while hovered or dragged.
    context.canvas.fill(divider, hovered || dragging ? theme.accent : theme.separator, 4);
}

// [SECTION] ScrollPane

ScrollPane::ScrollPane() : Panel() {
    inset = 10;
    spacing = 10;
    glass = true;
    frame = {0, 0, 300, 180};
}
ScrollPane::~ScrollPane() = default;

float ScrollPane::max_scroll() const {
    // For example, content 500 high in a 180-high pane gives 320, and content shorter than the
    // pane gives 0.
    return std::max(0.0f, content_height - frame.h);
}

void ScrollPane::scroll(float y) {
    y = detail::clamp_scroll(y, max_scroll());
    if (y == scroll_) return;
    scroll_ = y;
    changed();
}

void ScrollPane::layout(Scene& scene) {
    // Panel::layout places the children first, and the content height is then measured from their
    // resulting frames.
    Panel::layout(scene);
    bool any = false;
    float bottom = 0;
    for (const auto& child : children) {
        if (!child->visible) continue;
        const float edge = child->frame.y + child->frame.h + inset;
        // Content height is the lowest visible bottom edge plus the inset; with no visible child
        // it stays 0.
        bottom = any ? std::max(bottom, edge) : edge;
        any = true;
    }
    content_height = bottom;
    // Re-clamping here pulls the offset back when the content has shrunk below the current scroll.
    scroll(scroll_);
}

Rect ScrollPane::children_clip() const {
    // When scrollable, kBarStrip is reserved on the right so children never draw under the bar.
    const float k = scrollable() ? kBarStrip : 2;
    return {bounds.x + 1, bounds.y + 1, std::max(0.0f, bounds.w - k), std::max(0.0f, bounds.h - 2)};
}

Rect ScrollPane::thumb() const {
    const float view = frame.h;
    const float track = std::max(0.0f, bounds.h - 8);
    const float whole = std::max(content_height, view);
    // This is the visible fraction: view 180 over content 540 gives one third, so a 172-unit track
    // gets a 57-unit thumb unless kMinThumb is larger.
    const float share = whole > 0 ? view / whole : 1;
    const float height = detail::scroll_thumb_length(track, share, kMinThumb);
    float y = bounds.y + 4;
    // The thumb moves in proportion to scroll_ over the scroll range, and the division only runs
    // when scrollable().
    if (scrollable()) y += (track - height) * scroll_ / (content_height - view);
    return {bounds.x + bounds.w - 10, y, 6, height};
}

std::shared_ptr<Widget> ScrollPane::hit(Vec2 p) {
    // Points in the bar strip go to the pane, not to the children underneath.
    if (visible && enabled && clip.contains(p) && scrollable() &&
        p.x > bounds.x + bounds.w - kBarStrip)
        return shared_from_this();
    return Widget::hit(p);
}

void ScrollPane::drag_to(float pointer_y) {
    const Rect t = thumb();
    // Travel is the track left once the thumb is placed; a thumb that fills the track cannot be
    // dragged.
    const float travel = std::max(0.0f, bounds.h - 8) - t.h;
    if (travel <= 0) return;
    // This maps the thumb's top edge, with the grab offset removed, linearly onto 0 to
    // max_scroll(), and scroll() clamps the result.
    scroll((pointer_y - bounds.y - 4 - grab) / travel * max_scroll());
}

void ScrollPane::event(Event& e) {
    switch (e.kind) {
        case Event::Kind::wheel:
            if (!scrollable()) return;
            // A positive wheel value scrolls towards the top.
            scroll(scroll_ - e.wheel * kWheelStep);
            e.handled = true;
            break;
        case Event::Kind::press: {
            if (!scrollable() || !(e.position.x > bounds.x + bounds.w - kBarStrip)) return;
            const Rect t = thumb();
            dragging = true;
            // Off the thumb, the grab point is the thumb's middle: the move that follows the
            // press (the scene sends one in the same frame) centres the thumb on the pointer.
            grab = t.contains(e.position) ? e.position.y - t.y : t.h / 2;
            e.handled = true;
            break;
        }
        case Event::Kind::move:
            if (!dragging) return;
            drag_to(e.position.y);
            e.handled = true;
            break;
        case Event::Kind::release:
            // A release is only consumed when it ends a drag, so other releases still reach the
            // parent.
            if (!dragging) return;
            dragging = false;
            e.handled = true;
            break;
        default:
            break;
    }
}

void ScrollPane::paint_overlay(PaintContext& context) {
    if (!scrollable()) return;
    const Theme& theme = context.theme;
    context.canvas.fill(thumb(), dragging ? theme.accent : theme.separator, 3);
}

void ScrollPane::reveal(const Widget& widget) {
    // The pane itself and widgets outside it are ignored.
    if (&widget == this || !widget.descendant_of(this)) return;
    // Top of the widget in the pane's content coordinates.
    float top = widget.frame.y;
    // This adds each ancestor's position and content offset up to, but not including, this pane.
    for (const Widget* w = widget.parent; w != this; w = w->parent)
        top += w->frame.y + w->content_offset().y;
    const float view = frame.h;
    // The pane scrolls as little as possible: a widget above the view is aligned to the top, one
    // below it to the bottom, and one already fully visible leaves the scroll unchanged.
    if (scroll_ > top) {
        scroll(top);
    } else if (top + widget.frame.h > scroll_ + view) {
        scroll(top + widget.frame.h - view);
    }
}

// [SECTION] ToolBar

ToolBar::ToolBar() : Panel() {
    // The toolbar lays its items out in a row, with a default frame 46 units high.
    arrangement = Arrangement::row;
    inset = 5;
    spacing = 6;
    frame = {0, 0, 400, 46};
}
ToolBar::~ToolBar() = default;

// [SECTION] MenuBar

MenuBar::MenuBar() : Panel() {
    // The menu bar uses the same row layout as ToolBar, with spacing 8 between items.
    arrangement = Arrangement::row;
    inset = 5;
    spacing = 8;
    frame = {0, 0, 400, 46};
}
MenuBar::~MenuBar() = default;

}  // namespace veltrin::ui
