// Immediate-mode controls, in this order:
//
//   button, checkbox, toggle, radio
//   slider, text_field, number_field
//   tabs, combo (with its popup), list
//   material_settings
//   progress, separator, badge, tooltip
//
// Every control registers its ID (and its children's "id/..." IDs), runs the shared
// interaction machine, updates the caller's value and draws into the frame's canvas.
// Child IDs are built in one reused buffer, so a frame allocates nothing once warmed up.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <stdexcept>

#include "veltrin/ui/immediate.hpp"
#include "veltrin/ui/text_field.hpp"

namespace veltrin::ui {

namespace {

constexpr int kTextWeight = 400;
constexpr std::size_t kTextFieldLimit = 65536;
constexpr float kRowPitch = 34;  // combo options
constexpr std::size_t kComboVisibleRows = 8;

const std::string kMinus = "\xE2\x88\x92";  // U+2212 MINUS SIGN
const std::string kPlus = "+";

bool continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u;
}

// Clamp that also maps NaN to the lower bound.
double clamp_finite(double v, double lo, double hi) {
    return std::fmin(std::fmax(v, lo), hi);
}

// An offset the platform gave into a composition, held inside it and moved down to a
// code-point start, so that nothing is drawn from the middle of a character.
std::size_t composition_offset(const std::string& composition, std::size_t offset) {
    offset = std::min(offset, composition.size());
    while (offset > 0 && offset < composition.size() && continuation(composition[offset]))
        --offset;
    return offset;
}

void append_index(std::string& out, std::size_t index) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, index);
    out.append(digits, result.ptr);
}

// The eight material sliders: caption, theme field, upper bound (the lower bound is 0).
struct MaterialRow {
    const char* caption;
    float Theme::*field;
    float max;
};
constexpr MaterialRow kMaterialRows[] = {
    {"Tint / 染色", &Theme::tint, 1},
    {"Blur / 模糊", &Theme::blur, 1},
    {"Sigma / 高斯半径", &Theme::sigma, 32},
    {"Refraction / 折射", &Theme::refraction, 30},
    {"Shine / 高光", &Theme::shine, 1.5f},
    {"Dispersion / 色散", &Theme::dispersion, 2},
    {"Opacity / 不透明度", &Theme::surface_opacity, 1},
    {"Corner / 平滑度", &Theme::corner_smoothing, 1},
};
constexpr std::size_t kMaterialRowCount = std::size(kMaterialRows);
const std::string kMaterialCaptions[kMaterialRowCount] = {
    kMaterialRows[0].caption, kMaterialRows[1].caption, kMaterialRows[2].caption,
    kMaterialRows[3].caption, kMaterialRows[4].caption, kMaterialRows[5].caption,
    kMaterialRows[6].caption, kMaterialRows[7].caption,
};
const std::string kMaterialTitle = "材质配置 / Material";
const std::string kPresetModern = "Morden";
const std::string kPresetLiquid = "Liquid";
const std::string kPresetNormal = "Normal";
const std::string kCubicCorners = "贝塞尔圆角";

// Everything the material editor can change, to tell whether a frame changed any of it.
struct Material {
    float values[kMaterialRowCount];
    bool cubic_corners;

    explicit Material(const Theme& theme) : cubic_corners(theme.cubic_corners) {
        for (std::size_t k = 0; k < kMaterialRowCount; ++k)
            values[k] = theme.*kMaterialRows[k].field;
    }
    bool operator==(const Material&) const = default;
};

// The optical part of a preset: what the preset buttons copy into the edited theme.
void copy_optics(Theme& to, const Theme& preset) {
    to.blur = preset.blur;
    to.sigma = preset.sigma;
    to.refraction = preset.refraction;
    to.shine = preset.shine;
    to.dispersion = preset.dispersion;
    to.surface_opacity = 1;
}

