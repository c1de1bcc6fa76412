// The scene of the README picture, shared by the screenshot program and the text benchmark:
// two glass cards of real controls, Latin and Chinese labels, over the animated background.
#pragma once

#include <memory>
#include <string>

#include <veltrin/ui.hpp>

namespace showcase {

namespace ui = veltrin::ui;

// Logical size of the scene. The screenshot program multiplies it by its scale to get device
// pixels.
inline constexpr float kWidth = 720;  // logical pixels
inline constexpr float kHeight = 440;

// Adds a child at frame, given inside the parent's content area (below a card's title).
template <class T, class... Args>
std::shared_ptr<T> place(const std::shared_ptr<ui::Widget>& parent, ui::Rect frame,
                         Args&&... args) {
    // Constructor arguments are forwarded to the new child. Only when the parent is a Panel is the
    // frame shifted right by its inset and down by content_top(). For example, with a Card parent,
    // {0, 26, 298, 36} lands 26 below the title area. Any other parent gets the frame unchanged.
    auto w = parent->emplace<T>(std::forward<Args>(args)...);
    if (const auto* panel = dynamic_cast<const ui::Panel*>(parent.get())) {
        frame.x += panel->inset;
        frame.y += panel->content_top();
    }
    w->frame = frame;
    return w;
}

// Adds three cards to the root: settings on the left, with overview and recent stacked on the
// right (24 + 188 + 16 = 228). It then gives the name field keyboard focus.
inline void build(ui::Scene& scene) {
    const std::shared_ptr<ui::Widget> root = scene.root();

    auto settings = place<ui::Card>(root, {24, 24, 330, 392}, "设置 Settings");
    settings->subtitle = "Glass material and account";
    place<ui::Label>(settings, {0, 0, 120, 24}, "Display name");
    auto name = place<ui::TextField>(settings, {0, 26, 298, 36}, "Ada Lovelace 艾达");
    place<ui::ComboSelect>(settings, {0, 72, 298, 36},
                           std::vector<std::string>{"Liquid glass 液态玻璃", "Frosted", "Flat"});
    // place returns the typed pointer, so a state setter can be chained onto it directly.
    place<ui::CheckBox>(settings, {0, 118, 140, 30}, "Blur")->selected(true);
    place<ui::Switch>(settings, {150, 118, 148, 30}, "Dark mode")->selected(true);
    place<ui::RadioButton>(settings, {0, 154, 140, 30}, "本地 Local")->selected(true);
    place<ui::RadioButton>(settings, {150, 154, 148, 30}, "Cloud");
    place<ui::Slider>(settings, {0, 192, 298, 28}, 0.62);
    place<ui::ProgressBar>(settings, {0, 228, 298, 22}, 0.45);
    auto save = place<ui::Button>(settings, {0, 262, 144, 38}, "保存 Save");
    save->primary = true;
    place<ui::Button>(settings, {154, 262, 144, 38}, "Cancel");

    auto overview = place<ui::Card>(root, {374, 24, 322, 188}, "Overview");
    place<ui::Avatar>(overview, {0, 0, 48, 48}, "Veltrin");
    place<ui::Label>(overview, {60, 2, 180, 22}, "Veltrin UI 玻璃界面");
    place<ui::Badge>(overview, {60, 28, 40, 22}, "12");
    place<ui::RingProgress>(overview, {0, 64, 64, 64}, 0.72);
    place<ui::ToggleButton>(overview, {84, 74, 120, 36}, "Pinned")->selected(true);
    place<ui::IconButton>(overview, {214, 74, 36, 36}, "+");

    auto list = place<ui::Card>(root, {374, 228, 322, 188}, "最近 Recent");
    auto files =
        place<ui::ListBox>(list, {0, 0, 290, 130},
                           std::vector<std::string>{"Quarterly report.pdf", "设计稿 Design v3",
                                                    "Shader notes", "Release checklist"});
    // With 30 per item, the four entries need 120 of the list's 130 height.
    files->item_height = 30;
    files->selected = 1;
    // Focus is given last, once the field is already in the tree.
    scene.focus(name);
}

}  // namespace showcase
