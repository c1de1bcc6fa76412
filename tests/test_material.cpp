/*
 * Tests GlassSettingsPanel, a group box that edits the Theme passed to its constructor through a
 * preset button group and eight label/slider rows. kRows is the shared table behind most checks:
 * row k maps to panel.sliders[k], panel.labels[k] and one float field of Theme. expect_reflects
 * checks the whole control state against the theme after each change. The tests cover how presets
 * replace the theme, how sliders write a single field and how sync, label formatting and layout
 * behave. The last test checks that children kept past the panel's lifetime stop writing the
 * theme.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veltrin/ui/material.hpp"
#include "veltrin/ui/scene.hpp"

#include "test_support.hpp"

namespace {

using namespace veltrin::ui;
using namespace veltrin::ui::test_support;

// One panel row in build order: field points at the Theme float its slider edits, and maximum and
// step are the slider's expected range top and increment, with the minimum checked as 0.
struct RowSpec {
    const char* label;
    float Theme::*field;
    double maximum;
    double step;
};

const std::vector<RowSpec> kRows = {
    {"Tint", &Theme::tint, 1, 0.01},     {"Blur", &Theme::blur, 1, 0.01},
    {"Sigma", &Theme::sigma, 32, 1},     {"Refraction", &Theme::refraction, 30, 1},
    {"Shine", &Theme::shine, 1.5, 0.01}, {"Dispersion", &Theme::dispersion, 2, 0.01},
    {"Radius", &Theme::radius, 40, 1},   {"Corner smoothing", &Theme::corner_smoothing, 1, 0.01},
};

// Index matches the preset buttons' order (Liquid, Normal, Light); any index other than 0 or 1
// yields Light.
Theme preset(int index) {
    return index == 0 ? Theme::liquid() : index == 1 ? Theme::normal() : Theme::light();
}

bool option_selected(const GlassSettingsPanel& panel, int index) {
    // A child that is not a ToggleButton casts to null and counts as unselected instead of
    // failing.
    auto toggle = std::dynamic_pointer_cast<ToggleButton>(panel.presets->children.at(index));
    return toggle && toggle->selected();
}

// Every control shows the theme: preset selection, slider values and label texts.
void expect_reflects(const GlassSettingsPanel& panel, int preset_index) {
    EXPECT_EQ(panel.presets->selected_index, preset_index);
    // With preset_index -1 no toggle may be on; otherwise exactly the matching one.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(option_selected(panel, i), i == preset_index) << i;
    for (std::size_t k = 0; k < kRows.size(); ++k) {
        const double v = panel.theme.*kRows[k].field;
        // The slider shows the value clamped to its maximum, while the label and theme keep the
        // raw value, so radius 50 shows 40 on a slider whose top is 40.
        EXPECT_DOUBLE_EQ(panel.sliders[k]->value(), std::min(v, kRows[k].maximum)) << k;
        // rfind with position 0 is a prefix test: the label must start with the row name and two
        // spaces, whatever number follows.
        EXPECT_EQ(panel.labels[k]->text.rfind(std::string(kRows[k].label) + "  ", 0), 0u)
            << panel.labels[k]->text;
    }
}

TEST(GlassSettingsPanel, BuildsRowsInOrderAndShowsTheTheme) {
    Theme theme = Theme::liquid();
    GlassSettingsPanel panel(theme);
    EXPECT_EQ(panel.text, "材质配置 · 实时生效");
    EXPECT_STREQ(panel.class_name(), "GlassSettingsPanel");
    EXPECT_EQ(panel.kind(), ControlKind::GroupBox);
    EXPECT_EQ(panel.frame.w, 430);
    EXPECT_EQ(panel.frame.h, 530);
    ASSERT_EQ(panel.sliders.size(), 8u);
    ASSERT_EQ(panel.labels.size(), 8u);
    // 17 = the preset group plus 8 rows of (label, slider), interleaved in that order as the loop
    // below checks.
    ASSERT_EQ(panel.children.size(), 17u);
    EXPECT_EQ(panel.children[0], panel.presets);
    for (std::size_t k = 0; k < kRows.size(); ++k) {
        EXPECT_EQ(panel.children[1 + 2 * k], panel.labels[k]);
        EXPECT_EQ(panel.children[2 + 2 * k], panel.sliders[k]);
        EXPECT_EQ(panel.sliders[k]->minimum, 0);
        EXPECT_EQ(panel.sliders[k]->maximum, kRows[k].maximum);
        EXPECT_EQ(panel.sliders[k]->step(), kRows[k].step);
    }
    std::vector<std::string> options;
    for (const auto& child : panel.presets->children)
        options.push_back(child->text);
    EXPECT_EQ(options, (std::vector<std::string>{"Liquid", "Normal", "Light"}));
    expect_reflects(panel, 0);
    EXPECT_EQ(panel.labels[3]->text, "Refraction  30");
    EXPECT_EQ(panel.labels[5]->text, "Dispersion  1.2");
}

TEST(GlassSettingsPanel, PresetButtonsReplaceTheWholeTheme) {
    for (int target = 0; target < 3; ++target) {
        SCOPED_TRACE(target);
        Theme theme;
        theme.tint = 0.33f;  // matches no preset
        theme.font = "Custom";
        GlassSettingsPanel panel(theme);
        // A theme matching no preset leaves the group with no selection.
        EXPECT_EQ(panel.presets->selected_index, -1);
        int panel_changes = 0;
        panel.on_change = [&](Widget&) { ++panel_changes; };

        panel.presets->select(target);
        const Theme expected = preset(target);
        for (const auto& row : kRows)
            EXPECT_EQ(theme.*row.field, expected.*row.field);
        EXPECT_EQ(theme.text, expected.text);
        EXPECT_EQ(theme.surface, expected.surface);
        EXPECT_EQ(theme.dark, expected.dark);
        EXPECT_EQ(theme.font, expected.font);
        expect_reflects(panel, target);
        EXPECT_EQ(panel_changes, 0);  // presets do not raise the panel's own change
    }
}

TEST(GlassSettingsPanel, ClickingAPresetInASceneRewritesTheMaterial) {
    SceneDriver d;
    d.step = 0;
    d.scene.theme = Theme::liquid();
    auto panel = d.scene.root()->emplace<GlassSettingsPanel>(d.scene.theme);
    d.frame();
    const Rect normal = panel->presets->children[1]->bounds;
    d.click({normal.x + normal.w / 2, normal.y + normal.h / 2});
    EXPECT_EQ(d.scene.theme.blur, 0);
    EXPECT_EQ(d.scene.theme.tint, Theme::normal().tint);
    expect_reflects(*panel, 1);
}

TEST(GlassSettingsPanel, SlidersWriteTheirFieldExactly) {
    const std::vector<double> values = {0.4, 0.25, 12, 7, 1.25, 0.5, 21, 0.75};
    for (std::size_t k = 0; k < kRows.size(); ++k) {
        SCOPED_TRACE(kRows[k].label);
        Theme theme = Theme::liquid();
        GlassSettingsPanel panel(theme);
        int panel_changes = 0;
        panel.on_change = [&](Widget&) { ++panel_changes; };
        panel.sliders[k]->value(values[k]);
        // Compared after the float cast because the Theme fields are float; 0.4 as a double never
        // equals the stored 0.4f.
        EXPECT_EQ(theme.*kRows[k].field, static_cast<float>(values[k]));
        EXPECT_EQ(panel_changes, 1);
        for (std::size_t other = 0; other < kRows.size(); ++other) {
            if (other == k) continue;
            EXPECT_EQ(theme.*kRows[other].field, Theme::liquid().*kRows[other].field);
        }
        // One changed field makes the theme match no preset, so the selection drops to -1.
        expect_reflects(panel, -1);  // moved off the preset
    }
    Theme theme = Theme::liquid();
    GlassSettingsPanel panel(theme);
    panel.sliders[0]->value(0.4);
    EXPECT_EQ(theme.tint, 0.4f);
    EXPECT_EQ(panel.labels[0]->text, "Tint  0.4");
    // Setting tint back to 0 makes the theme equal to the liquid preset again, and the panel
    // reselects preset 0 by itself.
    panel.sliders[0]->value(0);  // back on the preset's value: selected again
    expect_reflects(panel, 0);
}

TEST(GlassSettingsPanel, LabelsFormatTwoDecimalsWithoutTrailingZeros) {
    Theme theme = Theme::liquid();
    theme.tint = 0.5f;
    theme.sigma = 18;
    theme.shine = 1.456f;
    GlassSettingsPanel panel(theme);
    EXPECT_EQ(panel.labels[0]->text, "Tint  0.5");
    EXPECT_EQ(panel.labels[2]->text, "Sigma  18");
    EXPECT_EQ(panel.labels[4]->text, "Shine  1.46");
    EXPECT_EQ(panel.labels[1]->text, "Blur  0");
}

TEST(GlassSettingsPanel, EndKeyOnEverySliderLeavesAValidTheme) {
    Theme theme = Theme::normal();
    GlassSettingsPanel panel(theme);
    for (std::size_t k = 0; k < kRows.size(); ++k) {
        Event end = key_event(keys::end);
        panel.sliders[k]->event(end);
        EXPECT_TRUE(end.handled);
        // End drives each slider to its maximum, which lands in the theme as that maximum cast to
        // float.
        EXPECT_EQ(theme.*kRows[k].field, static_cast<float>(kRows[k].maximum));
    }
    EXPECT_NO_THROW(theme.validate());
    Event left = key_event(keys::left);
    panel.sliders[2]->event(left);
    // Sigma sits at its maximum of 32 after End; Left lowers it by its step of 1 to 31.
    EXPECT_EQ(theme.sigma, 31);
}

TEST(GlassSettingsPanel, SyncNeitherReappliesPresetsNorWritesClampedValues) {
    Theme theme = Theme::liquid();
    GlassSettingsPanel panel(theme);
    // The material of the normal preset with colours of its own: sync selects "Normal"
    // without applying the preset over the colours.
    const Theme normal = Theme::normal();
    for (const auto& row : kRows)
        theme.*row.field = normal.*row.field;
    theme.text = 0xFF123456;
    panel.sync();
    expect_reflects(panel, 1);
    // sync only matches the fields to a preset and selects it, so the custom text colour survives.
    EXPECT_EQ(theme.text, 0xFF123456u);

    // A value beyond a slider's range is shown clamped but stays in the theme.
    theme.radius = 50;
    panel.sync();
    EXPECT_EQ(panel.sliders[6]->value(), 40);
    EXPECT_EQ(theme.radius, 50);
    EXPECT_EQ(panel.labels[6]->text, "Radius  50");
}

// Expected geometry: a 16 margin on each side gives a preset width of 430 - 32 = 398. Labels are
// 148 wide, so the slider starts at 16 + 148 = 164 and is 414 - 164 = 250 wide.
TEST(GlassSettingsPanel, LayoutRows) {
    Theme theme;
    GlassSettingsPanel panel(theme);
    Scene scene;
    panel.layout(scene);
    EXPECT_EQ(panel.presets->frame.x, 16);
    EXPECT_EQ(panel.presets->frame.y, 54);
    EXPECT_EQ(panel.presets->frame.w, 398);
    EXPECT_EQ(panel.presets->frame.h, 36);
    // Rows start at 104 and are 49 apart, so row 7 sits at 447.
    EXPECT_EQ(panel.labels[7]->frame.y, 104 + 49 * 7);
    EXPECT_EQ(panel.labels[7]->frame.w, 148);
    EXPECT_EQ(panel.sliders[7]->frame.x, 164);
    EXPECT_EQ(panel.sliders[7]->frame.w, 250);
    EXPECT_EQ(panel.sliders[7]->frame.h, 30);
    panel.frame.w = 100;
    panel.layout(scene);
    // A 100-wide panel leaves 100 - 32 = 68 for the presets, but the slider would get 84 - 164 =
    // -80, which is clamped to 0.
    EXPECT_EQ(panel.presets->frame.w, 68);
    EXPECT_EQ(panel.sliders[0]->frame.w, 0);
}

// Once the panel is destroyed, a slider or preset group still held elsewhere must no longer write
// the theme it was bound to.
TEST(GlassSettingsPanel, ChildrenOutlivingThePanelNoLongerWriteTheTheme) {
    Theme theme = Theme::liquid();
    std::shared_ptr<Slider> slider;
    std::shared_ptr<ButtonGroup> presets;
    {
        GlassSettingsPanel panel(theme);
        slider = panel.sliders[0];
        presets = panel.presets;
    }
    slider->value(0.9);
    presets->select(2);
    // Tint is slider 0's field; blur is checked as well because selecting a preset replaces every
    // field.
    EXPECT_EQ(theme.tint, Theme::liquid().tint);
    EXPECT_EQ(theme.blur, Theme::liquid().blur);
}

}  // namespace
