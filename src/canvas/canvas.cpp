// Canvas: argument validation, clips, limits and the command record.
//
// Every drawing call validates everything it can before it appends, so a call that throws
// leaves the canvas exactly as it was.
#include "veltrin/ui/canvas.hpp"

#include <cmath>
#include <stdexcept>

namespace veltrin::ui {

namespace detail {
// Set from outside this file; while it is null, text() draws nothing even when a renderer is
// attached.
TextDrawHook renderer_text = nullptr;
// While this is null, text_width() uses the fixed-ratio estimate at its end instead of measuring.
TextMeasureHook renderer_measure = nullptr;
}  // namespace detail

namespace {

// The corner handle is this value at corner_smoothing 0 and 0.5522848 + 0.44771525 ≈ 1.0 at
// corner_smoothing 1, rising linearly in between.
constexpr float kCircularHandle = 0.5522848f;
constexpr float kHandleSpan = 0.44771525f;
// Upper bounds for corner radius and for stroke, line and ring thickness; 4096 is also the bound
// Theme::validate applies to radius and panel_radius.
constexpr float kMaxRadius = 4096;
constexpr float kMaxThickness = 4096;

// A NaN or infinite coordinate fails isfinite. A width or height of zero passes, and a negative
// one does not.
bool valid_rect(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h) &&
           r.w >= 0 && r.h >= 0;
}

void require_rect(const Rect& r) {
    if (!valid_rect(r)) throw std::invalid_argument("Invalid rectangle");
}

void require_radius(float radius) {
    if (!detail::in_range(radius, 0, kMaxRadius)) throw std::invalid_argument("corner radius");
}

// Colour packs alpha in the top byte, then red, green and blue. The slots receive red, green,
// blue, alpha scaled to 0..1, so 0x80FF0000 becomes 1, 0, 0, 0.502.
void put_colour(Command& c, std::size_t first, Color colour) {
    c[first + 0] = static_cast<float>((colour >> 16) & 0xFFu) / 255.0f;
    c[first + 1] = static_cast<float>((colour >> 8) & 0xFFu) / 255.0f;
    c[first + 2] = static_cast<float>(colour & 0xFFu) / 255.0f;
    c[first + 3] = static_cast<float>((colour >> 24) & 0xFFu) / 255.0f;
}

// Counts every byte except UTF-8 continuation bytes (10xxxxxx), so the two-byte "é" counts once
// and "héllo" counts 5.
std::size_t code_points(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char ch : text)
        n += (ch & 0xC0u) != 0x80u;
    return n;
}

}  // namespace

// All three checks run before any member changes, so a bad size or theme throws with the previous
// frame's state intact. The clip resets to the whole frame and any pushed clips are dropped.
void Canvas::begin(float w, float h, const Theme& t) {
    if (!detail::in_range(w, 1, kMaxFrameSize)) throw std::invalid_argument("width");
    if (!detail::in_range(h, 1, kMaxFrameSize)) throw std::invalid_argument("height");
    t.validate();
    width = w;
    height = h;
    theme = t;
    current_clip = {0, 0, w, h};
    commands.clear();
    clip_stack.clear();
}

// Checked before every append, so the command list never grows past kCommandLimit entries.
void Canvas::require_room() const {
    if (commands.size() >= kCommandLimit) throw std::length_error("65536 command limit");
}

// For commands with nothing left to check after the room check. Callers with further checks call
// require_room themselves and then append, so nothing is added before every check has passed.
Command& Canvas::add(int kind, Rect rect, Color colour) {
    require_room();
    return append(kind, rect, colour);
}

