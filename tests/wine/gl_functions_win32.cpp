// The OpenGL functions beyond 1.1 that the GPU test programs call directly, for their Windows
// build. opengl32.dll exports only OpenGL 1.1; everything newer has to be asked of the context
// with wglGetProcAddress. Each function here forwards to the pointer looked up on its first
// call, so the test sources written against <GL/glext.h> prototypes build unchanged.
//
// Generated once from the prototypes in mingw-w64's <GL/glext.h>; add a function here when a
// test starts to call a new one (the link step names it).
#define GL_GLEXT_PROTOTYPES 1
#include <windows.h>
// <windows.h> first: GL/gl.h needs its calling-convention macros.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A test that calls a function the context lacks stops with its name instead of jumping to 0.
template <typename F>
F load(const char* name) {
    // wglGetProcAddress looks the name up in the context current on the calling thread, so the
    // first call of each wrapper below must come after a GL context has been made current. With no
    // context current the lookup fails and the program stops here.
    PROC p = wglGetProcAddress(name);
    // INT_PTR is the pointer-sized integer, so on 64-bit builds the address can be compared with
    // small values, -1 included, without being truncated.
    const auto value = reinterpret_cast<INT_PTR>(p);
    // Null is not the only value treated as a failed lookup: 1, 2, 3 and -1 count as failures too.
    // None of them is a usable entry point, and calling one would crash with no hint of which
    // function was meant.
    if (value == 0 || value == 1 || value == 2 || value == 3 || value == -1) {
        // The name goes to stderr before the process ends, so the test log shows which function
        // the context lacks.
        std::fprintf(stderr, "OpenGL entry point missing: %s\n", name);
        // abort ends the process at once, without unwinding, and never returns, so load never
        // hands back a pointer it has rejected.
        std::abort();
    }
    // Going through void (*)() keeps this explicit conversion between unrelated function-pointer
    // types. GCC treats that type as matching every function type, so it raises no
    // -Wcast-function-type warning. The outer cast then gives the PFN type, which carries the
    // APIENTRY calling convention.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));
}

}  // namespace

// GL_GLEXT_PROTOTYPES makes <GL/glext.h> declare this function and every one below with C linkage
// and APIENTRY. Each definition must therefore repeat that exact signature, or the build stops on
// a conflicting declaration. The test sources then link against these definitions, because
// opengl32.dll does not export these names.
extern "C" GLint APIENTRY glGetUniformLocation(GLuint program, const GLchar* name) {
    // A function-local static is initialised on the first call only, and C++11 makes that
    // initialisation thread-safe. The lookup therefore runs once per function however many threads
    // call it, and every later call is one indirect call through the cached pointer.
    static const auto glGetUniformLocation_fn =
        load<PFNGLGETUNIFORMLOCATIONPROC>("glGetUniformLocation");
    // The driver's result is returned unchanged, including -1 for a name that is not an active
    // uniform of the program.
    return glGetUniformLocation_fn(program, name);
}

// Like every wrapper here, this one adds no checking of its own. Argument errors are left to the
// driver and surface through glGetError, which opengl32.dll exports directly.
extern "C" void APIENTRY glUniform1i(GLint location, GLint v0) {
    static const auto glUniform1i_fn = load<PFNGLUNIFORM1IPROC>("glUniform1i");
    glUniform1i_fn(location, v0);
}

extern "C" void APIENTRY glActiveTexture(GLenum texture) {
    static const auto glActiveTexture_fn = load<PFNGLACTIVETEXTUREPROC>("glActiveTexture");
    glActiveTexture_fn(texture);
}

// Each wrapper loads only its own entry point. A test that never calls this function therefore
// never asks the context for it, and cannot fail because the context lacks it.
extern "C" void APIENTRY glDeleteShader(GLuint shader) {
    static const auto glDeleteShader_fn = load<PFNGLDELETESHADERPROC>("glDeleteShader");
    glDeleteShader_fn(shader);
}

