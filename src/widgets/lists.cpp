// Lists and grids.
//
//   [SECTION] Helpers
//   [SECTION] ListBox      selection, scrolling, keys, pointer, visible-cell painting
//   [SECTION] GridView
//   [SECTION] Sidebar
//   [SECTION] ComboSelect
//   [SECTION] Paginator
//
// List geometry, all in doubles so that a million rows or an absurd column count never
// overflows an int (h = row_height(), cols = columns_count(), n = item count, inset =
// margin(), which reads a non-finite `inset` as 0 so that it cannot make the clip invalid):
//
//   cell i          column i mod cols, row i div cols; top = inset + row * h - scroll
//   content height  h * ceil(n / cols) + 2 * inset
//   max scroll      max(0, content height - frame height)
//   painted cells   rows trunc(scroll / h) .. + trunc(inner height / h) + 2, clipped to n
#include "veltrin/ui/lists.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "veltrin/ui/menus.hpp"
#include "veltrin/ui/scene.hpp"

#include "detail.hpp"

namespace veltrin::ui {

// [SECTION] Helpers

namespace {

constexpr float kTextSize = 14;
constexpr int kTextWeight = 400;
constexpr float kClipRadius = 6;
constexpr float kCellRadius = 7;
constexpr float kTileRadius = 9;
constexpr float kCaptionIndent = 10;
constexpr float kComboGap = 4;  // between the combo and the menu it opens
constexpr float kPageButton = 36;
constexpr float kPageHitZone = 40;

// Positive part; NaN gives 0.
double positive(double v) {
    return v > 0 ? v : 0;
}

// Clamp an index computed in doubles into [lo, hi] before it becomes an int.
int clamp_index(double v, double lo, double hi) {
    if (!(v >= lo)) v = lo;  // also NaN
    if (v > hi) v = hi;
    return static_cast<int>(v);
}

// A geometry value computed in doubles as a float, saturating at the largest finite floats
// (huge cell heights times many rows overflow a float); NaN stays NaN.
float to_float(double v) {
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(v, -kMax, kMax));
}

}  // namespace

// [SECTION] ListBox

ListBox::ListBox() : ListBox(std::vector<std::string>{"One", "Two", "Three"}) {}

ListBox::ListBox(std::vector<std::string> items_) : items(std::move(items_)) {
    focusable = true;
    frame = {0, 0, 260, 180};
    selected = items.empty() ? -1 : 0;
}

ListBox::~ListBox() = default;

float ListBox::row_height() const {
    const float h = cell_height();
    return h >= 1 ? h : 1;  // NaN gives 1 too
}

double ListBox::margin() const {
    return std::isfinite(inset) ? double(inset) : 0.0;
}

std::int64_t ListBox::item_count() const {
    return static_cast<std::int64_t>(
        std::min<std::size_t>(items.size(), std::numeric_limits<std::int32_t>::max()));
}

float ListBox::max_scroll() const {
    const std::int64_t cols = std::max(columns_count(), 1);
    const std::int64_t rows = (item_count() + cols - 1) / cols;
    const double content = double(row_height()) * double(rows) + 2.0 * margin();
    return to_float(positive(content - double(frame.h)));
}

void ListBox::scroll(float y) {
    scroll_ = detail::clamp_scroll(y, max_scroll());
}

void ListBox::ensure_visible() {
    if (selected < 0) return;
    const double h = row_height();
    const double top = h * double(selected / std::max(columns_count(), 1));
    const double view = double(frame.h) - 2.0 * margin();
    if (scroll_ > top) scroll(to_float(top));
    if (top + h > double(scroll_) + view) scroll(to_float(top + h - view));
}

void ListBox::select(int index) {
    // on_change may drop the list's last owner; on_select still runs on a live list.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    const std::int64_t n = item_count();
    const int next = n == 0 ? -1 : clamp_index(index, -1, double(n - 1));
    if (next == selected) {
        ensure_visible();
        return;
    }
    selected = next;
    ensure_visible();
    changed();
    if (on_select) on_select(selected);
}

std::string ListBox::selected_item() const {
    if (selected < 0 || selected >= item_count()) return {};
    return items[static_cast<std::size_t>(selected)];
}

