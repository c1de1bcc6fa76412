/*
 * Creates OpenGL 3.3 core contexts through EGL's surfaceless platform, so the GPU tests need no
 * window system. One display is initialised on first use and shared by every context. A GlContext
 * is built either with a pbuffer of a given size or with no surface at all, and is made current on
 * the calling thread as soon as it is created. `release` clears the current context, and the
 * destructor does so first when needed, then destroys the surface and context.
 */
#include "gl_harness.hpp"

// Defined before the GL headers so that glext.h declares prototypes.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <stdexcept>

namespace veltrin::test {

namespace {

EGLDisplay surfaceless_display() {
    // A function-local static is initialised once; if the lambda throws, initialisation is
    // attempted again on the next call.
    static EGLDisplay display = [] {
        // The platform-display entry point is an extension, so it is looked up at run time.
        auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!get_display) throw std::runtime_error("EGL: no eglGetPlatformDisplayEXT");
        EGLDisplay d = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor))
            throw std::runtime_error("EGL: cannot initialise the surfaceless display");
        return d;
    }();
    return display;
}

}  // namespace

GlContext::GlContext(int width, int height) {
    create(width, height, true);
}
// Built with no pbuffer and zero size; the context runs with no draw or read surface.
GlContext::GlContext(Surfaceless) {
    create(0, 0, false);
}

void GlContext::create(int width, int height, bool pbuffer) {
    EGLDisplay display = surfaceless_display();
    // A surface type of 0 places no requirement on surfaces, so the surfaceless case accepts any
    // RGBA8 OpenGL config.
    const EGLint config_attributes[] = {EGL_SURFACE_TYPE,
                                        pbuffer ? EGL_PBUFFER_BIT : 0,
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
    // Only the first matching config is taken.
    if (!eglChooseConfig(display, config_attributes, &config, 1, &count) || count < 1)
        throw std::runtime_error("EGL: no RGBA8 OpenGL config");
    // The bound API decides which kind of context `eglCreateContext` makes, so it must come before
    // that call.
    if (!eglBindAPI(EGL_OPENGL_API)) throw std::runtime_error("EGL: cannot bind OpenGL");
    const EGLint context_attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                         3,
                                         EGL_CONTEXT_MINOR_VERSION,
                                         3,
                                         EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                         EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                         EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
    if (context == EGL_NO_CONTEXT) throw std::runtime_error("EGL: cannot create a 3.3 context");
    EGLSurface surface = EGL_NO_SURFACE;
    if (pbuffer) {
        const EGLint surface_attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, surface_attributes);
        // The context is destroyed before throwing, so a failed pbuffer does not leave a context
        // behind.
        if (surface == EGL_NO_SURFACE) {
            eglDestroyContext(display, context);
            throw std::runtime_error("EGL: cannot create the pbuffer");
        }
    }
    // Members are assigned only after every step has succeeded.
    display_ = display;
    context_ = context;
    surface_ = surface;
    width_ = width;
    height_ = height;
    current();
}

GlContext::~GlContext() {
    // Released first if current on this thread, so the context is not destroyed while still bound.
    if (eglGetCurrentContext() == context_) release();
    // Only the pbuffer kind has a surface to destroy.
    if (surface_) eglDestroySurface(display_, surface_);
    eglDestroyContext(display_, context_);
}

void GlContext::current() const {
    // Surfaceless contexts pass no surface for both draw and read.
    if (!eglMakeCurrent(display_, surface_, surface_, context_))
        throw std::runtime_error("EGL: cannot make the context current");
}

void GlContext::release() {
    // Unbinds any context and surface from the calling thread on the shared display.
    eglMakeCurrent(surfaceless_display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

}  // namespace veltrin::test
