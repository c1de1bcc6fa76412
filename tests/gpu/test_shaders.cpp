// The seven shader sources through the real driver: every program the GPU core builds compiles
// and links, every uniform the core looks up is active with the type the core uploads, and a
// few programs are drawn directly (no core) and compared with the same formulas evaluated here.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gl_harness.hpp"
#include "veltrin/ui/vg.h"

namespace {

using veltrin::test::Framebuffer;
using veltrin::test::GlContext;
using veltrin::test::read_rgba;
using veltrin::test::Rgba;

// Side of the GL context and of every square target; ItemProgram sets the view uniform to it, so
// item coordinates are pixels, and the background formula divides by it to get uv.
constexpr int kSize = 64;

// Indices into veltrin_shaders for the two stages; name is also the key into the uniform table of
// the uniform test, whose uses.at throws for a name missing from that table.
struct ProgramSpec {
    const char* name;
    int vertex;
    int fragment;
};

// The pairs the core links, in the order it builds them.
constexpr ProgramSpec kBackground{"background", 0, 1};
// Blur reuses vertex source 0 with background, while glass, shape and text share vertex source 3.
constexpr ProgramSpec kBlur{"blur", 0, 2};
constexpr ProgramSpec kGlass{"glass", 3, 4};
constexpr ProgramSpec kShape{"shape", 3, 5};
constexpr ProgramSpec kText{"text", 3, 6};
// Both whole-program tests walk this array in this order, so a failure is reported under the first
// program that breaks.
constexpr ProgramSpec kPrograms[] = {kBackground, kBlur, kGlass, kShape, kText};

// Returns 0 on a failed compile after appending the driver's log and deleting the shader; the log
// is only appended to, so messages from several stages accumulate. Logs longer than 4095
// characters are cut.
GLuint compile(GLenum stage, const char* source, std::string& log) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[4096] = {};
        glGetShaderInfoLog(shader, sizeof text, nullptr, text);
        log += text;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Links a program as the core does; returns 0 with the compiler's or linker's log.
GLuint link(const ProgramSpec& spec, std::string& log) {
    // Both stages are compiled even when the vertex stage fails, so the log can carry errors from
    // both.
    GLuint vertex = compile(GL_VERTEX_SHADER, veltrin_shaders[spec.vertex], log);
    GLuint fragment = compile(GL_FRAGMENT_SHADER, veltrin_shaders[spec.fragment], log);
    // Only the stage that did compile still exists and needs deleting.
    if (vertex == 0 || fragment == 0) {
        if (vertex != 0) glDeleteShader(vertex);
        if (fragment != 0) glDeleteShader(fragment);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Deleting attached shaders is allowed: GL keeps them until the program is deleted, so the
    // program stays linkable and queryable.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[4096] = {};
        glGetProgramInfoLog(program, sizeof text, nullptr, text);
        log += text;
        // A failed link frees the program and leaves only the log, so callers never see a
        // half-made program name.
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// The context member is constructed before SetUp runs, so a context is current when the vertex
// array is made; a core context draws nothing without a bound vertex array object, even for
// attribute-less draws.
class Shaders : public ::testing::Test {
  protected:
    void SetUp() override {
        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
    }
    // Runs before the members are destroyed, so the GL names are freed while context_ still
    // exists.
    void TearDown() override {
        for (GLuint program : programs_)
            glDeleteProgram(program);
        for (GLuint texture : textures_)
            glDeleteTextures(1, &texture);
        glDeleteVertexArrays(1, &vao_);
    }

    // Reports a failed link as a non-fatal expectation with the log and returns 0, leaving callers
    // to ASSERT; only real names are kept for deletion.
    GLuint program(const ProgramSpec& spec) {
        std::string log;
        GLuint name = link(spec, log);
        EXPECT_NE(name, 0u) << spec.name << ": " << log;
        if (name != 0) programs_.push_back(name);
        return name;
    }

    // An RGBA8 texture, rows bottom first as GL stores them, linear filtering like the core's.
    GLuint texture(int width, int height, const std::vector<Rgba>& pixels) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // Tightly packed rows, so a width of any size uploads without row padding.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Clamping makes samples past the border repeat the edge texel instead of wrapping to the
        // other side.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        textures_.push_back(name);
        return name;
    }

    // Draws into a fresh framebuffer and returns its pixels, top row first.
    std::vector<Rgba> draw(const Framebuffer& target, GLsizei vertices) {
        // Blending is off so each pixel is the fragment shader's output alone, which the formulas
        // below can be compared against.
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, target.width, target.height);
        glDisable(GL_BLEND);
        glDrawArrays(GL_TRIANGLES, 0, vertices);
        // glGetError returns the first error recorded since the last call, so this also catches a
        // bad uniform upload made before the draw.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return read_rgba(target.fbo, GL_COLOR_ATTACHMENT0, target.width, target.height);
    }

    // Declared first, so it is built before and destroyed after the GL names below.
    GlContext context_{kSize, kSize};
    GLuint vao_ = 0;
    std::vector<GLuint> programs_;
    std::vector<GLuint> textures_;
};

// glGetUniformLocation gives -1 for a name that is not active, and an upload to -1 is silently
// ignored; the uniform test is what catches such a misspelt or optimised-away name.
void set(GLuint program, const char* name, float x, float y, float z, float w) {
    glUniform4f(glGetUniformLocation(program, name), x, y, z, w);
}

// A linear congruential step per pixel; its top three bytes become red, green and blue, with
// opaque alpha. The same seed always gives the same image, so different seeds give distinct sharp
// and blurred captures.
std::vector<Rgba> noise(int count, std::uint32_t seed) {
    std::vector<Rgba> pixels(static_cast<std::size_t>(count));
    for (Rgba& p : pixels) {
        seed = seed * 1664525u + 1013904223u;
        p = {static_cast<std::uint8_t>(seed >> 24), static_cast<std::uint8_t>(seed >> 16),
             static_cast<std::uint8_t>(seed >> 8), 255};
    }
    return pixels;
}

// Largest absolute difference over the four channels; the bytes promote to int before subtracting,
// so a negative difference does not wrap.
int channel_difference(const Rgba& a, const Rgba& b) {
    return std::max(
        {std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
}

// Clamps to [0, 1] and rounds to the nearest level: 0.5 gives 127.5, which lround takes to 128.
std::uint8_t byte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// No ASSERT here, so every program that fails is reported, each with its own log.
TEST_F(Shaders, EveryProgramCompilesAndLinks) {
    for (const ProgramSpec& spec : kPrograms)
        program(spec);
}

// The core uploads with glUniform1i for ints and samplers, glUniform1f/2f/4f(v) for floats; a
// uniform of another type or a missing array tail would turn those uploads into GL errors or
// no-ops. Each program lists the uniforms it reads.
TEST_F(Shaders, UniformsTheCoreUploadsAreActiveWithTheirTypes) {
    // For an array GL reports the first element's name with "[0]" and a size equal to the declared
    // length, hence the names and the size 32 below.
    struct Expected {
        const char* name;
        GLenum type;
        GLint size;
    };
    // Uniforms read by all three item programs; the loops below add them to glass, shape and text.
    const std::vector<Expected> item = {
        {"rect", GL_FLOAT_VEC4, 1},
        {"view", GL_FLOAT_VEC2, 1},
        {"kind", GL_INT, 1},
        {"extra", GL_FLOAT_VEC4, 1},
        {"ink", GL_FLOAT_VEC4, 1},
        {"quality", GL_FLOAT_VEC4, 1},
        {"shapeClipCount", GL_INT, 1},
        {"shapeClipRects[0]", GL_FLOAT_VEC4, 32},
        {"shapeClipRadii[0]", GL_FLOAT_VEC4, 32},
        {"shapeClipHandles[0]", GL_FLOAT_VEC4, 32},
        {"shapeClipInfo[0]", GL_FLOAT_VEC4, 32},
    };
    // Per-corner radii and handles, read only by glass and shape.
    const std::vector<Expected> corners = {{"cornerRadii", GL_FLOAT_VEC4, 1},
                                           {"cornerHandles", GL_FLOAT_VEC4, 1}};
    // Program-specific uniforms keyed by ProgramSpec name; shape's own list is empty and gets only
    // the shared entries.
    std::map<std::string, std::vector<Expected>> uses = {
        {"background",
         {{"res", GL_FLOAT_VEC2, 1},
          {"time", GL_FLOAT, 1},
          {"grid", GL_FLOAT, 1},
          {"palette", GL_FLOAT, 1},
          {"backgroundColor", GL_FLOAT_VEC4, 1},
          {"backgroundAccent", GL_FLOAT_VEC4, 1}}},
        {"blur", {{"src", GL_SAMPLER_2D, 1}, {"stepv", GL_FLOAT_VEC2, 1}, {"sigma", GL_FLOAT, 1}}},
        {"glass",
         {{"sharpTex", GL_SAMPLER_2D, 1},
          {"blurTex", GL_SAMPLER_2D, 1},
          {"optics", GL_FLOAT_VEC4, 1},
          {"material", GL_FLOAT_VEC4, 1},
          {"pointerv", GL_FLOAT_VEC4, 1},
          {"highlightColor", GL_FLOAT_VEC4, 1},
          {"shadowColor", GL_FLOAT_VEC4, 1}}},
        {"shape", {}},
        {"text", {{"atlas", GL_SAMPLER_2D, 1}, {"texRect", GL_FLOAT_VEC4, 1}}},
    };
    for (const char* name : {"glass", "shape", "text"}) {
        uses[name].insert(uses[name].end(), item.begin(), item.end());
    }
    for (const char* name : {"glass", "shape"}) {
        uses[name].insert(uses[name].end(), corners.begin(), corners.end());
    }

    for (const ProgramSpec& spec : kPrograms) {
        GLuint name = program(spec);
        ASSERT_NE(name, 0u);
        GLint count = 0;
        glGetProgramiv(name, GL_ACTIVE_UNIFORMS, &count);
        std::map<std::string, std::pair<GLenum, GLint>> active;
        // Enumerates what the linker kept; a uniform the shader declares but never reads is
        // dropped and would be missing here.
        for (GLint i = 0; i < count; ++i) {
            char text[256] = {};
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(name, static_cast<GLuint>(i), sizeof text, nullptr, &size, &type,
                               text);
            // Keyed by the reported name, which for arrays carries the "[0]" suffix.
            active[text] = {type, size};
        }
        for (const Expected& expected : uses.at(spec.name)) {
            SCOPED_TRACE(std::string(spec.name) + " uses " + expected.name);
            // Lookup by name is checked apart from the enumeration, since the core uploads through
            // locations.
            EXPECT_NE(glGetUniformLocation(name, expected.name), -1);
            auto found = active.find(expected.name);
            // ASSERT ends the whole test at the first missing uniform, because the type checks
            // below would dereference end().
            ASSERT_NE(found, active.end());
            EXPECT_EQ(found->second.first, expected.type);
            EXPECT_EQ(found->second.second, expected.size);
        }
    }
}

// The background evaluated here with the same single-precision steps; uv is the pixel centre.
Rgba background_pixel(float x, float y, float time, bool grid, bool light, const float* color,
                      const float* accent) {
    // uv in [0, 1], with res set to kSize by the test.
    const float px = x / kSize;
    const float py = y / kSize;
    // fold is a Gaussian ridge along a slow sine line through the picture; roll is a narrower
    // ridge along a second line. time shifts both sine phases.
    const float wave = std::sin(3.8f * px + 2.1f * py + 0.065f * time) * 0.16f + 0.48f;
    const float fold_arg = (py - wave) * 9.0f;
    const float fold = std::exp(-fold_arg * fold_arg);
    const float roll_arg = (py - (0.27f + 0.21f * std::sin(3.2f * px - 0.045f * time))) * 16.0f;
    const float roll = std::exp(-roll_arg * roll_arg);
    // Light palette starts near 0.91 and darkens downward; dark starts near 0.095 and brightens
    // with py and px, with the ridges added in opposite directions.
    float base = light ? 0.91f - 0.095f * py - 0.055f * fold + 0.035f * roll
                       : 0.095f + 0.11f * py + 0.045f * px + 0.14f * fold - 0.045f * roll;
    if (grid) {
        // Distance in pixels to the nearest grid line, with lines at multiples of 34: 0 pixels
        // gives f = -0.5, whose fraction is 0.5, so 0; 17 pixels gives f = 0, so |0 - 0.5| * 34 =
        // 17.
        auto distance = [](float pixels) {
            const float f = pixels / 34.0f - 0.5f;
            return std::abs(f - std::floor(f) - 0.5f) * 34.0f;
        };
        const float q = std::min(distance(px * kSize), distance(py * kSize));
        // An inverted smoothstep: line is 1 within 0.45 pixels of a grid line and 0 beyond 1.25
        // pixels.
        const float t = std::clamp((q - 0.45f) / 0.8f, 0.0f, 1.0f);
        const float line = 1.0f - t * t * (3.0f - 2.0f * t);
        // A grid line pulls base 40% of the way toward 0.27 in the light palette or 0.55 in the
        // dark one.
        base += ((light ? 0.27f : 0.55f) - base) * 0.40f * line;
    }
    // Maps each palette's base range onto [0, 1], the amount of accent mixed into the colour.
    const float shade = light ? std::clamp((base - 0.76f) / 0.18f, 0.0f, 1.0f)
                              : std::clamp((base - 0.07f) / 0.34f, 0.0f, 1.0f);
    // The colour and accent alphas of 1 are not read; the expected alpha is fixed at 255.
    auto mix = [&](int i) { return byte(color[i] + (accent[i] - color[i]) * shade); };
    return {mix(0), mix(1), mix(2), 255};
}

TEST_F(Shaders, BackgroundMatchesItsFormulaAtEveryPixel) {
    struct Case {
        float time;
        bool grid;
        bool light;
    };
    const Case cases[] = {
        {0.0f, false, false}, {12.5f, true, false}, {7.0f, true, true}, {86400.0f, false, true}};
    const float color[3] = {0.05f, 0.10f, 0.30f};
    const float accent[3] = {0.95f, 0.70f, 0.20f};
    GLuint name = program(kBackground);
    ASSERT_NE(name, 0u);
    glUseProgram(name);
    for (const Case& c : cases) {
        SCOPED_TRACE("time " + std::to_string(c.time) + (c.grid ? " grid" : "") +
                     (c.light ? " light" : " dark"));
        // Uniforms are set again on every case; the program stays in use throughout.
        glUniform2f(glGetUniformLocation(name, "res"), kSize, kSize);
        glUniform1f(glGetUniformLocation(name, "time"), c.time);
        glUniform1f(glGetUniformLocation(name, "grid"), c.grid ? 1.0f : 0.0f);
        glUniform1f(glGetUniformLocation(name, "palette"), c.light ? 1.0f : 0.0f);
        set(name, "backgroundColor", color[0], color[1], color[2], 1.0f);
        set(name, "backgroundAccent", accent[0], accent[1], accent[2], 1.0f);
        Framebuffer target(kSize, kSize);
        // Every pixel is compared below, so these three vertices must cover the whole target.
        const std::vector<Rgba> pixels = draw(target, 3);
        int worst = 0;
        for (int row = 0; row < kSize; ++row) {
            for (int x = 0; x < kSize; ++x) {
                // Rows come top first; uv has its origin at the bottom-left.
                const Rgba expected = background_pixel(x + 0.5f, kSize - row - 0.5f, c.time, c.grid,
                                                       c.light, color, accent);
                worst = std::max(worst, channel_difference(pixels[row * kSize + x], expected));
            }
        }
        // Two levels of slack for the driver's own sin and exp against the library's.
        EXPECT_LE(worst, 2);
    }
}

class BlurPass : public Shaders {
  protected:
    // One pass over a width x 1 source along x.
    std::vector<Rgba> blur(const std::vector<Rgba>& source, float sigma) {
        const int width = static_cast<int>(source.size());
        GLuint name = program(kBlur);
        EXPECT_NE(name, 0u);
        glUseProgram(name);
        glActiveTexture(GL_TEXTURE0);
        // Bound to unit 0, which is active here and which src names below.
        texture(width, 1, source);
        glUniform1i(glGetUniformLocation(name, "src"), 0);
        // One texel along x and none along y: a single horizontal pass.
        glUniform2f(glGetUniformLocation(name, "stepv"), 1.0f / width, 0.0f);
        glUniform1f(glGetUniformLocation(name, "sigma"), sigma);
        // A target as wide as the source, so output pixel i lines up with source texel i.
        Framebuffer target(width, 1);
        return draw(target, 3);
    }
};

// Both values sit below 0.01, including zero, where a Gaussian weight would divide by zero.
TEST_F(BlurPass, SigmaBelowOneHundredthCopiesTheSource) {
    const std::vector<Rgba> source = noise(64, 7);
    for (float sigma : {0.0f, 0.009f}) {
        const std::vector<Rgba> out = blur(source, sigma);
        for (std::size_t i = 0; i < source.size(); ++i) {
            ASSERT_LE(channel_difference(out[i], source[i]), 1) << "sigma " << sigma << " at " << i;
        }
    }
}

// A single white texel spreads into the normalised kernel exp(-i^2 / (2 sigma^2)), cut at
// ceil(3 sigma) taps per side.
TEST_F(BlurPass, SpreadsAnImpulseIntoTheNormalisedGaussian) {
    // ceil(3 sigma) gives 3, 6 and 11 taps; even 11 taps on each side of the centre 32 stay inside
    // the 64 texels.
    for (float sigma : {1.0f, 2.0f, 3.5f}) {
        SCOPED_TRACE("sigma " + std::to_string(sigma));
        constexpr int kWidth = 64;
        constexpr int kCentre = 32;
        std::vector<Rgba> source(kWidth, Rgba{0, 0, 0, 0});
        source[kCentre] = {255, 255, 255, 255};
        const std::vector<Rgba> out = blur(source, sigma);
        const int taps = static_cast<int>(std::ceil(3.0f * sigma));
        // Starts at the centre weight exp(0) = 1, then adds each side tap twice.
        float total = 1.0f;
        for (int i = 1; i <= taps; ++i)
            total += 2.0f * std::exp(-i * i * 0.5f / (sigma * sigma));
        for (int x = 0; x < kWidth; ++x) {
            const int i = std::abs(x - kCentre);
            const float weight =
                i > taps ? 0.0f : std::exp(-i * i * 0.5f / (sigma * sigma)) / total;
            // Only red is compared; the source is black and transparent except the impulse, so red
            // alone follows the kernel.
            EXPECT_LE(std::abs(out[x].r - byte(weight)), 1) << "at offset " << i;
        }
    }
}

// Item programs drawn over the whole 64 x 64 target with a 1:1 view.
class ItemProgram : public Shaders {
  protected:
    // State shared by every item test: a 1:1 view, opaque white ink, analytic coverage with
    // circular corners, and no shaped clips. Tests then override kind, rect and the rest.
    GLuint use(const ProgramSpec& spec) {
        GLuint name = program(spec);
        EXPECT_NE(name, 0u);
        glUseProgram(name);
        glUniform2f(glGetUniformLocation(name, "view"), kSize, kSize);
        set(name, "ink", 1.0f, 1.0f, 1.0f, 1.0f);
        set(name, "quality", 1.0f, 0.0f, 1.0f, 0.0f);
        glUniform1i(glGetUniformLocation(name, "shapeClipCount"), 0);
        return name;
    }

    std::vector<Rgba> draw_item() {
        Framebuffer target(kSize, kSize);
        // Item programs draw with six vertices, where the background and blur passes use three.
        return draw(target, 6);
    }

    // A filled rounded rectangle with circular corners, or cubic corners with one handle, in
    // antialiasing mode 0 (hard) or 1 (analytic).
    std::vector<Rgba> rounded_box(GLuint name, float mode, float cubic, float handle) {
        // Kind 1 is the filled rounded box of these tests; the four corners get different radii so
        // each corner takes its own path.
        glUniform1i(glGetUniformLocation(name, "kind"), 1);
        set(name, "rect", 4.0f, 6.0f, 56.0f, 50.0f);
        set(name, "extra", 0.0f, 0.0f, 0.0f, 0.0f);
        set(name, "cornerRadii", 20.0f, 12.0f, 24.0f, 6.0f);
        set(name, "cornerHandles", handle, handle, handle, handle);
        set(name, "quality", mode, cubic, 1.0f, 0.0f);
        return draw_item();
    }
};

// The cubic nearest-point search against the exact circle: with the circle handle the two
// contours agree to a small fraction of a pixel, so analytic coverage agrees to a few levels.
// Handle 1 pulls every corner outward: with hard edges it covers a superset of pixels.
TEST_F(ItemProgram, CubicCornersWithTheCircleHandleMatchCircularCorners) {
    GLuint name = use(kShape);
    // 0.55228475 is the usual cubic handle for a quarter circle, 4(sqrt(2) - 1) / 3.
    const std::vector<Rgba> circular = rounded_box(name, 1.0f, 0.0f, 0.55228475f);
    const std::vector<Rgba> cubic = rounded_box(name, 1.0f, 1.0f, 0.55228475f);
    int worst = 0;
    for (int i = 0; i < kSize * kSize; ++i) {
        worst = std::max(worst, channel_difference(circular[i], cubic[i]));
    }
    // Three levels of slack cover the cubic search's small offset from the exact circle.
    EXPECT_LE(worst, 3);
    // Inside pixels are fully covered; the cut-off corner and the outside not at all.
    EXPECT_EQ(circular[20 * kSize + 30].a, 255);
    // (5, 7) lies inside the box's bounds but in a rounded-off corner.
    EXPECT_EQ(circular[7 * kSize + 5].a, 0);
    // (30, 2) lies above the box's top edge at y 6.
    EXPECT_EQ(circular[2 * kSize + 30].a, 0);
}

TEST_F(ItemProgram, HandleOneGivesSquarerCorners) {
    GLuint name = use(kShape);
    // Mode 0 gives hard edges, so every alpha must be exactly 0 or 255, which the loop asserts.
    const std::vector<Rgba> round = rounded_box(name, 0.0f, 1.0f, 0.55228475f);
    const std::vector<Rgba> squarer = rounded_box(name, 0.0f, 1.0f, 1.0f);
    int round_count = 0;
    int squarer_count = 0;
    for (int i = 0; i < kSize * kSize; ++i) {
        ASSERT_TRUE(round[i].a == 0 || round[i].a == 255) << "pixel " << i;
        ASSERT_TRUE(squarer[i].a == 0 || squarer[i].a == 255) << "pixel " << i;
        if (round[i].a != 0) {
            // Every pixel the round corners cover must also be covered with handle 1.
            ASSERT_EQ(squarer[i].a, 255) << "pixel " << i;
        }
        round_count += round[i].a != 0;
        squarer_count += squarer[i].a != 0;
    }
    // The corners cut 0.2146 r^2 as circles and 0.05 r^2 with handle 1: about 190 pixels here.
    EXPECT_GT(squarer_count - round_count, 150);
    EXPECT_LT(squarer_count - round_count, 230);
}

// A shaped clip of zero width hides everything; a clip over the left half keeps only that half.
TEST_F(ItemProgram, ShapedClipsCutItems) {
    // The item fills the whole target with square corners, so only the clips decide coverage.
    GLuint name = use(kShape);
    glUniform1i(glGetUniformLocation(name, "kind"), 1);
    set(name, "rect", 0.0f, 0.0f, kSize, kSize);
    set(name, "extra", 0.0f, 0.0f, 0.0f, 0.0f);
    set(name, "cornerRadii", 0.0f, 0.0f, 0.0f, 0.0f);
    // Two clips are active and an item shows only where both keep it: the first case hides what
    // the first clip cuts though the second covers everything, and the second case hides all with
    // a zero-width second clip.
    glUniform1i(glGetUniformLocation(name, "shapeClipCount"), 2);
    const float radii[8] = {};
    const float handles[8] = {0.55f, 0.55f, 0.55f, 0.55f, 0.55f, 0.55f, 0.55f, 0.55f};
    // Zero info is read here as hard clip edges, so the asserts can demand exactly 0 or 255.
    const float info[8] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};  // hard edges
    glUniform4fv(glGetUniformLocation(name, "shapeClipRadii[0]"), 2, radii);
    glUniform4fv(glGetUniformLocation(name, "shapeClipHandles[0]"), 2, handles);
    glUniform4fv(glGetUniformLocation(name, "shapeClipInfo[0]"), 2, info);

    // The first clip spans x from -10 to -10 + 42 = 32, so exactly the columns below 32 survive;
    // the second clip reaches past the whole target.
    const float half[8] = {-10.0f, -10.0f, 42.0f, 100.0f, -10.0f, -10.0f, 200.0f, 200.0f};
    glUniform4fv(glGetUniformLocation(name, "shapeClipRects[0]"), 2, half);
    std::vector<Rgba> pixels = draw_item();
    // Every seventh row is enough, since the cut is vertical.
    for (int row = 0; row < kSize; row += 7) {
        for (int x = 0; x < kSize; ++x) {
            ASSERT_EQ(pixels[row * kSize + x].a, x < 32 ? 255 : 0) << x << ", " << row;
        }
    }

    // The first clip is unchanged; the second now has zero width.
    const float empty[8] = {-10.0f, -10.0f, 42.0f, 100.0f, 10.0f, 10.0f, 0.0f, 40.0f};
    glUniform4fv(glGetUniformLocation(name, "shapeClipRects[0]"), 2, empty);
    pixels = draw_item();
    for (const Rgba& p : pixels)
        ASSERT_EQ(p.a, 0);
}

// Glass with no refraction, dispersion, shine or tint shows the blur-mixed capture of the same
// screen position, scaled by ink alpha: this pins the capture's orientation (bottom-up
// textures, top-down UI space).
TEST_F(ItemProgram, NeutralGlassShowsTheBlurMixedCaptureUnderIt) {
    GLuint name = use(kGlass);
    const std::vector<Rgba> sharp = noise(kSize * kSize, 3);
    const std::vector<Rgba> blurred = noise(kSize * kSize, 11);
    // Sharp capture on unit 0, blurred on unit 1; unit 0 is active again afterwards for any later
    // texture binding.
    glActiveTexture(GL_TEXTURE0);
    texture(kSize, kSize, sharp);
    glActiveTexture(GL_TEXTURE1);
    texture(kSize, kSize, blurred);
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(glGetUniformLocation(name, "sharpTex"), 0);
    glUniform1i(glGetUniformLocation(name, "blurTex"), 1);
    glUniform1i(glGetUniformLocation(name, "kind"), 0);
    set(name, "rect", 8.0f, 4.0f, 48.0f, 40.0f);
    set(name, "extra", 0.0f, 0.0f, 0.0f, 0.0f);
    set(name, "cornerRadii", 10.0f, 10.0f, 10.0f, 10.0f);
    set(name, "cornerHandles", 0.55228475f, 0.55228475f, 0.55228475f, 0.55228475f);
    set(name, "ink", 0.2f, 0.9f, 0.4f, 0.5f);
    set(name, "optics", 0.0f, 0.0f, 0.25f, 10.0f);
    set(name, "material", 0.0f, 0.0f, 0.0f, 0.0f);
    set(name, "pointerv", 30.0f, 20.0f, 1.0f, 0.0f);
    set(name, "highlightColor", 1.0f, 1.0f, 1.0f, 1.0f);
    set(name, "shadowColor", 0.0f, 0.0f, 0.0f, 1.0f);
    const std::vector<Rgba> pixels = draw_item();

    int worst = 0;
    for (int row = 0; row < kSize; ++row) {
        for (int x = 0; x < kSize; ++x) {
            const Rgba& out = pixels[row * kSize + x];
            // Pixels 4 pixels inside the box's edges must match exactly, pixels more than 1 pixel
            // outside must be transparent, and the antialiased rim and corners between are not
            // checked.
            const bool inside = x >= 12 && x < 52 && row >= 8 && row < 40;
            const bool outside = x < 7 || x >= 57 || row < 3 || row >= 45;
            if (outside) {
                ASSERT_EQ(out.a, 0) << x << ", " << row;
            } else if (inside) {
                // Textures store rows bottom first while output rows come top first, so row r
                // reads texel row kSize - 1 - r.
                const std::size_t texel = static_cast<std::size_t>((kSize - 1 - row) * kSize + x);
                auto expect = [&](std::uint8_t s, std::uint8_t b) {
                    // The mixed capture is scaled by ink alpha 0.5; the ink's colour does not
                    // enter this expectation.
                    return byte((s + (b - s) * 0.25f) / 255.0f * 0.5f);
                };
                const Rgba expected{expect(sharp[texel].r, blurred[texel].r),
                                    expect(sharp[texel].g, blurred[texel].g),
                                    expect(sharp[texel].b, blurred[texel].b), byte(0.5f)};
                worst = std::max(worst, channel_difference(out, expected));
            }
        }
    }
    // One level of slack for the interpolation and rounding in the shader.
    EXPECT_LE(worst, 1);
}

// Refraction bends the capture inward at the rim, so each rim pixel shows what lies further
// inside. Over a capture that brightens to the right, a left-rim pixel turns brighter. Cubic
// corners with the circle handle bend like circular ones: their normals must agree too.
TEST_F(ItemProgram, GlassRefractsInwardAlongTheContourNormal) {
    GLuint name = use(kGlass);
    // Red grows 4 levels per column (0 to 252) and green 4 per texture row, with blue and alpha
    // fixed.
    std::vector<Rgba> ramp(kSize * kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            ramp[y * kSize + x] = {static_cast<std::uint8_t>(x * 4),
                                   static_cast<std::uint8_t>(y * 4), 128, 255};
        }
    }
    glActiveTexture(GL_TEXTURE0);
    texture(kSize, kSize, ramp);
    glActiveTexture(GL_TEXTURE1);
    texture(kSize, kSize, ramp);
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(glGetUniformLocation(name, "sharpTex"), 0);
    glUniform1i(glGetUniformLocation(name, "blurTex"), 1);
    glUniform1i(glGetUniformLocation(name, "kind"), 0);
    set(name, "rect", 8.0f, 4.0f, 48.0f, 52.0f);
    set(name, "extra", 0.0f, 0.0f, 0.0f, 0.0f);
    set(name, "cornerRadii", 16.0f, 16.0f, 16.0f, 16.0f);
    set(name, "cornerHandles", 0.55228475f, 0.55228475f, 0.55228475f, 0.55228475f);
    set(name, "ink", 1.0f, 1.0f, 1.0f, 1.0f);
    set(name, "material", 0.0f, 0.0f, 0.0f, 0.0f);
    set(name, "pointerv", 30.0f, 20.0f, 1.0f, 0.0f);
    set(name, "highlightColor", 1.0f, 1.0f, 1.0f, 1.0f);
    set(name, "shadowColor", 0.0f, 0.0f, 0.0f, 1.0f);

    set(name, "optics", 0.0f, 0.0f, 0.0f, 16.0f);
    // With optics.x at 0 nothing is refracted, giving the reference for the rim pixel.
    const std::vector<Rgba> flat = draw_item();
    set(name, "optics", 30.0f, 0.0f, 0.0f, 16.0f);
    const std::vector<Rgba> circular = draw_item();
    set(name, "quality", 1.0f, 1.0f, 1.0f, 0.0f);
    const std::vector<Rgba> cubic = draw_item();

    // (9, row 30) is one pixel inside the left edge at x 8, on the straight part between the
    // 16-pixel corners.
    const int left_rim = 30 * kSize + 9;
    // More than 8 levels means the capture is sampled more than two texels further right, that is,
    // inward.
    EXPECT_GT(circular[left_rim].r, flat[left_rim].r + 8);
    // The left rim's normal is horizontal, so refraction moves the sample only along x and green,
    // which follows y, stays the same.
    EXPECT_EQ(circular[left_rim].g, flat[left_rim].g);
    int worst = 0;
    for (int i = 0; i < kSize * kSize; ++i) {
        worst = std::max(worst, channel_difference(circular[i], cubic[i]));
    }
    EXPECT_LE(worst, 3);
}

// A colour plane spans exactly its rectangle: saturation grows left to right, value falls top
// to bottom, hue from extra.y.
TEST_F(ItemProgram, ColourPlaneSpansItsRectangle) {
    // Kind 5 is the colour plane; the hue comes from extra.y and is set per case.
    GLuint name = use(kShape);
    glUniform1i(glGetUniformLocation(name, "kind"), 5);
    set(name, "rect", 0.0f, 0.0f, kSize, kSize);
    for (float hue : {0.0f, 0.4f, 0.85f}) {
        SCOPED_TRACE("hue " + std::to_string(hue));
        set(name, "extra", 0.0f, hue, 0.0f, 0.0f);
        const std::vector<Rgba> pixels = draw_item();
        int worst = 0;
        for (int row = 0; row < kSize; ++row) {
            for (int x = 0; x < kSize; ++x) {
                // Saturation and value are taken at pixel centres, so they never reach exactly 0
                // or 1.
                const float s = (x + 0.5f) / kSize;
                const float v = 1.0f - (row + 0.5f) / kSize;
                auto channel = [&](float offset) {
                    // Channel offsets 0, 4 and 2 give red, green and blue: at hue 0 red has pure =
                    // |0 - 3| - 1 = 2, clamped to 1, so red equals v, while green has pure = |4 -
                    // 3| - 1 = 0, so green is v(1 - s).
                    const float h = std::fmod(6.0f * hue + offset, 6.0f);
                    const float pure = std::clamp(std::abs(h - 3.0f) - 1.0f, 0.0f, 1.0f);
                    return byte(v * (1.0f + (pure - 1.0f) * s));
                };
                const Rgba expected{channel(0.0f), channel(4.0f), channel(2.0f), 255};
                worst = std::max(worst, channel_difference(pixels[row * kSize + x], expected));
            }
        }
        // Two levels of slack for the shader's own rounding of the same formula.
        EXPECT_LE(worst, 2);
    }
}

}  // namespace