// The order of the wrappers carries no meaning. Each stands alone, with its own cached pointer and
// no state shared with the others.
extern "C" void APIENTRY glBindBuffer(GLenum target, GLuint buffer) {
    static const auto glBindBuffer_fn = load<PFNGLBINDBUFFERPROC>("glBindBuffer");
    glBindBuffer_fn(target, buffer);
}

// count is a number of vec4 values, so value must point at four times count floats: count 3 reads
// 12 floats.
extern "C" void APIENTRY glUniform4fv(GLint location, GLsizei count, const GLfloat* value) {
    static const auto glUniform4fv_fn = load<PFNGLUNIFORM4FVPROC>("glUniform4fv");
    glUniform4fv_fn(location, count, value);
}

extern "C" void APIENTRY glUniform1f(GLint location, GLfloat v0) {
    static const auto glUniform1f_fn = load<PFNGLUNIFORM1FPROC>("glUniform1f");
    glUniform1f_fn(location, v0);
}

extern "C" void APIENTRY glUseProgram(GLuint program) {
    static const auto glUseProgram_fn = load<PFNGLUSEPROGRAMPROC>("glUseProgram");
    glUseProgram_fn(program);
}

extern "C" void APIENTRY glAttachShader(GLuint program, GLuint shader) {
    static const auto glAttachShader_fn = load<PFNGLATTACHSHADERPROC>("glAttachShader");
    glAttachShader_fn(program, shader);
}

extern "C" void APIENTRY glUniform2f(GLint location, GLfloat v0, GLfloat v1) {
    static const auto glUniform2f_fn = load<PFNGLUNIFORM2FPROC>("glUniform2f");
    glUniform2f_fn(location, v0, v1);
}

// string holds count pointers. With length null, each source must end in NUL; otherwise length[i]
// gives the byte count of source i, and a negative entry means that source ends in NUL.
extern "C" void APIENTRY glShaderSource(GLuint shader, GLsizei count, const GLchar* const* string,
                                        const GLint* length) {
    static const auto glShaderSource_fn = load<PFNGLSHADERSOURCEPROC>("glShaderSource");
    glShaderSource_fn(shader, count, string, length);
}

// The framebuffer and renderbuffer wrappers look up only the core names, not any EXT-suffixed
// ones. On a context that offers only the extension forms, they stop in load.
extern "C" void APIENTRY glFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget,
                                                GLuint texture, GLint level) {
    static const auto glFramebufferTexture2D_fn =
        load<PFNGLFRAMEBUFFERTEXTURE2DPROC>("glFramebufferTexture2D");
    glFramebufferTexture2D_fn(target, attachment, textarget, texture, level);
}

extern "C" void APIENTRY glDrawBuffers(GLsizei n, const GLenum* bufs) {
    static const auto glDrawBuffers_fn = load<PFNGLDRAWBUFFERSPROC>("glDrawBuffers");
    glDrawBuffers_fn(n, bufs);
}

extern "C" void APIENTRY glDeleteProgram(GLuint program) {
    static const auto glDeleteProgram_fn = load<PFNGLDELETEPROGRAMPROC>("glDeleteProgram");
    glDeleteProgram_fn(program);
}

// A result of 0 means the shader could not be created. It is passed on as is, so callers check it
// exactly as they would after a direct call.
extern "C" GLuint APIENTRY glCreateShader(GLenum type) {
    static const auto glCreateShader_fn = load<PFNGLCREATESHADERPROC>("glCreateShader");
    return glCreateShader_fn(type);
}

extern "C" void APIENTRY glCompileShader(GLuint shader) {
    static const auto glCompileShader_fn = load<PFNGLCOMPILESHADERPROC>("glCompileShader");
    glCompileShader_fn(shader);
}

// GLsizeiptr is pointer-sized, so on 64-bit builds sizes beyond 2 GiB keep their value. data may
// be null, which allocates the store without filling it.
extern "C" void APIENTRY glBufferData(GLenum target, GLsizeiptr size, const void* data,
                                      GLenum usage) {
    static const auto glBufferData_fn = load<PFNGLBUFFERDATAPROC>("glBufferData");
    glBufferData_fn(target, size, data, usage);
}

