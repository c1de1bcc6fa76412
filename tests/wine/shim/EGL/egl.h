// Windows build of the GPU tests: the test sources include <EGL/egl.h> for one call,
// eglGetProcAddress, which they use to hand the core the real entry points. On Windows the
// WGL harness answers it (wglGetProcAddress, then opengl32.dll's own export), and <windows.h>
// comes first so that <GL/gl.h> finds its calling-convention macros.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#ifndef GLAPIENTRY
#define GLAPIENTRY APIENTRY
#endif

using __eglMustCastToProperFunctionPointerType = void (*)();
extern "C" __eglMustCastToProperFunctionPointerType eglGetProcAddress(const char* procname);
