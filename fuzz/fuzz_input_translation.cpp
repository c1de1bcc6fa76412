// libFuzzer target for the window's message translation (InputTranslator), without any
// platform: random streams of native messages as both backends reduce them.
//
// The input is a sequence of steps, one byte picking each:
//
//   0..5  a Message of any kind with fuzzed coordinates (NaN and huge values included), wheel,
//         virtual key, modifiers, a UTF-16 unit (often a lone or paired surrogate) and a DPI
//         scale; also the Ctrl+V path with a clipboard of arbitrary bytes
//   6     typed UTF-8 text (SDL's text events), possibly invalid
//   7     an SDL composition: UTF-8 text with start and length in code points, any values
//   8     a Win32 composition: UTF-16 units, caret and attribute bytes, any values
//   9     a Win32 commit (UTF-16 result string)
//   10    the composition ends; text input switched on or off; DPI scale set
//   11    a new frame, with modifiers
//
// After every step: the typed and pasted text and the composition are valid UTF-8; the
// composition's caret and highlighted segment lie inside it, on code-point boundaries, with
// start <= end; the pending surrogate is none or a high surrogate; a pointer move with finite
// coordinates never gives a NaN pointer; the DPI scale stays finite and positive.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "input_translation.hpp"
#include "veltrin/ui/text_field.hpp"

namespace {

using namespace veltrin::ui;
using window_detail::InputTranslator;
using window_detail::Message;

constexpr const char* kTarget = "input translation";

bool on_boundary(const std::string& s, std::size_t pos) {
    return pos <= s.size() &&
           (pos == s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80);
}

char16_t unit(fuzz::Reader& r) {
    const std::uint8_t b = r.byte();
    // Surrogates half of the time: high, low, and the ends of both ranges.
    switch (b % 8) {
        case 0:
            return static_cast<char16_t>(0xD800 + r.byte() * 4);
        case 1:
            return static_cast<char16_t>(0xDC00 + r.byte() * 4);
        case 2:
            return b & 8 ? u'\xDBFF' : u'\xDFFF';
        case 3:
            return static_cast<char16_t>(r.byte());  // control characters and ASCII
        default:
            return static_cast<char16_t>((static_cast<unsigned>(b) << 8) | r.byte());
    }
}

std::u16string units(fuzz::Reader& r) {
    std::u16string s;
    for (int n = r.byte() % 12; n > 0; --n)
        s += unit(r);
    return s;
}

void check(const InputTranslator& t) {
    const Input& in = t.input();
    FUZZ_REQUIRE(detail::valid_utf8(in.text));
    FUZZ_REQUIRE(detail::valid_utf8(in.paste));
    FUZZ_REQUIRE(detail::valid_utf8(in.composition));
    FUZZ_REQUIRE(on_boundary(in.composition, in.composition_caret));
    FUZZ_REQUIRE(on_boundary(in.composition, in.composition_target_start));
    FUZZ_REQUIRE(on_boundary(in.composition, in.composition_target_end));
    FUZZ_REQUIRE(in.composition_target_start <= in.composition_target_end);
    const char16_t pending = t.pending_surrogate();
    FUZZ_REQUIRE(pending == 0 || (pending >= 0xD800 && pending <= 0xDBFF));
    FUZZ_REQUIRE(std::isfinite(t.dpi_scale()) && t.dpi_scale() > 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reader r(data, size);
    InputTranslator t;
    std::string clipboard;
    t.read_clipboard = [&clipboard] { return clipboard; };
    for (int steps = 0; !r.done() && steps < 400; ++steps) {
        const std::uint8_t op = r.byte() % 12;
        if (op <= 5) {
            Message m;
            m.kind = static_cast<Message::Kind>(r.byte() % 14);
            m.x = r.coordinate(0, 4);
            m.y = r.coordinate(0, 4);
            m.wheel = r.byte() >= 0xF0 ? r.raw_float()
                                       : static_cast<float>(static_cast<std::int8_t>(r.byte())) / 8;
            m.key = r.byte() < 0xF0 ? r.byte() : static_cast<int>(r.byte()) << 8;
            m.unit = unit(r);
            const std::uint8_t modifiers = r.byte();
            m.ctrl = modifiers & 1;
            m.shift = modifiers & 2;
            m.alt = modifiers & 4;
            m.dpi_scale = modifiers & 8 ? r.raw_float() : 1 + static_cast<float>(r.byte()) / 64;
            if (m.kind == Message::Kind::key_down && m.ctrl && m.key == 'V') clipboard = r.bytes();
            // Asked by the backends before every message; it must not disturb anything.
            static_cast<void>(t.frame_full_for(m));
            t.handle(m);
            if (m.kind == Message::Kind::pointer_move && std::isfinite(m.x) && std::isfinite(m.y)) {
                // Physical pixels over a finite positive scale: never NaN.
                const Vec2 p = t.input().pointer;
                FUZZ_REQUIRE(!std::isnan(p.x) && !std::isnan(p.y));
            }
        } else if (op == 6) {
            t.text(r.bytes());
        } else if (op == 7) {
            const std::string text = r.bytes();
            const int start = static_cast<std::int8_t>(r.byte());
            const int length = static_cast<std::int8_t>(r.byte());
            t.composition(text, start, length);
        } else if (op == 8) {
            const std::u16string text = units(r);
            const int caret = static_cast<std::int8_t>(r.byte());
            t.composition_utf16(text, caret, r.bytes(12));
        } else if (op == 9) {
            t.commit_utf16(units(r));
        } else if (op == 10) {
            const std::uint8_t what = r.byte();
            if (what & 1) t.end_composition();
            if (what & 2) t.set_text_input(what & 4);
            if (what & 8) {
                const float scale = 0.5f + static_cast<float>(r.byte()) / 32;
                t.set_dpi_scale(scale);
            }
        } else {
            const std::uint8_t modifiers = r.byte();
            t.begin_frame(modifiers & 1, modifiers & 2, modifiers & 4);
        }
        check(t);
    }
    return 0;
}
