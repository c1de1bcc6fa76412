// Immediate-mode Ui: frame protocol, ID registry, hit testing, the press/release/focus
// machine and the shared drawing helpers.
//
//   [SECTION] ID list
//   [SECTION] Frame: begin, end
//   [SECTION] IDs, hit testing, interaction
//   [SECTION] Drawing helpers
//
// The press/release/focus machine, per control and per frame (pressed/released/down are the
// frame's Input flags; "inside" is the pointer in the control's rectangle cut to the clip):
//
//   condition                                         effect                     result
//   a popup is open, id is not its owner or option    -                          false
//   disabled                                          -                          false
//   inside, pressed, no control took the press yet    active = focus = id        -
//   inside, released, active = id                     -                          true (click)
//   focus = id, enter                                 -                          true
//   active = id, down                                 drawn held                 -
//
// and once per frame at end():
//
//   released                                          active = ""
//   pressed, no control took it                       focus = "", popup closed
//   otherwise, the focused ID was not drawn           focus = ""
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "veltrin/ui/immediate.hpp"

namespace veltrin::ui {

namespace {

constexpr int kTextWeight = 400;
constexpr int kTitleWeight = 600;
constexpr float kTitleSize = 20;
constexpr float kDisabledOpacity = 0.35f;
constexpr float kSelectedTint = 0.18f;
constexpr float kHoverTint = 0.025f;
constexpr float kPressedTint = 0.06f;
constexpr std::string_view kOptionInfix = "/option/";

bool valid_rect(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h) &&
           r.w >= 0 && r.h >= 0;
}

void require_text_size(float size) {
    if (!detail::in_range(size, 1, 256)) throw std::invalid_argument("text size");
}

// The ID table's hash: 8 bytes per step. IDs are short and registered by the thousand per frame
// (a list registers one per row), where std::hash's byte-wise mixing was a visible share.
std::size_t hash_id(std::string_view id) {
    constexpr std::uint64_t kStep = 0xBF58476D1CE4E5B9ull;
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ id.size();
    std::size_t i = 0;
    for (; i + 8 <= id.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, id.data() + i, 8);
        h = (h ^ word) * kStep;
        h ^= h >> 29;
    }
    std::uint64_t tail = 0;
    if (i < id.size()) std::memcpy(&tail, id.data() + i, id.size() - i);
    h = (h ^ tail) * 0x94D049BB133111EBull;
    return static_cast<std::size_t>(h ^ (h >> 32));
}

// Rect::intersect(clip, r).contains(p) with the same arithmetic, inline: every control and
// every list row asks it once or twice per frame.
bool inside_clipped(const Rect& clip, const Rect& r, Vec2 p) {
    const float left = detail::max_num(clip.x, r.x);
    const float top = detail::max_num(clip.y, r.y);
    const float right = clip.x + clip.w < r.x + r.w ? clip.x + clip.w : r.x + r.w;
    const float bottom = clip.y + clip.h < r.y + r.h ? clip.y + clip.h : r.y + r.h;
    float width = right - left;
    float height = bottom - top;
    if (std::isnan(clip.x + clip.w + r.x + r.w)) width = 0;
    if (std::isnan(clip.y + clip.h + r.y + r.h)) height = 0;
    if (!(width > 0)) width = 0;
    if (!(height > 0)) height = 0;
    return Rect{left, top, width, height}.contains(p);
}

}  // namespace

// =============================================================================================
// [SECTION] ID list
// =============================================================================================

void Ui::IdList::clear() {
    for (const Span& span : spans_)
        table_[span.slot] = 0;
    spans_.clear();
    bytes_.clear();
}

std::string_view Ui::IdList::operator[](std::size_t i) const {
    const Span& span = spans_[i];
    return std::string_view(bytes_).substr(span.offset, span.length);
}

void Ui::IdList::grow() {
    table_.assign(std::max<std::size_t>(64, table_.size() * 2), 0);
    const std::size_t mask = table_.size() - 1;
    for (std::size_t k = 0; k < spans_.size(); ++k) {
        std::size_t slot = hash_id((*this)[k]) & mask;
        while (table_[slot] != 0)
            slot = (slot + 1) & mask;
        table_[slot] = k + 1;
        spans_[k].slot = slot;
    }
}

