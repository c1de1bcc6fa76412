// The seven GLSL 3.30 core sources of the GPU core, in the order vg_open pairs them into
// programs:
//
//   index  stage     role                   program(s)
//   0      vertex    full-screen triangle   background, blur
//   1      fragment  animated background    background
//   2      fragment  one Gaussian blur pass blur
//   3      vertex    item quad              glass, shape, text
//   4      fragment  glass                  glass
//   5      fragment  shapes                 shape
//   6      fragment  text                   text
//
// [SECTION] Full-screen passes (sources 0, 1, 2)
// [SECTION] Item quad (source 3)
// [SECTION] Shared item prelude: uniforms and contour functions (one copy, in sources 4, 5, 6)
// [SECTION] Item fragment programs (sources 4, 5, 6)
//
// Geometry of the item programs is in UI space: logical pixels, origin top-left, y down. Every
// rounded rectangle (item or shaped clip) is an exact distance field with four straight sides
// and one cubic Bezier per corner, evaluated per pixel. Every fragment output is premultiplied
// by alpha, to match the core's premultiplied blending. The sources are joined from raw-string
// pieces at compile time, so the shared prelude exists once here and costs nothing at start-up.
#include <array>
#include <cstddef>

#include "veltrin/ui/vg.h"

namespace {

// Concatenates string literals into one zero-terminated array at compile time, so that each
// source is a constant in read-only data and the shared pieces exist once in this file.
template <std::size_t... Sizes>
constexpr auto join(const char (&... parts)[Sizes]) {
    std::array<char, (Sizes + ...) - sizeof...(Sizes) + 1> out{};
    std::size_t at = 0;
    auto append = [&](const char* part, std::size_t size) {
        for (std::size_t i = 0; i + 1 < size; ++i)
            out[at++] = part[i];
    };
    (append(parts, Sizes), ...);
    out[at] = '\0';
    return out;
}

// [SECTION] Full-screen passes (sources 0, 1, 2)

constexpr char kVersion[] = "#version 330 core\n";

// Three vertices (0,0), (2,0), (0,2) in uv: one triangle whose inside covers the viewport, so
// uv runs 0..1 across it with the origin at the bottom-left. No vertex buffer is bound.
constexpr char kFullscreenVertex[] =
    R"glsl(
out vec2 uv;

void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    uv = p;
    gl_Position = vec4(2.0 * p - 1.0, 0.0, 1.0);
}
)glsl";

// Two soft waves over a vertical gradient pick a mix between the two theme colours; the grid
// is 34 framebuffer pixels wide because res is in pixels. Time enters only through sin(), so
// the picture is continuous in time.
constexpr char kBackgroundFragment[] =
    R"glsl(
in vec2 uv;
out vec4 fragColor;

uniform vec4 backgroundColor;   // only rgb is used
uniform vec4 backgroundAccent;  // only rgb is used
uniform vec2 res;               // target size in pixels
uniform float time;             // seconds
uniform float grid;             // > 0.5: draw the grid
uniform float palette;          // > 0.5: light palette

void main() {
    vec2 p = uv;
    bool light = palette > 0.5;
    float wave = sin(3.8 * p.x + 2.1 * p.y + 0.065 * time) * 0.16 + 0.48;
    float foldArg = (p.y - wave) * 9.0;
    float fold = exp(-(foldArg * foldArg));
    float rollArg = (p.y - (0.27 + 0.21 * sin(3.2 * p.x - 0.045 * time))) * 16.0;
    float roll = exp(-(rollArg * rollArg));
    float base = light ? 0.91 - 0.095 * p.y - 0.055 * fold + 0.035 * roll
                       : 0.095 + 0.11 * p.y + 0.045 * p.x + 0.14 * fold - 0.045 * roll;
    if (grid > 0.5) {
        // Distance in pixels to the nearest grid line, per axis.
        vec2 q = abs(fract(p * res / 34.0 - 0.5) - 0.5) * 34.0;
        float line = 1.0 - smoothstep(0.45, 1.25, min(q.x, q.y));
        base = mix(base, light ? 0.27 : 0.55, 0.40 * line);
    }
    float shade = light ? clamp((base - 0.76) / 0.18, 0.0, 1.0)
                        : clamp((base - 0.07) / 0.34, 0.0, 1.0);
    fragColor = vec4(mix(backgroundColor.rgb, backgroundAccent.rgb, shade), 1.0);
}
)glsl";

