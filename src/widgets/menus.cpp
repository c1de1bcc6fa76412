// Popup menus: PopupMenu, RightClickMenu, ContextMenu, DropDownMenu (in that order).
#include "veltrin/ui/menus.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "veltrin/ui/scene.hpp"

namespace veltrin::ui {

namespace {

// Implements the menu widgets: a PopupMenu keeps a vector of rows, and each builder (item,
// disabled, checked, separator, submenu) appends one row and then calls resize_menu, which sets
// the frame height to the rows' total capped at kMaxHeight and highlights the first selectable row
// if nothing is highlighted yet. open hands the menu to the scene as an overlay. Pointer moves set
// the highlight, a release or Enter/Space/Right chooses a row, the wheel scrolls, and Up/Down step
// the highlight. Choosing a submenu row opens the child beside this menu; choosing any other row
// closes the menu and runs a copy of its action. DropDownMenu is a Button that opens its own
// PopupMenu just below itself. Separator rows take kSeparatorHeight and every other row takes
// kRowHeight.
float row_height(const PopupMenu::Item& row) {
    return row.separator ? PopupMenu::kSeparatorHeight : PopupMenu::kRowHeight;
}

// Only enabled, non-separator rows can be highlighted or chosen; separator() also builds its rows
// as disabled.
bool selectable(const PopupMenu::Item& row) {
    return row.enabled && !row.separator;
}

}  // namespace

// [SECTION] PopupMenu

PopupMenu::PopupMenu() : Widget() {
    focusable = true;
    frame = {0, 0, kWidth, 44};
}
PopupMenu::~PopupMenu() = default;

void PopupMenu::item(std::string label, std::function<void()> action) {
    Item row;
    row.label = std::move(label);
    row.action = std::move(action);
    items.push_back(std::move(row));
    resize_menu();
}

void PopupMenu::disabled(std::string label) {
    Item row;
    row.label = std::move(label);
    row.enabled = false;
    items.push_back(std::move(row));
    resize_menu();
}

void PopupMenu::checked(std::string label, bool value, std::function<void()> action) {
    Item row;
    row.label = std::move(label);
    row.action = std::move(action);
    row.checkable = true;
    row.checked = value;
    items.push_back(std::move(row));
    resize_menu();
}

void PopupMenu::separator() {
    Item row;
    row.enabled = false;
    row.separator = true;
    items.push_back(std::move(row));
    resize_menu();
}

void PopupMenu::submenu(std::string label, std::shared_ptr<PopupMenu> menu) {
    // Rejecting a null or self submenu throws before any row is pushed, so the rows are unchanged
    // on failure.
    if (!menu || menu.get() == this) throw std::invalid_argument("Invalid submenu");
    Item row;
    row.label = std::move(label);
    row.submenu = std::move(menu);
    items.push_back(std::move(row));
    resize_menu();
}

// The content height is the row heights plus kMargin above and below; for example, two rows and
// one separator give 2 * kMargin + 2 * kRowHeight + kSeparatorHeight.
float PopupMenu::content_height() const {
    float sum = 2 * kMargin;
    for (const Item& row : items)
        sum += row_height(row);
    return sum;
}

void PopupMenu::resize_menu() {
    frame.h = std::min(kMaxHeight, content_height());
    // An existing highlight is kept. If the menu has no selectable row, active stays negative and
    // Enter does nothing.
    if (active >= 0) return;
    const auto first = std::find_if(items.begin(), items.end(), selectable);
    if (first != items.end()) active = static_cast<std::int32_t>(first - items.begin());
}

void PopupMenu::open(Scene& scene, Vec2 at, bool keep_focus) {
    resize_menu();
    scene.show(shared_from_this(), false, true, at, keep_focus);
}

void PopupMenu::choose(int index) {
    // An out-of-range index, including the -1 left by a menu with no selectable row, is ignored.
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return;
    Item& row = items[static_cast<std::size_t>(index)];
    if (!selectable(row)) return;
    active = index;
    // Closing (or the opening submenu replacing this menu) may drop the last owner of an
    // overlay-only menu, and the action may destroy the menu's owner or rebuild the rows:
    // keep the menu alive, work from copies, and touch no row once the menu is closed.
    const std::shared_ptr<Widget> keep_alive = weak_from_this().lock();
    // A submenu row neither closes this menu nor runs an action. The child opens 8 px inside this
    // menu's right edge and 6 px below its top.
    if (row.submenu) {
        const std::shared_ptr<PopupMenu> child = row.submenu;
        if (scene != nullptr) child->open(*scene, {bounds.x + bounds.w - 8, bounds.y + 6}, false);
        return;
    }
    if (row.checkable) row.checked = !row.checked;
    const std::function<void()> action = row.action;
    if (scene != nullptr) scene->close(this);
    // Listeners are notified after the close and before the row's own action runs.
    changed();
    if (action) action();
}

void PopupMenu::move_active(int delta) {
    if (items.empty()) return;
    const auto n = static_cast<std::int64_t>(items.size());
    // With no highlight (or a stale one outside the rows; the field is public) Down starts
    // above the first row and Up below the last, so they land on the first and the last
    // selectable row. Stepping from -1 with Up would land on the second-to-last row instead.
    std::int64_t i = active;
    if (i < 0 || i >= n) i = delta < 0 ? n : -1;
    std::int64_t found = -1;
    for (std::int64_t step = 0; step < n; ++step) {
        // The index wraps in both directions. For example, with n = 4 and no highlight, Down goes
        // from -1 to 0 and Up goes from 4 to 3. At most n steps are taken, so a menu with no
        // selectable row keeps its old highlight.
        i = (i + delta + n) % n;
        if (selectable(items[static_cast<std::size_t>(i)])) {
            found = i;
            break;
        }
    }
    if (found < 0) return;
    active = static_cast<std::int32_t>(found);

    // The offset is measured from the content top. It sums the heights of the rows before the
    // found row, and that row is kRowHeight tall because it is selectable.
    float top = 0;
    for (std::int64_t k = 0; k < found; ++k)
        top += row_height(items[static_cast<std::size_t>(k)]);
    if (scroll > top) scroll = top;
    // Scrolls just far enough that the whole row fits inside the frame, less the top and bottom
    // margins.
    if (top + kRowHeight > scroll + frame.h - 2 * kMargin)
        scroll = top + kRowHeight - frame.h + 2 * kMargin;
}

// y is in scene coordinates. The result is -1 for a point in the top margin, below the last row,
// or in the bottom margin.
int PopupMenu::row_at(float y) const {
    float top = bounds.y + kMargin - scroll;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const float bottom = top + row_height(items[k]);
        if (top <= y && y < bottom) return static_cast<int>(k);
        if (y < top) break;
        top = bottom;
    }
    return -1;
}

