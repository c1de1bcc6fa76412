// Panel: row, column and grid arrangement, glass background and pointer dragging.
#include "veltrin/ui/panel.hpp"

#include <algorithm>

namespace veltrin::ui {

Panel::Panel(std::string title) : Widget(std::move(title)) {
    clips_children = true;
    frame = {0, 0, 320, 220};
}

// Dragging works only while draggable is set. A press anywhere starts the drag and records the
// pointer and the frame's origin. Release ends the drag but leaves the event unhandled.
void Panel::event(Event& e) {
    if (!draggable) return;
    switch (e.kind) {
        case Event::Kind::press:
            drag_start = e.position;
            drag_origin = {frame.x, frame.y};
            dragging = true;
            e.handled = true;
            break;
        case Event::Kind::move:
            if (!dragging) break;
            // The frame follows the pointer's offset from the press. For example, origin (10,20),
            // a press at (100,100) and a move to (130,90) give a frame at (40,10).
            frame.x = drag_origin.x + (e.position.x - drag_start.x);
            frame.y = drag_origin.y + (e.position.y - drag_start.y);
            e.handled = true;
            break;
        case Event::Kind::release:
            dragging = false;
            break;
        default:
            break;
    }
}

void Panel::layout(Scene&) {
    if (arrangement == Arrangement::none) return;
    const float top = content_top();
    // Clamped at zero so a panel narrower than twice its inset never gives children a negative
    // width.
    const float inner = std::max(0.0f, frame.w - 2 * inset);
    switch (arrangement) {
        case Arrangement::row: {
            float cursor = inset;
            for (const auto& child : children) {
                // Hidden children are skipped and keep their old frames.
                if (!child->visible) continue;
                child->frame.x = cursor;
                child->frame.y = top;
                cursor += child->frame.w + spacing;
            }
            break;
        }
        case Arrangement::column: {
            float cursor = top;
            for (const auto& child : children) {
                if (!child->visible) continue;
                // A column stretches each child to the inner width and keeps its height.
                child->frame = {inset, cursor, inner, child->frame.h};
                cursor += child->frame.h + spacing;
            }
            break;
        }
        case Arrangement::grid: {
            // Any value below 2, including zero or a negative number, gives a single column.
            const int cols = columns >= 2 ? columns : 1;
            // Example: inner 300, spacing 10 and 3 columns give cells of (300 - 20) / 3, about
            // 93.3 each.
            const float cell = std::max(0.0f, (inner - float(cols - 1) * spacing) / float(cols));
            float row_top = top;
            float row_height = 0;
            int k = 0;
            for (const auto& child : children) {
                if (!child->visible) continue;
                // k counts only visible children, so hidden ones leave no gap in the grid.
                const int column = k % cols;
                child->frame = {inset + float(column) * (spacing + cell), row_top, cell,
                                child->frame.h};
                row_height = std::max(row_height, child->frame.h);
                if (column == cols - 1) {
                    // Each row advances by the height of its tallest child.
                    row_top += row_height + spacing;
                    row_height = 0;
                }
                ++k;
            }
            break;
        }
        case Arrangement::none:
            break;
    }
}

void Panel::paint(PaintContext& context) {
    if (glass) context.canvas.glass(bounds, context.theme, context.theme.panel_radius);
}

}  // namespace veltrin::ui
