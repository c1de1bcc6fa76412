// libFuzzer target for the text field family.
//
// The input is read front to back as a setup record followed by operations:
//
//   setup      flags byte, then the TextField's and the TextArea's initial values
//              (each a length byte and that many bytes, possibly invalid UTF-8)
//   operation  one byte: bits 5..7 pick the field (TextField, TextArea, PasswordField,
//              SearchField), bits 0..4 the operation; its arguments follow
//
// Operations are text events, every key of the field's key table with random modifiers and
// edit flags, presses with one or two clicks, moves, releases, wheel notches (NaN and huge
// values included), select, undo, redo, value, move, direct edits after caret and anchor were
// set from outside, full scene frames, painting and a submit callback that may empty its field.
// After every operation each field must hold valid UTF-8 no longer than max_length, caret and
// anchor on code-point boundaries inside the value, at most 100 undo steps, and a password field
// must export nothing. Text edits are also checked against an independent model of the editing
// rules.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "veltrin/ui/scene.hpp"
#include "veltrin/ui/text_field.hpp"

namespace {

using namespace veltrin::ui;

[[noreturn]] void fail(const char* what, int line) {
    std::fprintf(stderr, "text field invariant broken (line %d): %s\n", line, what);
    std::abort();
}

#define FUZZ_CHECK(cond)                    \
    do {                                    \
        if (!(cond)) fail(#cond, __LINE__); \
    } while (false)

// Well-formed byte sequences written as ranges per lead byte, independently of the field's
// own decoder.
bool well_formed(const std::string& s) {
    const auto in = [](unsigned char b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        const auto at = [&](std::size_t k) {
            return i + k < n ? static_cast<unsigned char>(s[i + k]) : 0u;
        };
        std::size_t len = 0;
        unsigned lo = 0x80, hi = 0xBF;
        if (b0 <= 0x7F) {
            len = 1;
        } else if (in(b0, 0xC2, 0xDF)) {
            len = 2;
        } else if (b0 == 0xE0) {
            len = 3, lo = 0xA0;
        } else if (in(b0, 0xE1, 0xEC) || in(b0, 0xEE, 0xEF)) {
            len = 3;
        } else if (b0 == 0xED) {
            len = 3, hi = 0x9F;
        } else if (b0 == 0xF0) {
            len = 4, lo = 0x90;
        } else if (in(b0, 0xF1, 0xF3)) {
            len = 4;
        } else if (b0 == 0xF4) {
            len = 4, hi = 0x8F;
        } else {
            return false;
        }
        if (i + len > n) return false;
        if (len > 1 && !in(at(1), lo, hi)) return false;
        for (std::size_t k = 2; k < len; ++k) {
            if (!in(at(k), 0x80, 0xBF)) return false;
        }
        i += len;
    }
    return true;
}

bool on_boundary(const std::string& s, std::uint64_t pos) {
    return pos <= s.size() &&
           (pos == s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80);
}

class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return pos_ >= size_; }
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // A length byte (at most 48), then that many bytes.
    std::string bytes() {
        std::size_t n = byte() % 49;
        n = std::min(n, size_ - pos_);
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return s;
    }
    // Mostly small offsets, sometimes far past any text.
    std::uint64_t offset() {
        const std::uint8_t b = byte();
        return b == 0xFF ? std::numeric_limits<std::uint64_t>::max() : b;
    }
    float coordinate(float base) {
        const std::uint8_t b = byte();
        if (b == 0xFF) return std::numeric_limits<float>::quiet_NaN();
        if (b == 0xFE) return 1e30f;
        if (b == 0xFD) return -1e30f;
        return base - 20 + static_cast<float>(b) * 1.7f;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

constexpr int kKeys[] = {0,
                         keys::backspace,
                         keys::tab,
                         keys::enter,
                         keys::escape,
                         keys::page_up,
                         keys::page_down,
                         keys::end,
                         keys::home,
                         keys::left,
                         keys::up,
                         keys::right,
                         keys::down,
                         keys::del,
                         'A',
                         'C',
                         'X',
                         'Y',
                         'Z',
                         16,
                         17,
                         75};

void set_modifiers(Input& in, std::uint8_t m) {
    in.ctrl = m & 1;
    in.shift = m & 2;
    // The edit flags are rarer than the modifiers, so that plain keys dominate.
    if ((m & 0xF0) == 0xF0) {
        in.select_all = m & 4;
        in.copy = m & 8;
    } else if ((m & 0xF0) == 0xE0) {
        in.cut = m & 4;
        in.undo = m & 8;
    } else if ((m & 0xF0) == 0xD0) {
        in.redo = m & 4;
        in.alt = m & 8;
    }
}

int pick_key(std::uint8_t b) {
    constexpr std::size_t n = sizeof(kKeys) / sizeof(kKeys[0]);
    return b < n * 10 ? kKeys[b % n] : b;
}

// What a text edit must produce, from the rules alone.
std::string expected_edit(const TextField& f, std::string s) {
    if (f.readonly || !f.enabled || !well_formed(s)) return f.text;
    std::string kept;
    for (char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 13) continue;
        if (b < 32 && !(f.multiline && (b == 9 || b == 10))) continue;
        kept += ch;
    }
    const std::uint64_t start = std::min(f.caret, f.anchor);
    const std::uint64_t end = std::max(f.caret, f.anchor);
    std::string candidate = f.text.substr(0, start) + kept + f.text.substr(end);
    if (candidate.size() > f.max_length) return f.text;
    return candidate;
}

struct Harness {
    Scene scene;
    Canvas canvas;
    std::shared_ptr<TextField> fields[4];
    int changes[4] = {};
    int copies = 0;
    std::string copied;
    int submits = 0;
    std::string submitted;
    bool clear_on_submit = false;  // the submit callback empties its field, as a chat box does
    double time = 0;

