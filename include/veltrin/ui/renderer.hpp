// Turning a Canvas into pixels (part of veltrin::gpu).
//
//   Pixels     an RGBA image read back from the GPU, top row first
//   Renderer   binds the GPU core to the current OpenGL context; frame begin, background,
//              render, text layout through the glyph atlas, read-back
//   save_png   writes Pixels to a PNG file
//
// A frame: Renderer::background (optional), Renderer::begin on the canvas, painting (text is
// laid out by the renderer while the canvas is attached), Renderer::render, present.
// One renderer may exist per process; it belongs to the thread and the GL context that were
// current at construction, and every call checks both.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "veltrin/ui/canvas.hpp"
#include "veltrin/ui/core.hpp"

namespace veltrin::ui {

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width x height x 4 bytes, rows top to bottom
};

class Renderer {
  public:
    // GL_BACK: the default framebuffer's back buffer, for render's draw_buffer.
    static constexpr unsigned kBackBuffer = 0x0405;

    // Binds to the OpenGL context current on this thread and installs the canvas text hooks.
    Renderer();
    // Must run on the constructing thread with the same context current, else the process
    // ends. Removes the text hooks: a canvas still pointing here then draws no text and
    // measures like a canvas without renderer.
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Starts canvas for a frame of width x height device pixels showing logical_width x
    // logical_height logical pixels, and attaches this renderer to it.
    void begin(Canvas& canvas, int width, int height, float logical_width, float logical_height,
               const Theme& theme);
    // The animated background, into the default framebuffer's back buffer.
    void background(int width, int height, float time, const Theme& theme, bool grid);
    // Draws the canvas's commands into draw_buffer of framebuffer (0 = default); the pointer,
    // in logical pixels, drives the glass highlight.
    void render(const Canvas& canvas, int width, int height, Vec2 pointer, unsigned framebuffer,
                unsigned draw_buffer);
    // One glyph command per visible code point; position is the top-left of the first line.
    void draw_text(Canvas& canvas, std::string_view text, Vec2 position, float size, Color colour,
                   int weight);
    // Width of the widest line in logical pixels.
    float measure(std::string_view text, float size, int weight) const;
    // The default framebuffer's back buffer.
    Pixels read_pixels(int width, int height);
    // The driver's renderer name.
    std::string device() const;

    struct Impl;

  private:
    void check() const;

    std::unique_ptr<Impl> impl_;
    std::thread::id thread_;
};

// Writes an 8-bit RGBA PNG. The file appears complete or not at all: the image goes to a
// temporary file beside it that replaces the target only once fully written, so a failure
// never leaves a broken file nor touches an existing one.
void save_png(const std::string& path, const Pixels& pixels);

}  // namespace veltrin::ui