// Restores the canvas clip when a popup's work is done, even when a call in between throws.
class ClipRestore {
  public:
    explicit ClipRestore(Canvas& canvas) : canvas_(canvas), saved_(canvas.current_clip) {}
    ~ClipRestore() { canvas_.current_clip = saved_; }
    ClipRestore(const ClipRestore&) = delete;
    ClipRestore& operator=(const ClipRestore&) = delete;

  private:
    Canvas& canvas_;
    Rect saved_;
};

// A shaped clip around a control's rows or text. When a call in between throws (a duplicate
// row ID, the command limit), the clip and everything drawn inside it are taken back, so the
// canvas is not left with an open clip that would cut every later control of the frame.
class ShapedClip {
  public:
    ShapedClip(Canvas& canvas, Rect rect, float radius)
        : canvas_(canvas), mark_(canvas.commands.size()), depth_(canvas.clip_stack.size()) {
        canvas.push_clip(rect, radius);
    }
    ~ShapedClip() {
        if (closed_ || canvas_.clip_stack.size() <= depth_) return;
        if (canvas_.commands.size() > mark_)
            canvas_.commands.erase(canvas_.commands.begin() + static_cast<std::ptrdiff_t>(mark_),
                                   canvas_.commands.end());
        canvas_.current_clip = canvas_.clip_stack[depth_];
        canvas_.clip_stack.resize(depth_);
    }
    ShapedClip(const ShapedClip&) = delete;
    ShapedClip& operator=(const ShapedClip&) = delete;

    void pop() {
        canvas_.pop_clip();
        closed_ = true;
    }

  private:
    Canvas& canvas_;
    std::size_t mark_;
    std::size_t depth_;
    bool closed_ = false;
};

// The caption beside a check box, switch track or radio ring. Disabled, it takes the theme's
// disabled text colour, as the retained CheckBox, Switch and RadioButton captions do.
Color caption_colour(const Theme& theme, bool disabled) {
    return disabled ? theme.text_disabled : theme.text;
}

// Popups float over the whole frame: they are hit and drawn against the frame, not against
// whatever clip the control that opened them was drawn in.
Rect whole_frame(const Canvas& canvas) {
    return {0, 0, canvas.width, canvas.height};
}

}  // namespace

std::string& Ui::child_id(const std::string& id, std::string_view suffix) {
    child.assign(id);
    child.append(suffix);
    return child;
}

std::string& Ui::child_id(const std::string& id, std::string_view suffix, std::size_t index) {
    child_id(id, suffix);
    append_index(child, index);
    return child;
}

const std::string& Ui::format_2(double value) {
    char digits[64];
    const int n = std::snprintf(digits, sizeof digits, "%.2f", value);
    scratch.assign(digits, static_cast<std::size_t>(std::clamp(n, 0, int(sizeof digits) - 1)));
    return scratch;
}

// =============================================================================================
// [SECTION] button, checkbox, toggle, radio
// =============================================================================================

bool Ui::button(const std::string& id, Rect r, const std::string& caption) {
    const bool activated = interaction(id, r);
    note(Control::Kind::button, id, r, caption);
    face(r, hit(r), active_ == id && input.pointer_down, false);
    centered(r, caption, canvas->theme.text);
    return activated;
}

bool Ui::checkbox(const std::string& id, Rect r, const std::string& caption, bool& value) {
    const bool activated = interaction(id, r);
    if (activated) value = !value;
    if (Control* record = note(Control::Kind::checkbox, id, r, caption)) record->on = value;
    Canvas& c = *canvas;
    const Rect box{r.x, r.y + (r.h - 20) / 2, 20, 20};
    face(box, hit(r), active_ == id, value);  // hovering anywhere on the row lights the box
    if (value) {
        c.line({box.x + 5, box.y + 10}, {box.x + 9, box.y + 14}, c.theme.text, 2);
        c.line({box.x + 9, box.y + 14}, {box.x + 16, box.y + 6}, c.theme.text, 2);
    }
    const float size = font_size();
    c.text(caption, {r.x + 30, label_y(r, size)}, size, caption_colour(c.theme, disabled_),
           kTextWeight);
    return activated;
}

