// Material settings panel: GlassSettingsPanel.
//
// Rows, in order (label, theme field, range 0 .. maximum, step):
//   Tint 1 / 0.01, Blur 1 / 0.01, Sigma 32 / 1, Refraction 30 / 1, Shine 1.5 / 0.01,
//   Dispersion 2 / 0.01, Radius 40 / 1, Corner smoothing 1 / 0.01.
#include "veltrin/ui/material.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <utility>

#include "veltrin/ui/inputs.hpp"

namespace veltrin::ui {

namespace {

struct Row {
    const char* label;
    float Theme::*field;
    double maximum;
    double step;
};

constexpr std::array<Row, 8> kRows = {{
    {"Tint", &Theme::tint, 1, 0.01},
    {"Blur", &Theme::blur, 1, 0.01},
    {"Sigma", &Theme::sigma, 32, 1},
    {"Refraction", &Theme::refraction, 30, 1},
    {"Shine", &Theme::shine, 1.5, 0.01},
    {"Dispersion", &Theme::dispersion, 2, 0.01},
    {"Radius", &Theme::radius, 40, 1},
    {"Corner smoothing", &Theme::corner_smoothing, 1, 0.01},
}};

// Preset index of a theme whose material equals a preset's exactly, else -1.
int matching_preset(const Theme& theme) {
    const std::array<Theme, 3> presets = {Theme::liquid(), Theme::normal(), Theme::light()};
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const bool same = std::all_of(kRows.begin(), kRows.end(), [&](const Row& row) {
            return theme.*row.field == presets[i].*row.field;
        });
        if (same) return static_cast<int>(i);
    }
    return -1;
}

// Runs `update` on a widget with its on_change callback detached, restoring it afterwards
// even when the update throws.
template <class W>
void quietly(W& widget, const std::function<void()>& update) {
    struct Restore {
        Widget& w;
        std::function<void(Widget&)> saved;
        ~Restore() { w.on_change = std::move(saved); }
    } restore{widget, std::move(widget.on_change)};
    widget.on_change = nullptr;
    update();
}

}  // namespace

GlassSettingsPanel::GlassSettingsPanel(Theme& edited)
    : GroupBox("材质配置 · 实时生效"), theme(edited) {
    frame = {0, 0, 430, 530};

    presets = emplace<ButtonGroup>(std::vector<std::string>{"Liquid", "Normal", "Light"});
    // Each callback only forwards to the panel: sync() detaches the very callback that is
    // running, so nothing may touch the callback object once sync() has begun.
    presets->on_change = [this](Widget&) { preset_chosen(); };

    for (std::size_t k = 0; k < kRows.size(); ++k) {
        const Row& row = kRows[k];
        labels.push_back(emplace<Label>(row.label));
        auto slider = emplace<Slider>(0.0);
        slider->range(0, row.maximum);
        slider->step(row.step);
        slider->on_change = [this, k](Widget&) { slider_moved(k); };
        sliders.push_back(std::move(slider));
    }
    sync();
}

GlassSettingsPanel::~GlassSettingsPanel() {
    // Children kept alive elsewhere must not write into a theme through a dead panel.
    if (presets) presets->on_change = nullptr;
    for (const auto& slider : sliders)
        slider->on_change = nullptr;
}

void GlassSettingsPanel::preset_chosen() {
    const int index = presets->selected_index;
    theme = index == 0 ? Theme::liquid() : index == 1 ? Theme::normal() : Theme::light();
    sync();
}

void GlassSettingsPanel::slider_moved(std::size_t row) {
    theme.*kRows[row].field = static_cast<float>(sliders[row]->value());
    sync();
    changed();
}

void GlassSettingsPanel::sync() {
    const int preset = matching_preset(theme);
    quietly(*presets, [&] { presets->select(preset); });
    for (std::size_t k = 0; k < kRows.size(); ++k) {
        const double value = theme.*kRows[k].field;
        Slider& slider = *sliders[k];
        quietly(slider, [&] { slider.value(value); });
        labels[k]->text = std::string(kRows[k].label) + "  " + detail::number(value, 2);
    }
}

void GlassSettingsPanel::layout(Scene&) {
    const float w = frame.w;
    presets->frame = {16, 54, std::max(w - 32, 0.0f), 36};
    for (std::size_t k = 0; k < kRows.size(); ++k) {
        const float y = 104 + 49 * static_cast<float>(k);
        labels[k]->frame = {16, y, 148, 30};
        sliders[k]->frame = {164, y, std::max(w - 180, 0.0f), 30};
    }
}

}  // namespace veltrin::ui