extern "C" void APIENTRY glLinkProgram(GLuint program) {
    static const auto glLinkProgram_fn = load<PFNGLLINKPROGRAMPROC>("glLinkProgram");
    glLinkProgram_fn(program);
}

extern "C" void APIENTRY glGetProgramiv(GLuint program, GLenum pname, GLint* params) {
    static const auto glGetProgramiv_fn = load<PFNGLGETPROGRAMIVPROC>("glGetProgramiv");
    glGetProgramiv_fn(program, pname, params);
}

// Vertex array objects need OpenGL 3.0 or later. On an older context, load stops the test the
// first time any of the VAO wrappers is called.
extern "C" void APIENTRY glGenVertexArrays(GLsizei n, GLuint* arrays) {
    static const auto glGenVertexArrays_fn = load<PFNGLGENVERTEXARRAYSPROC>("glGenVertexArrays");
    glGenVertexArrays_fn(n, arrays);
}

extern "C" void APIENTRY glGenFramebuffers(GLsizei n, GLuint* framebuffers) {
    static const auto glGenFramebuffers_fn = load<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
    glGenFramebuffers_fn(n, framebuffers);
}

extern "C" void APIENTRY glGenBuffers(GLsizei n, GLuint* buffers) {
    static const auto glGenBuffers_fn = load<PFNGLGENBUFFERSPROC>("glGenBuffers");
    glGenBuffers_fn(n, buffers);
}

extern "C" void APIENTRY glDeleteVertexArrays(GLsizei n, const GLuint* arrays) {
    static const auto glDeleteVertexArrays_fn =
        load<PFNGLDELETEVERTEXARRAYSPROC>("glDeleteVertexArrays");
    glDeleteVertexArrays_fn(n, arrays);
}

extern "C" void APIENTRY glDeleteFramebuffers(GLsizei n, const GLuint* framebuffers) {
    static const auto glDeleteFramebuffers_fn =
        load<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers");
    glDeleteFramebuffers_fn(n, framebuffers);
}

extern "C" void APIENTRY glDeleteBuffers(GLsizei n, const GLuint* buffers) {
    static const auto glDeleteBuffers_fn = load<PFNGLDELETEBUFFERSPROC>("glDeleteBuffers");
    glDeleteBuffers_fn(n, buffers);
}

extern "C" GLuint APIENTRY glCreateProgram(void) {
    static const auto glCreateProgram_fn = load<PFNGLCREATEPROGRAMPROC>("glCreateProgram");
    return glCreateProgram_fn();
}

extern "C" void APIENTRY glBindVertexArray(GLuint array) {
    static const auto glBindVertexArray_fn = load<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray");
    glBindVertexArray_fn(array);
}

extern "C" void APIENTRY glBindRenderbuffer(GLenum target, GLuint renderbuffer) {
    static const auto glBindRenderbuffer_fn = load<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
    glBindRenderbuffer_fn(target, renderbuffer);
}

extern "C" void APIENTRY glUniform4f(GLint location, GLfloat v0, GLfloat v1, GLfloat v2,
                                     GLfloat v3) {
    static const auto glUniform4f_fn = load<PFNGLUNIFORM4FPROC>("glUniform4f");
    glUniform4f_fn(location, v0, v1, v2, v3);
}

// With samples 0 this behaves like glRenderbufferStorage further down. A multisampled renderbuffer
// made here is usually resolved into a single-sample target with glBlitFramebuffer.
extern "C" void APIENTRY glRenderbufferStorageMultisample(GLenum target, GLsizei samples,
                                                          GLenum internalformat, GLsizei width,
                                                          GLsizei height) {
    static const auto glRenderbufferStorageMultisample_fn =
        load<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC>("glRenderbufferStorageMultisample");
    glRenderbufferStorageMultisample_fn(target, samples, internalformat, width, height);
}

// The indexed state functions with an i suffix address one entry of an indexed target, such as one
// draw buffer. index must be below that target's limit, or the driver reports GL_INVALID_VALUE.
extern "C" GLboolean APIENTRY glIsEnabledi(GLenum target, GLuint index) {
    static const auto glIsEnabledi_fn = load<PFNGLISENABLEDIPROC>("glIsEnabledi");
    return glIsEnabledi_fn(target, index);
}

