// Display widgets. (Placeholder: the display-widget family fills this source.)
#include "veltrin/ui/display.hpp"

#include <memory>

#include "veltrin/ui/scene.hpp"

namespace veltrin::ui {

Callout::Callout(std::string title, std::string b) : Widget(std::move(title)), body(std::move(b)) {
    frame = {0, 0, 340, 84};
    transparent = true;
}

Notification::Notification(std::string title, std::string b) : Callout(std::move(title), std::move(b)) {}

void Notification::show(Scene& scene, double seconds) {
    scene.notify(std::static_pointer_cast<Notification>(shared_from_this()), seconds);
}

Tooltip::Tooltip(std::string text) : Widget(std::move(text)) {
    frame = {0, 0, 260, 34};
    transparent = true;
}

}  // namespace veltrin::ui
