// Text field family.
//
//   UTF-8 helpers   detail::valid_utf8, detail::prev, detail::next
//   TextField       construction, value and history, selection and words, measuring and
//                   hit positions, scrolling, events (pointer, wheel, text, keys), the
//                   input-method composition, painting
//   TextArea, PasswordField, SearchField
#include "veltrin/ui/text_field.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "veltrin/ui/scene.hpp"

namespace veltrin::ui {

namespace {

constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kTab = 9;
constexpr const char* kBullet = "\xE2\x80\xA2";  // U+2022, shown once per masked code point
constexpr float kCaretWidth = 1.5f;
constexpr float kScrollSlack = 3;   // keeps the caret clear of the text box's right edge
constexpr int kWheelLines = 3;      // lines per wheel notch
constexpr double kRowPadding = 16;  // 8 px above the first row and below the last

bool continuation(unsigned char b) {
    return (b & 0xC0u) == 0x80u;
}

// Lead byte of a white-space code point: space, tab, line feed, vertical tab, form feed,
// carriage return. Every other code point, ASCII or not, belongs to a word.
bool space_byte(unsigned char b) {
    return b == 32 || (b >= 9 && b <= 13);
}

std::size_t code_points(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char b : s)
        n += !continuation(b);
    return n;
}

// Truncates toward zero into a 64-bit range; NaN counts as 0. Pointer coordinates and wheel
// values are arbitrary floats, and converting an out-of-range float is undefined.
std::int64_t truncate(double v) {
    if (!(v == v)) return 0;
    constexpr double kLimit = 9.0e18;
    if (v >= kLimit) return static_cast<std::int64_t>(kLimit);
    if (v <= -kLimit) return -static_cast<std::int64_t>(kLimit);
    return static_cast<std::int64_t>(v);
}

std::int32_t clamp_int32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// pos held to s and moved down to a code-point start.
std::size_t code_point_start(std::string_view s, std::size_t pos) {
    pos = std::min(pos, s.size());
    while (pos > 0 && pos < s.size() && continuation(static_cast<unsigned char>(s[pos])))
        --pos;
    return pos;
}

// What a field shows while it shows a composition: the value with the composition in place of
// the selection (which the commit will replace). Offsets index `text`.
struct Composed {
    std::string text;
    std::size_t start = 0;  // the composition is [start, end)
    std::size_t end = 0;
    std::size_t target_start = 0;  // its highlighted segment
    std::size_t target_end = 0;
    std::size_t caret = 0;
};

Composed compose(const TextField& field, const Input& in) {
    Composed c;
    const std::string& value = field.text;
    const std::string& composition = in.composition;
    const std::size_t from = field.selection_start();
    const std::size_t to = field.selection_end();
    c.text.reserve(value.size() - (to - from) + composition.size());
    c.text.append(value, 0, from).append(composition).append(value, to, std::string::npos);
    c.start = from;
    c.end = from + composition.size();
    // The offsets come from the platform (or a test): held inside the composition and on
    // code-point starts, so that nothing is drawn from the middle of a character.
    const std::size_t target_start = code_point_start(composition, in.composition_target_start);
    const std::size_t target_end =
        std::max(target_start, code_point_start(composition, in.composition_target_end));
    c.target_start = from + target_start;
    c.target_end = from + target_end;
    c.caret = from + code_point_start(composition, in.composition_caret);
    return c;
}

// Width of shown[from, to) as the field measures it (masked for a password field).
float composed_width(const TextField& field, const std::string& shown, std::size_t from,
                     std::size_t to) {
    return to > from ? field.measure(shown.substr(from, to - from)) : 0.0f;
}

// Composition marks on one drawn line [start, end) of the composed text, whose left edge is
// at x and whose text top is at y. Behind the text: the highlighted segment on a hover-coloured
// block as tall as a selection. Over it: the whole composition underlined 1 px in the text
// colour, the highlighted segment 2 px in the focus colour.
void paint_target(const TextField& field, Canvas& canvas, const Theme& theme, const Composed& c,
                  std::size_t start, std::size_t end, float x, float y) {
    const std::size_t s = std::max(start, c.target_start);
    const std::size_t e = std::min(end, c.target_end);
    if (e <= s) return;
    canvas.fill({x + composed_width(field, c.text, start, s), y - 2,
                 composed_width(field, c.text, s, e), TextField::kLineHeight},
                theme.hover, 2);
}

void paint_underlines(const TextField& field, Canvas& canvas, const Theme& theme, const Composed& c,
                      std::size_t start, std::size_t end, float x, float y) {
    const float below = y + theme.font_size + 2;
    std::size_t s = std::max(start, c.start);
    std::size_t e = std::min(end, c.end);
    if (e > s) {
        canvas.fill({x + composed_width(field, c.text, start, s), below,
                     composed_width(field, c.text, s, e), 1},
                    field.enabled ? theme.text : theme.text_disabled, 0);
    }
    s = std::max(start, c.target_start);
    e = std::min(end, c.target_end);
    if (e > s) {
        canvas.fill({x + composed_width(field, c.text, start, s), below - 1,
                     composed_width(field, c.text, s, e), 2},
                    theme.focus, 0);
    }
}

std::size_t start_of_line(const std::string& s, std::size_t pos) {
    if (pos == 0) return 0;
    const std::size_t feed = s.rfind('\n', pos - 1);
    return feed == std::string::npos ? 0 : feed + 1;
}

std::size_t end_of_line(const std::string& s, std::size_t pos) {
    const std::size_t feed = s.find('\n', pos);
    return feed == std::string::npos ? s.size() : feed;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// UTF-8 helpers

bool detail::valid_utf8(std::string_view s) {
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t cp = 0;
        std::uint32_t least = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2, cp = b & 0x1Fu, least = 0x80;
        } else if ((b & 0xF0u) == 0xE0u) {
            length = 3, cp = b & 0x0Fu, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4, cp = b & 0x07u, least = 0x10000;
        } else {
            return false;
        }
        if (n - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if (!continuation(c)) return false;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::size_t detail::prev(const std::string& s, std::size_t i) {
    const std::size_t j = std::min(i, s.size());
    if (j <= 1) return 0;
    for (std::size_t k = j - 1; k >= 1; --k) {
        if (!continuation(static_cast<unsigned char>(s[k]))) return k;
    }
    return 0;
}

std::size_t detail::next(const std::string& s, std::size_t i) {
    if (i >= s.size()) return s.size();
    std::size_t k = i + 1;
    while (k < s.size() && continuation(static_cast<unsigned char>(s[k])))
        ++k;
    return k;
}

// ---------------------------------------------------------------------------------------
// TextField: construction, value and history

TextField::TextField(std::string value_text) : Widget(std::move(value_text)) {
    if (!detail::valid_utf8(text)) throw std::invalid_argument("Invalid UTF-8");
    focusable = true;
    caret = anchor = text.size();
}

TextField::~TextField() = default;

bool TextField::accepts(const std::string&) const {
    return true;
}

void TextField::submit() {
    if (!on_submit) return;
    // The callback gets its own copies: it may clear or replace the value (which would change
    // a reference to `text` under it), reassign on_submit, or release the field's last owner.
    const std::function<void(const std::string&)> callback = on_submit;
    const std::string submitted = text;
    callback(submitted);
}

void TextField::value(std::string v) {
    if (!detail::valid_utf8(v) || v.size() > max_length || !accepts(v))
        throw std::invalid_argument("Invalid field value");
    if (v == text) return;
    text = std::move(v);
    caret = anchor = text.size();
    undo_stack.clear();
    redo_stack.clear();
    ensure_caret();
    changed();
}

void TextField::replace_selection(std::string s) {
    apply_edit(std::move(s));
}

void TextField::record(std::deque<Edit>& stack) {
    // The slot is allocated before the value moves into it, so running out of memory here
    // cannot lose the value.
    Edit& snapshot = stack.emplace_back();
    snapshot.text.swap(text);
    snapshot.caret = caret;
    snapshot.anchor = anchor;
}

bool TextField::apply_edit(std::string s) {
    if (readonly || !enabled) return false;
    if (!detail::valid_utf8(s)) return false;
    // Carriage returns never survive; other control bytes only tab and line feed, and only
    // in a multi-line field. Removing ASCII bytes keeps the text valid UTF-8.
    std::erase_if(s, [this](char ch) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == kCarriageReturn) return true;
        if (b >= 32) return false;
        return !(multiline && (b == kTab || b == kLineFeed));
    });
    // The selection is read through boundary() so that caret or anchor set from outside
    // (past the end, or inside a code point) can neither throw nor split a code point.
    const std::size_t start = selection_start();
    const std::size_t end = selection_end();
    const std::size_t length = start + s.size() + (text.size() - end);
    if (length > max_length) return false;
    std::string candidate;
    candidate.reserve(length);
    candidate.append(text, 0, start).append(s).append(text, end, std::string::npos);
    if (!accepts(candidate)) return false;
    if (candidate == text) return false;
    record(undo_stack);
    if (undo_stack.size() > kUndoLimit) undo_stack.pop_front();
    redo_stack.clear();
    text = std::move(candidate);
    caret = anchor = start + s.size();
    ensure_caret();
    changed();
    return true;
}

void TextField::history(bool redo_step) {
    if (readonly || !enabled) return;
    std::deque<Edit>& source = redo_step ? redo_stack : undo_stack;
    std::deque<Edit>& other = redo_step ? undo_stack : redo_stack;
    if (source.empty()) return;
    // Whatever was undone can be redone and vice versa, so the two stacks together never
    // hold more than kUndoLimit entries.
    record(other);
    Edit& restored = source.back();
    text = std::move(restored.text);
    caret = restored.caret;
    anchor = restored.anchor;
    source.pop_back();
    ensure_caret();
    changed();
}

// ---------------------------------------------------------------------------------------
// Selection and words

std::uint64_t TextField::boundary(std::uint64_t pos) const {
    std::size_t p = static_cast<std::size_t>(std::min<std::uint64_t>(pos, text.size()));
    while (p > 0 && p < text.size() && continuation(static_cast<unsigned char>(text[p])))
        --p;
    return p;
}

std::uint64_t TextField::selection_start() const {
    return boundary(std::min(caret, anchor));
}

std::uint64_t TextField::selection_end() const {
    return boundary(std::max(caret, anchor));
}

void TextField::select(std::uint64_t start, std::uint64_t end) {
    anchor = boundary(start);
    caret = boundary(end);
    ensure_caret();
}

std::string TextField::selected_text() const {
    if (password) return {};
    const std::size_t start = selection_start();
    return text.substr(start, selection_end() - start);
}

void TextField::move(std::uint64_t pos, bool extend) {
    caret = boundary(pos);
    if (!extend) anchor = caret;
    ensure_caret();
}

std::uint64_t TextField::word(std::uint64_t pos, int direction) const {
    std::size_t i = static_cast<std::size_t>(std::min<std::uint64_t>(pos, text.size()));
    const auto at = [this](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    if (direction >= 0) {
        while (i < text.size() && !space_byte(at(i)))
            i = detail::next(text, i);
        while (i < text.size() && space_byte(at(i)))
            i = detail::next(text, i);
        return i;
    }
    while (i > 0) {
        const std::size_t j = detail::prev(text, i);
        if (!space_byte(at(j))) break;
        i = j;
    }
    while (i > 0) {
        const std::size_t j = detail::prev(text, i);
        if (space_byte(at(j))) break;
        i = j;
    }
    return i;
}

// ---------------------------------------------------------------------------------------
// Measuring, hit positions and scrolling

std::string TextField::display(const std::string& s) const {
    if (!password) return s;
    std::string masked;
    const std::size_t n = code_points(s);
    masked.reserve(n * 3);
    for (std::size_t i = 0; i < n; ++i)
        masked += kBullet;
    return masked;
}

float TextField::measure(const std::string& s) const {
    if (scene != nullptr && scene->canvas != nullptr)
        return scene->canvas->text_width(display(s), scene->theme.font_size, 400);
    return static_cast<float>(kFallbackAdvance * static_cast<double>(code_points(s)));
}

float TextField::measure_range(std::size_t from, std::size_t to) const {
    if (to <= from) return 0;
    if (scene != nullptr && scene->canvas != nullptr) return measure(text.substr(from, to - from));
    const std::string_view part(text.data() + from, to - from);
    return static_cast<float>(kFallbackAdvance * static_cast<double>(code_points(part)));
}

std::size_t TextField::line_start(std::size_t pos) const {
    pos = std::min(pos, text.size());
    if (pos == 0) return 0;
    const std::size_t feed = text.rfind('\n', pos - 1);
    return feed == std::string::npos ? 0 : feed + 1;
}

std::size_t TextField::line_end(std::size_t pos) const {
    const std::size_t feed = text.find('\n', std::min(pos, text.size()));
    return feed == std::string::npos ? text.size() : feed;
}

std::int64_t TextField::line_index(std::size_t pos) const {
    pos = std::min(pos, text.size());
    return std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(pos), '\n');
}

std::int32_t TextField::visible_lines() const {
    return clamp_int32(std::max<std::int64_t>(
        1, truncate((static_cast<double>(frame.h) - kRowPadding) / kLineHeight)));
}

std::uint64_t TextField::offset_in_line(std::int64_t line, double x) const {
    std::size_t start = 0;
    for (std::int64_t skipped = 0; skipped < line; ++skipped) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string::npos) return text.size();
        start = feed + 1;
    }
    const std::size_t end = line_end(start);
    double w = 0;
    for (std::size_t i = start; i < end;) {
        const std::size_t j = detail::next(text, i);
        const double cw = measure_range(i, j);
        if (w + 0.5 * cw > x) return i;
        w += cw;
        i = j;
    }
    return end;
}

