// The frame's display list.
//
//   Command        one fixed 64-float (256-byte) drawing record, the GPU core's input
//   slot           named indices into a Command
//   Canvas         validates drawing calls and appends commands; clips and limits
//   PaintContext   what widgets paint through
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "veltrin/ui/core.hpp"

namespace veltrin::ui {

class Renderer;
class Scene;
class Canvas;

// Slot indices of a Command. Every command is zeroed when added; unused slots stay 0.
namespace slot {
enum : std::size_t {
    kind = 0,
    x = 1,  // for a line: start x
    y = 2,  // for a line: start y
    w = 3,  // for a line: end x - start x
    h = 4,  // for a line: end y - start y
    radius = 5,
    red = 6,
    green = 7,
    blue = 8,
    alpha = 9,
    thickness = 10,  // stroke (0 = filled), line or ring thickness
    progress = 11,   // ring progress, or colour-plane hue
    start = 12,      // ring start
    atlas_x = 13,
    atlas_y = 14,
    atlas_w = 15,
    atlas_h = 16,
    atlas_texture = 17,  // raw bits of an unsigned texture name
    clip_x = 18,
    clip_y = 19,
    clip_w = 20,
    clip_h = 21,
    blur = 22,
    refraction = 23,
    shine = 24,
    tint = 25,
    dispersion = 26,
    antialiasing = 27,
    corner_radius = 28,  // 28..31: the four corners
    corner_handle = 32,  // 32..35: cubic handle of the four corners
    highlight = 36,      // 36..39: rgba
    shadow = 40,         // 40..43: rgba
    cubic = 44,          // 1 when corners are smoothed cubics
    text_contrast = 45,
    count = 64,
};
}  // namespace slot

// Command kinds as stored in slot::kind.
namespace command_kind {
inline constexpr int glass = 0;
inline constexpr int rounded_rect = 1;  // fill, or stroke when slot::thickness > 0
inline constexpr int glyph = 2;
inline constexpr int ring = 3;
inline constexpr int line = 4;
inline constexpr int color_plane = 5;
inline constexpr int backdrop = 9;  // re-capture what is drawn so far for later glass
inline constexpr int push_clip = 10;
inline constexpr int pop_clip = 11;
}  // namespace command_kind

struct Command {
    float values[slot::count];

    float& operator[](std::size_t i) { return values[i]; }
    float operator[](std::size_t i) const { return values[i]; }
};
static_assert(sizeof(Command) == 256, "the GPU core consumes 256-byte records");

namespace detail {
// Text layout and measurement live in the renderer; the canvas reaches them through these
// hooks so that the headless toolkit does not depend on any GPU code. A renderer library
// installs them; while they are null an attached renderer behaves like no renderer.
using TextDrawHook = void (*)(Renderer&, Canvas&, std::string_view text, Vec2 position, float size,
                              Color colour, int weight);
using TextMeasureHook = float (*)(const Renderer&, std::string_view text, float size, int weight);
extern TextDrawHook renderer_text;
extern TextMeasureHook renderer_measure;
}  // namespace detail

class Canvas {
  public:
    static constexpr std::size_t kCommandLimit = 65536;
    static constexpr std::size_t kShapedClipLimit = 32;
    static constexpr float kMaxFrameSize = 32768;

    std::vector<Command> commands;
    std::vector<Rect> clip_stack;
    Rect current_clip{};
    Theme theme;
    float width = 0;
    float height = 0;
    Renderer* renderer = nullptr;

    void begin(float width, float height, const Theme& theme);
    Command& add(int kind, Rect rect, Color colour);
    void rounding(Command& command, float radius, const Theme& theme) const;
    void clip(Rect rect);
    void push_clip(Rect rect, float radius);
    void pop_clip();
    void backdrop();
    void fill(Rect rect, Color colour, float radius);
    void stroke(Rect rect, Color colour, float thickness, float radius);
    // A negative radius means the theme's panel_radius.
    void glass(Rect rect, const Theme& theme, float radius);
    void line(Vec2 from, Vec2 to, Color colour, float thickness);
    void ring(Rect rect, Color colour, float thickness, float progress, float start);
    void color_plane(Rect rect, float hue);
    void text(const std::string& text, Vec2 position, float size, Color colour, int weight);
    float text_width(const std::string& text, float size, int weight) const;

  private:
    void require_room() const;
    // add() without the limit check, for callers that checked before validating the rest.
    Command& append(int kind, Rect rect, Color colour);
};

struct PaintContext {
    Canvas& canvas;
    Scene& scene;
    const Theme& theme;
    double time;
};

}  // namespace veltrin::ui