void ListBox::event(Event& event) {
    // A selection callback may drop the list's last owner before on_open runs.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    const std::int64_t n = item_count();
    const int cols = std::max(columns_count(), 1);
    const double h = row_height();
    switch (event.kind) {
        case Event::Kind::press: {
            event.handled = true;
            const double pad = margin();
            const double inner_w = positive(double(bounds.w) - 2.0 * pad);
            const double cw = std::max(1.0, inner_w / cols);
            double column = std::trunc((double(event.position.x) - bounds.x - pad) / cw);
            column = std::clamp(column, 0.0, double(cols - 1));
            const double row =
                std::trunc((double(event.position.y) - bounds.y - pad + scroll_) / h);
            const double index = row * cols + column;
            if (!(index >= 0 && index < double(n))) return;  // also NaN
            const int chosen = static_cast<int>(index);
            select(chosen);
            if (event.clicks >= 2 && on_open) on_open(chosen);
            return;
        }
        case Event::Kind::wheel:
            scroll(to_float(double(scroll_) - double(event.wheel) * h));
            event.handled = true;
            return;
        case Event::Kind::key:
            break;
        default:
            return;
    }

    const double s = selected;
    const double page = std::clamp(std::trunc(double(frame.h) / h), 0.0, 1e9);  // NaN gives 0
    double target = 0;
    switch (event.key) {
        case keys::left:
            target = s - 1;
            break;
        case keys::right:
            target = s + 1;
            break;
        case keys::up:
            target = s - cols;
            break;
        case keys::down:
            target = s + cols;
            break;
        case keys::home:
            target = 0;
            break;
        case keys::end:
            target = double(n - 1);
            break;
        case keys::page_up:
            target = s - cols * page;
            break;
        case keys::page_down:
            target = s + cols * page;
            break;
        case keys::enter:
            if (selected >= 0 && selected < n && on_open) on_open(selected);
            event.handled = true;
            return;
        default:
            return;
    }
    // Moving up from the first item stays on it: navigation never clears the selection.
    select(n == 0 ? -1 : clamp_index(target, 0, double(n - 1)));
    event.handled = true;
}

void ListBox::paint(PaintContext& context) {
    Canvas& canvas = context.canvas;
    const Theme& theme = context.theme;
    scroll(scroll_);
    if (glass) canvas.glass(bounds, theme, theme.panel_radius);
    if (focused()) canvas.stroke(bounds, theme.focus, 1, theme.panel_radius);

    const double pad = margin();
    const Rect inner{to_float(bounds.x + pad), to_float(bounds.y + pad),
                     to_float(positive(double(bounds.w) - 2.0 * pad)),
                     to_float(positive(double(bounds.h) - 2.0 * pad))};
    canvas.push_clip(inner, kClipRadius);

    const std::int64_t n = item_count();
    const std::int64_t cols = std::max(columns_count(), 1);
    const float h = row_height();
    // The scroll is clamped to the content, but an unplaced list may have a frame that
    // disagrees with its bounds: never start past the last row.
    const std::int64_t first_row =
        static_cast<std::int64_t>(std::min(std::trunc(double(scroll_) / h), double(n)));
    const std::int64_t visible_rows =
        static_cast<std::int64_t>(std::min(std::trunc(double(inner.h) / h) + 2, double(n) + 2));
    const std::int64_t first = std::min(first_row * cols, n);
    const std::int64_t last = std::min(n, first + visible_rows * cols);
    const float cw = inner.w / static_cast<float>(cols);
    for (std::int64_t i = first; i < last; ++i) {
        const Rect cell{inner.x + static_cast<float>(i % cols) * cw,
                        to_float(double(inner.y) + double(i / cols) * h - double(scroll_)), cw, h};
        paint_item(context, cell, static_cast<int>(i));
    }
    canvas.pop_clip();
}

void ListBox::paint_item(PaintContext& context, Rect cell, int index) {
    if (index < 0 || index >= item_count()) return;
    const Theme& theme = context.theme;
    Color colour = theme.text;
    if (index == selected) {
        context.canvas.fill(
            {cell.x + 2, cell.y + 2, std::max(0.0f, cell.w - 4), std::max(0.0f, cell.h - 4)},
            theme.accent, kCellRadius);
        colour = theme.text_on_accent;
    }
    context.canvas.text(items[static_cast<std::size_t>(index)],
                        {cell.x + kCaptionIndent, cell.y + (cell.h - kTextSize) / 2}, kTextSize,
                        colour, kTextWeight);
}

// [SECTION] GridView

GridView::GridView() : GridView(std::vector<std::string>{"A", "B", "C", "D", "E", "F"}) {}

GridView::GridView(std::vector<std::string> items_, int columns_)
    : ListBox(std::move(items_)), columns(columns_) {
    item_height = 72;
}

GridView::~GridView() = default;

void GridView::paint_item(PaintContext& context, Rect cell, int index) {
    if (index < 0 || index >= item_count()) return;
    const Theme& theme = context.theme;
    const bool on = index == selected;
    context.canvas.fill(
        {cell.x + 4, cell.y + 4, std::max(0.0f, cell.w - 8), std::max(0.0f, cell.h - 8)},
        on ? theme.accent : theme.track, kTileRadius);
    centered(context, items[static_cast<std::size_t>(index)], cell,
             on ? theme.text_on_accent : theme.text, kTextSize, kTextWeight);
}

// [SECTION] Sidebar

Sidebar::Sidebar() : Sidebar(std::vector<std::string>{"Overview", "Components", "Settings"}) {}

Sidebar::Sidebar(std::vector<std::string> items_) : ListBox(std::move(items_)) {
    glass = false;
    item_height = 42;
}