bool Ui::toggle(const std::string& id, Rect r, const std::string& caption, bool& value) {
    const bool activated = interaction(id, r);
    if (activated) value = !value;
    if (Control* record = note(Control::Kind::toggle, id, r, caption)) record->on = value;
    Canvas& c = *canvas;
    const Theme& t = c.theme;
    const Rect track{r.x + r.w - 44, r.y + (r.h - 24) / 2, 44, 24};
    c.fill(track, value ? t.focus : t.track, 12);
    c.fill({track.x + (value ? 23.0f : 3.0f), track.y + 3, 18, 18},
           value ? t.text_on_accent : t.text, 9);
    const float size = font_size();
    c.text(caption, {r.x, label_y(r, size)}, size, caption_colour(c.theme, disabled_), kTextWeight);
    return activated;
}

bool Ui::radio(const std::string& id, Rect r, const std::string& caption, int option,
               int& selected) {
    bool changed = false;
    if (interaction(id, r)) {
        changed = selected != option;
        selected = option;
    }
    if (Control* record = note(Control::Kind::radio, id, r, caption))
        record->on = selected == option;
    Canvas& c = *canvas;
    const Rect ring{r.x, r.y + (r.h - 20) / 2, 20, 20};
    c.ring(ring, c.theme.text, 1.5f, 1, 0);
    if (selected == option) c.fill({ring.x + 5, ring.y + 5, 10, 10}, c.theme.focus, 5);
    const float size = font_size();
    c.text(caption, {r.x + 30, label_y(r, size)}, size, caption_colour(c.theme, disabled_),
           kTextWeight);
    return changed;
}

// =============================================================================================
// [SECTION] slider, text_field, number_field
// =============================================================================================

bool Ui::slider(const std::string& id, Rect r, float& value, float min, float max) {
    if (!(min < max) || !std::isfinite(min) || !std::isfinite(max) || !std::isfinite(value) ||
        !(r.w >= 16))
        throw std::invalid_argument("Slider range/width");
    const float original = value;
    interaction(id, r);
    // In double so that even the widest float range neither overflows nor loses the ends.
    const double lo = min;
    const double hi = max;
    const double span = hi - lo;
    double v = std::clamp(static_cast<double>(value), lo, hi);
    if (!disabled_) {
        if (active_ == id && (input.pointer_down || input.pointer_released)) {
            const double t = clamp_finite((input.pointer.x - r.x - 7.0) / (r.w - 14.0), 0, 1);
            v = lo + t * span;
        }
        if (focus_ == id) {
            if (input.left) v = std::max(v - span / 100, lo);
            if (input.right) v = std::min(v + span / 100, hi);
        }
    }
    value = static_cast<float>(v);
    if (Control* record = note(Control::Kind::slider, id, r, {})) {
        record->value = value;
        record->minimum = min;
        record->maximum = max;
    }

    Canvas& c = *canvas;
    const Theme& theme = c.theme;
    const auto t = static_cast<float>((value - lo) / span);
    const float travel = r.w - 14;
    const float mid = r.y + r.h / 2;
    c.fill({r.x + 7, mid - 2, travel, 4}, theme.track, 2);
    c.fill({r.x + 7, mid - 2, travel * t, 4}, theme.focus, 2);
    c.fill({r.x + travel * t, mid - 7, 14, 14}, theme.text, 7);
    return value != original;
}