// One direction of a separable Gaussian. The kernel is cut at 3 sigma and at 64 taps per side,
// so a sigma above 21.33 texels is truncated; a sigma below 0.01 copies the source.
constexpr char kBlurFragment[] =
    R"glsl(
in vec2 uv;
out vec4 fragColor;

uniform sampler2D src;
uniform vec2 stepv;   // one texel along the pass direction, in texture units
uniform float sigma;  // in texels of this pass

void main() {
    if (sigma < 0.01) {
        fragColor = texture(src, uv);
        return;
    }
    float r = ceil(3.0 * sigma);
    float inv = 0.5 / (sigma * sigma);
    vec4 sum = texture(src, uv);
    float total = 1.0;
    for (int i = 1; i <= 64; ++i) {
        float fi = float(i);
        if (fi > r) break;
        float w = exp(-(fi * fi) * inv);
        sum += w * (texture(src, uv + fi * stepv) + texture(src, uv - fi * stepv));
        total += 2.0 * w;
    }
    fragColor = sum / total;
}
)glsl";

// [SECTION] Item quad (source 3)

// Six vertices per item, two triangles over the unit square; uv is the corner. The quad grows
// by pad on every side so antialiased edges and line caps are not cut; text quads and colour
// planes are drawn exactly over their rectangle, since uv addresses their content.
constexpr char kItemVertex[] =
    R"glsl(
uniform vec4 rect;   // x, y, w, h; for a line: start x, y and the vector to the end
uniform vec2 view;   // logical size of the target
uniform int kind;
uniform vec4 extra;

out vec2 pui;        // position in UI space (logical pixels, origin top-left)
out vec2 uv;         // unit coordinate over the quad

const vec2 kQuadCorners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(0.0, 1.0),
                                     vec2(0.0, 1.0), vec2(1.0, 0.0), vec2(1.0, 1.0));

void main() {
    vec2 corner = kQuadCorners[gl_VertexID % 6];
    uv = corner;
    vec2 pos = rect.xy;
    vec2 size = rect.zw;
    float pad = 2.0;
    if (kind == 4) {
        pos = min(rect.xy, rect.xy + rect.zw);
        size = abs(rect.zw);
        pad = max(2.0, extra.x / 2.0 + 2.0);
    }
    pui = pos - pad + corner * (size + 2.0 * pad);
    if (kind == 2 || kind == 5) pui = rect.xy + corner * rect.zw;
    vec2 n = pui / view * 2.0 - 1.0;
    gl_Position = vec4(n.x, -n.y, 0.0, 1.0);
}
)glsl";

// [SECTION] Shared item prelude: uniforms and contour functions (one copy, in sources 4, 5, 6)

// Corner order everywhere: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
constexpr char kItemPrelude[] =
    R"glsl(
in vec2 pui;
in vec2 uv;
out vec4 fragColor;

uniform vec4 rect;
uniform vec2 view;
uniform int kind;
uniform vec4 extra;
uniform vec4 ink;            // straight alpha
uniform vec4 cornerRadii;
uniform vec4 cornerHandles;
uniform vec4 quality;        // x antialiasing mode (0 off, 1 analytic, 2 high), y cubic flag, z text contrast

uniform int shapeClipCount;
uniform vec4 shapeClipRects[32];
uniform vec4 shapeClipRadii[32];
uniform vec4 shapeClipHandles[32];
uniform vec4 shapeClipInfo[32];  // x cubic flag, y antialiasing mode

// The handle length of a cubic corner that approximates a circular arc.
const float kCircleHandle = 0.55228475;

// A corner in corner-local coordinates q (distance from the vertical side, distance from the
// horizontal side, both measured inward): the cubic with control points r(0,1), r(0,1-k),
// r(1-k,0), r(1,0). Larger k pulls the curve toward the corner.
vec2 cornerPoint(float t, float r, float k) {
    float u = 1.0 - t;
    return r * vec2(3.0 * u * t * t * (1.0 - k) + t * t * t,
                    u * u * u + 3.0 * u * u * t * (1.0 - k));
}

