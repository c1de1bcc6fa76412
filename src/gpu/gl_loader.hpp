// Finding the system OpenGL library and its entry points at run time. One source per
// platform implements the three functions (gl_loader_linux.cpp, gl_loader_win32.cpp); the GPU
// core never sees the platform's names.
#pragma once

#include <string>

namespace veltrin::gpu::detail {

struct GlLibrary {
    void* handle = nullptr;  // the GL library itself
    void* helper = nullptr;  // a second library the resolver comes from (EGL), if any
    // The platform's extension resolver (wglGetProcAddress, glXGetProcAddressARB,
    // eglGetProcAddress); may be null.
    void* (*resolver)(const char* name) = nullptr;
    // Whether the resolver is asked before the library's own exports. wglGetProcAddress knows
    // only extension and post-1.1 functions; the Linux resolvers answer every name, even
    // unknown ones, so there the export is looked up first.
    bool resolver_first = false;
};

// Loads the library for the context current on this thread. On failure returns false with the
// message ("Cannot load system <library>.") in error and leaves library empty.
bool open_gl_library(GlLibrary& library, std::string& error);
void close_gl_library(GlLibrary& library);
void* gl_library_export(const GlLibrary& library, const char* name);

// Tests reach the core's failure paths (a missing entry point, an old context) by replacing
// the whole lookup; null restores the system library.
using GlLookup = void* (*)(const char* name);
void set_gl_lookup(GlLookup lookup);

}  // namespace veltrin::gpu::detail
