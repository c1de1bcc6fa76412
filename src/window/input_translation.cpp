// Message-to-Input translation shared by every window backend.
//
//   [limits]       window size check, drawable size, DPI from X resources and the override
//   [frame]        begin_frame
//   [messages]     handle: the message table, the key table; frame_full_for
//   [characters]   character, text: surrogate pairing and the typed-character filter
//   [composition]  the input method's composition: SDL's and Win32's reports, commit, end,
//                  the caret rectangle in window coordinates
#include "input_translation.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "veltrin/ui/core.hpp"
#include "veltrin/ui/text_field.hpp"
#include "veltrin/ui/window.hpp"

namespace veltrin::ui::window_detail {

// ---------------------------------------------------------------------------------------
// [limits]

void check_window_size(int width, int height) {
    if (width < kMinWindowSide || width > kMaxWindowSide || height < kMinWindowSide ||
        height > kMaxWindowSide) {
        throw std::invalid_argument("Window size");
    }
}

int drawable_side(int platform_side, bool minimized) {
    if (minimized || platform_side < 0) return 0;
    return platform_side > kMaxWindowSide ? kMaxWindowSide : platform_side;
}

namespace {

constexpr float kBaseDpi = 96;
constexpr double kMinScale = 0.5;
constexpr double kMaxScale = 8;

// A whole string that is one finite number, as strtod reads it; nothing otherwise.
std::optional<double> number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    if (end == begin || errno != 0) return std::nullopt;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0') return std::nullopt;
    return value;
}

}  // namespace

