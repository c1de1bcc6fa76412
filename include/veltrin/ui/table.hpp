// Table and property grid.
//
//   TableCell      a text field used as the model of one table cell (not a child widget)
//   Table          rows of cells under a sortable header, one selected row, modal cell editor
//   PropertyGrid   scrolling list of named bool / double / string values with typed editors
//
// Both guard against their own callbacks rebuilding their data while an edit is under way:
// the table holds the edited cell for the whole edit and its editor finds the cell again by
// identity; the grid reports copies of what it stored.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "veltrin/ui/containers.hpp"
#include "veltrin/ui/text_field.hpp"
#include "veltrin/ui/widget.hpp"

namespace veltrin::ui {

class TableCell : public TextField {
  public:
    explicit TableCell(std::string text = "Cell");
    ~TableCell() override;

    ControlKind kind() const override { return ControlKind::TableCell; }
    const char* class_name() const override { return "TableCell"; }
};

class Table : public Widget {
  public:
    static constexpr float kHeaderHeight = 36;  // separator at 35
    static constexpr float kBodyTop = 40;
    static constexpr float kRowHeight = 34;

    std::vector<std::string> columns{"名称", "值"};
    // Rows may hold fewer or more cells than there are columns.
    std::vector<std::vector<std::shared_ptr<TableCell>>> rows;
    bool editable = true;
    std::function<void(int row, int column, const std::string& text)> on_edit;
    std::int32_t selected = -1;
    std::int32_t sort_column = -1;
    bool ascending = true;
    float scroll = 0;  // vertical offset of the body

    Table();
    ~Table() override;

    ControlKind kind() const override { return ControlKind::Table; }
    const char* class_name() const override { return "Table"; }
    // Header press sorts; body press selects (a double press opens the editor); Enter edits
    // the selected row's first cell; Up/Down move the selection; the wheel scrolls.
    void event(Event& event) override;
    void paint(PaintContext& context) override;

    // Appends one row, one cell per string.
    void row(std::vector<std::string> cells);
    // Clamps to the rows (-1 when there are none); changed() when the selection moved.
    void select(int index);
    // Sorts by `column` (again on the same column flips the direction): numerically when every
    // row holds a finite number there, otherwise by ASCII-case-insensitive text; stable.
    // Throws std::out_of_range "Table column" for a column outside the header.
    void sort(int column);
    // Sets a cell's value, then changed() and on_edit(row, column, resulting text). The cell
    // is held for the whole call, so on_edit may replace every row. Throws std::out_of_range
    // "Table cell" for an address outside the data.
    void edit(int row, int column, std::string value);
    // Opens a modal editor for the cell (only when editable, in a scene and the cell exists).
    // Saving finds the cell again by identity and edits it wherever it now is; a cell that is
    // no longer in the table is left alone.
    void edit_dialog(int row, int column);

  private:
    bool has_cell(int row, int column) const;
    float max_scroll(float height) const;
};

class PropertyGrid : public ScrollPane {
  public:
    using Value = std::variant<bool, double, std::string>;

    std::function<void(const std::string& name, const Value& value)> on_property;
    std::map<std::string, Value> values;
    std::map<std::string, std::shared_ptr<Widget>> editors;
    std::vector<std::string> order;  // names in the order they were first added

    PropertyGrid();
    ~PropertyGrid() override;

    ControlKind kind() const override { return ControlKind::PropertyGrid; }
    const char* class_name() const override { return "PropertyGrid"; }
    // One row of 46 per property: a label (created here on first layout) and the editor.
    void layout(Scene& scene) override;

    // Adds or replaces a property with an editor for its type: a CheckBox (bool), a
    // NumberField (double) or a TextField (string), with the id "property." + name.
    void property(std::string name, Value value);
    // Stores the value, then changed() and on_property(name, value).
    void update(const std::string& name, Value value);
    // The property's editor, or null.
    std::shared_ptr<Widget> editor(const std::string& name) const;

  private:
    // Editors report through this token rather than a plain pointer to the grid: an editor
    // kept alive elsewhere after the grid is gone then finds it expired.
    std::shared_ptr<PropertyGrid*> self_;
    std::string label_id_;  // reused by layout, so a steady layout allocates nothing
};

}  // namespace veltrin::ui
