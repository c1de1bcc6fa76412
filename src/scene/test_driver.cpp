// TestDriver: scripted input run through whole frames.
//
//   front ends        any frame function, a Scene, an immediate-mode Ui
//   frames            frame, idle, advance, held
//   pointer actions   move, press, release, click, double_click, right_click, drag, wheel
//   keyboard actions  key (code or chord), type, paste, cancel
//
// Each action builds the Input a window would deliver for it: held states (pointer
// position, primary button) carried over from the previous frame, one-frame events set for
// one frame only.
#include "veltrin/ui/test_driver.hpp"

#include <array>
#include <cctype>
#include <stdexcept>
#include <utility>

#include "veltrin/ui/immediate.hpp"
#include "veltrin/ui/scene.hpp"
#include "veltrin/ui/widget.hpp"

namespace veltrin::ui {

namespace {

// Double-click timing is the scene's business; two clicks this far apart always make one.
constexpr double kDoubleClickGap = 0.05;

struct NamedKey {
    std::string_view name;
    int code;
};
constexpr std::array<NamedKey, 16> kNamedKeys{{
    {"backspace", keys::backspace},
    {"tab", keys::tab},
    {"enter", keys::enter},
    {"escape", keys::escape},
    {"space", keys::space},
    {"pageup", keys::page_up},
    {"pagedown", keys::page_down},
    {"end", keys::end},
    {"home", keys::home},
    {"left", keys::left},
    {"up", keys::up},
    {"right", keys::right},
    {"down", keys::down},
    {"delete", keys::del},
    {"del", keys::del},
    {"esc", keys::escape},
}};

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The key code of one chord part that is not a modifier; 0 when it names no key.
int key_code(std::string_view part) {
    if (part.size() == 1) {
        const auto c = static_cast<unsigned char>(part[0]);
        if (std::isalpha(c)) return std::toupper(c);
        if (std::isdigit(c)) return c;
        return 0;
    }
    const std::string name = lower(part);
    for (const NamedKey& k : kNamedKeys)
        if (k.name == name) return k.code;
    return 0;
}

}  // namespace

// [SECTION] front ends

TestDriver::TestDriver(FrameFunction run_frame) : run_frame_(std::move(run_frame)) {}

TestDriver::TestDriver(Scene& scene, Canvas& canvas, float width, float height)
    : run_frame_([&scene, &canvas, width, height](const Input& input, double time) {
          canvas.begin(width, height, scene.theme);
          scene.frame(canvas, input, time);
      }) {}

TestDriver::TestDriver(Ui& ui, Canvas& canvas, std::function<void(Ui&)> controls_, float width,
                       float height)
    : controls(std::move(controls_)) {
    run_frame_ = [this, &ui, &canvas, width, height](const Input& input, double) {
        canvas.begin(width, height, theme);
        ui.begin(canvas, input);
        try {
            if (controls) controls(ui);
        } catch (...) {
            ui.end();
            throw;
        }
        ui.end();
    };
}

// [SECTION] frames

// The held states follow the frame only once it has run, so a frame that throws leaves the
// driver as it was.
void TestDriver::frame(const Input& input, double time) {
    run_frame_(input, time);
    pointer = input.pointer;
    pointer_down = input.pointer_down;
    now = time;
}

void TestDriver::frame(const Input& input) {
    frame(input, now + step);
}

Input TestDriver::held() const {
    Input in;
    in.pointer = pointer;
    in.pointer_down = pointer_down;
    return in;
}

void TestDriver::idle() {
    frame(held());
}

void TestDriver::advance(double seconds) {
    frame(held(), now + seconds);
}

// [SECTION] pointer actions

void TestDriver::move(Vec2 to) {
    Input in = held();
    in.pointer = to;
    frame(in);
}

void TestDriver::press(Vec2 at) {
    Input in = held();
    in.pointer = at;
    in.pointer_down = true;
    in.pointer_pressed = true;
    frame(in);
}

void TestDriver::release(Vec2 at) {
    Input in = held();
    in.pointer = at;
    in.pointer_down = false;
    in.pointer_released = true;
    frame(in);
}

void TestDriver::release() {
    release(pointer);
}

void TestDriver::click(Vec2 at) {
    press(at);
    release(at);
}

void TestDriver::click(const Widget& widget) {
    const Rect& r = widget.clip;
    if (!widget.visible || !(r.w > 0) || !(r.h > 0))
        throw std::logic_error("Widget is not on screen");
    click({r.x + r.w / 2, r.y + r.h / 2});
}

void TestDriver::double_click(Vec2 at) {
    const double saved = step;
    step = kDoubleClickGap;
    try {
        click(at);
        click(at);
    } catch (...) {
        step = saved;
        throw;
    }
    step = saved;
}

void TestDriver::right_click(Vec2 at) {
    Input in = held();
    in.pointer = at;
    in.secondary_pressed = true;
    frame(in);
    in.secondary_pressed = false;
    in.secondary_released = true;
    frame(in);
}

void TestDriver::drag(Vec2 from, Vec2 to, int moves) {
    press(from);
    for (int i = 1; i <= moves; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(moves);
        move({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    release(to);
}

void TestDriver::wheel(Vec2 at, float notches) {
    Input in = held();
    in.pointer = at;
    in.wheel = notches;
    frame(in);
}

// [SECTION] keyboard actions
//
// Key table, the same as the window's:
//
//   Backspace, Tab, Enter, Escape, Space, Page Up,   the flag of the same name
//   Page Down, End, Home, Left, Up, Right, Down, Del
//   A                                                select_all = ctrl
//   C                                                copy = ctrl
//   X                                                cut = ctrl
//   Y                                                redo = ctrl
//   Z                                                undo = ctrl and not shift,
//                                                    redo = ctrl and shift
//   anything else                                    only key and the modifiers

void TestDriver::key(int code, Modifiers modifiers) {
    Input in = held();
    in.key = code;
    in.ctrl = modifiers.ctrl;
    in.shift = modifiers.shift;
    in.alt = modifiers.alt;
    switch (code) {
        case keys::backspace:
            in.backspace = true;
            break;
        case keys::tab:
            in.tab = true;
            break;
        case keys::enter:
            in.enter = true;
            break;
        case keys::escape:
            in.escape = true;
            break;
        case keys::space:
            in.space = true;
            break;
        case keys::page_up:
            in.page_up = true;
            break;
        case keys::page_down:
            in.page_down = true;
            break;
        case keys::end:
            in.end = true;
            break;
        case keys::home:
            in.home = true;
            break;
        case keys::left:
            in.left = true;
            break;
        case keys::up:
            in.up = true;
            break;
        case keys::right:
            in.right = true;
            break;
        case keys::down:
            in.down = true;
            break;
        case keys::del:
            in.del = true;
            break;
        case 'A':
            in.select_all = modifiers.ctrl;
            break;
        case 'C':
            in.copy = modifiers.ctrl;
            break;
        case 'X':
            in.cut = modifiers.ctrl;
            break;
        case 'Y':
            in.redo = modifiers.ctrl;
            break;
        case 'Z':
            in.undo = modifiers.ctrl && !modifiers.shift;
            in.redo = modifiers.ctrl && modifiers.shift;
            break;
        default:
            break;
    }
    frame(in);
}

void TestDriver::key(std::string_view chord) {
    Modifiers modifiers;
    int code = 0;
    std::string_view rest = chord;
    for (;;) {
        const std::size_t plus = rest.find('+');
        if (plus == std::string_view::npos) {
            code = key_code(rest);  // the last part is the key
            break;
        }
        const std::string name = lower(rest.substr(0, plus));
        if (name == "ctrl") {
            modifiers.ctrl = true;
        } else if (name == "shift") {
            modifiers.shift = true;
        } else if (name == "alt") {
            modifiers.alt = true;
        } else {
            break;  // code stays 0
        }
        rest = rest.substr(plus + 1);
    }
    if (code == 0) throw std::invalid_argument("Unknown key chord: " + std::string(chord));
    key(code, modifiers);
}

void TestDriver::type(std::string text) {
    Input in = held();
    in.text = std::move(text);
    frame(in);
}

void TestDriver::paste(std::string text) {
    Input in = held();
    in.paste = std::move(text);
    frame(in);
}

void TestDriver::cancel() {
    Input in = held();
    if (in.pointer_down) in.pointer_released = true;
    in.pointer_down = false;
    in.cancel = true;
    frame(in);
}

}  // namespace veltrin::ui
