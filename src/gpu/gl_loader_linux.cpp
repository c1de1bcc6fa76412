// The system OpenGL library on Linux, through glvnd, loaded at run time.
//
// An EGL context (headless, Wayland) is served by libOpenGL.so.0 with eglGetProcAddress; any
// other context (GLX under X11, what SDL makes by default) by libGL.so.1 with
// glXGetProcAddressARB. Both resolvers return a dispatch stub for any name, known or not, so
// the library's own export is asked first and the context's version, checked by the core, is
// what decides whether an entry point is really there.
#include <dlfcn.h>

#include "gl_loader.hpp"

namespace veltrin::gpu::detail {

namespace {

using Resolver = void* (*)(const char*);
using GetCurrentContext = void* (*)();

// True when this thread has an EGL context current. libEGL is only probed if some part of the
// process already loaded it: a program that never touched EGL cannot have an EGL context.
bool egl_context_current(void*& egl) {
    egl = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (!egl) return false;
    auto current = reinterpret_cast<GetCurrentContext>(dlsym(egl, "eglGetCurrentContext"));
    if (current && current() != nullptr) return true;
    dlclose(egl);
    egl = nullptr;
    return false;
}

}  // namespace

bool open_gl_library(GlLibrary& library, std::string& error) {
    library = {};
    void* egl = nullptr;
    const bool use_egl = egl_context_current(egl);
    const char* name = use_egl ? "libOpenGL.so.0" : "libGL.so.1";
    void* handle = dlopen(name, RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        if (egl) dlclose(egl);
        error = std::string("Cannot load system ") + name + ".";
        return false;
    }
    library.handle = handle;
    library.helper = egl;
    library.resolver = reinterpret_cast<Resolver>(
        use_egl ? dlsym(egl, "eglGetProcAddress") : dlsym(handle, "glXGetProcAddressARB"));
    library.resolver_first = false;
    return true;
}

void close_gl_library(GlLibrary& library) {
    if (library.handle) dlclose(library.handle);
    if (library.helper) dlclose(library.helper);
    library = {};
}

void* gl_library_export(const GlLibrary& library, const char* name) {
    return library.handle ? dlsym(library.handle, name) : nullptr;
}

}  // namespace veltrin::gpu::detail
