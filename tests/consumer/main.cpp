// Smallest program against the installed toolkit: a frame on a headless canvas.
#include <veltrin/ui.hpp>

int main() {
    veltrin::ui::Canvas canvas;
    canvas.begin(320, 200, veltrin::ui::Theme{});
    canvas.fill({10, 10, 100, 40}, 0xFF336699, 6);
    return canvas.commands.size() == 1 ? 0 : 1;
}
