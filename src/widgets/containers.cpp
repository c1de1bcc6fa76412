// Containers. (Placeholder: the container family fills this source.)
#include "veltrin/ui/containers.hpp"

namespace veltrin::ui {

ScrollPane::ScrollPane() { frame = {0, 0, 300, 180}; }

void ScrollPane::reveal(const Widget&) {}

}  // namespace veltrin::ui