vec2 cornerTangent(float t, float r, float k) {
    float u = 1.0 - t;
    return 3.0 * r * vec2(2.0 * u * t * (1.0 - k) + t * t * k,
                          -u * u * k - 2.0 * u * t * (1.0 - k));
}

float cornerDistance2(vec2 q, float t, float r, float k) {
    vec2 e = cornerPoint(t, r, k) - q;
    return dot(e, e);
}

// Nearest point on a corner cubic, with a fixed amount of work so that neighbouring pixels
// agree: a 9-sample bracket, then 14 golden-section steps around the best sample. Returns the
// unit normal (pointing outward) and the signed distance (positive outside).
vec3 cubicCorner(vec2 q, float r, float k) {
    float bestT = 0.0;
    float best = cornerDistance2(q, 0.0, r, k);
    for (int i = 1; i <= 8; ++i) {
        float t = float(i) * 0.125;
        float d2 = cornerDistance2(q, t, r, k);
        if (d2 < best) {
            best = d2;
            bestT = t;
        }
    }
    float lo = max(0.0, bestT - 0.125);
    float hi = min(1.0, bestT + 0.125);
    float a = lo + 0.38196601125 * (hi - lo);
    float b = lo + 0.61803398875 * (hi - lo);
    float fa = cornerDistance2(q, a, r, k);
    float fb = cornerDistance2(q, b, r, k);
    for (int i = 0; i < 14; ++i) {
        if (fa < fb) {
            hi = b;
            b = a;
            fb = fa;
            a = lo + 0.38196601125 * (hi - lo);
            fa = cornerDistance2(q, a, r, k);
        } else {
            lo = a;
            a = b;
            fa = fb;
            b = lo + 0.61803398875 * (hi - lo);
            fb = cornerDistance2(q, b, r, k);
        }
    }
    float t = 0.5 * (lo + hi);
    float d2 = cornerDistance2(q, t, r, k);
    if (d2 > best) {
        t = bestT;
        d2 = best;
    }
    vec2 point = cornerPoint(t, r, k);
    vec2 tangent = cornerTangent(t, r, k);
    vec2 outward = normalize(vec2(tangent.y, -tangent.x));
    float side = dot(q - point, outward) >= 0.0 ? 1.0 : -1.0;
    float dist = sqrt(d2);
    vec2 normal = dist > 1e-5 ? side * (q - point) / dist : outward;
    return vec3(normal, side * dist);
}

// Signed distance to a rounded box (x, y, w, h) and the outward unit normal of its nearest
// contour point: (normal.xy, distance), positive outside. Cubic corners use the cubic above;
// circular corners keep capsules and circles exact.
vec3 boxFieldProfile(vec2 point, vec4 box, vec4 radii, vec4 handles, float cubic) {
    vec2 halfSize = box.zw * 0.5;
    vec2 local = point - box.xy - halfSize;
    int index = local.y >= 0.0 ? (local.x >= 0.0 ? 2 : 3) : (local.x >= 0.0 ? 1 : 0);
    float radius = clamp(radii[index], 0.0, max(min(halfSize.x, halfSize.y), 0.0));
    vec2 inward = halfSize - abs(local);
    vec2 orientation = vec2(local.x >= 0.0 ? -1.0 : 1.0, local.y >= 0.0 ? -1.0 : 1.0);
    if (cubic > 0.5 && radius > 1e-5 && inward.x < radius && inward.y < radius) {
        vec3 c = cubicCorner(inward, radius, clamp(handles[index], kCircleHandle, 1.0));
        return vec3(c.xy * orientation, c.z);
    }
    // Cubic mode reaches here only away from the corners: exact straight sides.
    float rr = cubic > 0.5 ? 0.0 : radius;
    vec2 q = abs(local) - halfSize + rr;
    vec2 o = max(q, 0.0);
    float dist = length(o) + min(max(q.x, q.y), 0.0) - rr;
    vec2 normal = dot(o, o) > 1e-9 ? normalize(o) : (q.x > q.y ? vec2(1.0, 0.0) : vec2(0.0, 1.0));
    normal *= -orientation;
    return vec3(normal, dist);
}

vec3 boxField(vec2 point, vec4 box) {
    return boxFieldProfile(point, box, cornerRadii, cornerHandles, quality.y);
}

