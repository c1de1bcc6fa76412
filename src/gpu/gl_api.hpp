// The slice of OpenGL 3.3 core that the GPU core calls: types, enum values and the entry
// points in the order they are loaded. No system GL header is included, so the same text builds
// against any platform's loader and nothing links GL at build time.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// On Windows, GL entry points use the stdcall calling convention. Every pointer type here carries
// the macro so that calls through loaded addresses match it. Elsewhere it expands to nothing.
#define VG_GLAPI __stdcall
#else
#define VG_GLAPI
#endif

namespace veltrin::gpu::gl {

using GLenum = unsigned int;
using GLuint = unsigned int;
using GLint = int;
using GLsizei = int;
using GLboolean = unsigned char;
using GLbitfield = unsigned int;
using GLfloat = float;
using GLchar = char;
using GLubyte = unsigned char;

// clang-format off
enum : GLenum {
    // GetError returns NO_ERROR when no error is queued. NONE shares the value 0 and names no
    // buffer for DrawBuffer, ReadBuffer or DrawBuffers; the anonymous enum allows the duplicate.
    NO_ERROR                  = 0,
    NONE                      = 0,
    // Primitive mode for DrawArrays.
    TRIANGLES                 = 0x0004,
    // Blend factors for BlendFuncSeparate; ONE with ONE_MINUS_SRC_ALPHA is the blend for colour
    // already multiplied by its alpha.
    ONE                       = 1,
    ONE_MINUS_SRC_ALPHA       = 0x0303,
    // Face selectors; in a core profile PolygonMode accepts only FRONT_AND_BACK.
    FRONT                     = 0x0404,
    BACK                      = 0x0405,
    FRONT_AND_BACK            = 0x0408,
    // Capabilities switched with Enable and Disable and tested with IsEnabled.
    CULL_FACE                 = 0x0B44,
    // State read with GetIntegerv, as are VIEWPORT and SCISSOR_BOX.
    POLYGON_MODE              = 0x0B40,
    DEPTH_TEST                = 0x0B71,
    STENCIL_TEST              = 0x0B90,
    VIEWPORT                  = 0x0BA2,
    ALPHA_TEST                = 0x0BC0,
    BLEND                     = 0x0BE2,
    COLOR_LOGIC_OP            = 0x0BF2,
    SCISSOR_BOX               = 0x0C10,
    SCISSOR_TEST              = 0x0C11,
    // Can also be read per draw buffer with GetIntegeri_v, matching ColorMaski, which sets it per
    // buffer.
    COLOR_WRITEMASK           = 0x0C23,
    // Report which colour buffer the bound framebuffer draws to and reads from.
    DRAW_BUFFER               = 0x0C01,
    READ_BUFFER               = 0x0C02,
    // Pixel store parameters for PixelStorei. The UNPACK ones shape how TexImage2D and
    // TexSubImage2D read client memory; the PACK ones shape how ReadPixels writes it.
    UNPACK_ROW_LENGTH         = 0x0CF2,
    UNPACK_SKIP_ROWS          = 0x0CF3,
    UNPACK_SKIP_PIXELS        = 0x0CF4,
    UNPACK_ALIGNMENT          = 0x0CF5,
    PACK_ROW_LENGTH           = 0x0D02,
    PACK_SKIP_ROWS            = 0x0D03,
    PACK_SKIP_PIXELS          = 0x0D04,
    PACK_ALIGNMENT            = 0x0D05,
    // CLIP_DISTANCE0 plus i enables user clip distance i, for i below this limit.
    MAX_CLIP_DISTANCES        = 0x0D32,
    // The largest texture width or height the driver accepts.
    MAX_TEXTURE_SIZE          = 0x0D33,
    TEXTURE_2D                = 0x0DE1,
    // Type and format for pixel transfers: four bytes per pixel in RGBA order.
    UNSIGNED_BYTE             = 0x1401,
    RGBA                      = 0x1908,
    // Polygon mode that rasterises filled polygons.
    FILL                      = 0x1B02,
    // Names for GetString. In a core profile the extension list is read one index at a time with
    // GetStringi, up to the NUM_EXTENSIONS count.
    VENDOR                    = 0x1F00,
    RENDERER                  = 0x1F01,
    VERSION                   = 0x1F02,
    EXTENSIONS                = 0x1F03,
    // Texture parameters and their values for TexParameteri.
    NEAREST                   = 0x2600,
    LINEAR                    = 0x2601,
    TEXTURE_MAG_FILTER        = 0x2800,
    TEXTURE_MIN_FILTER        = 0x2801,
    TEXTURE_WRAP_S            = 0x2802,
    TEXTURE_WRAP_T            = 0x2803,
    CLIP_DISTANCE0            = 0x3000,
    // Blend equation for BlendEquationSeparate; BLEND_EQUATION_RGB and BLEND_EQUATION_ALPHA read
    // the current equations back.
    FUNC_ADD                  = 0x8006,
    BLEND_EQUATION_RGB        = 0x8009,
    // The texture bound to TEXTURE_2D on the active unit.
    TEXTURE_BINDING_2D        = 0x8069,
    // Multisample capabilities. SAMPLE_BUFFERS reports whether the bound framebuffer has
    // multisample buffers.
    SAMPLE_ALPHA_TO_COVERAGE  = 0x809E,
    SAMPLE_ALPHA_TO_ONE       = 0x809F,
    SAMPLE_COVERAGE           = 0x80A0,
    SAMPLE_BUFFERS            = 0x80A8,
    // Read back the four factors set by BlendFuncSeparate.
    BLEND_DST_RGB             = 0x80C8,
    BLEND_SRC_RGB             = 0x80C9,
    BLEND_DST_ALPHA           = 0x80CA,
    BLEND_SRC_ALPHA           = 0x80CB,
    CLAMP_TO_EDGE             = 0x812F,
    // Context version and profile, read with GetIntegerv. The CONTEXT_PROFILE_MASK result is
    // tested against the bits in the GLbitfield enum below.
    MAJOR_VERSION             = 0x821B,
    MINOR_VERSION             = 0x821C,
    NUM_EXTENSIONS            = 0x821D,
    // TEXTURE0 plus n selects unit n for ActiveTexture; ACTIVE_TEXTURE reads the current unit.
    TEXTURE0                  = 0x84C0,
    TEXTURE1                  = 0x84C1,
    ACTIVE_TEXTURE            = 0x84E0,
    // The vertex array object currently bound.
    VERTEX_ARRAY_BINDING      = 0x85B5,
    // DRAW_BUFFER0 plus i reads the buffer assigned to draw output i, for i below
    // MAX_DRAW_BUFFERS.
    MAX_DRAW_BUFFERS          = 0x8824,
    DRAW_BUFFER0              = 0x8825,
    BLEND_EQUATION_ALPHA      = 0x883D,
    // While a buffer is bound to PIXEL_UNPACK_BUFFER, the pointer passed to TexImage2D or
    // TexSubImage2D is read as an offset into it. While one is bound to PIXEL_PACK_BUFFER,
    // ReadPixels writes into it. The BINDING names read which buffers are bound.
    PIXEL_PACK_BUFFER         = 0x88EB,
    PIXEL_UNPACK_BUFFER       = 0x88EC,
    PIXEL_PACK_BUFFER_BINDING = 0x88ED,
    PIXEL_UNPACK_BUFFER_BINDING = 0x88EF,
    // A sampler object bound to a unit overrides the filter and wrap parameters set on the texture
    // with TexParameteri.
    SAMPLER_BINDING           = 0x8919,
    // Shader stages, plus status queries for GetShaderiv and GetProgramiv. INFO_LOG_LENGTH sizes
    // the buffer for the info log calls.
    FRAGMENT_SHADER           = 0x8B30,
    VERTEX_SHADER             = 0x8B31,
    COMPILE_STATUS            = 0x8B81,
    LINK_STATUS               = 0x8B82,
    INFO_LOG_LENGTH           = 0x8B84,
    // The program in use, as set by UseProgram.
    CURRENT_PROGRAM           = 0x8B8D,
    // When enabled, primitives are discarded before rasterisation and nothing is drawn.
    RASTERIZER_DISCARD        = 0x8C89,
    // Binding FRAMEBUFFER sets both the draw and the read target; the two BINDING names read them
    // separately.
    DRAW_FRAMEBUFFER_BINDING  = 0x8CA6,
    READ_FRAMEBUFFER          = 0x8CA8,
    DRAW_FRAMEBUFFER          = 0x8CA9,
    READ_FRAMEBUFFER_BINDING  = 0x8CAA,
    // What CheckFramebufferStatus returns when the framebuffer can be drawn to.
    FRAMEBUFFER_COMPLETE      = 0x8CD5,
    // Attachment point for FramebufferTexture2D.
    COLOR_ATTACHMENT0         = 0x8CE0,
    FRAMEBUFFER               = 0x8D40,
    // When enabled, writes to sRGB-capable attachments are converted from linear values.
    FRAMEBUFFER_SRGB          = 0x8DB9,
    // Capability for the per-sample coverage mask.
    SAMPLE_MASK               = 0x8E51,
    CONTEXT_PROFILE_MASK      = 0x9126,
    // Sized internal format for TexImage2D, with 8 bits per channel.
    RGBA8                     = 0x8058,
};
// Kept apart from the GLenum values because these are bit masks combined with OR.
enum : GLbitfield {
    // Mask for BlitFramebuffer that copies colour only.
    COLOR_BUFFER_BIT = 0x00004000,
    // Bit set in the CONTEXT_PROFILE_MASK result when the context has a compatibility profile.
    CONTEXT_COMPATIBILITY_PROFILE_BIT = 0x00000002,
};
// clang-format on

// Every required entry point, in the order the core loads them: the first one missing names
// the failure. glDrawBuffers comes last: restoring a framebuffer object's draw buffers needs
// it, so it is required up front instead of being looked up in the middle of a frame.
#define VG_GL_REQUIRED(X)                                                                      \
    X(void, ActiveTexture, (GLenum texture))                                                   \
    X(void, AttachShader, (GLuint program, GLuint shader))                                     \
    X(void, BindFramebuffer, (GLenum target, GLuint framebuffer))                              \
    X(void, BindTexture, (GLenum target, GLuint texture))                                      \
    X(void, BindVertexArray, (GLuint array))                                                   \
    X(void, BlendEquationSeparate, (GLenum rgb, GLenum alpha))                                 \
    X(void, BlendFuncSeparate, (GLenum src_rgb, GLenum dst_rgb, GLenum src_a, GLenum dst_a))   \
    X(void, BlitFramebuffer,                                                                   \
      (GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1, GLint dy1, \
       GLbitfield mask, GLenum filter))                                                        \
    X(void, CompileShader, (GLuint shader))                                                    \
    X(GLuint, CreateProgram, ())                                                               \
    X(GLuint, CreateShader, (GLenum type))                                                     \
    X(void, DeleteFramebuffers, (GLsizei n, const GLuint* framebuffers))                       \
    X(void, DeleteProgram, (GLuint program))                                                   \
    X(void, DeleteShader, (GLuint shader))                                                     \
    X(void, DeleteTextures, (GLsizei n, const GLuint* textures))                               \
    X(void, DeleteVertexArrays, (GLsizei n, const GLuint* arrays))                             \
    X(void, Disable, (GLenum cap))                                                             \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count))                             \
    X(void, DrawBuffer, (GLenum buffer))                                                       \
    X(void, Enable, (GLenum cap))                                                              \
    X(void, FramebufferTexture2D,                                                              \
      (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level))       \
    X(void, GenFramebuffers, (GLsizei n, GLuint * framebuffers))                               \
    X(void, GenTextures, (GLsizei n, GLuint * textures))                                       \
    X(void, GenVertexArrays, (GLsizei n, GLuint * arrays))                                     \
    X(GLenum, CheckFramebufferStatus, (GLenum target))                                         \
    X(GLenum, GetError, ())                                                                    \
    X(void, GetIntegerv, (GLenum pname, GLint * data))                                         \
    X(void, GetProgramInfoLog,                                                                 \
      (GLuint program, GLsizei size, GLsizei * length, GLchar * log))                          \
    X(void, GetProgramiv, (GLuint program, GLenum pname, GLint * params))                      \
    X(void, GetShaderInfoLog, (GLuint shader, GLsizei size, GLsizei * length, GLchar * log))   \
    X(void, GetShaderiv, (GLuint shader, GLenum pname, GLint * params))                        \
    X(const GLubyte*, GetString, (GLenum name))                                                \
    X(GLint, GetUniformLocation, (GLuint program, const GLchar* name))                         \
    X(void, LinkProgram, (GLuint program))                                                     \
    X(void, ReadBuffer, (GLenum source))                                                       \
    X(void, ShaderSource,                                                                      \
      (GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths))      \
    X(void, TexImage2D,                                                                        \
      (GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,         \
       GLenum format, GLenum type, const void* pixels))                                        \
    X(void, TexParameteri, (GLenum target, GLenum pname, GLint param))                         \
    X(void, Uniform4fv, (GLint location, GLsizei count, const GLfloat* value))                 \
    X(void, Uniform1f, (GLint location, GLfloat v0))                                           \
    X(void, Uniform1i, (GLint location, GLint v0))                                             \
    X(void, Uniform2f, (GLint location, GLfloat v0, GLfloat v1))                               \
    X(void, Uniform4f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3))       \
    X(void, UseProgram, (GLuint program))                                                      \
    X(void, Viewport, (GLint x, GLint y, GLsizei w, GLsizei h))                                \
    X(GLboolean, IsEnabled, (GLenum cap))                                                      \
    X(void, Scissor, (GLint x, GLint y, GLsizei w, GLsizei h))                                 \
    X(void, GetIntegeri_v, (GLenum target, GLuint index, GLint * data))                        \
    X(void, ColorMaski, (GLuint buf, GLboolean r, GLboolean g, GLboolean b, GLboolean a))      \
    X(GLboolean, IsEnabledi, (GLenum target, GLuint index))                                    \
    X(void, Enablei, (GLenum target, GLuint index))                                            \
    X(void, Disablei, (GLenum target, GLuint index))                                           \
    X(void, BindBuffer, (GLenum target, GLuint buffer))                                        \
    X(void, BindSampler, (GLuint unit, GLuint sampler))                                        \
    X(void, PixelStorei, (GLenum pname, GLint param))                                          \
    X(void, PolygonMode, (GLenum face, GLenum mode))                                           \
    X(void, TexSubImage2D,                                                                     \
      (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format,      \
       GLenum type, const void* pixels))                                                       \
    X(void, ReadPixels,                                                                        \
      (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels))      \
    X(const GLubyte*, GetStringi, (GLenum name, GLuint index))                                 \
    X(void, DrawBuffers, (GLsizei n, const GLenum* buffers))

using BlendFuncIndexed = void(VG_GLAPI*)(GLuint buf, GLenum src_rgb, GLenum dst_rgb,
                                         GLenum src_alpha, GLenum dst_alpha);
using BlendEquationIndexed = void(VG_GLAPI*)(GLuint buf, GLenum rgb, GLenum alpha);

// One pointer per required entry point, named after the function without its "gl" prefix.
struct Functions {
// Each X(ret, name, params) entry becomes a pointer member with that return type, parameter list
// and calling convention. It starts null, so an entry point that was never loaded reads as null.
#define VG_GL_POINTER(ret, name, params) ret(VG_GLAPI* name) params = nullptr;
    // Expands in list order, so the members follow the load order of VG_GL_REQUIRED.
    VG_GL_REQUIRED(VG_GL_POINTER)
#undef VG_GL_POINTER
};

}  // namespace veltrin::gpu::gl
