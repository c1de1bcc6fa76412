// Display widgets.
//
//   Label, Badge
//   Callout, Notification
//   Tooltip
//   Avatar
//   Separator
//   StatusBar
//   Breadcrumb
#include "veltrin/ui/display.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "veltrin/ui/scene.hpp"
#include "veltrin/ui/text_field.hpp"

namespace veltrin::ui {

namespace {

// std::bad_weak_ptr says only "bad_weak_ptr"; this one says what to do about it and is still
// caught as std::bad_weak_ptr.
class NotSharedError : public std::bad_weak_ptr {
  public:
    explicit NotSharedError(const char* message) : message_(message) {}
    const char* what() const noexcept override { return message_; }

  private:
    const char* message_;
};

constexpr int kRegular = 400;
constexpr int kBold = 600;

}  // namespace

// [SECTION] Label, Badge

Label::Label(std::string text_) : Widget(std::move(text_)) {
    transparent = true;
}
Label::~Label() = default;

void Label::paint(PaintContext& context) {
    const Color colour = color != 0 ? color
                         : enabled  ? context.theme.text
                                    : context.theme.text_disabled;
    context.canvas.text(text, {bounds.x, bounds.y + (bounds.h - size) / 2}, size, colour, weight);
}

Badge::Badge(std::string text_) : Label(std::move(text_)) {
    size = 12;
    frame = {0, 0, 46, 28};
}
Badge::~Badge() = default;

void Badge::paint(PaintContext& context) {
    context.canvas.fill(bounds, context.theme.accent, bounds.h / 2);
    centered(context, text, bounds, context.theme.text_on_accent, size, kBold);
}

// [SECTION] Callout, Notification

Callout::Callout(std::string title, std::string body_)
    : Widget(std::move(title)), body(std::move(body_)) {
    frame = {0, 0, 340, 84};
    transparent = true;
}
Callout::~Callout() = default;

void Callout::paint(PaintContext& context) {
    const Theme& theme = context.theme;
    Canvas& canvas = context.canvas;
    const Rect& b = bounds;
    canvas.glass(b, theme, 12);
    // The stripe keeps 14 units clear above and below; a callout shorter than that has none
    // (a zero height, never a negative rectangle).
    canvas.fill({b.x + 12, b.y + 14, 3, std::max(0.0f, b.h - 28)}, theme.focus, 1.5f);
    canvas.text(text, {b.x + 25, b.y + 17}, 14, theme.text, kBold);
    canvas.text(body, {b.x + 25, b.y + 43}, 12, theme.text_disabled, kRegular);
}

Notification::Notification(std::string title, std::string body_)
    : Callout(std::move(title), std::move(body_)) {}
Notification::~Notification() = default;

void Notification::show(Scene& scene, double seconds) {
    std::shared_ptr<Widget> self = weak_from_this().lock();
    if (!self)
        throw NotSharedError(
            "Notification must be owned by a std::shared_ptr (create it with std::make_shared)");
    scene.notify(std::static_pointer_cast<Notification>(std::move(self)), seconds);
}

// [SECTION] Tooltip

Tooltip::Tooltip(std::string text_) : Widget(std::move(text_)) {
    frame = {0, 0, 260, 34};
    transparent = true;
}
Tooltip::~Tooltip() = default;

void Tooltip::paint(PaintContext& context) {
    context.canvas.glass(bounds, context.theme, 8);
    centered(context, text, bounds, context.theme.text, 12, kRegular);
}

// [SECTION] Avatar

Avatar::Avatar(std::string name) : Widget(std::move(name)) {
    frame = {0, 0, 56, 56};
    transparent = true;
}
Avatar::~Avatar() = default;

std::string Avatar::initials() const {
    // The first two code points; a stray continuation byte counts as one, so malformed text
    // still advances.
    std::size_t end = 0;
    for (int i = 0; i < 2 && end < text.size(); ++i)
        end = detail::next(text, end);
    return text.substr(0, end);
}

void Avatar::paint(PaintContext& context) {
    context.canvas.fill(bounds, color != 0 ? color : context.theme.accent,
                        std::min(bounds.w, bounds.h) / 2);
    centered(context, initials(), bounds, context.theme.text_on_accent, 18, kBold);
}

// [SECTION] Separator

Separator::Separator(bool vertical_) : vertical(vertical_) {
    frame = vertical ? Rect{0, 0, 1, 100} : Rect{0, 0, 300, 1};
    transparent = true;
}
Separator::~Separator() = default;

void Separator::paint(PaintContext& context) {
    context.canvas.fill(bounds, context.theme.separator, 0);
}

// [SECTION] StatusBar

StatusBar::StatusBar(std::string left, std::string right)
    : Widget(std::move(left)), right_text(std::move(right)) {
    frame = {0, 0, 400, 32};
    transparent = true;
}
StatusBar::~StatusBar() = default;

void StatusBar::paint(PaintContext& context) {
    constexpr float kSize = 12;
    constexpr float kMargin = 10;
    const Theme& theme = context.theme;
    Canvas& canvas = context.canvas;
    const Rect& b = bounds;
    canvas.fill(b, theme.track, 5);
    canvas.text(text, {b.x + kMargin, b.y + 9}, kSize, theme.text_disabled, kRegular);
    const float width = canvas.text_width(right_text, kSize, kRegular);
    // Right-aligned, but never left of the left margin.
    canvas.text(right_text, {b.x + std::max(kMargin, b.w - width - kMargin), b.y + 9}, kSize,
                theme.text_disabled, kRegular);
}

// [SECTION] Breadcrumb
//
// The row is laid out while it is painted; `positions` keeps the item boundaries for the
// next pointer release. Each item's span runs to the next item's start, so the "/" after
// an item belongs to it.

Breadcrumb::Breadcrumb(std::vector<std::string> items_) : items(std::move(items_)) {
    frame = {0, 0, 400, 36};
    focusable = true;
}
Breadcrumb::~Breadcrumb() = default;

void Breadcrumb::paint(PaintContext& context) {
    constexpr float kSize = 14;
    const Theme& theme = context.theme;
    Canvas& canvas = context.canvas;
    positions.clear();
    float cursor = bounds.x;
    const float y = bounds.y + 11;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const bool last = i + 1 == items.size();
        positions.push_back(cursor);
        canvas.text(items[i], {cursor, y}, kSize, last ? theme.text : theme.text_disabled,
                    kRegular);
        cursor += canvas.text_width(items[i], kSize, kRegular) + 18;
        if (!last) {
            canvas.text("/", {cursor - 10, y}, kSize, theme.text_disabled, kRegular);
            cursor += 12;
        }
    }
    positions.push_back(cursor);
}