// Keys are applied in this order within one frame (only while focused and enabled):
//
//   select_all   select the whole text
//   left, right  caret to the previous / next code-point boundary; drop the selection
//   home, end    caret to 0 / the end; drop the selection
//   backspace    selection: empty the text (the selection stays, now over nothing);
//                else remove the code point before the caret
//   del          selection: empty the text; else remove the code point at the caret
//   typed+paste  bytes below 32 and 127 dropped; replaces a selection, else inserts at the caret
//
// While the field shows an input-method composition the keys above are ignored (the input
// method owns the keyboard); typed text, the composition's commit among it, is inserted as
// usual. The composition is drawn at the caret (in place of a whole-text selection), the
// text itself unchanged.
//
// The whole edit is worked out as one byte range [from, to) replaced by the inserted bytes,
// and the length limit is checked before anything changes, so a refused insertion leaves the
// text, caret and selection as they were.
bool Ui::text_field(const std::string& id, Rect r, std::string& text,
                    const std::string& placeholder) {
    interaction(id, r);
    State& s = state_for(id);
    const bool focused = focus_ == id;
    const std::size_t size = text.size();
    std::size_t caret = std::min(s.caret, size);
    // Gained focus this frame, by a press or by Tab: the caret starts at the end.
    if (focused && focus_at_begin != id) caret = size;
    // The text may have changed behind the field's back; never edit inside a code point.
    while (caret > 0 && caret < size && continuation(text[caret]))
        --caret;
    bool selected = s.all_selected;
    bool edited = false;
    // A composition is shown by the field that had the focus when it began (a field that has
    // just taken the focus from another never shows the other's) and only if well formed.
    const bool shows_composition = focused && !disabled_ && composing() &&
                                   (text_focus_.empty() || text_focus_ == id) &&
                                   detail::valid_utf8(input.composition);

    if (focused && !disabled_) {
        next_text_focus_.assign(id);
        const bool keys_on = !shows_composition;
        if (keys_on && input.select_all) selected = true;
        if (keys_on && input.left) caret = detail::prev(text, caret);
        if (keys_on && input.right) caret = detail::next(text, caret);
        if (keys_on && input.home) caret = 0;
        if (keys_on && input.end) caret = size;
        if (keys_on && (input.left || input.right || input.home || input.end)) selected = false;

        // Deleting a selection empties the text; only typing or a caret key ends it.
        std::size_t from = caret;
        std::size_t to = caret;
        if (keys_on && (input.backspace || input.del) && selected) {
            from = 0;
            to = size;
        } else if (keys_on) {
            if (input.backspace) from = detail::prev(text, from);
            if (input.del) to = detail::next(text, to);
        }

        inserted.clear();
        for (const std::string* source : {&input.text, &input.paste}) {
            for (char byte : *source) {
                const auto code = static_cast<unsigned char>(byte);
                if (code >= 32 && code != 127) inserted.push_back(byte);
            }
        }
        if (!inserted.empty()) {
            if (selected) {
                from = 0;
                to = size;
            }
            if (size - (to - from) + inserted.size() > kTextFieldLimit)
                throw std::length_error("Text field 64 KiB limit");
            selected = false;
        }
        if (to > from || !inserted.empty()) {
            text.replace(from, to - from, inserted);
            edited = true;
        }
        caret = from + inserted.size();
    }
    s.caret = caret;
    s.all_selected = selected;
    if (Control* record = note(Control::Kind::text_field, id, r, placeholder)) {
        record->text.assign(text);
        record->caret = caret;
        record->all_selected = selected;
    }

    Canvas& c = *canvas;
    const Theme& theme = c.theme;
    face(r, hit(r), false, false);
    ShapedClip clip(c, {r.x + 8, r.y + 2, std::max(r.w - 16, 0.0f), std::max(r.h - 4, 0.0f)}, 4);
    const float font = font_size();
    const float y = label_y(r, font);
    // What is drawn: the text, or with a composition the text with the composition at the
    // caret (in place of the whole text when it is all selected, as the commit will be).
    const std::string* shown = &text;
    std::size_t shown_caret = caret;
    std::size_t comp_start = 0;
    if (shows_composition) {
        comp_start = selected ? 0 : caret;
        composed_.assign(text, 0, comp_start);
        composed_.append(input.composition);
        if (!selected) composed_.append(text, caret, std::string::npos);
        shown = &composed_;
        shown_caret = comp_start + composition_offset(input.composition, input.composition_caret);
    }
    const auto prefix_width = [&](const std::string& of, std::size_t bytes) {
        scratch.assign(of, 0, bytes);
        return c.text_width(scratch, font, kTextWeight);
    };
    const float full = c.text_width(*shown, font, kTextWeight);
    s.scroll = std::clamp(s.scroll, 0.0f, std::max(full - r.w + 22, 0.0f));
    float caret_x = 0;
    if (focused) {
        caret_x = prefix_width(*shown, shown_caret);
        if (caret_x - s.scroll > r.w - 22) s.scroll = caret_x - r.w + 22;
        s.scroll = std::min(s.scroll, caret_x);
    }
    const float x0 = r.x + 9 - s.scroll;
    // The highlighted segment: [target_start, target_end) of the composition, if any.
    float target_x = 0;
    float target_w = 0;
    if (shows_composition) {
        const std::size_t ts =
            composition_offset(input.composition, input.composition_target_start);
        const std::size_t te =
            std::max(ts, composition_offset(input.composition, input.composition_target_end));
        target_x = prefix_width(*shown, comp_start + ts);
        target_w = prefix_width(*shown, comp_start + te) - target_x;
        if (target_w > 0) c.fill({x0 + target_x, y - 1, target_w, font + 4}, theme.hover, 2);
    } else if (focused && selected) {
        c.fill({r.x + 8 - s.scroll, y - 1, full, font + 4}, theme.accent, 2);
    }
    if (shown->empty()) {
        c.text(placeholder, {x0, y}, font, theme.text_disabled, kTextWeight);
    } else {
        c.text(*shown, {x0, y}, font, theme.text, kTextWeight);
    }
    if (shows_composition) {
        // The whole composition underlined 1 px, its highlighted segment 2 px in the focus colour.
        const float start_x = prefix_width(*shown, comp_start);
        const float end_x = prefix_width(*shown, comp_start + input.composition.size());
        c.fill({x0 + start_x, y + font + 1, end_x - start_x, 1}, theme.text, 0);
        if (target_w > 0) c.fill({x0 + target_x, y + font, target_w, 2}, theme.focus, 0);
    }
    if (focused) {
        const float x = r.x + 9 + caret_x - s.scroll;
        c.line({x, y}, {x, y + font}, theme.text, 1);
        if (!disabled_) {
            next_text_input_rect_ = {std::clamp(x, r.x + 8, std::max(r.x + 8, r.x + r.w - 8)), y, 1,
                                     font};
        }
    }
    clip.pop();
    return edited;
}

