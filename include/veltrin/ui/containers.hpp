// Containers built on Panel.
//
//   GroupBox     titled panel
//   Card         titled panel with an optional subtitle
//   TabPage      one page of a Tabs switcher; its text is the tab caption
//   Tabs         strip of equal tabs over the selected page
//   Accordion    panel that collapses to its header
//   SplitPane    two panes side by side or stacked, with a draggable divider
//   ScrollPane   vertically scrolling content with a draggable thumb
//   ToolBar      row of tools
//   MenuBar      row of menu buttons
//
// They change what their children see through the placement hooks content_offset(),
// children_clip() and children_active().
#pragma once

#include <cstdint>
#include <string>

#include "veltrin/ui/panel.hpp"

namespace veltrin::ui {

class GroupBox : public Panel {
  public:
    explicit GroupBox(std::string title = "Group");
    ~GroupBox() override;

    ControlKind kind() const override { return ControlKind::GroupBox; }
    const char* class_name() const override { return "GroupBox"; }
    void paint(PaintContext& context) override;
    float content_top() const override { return inset + 30; }
};

class Card : public Panel {
  public:
    std::string subtitle;

    explicit Card(std::string title = "Card");
    ~Card() override;

    ControlKind kind() const override { return ControlKind::Card; }
    const char* class_name() const override { return "Card"; }
    void paint(PaintContext& context) override;
    float content_top() const override { return subtitle.empty() ? inset + 30 : inset + 56; }
};

class TabPage : public Panel {
  public:
    explicit TabPage(std::string title = "Page");
    ~TabPage() override;

    ControlKind kind() const override { return ControlKind::TabPage; }
    const char* class_name() const override { return "TabPage"; }
};

// Every child is a page; only the selected one is visible. Pages fill the area below the
// 40-pixel strip (with an 8-pixel gap).
class Tabs : public Panel {
  public:
    static constexpr float kStripHeight = 40;
    static constexpr float kPageTop = 48;

    std::int32_t selected = 0;

    Tabs();
    ~Tabs() override;

    ControlKind kind() const override { return ControlKind::Tabs; }
    const char* class_name() const override { return "Tabs"; }
    void event(Event& event) override;
    void layout(Scene& scene) override;
    void paint(PaintContext& context) override;

    // Clamps to the pages (0 with none), raises changed() when the selection moves and
    // shows only the selected page.
    void select(int index);

  private:
    void show_selected_page();
};

class Accordion : public Panel {
  public:
    static constexpr float kHeaderHeight = 40;

    float expanded_height = 180;  // height restored when the accordion expands again

    explicit Accordion(std::string title = "Accordion");
    ~Accordion() override;

    ControlKind kind() const override { return ControlKind::Accordion; }
    const char* class_name() const override { return "Accordion"; }
    void event(Event& event) override;
    void paint(PaintContext& context) override;
    bool children_active() const override { return expanded_; }
    float content_top() const override { return 44; }

    bool expanded() const { return expanded_; }
    // Collapsing saves the current height and shrinks to the header; expanding restores it.
    void expanded(bool on);

  protected:
    bool expanded_ = true;

  private:
    std::string header_;  // reused by paint
};

// Lays out its first two children; the 8-pixel gap between them is the divider. The
// inherited `dragging` flag is the divider drag.
class SplitPane : public Panel {
  public:
    static constexpr float kDivider = 8;
    static constexpr float kGrabDistance = 6;

    bool vertical = false;  // false: side by side, the split divides the width

    SplitPane();
    ~SplitPane() override;

    ControlKind kind() const override { return ControlKind::SplitPane; }
    const char* class_name() const override { return "SplitPane"; }
    void event(Event& event) override;
    void layout(Scene& scene) override;
    void paint_overlay(PaintContext& context) override;
    std::shared_ptr<Widget> hit(Vec2 p) override;

    float ratio() const { return ratio_; }
    // Non-finite gives 0; clamped to 0 .. 1; raises changed() when it moves.
    void ratio(float r);

  protected:
    float ratio_ = 0.5f;

  private:
    bool on_divider(Vec2 p) const;
};

// Vertical scrolling only. The children are placed `scroll()` units higher and clipped to
// the pane; a 13-pixel strip on the right holds the thumb when the content is taller than
// the pane. The inherited `dragging` flag is the thumb drag.
class ScrollPane : public Panel {
  public:
    static constexpr float kBarStrip = 13;
    static constexpr float kWheelStep = 38;
    static constexpr float kMinThumb = 24;

    float content_height = 0;
    float grab = 0;  // pointer offset from the thumb top while dragging

    ScrollPane();
    ~ScrollPane() override;

    ControlKind kind() const override { return ControlKind::ScrollPane; }
    const char* class_name() const override { return "ScrollPane"; }
    void event(Event& event) override;
    void layout(Scene& scene) override;
    void paint_overlay(PaintContext& context) override;
    Vec2 content_offset() const override { return {0, -scroll_}; }
    Rect children_clip() const override;
    std::shared_ptr<Widget> hit(Vec2 p) override;

    float scroll() const { return scroll_; }
    // Non-finite gives 0; clamped to 0 .. max_scroll(); raises changed() when it moves.
    void scroll(float y);
    float max_scroll() const;
    // Scrolls so that the descendant `widget` is fully visible; nothing for a widget that is
    // not a descendant.
    void reveal(const Widget& widget);
    Rect thumb() const;

  protected:
    float scroll_ = 0;

  private:
    bool scrollable() const { return content_height > frame.h; }
    void drag_to(float pointer_y);
};

class ToolBar : public Panel {
  public:
    ToolBar();
    ~ToolBar() override;

    ControlKind kind() const override { return ControlKind::ToolBar; }
    const char* class_name() const override { return "ToolBar"; }
};

class MenuBar : public Panel {
  public:
    MenuBar();
    ~MenuBar() override;

    ControlKind kind() const override { return ControlKind::MenuBar; }
    const char* class_name() const override { return "MenuBar"; }
};

}  // namespace veltrin::ui
