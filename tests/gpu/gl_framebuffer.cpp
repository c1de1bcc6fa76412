// The GL-only part of the test harness, the same on every platform: framebuffer objects and
// the top-row-first read-back (see gl_harness.hpp). The Windows build gets the functions
// beyond OpenGL 1.1 from tests/wine/gl_functions_win32.cpp.
#include "gl_harness.hpp"

// It must be defined before the GL headers so that glext.h declares the functions beyond OpenGL
// 1.1 as prototypes.
#define GL_GLEXT_PROTOTYPES 1
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>  // first: GL/gl.h needs its calling-convention macros
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <stdexcept>

namespace veltrin::test {

// Builds an offscreen colour target: a multisampled RGBA8 renderbuffer when `samples` is positive,
// otherwise an RGBA8 texture sampled with nearest filtering. It clears the target to transparent
// black, then restores the previous bindings so the caller's GL state is unchanged.
Framebuffer::Framebuffer(int w, int h, int samples) : width(w), height(h) {
    // Saved before any binding changes, and restored once the framebuffer is complete.
    GLint old_fbo = 0, old_texture = 0, old_rb = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &old_fbo);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &old_texture);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &old_rb);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (samples > 0) {
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  renderbuffer);
    } else {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Nearest filtering makes a sampled texel come back exactly, with no blending of
        // neighbours.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    }
    // An incomplete framebuffer throws before the clear, so a framebuffer that was built never
    // starts with undefined contents.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("test framebuffer incomplete");
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old_fbo));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(old_texture));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(old_rb));
}

// Only one of `texture` and `renderbuffer` was created, and a zero handle is skipped.
Framebuffer::~Framebuffer() {
    if (texture) glDeleteTextures(1, &texture);
    if (renderbuffer) glDeleteRenderbuffers(1, &renderbuffer);
    glDeleteFramebuffers(1, &fbo);
}

// Reads one colour buffer of a framebuffer as RGBA bytes with the top row first. It saves and
// restores the read binding, the read buffer, the pack buffer and the pack alignment around the
// read.
std::vector<Rgba> read_rgba(unsigned framebuffer, unsigned buffer, int width, int height) {
    GLint old_fbo = 0, old_buffer = 0, old_align = 0, old_pack = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &old_fbo);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &old_pack);
    glGetIntegerv(GL_PACK_ALIGNMENT, &old_align);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // The read buffer belongs to the bound framebuffer, so it is queried after binding the target
    // to get the value to restore.
    glGetIntegerv(GL_READ_BUFFER, &old_buffer);
    glReadBuffer(buffer);
    // With no pack buffer bound, `glReadPixels` writes into the client vector instead of treating
    // the pointer as a buffer offset.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // Alignment 1 packs rows with no padding, matching the vector's layout.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<Rgba> bottom_up(static_cast<std::size_t>(width) * height);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    glReadBuffer(static_cast<GLenum>(old_buffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(old_fbo));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(old_pack));
    glPixelStorei(GL_PACK_ALIGNMENT, old_align);
    std::vector<Rgba> top_down(bottom_up.size());
    // GL's row 0 is the bottom row, so rows are flipped: with a height of 4, output row 0 comes
    // from GL row 3.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            top_down[static_cast<std::size_t>(y) * width + x] =
                bottom_up[static_cast<std::size_t>(height - 1 - y) * width + x];
    return top_down;
}

// Writes a PAM file with an RGB_ALPHA header followed by the raw pixels in the given order. It
// returns without writing when the file cannot be opened.
void write_pam(const std::string& path, const std::vector<Rgba>& pixels, int width, int height) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                 width, height);
    std::fwrite(pixels.data(), sizeof(Rgba), pixels.size(), f);
    std::fclose(f);
}

}  // namespace veltrin::test