// Records the clip and the canvas theme's antialiasing and text contrast as they are at this call,
// so later clip changes never alter commands already recorded. Does no checking of its own.
Command& Canvas::append(int kind, Rect rect, Color colour) {
    Command& c = commands.emplace_back();  // value-initialised: all slots zero
    c[slot::kind] = static_cast<float>(kind);
    c[slot::x] = rect.x;
    c[slot::y] = rect.y;
    c[slot::w] = rect.w;
    c[slot::h] = rect.h;
    put_colour(c, slot::red, colour);
    c[slot::clip_x] = current_clip.x;
    c[slot::clip_y] = current_clip.y;
    c[slot::clip_w] = current_clip.w;
    c[slot::clip_h] = current_clip.h;
    c[slot::antialiasing] = static_cast<float>(static_cast<std::uint32_t>(theme.antialiasing));
    c[slot::text_contrast] = theme.text_contrast;
    return c;
}

// Gives all four corners one radius and one handle. Example: on a 100×40 rect half is 19.999, so
// radius 10 with cubic_corners gives cubic 1, and radius 20 gives 0. push_clip, fill and glass
// check the radius before appending, so the check here does not throw after a command was added.
void Canvas::rounding(Command& c, float radius, const Theme& t) const {
    require_radius(radius);
    const float handle = kCircularHandle + kHandleSpan * t.corner_smoothing;
    c[slot::radius] = radius;
    for (std::size_t i = 0; i < 4; ++i) {
        c[slot::corner_radius + i] = radius;
        c[slot::corner_handle + i] = handle;
    }
    // A radius of half the smaller side or more is a capsule: always circular ends.
    const float half = detail::min_num(c[slot::w], c[slot::h]) * 0.5f - 0.001f;
    c[slot::cubic] = (radius > 0 && t.cubic_corners && radius < half) ? 1.0f : 0.0f;
}

// Clamps r to the frame and replaces the current clip outright. It does not intersect with the old
// clip, records no command and saves nothing on the clip stack. Example: on an 800×600 frame,
// {-10, 550, 100, 100} becomes {0, 550, 90, 50}.
void Canvas::clip(Rect r) {
    require_rect(r);
    const float left = detail::max_num(r.x, 0.0f);
    const float top = detail::max_num(r.y, 0.0f);
    const float right = detail::min_num(r.x + r.w, width);
    const float bottom = detail::min_num(r.y + r.h, height);
    current_clip = {left, top, detail::max_num(right - left, 0.0f),
                    detail::max_num(bottom - top, 0.0f)};
}

// Every check runs before the first change. The command records r itself and carries the clip that
// was current before the push. Afterwards the clip narrows to its intersection with r.
void Canvas::push_clip(Rect r, float radius) {
    require_rect(r);
    if (clip_stack.size() >= kShapedClipLimit) throw std::length_error("32 shaped clip limit");
    require_room();
    require_radius(radius);
    // Reserving the full limit means the push_back below never reallocates.
    clip_stack.reserve(kShapedClipLimit);
    clip_stack.push_back(current_clip);
    Command& c = append(command_kind::push_clip, r, 0xFFFFFFFF);
    rounding(c, radius, theme);
    current_clip = current_clip.intersect(r);
}

// If the command limit has been reached, add throws before the clip is restored, so the stack
// stays unchanged.
void Canvas::pop_clip() {
    if (clip_stack.empty()) throw std::logic_error("Clip stack underflow");
    add(command_kind::pop_clip, {}, 0xFFFFFFFF);
    current_clip = clip_stack.back();
    clip_stack.pop_back();
}

// Recorded with an empty rect and opaque white; only the clip it carries varies.
void Canvas::backdrop() {
    add(command_kind::backdrop, {}, 0xFFFFFFFF);
}

void Canvas::fill(Rect r, Color colour, float radius) {
    require_rect(r);
    require_room();
    require_radius(radius);
    Command& c = append(command_kind::rounded_rect, r, colour);
    rounding(c, radius, theme);
}

// Thickness is checked before fill can append. Fill's command starts with a zero thickness slot,
// so a stroke of thickness 0 records the same command as fill.
void Canvas::stroke(Rect r, Color colour, float thickness, float radius) {
    if (!detail::in_range(thickness, 0, kMaxThickness))
        throw std::invalid_argument("stroke thickness");
    fill(r, colour, radius);
    commands.back()[slot::thickness] = thickness;
}

