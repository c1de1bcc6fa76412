// Renders the showcase scene headless and writes it as a PNG: an OpenGL 3.3 core context on an
// EGL pbuffer (Mesa's surfaceless platform needs no display), the Renderer, one frame, read
// back, save_png.
//
//   screenshot [output.png]     default: screenshot.png, at twice the logical size
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include <veltrin/ui.hpp>
#include <veltrin/ui/renderer.hpp>

#include "pbuffer_context.hpp"
#include "showcase_scene.hpp"

namespace ui = veltrin::ui;

namespace {

constexpr int kScale = 2;  // device pixels per logical pixel

}  // namespace

int main(int argc, char** argv) {
    const std::string output = argc > 1 ? argv[1] : "screenshot.png";
    const int width = static_cast<int>(showcase::kWidth) * kScale;
    const int height = static_cast<int>(showcase::kHeight) * kScale;
    try {
        showcase::PbufferContext context(width, height);
        ui::Renderer renderer;
        ui::Scene scene;
        ui::Canvas canvas;
        showcase::build(scene);
        // The pointer rests over the Save button, which lights the glass under it.
        ui::Input input;
        input.pointer = {110, 330};
        renderer.background(width, height, 2.0f, scene.theme, false);
        renderer.begin(canvas, width, height, showcase::kWidth, showcase::kHeight, scene.theme);
        scene.frame(canvas, input, 0.0);
        renderer.render(canvas, width, height, input.pointer, 0, ui::Renderer::kBackBuffer);
        ui::save_png(output, renderer.read_pixels(width, height));
        std::printf("%s: %d x %d, %zu commands, %s\n", output.c_str(), width, height,
                    canvas.commands.size(), renderer.device().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "screenshot: %s\n", e.what());
        return 1;
    }
    return 0;
}
