// Current-context query on Windows: wglGetCurrentContext, looked up in opengl32.dll at run time
// (nothing links OpenGL). A process that has not loaded opengl32.dll cannot have a context
// current, so the library is only looked for, never loaded here.
#include <windows.h>

#include "gl_context.hpp"

namespace veltrin::ui::detail {

namespace {

constexpr int kWgl = 3;

using WglGetCurrentContext = HGLRC(WINAPI*)();

// Through void (*)(), the generic function pointer type, to the entry point's real type.
template <typename F>
F entry_point(FARPROC p) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));
}

}  // namespace

GlContextId current_gl_context() {
    // Looked up on every call: the library may have been unloaded and loaded again meanwhile.
    HMODULE gl = GetModuleHandleW(L"opengl32.dll");
    if (!gl) return {};
    auto current = entry_point<WglGetCurrentContext>(GetProcAddress(gl, "wglGetCurrentContext"));
    if (!current) return {};
    if (HGLRC context = current()) return {kWgl, context};
    return {};
}

}  // namespace veltrin::ui::detail
