// The system OpenGL library on Windows, loaded at run time.
//
// Only opengl32.dll from the system directory is loaded: a DLL of that name beside the
// executable or on the search path is never picked up. wglGetProcAddress answers extension and
// post-1.1 entry points only, and some drivers return 1, 2, 3 or -1 instead of null for a name
// they do not know; the core therefore asks it first and falls back to the DLL's own export
// (the GL 1.1 functions), treating those values as "not found".
#include <windows.h>

#include "gl_loader.hpp"

namespace veltrin::gpu::detail {

namespace {

using WglGetProcAddress = PROC(WINAPI*)(LPCSTR);

// The core opens one library at a time, so one resolver slot suffices.
WglGetProcAddress wgl_get_proc_address = nullptr;

// Through void (*)(), the generic function pointer type, to the entry point's real type.
template <typename F>
F entry_point(FARPROC p) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));
}

void* resolve(const char* name) {
    return wgl_get_proc_address ? reinterpret_cast<void*>(wgl_get_proc_address(name)) : nullptr;
}

}  // namespace

bool open_gl_library(GlLibrary& library, std::string& error) {
    library = {};
    HMODULE handle = LoadLibraryExW(L"opengl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!handle) {
        error = "Cannot load system opengl32.dll.";
        return false;
    }
    wgl_get_proc_address =
        entry_point<WglGetProcAddress>(GetProcAddress(handle, "wglGetProcAddress"));
    library.handle = handle;
    library.resolver = wgl_get_proc_address ? &resolve : nullptr;
    library.resolver_first = true;
    return true;
}

void close_gl_library(GlLibrary& library) {
    if (library.handle) FreeLibrary(static_cast<HMODULE>(library.handle));
    wgl_get_proc_address = nullptr;
    library = {};
}

void* gl_library_export(const GlLibrary& library, const char* name) {
    if (!library.handle) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library.handle), name));
}

}  // namespace veltrin::gpu::detail
