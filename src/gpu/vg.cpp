// The GPU core: every OpenGL object of the toolkit, behind the flat vg_ interface.
//
//   [SECTION] State            the process-wide core, the last error, the loaded entry points
//   [SECTION] Host GL state    save_state / prepare_state / restore_state
//   [SECTION] Programs         make_program, uniform tables
//   [SECTION] Targets          resize_textures, snapshot (capture + half-size separable blur)
//   [SECTION] Open and close   vg_open, vg_close, queries
//   [SECTION] Textures         vg_texture, vg_upload, vg_delete_texture, vg_read_pixels
//   [SECTION] Drawing          vg_background, vg_submit
//
// Nothing here throws and nothing allocates per frame: a failure leaves its message in the one
// process-wide error text and the host's GL state as it was.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "gl_api.hpp"
#include "gl_loader.hpp"
#include "veltrin/ui/canvas.hpp"
#include "veltrin/ui/vg.h"

namespace veltrin::gpu {
namespace {

using namespace gl;
namespace slot = ui::slot;
namespace kind = ui::command_kind;

// The item record is the canvas's Command, read without conversion.
static_assert(sizeof(ui::Command) == VG_ITEM_FLOATS * sizeof(float));
// These asserts pin the slot layout that the draw loop reads in runs of four with Uniform4fv: x to
// h are slots 1 to 4, red to alpha are 6 to 9, atlas_x to atlas_h are 13 to 16, clip_x to clip_h
// are 18 to 21, corner radii are 28 to 31, handles are 32 to 35, highlight is 36 to 39 and shadow
// is 40 to 43. Moving a slot would change what each vec4 uniform receives.
static_assert(slot::kind == 0 && slot::x == 1 && slot::h == 4 && slot::radius == 5);
static_assert(slot::red == 6 && slot::alpha == 9 && slot::thickness == 10 && slot::start == 12);
static_assert(slot::atlas_x == 13 && slot::atlas_h == 16 && slot::atlas_texture == 17);
static_assert(slot::clip_x == 18 && slot::clip_h == 21 && slot::blur == 22);
static_assert(slot::refraction == 23 && slot::shine == 24 && slot::tint == 25);
static_assert(slot::dispersion == 26 && slot::antialiasing == 27);
static_assert(slot::corner_radius == 28 && slot::corner_handle == 32 && slot::highlight == 36);
static_assert(slot::shadow == 40 && slot::cubic == 44 && slot::text_contrast == 45);
// The GLSL sources compare kind against the literals 2, 3, 4 and 5, and vg_submit selects programs
// by these values, so the enum and the shader literals must agree.
static_assert(kind::glass == 0 && kind::rounded_rect == 1 && kind::glyph == 2 && kind::ring == 3);
static_assert(kind::line == 4 && kind::color_plane == 5 && kind::backdrop == 9);
static_assert(kind::push_clip == 10 && kind::pop_clip == 11);
// ClipStack rows, the clip depth check and the shaders' shapeClip arrays of 32 all rely on the
// canvas never emitting more nested shaped clips than VG_MAX_SHAPED_CLIPS.
static_assert(ui::Canvas::kShapedClipLimit == VG_MAX_SHAPED_CLIPS);

// Bounds SavedGlState::clip_distance. save_state clamps the driver's MAX_CLIP_DISTANCES to this
// value, so clip planes past it are never disabled and never restored.
constexpr int kMaxClipDistances = 32;
// Size of the draw-buffer list saved in vg_submit. A driver that reports more draw buffers is
// refused before anything is drawn.
constexpr int kMaxDrawBuffers = 32;
// Size of last_error and of the info-log buffer in copy_log. A longer message keeps its first 2047
// characters plus the terminator.
constexpr std::size_t kErrorSize = 2048;

// ---- [SECTION] State -----------------------------------------------------------------------

// Uniforms of the three item programs, in one fixed order per program.
enum ItemUniform : int {
    // Each value indexes both kItemUniformNames and one row of Core::item_uniforms, so the two
    // must keep the same order.
    u_rect,
    u_view,
    u_kind,
    u_extra,
    u_radius,
    u_ink,
    u_tex_rect,
    u_optics,
    u_material,
    u_pointer,
    u_corner_radii,
    u_corner_handles,
    u_quality,
    u_highlight,
    u_shadow,
    u_clip_count,
    u_clip_rects,
    u_clip_radii,
    u_clip_handles,
    u_clip_info,
    item_uniform_count,
};

// Array uniforms are looked up at element [0], so one Uniform4fv call with a count of depth fills
// elements 0 to depth-1. A name that a program lacks, or that the compiler dropped, gets location
// -1. GL ignores uniform calls at -1, which lets one table serve all three programs.
constexpr const char* kItemUniformNames[item_uniform_count] = {
    "rect",           "view",           "kind",
    "extra",          "radius",         "ink",
    "texRect",        "optics",         "material",
    "pointerv",       "cornerRadii",    "cornerHandles",
    "quality",        "highlightColor", "shadowColor",
    "shapeClipCount", "shapeClipRects[0]", "shapeClipRadii[0]",
    "shapeClipHandles[0]", "shapeClipInfo[0]",
};

// Indexes item_programs, item_uniforms and vg_submit's uploaded array. Programs are linked in this
// order from sources 4, 5 and 6.
enum ItemProgram : int { program_glass, program_shape, program_text, item_program_count };

// Holds every piece of host GL state that prepare_state, snapshot and the draw loop change, so
// restore_state can put it back. The defaults are GL's initial values.
struct SavedGlState {
    GLint program = 0;
    GLint vertex_array = 0;
    GLint draw_framebuffer = 0;
    GLint read_framebuffer = 0;
    GLint active_texture = TEXTURE0;
    GLint unpack_buffer = 0;
    GLint viewport[4] = {};
    GLint scissor[4] = {};
    // Holds front and back modes. restore_state sets them with one call when they match and with
    // two calls when they differ.
    GLint polygon_mode[2] = {FILL, FILL};
    GLint color_mask[4] = {1, 1, 1, 1};
    // Covers units 0 and 1 only, because those are the only units the core binds: unit 1 is used
    // by the glass program's blurred backdrop.
    GLint texture[2] = {};
    GLint sampler[2] = {};
    GLint blend_src_rgb = ONE, blend_dst_rgb = 0, blend_src_alpha = ONE, blend_dst_alpha = 0;
    GLint blend_equation_rgb = FUNC_ADD, blend_equation_alpha = FUNC_ADD;
    bool depth_test = false, stencil_test = false, cull_face = false, scissor_test = false;
    bool color_logic_op = false, rasterizer_discard = false;
    bool sample_alpha_to_coverage = false, sample_alpha_to_one = false;
    bool sample_coverage = false, sample_mask = false, framebuffer_srgb = false;
    bool blend = false;
    // Meaningful only when compatibility is true. ALPHA_TEST exists only in compatibility
    // contexts, so it is neither queried nor changed otherwise.
    bool alpha_test = false;
    // Only the first clip_distance_count entries are valid.
    bool clip_distance[kMaxClipDistances] = {};
    int clip_distance_count = 0;
    bool compatibility = false;
};

// Per-depth shaped-clip data, laid out as rows of four floats. The first depth rows of each array
// go to the matching vec4 array uniform in one call. An info row holds the cubic flag and the
// antialiasing mode, which is the layout shapeClipInfo expects.
struct ClipStack {
    float rects[VG_MAX_SHAPED_CLIPS][4];
    float radii[VG_MAX_SHAPED_CLIPS][4];
    float handles[VG_MAX_SHAPED_CLIPS][4];
    float info[VG_MAX_SHAPED_CLIPS][4];
};

// Everything process-wide. vg_close returns it to exactly this fresh state.
struct Core {
    // Set only as the last step of a successful vg_open. Every public entry point checks it before
    // calling GL.
    bool opened = false;
    // Set just before the first GL object is created. release_everything deletes GL objects only
    // when it is set, so a vg_open that fails earlier makes no GL delete calls.
    bool resources_ready = false;
    detail::GlLibrary library;
    Functions gl;
    // Both pointers are null unless GL 4.0 or the ARB extension supplies both functions.
    // indexed_blend tests the pair.
    BlendFuncIndexed blend_func_indexed = nullptr;
    BlendEquationIndexed blend_equation_indexed = nullptr;

    // Both programs share source 0, the full-screen triangle vertex shader.
    GLuint program_bg = 0, program_blur = 0;
    GLuint item_programs[item_program_count] = {};
    // Locations are -1 until vg_open looks them up.
    GLint bg_res = -1, bg_time = -1, bg_grid = -1, bg_palette = -1, bg_color = -1,
          bg_accent = -1;
    GLint bl_src = -1, bl_step = -1, bl_sigma = -1;
    GLint item_uniforms[item_program_count][item_uniform_count] = {};