bool Ui::number_field(const std::string& id, Rect r, float& value, float min, float max,
                      float step) {
    if (!(min <= max) || !std::isfinite(min) || !std::isfinite(max) || !std::isfinite(value) ||
        !(step > 0) || !std::isfinite(step) || !(r.w >= 96))
        throw std::invalid_argument("Number field range/width");
    Canvas& c = frame_canvas();
    const float original = value;
    value = std::clamp(value, min, max);
    c.fill(r, c.theme.track, c.theme.radius);
    if (button(child_id(id, "/minus"), {r.x, r.y, 32, r.h}, kMinus))
        value = std::max(value - step, min);
    if (button(child_id(id, "/plus"), {r.x + r.w - 32, r.y, 32, r.h}, kPlus))
        value = std::min(value + step, max);
    if (Control* record = note(Control::Kind::number_field, id, r, {})) {
        record->value = value;
        record->minimum = min;
        record->maximum = max;
    }
    centered({r.x + 32, r.y, r.w - 64, r.h}, format_2(value), c.theme.text);
    return value != original;
}

// =============================================================================================
// [SECTION] tabs, combo, list
// =============================================================================================

bool Ui::tabs(const std::string& id, Rect r, const std::vector<std::string>& labels,
              int& selected) {
    if (labels.empty()) return false;
    Canvas& c = frame_canvas();
    c.fill(r, c.theme.track, c.theme.radius);
    const float width = r.w / static_cast<float>(labels.size());
    const auto tab = [&](std::size_t i) {
        return Rect{r.x + static_cast<float>(i) * width + 3, r.y + 3, width - 6, r.h - 6};
    };
    bool changed = false;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (interaction(child_id(id, "/", i), tab(i)) && static_cast<int>(i) != selected) {
            selected = static_cast<int>(i);
            changed = true;
        }
    }
    if (record_controls) {
        note(Control::Kind::tab_list, id, r, {});
        for (std::size_t i = 0; i < labels.size(); ++i) {
            Control* record = note(Control::Kind::tab, child_id(id, "/", i), tab(i), labels[i]);
            record->owner.assign(id);
            record->on = static_cast<int>(i) == selected;
        }
    }
    // Drawn after every tab has interacted, so the selection shown is this frame's.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const Rect t = tab(i);
        if (static_cast<int>(i) == selected) {
            face(t, hit(t), false, true);
            centered(t, labels[i], c.theme.text);
        } else {
            centered(t, labels[i], c.theme.text_disabled);
        }
    }
    return changed;
}

