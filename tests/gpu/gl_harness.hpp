// A headless OpenGL 3.3 core context for tests: EGL on Mesa's surfaceless platform with the
// software rasteriser, no X server.
//
//   GlContext ctx(w, h);            a pbuffer surface: the default framebuffer is w x h
//   GlContext ctx(GlContext::surfaceless);   no default framebuffer at all
//   ctx.current() / ctx.release()   make current on, or detach from, this thread
//   Framebuffer fbo(w, h)           an RGBA8 framebuffer object to draw into
//   read_rgba(fbo, buffer, w, h)    pixels of a framebuffer's colour buffer, top row first
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veltrin::test {

class GlContext {
  public:
    struct Surfaceless {};
    static constexpr Surfaceless surfaceless{};

    // Throws std::runtime_error naming the failed EGL step.
    GlContext(int width, int height);
    explicit GlContext(Surfaceless);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    void current() const;
    static void release();
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    void create(int width, int height, bool pbuffer);
    void* display_ = nullptr;
    void* context_ = nullptr;
    void* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// Colour attachment 0 of a framebuffer object with an RGBA8 texture (or, with samples > 0, a
// multisampled renderbuffer).
struct Framebuffer {
    Framebuffer(int width, int height, int samples = 0);
    ~Framebuffer();
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;
    unsigned fbo = 0;
    unsigned texture = 0;
    unsigned renderbuffer = 0;
    int width = 0;
    int height = 0;
};

struct Rgba {
    std::uint8_t r, g, b, a;
};

// Reads buffer (GL_BACK, GL_COLOR_ATTACHMENT0, ...) of framebuffer, top row first. Host state
// that this touches (read framebuffer, read buffer, pack alignment) is restored.
std::vector<Rgba> read_rgba(unsigned framebuffer, unsigned buffer, int width, int height);

// Writes top-row-first pixels as a binary PPM-free PNG-free dump: "P7" PAM, viewable by most
// tools and by the tests' failure output.
void write_pam(const std::string& path, const std::vector<Rgba>& pixels, int width, int height);

}  // namespace veltrin::test
