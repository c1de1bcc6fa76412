// A headless OpenGL 3.3 core context on an EGL pbuffer, for the screenshot program and the
// text benchmark. Mesa's surfaceless platform needs no display; other EGL drivers fall back to
// the default display.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <stdexcept>

namespace showcase {

// A pbuffer-backed 3.3 core context, current on this thread for the life of the object.
class PbufferContext {
  public:
    // Each stage depends on the one before it: display, config, API binding, context, pbuffer,
    // then making both current. Any failed stage throws std::runtime_error naming the stage.
    explicit PbufferContext(int width, int height) {
        // The extension entry point is looked up at run time. When the driver lacks it (null), the
        // constructor falls back to eglGetDisplay on the default display.
        auto platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        display_ = platform_display ? platform_display(EGL_PLATFORM_SURFACELESS_MESA,
                                                       EGL_DEFAULT_DISPLAY, nullptr)
                                    : eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr))
            throw std::runtime_error("EGL display");
        // The config must support pbuffer surfaces and desktop OpenGL rendering, with 8 bits for
        // each of red, green, blue and alpha.
        const EGLint config_attributes[] = {EGL_SURFACE_TYPE,
                                            EGL_PBUFFER_BIT,
                                            EGL_RENDERABLE_TYPE,
                                            EGL_OPENGL_BIT,
                                            EGL_RED_SIZE,
                                            8,
                                            EGL_GREEN_SIZE,
                                            8,
                                            EGL_BLUE_SIZE,
                                            8,
                                            EGL_ALPHA_SIZE,
                                            8,
                                            EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // Only the first matching config is kept, and count < 1 means none matched. eglBindAPI has
        // to succeed before eglCreateContext so that the context is desktop OpenGL rather than
        // OpenGL ES.
        if (!eglChooseConfig(display_, config_attributes, &config, 1, &count) || count < 1 ||
            !eglBindAPI(EGL_OPENGL_API))
            throw std::runtime_error("EGL config");
        const EGLint context_attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                             3,
                                             EGL_CONTEXT_MINOR_VERSION,
                                             3,
                                             EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                             EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                             EGL_NONE};
        // No context is shared, because EGL_NO_CONTEXT is passed as the share context.
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, context_attributes);
        const EGLint surface_attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        // The pbuffer is the context's default framebuffer, so its width x height is the size that
        // rendering and reading back see.
        surface_ = eglCreatePbufferSurface(display_, config, surface_attributes);
        // The pbuffer is bound as both the draw and the read surface, so reads return what was
        // drawn.
        if (context_ == EGL_NO_CONTEXT || surface_ == EGL_NO_SURFACE ||
            !eglMakeCurrent(display_, surface_, surface_, context_))
            throw std::runtime_error("EGL context");
    }
    ~PbufferContext() {
        // The context is released from this thread before the surface and context are destroyed.
        // The display itself is never terminated.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroySurface(display_, surface_);
        eglDestroyContext(display_, context_);
    }
    // Copying is disabled so that no two objects destroy the same surface and context.
    PbufferContext(const PbufferContext&) = delete;
    PbufferContext& operator=(const PbufferContext&) = delete;

  private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    EGLSurface surface_ = EGL_NO_SURFACE;
};

}  // namespace showcase