    // An empty vertex array. Every shader builds its vertices from gl_VertexID, but a core profile
    // still needs a bound vertex array to draw.
    GLuint vao = 0;
    // Full-size copy of the target, which glass samples as its sharp scene.
    GLuint scene_tex = 0, scene_fbo = 0;
    // The a and b pairs at half size and at quarter size are ping-pong targets for the two blur
    // passes. The result always ends in a.
    GLuint blur_a_tex = 0, blur_a_fbo = 0;
    GLuint blur_b_tex = 0, blur_b_fbo = 0;
    GLuint quarter_a_tex = 0, quarter_a_fbo = 0;
    GLuint quarter_b_tex = 0, quarter_b_fbo = 0;
    // Zero means the storage is not known to be valid, which forces the next resize_textures call
    // to allocate.
    int tex_w = 0, tex_h = 0, blur_w = 0, blur_h = 0, quarter_w = 0, quarter_h = 0;

    // State saved by the vg_background or vg_submit in progress, and restored before that call
    // returns.
    SavedGlState saved;
    // Filled by push_clip items during vg_submit. Only rows below the current depth are
    // meaningful.
    ClipStack clips;
};

// The single process-wide core. vg_open refuses a second open until vg_close resets it.
Core core;
// Always zero-terminated. vg_error hands out this buffer itself, so its text changes with the next
// error.
char last_error[kErrorSize] = {};
// When set, proc resolves every name through it alone, vg_open skips loading the GL library, and
// release_everything skips unloading it.
detail::GlLookup lookup_override = nullptr;

// Copies the message and truncates it: a 3000-character message keeps its first 2047 characters
// followed by the terminator.
void set_error(const char* message) {
    std::size_t n = std::strlen(message);
    if (n > kErrorSize - 1) n = kErrorSize - 1;
    std::memcpy(last_error, message, n);
    last_error[n] = '\0';
}

void set_error(const std::string& message) { set_error(message.c_str()); }

// Compares the address as an integer so that the sentinel failure values listed above proc count
// as not found, along with null.
bool not_found(void* p) {
    const auto v = reinterpret_cast<std::intptr_t>(p);
    return v == 0 || v == 1 || v == 2 || v == 3 || v == -1;
}

// Resolver and export in the platform's order; 0, 1, 2, 3 and -1 are the failure values some
// resolvers return instead of null.
void* proc(const char* name) {
    // An installed lookup takes precedence, and its result is returned without filtering.
    if (lookup_override) return lookup_override(name);
    const detail::GlLibrary& lib = core.library;
    void* p = nullptr;
    // Tries the resolver first or the library export first, as the library's flag says, then the
    // other source. Each result passes through not_found, so a sentinel value is never returned as
    // a usable pointer.
    if (lib.resolver_first && lib.resolver) {
        p = lib.resolver(name);
        if (!not_found(p)) return p;
        p = detail::gl_library_export(lib, name);
        return not_found(p) ? nullptr : p;
    }
    p = detail::gl_library_export(lib, name);
    if (!not_found(p)) return p;
    p = lib.resolver ? lib.resolver(name) : nullptr;
    return not_found(p) ? nullptr : p;
}

// Casts the resolved address to the requested function-pointer type. A name that is not found
// comes back as null.
template <typename F>
F proc_as(const char* name) {
    return reinterpret_cast<F>(proc(name));
}

// ---- [SECTION] Host GL state ---------------------------------------------------------------

bool enabled(GLenum cap) { return core.gl.IsEnabled(cap) != 0; }

void set_enabled(GLenum cap, bool on) {
    if (on)
        core.gl.Enable(cap);
    else
        core.gl.Disable(cap);
}

// When this is false, blend state is saved and set with the non-indexed calls, which act on all
// draw buffers at once.
bool indexed_blend() { return core.blend_func_indexed && core.blend_equation_indexed; }

// Records host state before the core touches anything. To read the bindings of units 0 and 1 it
// must switch the active unit, and it switches back to the host's unit straight after.
void save_state(SavedGlState& s) {
    const Functions& g = core.gl;
    g.GetIntegerv(CURRENT_PROGRAM, &s.program);
    g.GetIntegerv(VERTEX_ARRAY_BINDING, &s.vertex_array);
    g.GetIntegerv(DRAW_FRAMEBUFFER_BINDING, &s.draw_framebuffer);
    g.GetIntegerv(READ_FRAMEBUFFER_BINDING, &s.read_framebuffer);
    g.GetIntegerv(ACTIVE_TEXTURE, &s.active_texture);
    g.GetIntegerv(PIXEL_UNPACK_BUFFER_BINDING, &s.unpack_buffer);
    g.GetIntegerv(VIEWPORT, s.viewport);
    g.GetIntegerv(SCISSOR_BOX, s.scissor);
    // Both entries are preset so that each holds a valid mode even if the query writes only one
    // value. restore_state compares the two.
    s.polygon_mode[0] = s.polygon_mode[1] = FILL;
    g.GetIntegerv(POLYGON_MODE, s.polygon_mode);
    // Only draw buffer 0's colour mask is saved, because buffer 0 is the only one whose mask
    // prepare_state changes.
    g.GetIntegeri_v(COLOR_WRITEMASK, 0, s.color_mask);
    for (GLuint unit = 0; unit < 2; ++unit) {
        g.ActiveTexture(TEXTURE0 + unit);
        g.GetIntegerv(TEXTURE_BINDING_2D, &s.texture[unit]);
        g.GetIntegerv(SAMPLER_BINDING, &s.sampler[unit]);
    }
    g.ActiveTexture(static_cast<GLenum>(s.active_texture));
    // Uses the same indexed or non-indexed choice that restore_blend uses, so the values saved are
    // the values written back.
    if (indexed_blend()) {
        g.GetIntegeri_v(BLEND_SRC_RGB, 0, &s.blend_src_rgb);
        g.GetIntegeri_v(BLEND_DST_RGB, 0, &s.blend_dst_rgb);
        g.GetIntegeri_v(BLEND_SRC_ALPHA, 0, &s.blend_src_alpha);
        g.GetIntegeri_v(BLEND_DST_ALPHA, 0, &s.blend_dst_alpha);
        g.GetIntegeri_v(BLEND_EQUATION_RGB, 0, &s.blend_equation_rgb);
        g.GetIntegeri_v(BLEND_EQUATION_ALPHA, 0, &s.blend_equation_alpha);
    } else {
        g.GetIntegerv(BLEND_SRC_RGB, &s.blend_src_rgb);
        g.GetIntegerv(BLEND_DST_RGB, &s.blend_dst_rgb);
        g.GetIntegerv(BLEND_SRC_ALPHA, &s.blend_src_alpha);
        g.GetIntegerv(BLEND_DST_ALPHA, &s.blend_dst_alpha);
        g.GetIntegerv(BLEND_EQUATION_RGB, &s.blend_equation_rgb);
        g.GetIntegerv(BLEND_EQUATION_ALPHA, &s.blend_equation_alpha);
    }
    s.depth_test = enabled(DEPTH_TEST);
    s.stencil_test = enabled(STENCIL_TEST);
    s.cull_face = enabled(CULL_FACE);
    s.scissor_test = enabled(SCISSOR_TEST);
    s.color_logic_op = enabled(COLOR_LOGIC_OP);
    s.rasterizer_discard = enabled(RASTERIZER_DISCARD);
    s.sample_alpha_to_coverage = enabled(SAMPLE_ALPHA_TO_COVERAGE);
    s.sample_alpha_to_one = enabled(SAMPLE_ALPHA_TO_ONE);
    s.sample_coverage = enabled(SAMPLE_COVERAGE);
    s.sample_mask = enabled(SAMPLE_MASK);
    s.framebuffer_srgb = enabled(FRAMEBUFFER_SRGB);
    // Saves blending for buffer 0 only, matching prepare_state, snapshot and
    // enable_premultiplied_blend, which enable and disable only buffer 0.
    s.blend = g.IsEnabledi(BLEND, 0) != 0;
    GLint profile = 0;
    // ALPHA_TEST is queried only in a compatibility profile, since it does not exist in core
    // contexts.
    g.GetIntegerv(CONTEXT_PROFILE_MASK, &profile);
    s.compatibility = (profile & CONTEXT_COMPATIBILITY_PROFILE_BIT) != 0;
    s.alpha_test = s.compatibility && enabled(ALPHA_TEST);
    GLint clip_distances = 0;
    g.GetIntegerv(MAX_CLIP_DISTANCES, &clip_distances);
    // Clamps the driver's count to 0..32 so the loop stays within clip_distance.
    s.clip_distance_count =
        clip_distances < 0 ? 0 : (clip_distances > kMaxClipDistances ? kMaxClipDistances
                                                                     : clip_distances);
    for (int i = 0; i < s.clip_distance_count; ++i)
        s.clip_distance[i] = enabled(CLIP_DISTANCE0 + static_cast<GLenum>(i));
}

// Puts GL into the known state the core draws in: tests and multisample features off, clip planes
// off, blending off until snapshot enables it, full colour writes, filled polygons, no unpack
// buffer, and the core's vertex array bound. It reads clip_distance_count and compatibility from
// s, so it must follow save_state with the same record.
void prepare_state(const SavedGlState& s) {
    const Functions& g = core.gl;
    for (GLenum cap : {DEPTH_TEST, STENCIL_TEST, CULL_FACE, SCISSOR_TEST, COLOR_LOGIC_OP,
                       RASTERIZER_DISCARD, SAMPLE_ALPHA_TO_COVERAGE, SAMPLE_ALPHA_TO_ONE,
                       SAMPLE_COVERAGE, SAMPLE_MASK, FRAMEBUFFER_SRGB})
        g.Disable(cap);
    for (int i = 0; i < s.clip_distance_count; ++i) g.Disable(CLIP_DISTANCE0 + static_cast<GLenum>(i));
    if (s.compatibility) g.Disable(ALPHA_TEST);
    g.Disablei(BLEND, 0);
    g.ColorMaski(0, 1, 1, 1, 1);
    g.PolygonMode(FRONT_AND_BACK, FILL);
    g.BindBuffer(PIXEL_UNPACK_BUFFER, 0);
    // A bound sampler object overrides texture parameters. Unbinding samplers on units 0 and 1
    // lets the linear, clamp-to-edge parameters set on the core's textures take effect.
    g.BindSampler(0, 0);
    g.BindSampler(1, 0);
    // The host may have left another unit active; every binding below is meant for unit 0,
    // and the host's textures on other units must survive.
    g.ActiveTexture(TEXTURE0);
    g.BindVertexArray(core.vao);
}

// Writes blend factors and equations back through the same path save_state used to read them.
void restore_blend(const SavedGlState& s) {
    const Functions& g = core.gl;
    const auto e = [](GLint v) { return static_cast<GLenum>(v); };
    if (indexed_blend()) {
        core.blend_func_indexed(0, e(s.blend_src_rgb), e(s.blend_dst_rgb), e(s.blend_src_alpha),
                                e(s.blend_dst_alpha));
        core.blend_equation_indexed(0, e(s.blend_equation_rgb), e(s.blend_equation_alpha));
    } else {
        g.BlendFuncSeparate(e(s.blend_src_rgb), e(s.blend_dst_rgb), e(s.blend_src_alpha),
                            e(s.blend_dst_alpha));
        g.BlendEquationSeparate(e(s.blend_equation_rgb), e(s.blend_equation_alpha));
    }
}

// Undoes prepare_state and the drawing steps. Units 0 and 1 are rebound before the host's active
// unit is restored, so the host ends with its own active unit.
void restore_state(const SavedGlState& s) {
    const Functions& g = core.gl;
    const auto u = [](GLint v) { return static_cast<GLuint>(v); };
    g.UseProgram(u(s.program));
    g.BindVertexArray(u(s.vertex_array));
    g.BindFramebuffer(DRAW_FRAMEBUFFER, u(s.draw_framebuffer));
    g.BindFramebuffer(READ_FRAMEBUFFER, u(s.read_framebuffer));
    g.Viewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    g.Scissor(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
    // Matching front and back modes are set with one FRONT_AND_BACK call; different modes are set
    // separately.
    if (s.polygon_mode[0] == s.polygon_mode[1]) {
        g.PolygonMode(FRONT_AND_BACK, static_cast<GLenum>(s.polygon_mode[0]));
    } else {
        g.PolygonMode(FRONT, static_cast<GLenum>(s.polygon_mode[0]));
        g.PolygonMode(BACK, static_cast<GLenum>(s.polygon_mode[1]));
    }
    g.ColorMaski(0, s.color_mask[0] != 0, s.color_mask[1] != 0, s.color_mask[2] != 0,
                 s.color_mask[3] != 0);
    restore_blend(s);
    // The blend enable of buffer 0 is restored after its factors, because
    // enable_premultiplied_blend turned it on.
    if (s.blend)
        g.Enablei(BLEND, 0);
    else
        g.Disablei(BLEND, 0);
    set_enabled(DEPTH_TEST, s.depth_test);
    set_enabled(STENCIL_TEST, s.stencil_test);
    set_enabled(CULL_FACE, s.cull_face);
    set_enabled(SCISSOR_TEST, s.scissor_test);
    set_enabled(COLOR_LOGIC_OP, s.color_logic_op);
    set_enabled(RASTERIZER_DISCARD, s.rasterizer_discard);
    set_enabled(SAMPLE_ALPHA_TO_COVERAGE, s.sample_alpha_to_coverage);
    set_enabled(SAMPLE_ALPHA_TO_ONE, s.sample_alpha_to_one);
    set_enabled(SAMPLE_COVERAGE, s.sample_coverage);
    set_enabled(SAMPLE_MASK, s.sample_mask);
    set_enabled(FRAMEBUFFER_SRGB, s.framebuffer_srgb);
    for (int i = 0; i < s.clip_distance_count; ++i)
        set_enabled(CLIP_DISTANCE0 + static_cast<GLenum>(i), s.clip_distance[i]);
    if (s.compatibility) set_enabled(ALPHA_TEST, s.alpha_test);
    for (GLuint unit = 0; unit < 2; ++unit) {
        g.ActiveTexture(TEXTURE0 + unit);
        g.BindTexture(TEXTURE_2D, u(s.texture[unit]));
        g.BindSampler(unit, u(s.sampler[unit]));
    }
    g.ActiveTexture(static_cast<GLenum>(s.active_texture));
    g.BindBuffer(PIXEL_UNPACK_BUFFER, u(s.unpack_buffer));
}

// ---- [SECTION] Programs --------------------------------------------------------------------

// Copies a shader's or program's info log into the last error.
template <typename GetLog>
void copy_log(GLuint object, GetLog get_log) {
    // The log is clamped to the buffer: a negative length becomes 0 and an overlong one becomes
    // 2047, so log[length] is always in range.
    char log[kErrorSize] = {};
    GLsizei length = 0;
    get_log(object, static_cast<GLsizei>(sizeof log), &length, log);
    if (length < 0) length = 0;
    if (length >= static_cast<GLsizei>(sizeof log)) length = sizeof log - 1;
    log[length] = '\0';
    set_error(log);
}

// Returns the shader name, or 0 on failure. On failure the compile log is in last_error and the
// shader is already deleted.
GLuint compile(GLenum stage, const char* source) {
    const Functions& g = core.gl;
    GLuint shader = g.CreateShader(stage);
    g.ShaderSource(shader, 1, &source, nullptr);
    g.CompileShader(shader);
    GLint ok = 0;
    g.GetShaderiv(shader, COMPILE_STATUS, &ok);
    if (!ok) {
        copy_log(shader, g.GetShaderInfoLog);
        g.DeleteShader(shader);
        return 0;
    }
    return shader;
}

// Returns a linked program, or 0 with the compile or link log in last_error. Nothing is left
// behind on any failure path.
GLuint make_program(const char* vertex_source, const char* fragment_source) {
    const Functions& g = core.gl;
    GLuint vertex = compile(VERTEX_SHADER, vertex_source);
    if (!vertex) return 0;
    GLuint fragment = compile(FRAGMENT_SHADER, fragment_source);
    if (!fragment) {
        g.DeleteShader(vertex);
        return 0;
    }
    GLuint program = g.CreateProgram();
    g.AttachShader(program, vertex);
    g.AttachShader(program, fragment);
    g.LinkProgram(program);
    // Deleting shaders that are attached to a program only flags them for deletion, so they live
    // on until the program is deleted.
    g.DeleteShader(vertex);
    g.DeleteShader(fragment);
    GLint ok = 0;
    g.GetProgramiv(program, LINK_STATUS, &ok);
    if (!ok) {
        copy_log(program, g.GetProgramInfoLog);
        g.DeleteProgram(program);
        return 0;
    }
    return program;
}

// ---- [SECTION] Targets ---------------------------------------------------------------------

bool allocate_target(GLuint texture, GLuint framebuffer, int width, int height) {
    const Functions& g = core.gl;
    g.BindTexture(TEXTURE_2D, texture);
    g.TexImage2D(TEXTURE_2D, 0, static_cast<GLint>(RGBA8), width, height, 0, RGBA, UNSIGNED_BYTE,
                 nullptr);
    g.BindFramebuffer(DRAW_FRAMEBUFFER, framebuffer);
    g.FramebufferTexture2D(DRAW_FRAMEBUFFER, COLOR_ATTACHMENT0, TEXTURE_2D, texture, 0);
    return g.CheckFramebufferStatus(DRAW_FRAMEBUFFER) == FRAMEBUFFER_COMPLETE;
}

// Does nothing while the size is unchanged. Otherwise all five targets are reallocated: the
// full-size scene, two half-size targets and two quarter-size targets.
bool resize_textures(int width, int height) {
    if (width == core.tex_w && height == core.tex_h) return true;
    GLint max_size = 0;
    core.gl.GetIntegerv(MAX_TEXTURE_SIZE, &max_size);
    if (width > max_size || height > max_size) {
        set_error("Framebuffer exceeds GL_MAX_TEXTURE_SIZE");
        return false;
    }
    // Until every target is complete the recorded sizes are forgotten, so a later call at the
    // old size allocates again instead of trusting half-replaced storage.
    core.tex_w = core.tex_h = core.blur_w = core.blur_h = core.quarter_w = core.quarter_h = 0;
    // Computed in 64 bits so that width + 1 cannot overflow. The halves round up: a width of 1921
    // gives 961 at half size and 481 at quarter size.
    const int blur_w = static_cast<int>((static_cast<std::int64_t>(width) + 1) / 2);
    const int blur_h = static_cast<int>((static_cast<std::int64_t>(height) + 1) / 2);
    const int quarter_w = (blur_w + 1) / 2;
    const int quarter_h = (blur_h + 1) / 2;
    // Stops at the first target that is not complete. The recorded sizes are still zero at that
    // point, so the next call tries again.
    if (!allocate_target(core.scene_tex, core.scene_fbo, width, height) ||
        !allocate_target(core.blur_a_tex, core.blur_a_fbo, blur_w, blur_h) ||
        !allocate_target(core.blur_b_tex, core.blur_b_fbo, blur_w, blur_h) ||
        !allocate_target(core.quarter_a_tex, core.quarter_a_fbo, quarter_w, quarter_h) ||
        !allocate_target(core.quarter_b_tex, core.quarter_b_fbo, quarter_w, quarter_h)) {
        set_error("Internal Vitrelle framebuffer is incomplete.");
        return false;
    }
    // Sizes are recorded only after all five targets are complete.
    core.tex_w = width;
    core.tex_h = height;
    core.blur_w = blur_w;
    core.blur_h = blur_h;
    core.quarter_w = quarter_w;
    core.quarter_h = quarter_h;
    return true;
}

// Premultiplied "over" blending: result = source + destination × (1 − source alpha), for both
// colour and alpha. It matches the shaders, which multiply every output by its alpha. Only buffer
// 0 is enabled.
void enable_premultiplied_blend() {
    const Functions& g = core.gl;
    if (indexed_blend()) {
        core.blend_func_indexed(0, ONE, ONE_MINUS_SRC_ALPHA, ONE, ONE_MINUS_SRC_ALPHA);
        core.blend_equation_indexed(0, FUNC_ADD, FUNC_ADD);
    } else {
        g.BlendFuncSeparate(ONE, ONE_MINUS_SRC_ALPHA, ONE, ONE_MINUS_SRC_ALPHA);
        g.BlendEquationSeparate(FUNC_ADD, FUNC_ADD);
    }
    g.Enablei(BLEND, 0);
}

// Draws the full-screen triangle into target while sampling source on unit 0, the unit vg_open
// assigned to the blur's src. The caller must already have the blur program in use and the
// viewport set.
void blur_pass(GLuint source, GLuint target, float step_x, float step_y, float sigma) {
    const Functions& g = core.gl;
    g.BindFramebuffer(DRAW_FRAMEBUFFER, target);
    g.BindTexture(TEXTURE_2D, source);
    g.Uniform2f(core.bl_step, step_x, step_y);
    g.Uniform1f(core.bl_sigma, sigma);
    g.DrawArrays(TRIANGLES, 0, 3);
}

// From this sigma in half-size texels on, the blur runs at quarter size: the second 2 x 2
// box-filtered halving adds a variance of about one full-size pixel squared, nothing beside a
// Gaussian this wide, and bilinear sampling of so smooth an image loses nothing visible. Each
// pass then needs half the taps over a quarter of the texels.
constexpr float kQuarterSizeSigma = 4;

// The two separable passes over one level: a holds the source and receives the result, b is
// the intermediate. sigma is in full-size pixels.
void blur_level(GLuint a_tex, GLuint a_fbo, GLuint b_tex, GLuint b_fbo, int level_w, int level_h,
                int width, int height, float sigma) {
    // sigma arrives in full-size pixels and is converted to texels of this level. For example,
    // sigma 10 at width 1920 with level_w 960 becomes 5 texels. The horizontal pass goes from a to
    // b and the vertical pass from b back to a.
    core.gl.Viewport(0, 0, level_w, level_h);
    blur_pass(a_tex, b_fbo, 1.0f / static_cast<float>(level_w), 0.0f,
              sigma * static_cast<float>(level_w) / static_cast<float>(width));
    blur_pass(b_tex, a_fbo, 0.0f, 1.0f / static_cast<float>(level_h),
              sigma * static_cast<float>(level_h) / static_cast<float>(height));
}

// Captures draw_buffer of framebuffer into scene_tex and, for a positive sigma, a blurred copy
// at half size (quarter size for a wide sigma); returns the texture glass should treat as its
// blurred backdrop. Leaves the target bound for drawing with premultiplied blending.
GLuint snapshot(GLuint framebuffer, GLenum draw_buffer, int width, int height, float sigma) {
    // Scissor is disabled because it clips blits. Blending is disabled so the blurred copy is a
    // plain copy.
    const Functions& g = core.gl;
    g.Disable(SCISSOR_TEST);
    g.Disablei(BLEND, 0);
    g.BindFramebuffer(READ_FRAMEBUFFER, framebuffer);
    g.ReadBuffer(draw_buffer);
    g.BindFramebuffer(DRAW_FRAMEBUFFER, core.scene_fbo);
    // A same-size copy, so NEAREST reproduces the pixels exactly.
    g.BlitFramebuffer(0, 0, width, height, 0, 0, width, height, COLOR_BUFFER_BIT, NEAREST);
    GLuint result = core.scene_tex;
    // The same 0.01 threshold is used by the blur shader's copy case and by vg_submit's
    // blur_mix_enabled. At or below it, glass gets the sharp scene for both of its textures.
    if (sigma > 0.01f) {
        g.BindFramebuffer(READ_FRAMEBUFFER, core.scene_fbo);
        g.BindFramebuffer(DRAW_FRAMEBUFFER, core.blur_a_fbo);
        // A linear blit to half size averages roughly 2 × 2 pixels per texel before any blurring.
        g.BlitFramebuffer(0, 0, width, height, 0, 0, core.blur_w, core.blur_h, COLOR_BUFFER_BIT,
                          LINEAR);
        g.UseProgram(core.program_blur);
        // Sigma measured in half-size texels chooses the level. Sigma 10 at width 1920 gives 10 ×
        // 960 / 1920 = 5, which is at least 4, so quarter size is used. Sigma 6 gives 3 and stays
        // at half size.
        const float half_sigma = sigma * static_cast<float>(core.blur_w) / static_cast<float>(width);
        if (half_sigma >= kQuarterSizeSigma) {
            // The second halving, again 2 x 2 texels averaged per linear sample.
            g.BindFramebuffer(READ_FRAMEBUFFER, core.blur_a_fbo);
            g.BindFramebuffer(DRAW_FRAMEBUFFER, core.quarter_a_fbo);
            g.BlitFramebuffer(0, 0, core.blur_w, core.blur_h, 0, 0, core.quarter_w,
                              core.quarter_h, COLOR_BUFFER_BIT, LINEAR);
            // At quarter size the level sigma is scaled again: sigma 10 at width 1920 with
            // quarter_w 480 becomes 2.5 texels per pass.
            blur_level(core.quarter_a_tex, core.quarter_a_fbo, core.quarter_b_tex,
                       core.quarter_b_fbo, core.quarter_w, core.quarter_h, width, height, sigma);
            result = core.quarter_a_tex;
        } else {
            blur_level(core.blur_a_tex, core.blur_a_fbo, core.blur_b_tex, core.blur_b_fbo,
                       core.blur_w, core.blur_h, width, height, sigma);
            result = core.blur_a_tex;
        }
    }
    // Rebinds the caller's target and draw buffer and restores a full viewport, so item quads land
    // on the target. The read framebuffer is left changed, and vg_submit resets it at the end.
    g.BindFramebuffer(DRAW_FRAMEBUFFER, framebuffer);
    g.DrawBuffer(draw_buffer);
    g.Viewport(0, 0, width, height);
    enable_premultiplied_blend();
    return result;
}

// ---- [SECTION] Open and close --------------------------------------------------------------

// Deletes every object created so far and returns the core to its fresh state, unloading the
// library. Used by vg_close and by a vg_open that fails halfway.
void release_everything() {
    // GL object names are deleted only if vg_open got far enough to create them. Names that are
    // still 0 are ignored by the delete calls.
    if (core.resources_ready) {
        const Functions& g = core.gl;
        const GLuint framebuffers[] = {core.scene_fbo, core.blur_a_fbo, core.blur_b_fbo,
                                       core.quarter_a_fbo, core.quarter_b_fbo};
        const GLuint textures[] = {core.scene_tex, core.blur_a_tex, core.blur_b_tex,
                                   core.quarter_a_tex, core.quarter_b_tex};
        g.DeleteFramebuffers(5, framebuffers);
        g.DeleteTextures(5, textures);
        for (GLuint program : {core.program_bg, core.program_blur, core.item_programs[0],
                               core.item_programs[1], core.item_programs[2]})
            if (program) g.DeleteProgram(program);
        if (core.vao) g.DeleteVertexArrays(1, &core.vao);
    }
    // The library is unloaded only when the core loaded it itself, that is, when no lookup
    // override is installed.
    if (!lookup_override) detail::close_gl_library(core.library);
    // Resetting to a default Core clears opened, the function pointers and every name, so a later
    // vg_open starts fresh.
    core = Core{};
}

// Expands VG_GL_REQUIRED into one lookup per function, under the name "gl" plus the member name.
// The first missing entry stops the load, and its name goes into the error. The caller releases
// whatever was loaded.
bool load_functions() {
#define VG_GL_LOAD(ret, name, params)                                                \
    core.gl.name = proc_as<ret(VG_GLAPI*) params>("gl" #name);                       \
    if (!core.gl.name) {                                                             \
        set_error("Missing OpenGL entry point: gl" #name);                           \
        return false;                                                                \
    }
    VG_GL_REQUIRED(VG_GL_LOAD)
#undef VG_GL_LOAD
    return true;
}

// The integer version queries come first. A major version of 0 means the context did not answer
// them.
bool context_version_at_least_3_3(int& major) {
    GLint maj = 0, min = 0;
    core.gl.GetIntegerv(MAJOR_VERSION, &maj);
    core.gl.GetIntegerv(MINOR_VERSION, &min);
    // Only single digits are parsed: "2.1 ..." gives major 2 and minor 1, which fails the 3.3
    // test.
    if (maj == 0) {
        // Contexts older than 3.0 do not know the integer queries: read "major.minor ...".
        const char* version = reinterpret_cast<const char*>(core.gl.GetString(VERSION));
        if (version && version[0] >= '0' && version[0] <= '9') {
            maj = version[0] - '0';
            if (version[1] == '.' && version[2] >= '0' && version[2] <= '9') min = version[2] - '0';
        }
    }
    // The major version goes back to vg_open, which passes it to load_indexed_blend.
    major = maj;
    return maj > 3 || (maj == 3 && min >= 3);
}

// Walks the indexed extension list and looks for an exact name match. The list is consulted only
// when major is below 4.
bool has_extension(const char* wanted) {
    GLint count = 0;
    core.gl.GetIntegerv(NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* name =
            reinterpret_cast<const char*>(core.gl.GetStringi(EXTENSIONS, static_cast<GLuint>(i)));
        if (name && std::strcmp(name, wanted) == 0) return true;
    }
    return false;
}

// Per-buffer blending comes from GL 4.0 or ARB_draw_buffers_blend. The two functions are taken
// together from one family, core or ARB, or not at all: a half-found pair would leave the core
// calling a null pointer for the missing half.
void load_indexed_blend(int major) {
    core.blend_func_indexed = nullptr;
    core.blend_equation_indexed = nullptr;
    // GL 4 provides the core names. Before GL 4, only the extension justifies looking for the
    // functions at all.
    if (major < 4 && !has_extension("GL_ARB_draw_buffers_blend")) return;
    auto func = proc_as<BlendFuncIndexed>("glBlendFuncSeparatei");
    auto equation = proc_as<BlendEquationIndexed>("glBlendEquationSeparatei");
    // The core names are tried first. If either is missing, both ARB names are tried, so the pair
    // always comes from one family.
    if (!func || !equation) {
        func = proc_as<BlendFuncIndexed>("glBlendFuncSeparateiARB");
        equation = proc_as<BlendEquationIndexed>("glBlendEquationSeparateiARB");
    }
    if (func && equation) {
        core.blend_func_indexed = func;
        core.blend_equation_indexed = equation;
    }
}

// Fills one row of item_uniforms from the name table. Names missing from this program get -1.
void lookup_item_uniforms(int program_index) {
    const GLuint program = core.item_programs[program_index];
    for (int i = 0; i < item_uniform_count; ++i)
        core.item_uniforms[program_index][i] =
            core.gl.GetUniformLocation(program, kItemUniformNames[i]);
}

// Creates a texture with linear filtering and clamp-to-edge wrapping, so that blits, blur taps and
// glass refraction near the borders reuse edge texels. Both names exist from here on, but
// resize_textures allocates the storage later.
void create_target(GLuint& texture, GLuint& framebuffer) {
    const Functions& g = core.gl;
    g.GenTextures(1, &texture);
    g.BindTexture(TEXTURE_2D, texture);
    g.TexParameteri(TEXTURE_2D, TEXTURE_MIN_FILTER, static_cast<GLint>(LINEAR));
    g.TexParameteri(TEXTURE_2D, TEXTURE_MAG_FILTER, static_cast<GLint>(LINEAR));
    g.TexParameteri(TEXTURE_2D, TEXTURE_WRAP_S, static_cast<GLint>(CLAMP_TO_EDGE));
    g.TexParameteri(TEXTURE_2D, TEXTURE_WRAP_T, static_cast<GLint>(CLAMP_TO_EDGE));
    g.GenFramebuffers(1, &framebuffer);
}

// Item kinds as the core reads them: a float truncated toward zero. A kind that is not a
// finite number in int range is no kind at all (converting it would be undefined).
bool read_kind(float value, int& out) {
    // NaN fails both comparisons and is rejected. Conversion truncates toward zero: 3.9 reads as 3
    // and −0.5 reads as 0.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return false;
    out = static_cast<int>(value);
    return true;
}

// The count is always uploaded, so a depth of 0 makes the shaders skip their clip loop. The arrays
// are sent from row 0 up to depth.
void upload_clips(const GLint* uniforms, int depth) {
    const Functions& g = core.gl;
    g.Uniform1i(uniforms[u_clip_count], depth);
    if (depth <= 0) return;
    g.Uniform4fv(uniforms[u_clip_rects], depth, &core.clips.rects[0][0]);
    g.Uniform4fv(uniforms[u_clip_radii], depth, &core.clips.radii[0][0]);
    g.Uniform4fv(uniforms[u_clip_handles], depth, &core.clips.handles[0][0]);
    g.Uniform4fv(uniforms[u_clip_info], depth, &core.clips.info[0][0]);
}

}  // namespace

namespace detail {
// vg_open and release_everything both consult this pointer, so it is set before vg_open and left
// unchanged until vg_close.
void set_gl_lookup(GlLookup lookup) { lookup_override = lookup; }
}  // namespace detail

}  // namespace veltrin::gpu

using namespace veltrin::gpu;
using namespace veltrin::gpu::gl;

extern "C" int32_t vg_open(const char* const* sources) {
    // Each open starts with an empty error, so a failure leaves only its own message.
    last_error[0] = '\0';
    if (core.opened) {
        set_error("Only one VeltrinUI renderer per process.");
        return 0;
    }
    if (!sources) {
        set_error("Invalid shader sources");
        return 0;
    }
    // Expects VG_SHADER_COUNT non-null sources in the order of veltrin_shaders: full-screen
    // vertex, background, blur, item vertex, glass, shape, text.
    for (int i = 0; i < VG_SHADER_COUNT; ++i)
        if (!sources[i]) {
            set_error("Invalid shader sources");
            return 0;
        }
    core = Core{};
    if (!lookup_override) {
        std::string error;
        if (!detail::open_gl_library(core.library, error)) {
            set_error(error);
            return 0;
        }
    }
    // From here on, every failure calls release_everything, which unloads the library and resets
    // the core.
    if (!load_functions()) {
        release_everything();
        return 0;
    }
    int major = 0;
    if (!context_version_at_least_3_3(major)) {
        set_error(
            "The active driver exposes less than OpenGL 3.3. Update the GPU driver or use a "
            "machine with desktop OpenGL 3.3+.");
        release_everything();
        return 0;
    }
    // The indexed blend functions decide how the host's blend state is saved, so they are
    // known before the first save.
    load_indexed_blend(major);
    const Functions& g = core.gl;
    SavedGlState saved;
    // The host's state is saved so that vg_open, whether it succeeds or fails, leaves GL bound as
    // it found it.
    save_state(saved);
    // Set before the vertex array is generated so that the failure path deletes it.
    core.resources_ready = true;
    g.GenVertexArrays(1, &core.vao);

    // Each program is linked only if the previous one succeeded. One check of the last program
    // therefore covers all five, and the error holds the log of the first failure.
    core.program_bg = make_program(sources[0], sources[1]);
    if (core.program_bg) core.program_blur = make_program(sources[0], sources[2]);
    if (core.program_blur)
        core.item_programs[program_glass] = make_program(sources[3], sources[4]);
    if (core.item_programs[program_glass])
        core.item_programs[program_shape] = make_program(sources[3], sources[5]);
    if (core.item_programs[program_shape])
        core.item_programs[program_text] = make_program(sources[3], sources[6]);
    if (!core.item_programs[program_text]) {
        restore_state(saved);
        release_everything();
        return 0;
    }

    core.bg_res = g.GetUniformLocation(core.program_bg, "res");
    core.bg_time = g.GetUniformLocation(core.program_bg, "time");
    core.bg_grid = g.GetUniformLocation(core.program_bg, "grid");
    core.bg_palette = g.GetUniformLocation(core.program_bg, "palette");
    core.bg_color = g.GetUniformLocation(core.program_bg, "backgroundColor");
    core.bg_accent = g.GetUniformLocation(core.program_bg, "backgroundAccent");
    core.bl_src = g.GetUniformLocation(core.program_blur, "src");
    core.bl_step = g.GetUniformLocation(core.program_blur, "stepv");
    core.bl_sigma = g.GetUniformLocation(core.program_blur, "sigma");
    for (int p = 0; p < item_program_count; ++p) lookup_item_uniforms(p);
    // Sampler units are set once, because uniform values persist in a program: blur src and glass
    // sharpTex use unit 0, glass blurTex uses unit 1, and text atlas uses unit 0.
    g.UseProgram(core.program_blur);
    g.Uniform1i(core.bl_src, 0);
    g.UseProgram(core.item_programs[program_glass]);
    g.Uniform1i(g.GetUniformLocation(core.item_programs[program_glass], "sharpTex"), 0);
    g.Uniform1i(g.GetUniformLocation(core.item_programs[program_glass], "blurTex"), 1);
    g.UseProgram(core.item_programs[program_text]);
    g.Uniform1i(g.GetUniformLocation(core.item_programs[program_text], "atlas"), 0);

    // Unit 0 is made active so that create_target's bindings stay off the host's other units.
    g.ActiveTexture(TEXTURE0);
    create_target(core.scene_tex, core.scene_fbo);
    create_target(core.blur_a_tex, core.blur_a_fbo);
    create_target(core.blur_b_tex, core.blur_b_fbo);
    create_target(core.quarter_a_tex, core.quarter_a_fbo);
    create_target(core.quarter_b_tex, core.quarter_b_fbo);

    restore_state(saved);
    core.opened = true;
    return 1;
}

// Also works on a core that was never opened: release_everything skips GL deletion when
// resources_ready is false.
extern "C" void vg_close(void) { release_everything(); }

// Returns the driver's renderer string, or a fixed text while the core is closed.
extern "C" const char* vg_device(void) {
    if (!core.opened) return "not initialized";
    const char* name = reinterpret_cast<const char*>(core.gl.GetString(RENDERER));
    return name ? name : "";
}

extern "C" const char* vg_error(void) { return last_error; }

extern "C" void vg_clear_error(void) { last_error[0] = '\0'; }

// GetError returns one pending error flag and clears it, so repeated calls drain the queue.
// Returns 0 while closed.
extern "C" uint32_t vg_gl_error(void) { return core.opened ? core.gl.GetError() : 0; }

// ---- [SECTION] Textures --------------------------------------------------------------------

namespace {

// The unit-0 texture binding, active unit and unpack state that texture uploads disturb.
struct TextureBindings {
    GLint active = TEXTURE0;
    GLint texture = 0;
    GLint unpack_buffer = 0;
    GLint unpack[4] = {};  // alignment, row length, skip rows, skip pixels

    // Switches to unit 0 before reading the texture binding, so the saved and restored binding is
    // unit 0's. Unbinding the unpack buffer makes the pixels pointer refer to host memory rather
    // than a buffer offset.
    void save() {
        const Functions& g = core.gl;
        g.GetIntegerv(ACTIVE_TEXTURE, &active);
        g.ActiveTexture(TEXTURE0);
        g.GetIntegerv(TEXTURE_BINDING_2D, &texture);
        g.GetIntegerv(PIXEL_UNPACK_BUFFER_BINDING, &unpack_buffer);
        g.GetIntegerv(UNPACK_ALIGNMENT, &unpack[0]);
        g.GetIntegerv(UNPACK_ROW_LENGTH, &unpack[1]);
        g.GetIntegerv(UNPACK_SKIP_ROWS, &unpack[2]);
        g.GetIntegerv(UNPACK_SKIP_PIXELS, &unpack[3]);
        g.BindBuffer(PIXEL_UNPACK_BUFFER, 0);
    }
    // The unit-0 binding is put back before the host's active unit is restored. In the reverse
    // order it would land on the host's unit.
    void restore() const {
        const Functions& g = core.gl;
        g.PixelStorei(UNPACK_ALIGNMENT, unpack[0]);
        g.PixelStorei(UNPACK_ROW_LENGTH, unpack[1]);
        g.PixelStorei(UNPACK_SKIP_ROWS, unpack[2]);
        g.PixelStorei(UNPACK_SKIP_PIXELS, unpack[3]);
        g.BindBuffer(PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpack_buffer));
        g.BindTexture(TEXTURE_2D, static_cast<GLuint>(texture));
        g.ActiveTexture(static_cast<GLenum>(active));
    }
};

// The product is computed in 64 bits: 100 × 50 pixels need 20000 bytes. A negative byte_size never
// fits.
bool rgba_fits(int32_t width, int32_t height, int32_t byte_size) {
    return static_cast<std::int64_t>(width) * height * 4 <= static_cast<std::int64_t>(byte_size);
}

}  // namespace

// Returns a new linear, clamp-to-edge RGBA8 texture with undefined contents. On a non-positive
// size or a closed core it returns 0 and sets an error.
extern "C" uint32_t vg_texture(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || !core.opened) {
        set_error("Invalid texture creation");
        return 0;
    }
    const Functions& g = core.gl;
    TextureBindings saved;
    saved.save();
    GLuint texture = 0;
    g.GenTextures(1, &texture);
    g.BindTexture(TEXTURE_2D, texture);
    g.TexParameteri(TEXTURE_2D, TEXTURE_MIN_FILTER, static_cast<GLint>(LINEAR));
    g.TexParameteri(TEXTURE_2D, TEXTURE_MAG_FILTER, static_cast<GLint>(LINEAR));
    g.TexParameteri(TEXTURE_2D, TEXTURE_WRAP_S, static_cast<GLint>(CLAMP_TO_EDGE));
    g.TexParameteri(TEXTURE_2D, TEXTURE_WRAP_T, static_cast<GLint>(CLAMP_TO_EDGE));
    g.TexImage2D(TEXTURE_2D, 0, static_cast<GLint>(RGBA8), width, height, 0, RGBA, UNSIGNED_BYTE,
                 nullptr);
    saved.restore();
    return texture;
}

extern "C" void vg_upload(uint32_t texture, int32_t x, int32_t y, int32_t width, int32_t height,
                          const void* pixels, int32_t byte_size) {
    // The buffer must hold at least width × height × 4 bytes.
    if (width <= 0 || height <= 0 || !pixels || !rgba_fits(width, height, byte_size)) {
        set_error("Invalid texture upload buffer");
        return;
    }
    if (!core.opened) {
        set_error("Renderer is not initialized");
        return;
    }
    const Functions& g = core.gl;
    TextureBindings saved;
    saved.save();
    // Rows are read tightly packed, with no alignment padding and no skipped rows or pixels,
    // whatever the host had set.
    g.PixelStorei(UNPACK_ALIGNMENT, 1);
    g.PixelStorei(UNPACK_ROW_LENGTH, 0);
    g.PixelStorei(UNPACK_SKIP_ROWS, 0);
    g.PixelStorei(UNPACK_SKIP_PIXELS, 0);
    g.BindTexture(TEXTURE_2D, texture);
    g.TexSubImage2D(TEXTURE_2D, 0, x, y, width, height, RGBA, UNSIGNED_BYTE, pixels);
    saved.restore();
}

// Does nothing for texture 0 or while the core is closed.
extern "C" void vg_delete_texture(uint32_t texture) {
    if (core.opened && texture) core.gl.DeleteTextures(1, &texture);
}

// Reads the default framebuffer's back buffer from its bottom-left corner, so rows arrive
// bottom-up, as tightly packed RGBA bytes.
extern "C" void vg_read_pixels(int32_t width, int32_t height, void* out, int32_t byte_size) {
    if (!out || width < 1 || height < 1 || !rgba_fits(width, height, byte_size)) {
        set_error("Screenshot buffer is too small");
        return;
    }
    if (!core.opened) {
        set_error("Renderer is not initialized");
        return;
    }
    const Functions& g = core.gl;
    GLint read_framebuffer = 0, pack_buffer = 0, read_buffer = 0, pack[4] = {};
    g.GetIntegerv(READ_FRAMEBUFFER_BINDING, &read_framebuffer);
    g.GetIntegerv(PIXEL_PACK_BUFFER_BINDING, &pack_buffer);
    g.GetIntegerv(PACK_ALIGNMENT, &pack[0]);
    g.GetIntegerv(PACK_ROW_LENGTH, &pack[1]);
    g.GetIntegerv(PACK_SKIP_ROWS, &pack[2]);
    g.GetIntegerv(PACK_SKIP_PIXELS, &pack[3]);
    // The default framebuffer is bound before READ_BUFFER is queried, so the saved value is the
    // default framebuffer's own read buffer.
    g.BindFramebuffer(READ_FRAMEBUFFER, 0);
    g.GetIntegerv(READ_BUFFER, &read_buffer);
    // With a pack buffer bound, the pointer would be taken as an offset into that buffer.
    g.BindBuffer(PIXEL_PACK_BUFFER, 0);
    g.ReadBuffer(BACK);
    g.PixelStorei(PACK_ALIGNMENT, 1);
    g.PixelStorei(PACK_ROW_LENGTH, 0);
    g.PixelStorei(PACK_SKIP_ROWS, 0);
    g.PixelStorei(PACK_SKIP_PIXELS, 0);
    g.ReadPixels(0, 0, width, height, RGBA, UNSIGNED_BYTE, out);
    // Pack settings, the pack buffer, the read buffer and the read framebuffer are restored in
    // that order. The read buffer is set while the default framebuffer is still bound.
    g.PixelStorei(PACK_ALIGNMENT, pack[0]);
    g.PixelStorei(PACK_ROW_LENGTH, pack[1]);
    g.PixelStorei(PACK_SKIP_ROWS, pack[2]);
    g.PixelStorei(PACK_SKIP_PIXELS, pack[3]);
    g.ReadBuffer(static_cast<GLenum>(read_buffer));
    g.BindBuffer(PIXEL_PACK_BUFFER, static_cast<GLuint>(pack_buffer));
    g.BindFramebuffer(READ_FRAMEBUFFER, static_cast<GLuint>(read_framebuffer));
}

// ---- [SECTION] Drawing ---------------------------------------------------------------------

extern "C" void vg_background(int32_t width, int32_t height, float time, int32_t grid,
                              int32_t palette, uint32_t color, uint32_t accent) {
    // Draws the animated background over the whole back buffer of the default framebuffer and
    // leaves the host's state as it was.
    if (!core.opened) return;
    const Functions& g = core.gl;
    SavedGlState& saved = core.saved;
    save_state(saved);
    prepare_state(saved);
    g.BindFramebuffer(DRAW_FRAMEBUFFER, 0);
    // The default framebuffer's draw buffer is the host's too: put it back afterwards.
    GLint host_draw_buffer = BACK;
    // The host's draw buffer for the default framebuffer is read before it is replaced, so it can
    // be put back.
    g.GetIntegerv(DRAW_BUFFER, &host_draw_buffer);
    g.DrawBuffer(BACK);
    g.Viewport(0, 0, width, height);
    g.UseProgram(core.program_bg);
    g.Uniform2f(core.bg_res, static_cast<float>(width), static_cast<float>(height));
    g.Uniform1f(core.bg_time, time);
    g.Uniform1f(core.bg_grid, grid ? 1.0f : 0.0f);
    g.Uniform1f(core.bg_palette, palette ? 1.0f : 0.0f);
    // Colours are 0xRRGGBB: 0x336699 becomes 0.2, 0.4 and 0.6.
    const auto channel = [](uint32_t word, int shift) {
        return static_cast<float>((word >> shift) & 0xFFu) / 255.0f;
    };
    g.Uniform4f(core.bg_color, channel(color, 16), channel(color, 8), channel(color, 0), 1.0f);
    g.Uniform4f(core.bg_accent, channel(accent, 16), channel(accent, 8), channel(accent, 0), 1.0f);
    // The full-screen triangle has no blending, because prepare_state disabled it, so every pixel
    // is overwritten opaquely.
    g.DrawArrays(TRIANGLES, 0, 3);
    g.DrawBuffer(static_cast<GLenum>(host_draw_buffer));
    restore_state(saved);
}

namespace {

// The item's scissor box in pixels, or false when nothing of it can be visible.
bool item_scissor(const float* item, float sx, float sy, int width, int height,
                  const SavedGlState& host, GLint box[4]) {
    const float cx = item[slot::clip_x], cy = item[slot::clip_y];
    const float cw = item[slot::clip_w], ch = item[slot::clip_h];
    // A non-finite clip is treated as invisible.
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(cw) || !std::isfinite(ch))
        return false;
    const auto fw = static_cast<float>(width), fh = static_cast<float>(height);
    const auto clamp = [](float v, float hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
    float x0 = clamp(cx * sx, fw), x1 = clamp((cx + cw) * sx, fw);
    float y0 = clamp(cy * sy, fh), y1 = clamp((cy + ch) * sy, fh);
    if (host.scissor_test) {
        // The host's box is in bottom-up rows; the item's clip is top-down.
        const auto hx0 = static_cast<float>(host.scissor[0]);
        const auto hx1 = static_cast<float>(host.scissor[0]) + static_cast<float>(host.scissor[2]);
        const float hy0 = fh - static_cast<float>(host.scissor[1] + host.scissor[3]);
        const float hy1 = fh - static_cast<float>(host.scissor[1]);
        x0 = x0 > hx0 ? x0 : hx0;
        x1 = x1 < hx1 ? x1 : hx1;
        y0 = y0 > hy0 ? y0 : hy0;
        y1 = y1 < hy1 ? y1 : hy1;
    }
    // An empty or inverted box, or NaN, means nothing is drawn.
    if (!(x0 < x1) || !(y0 < y1)) return false;
    const auto t = [](float v) { return static_cast<GLint>(v); };
    // Left and bottom edges truncate, while right and top edges round up through the added 0.999.
    // For x0 = 10.4 and x1 = 20.2 the box starts at 10 with width 21 − 10 = 11, which keeps the
    // partly covered pixel 20.
    box[0] = t(x0);
    box[1] = t(fh - y1);
    box[2] = t(x1 + 0.999f) - t(x0);
    box[3] = t(fh - y0 + 0.999f) - t(fh - y1);
    return true;
}

// Checks that pushes and pops balance within the depth limit before anything is drawn.
bool clips_balance(const float* items, int32_t item_count) {
    int depth = 0;
    for (int32_t i = 0; i < item_count; ++i) {
        int k = 0;
        if (!read_kind(items[static_cast<std::int64_t>(i) * VG_ITEM_FLOATS], k)) continue;
        if (k == kind::push_clip) {
            if (depth >= VG_MAX_SHAPED_CLIPS) {
                set_error("Shaped clip depth exceeds 32");
                return false;
            }
            ++depth;
        } else if (k == kind::pop_clip) {
            if (depth == 0) {
                set_error("Unbalanced shaped clip pop");
                return false;
            }
            --depth;
        }
    }
    if (depth != 0) {
        set_error("Unbalanced shaped clip pushes");
        return false;
    }
    return true;
}

// Copies one vec4 from the item record into a clip row.
void set4(float out[4], const float* in) { std::memcpy(out, in, 4 * sizeof(float)); }

}  // namespace

// Draws items onto draw_buffer of framebuffer. Logical coordinates are mapped through view_width
// and view_height. glass refracts a capture of the target that is taken at the start and again at
// each backdrop item. All host state is restored on return.
extern "C" void vg_submit(const float* items, int32_t float_count, int32_t item_count,
                          uint32_t framebuffer, uint32_t draw_buffer, int32_t width,
                          int32_t height, float view_width, float view_height, float sigma,
                          float pointer_x, float pointer_y) {
    if (!core.opened) {
        set_error("Renderer is not initialized");
        return;
    }
    // float_count must cover item_count × VG_ITEM_FLOATS floats, checked in 64 bits. The negated
    // comparisons also reject NaN sizes and NaN sigma. Sigma must lie within 0..32.
    if (!items || item_count < 0 ||
        static_cast<std::int64_t>(float_count) <
            static_cast<std::int64_t>(item_count) * VG_ITEM_FLOATS ||
        width <= 0 || height <= 0 || !(view_width > 0) || !(view_height > 0) ||
        !(sigma >= 0 && sigma <= 32)) {
        set_error("Invalid draw buffer or framebuffer parameters");
        return;
    }
    // Checked before state is saved, so a bad clip stack returns without touching GL.
    if (!clips_balance(items, item_count)) return;

    const Functions& g = core.gl;
    SavedGlState& saved = core.saved;
    save_state(saved);
    // The target is bound to ask whether it is multisampled. A multisampled target is refused, and
    // the host state is restored first.
    g.BindFramebuffer(DRAW_FRAMEBUFFER, framebuffer);
    GLint sample_buffers = 0;
    g.GetIntegerv(SAMPLE_BUFFERS, &sample_buffers);
    if (sample_buffers > 0) {
        restore_state(saved);
        set_error("Resolve MSAA to a single-sample framebuffer before drawing UI");
        return;
    }
    // The target's read buffer is recorded, because snapshot changes it and the end of this
    // function sets it back.
    g.BindFramebuffer(READ_FRAMEBUFFER, framebuffer);
    GLint read_buffer = 0;
    g.GetIntegerv(READ_BUFFER, &read_buffer);
    GLint max_draw_buffers = 0;
    // The target's full draw-buffer list is recorded, because snapshot replaces it with the single
    // draw_buffer.
    g.GetIntegerv(MAX_DRAW_BUFFERS, &max_draw_buffers);
    if (max_draw_buffers > kMaxDrawBuffers) {
        restore_state(saved);
        set_error("More than 32 draw buffers is not supported");
        return;
    }
    GLenum draw_buffers[kMaxDrawBuffers] = {};
    for (GLint i = 0; i < max_draw_buffers; ++i) {
        GLint value = 0;
        g.GetIntegerv(DRAW_BUFFER0 + static_cast<GLenum>(i), &value);
        draw_buffers[i] = static_cast<GLenum>(value);
    }

    prepare_state(saved);
    if (!resize_textures(width, height)) {
        restore_state(saved);
        return;
    }
    // The first capture is taken before any item, so the first glass items refract what the host
    // drew.
    GLuint backdrop = snapshot(framebuffer, draw_buffer, width, height, sigma);

    int depth = 0;
    // generation goes up at every push and pop. uploaded[p] holds the generation whose clips
    // program p last received, and uniforms persist per program, so clip arrays are sent only
    // after the stack has changed. Starting at 1 against zeros forces the first upload.
    unsigned generation = 1;
    unsigned uploaded[item_program_count] = {};
    // A value of -1 forces UseProgram and the view upload for the next drawn item.
    int current = -1;
    // Framebuffer pixels per logical unit. A 2880-pixel target with a view 1440 wide gives 2.
    const float sx = static_cast<float>(width) / view_width;
    const float sy = static_cast<float>(height) / view_height;
    // With no blurred copy the blur mix is zeroed, so glass does not blend the sharp scene with
    // itself.
    const float blur_mix_enabled = sigma > 0.01f ? 1.0f : 0.0f;
    for (int32_t i = 0; i < item_count; ++i) {
        const float* item = items + static_cast<std::int64_t>(i) * VG_ITEM_FLOATS;
        int k = 0;
        if (!read_kind(item[slot::kind], k)) continue;
        // A backdrop item recaptures everything drawn so far for later glass. snapshot switches to
        // the blur program, so current is reset to force the next UseProgram.
        if (k == kind::backdrop) {
            backdrop = snapshot(framebuffer, draw_buffer, width, height, sigma);
            current = -1;
            continue;
        }
        if (k == kind::push_clip) {
            // A push stores the clip's rect, radii, handles and its cubic and antialiasing flags
            // in the next row. clips_balance guaranteed the room.
            set4(core.clips.rects[depth], item + slot::x);
            set4(core.clips.radii[depth], item + slot::corner_radius);
            set4(core.clips.handles[depth], item + slot::corner_handle);
            const float info[4] = {item[slot::cubic], item[slot::antialiasing], 0, 0};
            set4(core.clips.info[depth], info);
            ++depth;
            ++generation;
            continue;
        }
        if (k == kind::pop_clip) {
            // A pop only lowers the depth. The row stays, but it is outside the uploaded count.
            --depth;
            ++generation;
            continue;
        }
        GLint box[4];
        if (!item_scissor(item, sx, sy, width, height, saved, box)) continue;
        // Items with zero, negative or NaN alpha are skipped.
        if (!(item[slot::alpha] > 0)) continue;
        // Scissor is enabled per item. prepare_state disabled it, and restore_state puts the
        // host's setting back.
        g.Enable(SCISSOR_TEST);
        g.Scissor(box[0], box[1], box[2], box[3]);

        // Glass uses the glass program and glyphs use the text program. Every other kind,
        // including rectangles, rings, lines and colour planes, uses the shape program.
        const int program =
            k == kind::glass ? program_glass : (k == kind::glyph ? program_text : program_shape);
        const GLint* u = core.item_uniforms[program];
        // view is uploaded once each time a program becomes current, because it does not change
        // within a submit.
        if (program != current) {
            g.UseProgram(core.item_programs[program]);
            g.Uniform2f(u[u_view], view_width, view_height);
            current = program;
        }
        if (uploaded[program] != generation) {
            upload_clips(u, depth);
            uploaded[program] = generation;
        }
        g.Uniform4fv(u[u_rect], 1, item + slot::x);
        g.Uniform1i(u[u_kind], k);
        // Thickness, progress and start become extra.x, extra.y and extra.z, which the shaders
        // read as stroke width, arc sweep and arc start.
        g.Uniform4f(u[u_extra], item[slot::thickness], item[slot::progress], item[slot::start], 0);
        // Ink goes up as straight alpha. The shaders premultiply when they write it out.
        g.Uniform4fv(u[u_ink], 1, item + slot::red);
        g.Uniform1f(u[u_radius], item[slot::radius]);
        g.Uniform4fv(u[u_corner_radii], 1, item + slot::corner_radius);
        g.Uniform4fv(u[u_corner_handles], 1, item + slot::corner_handle);
        g.Uniform4f(u[u_quality], item[slot::antialiasing], item[slot::cubic],
                    item[slot::text_contrast], 0);
        // The sharp scene goes on unit 0 and the backdrop on unit 1. The active unit returns to 0
        // so that later text items bind their atlas on unit 0.
        if (program == program_glass) {
            g.BindTexture(TEXTURE_2D, core.scene_tex);
            g.ActiveTexture(TEXTURE1);
            g.BindTexture(TEXTURE_2D, backdrop);
            g.ActiveTexture(TEXTURE0);
            // The blur slot becomes optics.z, the mix toward the blurred copy, and is zeroed when
            // there is no blur.
            g.Uniform4f(u[u_optics], item[slot::refraction], item[slot::dispersion],
                        item[slot::blur] * blur_mix_enabled, item[slot::radius]);
            g.Uniform4f(u[u_material], item[slot::tint], item[slot::shine], 0, 0);
            g.Uniform4f(u[u_pointer], pointer_x, pointer_y, 1, 0);
            g.Uniform4fv(u[u_highlight], 1, item + slot::highlight);
            g.Uniform4fv(u[u_shadow], 1, item + slot::shadow);
        } else if (program == program_text) {
            // The atlas texture name is stored bit for bit in a float slot. memcpy reads those
            // bits back without numeric conversion.
            std::uint32_t texture = 0;
            std::memcpy(&texture, item + slot::atlas_texture, sizeof texture);
            g.BindTexture(TEXTURE_2D, texture);
            g.Uniform4fv(u[u_tex_rect], 1, item + slot::atlas_x);
        }
        // Six vertices make the two triangles of the item quad in source 3.
        g.DrawArrays(TRIANGLES, 0, 6);
    }

    // The target's read buffer and draw buffers are put back, undoing snapshot's changes. They are
    // framebuffer state, which restore_state does not cover.
    g.BindFramebuffer(READ_FRAMEBUFFER, framebuffer);
    g.ReadBuffer(static_cast<GLenum>(read_buffer));
    g.BindFramebuffer(DRAW_FRAMEBUFFER, framebuffer);
    // A framebuffer object gets back its whole draw-buffer list. The default framebuffer takes a
    // single DrawBuffer call with its first entry.
    if (framebuffer != 0)
        g.DrawBuffers(max_draw_buffers, draw_buffers);
    else
        g.DrawBuffer(draw_buffers[0]);
    restore_state(saved);
}