extern "C" void APIENTRY glGetShaderiv(GLuint shader, GLenum pname, GLint* params) {
    static const auto glGetShaderiv_fn = load<PFNGLGETSHADERIVPROC>("glGetShaderiv");
    glGetShaderiv_fn(shader, pname, params);
}

extern "C" void APIENTRY glGetShaderInfoLog(GLuint shader, GLsizei bufSize, GLsizei* length,
                                            GLchar* infoLog) {
    static const auto glGetShaderInfoLog_fn = load<PFNGLGETSHADERINFOLOGPROC>("glGetShaderInfoLog");
    glGetShaderInfoLog_fn(shader, bufSize, length, infoLog);
}

extern "C" void APIENTRY glGetProgramInfoLog(GLuint program, GLsizei bufSize, GLsizei* length,
                                             GLchar* infoLog) {
    static const auto glGetProgramInfoLog_fn =
        load<PFNGLGETPROGRAMINFOLOGPROC>("glGetProgramInfoLog");
    glGetProgramInfoLog_fn(program, bufSize, length, infoLog);
}

// glGetIntegeri_v and glGetBooleani_v read one entry of indexed state. They are the read side of
// glEnablei, glColorMaski and the blend setters with the i suffix further down.
extern "C" void APIENTRY glGetIntegeri_v(GLenum target, GLuint index, GLint* data) {
    static const auto glGetIntegeri_v_fn = load<PFNGLGETINTEGERI_VPROC>("glGetIntegeri_v");
    glGetIntegeri_v_fn(target, index, data);
}

extern "C" void APIENTRY glGetActiveUniform(GLuint program, GLuint index, GLsizei bufSize,
                                            GLsizei* length, GLint* size, GLenum* type,
                                            GLchar* name) {
    static const auto glGetActiveUniform_fn = load<PFNGLGETACTIVEUNIFORMPROC>("glGetActiveUniform");
    glGetActiveUniform_fn(program, index, bufSize, length, size, type, name);
}

extern "C" void APIENTRY glGenSamplers(GLsizei count, GLuint* samplers) {
    static const auto glGenSamplers_fn = load<PFNGLGENSAMPLERSPROC>("glGenSamplers");
    glGenSamplers_fn(count, samplers);
}

extern "C" void APIENTRY glGenRenderbuffers(GLsizei n, GLuint* renderbuffers) {
    static const auto glGenRenderbuffers_fn = load<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
    glGenRenderbuffers_fn(n, renderbuffers);
}

extern "C" void APIENTRY glFramebufferRenderbuffer(GLenum target, GLenum attachment,
                                                   GLenum renderbuffertarget, GLuint renderbuffer) {
    static const auto glFramebufferRenderbuffer_fn =
        load<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
    glFramebufferRenderbuffer_fn(target, attachment, renderbuffertarget, renderbuffer);
}

extern "C" void APIENTRY glDeleteSamplers(GLsizei count, const GLuint* samplers) {
    static const auto glDeleteSamplers_fn = load<PFNGLDELETESAMPLERSPROC>("glDeleteSamplers");
    glDeleteSamplers_fn(count, samplers);
}

extern "C" void APIENTRY glDeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers) {
    static const auto glDeleteRenderbuffers_fn =
        load<PFNGLDELETERENDERBUFFERSPROC>("glDeleteRenderbuffers");
    glDeleteRenderbuffers_fn(n, renderbuffers);
}

// This sets the write mask of one draw buffer only. The plain glColorMask needs no wrapper,
// because opengl32.dll exports it.
extern "C" void APIENTRY glColorMaski(GLuint index, GLboolean r, GLboolean g, GLboolean b,
                                      GLboolean a) {
    static const auto glColorMaski_fn = load<PFNGLCOLORMASKIPROC>("glColorMaski");
    glColorMaski_fn(index, r, g, b, a);
}

extern "C" GLenum APIENTRY glCheckFramebufferStatus(GLenum target) {
    static const auto glCheckFramebufferStatus_fn =
        load<PFNGLCHECKFRAMEBUFFERSTATUSPROC>("glCheckFramebufferStatus");
    return glCheckFramebufferStatus_fn(target);
}