// Screen-space gradient of a box field whose normal at the pixel is n.
vec2 fieldGradient(vec2 n, vec2 dx, vec2 dy) {
    return vec2(dot(n, dx), dot(n, dy));
}

// Coverage of a pixel by the inside of a distance field d with screen gradient g.
float coverageMode(float d, vec2 g, float mode) {
    if (mode < 0.5) return d <= 0.0 ? 1.0 : 0.0;
    if (mode < 1.5) {
        float width = max(abs(g.x) + abs(g.y), 1e-5);
        return clamp(0.5 - d / width, 0.0, 1.0);
    }
    // High: four samples a quarter of the gradient apart.
    float width = max(0.80 * length(g), 1e-5);
    vec2 o = g / 4.0;
    return 0.25 * (clamp(0.5 - (d + o.x + o.y) / width, 0.0, 1.0) +
                   clamp(0.5 - (d + o.x - o.y) / width, 0.0, 1.0) +
                   clamp(0.5 - (d - o.x + o.y) / width, 0.0, 1.0) +
                   clamp(0.5 - (d - o.x - o.y) / width, 0.0, 1.0));
}

float coverageAt(float d, vec2 g) {
    return coverageMode(d, g, quality.x);
}

// Coverage by the stack of shaped clips: their intersection, each clip with its own corners
// and antialiasing. A clip with no area hides everything.
float contentCoverage(vec2 point) {
    // Derivatives are taken before the loop, in uniform control flow.
    vec2 dx = dFdx(point);
    vec2 dy = dFdy(point);
    float result = 1.0;
    for (int i = 0; i < 32; ++i) {
        if (i >= shapeClipCount) break;
        vec4 box = shapeClipRects[i];
        if (box.z <= 0.0 || box.w <= 0.0) return 0.0;
        vec3 field = boxFieldProfile(point, box, shapeClipRadii[i], shapeClipHandles[i],
                                     shapeClipInfo[i].x);
        vec2 g = fieldGradient(field.xy, dx, dy);
        result = min(result, coverageMode(field.z, g, shapeClipInfo[i].y));
    }
    return result;
}
)glsl";

// [SECTION] Item fragment programs (sources 4, 5, 6)

// Glass: the captured scene under the item, refracted toward the inside near the rim, mixed
// with its blurred copy and the tint, with chromatic dispersion at the rim, a rim highlight
// and shadow lit from a direction that follows the pointer, and a faint sheen at the pointer.
// The textures have no mipmaps and some lookups sit in per-pixel branches, so every lookup
// names level 0.
constexpr char kGlassFragment[] =
    R"glsl(
uniform sampler2D sharpTex;  // the captured scene
uniform sampler2D blurTex;   // its blurred copy (the same capture when there is no blur)
uniform vec4 optics;         // x refraction, y dispersion, z blur mix, w radius
uniform vec4 material;       // x tint, y shine
uniform vec4 pointerv;       // xy pointer in UI space
uniform vec4 highlightColor;
uniform vec4 shadowColor;

const vec3 LUMA = vec3(0.2126, 0.7152, 0.0722);

// GL textures have their origin at the bottom-left.
vec2 tuv(vec2 p) {
    return vec2(p.x / view.x, 1.0 - p.y / view.y);
}

