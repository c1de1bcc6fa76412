// Current-context query on Linux: EGL first, then GLX. Neither library is linked: each is
// opened once with dlopen and asked through dlsym, so a program that uses only one of them
// (or neither, headless) needs nothing else installed.
#include <dlfcn.h>

#include "gl_context.hpp"

namespace veltrin::ui::detail {

namespace {

enum Api { none = 0, egl = 1, glx = 2 };

using GetCurrentContext = void* (*)();

GetCurrentContext lookup(const char* const* libraries, const char* name) {
    for (const char* const* library = libraries; *library; ++library) {
        // Opened for good: the pointer is kept for the life of the process.
        if (void* handle = dlopen(*library, RTLD_LAZY | RTLD_LOCAL)) {
            if (void* symbol = dlsym(handle, name))
                return reinterpret_cast<GetCurrentContext>(symbol);
            dlclose(handle);
        }
    }
    return nullptr;
}

struct Queries {
    GetCurrentContext egl_current = nullptr;
    GetCurrentContext glx_current = nullptr;
};

const Queries& queries() {
    static const Queries q = [] {
        static const char* const egl_libraries[] = {"libEGL.so.1", "libEGL.so", nullptr};
        static const char* const glx_libraries[] = {"libGLX.so.0", "libGL.so.1", "libGL.so",
                                                    nullptr};
        return Queries{lookup(egl_libraries, "eglGetCurrentContext"),
                       lookup(glx_libraries, "glXGetCurrentContext")};
    }();
    return q;
}

}  // namespace

GlContextId current_gl_context() {
    const Queries& q = queries();
    if (q.egl_current)
        if (void* context = q.egl_current()) return {egl, context};
    if (q.glx_current)
        if (void* context = q.glx_current()) return {glx, context};
    return {none, nullptr};
}

}  // namespace veltrin::ui::detail
