// Renderer: the toolkit-facing object over the GPU core.
//
//   process-wide state   renderer_mutex, renderer_live, the renderer the text hooks serve
//   Renderer::Impl       context, scale, font family, rasteriser and glyph atlas
//   construction         one per process, checks, vg_open, text hooks
//   frame                begin, background, render, read_pixels, device
//   text                 draw_text and measure over one layout walk
#include "veltrin/ui/renderer.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>

#include "gl_context.hpp"
#include "glyph_atlas.hpp"
#include "glyphs.hpp"
#include "veltrin/ui/text_field.hpp"
#include "veltrin/ui/vg.h"

namespace veltrin::ui {

namespace {

constexpr int kMaxViewport = 16384;
constexpr float kLineGap = 5;  // added to the text size between lines

std::mutex renderer_mutex;
bool renderer_live = false;
// The live renderer, for the text hooks: a canvas still pointing at a destroyed renderer is
// recognised by address and never reaches it.
std::atomic<const Renderer*> hooked_renderer{nullptr};
// Its Impl, which the hooks lay text out with (set and cleared together with hooked_renderer).
Renderer::Impl* hooked_impl = nullptr;

// Throws the core's error text, else a pending GL error.
void gpu_error() {
    const char* message = vg_error();
    if (message != nullptr && message[0] != '\0') throw std::runtime_error(message);
    if (const std::uint32_t code = vg_gl_error())
        throw std::runtime_error("OpenGL error " + std::to_string(code));
}

bool in_viewport(int v) {
    return v >= 1 && v <= kMaxViewport;
}

// True when every byte is below 0x80 (then the text is valid UTF-8); a branch-free pass the
// compiler vectorises, so that the common case skips the full validation.
bool ascii(std::string_view text) {
    unsigned char bits = 0;
    for (const char c : text)
        bits |= static_cast<unsigned char>(c);
    return bits < 0x80;
}

// Decodes the code point at i of text already checked to be valid UTF-8, and steps past it.
char32_t next_code_point(std::string_view text, std::size_t& i) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = length == 1 ? b : b & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    i += length;
    return cp;
}

std::unique_ptr<detail::GlyphRasterizer> make_rasterizer(const detail::RendererSetup& setup) {
    if (setup.font_files.empty()) return std::make_unique<detail::GlyphRasterizer>();
    return std::make_unique<detail::GlyphRasterizer>(setup.font_files);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Renderer::Impl

struct Renderer::Impl final : detail::AtlasTextures {
    detail::GlContextId context;
    std::thread::id thread;
    float scale = 1;
    std::string font = "Segoe UI";
    std::unique_ptr<detail::GlyphRasterizer> rasterizer;
    detail::GlyphAtlas atlas;
    std::uint32_t family = 0;
    Command proto_storage{};  // the glyph record a draw_text call copies (see lay_out)

    Impl(detail::GlContextId current, const detail::RendererSetup& setup)
        : context(current),
          thread(std::this_thread::get_id()),
          rasterizer(make_rasterizer(setup)),
          atlas(setup.limits, *rasterizer, *this),
          family(atlas.family_id(font)) {}

    // Text on a warm glyph cache makes no GL call, so the canvas hooks check only the thread
    // per call, and the context here, before a glyph miss reaches the GPU. (Asking for the
    // current context goes through the GL dispatch library, which costs a system call.)
    void check_thread() const {
        if (std::this_thread::get_id() != thread)
            throw std::logic_error("Renderer thread violation");
    }
    void check_context() const {
        if (detail::current_gl_context() != context)
            throw std::logic_error("Renderer context is no longer current");
    }

    unsigned create(int size) override {
        check_context();
        vg_clear_error();
        const unsigned texture = vg_texture(size, size);
        gpu_error();
        if (texture == 0) throw std::runtime_error("Invalid texture creation");
        return texture;
    }

    void upload(unsigned texture, int x, int y, int width, int height,
                const std::uint8_t* rgba) override {
        check_context();
        vg_clear_error();
        vg_upload(texture, x, y, width, height, rgba, width * height * 4);
        gpu_error();
    }

    // The layout walk of draw_text (canvas given) and measure (canvas null): returns the
    // widest line. A throw removes the commands this call added.
    float lay_out(std::string_view text, float size, int weight, Canvas* canvas, Vec2 position,
                  Color colour);
};

float Renderer::Impl::lay_out(std::string_view text, float size, int weight, Canvas* canvas,
                              Vec2 position, Color colour) {
    if (!detail::in_range(size, 1, 256)) throw std::invalid_argument("text size");
    if (!ascii(text) && !detail::valid_utf8(text)) throw std::invalid_argument("Invalid UTF-8");
    // Glyphs are rasterised at twice the device resolution and minified when drawn; density
    // is atlas pixels per logical pixel.
    const int size_key = std::max(1, static_cast<int>(std::lround(2.0f * scale * size)));
    const float density = static_cast<float>(size_key) / size;
    const float pad = static_cast<float>(detail::kGlyphPadding) / density;
    const float atlas_size = static_cast<float>(atlas.atlas_size());
    Vec2 pen = position;
    float line = 0;
    float widest = 0;
    const std::size_t first = canvas ? canvas->commands.size() : 0;
    const Command* proto = nullptr;
    try {
        for (std::size_t i = 0; i < text.size();) {
            const char32_t cp = next_code_point(text, i);
            if (cp == U'\n') {
                widest = std::max(widest, line);
                line = 0;
                pen = {position.x, pen.y + size + kLineGap};
                continue;
            }
            const detail::AtlasGlyph& g = atlas.glyph(family, size_key, weight, cp);
            if (canvas != nullptr && cp != U' ') {
                const Rect quad{pen.x - pad, pen.y - pad, static_cast<float>(g.w) / density,
                                static_cast<float>(g.h) / density};
                // The first glyph goes through Canvas::add, which fills the kind, colour, clip
                // and quality slots; later glyphs of the call copy that record and change only
                // the quad and atlas slots. Canvas::add also throws at the command limit.
                if (proto == nullptr || canvas->commands.size() >= Canvas::kCommandLimit) {
                    Command& first_glyph = canvas->add(command_kind::glyph, quad, colour);
                    proto = &proto_storage;
                    proto_storage = first_glyph;
                } else {
                    Command& copy = canvas->commands.emplace_back(*proto);
                    copy[slot::x] = quad.x;
                    copy[slot::y] = quad.y;
                    copy[slot::w] = quad.w;
                    copy[slot::h] = quad.h;
                }
                Command& c = canvas->commands.back();
                c[slot::atlas_x] = static_cast<float>(g.x) / atlas_size;
                c[slot::atlas_y] = static_cast<float>(g.y) / atlas_size;
                c[slot::atlas_w] = static_cast<float>(g.w) / atlas_size;
                c[slot::atlas_h] = static_cast<float>(g.h) / atlas_size;
                c[slot::atlas_texture] =
                    std::bit_cast<float>(static_cast<std::uint32_t>(g.texture));
            }
            const float advance = g.advance / density;
            pen.x += advance;
            line += advance;
        }
    } catch (...) {
        if (canvas != nullptr) canvas->commands.resize(first);
        throw;
    }
    return std::max(widest, line);
}

namespace {

// The canvas's text hooks. A canvas left pointing at a destroyed renderer never reaches it: it
// draws no text and measures like a canvas without one.
void text_hook(Renderer& renderer, Canvas& canvas, std::string_view text, Vec2 position, float size,
               Color colour, int weight) {
    if (&renderer != hooked_renderer.load(std::memory_order_acquire)) return;
    hooked_impl->check_thread();
    hooked_impl->lay_out(text, size, weight, &canvas, position, colour);
}

float measure_hook(const Renderer& renderer, std::string_view text, float size, int weight) {
    if (&renderer == hooked_renderer.load(std::memory_order_acquire)) {
        hooked_impl->check_thread();
        return hooked_impl->lay_out(text, size, weight, nullptr, {}, 0);
    }
    const auto code_points = std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
    });
    return size * static_cast<float>(code_points) * 0.6f;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Construction and destruction

Renderer::Renderer() : thread_(std::this_thread::get_id()) {
    std::lock_guard<std::mutex> lock(renderer_mutex);
    if (renderer_live) throw std::logic_error("One renderer per process");
    const detail::GlContextId context = detail::current_gl_context();
    if (!context)
        throw std::logic_error("Make an OpenGL context current before Renderer construction");
    impl_ = std::make_unique<Impl>(context, detail::renderer_setup());
    if (!vg_open(veltrin_shaders)) throw std::runtime_error(vg_error());
    try {
        gpu_error();
    } catch (...) {
        vg_close();
        throw;
    }
    renderer_live = true;
    hooked_impl = impl_.get();
    hooked_renderer.store(this, std::memory_order_release);
    detail::renderer_text = text_hook;
    detail::renderer_measure = measure_hook;
}

Renderer::~Renderer() {
    // A destructor cannot report: the wrong thread or context would leave GL objects behind in
    // someone else's context, so the process ends instead.
    if (std::this_thread::get_id() != thread_ || detail::current_gl_context() != impl_->context)
        std::terminate();
    for (const unsigned texture : impl_->atlas.textures())
        vg_delete_texture(texture);
    vg_close();
    {
        std::lock_guard<std::mutex> lock(renderer_mutex);
        // Hooks replaced by someone else since (a test's recorder) stay theirs.
        if (detail::renderer_text == text_hook) detail::renderer_text = nullptr;
        if (detail::renderer_measure == measure_hook) detail::renderer_measure = nullptr;
        hooked_renderer.store(nullptr, std::memory_order_release);
        hooked_impl = nullptr;
        renderer_live = false;
    }
    impl_.reset();
}

void Renderer::check() const {
    if (std::this_thread::get_id() != thread_) throw std::logic_error("Renderer thread violation");
    if (detail::current_gl_context() != impl_->context)
        throw std::logic_error("Renderer context is no longer current");
}

// ---------------------------------------------------------------------------------------
// Frame

void Renderer::begin(Canvas& canvas, int width, int height, float logical_width,
                     float logical_height, const Theme& theme) {
    check();
    if (!in_viewport(width) || !in_viewport(height)) throw std::invalid_argument("Pixel viewport");
    canvas.begin(logical_width, logical_height, theme);
    canvas.renderer = this;
    impl_->scale = static_cast<float>(height) / logical_height;
    if (impl_->font != theme.font) {
        impl_->family = impl_->atlas.family_id(theme.font);
        impl_->font = theme.font;
    }
}

void Renderer::background(int width, int height, float time, const Theme& theme, bool grid) {
    check();
    theme.validate();
    if (width <= 0 || height <= 0 || !std::isfinite(time))
        throw std::invalid_argument("Background viewport/time");
    vg_clear_error();
    vg_background(width, height, time, grid ? 1 : 0, theme.dark ? 0 : 1, theme.background,
                  theme.background_accent);
    gpu_error();
}

void Renderer::render(const Canvas& canvas, int width, int height, Vec2 pointer,
                      unsigned framebuffer, unsigned draw_buffer) {
    check();
    if (canvas.renderer != this) throw std::logic_error("Call Renderer::begin first");
    if (!canvas.clip_stack.empty()) throw std::logic_error("Unbalanced shaped clip pushes");
    if (width <= 0 || height <= 0 || !std::isfinite(pointer.x) || !std::isfinite(pointer.y))
        throw std::invalid_argument("Render viewport/pointer");
    if (canvas.commands.empty()) return;
    const auto count = static_cast<std::int32_t>(canvas.commands.size());
    vg_clear_error();
    vg_submit(canvas.commands.front().values, count * VG_ITEM_FLOATS, count, framebuffer,
              draw_buffer, width, height, canvas.width, canvas.height, canvas.theme.sigma,
              pointer.x, pointer.y);
    gpu_error();
}

Pixels Renderer::read_pixels(int width, int height) {
    check();
    if (!in_viewport(width) || !in_viewport(height))
        throw std::invalid_argument("Screenshot dimensions");
    Pixels p;
    p.width = width;
    p.height = height;
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    p.rgba.assign(row * static_cast<std::size_t>(height), 0);
    vg_clear_error();
    vg_read_pixels(width, height, p.rgba.data(), static_cast<std::int32_t>(p.rgba.size()));
    gpu_error();
    // The core reads bottom row first.
    for (int i = 0; i < height / 2; ++i)
        std::swap_ranges(p.rgba.begin() + static_cast<std::ptrdiff_t>(row * i),
                         p.rgba.begin() + static_cast<std::ptrdiff_t>(row * (i + 1)),
                         p.rgba.begin() + static_cast<std::ptrdiff_t>(row * (height - 1 - i)));
    return p;
}

std::string Renderer::device() const {
    check();
    return vg_device();
}

// ---------------------------------------------------------------------------------------
// Text

void Renderer::draw_text(Canvas& canvas, std::string_view text, Vec2 position, float size,
                         Color colour, int weight) {
    check();
    impl_->lay_out(text, size, weight, &canvas, position, colour);
}

float Renderer::measure(std::string_view text, float size, int weight) const {
    check();
    return impl_->lay_out(text, size, weight, nullptr, {}, 0);
}

}  // namespace veltrin::ui
