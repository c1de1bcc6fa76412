// Containers. (Placeholder: the container family fills this header.)
#pragma once

#include "veltrin/ui/panel.hpp"

namespace veltrin::ui {

class ScrollPane : public Panel {
public:
    ScrollPane();
    ControlKind kind() const override { return ControlKind::ScrollPane; }
    const char* class_name() const override { return "ScrollPane"; }
    // Scrolls so that the descendant `widget` is fully visible.
    void reveal(const Widget& widget);
};

}  // namespace veltrin::ui