    void check(int index) const {
        const TextField& f = *fields[index];
        FUZZ_CHECK(well_formed(f.text));
        FUZZ_CHECK(f.text.size() <= f.max_length);
        FUZZ_CHECK(on_boundary(f.text, f.caret));
        FUZZ_CHECK(on_boundary(f.text, f.anchor));
        FUZZ_CHECK(f.undo_stack.size() <= TextField::kUndoLimit);
        FUZZ_CHECK(f.undo_stack.size() + f.redo_stack.size() <= TextField::kUndoLimit);
        FUZZ_CHECK(!f.password || f.selected_text().empty());
        FUZZ_CHECK(f.first_line >= 0);
        FUZZ_CHECK(std::isfinite(f.scroll_x) && f.scroll_x >= 0);
        if (!f.multiline) FUZZ_CHECK(f.first_line == 0);
        if (!f.undo_stack.empty()) FUZZ_CHECK(well_formed(f.undo_stack.back().text));
        if (!f.redo_stack.empty()) FUZZ_CHECK(well_formed(f.redo_stack.back().text));
    }

    // A text event or direct edit, checked against the model and the change notification.
    void edit(int index, std::string s, bool as_event) {
        TextField& f = *fields[index];
        const std::string before = f.text;
        const std::string expected = expected_edit(f, s);
        const int changes_before = changes[index];
        if (as_event) {
            Event e;
            e.kind = Event::Kind::text;
            e.text = std::move(s);
            f.event(e);
            FUZZ_CHECK(e.handled == f.enabled);
        } else {
            f.replace_selection(std::move(s));
        }
        FUZZ_CHECK(f.text == expected);
        FUZZ_CHECK(changes[index] == changes_before + (f.text != before ? 1 : 0));
        if (f.text != before) {
            FUZZ_CHECK(f.caret == f.anchor);
            FUZZ_CHECK(!f.undo_stack.empty() && f.undo_stack.back().text == before);
            FUZZ_CHECK(f.redo_stack.empty());
        }
    }

    void frame(int index, Reader& r) {
        Input in;
        const Rect& b = fields[index]->bounds;
        in.pointer = {r.coordinate(b.x), r.coordinate(b.y)};
        const std::uint8_t pointer = r.byte();
        in.pointer_pressed = pointer & 1;
        in.pointer_down = pointer & 2;
        in.pointer_released = pointer & 4;
        in.wheel = (pointer & 8) ? static_cast<float>(static_cast<std::int8_t>(r.byte())) / 4 : 0;
        in.key = pick_key(r.byte());
        set_modifiers(in, r.byte());
        in.text = r.bytes();
        in.paste = r.bytes();
        // Quick repeats give double clicks; the fraction walks the caret's blink phase.
        time += 0.05 + static_cast<double>(r.byte()) / 100;
        scene.focus(fields[index]);
        canvas.begin(800, 600, scene.theme);
        scene.frame(canvas, in, time);
    }