void Breadcrumb::event(Event& event) {
    const int count = static_cast<int>(items.size());
    if (event.kind == Event::Kind::release) {
        if (!bounds.contains(event.position) || positions.size() < 2) return;
        // `positions` comes from the last paint; items removed since then are not
        // navigable even though their old spans are still recorded.
        const int spans = std::min(static_cast<int>(positions.size()) - 1, count);
        for (int i = 0; i < spans; ++i) {
            const auto k = static_cast<std::size_t>(i);
            if (positions[k] <= event.position.x && event.position.x < positions[k + 1]) {
                // Navigating usually rebuilds the page, this breadcrumb included: stay alive
                // until the callbacks have returned, even when the caller held no owner.
                const std::shared_ptr<Widget> keep = weak_from_this().lock();
                current = i;
                if (on_navigate) on_navigate(i);
                changed();
                event.handled = true;
                return;
            }
        }
        return;
    }
    if (event.kind != Event::Kind::key || count == 0) return;
    switch (event.key) {
        case keys::enter:
            // `current` is a public field and `items` may have shrunk: only ever navigate
            // to an item that exists.
            current = std::clamp(current, 0, count - 1);
            if (on_navigate) {
                const std::shared_ptr<Widget> keep = weak_from_this().lock();
                on_navigate(current);
            }
            event.handled = true;
            break;
        case keys::left:
        case keys::right: {
            // Widened so that a `current` set to the integer limits cannot overflow.
            const std::int64_t moved = std::int64_t{current} + (event.key == keys::left ? -1 : 1);
            current = static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, 0, count - 1));
            event.handled = true;
            break;
        }
        default:
            break;
    }
}

}  // namespace veltrin::ui
