// Popup menus.
//
//   PopupMenu        vertical list of commands shown as a dismissable overlay
//   RightClickMenu   PopupMenu with its own kind, for menus opened by the secondary button
//   ContextMenu      PopupMenu with its own kind, for a widget's context_menu
//   DropDownMenu     Button that opens its own PopupMenu below itself
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "veltrin/ui/buttons.hpp"
#include "veltrin/ui/widget.hpp"

namespace veltrin::ui {

// Rows are 34 pixels high (separators 10) inside a 6-pixel margin above and below; the
// requested height follows the rows up to 420 pixels, beyond which the rows scroll. The
// highlighted row (`active`) moves with Up/Down, skipping separators and disabled rows.
// Choosing a command row closes the menu first and then runs its action, so an action may
// open another overlay or destroy the menu's owner.
class PopupMenu : public Widget {
  public:
    struct Item {
        std::string label;
        std::function<void()> action;        // may be empty
        bool enabled = true;                 // can be highlighted and chosen
        bool checked = false;                // draws a check mark before the label
        bool checkable = false;              // choosing the row toggles `checked`
        bool separator = false;              // thin divider
        std::shared_ptr<PopupMenu> submenu;  // opened instead of running an action
    };

    static constexpr float kRowHeight = 34;
    static constexpr float kSeparatorHeight = 10;
    static constexpr float kMargin = 6;  // above the first row and below the last
    static constexpr float kMaxHeight = 420;
    static constexpr float kWidth = 240;

    std::vector<Item> items;
    std::int32_t active = -1;  // highlighted row, -1 for none
    float scroll = 0;          // pixels the rows are shifted up

    PopupMenu();
    ~PopupMenu() override;

    ControlKind kind() const override { return ControlKind::PopupMenu; }
    const char* class_name() const override { return "PopupMenu"; }
    void event(Event& event) override;
    void paint(PaintContext& context) override;

    // Row builders: each appends one row and then runs resize_menu().
    void item(std::string label, std::function<void()> action);
    void disabled(std::string label);
    void checked(std::string label, bool value, std::function<void()> action);
    void separator();
    // Throws std::invalid_argument "Invalid submenu" for a null menu or this menu itself.
    void submenu(std::string label, std::shared_ptr<PopupMenu> menu);

    // Requested height from the rows; highlights the first selectable row while none is.
    void resize_menu();
    // Shows the menu as a popup overlay at `at`. With keep_focus false the menu takes the
    // keyboard focus. The menu must be owned by a shared pointer and have no parent.
    void open(Scene& scene, Vec2 at, bool keep_focus);
    // Ignored for an out-of-range, disabled or separator row. A submenu row opens its menu;
    // a command row toggles its check, closes this menu, fires on_change, then runs the
    // action.
    void choose(int index);
    // Moves the highlight by `delta` rows, wrapping, to the next selectable row, and
    // scrolls it into view.
    void move_active(int delta);

    // 12 + the sum of the row heights.
    float content_height() const;
    // Row under the absolute y, or -1 in the margins and outside the rows.
    int row_at(float y) const;

  private:
    std::string line_;  // reused by paint for the drawn row text
};

class RightClickMenu : public PopupMenu {
  public:
    RightClickMenu();
    ~RightClickMenu() override;

    ControlKind kind() const override { return ControlKind::RightClickMenu; }
    const char* class_name() const override { return "RightClickMenu"; }
};

class ContextMenu : public PopupMenu {
  public:
    ContextMenu();
    ~ContextMenu() override;

    ControlKind kind() const override { return ControlKind::ContextMenu; }
    const char* class_name() const override { return "ContextMenu"; }
};

// A release inside the button, or Enter, Space or Down, opens `menu` 4 pixels below it.
class DropDownMenu : public Button {
  public:
    std::shared_ptr<PopupMenu> menu;

    explicit DropDownMenu(std::string label = "Menu");
    ~DropDownMenu() override;

    ControlKind kind() const override { return ControlKind::DropDownMenu; }
    const char* class_name() const override { return "DropDownMenu"; }
    void event(Event& event) override;
};

}  // namespace veltrin::ui