std::optional<float> dpi_from_resources(std::string_view resources) {
    // The string holds "name:\tvalue" lines; the last definition of a name wins, as in xrdb.
    constexpr std::string_view kName = "Xft.dpi:";
    std::optional<float> found;
    std::size_t start = 0;
    while (start < resources.size()) {
        std::size_t stop = resources.find('\n', start);
        if (stop == std::string_view::npos) stop = resources.size();
        std::string_view line = resources.substr(start, stop - start);
        start = stop + 1;
        if (line.substr(0, kName.size()) != kName) continue;
        line.remove_prefix(kName.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        const std::optional<double> dpi = number(std::string(line));
        if (dpi && detail::in_range(*dpi / kBaseDpi, kMinScale, kMaxScale)) {
            found = static_cast<float>(*dpi / kBaseDpi);
        } else {
            found.reset();
        }
    }
    return found;
}

std::optional<float> dpi_override(const char* text) {
    if (text == nullptr) return std::nullopt;
    const std::optional<double> scale = number(text);
    if (!scale || !detail::in_range(*scale, kMinScale, kMaxScale)) return std::nullopt;
    return static_cast<float>(*scale);
}

// ---------------------------------------------------------------------------------------
// [frame]

void InputTranslator::begin_frame(bool ctrl, bool shift, bool alt) {
    const Vec2 pointer = input_.pointer;
    const bool pointer_down = input_.pointer_down;
    // Assigning a fresh record keeps the strings' capacity out of reach, so clear them in
    // place: a typing user then allocates nothing per frame.
    std::string text = std::move(input_.text);
    std::string paste = std::move(input_.paste);
    text.clear();
    paste.clear();
    // The composition is a held state: it lasts until the input method changes or ends it.
    std::string composition = std::move(input_.composition);
    const std::size_t caret = input_.composition_caret;
    const std::size_t target_start = input_.composition_target_start;
    const std::size_t target_end = input_.composition_target_end;
    input_ = Input{};
    input_.pointer = pointer;
    input_.pointer_down = pointer_down;
    input_.text = std::move(text);
    input_.paste = std::move(paste);
    input_.composition = std::move(composition);
    input_.composition_caret = caret;
    input_.composition_target_start = target_start;
    input_.composition_target_end = target_end;
    input_.ctrl = ctrl;
    input_.shift = shift;
    input_.alt = alt;
}

// ---------------------------------------------------------------------------------------
// [messages]
//
//   message          effect on Input and the translator                           reaction
//   close, quit      running = false                                              none
//   focus_lost       pointer_down = false, pointer_released, cancel; pending      none
//                    surrogate cleared; an open composition ends
//   pointer_move     pointer = (x, y) / dpi_scale                                 none
//   primary_down     pointer; pointer_down, pointer_pressed                       capture
//   primary_up       pointer; pointer_down = false, pointer_released              release
//   secondary_down   pointer; secondary_pressed                                   none
//   secondary_up     pointer; secondary_released                                  none
//   wheel            wheel += notches (fractional steps add up)                   none
//   capture_lost     if pointer_down: pointer_down = false, pointer_released      none
//   key_down         modifiers, key, then the key table below                     none, or
//                                                                                 also_default
//                                                                                 with Alt
//   key_down Escape  while a composition is open: the composition ends, and      cancel_
//                    nothing else (no key, no escape flag)                        composition
//   key_up           modifiers refreshed                                          none
//   character        see [characters]                                             none
//   dpi_changed      dpi_scale (ignored unless finite and positive)               none

Reaction InputTranslator::handle(const Message& m) {
    switch (m.kind) {
        case Message::Kind::close:
        case Message::Kind::quit:
            running_ = false;
            return Reaction::none;
        case Message::Kind::focus_lost:
            input_.pointer_down = false;
            input_.pointer_released = true;
            input_.cancel = true;
            pending_surrogate_ = 0;
            end_composition();
            return Reaction::none;
        case Message::Kind::pointer_move:
            pointer_update(m);
            return Reaction::none;
        case Message::Kind::primary_down:
            pointer_update(m);
            input_.pointer_down = true;
            input_.pointer_pressed = true;
            return Reaction::capture_pointer;
        case Message::Kind::primary_up:
            pointer_update(m);
            input_.pointer_down = false;
            input_.pointer_released = true;
            return Reaction::release_pointer;
        case Message::Kind::secondary_down:
            pointer_update(m);
            input_.secondary_pressed = true;
            return Reaction::none;
        case Message::Kind::secondary_up:
            pointer_update(m);
            input_.secondary_released = true;
            return Reaction::none;
        case Message::Kind::wheel:
            if (std::isfinite(m.wheel)) input_.wheel += m.wheel;
            return Reaction::none;
        case Message::Kind::capture_lost:
            if (input_.pointer_down) {
                input_.pointer_down = false;
                input_.pointer_released = true;
            }
            return Reaction::none;
        case Message::Kind::key_down:
            if (m.key == keys::escape && !input_.composition.empty()) {
                // Escape belongs to the composition: it must not also close a dialog or drop
                // the focus, so the key itself is not reported.
                input_.ctrl = m.ctrl;
                input_.shift = m.shift;
                input_.alt = m.alt;
                end_composition();
                return Reaction::cancel_composition;
            }
            key_down(m);
            // Keys pressed with Alt reach Input, and the platform still sees them so that its
            // own Alt shortcuts (closing the window, the window menu) keep working.
            return m.alt ? Reaction::also_default : Reaction::none;
        case Message::Kind::key_up:
            input_.ctrl = m.ctrl;
            input_.shift = m.shift;
            input_.alt = m.alt;
            return Reaction::none;
        case Message::Kind::character:
            character(m.unit);
            return Reaction::none;
        case Message::Kind::dpi_changed:
            if (std::isfinite(m.dpi_scale) && m.dpi_scale > 0) dpi_scale_ = m.dpi_scale;
            return Reaction::none;
    }
    return Reaction::none;
}

bool InputTranslator::frame_full_for(const Message& m) const {
    switch (m.kind) {
        case Message::Kind::key_down:
            return input_.key != 0 || !input_.text.empty() || !input_.paste.empty();
        case Message::Kind::key_up:
            // A modifier released after this frame's key press (Ctrl+K typed faster than a
            // slow frame) would otherwise change the modifiers the key is read with.
            return input_.key != 0 &&
                   (m.ctrl != input_.ctrl || m.shift != input_.shift || m.alt != input_.alt);
        case Message::Kind::primary_down:
            return input_.pointer_pressed || input_.pointer_released;
        case Message::Kind::primary_up:
            return input_.pointer_released;
        case Message::Kind::secondary_down:
            return input_.secondary_pressed || input_.secondary_released;
        case Message::Kind::secondary_up:
            return input_.secondary_released;
        default:
            return false;
    }
}

void InputTranslator::pointer_update(const Message& m) {
    input_.pointer = {m.x / dpi_scale_, m.y / dpi_scale_};
}

// Key table (Windows virtual-key codes):
//
//   Backspace 8, Tab 9, Enter 13, Escape 27, Space 32,   the flag of the same name
//   Page Up 33, Page Down 34, End 35, Home 36,
//   Left 37, Up 38, Right 39, Down 40, Delete 46
//   A 65                                                 select_all = ctrl
//   C 67                                                 copy = ctrl
//   X 88                                                 cut = ctrl
//   Y 89                                                 redo = ctrl
//   Z 90                                                 undo = ctrl and not shift,
//                                                        redo = ctrl and shift
//   V 86                                                 with ctrl and text input on: the
//                                                        clipboard text is appended to paste
//   anything else                                        only key and the modifiers
void InputTranslator::key_down(const Message& m) {
    input_.ctrl = m.ctrl;
    input_.shift = m.shift;
    input_.alt = m.alt;
    input_.key = m.key;
    switch (m.key) {
        case keys::backspace:
            input_.backspace = true;
            break;
        case keys::tab:
            input_.tab = true;
            break;
        case keys::enter:
            input_.enter = true;
            break;
        case keys::escape:
            input_.escape = true;
            break;
        case keys::space:
            input_.space = true;
            break;
        case keys::page_up:
            input_.page_up = true;
            break;
        case keys::page_down:
            input_.page_down = true;
            break;
        case keys::end:
            input_.end = true;
            break;
        case keys::home:
            input_.home = true;
            break;
        case keys::left:
            input_.left = true;
            break;
        case keys::up:
            input_.up = true;
            break;
        case keys::right:
            input_.right = true;
            break;
        case keys::down:
            input_.down = true;
            break;
        case keys::del:
            input_.del = true;
            break;
        case 'A':
            input_.select_all = m.ctrl;
            break;
        case 'C':
            input_.copy = m.ctrl;
            break;
        case 'X':
            input_.cut = m.ctrl;
            break;
        case 'Y':
            input_.redo = m.ctrl;
            break;
        case 'Z':
            input_.undo = m.ctrl && !m.shift;
            input_.redo = m.ctrl && m.shift;
            break;
        case 'V':
            // Another program may have put any bytes on the clipboard: what is not UTF-8 is
            // dropped whole, as typed text is.
            if (m.ctrl && text_input_ && read_clipboard) {
                const std::string clipboard = read_clipboard();
                if (detail::valid_utf8(clipboard)) input_.paste += clipboard;
            }
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------
// [characters]
//
// A typed character reaches `text` only while text input is on and Ctrl is not held on its
// own: Ctrl+letter is a shortcut, but AltGr reports Ctrl and Alt together and its characters
// ('@', '{', the euro sign on many layouts) must be typable. Alt alone is a shortcut too (the
// platform sends those keys as system keys, not characters).
//
//   unit                    pending high surrogate    result
//   low  DC00..DFFF         present                   the pair appended as one code point
//   low  DC00..DFFF         none                      dropped
//   high D800..DBFF         any                       becomes the pending surrogate
//   other, < 32 or 127      cleared                   dropped (control characters)
//   other                   cleared                   appended as UTF-8

void InputTranslator::character(char16_t unit) {
    if (!text_input_ || input_.ctrl != input_.alt) return;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (pending_surrogate_ != 0) {
            const char16_t pair[2] = {pending_surrogate_, unit};
            input_.text += utf8(std::u16string_view(pair, 2));
        }
        pending_surrogate_ = 0;
        return;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        pending_surrogate_ = unit;
        return;
    }
    pending_surrogate_ = 0;
    if (unit < 32 || unit == 127) return;
    input_.text += utf8(std::u16string_view(&unit, 1));
}

void InputTranslator::text(std::string_view utf8_text) {
    if (!detail::valid_utf8(utf8_text)) return;
    if (text_input_ && !utf8_text.empty()) end_composition();
    for (const char16_t unit : wide(utf8_text))
        character(unit);
}

// ---------------------------------------------------------------------------------------
// [composition]
//
// Input offsets are bytes into the UTF-8 composition, on code-point starts; SDL reports code
// points, Win32 UTF-16 units, and both are converted here.
//
//   report                                   composition                 composition_ended
//   non-empty text                           replaced, with its caret    -
//                                            and highlighted segment
//   the same text, caret and segment again   unchanged (fcitx repeats    -
//                                            every update)
//   empty text, end_composition              cleared                     set, if one was open
//   typed text (SDL), commit_utf16 (Win32)   cleared; the text typed     set, if one was open
//   Escape pressed while one is open         cleared; key not reported   set (and the backend
//                                                                        cancels it)
//   focus lost, text input switched off      cleared                     set, if one was open
//   any report while text input is off       ignored                     -

namespace {

// Byte offset of code point `index` in well-formed UTF-8: 0 below the start, the size past
// the end.
std::size_t code_point_offset(std::string_view s, long long index) {
    if (index <= 0) return 0;
    long long seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0u) == 0x80u) continue;
        if (seen == index) return i;
        ++seen;
    }
    return s.size();
}