std::uint64_t TextField::position(Vec2 p) const {
    std::int64_t line = 0;
    if (multiline) {
        const double row = (static_cast<double>(p.y) - bounds.y - kTextTop) / kLineHeight;
        line = std::max<std::int64_t>(0, truncate(row) + first_line);
    }
    const double x = static_cast<double>(p.x) - bounds.x - inset_left() + scroll_x;
    return offset_in_line(line, x);
}

void TextField::ensure_caret() {
    caret = boundary(caret);
    anchor = boundary(anchor);
    const auto at = static_cast<std::size_t>(caret);
    const float x = measure_range(line_start(at), at);
    const float avail = std::max(1.0f, frame.w - inset_left() - inset_right() - kScrollSlack);
    // Written so that a NaN scroll_x (the field is public) is replaced instead of surviving
    // every later comparison and making each paint fail.
    if (!(x >= scroll_x)) {
        scroll_x = x;
    } else if (x > scroll_x + avail) {
        scroll_x = x - avail;
    }
    if (!multiline) {
        first_line = 0;
        return;
    }
    const std::int64_t line = line_index(at);
    const std::int32_t visible = visible_lines();
    if (line < first_line) {
        first_line = clamp_int32(line);
    } else if (line >= static_cast<std::int64_t>(first_line) + visible) {
        first_line = clamp_int32(line - visible + 1);
    }
}