bool Ui::combo(const std::string& id, Rect r, const std::vector<std::string>& items,
               int& selected) {
    if (items.empty()) return false;
    Canvas& c = frame_canvas();
    const std::size_t n = items.size();
    selected = std::clamp(selected, 0, static_cast<int>(std::min<std::size_t>(n, 1u << 30)) - 1);
    if (button(id, r, items[static_cast<std::size_t>(selected)])) {
        if (open_ == id) {
            open_.clear();
        } else {
            open_.assign(id);
        }
    }
    if (record_controls && recorded_ > 0 && recording_[recorded_ - 1].id == id) {
        recording_[recorded_ - 1].kind = Control::Kind::combo;  // recorded by button()
        recording_[recorded_ - 1].on = open_ == id;
    }
    const float cy = r.y + r.h / 2;
    c.line({r.x + r.w - 23, cy - 2}, {r.x + r.w - 18, cy + 3}, c.theme.text_disabled, 1.5f);
    c.line({r.x + r.w - 18, cy + 3}, {r.x + r.w - 13, cy - 2}, c.theme.text_disabled, 1.5f);
    if (open_ != id) return false;

    const std::size_t rows = std::min(n, kComboVisibleRows);
    const float height = kRowPitch * static_cast<float>(rows) + 8;
    Rect box{r.x, r.y + r.h + 4, r.w, height};
    if (box.y + box.h > c.height) box.y = r.y - height - 4;  // no room below: open upward

    State& s = state_for(id);
    const double max_scroll = std::max(kRowPitch * static_cast<double>(n) + 8 - height, 0.0);
    double scroll = s.scroll;
    if (box.contains(input.pointer)) scroll -= kRowPitch * static_cast<double>(input.wheel);
    s.scroll = static_cast<float>(clamp_finite(scroll, 0, max_scroll));

    const auto row_rect = [&](std::size_t i) {
        const double y = box.y + 4 + kRowPitch * static_cast<double>(i) - s.scroll;
        return Rect{box.x + 4, static_cast<float>(y), box.w - 8, kRowPitch};
    };
    bool changed = false;
    {
        const ClipRestore restore(c);
        c.current_clip = whole_frame(c);
        for (std::size_t i = 0; i < n; ++i) {
            const Rect row = row_rect(i);
            // Only an option wholly inside the popup can be chosen.
            if (row.y < box.y || row.y + row.h > box.y + box.h) continue;
            if (interaction(child_id(id, "/option/", i), row)) {
                changed = static_cast<int>(i) != selected;
                selected = static_cast<int>(i);
                open_.clear();
                break;
            }
        }
    }
    if (open_ != id) return changed;

    // Copy what the popup shows: the caller's items need not outlive this call.
    popup.box = box;
    popup.count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Rect row = row_rect(i);
        if (row.y + row.h <= box.y || row.y >= box.y + box.h) continue;
        if (popup.rows.size() <= popup.count) popup.rows.emplace_back();
        PopupRow& out = popup.rows[popup.count++];
        out.rect = row;
        out.highlighted = static_cast<int>(i) == selected ||
                          (!disabled_ && box.intersect(row).contains(input.pointer));
        out.text.assign(items[i]);
    }
    overlay = [this] { draw_popup(); };
    return changed;
}

