// Panel: the general container and the base of every other container.
#pragma once

#include <cstdint>
#include <string>

#include "veltrin/ui/widget.hpp"

namespace veltrin::ui {

class Panel : public Widget {
  public:
    enum class Arrangement : std::int32_t { none = 0, row = 1, column = 2, grid = 3 };

    Arrangement arrangement = Arrangement::none;
    float inset = 16;  // left, right and (through content_top) top margin
    float spacing = 10;
    std::int32_t columns = 2;
    bool glass = true;
    bool draggable = false;
    Vec2 drag_start{};
    Vec2 drag_origin{};
    bool dragging = false;

    explicit Panel(std::string title = {});

    ControlKind kind() const override { return ControlKind::Panel; }
    const char* class_name() const override { return "Panel"; }
    void event(Event& event) override;
    void layout(Scene& scene) override;
    void paint(PaintContext& context) override;
    float clip_radius(const Theme& theme) const override { return glass ? theme.panel_radius : 0; }
    // Top of the arranged content; containers with a title or header leave room for it.
    virtual float content_top() const { return inset; }
};

}  // namespace veltrin::ui
