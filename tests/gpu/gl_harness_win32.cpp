// The GPU tests' OpenGL context on Windows: a hidden window with a WGL 3.3 core context whose
// default framebuffer is the window's client area (a "surfaceless" context gets a 1 x 1
// window). The same interface as the EGL harness (gl_harness.hpp), so the same test sources
// run on both.
#define GL_GLEXT_PROTOTYPES 1
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// <windows.h> first: GL/gl.h needs its calling-convention macros.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/wglext.h>

#include <stdexcept>
#include <string>

#include "gl_harness.hpp"

namespace veltrin::test {

namespace {

constexpr wchar_t kClassName[] = L"VeltrinUI.TestContext";

[[noreturn]] void fail(const char* step) {
    throw std::runtime_error(std::string("WGL: ") + step +
                             " (Win32=" + std::to_string(GetLastError()) + ")");
}

void register_class() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kClassName;
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    if (!registered) fail("RegisterClass");
}

}  // namespace

GlContext::GlContext(int width, int height) {
    create(width, height, true);
}
GlContext::GlContext(Surfaceless) {
    create(1, 1, false);
}

// display_ holds the window, surface_ its device context, context_ the WGL context.
void GlContext::create(int width, int height, bool /*pbuffer*/) {
    register_class();
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND window =
        CreateWindowExW(0, kClassName, L"gl test", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left,
                        r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) fail("CreateWindow");
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    const int format = ChoosePixelFormat(dc, &pfd);
    if (format == 0 || !SetPixelFormat(dc, format, &pfd)) {
        ReleaseDC(window, dc);
        DestroyWindow(window);
        fail("pixel format");
    }
    HGLRC legacy = wglCreateContext(dc);
    if (!legacy || !wglMakeCurrent(dc, legacy)) {
        if (legacy) wglDeleteContext(legacy);
        ReleaseDC(window, dc);
        DestroyWindow(window);
        fail("legacy context");
    }
    auto create_attribs = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
        reinterpret_cast<void (*)()>(wglGetProcAddress("wglCreateContextAttribsARB")));
    const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB,
                              3,
                              WGL_CONTEXT_MINOR_VERSION_ARB,
                              3,
                              WGL_CONTEXT_PROFILE_MASK_ARB,
                              WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
                              0};
    HGLRC context = create_attribs ? create_attribs(dc, nullptr, attributes) : nullptr;
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(legacy);
    if (!context) {
        ReleaseDC(window, dc);
        DestroyWindow(window);
        fail("cannot create a 3.3 context");
    }
    display_ = window;
    surface_ = dc;
    context_ = context;
    width_ = width;
    height_ = height;
    current();
}

GlContext::~GlContext() {
    if (wglGetCurrentContext() == static_cast<HGLRC>(context_)) release();
    wglDeleteContext(static_cast<HGLRC>(context_));
    ReleaseDC(static_cast<HWND>(display_), static_cast<HDC>(surface_));
    DestroyWindow(static_cast<HWND>(display_));
}

void GlContext::current() const {
    if (!wglMakeCurrent(static_cast<HDC>(surface_), static_cast<HGLRC>(context_)))
        fail("cannot make the context current");
}

void GlContext::release() {
    wglMakeCurrent(nullptr, nullptr);
}

}  // namespace veltrin::test

// The GPU tests hand the core the real entry points through eglGetProcAddress (see
// tests/wine/shim/EGL/egl.h): extension and post-1.1 names from the context, the rest from
// opengl32.dll.
extern "C" void (*eglGetProcAddress(const char* name))() {
    PROC p = wglGetProcAddress(name);
    const auto value = reinterpret_cast<INT_PTR>(p);
    if (value == 0 || value == 1 || value == 2 || value == 3 || value == -1)
        p = GetProcAddress(GetModuleHandleW(L"opengl32.dll"), name);
    return reinterpret_cast<void (*)()>(p);
}