void main() {
    vec2 halfSize = rect.zw / 2.0;
    vec2 c = rect.xy + halfSize;
    vec3 field = boxField(pui, rect);
    vec2 n = field.xy;
    float d = field.z;
    vec2 g = fieldGradient(n, dFdx(pui), dFdy(pui));
    float aa = max(abs(g.x) + abs(g.y), 0.001);
    float cov = min(coverageAt(d, g), contentCoverage(pui));
    if (cov <= 0.0) discard;

    float rr = max(max(cornerRadii.x, cornerRadii.y), max(cornerRadii.z, cornerRadii.w));
    float bevel = min(clamp(0.45 * rr + 2.0, 3.0, 10.0), 0.46 * min(halfSize.x, halfSize.y));
    float edge = 1.0 - clamp(-d / max(bevel, 0.001), 0.0, 1.0);  // 1 at the rim, 0 deep inside
    float bend = edge * edge;
    float offset = (1.0 - exp(-max(optics.x, 0.0) / 12.0)) * bevel * 0.80;
    vec2 rp = pui - n * bend * offset;

    vec3 sharp = textureLod(sharpTex, tuv(rp), 0.0).rgb;
    vec3 blurred = textureLod(blurTex, tuv(rp), 0.0).rgb;
    vec3 background = mix(sharp, blurred, clamp(optics.z, 0.0, 1.0));
    float tint = clamp(material.x, 0.0, 1.0);
    vec3 color = mix(background, ink.rgb, tint);

    float ch = clamp(optics.y, 0.0, 2.0) * bend;
    if (ch > 0.0001) {
        vec3 split = vec3(textureLod(sharpTex, tuv(rp + n * ch), 0.0).r, sharp.g,
                          textureLod(sharpTex, tuv(rp - n * ch), 0.0).b);
        vec3 delta = split - sharp;
        delta -= dot(delta, LUMA);  // a hue shift only, no change of brightness
        delta *= 0.90 * edge * (1.0 - tint);
        // Scale the shift down so that no channel leaves 0..1.
        float limit = 1.0;
        for (int i = 0; i < 3; ++i) {
            if (delta[i] > 1e-5) {
                limit = min(limit, (1.0 - color[i]) / delta[i]);
            } else if (delta[i] < -1e-5) {
                limit = min(limit, -color[i] / delta[i]);
            }
        }
        color += delta * clamp(limit, 0.0, 1.0);
    }

    vec2 mouse = clamp((pointerv.xy - c) / max(view, vec2(1.0)), -1.0, 1.0);
    vec3 light = normalize(vec3(-0.42 + 0.42 * mouse.x, -0.70 + 0.42 * mouse.y, 1.0));
    float facing = dot(n, light.xy);
    float front = max(facing, 0.0);
    float back = max(-facing, 0.0);

    float edgeWidth = max(0.85 * aa, 0.65);
    float rimArg = d / edgeWidth;
    float rim = exp2(-2.0 * rimArg * rimArg);  // peaks on the contour
    float strength = clamp(material.y, 0.0, 1.5);
    float edge2 = edge * edge;
    float reflection =
        1.0 - exp(-((0.085 + 0.78 * front * front) * rim + 0.060 * edge2 * edge2 * front) *
                  strength);
    float occlusion =
        ((0.040 * dot(color, LUMA) + 0.24 * back * back + 0.045 * back) * rim +
         0.022 * edge2 * edge * back) *
        strength;
    color = mix(color, shadowColor.rgb, (1.0 - exp(-occlusion)) * shadowColor.a);
    color = mix(color, highlightColor.rgb, reflection * highlightColor.a);

    vec2 q = (pui - pointerv.xy) / max(vec2(110.0, 110.0), halfSize);
    color = mix(color, highlightColor.rgb,
                exp(-2.0 * dot(q, q)) * 0.008 * strength * highlightColor.a);

    float a = cov * ink.a;
    fragColor = vec4(clamp(color, 0.0, 1.0) * a, a);
}
)glsl";

// Shapes by kind: 5 colour plane, 4 line (capsule), 3 ring or arc, anything else a rounded
// rectangle filled or, with extra.x > 0, stroked inside its contour.
constexpr char kShapeFragment[] =
    R"glsl(