extern "C" void APIENTRY glBlendFuncSeparate(GLenum sfactorRGB, GLenum dfactorRGB,
                                             GLenum sfactorAlpha, GLenum dfactorAlpha) {
    static const auto glBlendFuncSeparate_fn =
        load<PFNGLBLENDFUNCSEPARATEPROC>("glBlendFuncSeparate");
    glBlendFuncSeparate_fn(sfactorRGB, dfactorRGB, sfactorAlpha, dfactorAlpha);
}

extern "C" void APIENTRY glBlendEquationSeparate(GLenum modeRGB, GLenum modeAlpha) {
    static const auto glBlendEquationSeparate_fn =
        load<PFNGLBLENDEQUATIONSEPARATEPROC>("glBlendEquationSeparate");
    glBlendEquationSeparate_fn(modeRGB, modeAlpha);
}

extern "C" void APIENTRY glBindSampler(GLuint unit, GLuint sampler) {
    static const auto glBindSampler_fn = load<PFNGLBINDSAMPLERPROC>("glBindSampler");
    glBindSampler_fn(unit, sampler);
}

extern "C" void APIENTRY glBindFramebuffer(GLenum target, GLuint framebuffer) {
    static const auto glBindFramebuffer_fn = load<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
    glBindFramebuffer_fn(target, framebuffer);
}

// The end coordinates are exclusive. Copying a whole 128 by 96 image uses 0, 0, 128, 96 for both
// rectangles; with equal sizes the filter has no effect.
extern "C" void APIENTRY glBlitFramebuffer(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1,
                                           GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1,
                                           GLbitfield mask, GLenum filter) {
    static const auto glBlitFramebuffer_fn = load<PFNGLBLITFRAMEBUFFERPROC>("glBlitFramebuffer");
    glBlitFramebuffer_fn(srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter);
}

extern "C" void APIENTRY glUniform2fv(GLint location, GLsizei count, const GLfloat* value) {
    static const auto glUniform2fv_fn = load<PFNGLUNIFORM2FVPROC>("glUniform2fv");
    glUniform2fv_fn(location, count, value);
}

extern "C" void APIENTRY glUniform1fv(GLint location, GLsizei count, const GLfloat* value) {
    static const auto glUniform1fv_fn = load<PFNGLUNIFORM1FVPROC>("glUniform1fv");
    glUniform1fv_fn(location, count, value);
}

extern "C" void APIENTRY glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose,
                                            const GLfloat* value) {
    static const auto glUniformMatrix4fv_fn = load<PFNGLUNIFORMMATRIX4FVPROC>("glUniformMatrix4fv");
    glUniformMatrix4fv_fn(location, count, transpose, value);
}

extern "C" void APIENTRY glEnablei(GLenum target, GLuint index) {
    static const auto glEnablei_fn = load<PFNGLENABLEIPROC>("glEnablei");
    glEnablei_fn(target, index);
}

extern "C" void APIENTRY glDisablei(GLenum target, GLuint index) {
    static const auto glDisablei_fn = load<PFNGLDISABLEIPROC>("glDisablei");
    glDisablei_fn(target, index);
}

extern "C" void APIENTRY glBlendFuncSeparatei(GLuint buf, GLenum srcRGB, GLenum dstRGB,
                                              GLenum srcAlpha, GLenum dstAlpha) {
    static const auto glBlendFuncSeparatei_fn =
        load<PFNGLBLENDFUNCSEPARATEIPROC>("glBlendFuncSeparatei");
    glBlendFuncSeparatei_fn(buf, srcRGB, dstRGB, srcAlpha, dstAlpha);
}

extern "C" void APIENTRY glBlendEquationSeparatei(GLuint buf, GLenum modeRGB, GLenum modeAlpha) {
    static const auto glBlendEquationSeparatei_fn =
        load<PFNGLBLENDEQUATIONSEPARATEIPROC>("glBlendEquationSeparatei");
    glBlendEquationSeparatei_fn(buf, modeRGB, modeAlpha);
}