void PopupMenu::event(Event& e) {
    switch (e.kind) {
        // Moving over a disabled row or a separator keeps the current highlight. Events outside
        // the menu are left unhandled for other widgets.
        case Event::Kind::move:
        case Event::Kind::release: {
            if (!bounds.contains(e.position)) return;
            e.handled = true;
            const int row = row_at(e.position.y);
            if (row < 0) return;
            if (e.kind == Event::Kind::release) {
                choose(row);
            } else if (selectable(items[static_cast<std::size_t>(row)])) {
                active = row;
            }
            break;
        }
        case Event::Kind::wheel: {
            // Each wheel unit scrolls one kRowHeight, and the scroll is clamped so the last rows
            // stay within the frame. A non-finite result resets the scroll to the top.
            const float limit = std::max(0.0f, content_height() - frame.h);
            float next = scroll - e.wheel * kRowHeight;
            if (!std::isfinite(next)) next = 0;
            scroll = std::clamp(next, 0.0f, limit);
            e.handled = true;
            break;
        }
        case Event::Kind::key:
            // Right chooses the row like Enter, so on a submenu row it opens the child.
            if (e.key == keys::enter || e.key == keys::space || e.key == keys::right) {
                choose(active);
                e.handled = true;
            } else if (e.key == keys::up || e.key == keys::down) {
                move_active(e.key == keys::up ? -1 : 1);
                e.handled = true;
            }
            break;
        default:
            break;
    }
}

void PopupMenu::paint(PaintContext& context) {
    Canvas& canvas = context.canvas;
    const Theme& theme = context.theme;
    const Rect& b = bounds;
    canvas.glass(b, theme, 12);
    const Rect inner{b.x + 5, b.y + 5, std::max(0.0f, b.w - 10), std::max(0.0f, b.h - 10)};
    canvas.push_clip(inner, 7);
    const float x = b.x + kMargin;
    const float w = std::max(0.0f, b.w - 2 * kMargin);
    float y = b.y + kMargin - scroll;
    // Rows wholly outside the clip are skipped: they would be clipped away anyway, and a
    // long menu then costs only its visible rows instead of running into the command limit.
    for (std::size_t k = 0; k < items.size() && y < inner.y + inner.h; ++k) {
        const Item& row = items[k];
        const float h = row_height(row);
        // A row partly above the clip is still drawn, and the clip trims it.
        if (y + h > inner.y) {
            if (row.separator) {
                canvas.fill({x + 8, y + 4, std::max(0.0f, w - 16), 1}, theme.separator, 0);
            } else {
                const bool is_active = static_cast<std::int32_t>(k) == active;
                if (is_active) canvas.fill({x, y, w, kRowHeight}, theme.accent, 7);
                // The line_ buffer is reused across rows. Unchecked rows get four spaces so their
                // labels line up with checked ones.
                line_.assign(row.checked ? "\u2713  " : "    ");
                line_ += row.label;
                const Color colour = !row.enabled ? theme.text_disabled
                                     : is_active  ? theme.text_on_accent
                                                  : theme.text;
                canvas.text(line_, {x + 6, y + 10}, 13, colour, 400);
                if (row.submenu)
                    canvas.text("\u203A", {x + w - 20, y + 8}, 16, theme.text_disabled, 400);
            }
        }
        y += h;
    }
    canvas.pop_clip();
}

// [SECTION] RightClickMenu

RightClickMenu::RightClickMenu() = default;
RightClickMenu::~RightClickMenu() = default;

// [SECTION] ContextMenu

ContextMenu::ContextMenu() = default;
ContextMenu::~ContextMenu() = default;

// [SECTION] DropDownMenu

DropDownMenu::DropDownMenu(std::string label)
    : Button(std::move(label)), menu(std::make_shared<PopupMenu>()) {}
DropDownMenu::~DropDownMenu() = default;

void DropDownMenu::event(Event& e) {
    // A disabled drop-down ignores everything and leaves the event unhandled.
    if (!enabled) return;
    const bool release_inside = e.kind == Event::Kind::release && bounds.contains(e.position);
    const bool open_key = e.kind == Event::Kind::key &&
                          (e.key == keys::enter || e.key == keys::space || e.key == keys::down);
    if (!release_inside && !open_key) return;
    // The menu opens 4 px below the button. The event is marked handled even when there is no
    // scene or menu to open.
    if (scene != nullptr && menu) menu->open(*scene, {bounds.x, bounds.y + bounds.h + 4}, false);
    e.handled = true;
}

}  // namespace veltrin::ui