Sidebar::~Sidebar() = default;

// [SECTION] ComboSelect

ComboSelect::ComboSelect(std::vector<std::string> items_)
    : Button("Button"), items(std::move(items_)) {
    text = items.empty() ? std::string() : items.front();
}

ComboSelect::~ComboSelect() = default;

const std::string* ComboSelect::current() const {
    if (items.empty()) return nullptr;
    const auto last = static_cast<std::int64_t>(items.size()) - 1;
    const auto at = std::clamp<std::int64_t>(selected, 0, last);
    return &items[static_cast<std::size_t>(at)];
}

std::string ComboSelect::value() const {
    const std::string* item = current();
    return item != nullptr ? *item : std::string();
}

void ComboSelect::select(int index) {
    if (items.empty()) {
        selected = -1;
        text.clear();
        return;
    }
    const int next = clamp_index(index, 0, double(items.size() - 1));
    const bool moved = next != selected;
    selected = next;
    text = items[static_cast<std::size_t>(next)];
    if (moved) changed();
}

void ComboSelect::open_menu() {
    if (scene == nullptr) return;
    auto menu = std::make_shared<PopupMenu>();
    // The menu lives among the scene's overlays and may outlive the combo.
    const std::weak_ptr<ComboSelect> self =
        std::static_pointer_cast<ComboSelect>(shared_from_this());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int index = static_cast<int>(i);
        menu->checked(items[i], index == selected, [self, index] {
            if (auto combo = self.lock()) combo->select(index);
        });
    }
    menu->frame.w = frame.w;
    menu->open(*scene, {bounds.x, bounds.y + bounds.h + kComboGap}, false);
}

void ComboSelect::event(Event& event) {
    if (!enabled) return;
    if (event.kind == Event::Kind::release) {
        if (!bounds.contains(event.position)) return;
        open_menu();
        event.handled = true;
    } else if (event.kind == Event::Kind::key) {
        switch (event.key) {
            case keys::enter:
            case keys::space:
            case keys::down:
                open_menu();
                break;
            case keys::up:
                select(selected > 0 ? selected - 1 : 0);
                break;
            default:
                return;
        }
        event.handled = true;
    }
}

void ComboSelect::paint(PaintContext& context) {
    const Theme& theme = context.theme;
    surface(context, false, -1);
    if (const std::string* item = current()) {
        context.canvas.text(*item, {bounds.x + 12, bounds.y + (bounds.h - kTextSize) / 2},
                            kTextSize, enabled ? theme.text : theme.text_disabled, kTextWeight);
    }
    centered(context, "\xE2\x96\xBE", {bounds.x + bounds.w - 28, bounds.y, 24, bounds.h},
             theme.text_disabled, 18, kTextWeight);
}

// [SECTION] Paginator

Paginator::Paginator(int pages_count) {
    focusable = true;
    frame = {0, 0, 360, 36};
    pages_ = pages_count < 2 ? 1 : pages_count;
}

Paginator::~Paginator() = default;

void Paginator::pages(int n) {
    pages_ = n < 2 ? 1 : n;
    const int next = std::clamp(page, 0, pages_ - 1);
    if (next == page) return;
    page = next;
    changed();
}

void Paginator::select(int index) {
    const int next = std::clamp(index, 0, pages_ - 1);
    if (next == page) return;
    page = next;
    changed();
}

void Paginator::event(Event& event) {
    const int previous = page > 0 ? page - 1 : 0;
    const int next = page < pages_ - 1 ? page + 1 : pages_ - 1;
    if (event.kind == Event::Kind::release) {
        if (!bounds.contains(event.position)) return;
        if (event.position.x < bounds.x + kPageHitZone)
            select(previous);
        else if (event.position.x > bounds.x + bounds.w - kPageHitZone)
            select(next);
        event.handled = true;
    } else if (event.kind == Event::Kind::key) {
        switch (event.key) {
            case keys::home:
                select(0);
                break;
            case keys::end:
                select(pages_ - 1);
                break;
            case keys::left:
                select(previous);
                break;
            case keys::right:
                select(next);
                break;
            default:
                return;
        }
        event.handled = true;
    }
}

void Paginator::paint(PaintContext& context) {
    const Theme& theme = context.theme;
    const Rect& b = bounds;
    surface(context, false, -1);
    centered(context, "\xE2\x80\xB9", {b.x, b.y, kPageButton, b.h}, theme.text, 22, kTextWeight);
    // `page` is a public field: page + 1 is formed in 64 bits so that any stored value shows.
    centered(context, std::to_string(std::int64_t{page} + 1) + " / " + std::to_string(pages_), b,
             theme.text, 0, kTextWeight);
    centered(context, "\xE2\x80\xBA", {b.x + b.w - kPageButton, b.y, kPageButton, b.h}, theme.text,
             22, kTextWeight);
}

}  // namespace veltrin::ui