// ---------------------------------------------------------------------------------------
// Events

void TextField::copy_selection() const {
    if (scene != nullptr && scene->on_copy) scene->on_copy(selected_text());
}

void TextField::event(Event& e) {
    if (!enabled) return;
    switch (e.kind) {
        case Event::Kind::press: {
            const std::uint64_t p = position(e.position);
            if (e.clicks < 2) {
                caret = boundary(p);
                if (!e.input.shift) anchor = caret;
            } else {
                // A double click selects the word under the pointer and the spaces after it.
                // The backward search starts after the code point under the pointer: from
                // the very start of a word it would otherwise reach back over the spaces to
                // the previous word.
                const bool on_word =
                    p < text.size() && !space_byte(static_cast<unsigned char>(text[p]));
                anchor = boundary(word(on_word ? detail::next(text, p) : p, -1));
                caret = boundary(word(p, +1));
            }
            ensure_caret();
            dragging = true;
            e.handled = true;
            return;
        }
        case Event::Kind::move:
            if (!dragging) return;
            caret = boundary(position(e.position));
            ensure_caret();
            e.handled = true;
            return;
        case Event::Kind::release:
            dragging = false;
            e.handled = true;
            return;
        case Event::Kind::wheel: {
            if (!multiline) return;
            const std::int64_t lines = line_index(text.size()) + 1;
            const std::int64_t visible = visible_lines();
            const std::int64_t n =
                first_line - truncate(static_cast<double>(e.wheel) * kWheelLines);
            first_line =
                n < 0 ? 0 : clamp_int32(std::min(std::max<std::int64_t>(lines - visible, 0), n));
            e.handled = true;
            return;
        }
        case Event::Kind::text:
            replace_selection(e.text);
            e.handled = true;
            return;
        case Event::Kind::focus_in:
            return;
        case Event::Kind::focus_out:
            dragging = false;
            return;
        case Event::Kind::key:
            break;
    }

    // While a composition is shown the input method owns the keyboard: a key that reaches the
    // field anyway must not edit the value under the composition or submit it. Escape drops
    // the composition and nothing else (it closes no dialog).
    if (composition() != nullptr) {
        if (e.key == keys::escape || e.input.escape) scene->cancel_composition();
        e.handled = true;
        return;
    }

    // Key table: the first matching row applies.
    //
    //   select_all flag, or Ctrl+A          select everything
    //   copy flag, or Ctrl+C                copy (blocked for passwords)
    //   cut flag, or Ctrl+X                 copy, then delete (blocked for passwords and read-only)
    //   undo flag, or Ctrl+Z without Shift  undo
    //   redo flag, Ctrl+Y or Ctrl+Shift+Z   redo
    //   Backspace / Delete                  delete the selection, or the code point (Ctrl: word)
    //                                       before / after the caret
    //   Enter                               line feed when multi-line, else submit()
    //   Home / End                          line start / end (Ctrl: text start / end)
    //   Left / Right                        collapse a selection, else step a code point
    //                                       (Ctrl: a word); Shift extends
    //   Up / Down                           multi-line only: same x on the neighbouring line
    //   anything else                       unhandled, left for bubbling
    const Input& in = e.input;
    const bool ctrl = in.ctrl;
    const bool shift = in.shift;
    const int key = e.key;
    const bool selection = caret != anchor;
    const auto here = static_cast<std::size_t>(boundary(caret));
    // Rows that apply mark the event handled; an unmatched key leaves the flag as it came.
    bool matched = true;
    if (in.select_all || (ctrl && key == 'A')) {
        anchor = 0;
        caret = text.size();
        ensure_caret();
    } else if (in.copy || (ctrl && key == 'C')) {
        if (!password) copy_selection();
    } else if (in.cut || (ctrl && key == 'X')) {
        if (!password && !readonly) {
            copy_selection();
            replace_selection("");
        }
    } else if (in.undo || (ctrl && key == 'Z' && !shift)) {
        undo();
    } else if (in.redo || (ctrl && key == 'Y') || (ctrl && shift && key == 'Z')) {
        redo();
    } else if (key == keys::backspace || key == keys::del) {
        if (!selection) {
            const std::uint64_t kept = anchor;
            if (key == keys::backspace) {
                anchor = ctrl ? word(here, -1) : detail::prev(text, here);
            } else {
                anchor = ctrl ? word(here, +1) : detail::next(text, here);
            }
            // A refused deletion (read-only, limit, acceptance) must not leave behind the
            // one-code-point selection it was about to delete.
            if (!apply_edit("")) anchor = kept;
        } else {
            replace_selection("");
        }
    } else if (key == keys::enter) {
        if (multiline) {
            replace_selection("\n");
        } else {
            submit();
        }
    } else if (key == keys::home) {
        move(ctrl ? 0 : line_start(here), shift);
    } else if (key == keys::end) {
        move(ctrl ? text.size() : line_end(here), shift);
    } else if (key == keys::left) {
        if (!shift && selection) {
            move(selection_start(), false);
        } else {
            move(ctrl ? word(here, -1) : detail::prev(text, here), shift);
        }
    } else if (key == keys::right) {
        if (!shift && selection) {
            move(selection_end(), false);
        } else {
            move(ctrl ? word(here, +1) : detail::next(text, here), shift);
        }
    } else if ((key == keys::up || key == keys::down) && multiline) {
        // Same horizontal offset on the line above or below. The target line is computed
        // directly rather than through a pointer position, because a point just above the
        // first visible row truncates back onto that row and Up would never scroll.
        const std::int64_t line = line_index(here);
        const double x = measure_range(line_start(here), here);
        const std::int64_t target =
            key == keys::up ? std::max<std::int64_t>(line - 1, 0) : line + 1;
        move(offset_in_line(target, x), shift);
    } else {
        matched = false;
    }
    if (matched) e.handled = true;
}