void Ui::draw_popup() {
    Canvas& c = *canvas;
    const Theme& theme = c.theme;
    const ClipRestore restore(c);
    c.current_clip = whole_frame(c);
    const float size = font_size();
    c.fill(popup.box, theme.surface, theme.radius);
    ShapedClip clip(c, popup.box, theme.radius);
    for (std::size_t k = 0; k < popup.count; ++k) {
        const PopupRow& row = popup.rows[k];
        if (row.highlighted) c.fill(row.rect, theme.hover, 6);
        c.text(row.text, {row.rect.x + 8, row.rect.y + 8}, size, theme.text, kTextWeight);
    }
    clip.pop();
}

bool Ui::list(const std::string& id, Rect r, const std::vector<std::string>& items, int& selected,
              float row_height) {
    if (!detail::in_range(row_height, 16, 256)) throw std::invalid_argument("row height");
    Canvas& c = frame_canvas();
    const Theme& theme = c.theme;
    State& s = state_for(id);
    const std::size_t n = items.size();
    const double max_scroll = std::max(static_cast<double>(n) * row_height - r.h, 0.0);
    double scroll = s.scroll;
    if (hit(r)) scroll -= static_cast<double>(input.wheel) * row_height;
    s.scroll = static_cast<float>(clamp_finite(scroll, 0, max_scroll));

    ShapedClip rows(c, r, theme.radius);
    const auto row_rect = [&](std::size_t i) {
        const double y = r.y + static_cast<double>(i) * row_height - s.scroll;
        return Rect{r.x, static_cast<float>(y), r.w, row_height};
    };
    bool changed = false;
    // The rows' IDs share the prefix id + "/row/": written once, then only the index changes.
    child_id(id, "/row/");
    const std::size_t prefix = child.size();
    for (std::size_t i = 0; i < n; ++i) {
        child.resize(prefix);
        append_index(child, i);
        if (interaction(child, row_rect(i)) && static_cast<int>(i) != selected) {
            selected = static_cast<int>(i);
            changed = true;
        }
    }
    if (record_controls) {
        note(Control::Kind::list, id, r, {});
        for (std::size_t i = 0; i < n; ++i) {
            Control* record =
                note(Control::Kind::row, child_id(id, "/row/", i), row_rect(i), items[i]);
            record->owner.assign(id);
            record->on = static_cast<int>(i) == selected;
        }
    }
    // Every row has interacted before any is drawn, so only this frame's selection is drawn
    // as selected. Rows outside the clip would draw nothing visible; skip them.
    const Rect clip = c.current_clip;
    const float size = font_size();
    for (std::size_t i = 0; i < n; ++i) {
        const Rect row = row_rect(i);
        if (row.y + row.h <= clip.y || row.y >= clip.y + clip.h) continue;
        if (static_cast<int>(i) == selected) {
            c.fill(row, theme.accent, 6);
        } else if (hit(row)) {
            c.fill(row, theme.hover, 6);
        }
        c.text(items[i], {row.x + 12, row.y + (row_height - size) / 2 - 1}, size, theme.text,
               kTextWeight);
    }
    rows.pop();
    return changed;
}

// =============================================================================================
// [SECTION] material_settings
// =============================================================================================