    void run(Reader& r) {
        const std::uint8_t op = r.byte();
        const int index = (op >> 5) % 4;
        TextField& f = *fields[index];
        const int copies_before = copies;
        const std::string selection_before = f.password ? std::string() : f.selected_text();
        // Whether only this field could have exported text during the operation, and whether
        // its selection was still the one it had before.
        bool password_only = f.password;
        bool direct_export_check = true;

        switch (op & 31) {
            case 0:
                edit(index, r.bytes(), true);
                break;
            case 1: {
                Event e;
                e.kind = Event::Kind::key;
                e.key = pick_key(r.byte());
                set_modifiers(e.input, r.byte());
                const std::string before = f.text;
                const int submits_before = submits;
                f.event(e);
                // The callback sees the value as it was, even when it clears the field.
                if (submits != submits_before) {
                    FUZZ_CHECK(e.key == keys::enter && !f.multiline);
                    FUZZ_CHECK(submitted == before);
                }
                break;
            }
            case 2:
            case 3: {
                Event e;
                e.kind = (op & 31) == 2 ? Event::Kind::press : Event::Kind::move;
                e.position = {r.coordinate(f.bounds.x), r.coordinate(f.bounds.y)};
                const std::uint8_t m = r.byte();
                e.clicks = 1 + (m & 1);
                e.input.shift = m & 2;
                f.event(e);
                break;
            }
            case 4: {
                Event e;
                e.kind = Event::Kind::release;
                f.event(e);
                FUZZ_CHECK(!f.dragging || !f.enabled);
                break;
            }
            case 5: {
                const std::uint8_t b = r.byte();
                Event e;
                e.kind = Event::Kind::wheel;
                e.wheel = b == 0x7F   ? std::numeric_limits<float>::quiet_NaN()
                          : b == 0x80 ? -std::numeric_limits<float>::infinity()
                                      : static_cast<float>(static_cast<std::int8_t>(b)) / 4;
                const std::uint64_t caret = f.caret;
                f.event(e);
                FUZZ_CHECK(f.caret == caret);
                break;
            }
            case 6: {
                const std::uint64_t start = r.offset();
                f.select(start, r.offset());
                break;
            }
            case 7:
                f.undo();
                break;
            case 8:
                f.redo();
                break;
            case 9: {
                std::string v = r.bytes();
                const bool ok = well_formed(v) && v.size() <= f.max_length;
                const std::string before = f.text;
                try {
                    f.value(v);
                    FUZZ_CHECK(ok);
                    FUZZ_CHECK(f.text == v);
                    if (v != before) FUZZ_CHECK(f.undo_stack.empty() && f.redo_stack.empty());
                } catch (const std::invalid_argument&) {
                    FUZZ_CHECK(!ok);
                    FUZZ_CHECK(f.text == before);
                }
                break;
            }
            case 10: {
                const std::uint64_t pos = r.offset();
                const std::uint8_t m = r.byte();
                const std::uint64_t w = f.word(pos, (m & 1) ? -1 : 1);
                FUZZ_CHECK(on_boundary(f.text, w));
                const std::size_t i =
                    static_cast<std::size_t>(std::min<std::uint64_t>(pos, 1u << 20));
                const std::size_t p = detail::prev(f.text, i);
                const std::size_t n = detail::next(f.text, i);
                FUZZ_CHECK(on_boundary(f.text, p) && p <= std::min(i, f.text.size()));
                FUZZ_CHECK(on_boundary(f.text, n) && (n > i || n == f.text.size()));
                const std::uint64_t at =
                    f.position({r.coordinate(f.bounds.x), r.coordinate(f.bounds.y)});
                FUZZ_CHECK(on_boundary(f.text, at));
                f.move(pos, m & 2);
                break;
            }
            case 11:
                f.readonly = r.byte() & 1;
                break;
            case 12:
                f.enabled = r.byte() & 3;  // mostly enabled
                break;
            case 13: {
                // Caret and anchor are public: anything set from outside must not let an edit
                // split a code point or reach past the end.
                f.caret = r.offset();
                f.anchor = r.offset();
                const std::string s = r.bytes();
                (void)f.selected_text();
                f.replace_selection(s);
                f.ensure_caret();
                break;
            }
            case 14:
                frame(index, r);
                // Keys reach whatever holds the focus after the frame's press; a press may
                // also move the selection before a copy.
                password_only = scene.focus() == fields[2];
                direct_export_check = false;
                break;
            case 15: {
                // Tightens the limit as far as the value and the history allow: undo and redo
                // restore earlier values as they were, whatever the limit is now.
                std::uint64_t limit = f.text.size() + r.byte() % 8;
                for (const auto* stack : {&f.undo_stack, &f.redo_stack}) {
                    for (const TextField::Edit& e : *stack)
                        limit = std::max<std::uint64_t>(limit, e.text.size());
                }
                f.max_length = limit;
                break;
            }
            case 16: {
                Event e;
                e.kind = Event::Kind::focus_out;
                f.event(e);
                FUZZ_CHECK(!f.dragging || !f.enabled);
                break;
            }
            case 17:
                edit(index, r.bytes(), false);
                break;
            case 18:
                f.frame.w = static_cast<float>(r.byte());
                f.frame.h = static_cast<float>(r.byte()) * 2;
                f.ensure_caret();
                break;
            case 19: {
                canvas.begin(800, 600, scene.theme);
                PaintContext context{canvas, scene, scene.theme,
                                     static_cast<double>(r.byte()) / 10};
                f.paint(context);
                FUZZ_CHECK(canvas.clip_stack.empty());
                break;
            }
            case 20: {
                // A long paste: a piece repeated up to 255 times, to reach the length limits.
                const std::string piece = r.bytes();
                std::string s;
                for (int k = r.byte(); k > 0; --k)
                    s += piece;
                edit(index, std::move(s), true);
                break;
            }
            case 21:
                clear_on_submit = r.byte() & 1;
                break;
            default:
                edit(index, std::string(1, static_cast<char>(op)), true);
                break;
        }

        if (password_only) FUZZ_CHECK(copies == copies_before);
        if (direct_export_check && copies != copies_before) FUZZ_CHECK(copied == selection_before);
        for (int k = 0; k < 4; ++k)
            check(k);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader r(data, size);
    const std::uint8_t flags = r.byte();
    const std::string first = r.bytes();
    const std::string second = r.bytes();

    Harness h;
    h.canvas.begin(800, 600, h.scene.theme);
    h.scene.on_copy = [&h](const std::string& s) {
        ++h.copies;
        h.copied = s;
    };

    std::shared_ptr<TextField> field;
    try {
        field = std::make_shared<TextField>(first);
        FUZZ_CHECK(well_formed(first));
    } catch (const std::invalid_argument&) {
        FUZZ_CHECK(!well_formed(first));
        field = std::make_shared<TextField>();
    }
    std::shared_ptr<TextField> area;
    try {
        area = std::make_shared<TextArea>(second);
        FUZZ_CHECK(well_formed(second));
    } catch (const std::invalid_argument&) {
        FUZZ_CHECK(!well_formed(second));
        area = std::make_shared<TextArea>();
    }
    h.fields[0] = field;
    h.fields[1] = area;
    h.fields[2] = std::make_shared<PasswordField>("secret");
    h.fields[3] = std::make_shared<SearchField>();
    // Small limits make the length rule reachable within short inputs.
    if (flags & 1) field->max_length = std::max<std::uint64_t>(field->text.size(), 24);
    if (flags & 2) area->max_length = std::max<std::uint64_t>(area->text.size(), 64);
    const Rect frames[4] = {
        {10, 10, 220, 36}, {10, 60, 300, 140}, {10, 210, 220, 36}, {10, 260, 220, 36}};
    for (int k = 0; k < 4; ++k) {
        h.fields[k]->frame = frames[k];
        h.fields[k]->on_change = [&h, k](Widget&) { ++h.changes[k]; };
        TextField* self = h.fields[k].get();
        h.fields[k]->on_submit = [&h, self](const std::string& v) {
            if (h.clear_on_submit && !v.empty()) self->value("");
            ++h.submits;
            h.submitted = v;
        };
        h.scene.root()->add(h.fields[k]);
    }
    h.scene.layout(800, 600);
    for (int k = 0; k < 4; ++k)
        h.check(k);

    while (!r.done())
        h.run(r);
    return 0;
}