extern "C" void APIENTRY glGetBooleani_v(GLenum target, GLuint index, GLboolean* data) {
    static const auto glGetBooleani_v_fn = load<PFNGLGETBOOLEANI_VPROC>("glGetBooleani_v");
    glGetBooleani_v_fn(target, index, data);
}

// An instancecount of 0 draws nothing, and 1 draws what glDrawArrays would. glDrawArrays is 1.1,
// so it is called straight from opengl32.dll.
extern "C" void APIENTRY glDrawArraysInstanced(GLenum mode, GLint first, GLsizei count,
                                               GLsizei instancecount) {
    static const auto glDrawArraysInstanced_fn =
        load<PFNGLDRAWARRAYSINSTANCEDPROC>("glDrawArraysInstanced");
    glDrawArraysInstanced_fn(mode, first, count, instancecount);
}

// pointer is a byte offset into the buffer bound to GL_ARRAY_BUFFER through glBindBuffer. For an
// attribute that starts 8 bytes into each vertex, it is (const void*)8.
extern "C" void APIENTRY glVertexAttribPointer(GLuint index, GLint size, GLenum type,
                                               GLboolean normalized, GLsizei stride,
                                               const void* pointer) {
    static const auto glVertexAttribPointer_fn =
        load<PFNGLVERTEXATTRIBPOINTERPROC>("glVertexAttribPointer");
    glVertexAttribPointer_fn(index, size, type, normalized, stride, pointer);
}

extern "C" void APIENTRY glEnableVertexAttribArray(GLuint index) {
    static const auto glEnableVertexAttribArray_fn =
        load<PFNGLENABLEVERTEXATTRIBARRAYPROC>("glEnableVertexAttribArray");
    glEnableVertexAttribArray_fn(index);
}

extern "C" void APIENTRY glDisableVertexAttribArray(GLuint index) {
    static const auto glDisableVertexAttribArray_fn =
        load<PFNGLDISABLEVERTEXATTRIBARRAYPROC>("glDisableVertexAttribArray");
    glDisableVertexAttribArray_fn(index);
}

extern "C" void APIENTRY glGetUniformfv(GLuint program, GLint location, GLfloat* params) {
    static const auto glGetUniformfv_fn = load<PFNGLGETUNIFORMFVPROC>("glGetUniformfv");
    glGetUniformfv_fn(program, location, params);
}

extern "C" void APIENTRY glGetUniformiv(GLuint program, GLint location, GLint* params) {
    static const auto glGetUniformiv_fn = load<PFNGLGETUNIFORMIVPROC>("glGetUniformiv");
    glGetUniformiv_fn(program, location, params);
}

extern "C" void APIENTRY glBindAttribLocation(GLuint program, GLuint index, const GLchar* name) {
    static const auto glBindAttribLocation_fn =
        load<PFNGLBINDATTRIBLOCATIONPROC>("glBindAttribLocation");
    glBindAttribLocation_fn(program, index, name);
}

extern "C" void APIENTRY glUniform3f(GLint location, GLfloat v0, GLfloat v1, GLfloat v2) {
    static const auto glUniform3f_fn = load<PFNGLUNIFORM3FPROC>("glUniform3f");
    glUniform3f_fn(location, v0, v1, v2);
}

extern "C" void APIENTRY glUniform2i(GLint location, GLint v0, GLint v1) {
    static const auto glUniform2i_fn = load<PFNGLUNIFORM2IPROC>("glUniform2i");
    glUniform2i_fn(location, v0, v1);
}

extern "C" void APIENTRY glUniform4i(GLint location, GLint v0, GLint v1, GLint v2, GLint v3) {
    static const auto glUniform4i_fn = load<PFNGLUNIFORM4IPROC>("glUniform4i");
    glUniform4i_fn(location, v0, v1, v2, v3);
}

extern "C" void APIENTRY glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size,
                                         const void* data) {
    static const auto glBufferSubData_fn = load<PFNGLBUFFERSUBDATAPROC>("glBufferSubData");
    glBufferSubData_fn(target, offset, size, data);
}

