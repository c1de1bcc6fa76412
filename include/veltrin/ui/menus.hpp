// Popup menus. (Placeholder: the popup-menu family fills this header.)
#pragma once

#include "veltrin/ui/widget.hpp"

namespace veltrin::ui {

class PopupMenu : public Widget {
public:
    PopupMenu();
    ControlKind kind() const override { return ControlKind::PopupMenu; }
    const char* class_name() const override { return "PopupMenu"; }
    // Shows the menu as a popup overlay at `at`.
    void open(Scene& scene, Vec2 at, bool keep_focus);
};

}  // namespace veltrin::ui