// Hue h in 0..1, saturation s, value v.
vec3 hsv(float h, float s, float v) {
    vec3 hue = clamp(abs(mod(6.0 * h + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
    return v * mix(vec3(1.0), hue, s);
}

void main() {
    float clipAlpha = contentCoverage(pui);
    if (kind == 5) {
        // Hue from extra.y; saturation grows left to right, value falls top to bottom.
        float a = ink.a * clipAlpha;
        fragColor = vec4(hsv(extra.y, uv.x, 1.0 - uv.y) * a, a);
        return;
    }
    if (kind == 3 || kind == 4) {
        float halfWidth = extra.x / 2.0;
        float d;
        if (kind == 4) {
            vec2 a = pui - rect.xy;
            vec2 b = rect.zw;
            d = length(a - b * clamp(dot(a, b) / max(dot(b, b), 0.00001), 0.0, 1.0)) - halfWidth;
        } else {
            if (extra.y <= 0.0) discard;  // an empty arc (uniform: the whole item)
            vec2 p = pui - (rect.xy + rect.zw / 2.0);
            float r = min(rect.z, rect.w) / 2.0 - halfWidth - 1.0;
            d = abs(length(p) - r) - halfWidth;
            if (extra.y < 0.9999) {
                // Angle as a fraction of a turn: 0 at twelve o'clock, clockwise on screen,
                // relative to the start fraction extra.z.
                float angle = mod(atan(p.x, -p.y) / 6.2831853 - extra.z + 2.0, 1.0);
                if (angle > extra.y) {
                    // Outside the sweep: round caps around the two end points.
                    float f0 = 6.2831853 * extra.z;
                    float f1 = 6.2831853 * (extra.z + extra.y);
                    vec2 e0 = vec2(sin(f0), -cos(f0)) * r;
                    vec2 e1 = vec2(sin(f1), -cos(f1)) * r;
                    d = min(length(p - e0), length(p - e1)) - halfWidth;
                }
            }
        }
        float alpha = min(coverageAt(d, vec2(dFdx(d), dFdy(d))), clipAlpha) * ink.a;
        fragColor = vec4(ink.rgb * alpha, alpha);
        return;
    }
    vec3 field = boxField(pui, rect);
    float d = field.z;
    if (extra.x > 0.0) d = abs(d + extra.x / 2.0) - extra.x / 2.0;
    float alpha =
        min(coverageAt(d, fieldGradient(field.xy, dFdx(pui), dFdy(pui))), clipAlpha) * ink.a;
    fragColor = vec4(ink.rgb * alpha, alpha);
}
)glsl";

// Text from the glyph atlas: a coverage bitmap in alpha, or (extra.y > 0.5) a distance field in
// red whose half range in atlas pixels is extra.z.
constexpr char kTextFragment[] =
    R"glsl(
uniform sampler2D atlas;
uniform vec4 texRect;  // u, v, w, h of the glyph in the atlas

float distanceCoverage(vec2 coord, float screenRange) {
    float s = textureLod(atlas, coord, 0.0).r - 0.5;
    if (quality.x < 0.5) return step(0.0, s);
    return clamp(0.5 + s * screenRange * quality.z, 0.0, 1.0);
}

void main() {
    vec2 coord = texRect.xy + uv * texRect.zw;
    vec2 dx = dFdx(coord);
    vec2 dy = dFdy(coord);
    float coverage;
    if (extra.y > 0.5) {
        // Atlas pixels of distance range per screen pixel.
        vec2 unitRange = vec2(2.0 * extra.z) / vec2(textureSize(atlas, 0));
        vec2 footprint = max(abs(dx) + abs(dy), vec2(1e-8));
        float screenRange = max(0.5 * dot(unitRange, 1.0 / footprint), 1.0);
        if (quality.x > 1.5) {
            vec2 ox = dx / 4.0;
            vec2 oy = dy / 4.0;
            coverage = 0.25 * (distanceCoverage(coord + ox + oy, screenRange) +
                               distanceCoverage(coord + ox - oy, screenRange) +
                               distanceCoverage(coord - ox + oy, screenRange) +
                               distanceCoverage(coord - ox - oy, screenRange));
        } else {
            coverage = distanceCoverage(coord, screenRange);
        }
    } else {
        // Contrast steepens the edge around one half.
        float c = textureLod(atlas, coord, 0.0).a;
        coverage = quality.x < 0.5 ? step(0.5, c) : clamp((c - 0.5) * quality.z + 0.5, 0.0, 1.0);
    }
    float a = coverage * contentCoverage(pui) * ink.a;
    fragColor = vec4(ink.rgb * a, a);
}
)glsl";

constexpr auto kSource0 = join(kVersion, kFullscreenVertex);
constexpr auto kSource1 = join(kVersion, kBackgroundFragment);
constexpr auto kSource2 = join(kVersion, kBlurFragment);
constexpr auto kSource3 = join(kVersion, kItemVertex);
constexpr auto kSource4 = join(kVersion, kItemPrelude, kGlassFragment);
constexpr auto kSource5 = join(kVersion, kItemPrelude, kShapeFragment);
constexpr auto kSource6 = join(kVersion, kItemPrelude, kTextFragment);

}  // namespace

extern "C" const char* const veltrin_shaders[VG_SHADER_COUNT] = {
    kSource0.data(), kSource1.data(), kSource2.data(), kSource3.data(),
    kSource4.data(), kSource5.data(), kSource6.data(),
};
