// Specialised inputs.
//
// Sections, in the order they appear:
//   [helpers]      detail::number, detail::contains_ignoring_ascii_case
//   [number]       NumberField: acceptance, parse-or-rollback, range / step / decimals, keys
//   [spinner]      Spinner: minus / plus zones, editing state, paint
//   [keybinding]   KeyBindingField: chord recording and key names
//   [autocomplete] AutoComplete and ComboBox: the suggestion popup
#include "veltrin/ui/inputs.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "veltrin/ui/scene.hpp"

namespace veltrin::ui {

// ---------------------------------------------------------------------------------------
// [helpers]

namespace detail {

namespace {
constexpr int kMaxFractionDigits = 1074;  // the exact expansion of the smallest subnormal
}  // namespace

std::string number(double value, int decimals) {
    // No double has more than 1074 digits after the point, so digits asked for beyond that
    // are zeros that the trimming below removes again: capping them gives the same text
    // without a buffer the size of an arbitrary int.
    decimals = std::clamp(decimals, 0, kMaxFractionDigits);
    // Fixed notation of the largest double has 309 integer digits; sign, point and the
    // decimals come on top.
    std::string out(320 + static_cast<std::size_t>(decimals), '\0');
    const auto result = std::to_chars(out.data(), out.data() + out.size(), value,
                                      std::chars_format::fixed, decimals);
    if (result.ec != std::errc{}) return {};
    out.resize(static_cast<std::size_t>(result.ptr - out.data()));
    if (out.find('.') != std::string::npos) {
        while (out.size() >= 2 && out.back() == '0')
            out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    return out;
}

bool contains_ignoring_ascii_case(std::string_view haystack, std::string_view needle) {
    const auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (needle.size() > haystack.size()) return false;
    for (std::size_t start = 0; start + needle.size() <= haystack.size(); ++start) {
        std::size_t i = 0;
        while (i < needle.size() && lower(haystack[start + i]) == lower(needle[i]))
            ++i;
        if (i == needle.size()) return true;
    }
    return false;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------
// [number]
//
//   event          NumberField                          then
//   focus_out      commit (parse or roll back)          text field handling
//   key Up/Down    commit, then current +/- step        handled
//   key Enter      -                                    text field: submit() commits and
//                                                       runs on_submit
//   anything else  -                                    text field handling

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The whole text as a finite double. Parsing is locale-independent, so "3.5" means 3.5
// whatever the process locale; a leading '+' is allowed as in the typed form, and an
// exponent ("1e3", only reachable by writing `text` directly) as the standard conversion
// allows it.
bool parse_number(const std::string& text, double& out) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return false;
    }
    if (first == last) return false;
    double v = 0;
    const auto result = std::from_chars(first, last, v, std::chars_format::general);
    if (result.ec != std::errc{} || result.ptr != last || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace

NumberField::NumberField(double value) : TextField(std::string{}) {
    placeholder = "数字";
    number(value);
}

NumberField::~NumberField() = default;

bool NumberField::accepts(const std::string& candidate) const {
    if (candidate.empty()) return true;
    const char first = candidate.front();
    if (!is_digit(first) && first != '+' && first != '-' && first != '.') return false;
    int points = first == '.' ? 1 : 0;
    for (std::size_t i = 1; i < candidate.size(); ++i) {
        const char c = candidate[i];
        if (c == '.') {
            if (++points > 1) return false;
        } else if (!is_digit(c)) {
            return false;
        }
    }
    return true;
}

double NumberField::parsed() const {
    double v = current;
    return parse_number(text, v) ? v : current;
}

void NumberField::number(double v) {
    if (!std::isfinite(v)) throw std::invalid_argument("Number value");
    const double before = current;
    current = v < minimum ? minimum : std::min(maximum, v);
    try {
        value(detail::number(current, decimals_));
    } catch (...) {
        // The field refused the text (a max_length shorter than the number): keep both.
        current = before;
        throw;
    }
}

void NumberField::range(double lo, double hi) {
    if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi)
        throw std::invalid_argument("Number range");
    const double old_min = minimum;
    const double old_max = maximum;
    minimum = lo;
    maximum = hi;
    try {
        number(current);
    } catch (...) {
        minimum = old_min;
        maximum = old_max;
        throw;
    }
}

void NumberField::step(double s) {
    if (!(s > 0) || !std::isfinite(s)) throw std::invalid_argument("Number step");
    step_ = s;
}

void NumberField::decimals(int d) {
    const std::int32_t before = decimals_;
    decimals_ = std::clamp(d, 0, kMaxDecimals);
    try {
        number(current);
    } catch (...) {
        decimals_ = before;
        throw;
    }
}

void NumberField::commit() {
    number(parsed());
}

void NumberField::submit() {
    commit();
    TextField::submit();
}

void NumberField::step_by(int direction) {
    commit();
    double next = current + direction * step_;
    // A step past the largest double lands on the bound instead of overflowing.
    if (!std::isfinite(next)) next = direction > 0 ? maximum : minimum;
    number(next);
}

void NumberField::event(Event& e) {
    if (e.kind == Event::Kind::focus_out) {
        commit();
    } else if (e.kind == Event::Kind::key && (e.key == keys::up || e.key == keys::down)) {
        e.handled = true;
        // Stepping edits the value, which a read-only or disabled field refuses.
        if (enabled && !readonly) step_by(e.key == keys::up ? 1 : -1);
        return;
    }
    TextField::event(e);
}

// ---------------------------------------------------------------------------------------
// [spinner]
//
//   event            where                    effect
//   press            left 34 px               step down, editing off, handled
//   press            right 34 px              step up, editing off, handled
//   press            middle                   editing on, caret placed by the field
//   release          -                        button released (step_direction 0)
//   key Enter        -                        editing off, submit
//   focus_out        -                        editing off, commit

Spinner::Spinner(double value) : NumberField(value) {
    frame.w = 180;
}

Spinner::~Spinner() = default;

void Spinner::event(Event& e) {
    switch (e.kind) {
        case Event::Kind::press: {
            const float x = e.position.x;
            int direction = 0;
            if (x < bounds.x + kButtonZone) {
                direction = -1;
            } else if (x > bounds.x + bounds.w - kButtonZone) {
                direction = 1;
            }
            if (direction == 0) {
                editing = true;
                break;
            }
            e.handled = true;
            editing = false;
            if (!enabled || readonly) return;
            step_direction = direction;
            step_by(direction);
            return;
        }
        case Event::Kind::release:
            step_direction = 0;
            break;
        case Event::Kind::key:
            if (e.key == keys::enter) editing = false;
            break;
        case Event::Kind::focus_out:
            editing = false;
            break;
        default:
            break;
    }
    NumberField::event(e);
}

void Spinner::paint(PaintContext& context) {
    const Theme& theme = context.theme;
    const Rect& b = bounds;
    if (glass) surface(context, false, theme.radius);
    const float h = std::max(0.0f, b.h - 4);
    const Rect minus{b.x + 2, b.y + 2, 30, h};
    const Rect plus{b.x + b.w - 32, b.y + 2, 30, h};
    context.canvas.fill(minus, step_direction < 0 ? theme.accent : theme.track, theme.radius);
    context.canvas.fill(plus, step_direction >= 1 ? theme.accent : theme.track, theme.radius);
    centered(context, "−", minus, theme.text, 18, 400);
    centered(context, "+", plus, theme.text, 18, 400);
    if (editing && focused()) {
        paint_text(context);
    } else {
        centered(context, text, {b.x + 35, b.y, std::max(0.0f, b.w - 70), b.h}, theme.text, 0, 400);
    }
}

// ---------------------------------------------------------------------------------------
// [keybinding]

namespace {

constexpr int kShiftKey = 16;
constexpr int kCtrlKey = 17;
constexpr int kAltKey = 18;
constexpr int kFirstFunctionKey = 112;  // F1
constexpr int kLastFunctionKey = 135;   // F24

}  // namespace

KeyBindingField::KeyBindingField() : TextField(std::string{}) {
    readonly = true;
    placeholder = "点击后按快捷键";
}

KeyBindingField::~KeyBindingField() = default;

std::string KeyBindingField::describe(int code, int held) {
    struct Name {
        int code;
        const char* name;
    };
    static constexpr std::array<Name, 9> names{{
        {8, "Backspace"},
        {13, "Enter"},
        {27, "Escape"},
        {32, "Space"},
        {37, "Left"},
        {38, "Up"},
        {39, "Right"},
        {40, "Down"},
        {46, "Delete"},
    }};
    std::string out;
    if (held & kCtrl) out += "Ctrl+";
    if (held & kShift) out += "Shift+";
    if (held & kAlt) out += "Alt+";
    const auto named =
        std::find_if(names.begin(), names.end(), [code](const Name& n) { return n.code == code; });
    if (named != names.end()) {
        out += named->name;
    } else if (code >= kFirstFunctionKey && code <= kLastFunctionKey) {
        out += 'F';
        out += std::to_string(code - kFirstFunctionKey + 1);
    } else if (code >= 32 && code <= 126) {
        out += static_cast<char>(code);
    } else {
        out += "Key";
        out += std::to_string(code);
    }
    return out;
}

void KeyBindingField::event(Event& e) {
    if (!enabled || e.kind == Event::Kind::text) return;
    const bool modifier_only =
        e.key == 0 || e.key == kShiftKey || e.key == kCtrlKey || e.key == kAltKey;
    if (e.kind != Event::Kind::key || modifier_only) {
        TextField::event(e);
        return;
    }
    e.handled = true;
    const std::int32_t held =
        (e.input.ctrl ? kCtrl : 0) | (e.input.shift ? kShift : 0) | (e.input.alt ? kAlt : 0);
    std::string described = describe(e.key, held);
    const bool same = key == e.key && modifiers == held && text == described;
    key = e.key;
    modifiers = held;
    text = std::move(described);
    caret = anchor = text.size();
    ensure_caret();
    if (!same) changed();
}

// ---------------------------------------------------------------------------------------
// [autocomplete]
//
//   event                      popup shown            effect
//   key Enter / Up / Down      yes (scene has one)    the menu's keys: move or choose
//   key Down                   no                     list every suggestion, handled
//   anything else              -                      search field; an edit of the focused
//                                                     field refreshes the suggestions

AutoComplete::AutoComplete(std::vector<std::string> list) : suggestions(std::move(list)) {
    placeholder = "输入以匹配…";
}

AutoComplete::~AutoComplete() = default;

void AutoComplete::open_suggestions(bool all) {
    if (scene == nullptr) return;
    Scene& target = *scene;
    // Taken first: a field that is not shared-owned fails here, before anything changes.
    const std::weak_ptr<AutoComplete> field =
        std::static_pointer_cast<AutoComplete>(shared_from_this());

    auto menu = std::make_shared<PopupMenu>();
    for (const std::string& suggestion : suggestions) {
        if (!all && !detail::contains_ignoring_ascii_case(suggestion, text)) continue;
        menu->item(suggestion, [field, suggestion] {
            const std::shared_ptr<AutoComplete> owner = field.lock();
            if (!owner) return;
            owner->value(suggestion);
            if (owner->scene != nullptr) owner->scene->focus(owner);
        });
    }

    if (const std::shared_ptr<PopupMenu> previous = popup.lock()) target.close(previous.get());
    if (menu->items.empty()) {
        popup.reset();
        return;
    }
    menu->frame.w = bounds.w;
    popup = menu;
    menu->open(target, {bounds.x, bounds.y + bounds.h + 4}, true);
}

void AutoComplete::event(Event& e) {
    if (e.kind == Event::Kind::key &&
        (e.key == keys::enter || e.key == keys::up || e.key == keys::down)) {
        std::shared_ptr<PopupMenu> menu = popup.lock();
        // A menu kept alive elsewhere after it closed is no longer this field's popup.
        if (menu && menu->scene == nullptr) menu.reset();
        if (menu) {
            if (scene != nullptr && !scene->overlays.empty()) {
                menu->event(e);
                if (e.handled) return;
            }
        } else if (e.key == keys::down) {
            open_suggestions(true);
            e.handled = true;
            return;
        }
    }
    // Only these kinds can edit the value; the copy is skipped for pointer moves.
    const bool may_edit =
        e.kind == Event::Kind::text || e.kind == Event::Kind::key || e.kind == Event::Kind::press;
    if (!may_edit) {
        SearchField::event(e);
        return;
    }
    const std::string before = text;
    SearchField::event(e);
    if (text != before && focused()) open_suggestions(false);
}

ComboBox::ComboBox(std::vector<std::string> options) : AutoComplete(std::move(options)) {
    placeholder = "输入或选择…";
}

ComboBox::~ComboBox() = default;

void ComboBox::event(Event& e) {
    if (e.kind == Event::Kind::press && e.position.x >= bounds.x + bounds.w - kButtonWidth) {
        open_suggestions(true);
        e.handled = true;
        return;
    }
    AutoComplete::event(e);
}

void ComboBox::paint(PaintContext& context) {
    TextField::paint(context);
    const Rect& b = bounds;
    centered(context, "⋄", {b.x + b.w - kButtonWidth, b.y, 28, b.h}, context.theme.text_disabled,
             18, 400);
}

}  // namespace veltrin::ui
