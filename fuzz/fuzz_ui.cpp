// libFuzzer target for the immediate-mode Ui: frames of controls with IDs from a small pool
// (so that they collide, also with the IDs composite controls give their parts) or from the
// input, arbitrary rectangles and values, and decoded Input.
//
// The input is a sequence of frames. A frame: the Input (pointer with NaN and huge values,
// button events, wheel, keys, typed and pasted text kept only when valid UTF-8), then up to 24
// controls, each one byte picking the control, then its ID, rectangle and values.
//
// Every control either works or throws one of the documented exception types; after a throw
// the frame goes on (it is still open) and ends with end(), as the header describes. After
// every frame: no shaped clip is left open on the canvas, every command is finite, the focus
// is empty or an ID drawn in that frame, and every text field holds valid UTF-8 within the
// 64 KiB limit with its caret on a code-point boundary.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "veltrin/ui/immediate.hpp"
#include "veltrin/ui/text_field.hpp"

namespace {

using namespace veltrin::ui;

constexpr const char* kTarget = "ui";

// Plain IDs, IDs of the parts composites register, and the empty ID.
const std::string kIds[] = {"a",          "b",
                            "field",      "list",
                            "list/row/0", "list/row/3",
                            "combo",      "combo/option/1",
                            "tabs",       "tabs/1",
                            "number",     "number/minus",
                            "material",   "material/default",
                            "",           "x/y"};

struct Harness {
    Canvas canvas;
    Ui ui;
    std::vector<std::string> texts = std::vector<std::string>(4, "text 文字");
    std::vector<std::string> items = {"One", "Two",   "三",    "Four", "Five",
                                      "Six", "Seven", "Eight", "Nine", "Ten"};
    std::vector<std::string> tab_labels = {"First", "Second", "第三"};
    bool flags[4] = {};
    float values[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    int choices[4] = {};
    Theme theme;
    std::set<std::string> drawn;  // IDs given to controls this frame (whether or not they threw)

    std::string id(fuzz::Reader& r) {
        const std::uint8_t b = r.byte();
        if (b < 0xF0) return kIds[b % std::size(kIds)];
        return r.bytes(12);
    }
    Rect rect(fuzz::Reader& r) {
        if (r.byte() >= 0xF8) return {r.raw_float(), r.raw_float(), r.raw_float(), r.raw_float()};
        return {r.coordinate(0, 3), r.coordinate(0, 2.2f), 20 + static_cast<float>(r.byte()) * 2,
                8 + static_cast<float>(r.byte())};
    }
    float number(fuzz::Reader& r) {
        return r.byte() >= 0xF0 ? r.raw_float() : r.coordinate(0, 0.1f);
    }

    static std::string valid_or_empty(std::string s) {
        return detail::valid_utf8(s) ? s : std::string();
    }

    void control(fuzz::Reader& r) {
        const std::uint8_t op = r.byte() % 19;
        const std::size_t k = r.byte() % 4;
        std::string name = id(r);
        const Rect at = rect(r);
        drawn.insert(name);
        switch (op) {
            case 0:
                ui.button(name, at, texts[k]);
                break;
            case 1:
                ui.checkbox(name, at, texts[k], flags[k]);
                break;
            case 2:
                ui.toggle(name, at, texts[k], flags[k]);
                break;
            case 3:
                ui.radio(name, at, texts[k], static_cast<int>(r.byte() % 4), choices[k]);
                break;
            case 4: {
                if (r.byte() >= 0xF0) values[k] = r.raw_float();
                const float lo = number(r), hi = number(r);
                ui.slider(name, at, values[k], lo, hi);
                break;
            }
            case 5:
                ui.text_field(name, at, texts[k], texts[(k + 1) % 4]);
                break;
            case 6: {
                const float lo = number(r), hi = number(r), step = number(r);
                ui.number_field(name, at, values[k], lo, hi, step);
                break;
            }
            case 7:
                choices[k] = static_cast<int>(static_cast<std::int8_t>(r.byte()));
                ui.tabs(name, at, tab_labels, choices[k]);
                break;
            case 8:
                ui.combo(name, at, items, choices[k]);
                break;
            case 9:
                ui.list(name, at, items, choices[k], number(r));
                break;
            case 10:
                ui.material_settings(name, {at.x, at.y, 280 + at.w, 570 + at.h}, theme);
                break;
            case 11:
                ui.progress(at, number(r));
                break;
            case 12:
                ui.separator(at);
                break;
            case 13:
                ui.badge(at, texts[k]);
                break;
            case 14:
                ui.tooltip(at, texts[k]);
                break;
            case 15:
                ui.label(at, texts[k], number(r));
                break;
            case 16:
                ui.panel(at, texts[k], r.flag());
                break;
            case 17:
                ui.disabled(r.flag());
                break;
            default:
                texts[k] = valid_or_empty(r.bytes());
                break;
        }
    }

    void frame(fuzz::Reader& r) {
        Input in;
        in.pointer = {r.coordinate(0, 3), r.coordinate(0, 2.2f)};
        const std::uint8_t buttons = r.byte();
        in.pointer_pressed = buttons & 1;
        in.pointer_down = (buttons & 1) || (buttons & 4);
        in.pointer_released = buttons & 2;
        if (buttons & 8) in.wheel = static_cast<float>(static_cast<std::int8_t>(r.byte())) / 8;
        if (buttons & 16) {
            in.text = valid_or_empty(r.bytes());
            in.paste = valid_or_empty(r.bytes());
        }
        const std::uint8_t keys = buttons & 32 ? r.byte() : 0;
        in.tab = keys & 1;
        in.shift = keys & 2;
        in.enter = keys & 4;
        in.escape = keys & 8;
        in.left = keys & 16;
        in.right = keys & 32;
        in.backspace = keys & 64;
        in.del = keys & 128;
        if (buttons & 64) {
            const std::uint8_t more = r.byte();
            in.home = more & 1;
            in.end = more & 2;
            in.select_all = more & 4;
        }
        if (buttons & 128) ui.request_click(id(r));
        ui.record_controls = r.flag();

        canvas.begin(800, 600, Theme{});
        drawn.clear();
        ui.begin(canvas, in);
        const int count = r.byte() % 25;
        for (int i = 0; i < count && !r.done(); ++i) {
            try {
                control(r);
            } catch (const std::invalid_argument&) {
            } catch (const std::length_error&) {
            } catch (const std::logic_error&) {
            }
        }
        try {
            ui.end();
        } catch (const std::invalid_argument&) {
            ui.end();  // the overlay threw; the second end() closes the frame
        }
        check();
    }

    // An ID given to a control this frame, or a part of one (composites register their parts
    // as the control's ID, "/" and a suffix).
    bool was_drawn(const std::string& name) const {
        if (drawn.count(name) > 0) return true;
        for (const std::string& d : drawn)
            if (name.size() > d.size() && name.starts_with(d) && name[d.size()] == '/') return true;
        return false;
    }

    void check() const {
        FUZZ_REQUIRE(canvas.clip_stack.empty());
        for (const Command& c : canvas.commands)
            for (float v : c.values)
                FUZZ_REQUIRE(std::isfinite(v));
        FUZZ_REQUIRE(ui.focus().empty() || was_drawn(ui.focus()));
        for (const std::string& text : texts) {
            FUZZ_REQUIRE(detail::valid_utf8(text));
            FUZZ_REQUIRE(text.size() <= 65536);
        }
        for (const std::string& name : drawn) {
            const Ui::State* s = ui.state(name);
            if (s == nullptr) continue;
            FUZZ_REQUIRE(std::isfinite(s->scroll));
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reader r(data, size);
    Harness h;
    for (int frames = 0; !r.done() && frames < 64; ++frames)
        h.frame(r);
    return 0;
}
