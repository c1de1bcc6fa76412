// Material settings panel.
//
//   GlassSettingsPanel   group box editing a Theme's glass material live: three preset
//                        buttons and eight labelled sliders
//
// The theme is the single source of truth: every preset or slider change is written into
// it, and sync() then re-derives the state of every control from it.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "veltrin/ui/buttons.hpp"
#include "veltrin/ui/containers.hpp"
#include "veltrin/ui/display.hpp"
#include "veltrin/ui/range.hpp"

namespace veltrin::ui {

class GlassSettingsPanel : public GroupBox {
  public:
    // The edited theme; the caller keeps it alive longer than the panel.
    Theme& theme;
    std::vector<std::shared_ptr<Slider>> sliders;  // one per row, in row order
    std::vector<std::shared_ptr<Label>> labels;    // one per row, in row order
    std::shared_ptr<ButtonGroup> presets;          // "Liquid", "Normal", "Light"

    explicit GlassSettingsPanel(Theme& theme);
    ~GlassSettingsPanel() override;

    const char* class_name() const override { return "GlassSettingsPanel"; }
    void layout(Scene& scene) override;

    // Brings the preset selection, every slider and every label in line with the theme,
    // without any of their callbacks firing.
    void sync();

  private:
    void preset_chosen();
    void slider_moved(std::size_t row);
};

}  // namespace veltrin::ui