bool Ui::material_settings(const std::string& id, Rect r, Theme& theme) {
    theme.validate();
    if (!(r.w >= 280) || !(r.h >= 570))
        throw std::invalid_argument("Material settings needs 280 x 570 logical pixels");
    Canvas& c = frame_canvas();
    const Material before(theme);
    panel(r, kMaterialTitle, true);

    for (std::size_t k = 0; k < kMaterialRowCount; ++k) {
        const MaterialRow& row = kMaterialRows[k];
        const float y = r.y + 66 + 48 * static_cast<float>(k);
        c.text(kMaterialCaptions[k], {r.x + 20, y}, 13, c.theme.text_disabled, kTextWeight);
        child_id(id, "/");
        child.append(row.caption);
        slider(child, {r.x + 20, y + 18, r.w - 40, 24}, theme.*row.field, 0, row.max);
        // Written after its slider has run, so that while dragging the figure matches the knob
        // drawn in the same frame instead of trailing it by one frame.
        c.text(format_2(theme.*row.field), {r.x + r.w - 60, y}, 13, c.theme.text, kTextWeight);
    }

    const float width = (r.w - 48) / 3;
    const float y = r.y + 456;
    if (button(child_id(id, "/default"), {r.x + 20, y, width, 34}, kPresetModern)) {
        const Theme light = Theme::light();
        copy_optics(theme, light);
        theme.tint = theme.dark ? Theme{}.tint : light.tint;
    }
    if (button(child_id(id, "/liquid"), {r.x + 24 + width, y, width, 34}, kPresetLiquid)) {
        copy_optics(theme, Theme::liquid());  // keeps the tint
    }
    if (button(child_id(id, "/normal"), {r.x + 28 + 2 * width, y, width, 34}, kPresetNormal)) {
        const Theme normal = Theme::normal();
        copy_optics(theme, normal);
        theme.tint = normal.tint;
    }
    toggle(child_id(id, "/bezier"), {r.x + 20, r.y + 500, r.w - 40, 32}, kCubicCorners,
           theme.cubic_corners);
    return !(Material(theme) == before);
}

// =============================================================================================
// [SECTION] progress, separator, badge, tooltip
// =============================================================================================

void Ui::progress(Rect r, float value) {
    if (!detail::in_range(value, 0, 1)) throw std::invalid_argument("progress");
    Canvas& c = frame_canvas();
    c.fill(r, c.theme.track, r.h / 2);
    c.fill({r.x, r.y, r.w * value, r.h}, c.theme.focus, r.h / 2);
    if (Control* record = note(Control::Kind::progress, {}, r, {})) {
        record->value = value;
        record->maximum = 1;
    }
}

void Ui::separator(Rect r) {
    Canvas& c = frame_canvas();
    c.line({r.x, r.y}, {r.x + r.w, r.y + r.h}, c.theme.separator, 1);
}

void Ui::badge(Rect r, const std::string& text) {
    Canvas& c = frame_canvas();
    c.fill(r, c.theme.track, c.theme.radius);
    centered(r, text, c.theme.text);
}

void Ui::tooltip(Rect anchor, const std::string& text) {
    Canvas& c = frame_canvas();
    if (disabled_ || !hit(anchor)) return;
    const float width = c.text_width(text, font_size(), kTextWeight) + 24;
    const float x = std::max(std::min(input.pointer.x + 12, std::max(c.width - width, 0.0f)), 0.0f);
    const float y = std::min(c.height - 34, input.pointer.y + 22);
    tip.box = {x, y, width, 32};
    tip.text.assign(text);
    overlay = [this] { draw_tooltip(); };
}

void Ui::draw_tooltip() {
    Canvas& c = *canvas;
    const ClipRestore restore(c);
    c.current_clip = whole_frame(c);
    c.fill(tip.box, c.theme.surface, 8);
    centered(tip.box, tip.text, c.theme.text);
}

}  // namespace veltrin::ui