bool Ui::IdList::insert(std::string_view id) {
    // Keep the table at most half full so probes stay short.
    if ((spans_.size() + 1) * 2 > table_.size()) grow();
    const std::size_t mask = table_.size() - 1;
    std::size_t slot = hash_id(id) & mask;
    for (; table_[slot] != 0; slot = (slot + 1) & mask) {
        if ((*this)[table_[slot] - 1] == id) return false;
    }
    spans_.push_back({bytes_.size(), id.size(), slot});
    bytes_.append(id);
    table_[slot] = spans_.size();
    return true;
}

// =============================================================================================
// [SECTION] Frame: begin, end
// =============================================================================================

void Ui::begin(Canvas& target, const Input& frame_input) {
    if (canvas != nullptr) throw std::logic_error("Ui::end() missing");
    input = frame_input;  // assignment keeps the strings' buffers from frame to frame
    canvas = &target;
    disabled_ = false;
    focus_seen = false;
    press_taken = false;
    ids.clear();
    next_order.clear();
    overlay = nullptr;
    recorded_ = 0;
    next_text_focus_.clear();
    next_text_input_rect_ = {};

    // A composition the Ui dropped stays dropped until it ends; should the platform commit it
    // all the same, the commit is discarded rather than typed into whatever has the focus.
    if (composition_dropped_ && (input.composition_ended || input.composition.empty())) {
        if (input.composition_ended) input.text.clear();
        composition_dropped_ = false;
    }

    if (input.escape && composing() && !text_focus_.empty() && focus_ == text_focus_) {
        // Escape during a composition cancels the composition and nothing else.
        cancel_composition();
        input.escape = false;
        if (input.key == keys::escape) input.key = 0;
    } else if (input.escape) {
        focus_.clear();
        open_.clear();
    }
    focus_at_begin = focus_;

    if (input.tab && !order_at.empty()) {
        const auto n = static_cast<std::ptrdiff_t>(order_at.size());
        std::ptrdiff_t i = input.shift ? 0 : -1;  // from nothing: Tab → first, Shift+Tab → last
        for (std::ptrdiff_t k = 0; k < n; ++k) {
            if (order[order_at[static_cast<std::size_t>(k)]] == focus_) {
                i = k;
                break;
            }
        }
        const std::ptrdiff_t step = input.shift ? -1 : 1;
        const auto next = static_cast<std::size_t>((i + n + step) % n);
        focus_.assign(order[order_at[next]]);
    }
    // The composition belongs to the field that showed it: leaving that field drops it.
    if (composing() && !text_focus_.empty() && focus_ != text_focus_) cancel_composition();
}

void Ui::cancel_composition() {
    if (!composing()) return;
    composition_dropped_ = true;
    if (on_composition_cancel) {
        const std::function<void()> callback = on_composition_cancel;
        callback();
    }
}

void Ui::end() {
    if (canvas == nullptr) throw std::logic_error("Ui::begin() missing");
    if (overlay) {
        // Taken out before it runs: if it throws, the frame stays open and a second end()
        // finishes the frame instead of failing the same way again.
        std::function<void()> draw = std::move(overlay);
        overlay = nullptr;
        draw();
    }
    if (input.pointer_released) active_.clear();
    if (input.pointer_pressed && !press_taken) {
        focus_.clear();
        open_.clear();
    } else if (!focus_.empty() && !focus_seen) {
        focus_.clear();
    }
    if (composing() && !text_focus_.empty() && focus_ != text_focus_) cancel_composition();
    // A text field drawn focused that lost the focus later in the frame no longer wants text.
    if (focus_ != next_text_focus_) {
        next_text_focus_.clear();
        next_text_input_rect_ = {};
    }
    std::swap(text_focus_, next_text_focus_);
    text_input_rect_ = next_text_input_rect_;
    // This frame's IDs become the focus order of the next; the old buffers are reused.
    std::swap(order, ids);
    std::swap(order_at, next_order);
    if (record_controls) {
        // The records become the last complete frame's; the old buffers are reused.
        std::swap(controls_, recording_);
        if (recording_.size() < controls_.size()) recording_.resize(controls_.size());
        controls_.resize(recorded_);
    } else {
        controls_.clear();
    }
    canvas = nullptr;
    overlay = nullptr;
}

Ui::Control* Ui::note(Control::Kind kind, std::string_view id, Rect r, std::string_view label) {
    if (!record_controls) return nullptr;
    if (recorded_ == recording_.size()) recording_.emplace_back();
    Control& c = recording_[recorded_++];
    c.kind = kind;
    c.id.assign(id);
    c.owner.clear();
    c.label.assign(label);
    c.rect = r;
    c.disabled = disabled_;
    c.on = c.all_selected = false;
    c.value = c.minimum = c.maximum = 0;
    c.text.clear();
    c.caret = 0;
    return &c;
}