constexpr unsigned char kAttrTargetConverted = 1;
constexpr unsigned char kAttrTargetNotConverted = 3;

}  // namespace

void InputTranslator::set_text_input(bool on) {
    text_input_ = on;
    if (!on) end_composition();
}

void InputTranslator::set_composition(std::string_view text, std::size_t caret,
                                      std::size_t target_start, std::size_t target_end) {
    input_.composition.assign(text);
    input_.composition_caret = caret;
    input_.composition_target_start = target_start;
    input_.composition_target_end = target_end;
}

void InputTranslator::end_composition() {
    if (input_.composition.empty()) return;
    input_.composition.clear();
    input_.composition_caret = 0;
    input_.composition_target_start = 0;
    input_.composition_target_end = 0;
    input_.composition_ended = true;
}

void InputTranslator::composition(std::string_view utf8_text, int start, int length) {
    if (!text_input_ || !detail::valid_utf8(utf8_text)) return;
    if (utf8_text.empty()) {
        end_composition();
        return;
    }
    const std::size_t from = code_point_offset(utf8_text, start);
    if (length < 0) {
        set_composition(utf8_text, from, 0, 0);
        return;
    }
    const std::size_t to = code_point_offset(
        utf8_text, static_cast<long long>(start) + static_cast<long long>(length));
    set_composition(utf8_text, to, from, to);
}

