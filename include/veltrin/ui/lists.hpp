// Item-choosing widgets.
//
//   ListBox       scrolling, keyboard-driven list of text items; paints only visible cells
//   GridView      ListBox laid out in columns of tiles
//   Sidebar       ListBox styled for navigation
//   ComboSelect   closed button that opens a popup menu of its items (value not typed)
//   Paginator     page stepper
//
// Indices are clamped silently, -1 meaning nothing selected. A list's geometry depends only
// on the item count, columns_count() and cell_height(), so painting and key handling cost
// the number of visible cells, never the number of items.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "veltrin/ui/buttons.hpp"
#include "veltrin/ui/widget.hpp"

namespace veltrin::ui {

class ListBox : public Widget {
  public:
    std::vector<std::string> items;
    float item_height = 34;  // returned by cell_height()
    float inset = 5;         // inner margin on all four sides
    bool glass = true;
    std::function<void(int)> on_select;  // the selection moved to this index
    std::function<void(int)> on_open;    // Enter or a double click on this index
    std::int32_t selected = 0;           // -1 when nothing is selected

    // Items "One", "Two", "Three".
    ListBox();
    // With no items the selection is -1.
    explicit ListBox(std::vector<std::string> items);
    ~ListBox() override;

    ControlKind kind() const override { return ControlKind::ListBox; }
    const char* class_name() const override { return "ListBox"; }
    void event(Event& event) override;
    void paint(PaintContext& context) override;

    virtual int columns_count() const { return 1; }
    virtual float cell_height() const { return item_height; }
    virtual void paint_item(PaintContext& context, Rect cell, int index);

    // Clamps to -1 .. n - 1 (-1 with no items), scrolls the selection into view and, when
    // the index moved, raises changed() and then on_select.
    void select(int index);
    // Vertical offset of the content, clamped to 0 .. max_scroll(); non-finite gives 0.
    float scroll() const { return scroll_; }
    void scroll(float y);
    // Scrolls the least distance that brings the selected cell fully into view.
    void ensure_visible();
    // The selected item, or an empty string when the selection names no item.
    std::string selected_item() const;

    // Largest scroll offset for the current items, columns, cell height and frame.
    float max_scroll() const;

  protected:
    float scroll_ = 0;

    // Cell height used by all geometry: cell_height(), at least 1 (NaN gives 1).
    float row_height() const;
    // Margin used by all geometry: `inset`, or 0 when it is not finite.
    double margin() const;
    std::int64_t item_count() const;
};

class GridView : public ListBox {
  public:
    std::int32_t columns = 3;

    // Items "A" to "F" in 3 columns of 72-high tiles.
    GridView();
    explicit GridView(std::vector<std::string> items, int columns = 3);
    ~GridView() override;

    ControlKind kind() const override { return ControlKind::GridView; }
    const char* class_name() const override { return "GridView"; }
    // `columns`, or 1 when it is below 2.
    int columns_count() const override { return columns < 2 ? 1 : columns; }
    void paint_item(PaintContext& context, Rect cell, int index) override;
};

class Sidebar : public ListBox {
  public:
    // Items "Overview", "Components", "Settings".
    Sidebar();
    // No glass background and 42-high rows.
    explicit Sidebar(std::vector<std::string> items);
    ~Sidebar() override;

    ControlKind kind() const override { return ControlKind::Sidebar; }
    const char* class_name() const override { return "Sidebar"; }
};

// A button showing its current item. The value only changes through the menu, select()
// and the Up key; it is never typed.
class ComboSelect : public Button {
  public:
    std::vector<std::string> items;
    std::int32_t selected = 0;

    explicit ComboSelect(std::vector<std::string> items = {});
    ~ComboSelect() override;

    ControlKind kind() const override { return ControlKind::ComboSelect; }
    const char* class_name() const override { return "ComboSelect"; }
    void event(Event& event) override;
    void paint(PaintContext& context) override;

    // The item at `selected` clamped to the items, or an empty string with no items.
    std::string value() const;
    // Clamps to 0 .. n - 1 and shows that item; changed() when the index moved. With no
    // items the selection becomes -1 and the text is cleared.
    void select(int index);
    // Opens a freshly built popup menu of the items just below the combo; nothing unless
    // the combo is in a scene. The menu refers back to the combo only weakly.
    void open_menu();

  private:
    // The item value() names, or null with no items.
    const std::string* current() const;
};

class Paginator : public Widget {
  public:
    std::int32_t page = 0;  // zero-based

    // `pages` below 2 gives one page.
    explicit Paginator(int pages = 8);
    ~Paginator() override;

    ControlKind kind() const override { return ControlKind::Paginator; }
    const char* class_name() const override { return "Paginator"; }
    void event(Event& event) override;
    void paint(PaintContext& context) override;

    std::int32_t pages() const { return pages_; }
    // Sets the page count (at least 1) and clamps `page` into it, raising changed() when
    // the page moved.
    void pages(int n);
    // Clamps to 0 .. pages - 1; changed() when the page moved.
    void select(int index);

  protected:
    std::int32_t pages_ = 1;
};

}  // namespace veltrin::ui