// =============================================================================================
// [SECTION] IDs, hit testing, interaction
// =============================================================================================

Canvas& Ui::frame_canvas() const {
    if (canvas == nullptr) throw std::logic_error("Controls require Ui::begin()");
    return *canvas;
}

const Ui::State* Ui::state(const std::string& id) const {
    const auto found = states.find(id);
    return found == states.end() ? nullptr : &found->second;
}

Ui::State& Ui::state_for(const std::string& id) {
    return states[id];
}

void Ui::register_id(const std::string& id) {
    frame_canvas();
    if (id.empty()) throw std::invalid_argument("Empty widget ID");
    if (!ids.insert(id)) throw std::logic_error("Duplicate widget ID: " + id);
    if (disabled_) return;  // a disabled control is not focusable
    next_order.push_back(ids.size() - 1);
    if (id == focus_) focus_seen = true;
}

bool Ui::hit(Rect r) const {
    if (disabled_ || canvas == nullptr) return false;
    return inside_clipped(canvas->current_clip, r, input.pointer);
}

bool Ui::interaction(const std::string& id, Rect r) {
    register_id(id);
    if (!open_.empty()) {
        const std::string_view view(id);
        const bool owner = view == open_;
        const bool option = view.size() > open_.size() && view.starts_with(open_) &&
                            view.substr(open_.size()).starts_with(kOptionInfix);
        if (!owner && !option) return false;
    }
    if (disabled_) return false;
    if (!click_request_.empty() && click_request_ == id) {
        // An accessibility client's click: activates and focuses like a press and release.
        click_request_.clear();
        focus_.assign(id);
        focus_seen = true;
        return true;
    }
    const bool inside = hit(r);
    if (inside && input.pointer_pressed && !press_taken) {
        active_.assign(id);
        focus_.assign(id);
        focus_seen = true;
        press_taken = true;
    }
    if (inside && input.pointer_released && active_ == id) return true;
    return focus_ == id && input.enter;
}

// =============================================================================================
// [SECTION] Drawing helpers
// =============================================================================================

float Ui::font_size() const {
    const float size = frame_canvas().theme.font_size;
    require_text_size(size);
    return size;
}

float Ui::label_y(Rect r, float size) const {
    return r.y + (r.h - size) / 2 - 1;
}

void Ui::face(Rect r, bool hovered, bool pressed, bool selected) {
    Canvas& c = frame_canvas();
    face_theme = c.theme;  // reuses the copy's string buffer
    if (disabled_) face_theme.surface_opacity = kDisabledOpacity;
    if (selected) face_theme.tint = std::clamp(face_theme.tint + kSelectedTint, 0.0f, 1.0f);
    if (hovered) {
        const float lift = pressed ? kPressedTint : kHoverTint;
        face_theme.tint = std::clamp(face_theme.tint + lift, 0.0f, 1.0f);
    }
    c.glass(r, face_theme, face_theme.radius);
    if (selected) c.fill(r, face_theme.accent, face_theme.radius);
}

void Ui::centered(Rect r, const std::string& text, Color colour) {
    Canvas& c = frame_canvas();
    const float size = font_size();
    if (c.renderer == nullptr) return;  // without a renderer there is nothing to lay out
    const float width = c.text_width(text, size, kTextWeight);
    c.text(text, {r.x + std::max((r.w - width) / 2, 8.0f), label_y(r, size)}, size, colour,
           kTextWeight);
}

void Ui::label(Rect r, const std::string& text, float size) {
    Canvas& c = frame_canvas();
    if (!valid_rect(r)) throw std::invalid_argument("Invalid rectangle");
    if (!(size > 0)) size = c.theme.font_size;
    require_text_size(size);
    c.text(text, {r.x, r.y}, size, c.theme.text, kTextWeight);
}

void Ui::panel(Rect r, const std::string& title, bool glass) {
    Canvas& c = frame_canvas();
    if (glass) {
        c.glass(r, c.theme, -1);
    } else {
        c.fill(r, c.theme.surface, c.theme.panel_radius);
    }
    if (!title.empty()) c.text(title, {r.x + 20, r.y + 18}, kTitleSize, c.theme.text, kTitleWeight);
}

}  // namespace veltrin::ui
