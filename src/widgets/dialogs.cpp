// Dialogs. (Placeholder: the dialog family fills this source.)
#include "veltrin/ui/dialogs.hpp"

#include "veltrin/ui/scene.hpp"

namespace veltrin::ui {

Dialog::Dialog(std::string title) : Panel(std::move(title)) {}

void Dialog::open(Scene& s) { s.show(shared_from_this(), modal, false, {-1, -1}, false); }

void Dialog::close() {
    if (scene != nullptr) scene->close(this);
}

Modal::Modal(std::string title) : Dialog(std::move(title)) { modal = true; }

CommandPalette::CommandPalette() : Modal("Command Palette") { focusable = true; }

}  // namespace veltrin::ui