void InputTranslator::composition_utf16(std::u16string_view text, int caret,
                                        std::string_view attributes) {
    if (!text_input_) return;
    if (text.empty()) {
        end_composition();
        return;
    }
    // The UTF-8 text and, for every UTF-16 unit, the byte offset of the code point it
    // belongs to (the low half of a pair maps to the pair's start), plus the end.
    std::string converted;
    std::vector<std::size_t> offsets;
    offsets.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size();) {
        const bool pair = i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF &&
                          text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        const std::size_t units = pair ? 2 : 1;
        for (std::size_t k = 0; k < units; ++k)
            offsets.push_back(converted.size());
        converted += utf8(text.substr(i, units));
        i += units;
    }
    offsets.push_back(converted.size());
    const auto at = [&](long long unit) {
        return offsets[static_cast<std::size_t>(
            std::clamp<long long>(unit, 0, static_cast<long long>(text.size())))];
    };
    std::size_t first = 0;
    std::size_t last = 0;
    bool found = false;
    for (std::size_t i = 0; i < attributes.size() && i < text.size(); ++i) {
        const auto a = static_cast<unsigned char>(attributes[i]);
        if (a != kAttrTargetConverted && a != kAttrTargetNotConverted) continue;
        if (!found) first = i;
        last = i + 1;
        found = true;
    }
    set_composition(converted, at(caret), found ? at(static_cast<long long>(first)) : 0,
                    found ? at(static_cast<long long>(last)) : 0);
}

void InputTranslator::commit_utf16(std::u16string_view result) {
    if (!text_input_) return;
    end_composition();
    for (const char16_t unit : result)
        character(unit);
}

PixelRect input_rect_in_window(Rect logical, float dpi_scale, float window_scale_x,
                               float window_scale_y) {
    const auto usable = [](float scale) {
        return std::isfinite(scale) && scale > 0 ? static_cast<double>(scale) : 1.0;
    };
    const auto finite = [](float v) { return std::isfinite(v) ? static_cast<double>(v) : 0.0; };
    const double dpi = usable(dpi_scale);
    const double sx = dpi / usable(window_scale_x);
    const double sy = dpi / usable(window_scale_y);
    const auto whole = [](double v) {
        return static_cast<int>(
            std::clamp(v, static_cast<double>(INT_MIN / 2), static_cast<double>(INT_MAX / 2)));
    };
    const double left = std::floor(finite(logical.x) * sx);
    const double top = std::floor(finite(logical.y) * sy);
    const double right = std::ceil((finite(logical.x) + std::max(0.0, finite(logical.w))) * sx);
    const double bottom = std::ceil((finite(logical.y) + std::max(0.0, finite(logical.h))) * sy);
    PixelRect r;
    r.x = whole(left);
    r.y = whole(top);
    r.w = std::max(1, whole(right - left));
    r.h = std::max(1, whole(bottom - top));
    return r;
}

}  // namespace veltrin::ui::window_detail
