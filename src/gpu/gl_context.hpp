// Which OpenGL context is current on the calling thread, for the renderer's context check.
// One source per platform: gl_context_linux.cpp (EGL and GLX, looked up at run time).
#pragma once

namespace veltrin::ui::detail {

// A context is identified by the window-system API that made it and its handle there.
struct GlContextId {
    int api = 0;  // 0: none is current
    void* handle = nullptr;
    bool operator==(const GlContextId&) const = default;
    explicit operator bool() const { return handle != nullptr; }
};

GlContextId current_gl_context();

}  // namespace veltrin::ui::detail