// Validates the theme passed in, not the canvas one, and takes effects, colours and antialiasing
// from it. A negative radius selects t.panel_radius. NaN is not below zero, so require_radius
// rejects it.
void Canvas::glass(Rect r, const Theme& t, float radius) {
    require_rect(r);
    t.validate();
    require_room();
    if (radius < 0) radius = t.panel_radius;
    require_radius(radius);
    // The opacity replaces the surface colour's own alpha: 0.5 gives lround(127.5) = 128, so alpha
    // 0x80.
    const auto alpha = static_cast<Color>(std::lround(t.surface_opacity * 255.0f));
    Command& c = append(command_kind::glass, r, (t.surface & 0x00FFFFFFu) | (alpha << 24));
    rounding(c, radius, t);
    c[slot::blur] = t.blur;
    c[slot::refraction] = t.refraction;
    c[slot::shine] = t.shine;
    c[slot::tint] = t.tint;
    c[slot::dispersion] = t.dispersion;
    c[slot::antialiasing] = static_cast<float>(static_cast<std::uint32_t>(t.antialiasing));
    put_colour(c, slot::highlight, t.highlight);
    put_colour(c, slot::shadow, t.shadow);
}

// The rect slots hold the start point and the start-to-end vector, so w and h may be negative.
void Canvas::line(Vec2 from, Vec2 to, Color colour, float thickness) {
    if (!detail::in_range(thickness, 0, kMaxThickness))
        throw std::invalid_argument("line thickness");
    // The command stores the vector from start to end, which overflows for finite endpoints
    // far enough apart: such a pair is refused like a non-finite endpoint.
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(dx) ||
        !std::isfinite(dy))
        throw std::invalid_argument("Line endpoints");
    Command& c = add(command_kind::line, {from.x, from.y, dx, dy}, colour);
    c[slot::thickness] = thickness;
}

void Canvas::ring(Rect r, Color colour, float thickness, float progress, float start) {
    require_rect(r);
    if (!detail::in_range(thickness, 0, kMaxThickness))
        throw std::invalid_argument("ring thickness");
    // Progress is a fraction from 0 to 1, while start is only bounded by ±kMaxFrameSize.
    if (!detail::in_range(progress, 0, 1)) throw std::invalid_argument("ring progress");
    if (!detail::in_range(start, -kMaxFrameSize, kMaxFrameSize))
        throw std::invalid_argument("ring start");
    Command& c = add(command_kind::ring, r, colour);
    c[slot::thickness] = thickness;
    c[slot::progress] = progress;
    c[slot::start] = start;
}

void Canvas::color_plane(Rect r, float hue) {
    require_rect(r);
    if (!detail::in_range(hue, 0, 1)) throw std::invalid_argument("hue");
    Command& c = add(command_kind::color_plane, r, 0xFFFFFFFF);
    // The hue is carried in the progress slot.
    c[slot::progress] = hue;
}

void Canvas::text(const std::string& s, Vec2 position, float size, Color colour, int weight) {
    // Size is checked even without a renderer, so a bad size throws the same way headless.
    if (!detail::in_range(size, 1, 256)) throw std::invalid_argument("text size");
    if (renderer != nullptr && detail::renderer_text != nullptr)
        detail::renderer_text(*renderer, *this, s, position, size, colour, weight);
}

float Canvas::text_width(const std::string& s, float size, int weight) const {
    if (!detail::in_range(size, 1, 256)) throw std::invalid_argument("text size");
    if (renderer != nullptr && detail::renderer_measure != nullptr)
        return detail::renderer_measure(*renderer, s, size, weight);
    // The estimate is 0.6 × size per code point, so "héllo" at size 20 measures 20 × 5 × 0.6 = 60.
    return size * static_cast<float>(code_points(s)) * 0.6f;
}

}  // namespace veltrin::ui
