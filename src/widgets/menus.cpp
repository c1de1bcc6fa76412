// Popup menus. (Placeholder: the popup-menu family fills this source.)
#include "veltrin/ui/menus.hpp"

#include "veltrin/ui/scene.hpp"

namespace veltrin::ui {

PopupMenu::PopupMenu() {
    focusable = true;
    frame = {0, 0, 240, 44};
}

void PopupMenu::open(Scene& scene, Vec2 at, bool keep_focus) {
    scene.show(shared_from_this(), false, true, at, keep_focus);
}

}  // namespace veltrin::ui
