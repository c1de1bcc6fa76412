// libFuzzer target for Canvas: every drawing call with arbitrary floats (raw bit patterns:
// NaN, infinities, denormals, huge values).
//
// The input starts with the frame's width, height and theme fields, then holds calls: one byte
// picks the call (fill, stroke, glass, line, ring, colour plane, clip, push_clip, pop_clip,
// backdrop, text, text_width, begin), its arguments follow as raw floats and bytes.
//
// Each call either throws one of the documented exception types and leaves the canvas as it
// was (commands, clip stack, current clip), or appends exactly the commands it is documented
// to append, well-formed: a known kind, every slot finite, colour channels in 0..1, a clip
// rectangle inside the frame with no negative side, the radius slots within their range.
// The command limit is reached by a run of cheap fills, so the length error is exercised too.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "fuzz_support.hpp"
#include "veltrin/ui/canvas.hpp"

namespace {

using namespace veltrin::ui;

constexpr const char* kTarget = "canvas";

bool same_rect(const Rect& a, const Rect& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A theme with fuzzed numeric fields; validate() decides whether it may be used.
Theme fuzzed_theme(fuzz::Reader& r) {
    Theme t;
    if (!r.flag()) return t;
    t.blur = r.raw_float();
    t.sigma = r.raw_float();
    t.refraction = r.raw_float();
    t.shine = r.raw_float();
    t.tint = r.raw_float();
    t.dispersion = r.raw_float();
    t.surface_opacity = r.raw_float();
    t.corner_smoothing = r.raw_float();
    t.radius = r.raw_float();
    t.panel_radius = r.raw_float();
    t.cubic_corners = r.flag();
    return t;
}

// A clip rectangle: no negative side, not left of or above the frame, and a side with area
// ends inside the frame (within the rounding of left + (right - left)). An empty clip may lie
// anywhere right of or below the frame's origin: it shows nothing.
bool inside_frame(const Canvas& canvas, const Rect& c) {
    if (!(c.x >= 0 && c.y >= 0 && c.w >= 0 && c.h >= 0)) return false;
    const float slack = 1e-5f;
    if (c.w > 0 && c.x + c.w > canvas.width * (1 + slack)) return false;
    if (c.h > 0 && c.y + c.h > canvas.height * (1 + slack)) return false;
    return true;
}

void check_command(const Canvas& canvas, const Command& c) {
    for (float v : c.values)
        FUZZ_REQUIRE(std::isfinite(v));
    const int kind = static_cast<int>(c[slot::kind]);
    FUZZ_REQUIRE(static_cast<float>(kind) == c[slot::kind]);
    FUZZ_REQUIRE((kind >= command_kind::glass && kind <= command_kind::color_plane) ||
                 kind == command_kind::backdrop || kind == command_kind::push_clip ||
                 kind == command_kind::pop_clip);
    for (std::size_t i = 0; i < 4; ++i) {
        FUZZ_REQUIRE(c[slot::red + i] >= 0 && c[slot::red + i] <= 1);
        FUZZ_REQUIRE(c[slot::highlight + i] >= 0 && c[slot::highlight + i] <= 1);
        FUZZ_REQUIRE(c[slot::shadow + i] >= 0 && c[slot::shadow + i] <= 1);
        FUZZ_REQUIRE(c[slot::corner_radius + i] >= 0);
    }
    FUZZ_REQUIRE(
        inside_frame(canvas, {c[slot::clip_x], c[slot::clip_y], c[slot::clip_w], c[slot::clip_h]}));
    FUZZ_REQUIRE(c[slot::radius] >= 0 && c[slot::thickness] >= 0);
    FUZZ_REQUIRE(c[slot::cubic] == 0 || c[slot::cubic] == 1);
}

struct Harness {
    Canvas canvas;

    // Runs one call; `appended` is how many commands it adds when it does not throw.
    template <class Call>
    void run(Call call, std::size_t appended) {
        const std::size_t size = canvas.commands.size();
        const Command last = size > 0 ? canvas.commands.back() : Command{};
        const std::size_t depth = canvas.clip_stack.size();
        const Rect clip = canvas.current_clip;
        bool threw = false;
        try {
            call();
        } catch (const std::invalid_argument&) {
            threw = true;
        } catch (const std::length_error&) {
            threw = true;
        } catch (const std::logic_error&) {
            threw = true;
        } catch (...) {
            fuzz::fail(kTarget, "an undocumented exception type", __LINE__);
        }
        if (threw) {
            FUZZ_REQUIRE(canvas.commands.size() == size);
            if (size > 0)
                FUZZ_REQUIRE(std::memcmp(&last, &canvas.commands.back(), sizeof last) == 0);
            FUZZ_REQUIRE(canvas.clip_stack.size() == depth);
            FUZZ_REQUIRE(same_rect(clip, canvas.current_clip));
            return;
        }
        FUZZ_REQUIRE(canvas.commands.size() == size + appended);
        FUZZ_REQUIRE(canvas.commands.size() <= Canvas::kCommandLimit);
        for (std::size_t i = size; i < canvas.commands.size(); ++i)
            check_command(canvas, canvas.commands[i]);
    }

    Rect rect(fuzz::Reader& r) {
        if (r.byte() < 0x40) return {r.raw_float(), r.raw_float(), r.raw_float(), r.raw_float()};
        return {r.coordinate(0), r.coordinate(0), r.coordinate(20), r.coordinate(20)};
    }
    float number(fuzz::Reader& r) {
        return r.byte() < 0x40 ? r.raw_float() : r.coordinate(10, 0.5f);
    }
    Color colour(fuzz::Reader& r) {
        return static_cast<Color>(r.byte()) << 24 | static_cast<Color>(r.byte()) << 8 |
               static_cast<Color>(r.byte());
    }

    void step(fuzz::Reader& r) {
        switch (r.byte() % 14) {
            case 0: {
                const Rect a = rect(r);
                const Color c = colour(r);
                const float radius = number(r);
                run([&] { canvas.fill(a, c, radius); }, 1);
                break;
            }
            case 1: {
                const Rect a = rect(r);
                const Color c = colour(r);
                const float thickness = number(r), radius = number(r);
                run([&] { canvas.stroke(a, c, thickness, radius); }, 1);
                break;
            }
            case 2: {
                const Rect a = rect(r);
                const Theme t = fuzzed_theme(r);
                const float radius = number(r);
                run([&] { canvas.glass(a, t, radius); }, 1);
                break;
            }
            case 3: {
                const Vec2 from{number(r), number(r)}, to{number(r), number(r)};
                const Color c = colour(r);
                const float thickness = number(r);
                run([&] { canvas.line(from, to, c, thickness); }, 1);
                break;
            }
            case 4: {
                const Rect a = rect(r);
                const Color c = colour(r);
                const float thickness = number(r), progress = number(r), start = number(r);
                run([&] { canvas.ring(a, c, thickness, progress, start); }, 1);
                break;
            }
            case 5: {
                const Rect a = rect(r);
                const float hue = number(r);
                run([&] { canvas.color_plane(a, hue); }, 1);
                break;
            }
            case 6: {
                const Rect a = rect(r);
                run([&] { canvas.clip(a); }, 0);
                FUZZ_REQUIRE(inside_frame(canvas, canvas.current_clip));
                break;
            }
            case 7: {
                const Rect a = rect(r);
                const float radius = number(r);
                run([&] { canvas.push_clip(a, radius); }, 1);
                FUZZ_REQUIRE(canvas.clip_stack.size() <= Canvas::kShapedClipLimit);
                break;
            }
            case 8:
                run([&] { canvas.pop_clip(); }, 1);
                break;
            case 9:
                run([&] { canvas.backdrop(); }, 1);
                break;
            case 10: {
                const std::string s = r.bytes();
                const Vec2 at{number(r), number(r)};
                const float size = number(r);
                run([&] { canvas.text(s, at, size, 0xFFFFFFFF, 400); }, 0);  // no renderer
                break;
            }
            case 11: {
                const std::string s = r.bytes();
                const float size = number(r);
                try {
                    const float width = canvas.text_width(s, size, 400);
                    FUZZ_REQUIRE(width >= 0);
                } catch (const std::invalid_argument&) {
                }
                break;
            }
            case 12: {
                // Fills up to the command limit, so that the limit's error is reached.
                const int n = r.byte() >= 0xF0 ? static_cast<int>(Canvas::kCommandLimit) : 0;
                for (int i = 0; i < n && canvas.commands.size() < Canvas::kCommandLimit; ++i)
                    canvas.fill({0, 0, 1, 1}, 0xFFFFFFFF, 0);
                run([&] { canvas.fill({0, 0, 1, 1}, 0xFFFFFFFF, 0); }, 1);
                break;
            }
            default: {
                const float w = number(r), h = number(r);
                const Theme t = fuzzed_theme(r);
                const std::size_t size = canvas.commands.size();
                const float width = canvas.width;
                try {
                    canvas.begin(w, h, t);
                    FUZZ_REQUIRE(canvas.commands.empty() && canvas.clip_stack.empty());
                } catch (const std::invalid_argument&) {
                    FUZZ_REQUIRE(canvas.commands.size() == size && canvas.width == width);
                }
                break;
            }
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reader r(data, size);
    Harness h;
    const float width = r.coordinate(800, 8), height = r.coordinate(600, 8);
    try {
        h.canvas.begin(width, height, fuzzed_theme(r));
    } catch (const std::invalid_argument&) {
        h.canvas.begin(800, 600, Theme{});
    }
    for (int steps = 0; !r.done() && steps < 400; ++steps)
        h.step(r);
    return 0;
}