// ---------------------------------------------------------------------------------------
// Input-method composition

const Input* TextField::composition() const {
    if (!focused() || !text_input() || !enabled || !scene->composition_shown()) return nullptr;
    const Input& in = scene->input;
    return detail::valid_utf8(in.composition) ? &in : nullptr;
}

Rect TextField::caret_rect() const {
    const float size = scene != nullptr ? scene->theme.font_size : Theme{}.font_size;
    const Input* in = composition();
    Composed composed;
    if (in != nullptr) composed = compose(*this, *in);
    const std::string& shown = in != nullptr ? composed.text : text;
    const std::size_t at = in != nullptr ? composed.caret : boundary(caret);
    const std::size_t start = start_of_line(shown, at);
    const float before = measure(shown.substr(start, at - start));
    const float x0 = bounds.x + inset_left();
    const float box = std::max(0.0f, bounds.w - inset_left() - inset_right());
    const float scroll =
        in != nullptr ? composed_scroll(before) : (std::isfinite(scroll_x) ? scroll_x : 0.0f);
    const auto line =
        std::count(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    const float y = multiline
                        ? bounds.y + kTextTop + static_cast<float>(line - first_line) * kLineHeight
                        : bounds.y + (bounds.h - size) * 0.5f;
    return {std::clamp(x0 + before - scroll, x0, x0 + box), y, kCaretWidth, size + 2};
}

float TextField::composed_scroll(float caret_x) const {
    // The field's own scroll, moved (for this paint only) just far enough to keep the caret
    // inside the composition in view; the value's scroll position is left as it is.
    const float avail = std::max(1.0f, frame.w - inset_left() - inset_right() - kScrollSlack);
    const float scroll = std::isfinite(scroll_x) ? scroll_x : 0.0f;
    if (caret_x < scroll) return caret_x;
    if (caret_x > scroll + avail) return caret_x - avail;
    return scroll;
}

// ---------------------------------------------------------------------------------------
// Painting

void TextField::paint(PaintContext& context) {
    const Theme& theme = context.theme;
    const bool focus = focused();
    context.canvas.fill(bounds, theme.track, theme.radius);
    context.canvas.stroke(bounds, focus ? theme.focus : theme.separator, focus ? 1.5f : 1.0f,
                          theme.radius);
    paint_text(context);
}

double TextField::next_change(double now) const {
    if (!focused() || readonly || !std::isfinite(now)) return Widget::next_change(now);
    // paint_text shows the caret while fmod(time, period) < shown (always before time 0).
    const double from = std::max(now, 0.0);
    const double start = std::floor(from / kCaretPeriod) * kCaretPeriod;
    if (!(std::fmod(from, kCaretPeriod) < kCaretShown)) return start + kCaretPeriod;
    // start + shown can round to just below the edge, where the caret is still shown; the
    // first time paint_text hides it is at most a few steps of the last bit away.
    double edge = std::max(start + kCaretShown, from);
    for (int i = 0; i < 64 && std::fmod(edge, kCaretPeriod) < kCaretShown; ++i)
        edge = std::nextafter(edge, std::numeric_limits<double>::infinity());
    return edge;
}

void TextField::paint_text(PaintContext& context) const {
    Canvas& canvas = context.canvas;
    const Theme& theme = context.theme;
    const float size = theme.font_size;
    const float x0 = bounds.x + inset_left();
    const float top = bounds.y + 5;
    const float width = std::max(0.0f, bounds.w - inset_left() - inset_right());
    const float height = std::max(0.0f, bounds.h - 10);
    const float single_y = bounds.y + (bounds.h - size) * 0.5f;
    canvas.push_clip({x0, top, width, height}, 0);

    // With a composition the field draws the value with the composition in place of the
    // selection, and no selection; `shown` is what is drawn and every offset below indexes it.
    const Input* in = composition();
    Composed composed;
    if (in != nullptr) composed = compose(*this, *in);
    const std::string& shown = in != nullptr ? composed.text : text;
    // Widths of parts of `shown`: the value's own measure needs no copies.
    const auto span = [&](std::size_t from, std::size_t to) {
        if (in == nullptr) return measure_range(from, to);
        return to > from ? measure(shown.substr(from, to - from)) : 0.0f;
    };

    if (shown.empty() && !placeholder.empty()) {
        canvas.text(placeholder, {x0, multiline ? bounds.y + kTextTop : single_y}, size,
                    theme.text_disabled, 400);
    }

    const std::size_t sel_start = in != nullptr ? 0 : selection_start();
    const std::size_t sel_end = in != nullptr ? 0 : selection_end();
    const bool caret_on =
        focused() && !readonly && std::fmod(context.time, kCaretPeriod) < kCaretShown;
    const std::size_t at = in != nullptr ? composed.caret : boundary(caret);
    const Color colour = enabled ? theme.text : theme.text_disabled;
    const float scroll =
        in != nullptr ? composed_scroll(span(start_of_line(shown, at), at)) : scroll_x;
    const float x = x0 - scroll;
    std::string line;  // reused for every drawn line
    std::size_t start = 0;
    for (std::int64_t i = 0;; ++i) {
        const std::size_t end = end_of_line(shown, start);
        const float y = multiline
                            ? bounds.y + kTextTop + static_cast<float>(i - first_line) * kLineHeight
                            : single_y;
        if (y + kLineHeight >= top && y < top + height) {
            const std::size_t s = std::max(start, sel_start);
            const std::size_t e = std::min(sel_end, end);
            if (e > s) {
                canvas.fill({x + span(start, s), y - 2, std::max(span(s, e), 2.0f), kLineHeight},
                            theme.accent, 2);
            }
            if (in != nullptr) paint_target(*this, canvas, theme, composed, start, end, x, y);
            line.assign(shown, start, end - start);
            if (password) {
                canvas.text(display(line), {x, y}, size, colour, 400);
            } else {
                canvas.text(line, {x, y}, size, colour, 400);
            }
            if (in != nullptr) paint_underlines(*this, canvas, theme, composed, start, end, x, y);
            if (caret_on && start <= at && at <= end) {
                canvas.fill({x + span(start, at), y, kCaretWidth, size + 2}, theme.focus, 0);
            }
        }
        if (end >= shown.size()) break;
        start = end + 1;
    }
    canvas.pop_clip();
}

// ---------------------------------------------------------------------------------------
// TextArea, PasswordField, SearchField

TextArea::TextArea(std::string value_text) : TextField(std::move(value_text)) {
    multiline = true;
    max_length = 65536;
    frame.h = 140;
}

TextArea::~TextArea() = default;

PasswordField::PasswordField(std::string value_text) : TextField(std::move(value_text)) {
    password = true;
    placeholder = "密码";
}

PasswordField::~PasswordField() = default;

SearchField::SearchField() : TextField() {
    placeholder = "搜索…";
}

SearchField::~SearchField() = default;

void SearchField::event(Event& e) {
    if (enabled && e.kind == Event::Kind::press && !text.empty() &&
        e.position.x >= bounds.x + bounds.w - kClearWidth) {
        anchor = 0;
        caret = text.size();
        ensure_caret();
        replace_selection("");
        e.handled = true;
        return;
    }
    TextField::event(e);
}

void SearchField::paint(PaintContext& context) {
    TextField::paint(context);
    if (!text.empty()) {
        centered(context, "×", {bounds.x + bounds.w - kClearWidth, bounds.y, 28, bounds.h},
                 context.theme.text_disabled, 18, 400);
    }
}

}  // namespace veltrin::ui