// GL_FALSE means the buffer's contents were corrupted while it was mapped. The caller has to
// upload the data again.
extern "C" GLboolean APIENTRY glUnmapBuffer(GLenum target) {
    static const auto glUnmapBuffer_fn = load<PFNGLUNMAPBUFFERPROC>("glUnmapBuffer");
    return glUnmapBuffer_fn(target);
}

extern "C" void APIENTRY glRenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width,
                                               GLsizei height) {
    static const auto glRenderbufferStorage_fn =
        load<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
    glRenderbufferStorage_fn(target, internalformat, width, height);
}

extern "C" void APIENTRY glGenerateMipmap(GLenum target) {
    static const auto glGenerateMipmap_fn = load<PFNGLGENERATEMIPMAPPROC>("glGenerateMipmap");
    glGenerateMipmap_fn(target);
}

// glFenceSync, glClientWaitSync and glDeleteSync come from OpenGL 3.2 and are used in that order:
// a fence is made, waited on, then deleted. Deleting the null sync is ignored.
extern "C" void APIENTRY glDeleteSync(GLsync sync) {
    static const auto glDeleteSync_fn = load<PFNGLDELETESYNCPROC>("glDeleteSync");
    glDeleteSync_fn(sync);
}

// timeout is a 64-bit count of nanoseconds, so one second is 1000000000. The result tells whether
// the fence had already signalled, signalled within the wait, timed out or failed.
extern "C" GLenum APIENTRY glClientWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout) {
    static const auto glClientWaitSync_fn = load<PFNGLCLIENTWAITSYNCPROC>("glClientWaitSync");
    return glClientWaitSync_fn(sync, flags, timeout);
}

extern "C" GLsync APIENTRY glFenceSync(GLenum condition, GLbitfield flags) {
    static const auto glFenceSync_fn = load<PFNGLFENCESYNCPROC>("glFenceSync");
    return glFenceSync_fn(condition, flags);
}

extern "C" void APIENTRY glBlendFunci(GLuint buf, GLenum src, GLenum dst) {
    static const auto glBlendFunci_fn = load<PFNGLBLENDFUNCIPROC>("glBlendFunci");
    glBlendFunci_fn(buf, src, dst);
}

// glBlendEquation and glBlendColor are newer than OpenGL 1.1. Although glBlendFunc itself comes
// from opengl32.dll, these two must be looked up.
extern "C" void APIENTRY glBlendEquation(GLenum mode) {
    static const auto glBlendEquation_fn = load<PFNGLBLENDEQUATIONPROC>("glBlendEquation");
    glBlendEquation_fn(mode);
}

extern "C" void APIENTRY glBlendColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    static const auto glBlendColor_fn = load<PFNGLBLENDCOLORPROC>("glBlendColor");
    glBlendColor_fn(red, green, blue, alpha);
}

// maskNumber selects one 32-bit word of the sample mask: word 0 covers samples 0 to 31, and word 1
// covers samples 32 to 63.
extern "C" void APIENTRY glSampleMaski(GLuint maskNumber, GLbitfield mask) {
    static const auto glSampleMaski_fn = load<PFNGLSAMPLEMASKIPROC>("glSampleMaski");
    glSampleMaski_fn(maskNumber, mask);
}

// The driver clamps value to the range 0 to 1 before use. With invert true the coverage mask is
// inverted, so 0.25 then covers about three quarters of the samples.
extern "C" void APIENTRY glSampleCoverage(GLfloat value, GLboolean invert) {
    static const auto glSampleCoverage_fn = load<PFNGLSAMPLECOVERAGEPROC>("glSampleCoverage");
    glSampleCoverage_fn(value, invert);
}

// This queries one property of one attachment of the framebuffer bound to target. params receives
// a single integer, so one GLint of room is enough.
extern "C" void APIENTRY glGetFramebufferAttachmentParameteriv(GLenum target, GLenum attachment,
                                                               GLenum pname, GLint* params) {
    static const auto glGetFramebufferAttachmentParameteriv_fn =
        load<PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC>("glGetFramebufferAttachmentParameteriv");
    glGetFramebufferAttachmentParameteriv_fn(target, attachment, pname, params);
}
