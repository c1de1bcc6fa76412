// Table and property grid: sorting, selection, keys, editing (directly and through the modal
// editor, with callbacks that rebuild the data), painting, property editors and updates.
#include <cstddef>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "veltrin/ui/buttons.hpp"
#include "veltrin/ui/canvas.hpp"
#include "veltrin/ui/dialogs.hpp"
#include "veltrin/ui/display.hpp"
#include "veltrin/ui/inputs.hpp"
#include "veltrin/ui/scene.hpp"
#include "veltrin/ui/table.hpp"
#include "veltrin/ui/text_field.hpp"

#include "test_support.hpp"

namespace {

using namespace veltrin::ui;
using namespace veltrin::ui::test_support;
using Rows = std::vector<std::vector<std::string>>;

std::shared_ptr<Table> make_table(const Rows& rows,
                                  std::vector<std::string> columns = {"Name", "Value"}) {
    auto table = std::make_shared<Table>();
    table->columns = std::move(columns);
    for (const auto& r : rows)
        table->row(r);
    return table;
}

// Column `column` of every row, "-" for a row without that cell.
std::vector<std::string> column_texts(const Table& table, std::size_t column) {
    std::vector<std::string> out;
    // Reads rows in their current order, so tests can check order after sorts and reloads; the "-"
    // placeholder keeps a short row such as {"b"} as one entry.
    for (const auto& r : table.rows)
        out.push_back(column < r.size() ? r[column]->text : "-");
    return out;
}

// ---------------------------------------------------------------------------------------------
// Default constructions (what the control registry makes)
// ---------------------------------------------------------------------------------------------

TEST(TableDefaults, DefaultConstructions) {
    // Each default is checked on a const object, so only the constructor is involved. A table
    // starts editable and focusable, with selected and sort_column at -1 meaning none.
    const Table table;
    expect_control(table, ControlKind::Table, "Table", "", {0, 0, 420, 220});
    EXPECT_EQ(table.columns, (std::vector<std::string>{"名称", "值"}));
    EXPECT_TRUE(table.rows.empty());
    EXPECT_TRUE(table.editable);
    EXPECT_EQ(table.selected, -1);
    EXPECT_EQ(table.sort_column, -1);
    EXPECT_TRUE(table.ascending);
    EXPECT_EQ(table.scroll, 0);
    EXPECT_TRUE(table.focusable);

    const TableCell cell;
    expect_control(cell, ControlKind::TableCell, "TableCell", "Cell", TextField().frame);
    EXPECT_EQ(cell.caret, 4u);  // a text field's caret starts at the end

    // The property grid starts with no properties: values, editors, order and children are all
    // empty. Its inset of 12 is the margin the layout test near the end builds on.
    const PropertyGrid grid;
    expect_control(grid, ControlKind::PropertyGrid, "PropertyGrid", "", {0, 0, 420, 240});
    EXPECT_EQ(grid.inset, 12);
    EXPECT_TRUE(grid.values.empty() && grid.editors.empty() && grid.order.empty());
    EXPECT_TRUE(grid.children.empty());
}

// ---------------------------------------------------------------------------------------------
// Sorting
// ---------------------------------------------------------------------------------------------

TEST(TableSort, NumericColumnSortsByValueAndFlipsOnRepeat) {
    // Column 1 holds "10", "2" and "1". Compared as numbers, ascending gives 1, 2, 10 (one, two,
    // ten), whereas text order would put "10" before "2".
    auto table = make_table({{"ten", "10"}, {"two", "2"}, {"one", "1"}});
    int changes = 0;
    table->on_change = [&](Widget&) { ++changes; };
    table->selected = 1;

    // The first sort of a column is ascending and fires on_change once. Because row indices move,
    // the selection is cleared to -1.
    table->sort(1);
    EXPECT_EQ(column_texts(*table, 0), (std::vector<std::string>{"one", "two", "ten"}));
    EXPECT_EQ(table->sort_column, 1);
    EXPECT_TRUE(table->ascending);
    EXPECT_EQ(table->selected, -1);

    // Sorting the same column again flips it to descending: ten, two, one.
    table->sort(1);
    EXPECT_EQ(column_texts(*table, 0), (std::vector<std::string>{"ten", "two", "one"}));
    EXPECT_FALSE(table->ascending);

    // Another column starts ascending again.
    table->sort(0);
    // Column 0 holds words, which compare as text: "one" < "ten" < "two". Three sorts give three
    // on_change calls.
    EXPECT_EQ(column_texts(*table, 0), (std::vector<std::string>{"one", "ten", "two"}));
    EXPECT_TRUE(table->ascending);
    EXPECT_EQ(changes, 3);
}

TEST(TableSort, ColumnKindAndOrderFollowEveryValue) {
    // Each case lists the column-0 names in the order expected after an ascending sort and after a
    // descending one.
    struct Case {
        const char* what;
        Rows rows;  // sorted on column 1; column 0 names the row
        std::vector<std::string> ascending, descending;
    };
    // In the exponent case "1e3" parses as 1000, so ascending is -10, -5, 200, 1000 (b, d, c, a).
    // In the case-insensitive case "Apple" < "banana" < "cherry". In the last case "X" and "x"
    // compare equal, so a stays ahead of b in both directions.
    const Case cases[] = {
        {"one non-number makes the column textual",
         {{"a", "10"}, {"b", "9"}, {"c", "x"}},
         {"a", "b", "c"},
         {"c", "b", "a"}},
        {"text order ignores ASCII case",
         {{"a", "banana"}, {"b", "Apple"}, {"c", "cherry"}},
         {"b", "a", "c"},
         {"c", "a", "b"}},
        {"a missing cell sorts as empty text",
         {{"a", "b"}, {"b"}, {"c", "a"}},
         {"b", "c", "a"},
         {"a", "c", "b"}},
        {"negative and exponent numbers",
         {{"a", "1e3"}, {"b", "-10"}, {"c", "200"}, {"d", "-5"}},
         {"b", "d", "c", "a"},
         {"a", "c", "d", "b"}},
        {"trailing garbage is text", {{"a", "12abc"}, {"b", "3"}}, {"a", "b"}, {"b", "a"}},
        {"infinity is not a number",
         {{"a", "inf"}, {"b", "20"}, {"c", "3"}},
         {"b", "c", "a"},
         {"a", "c", "b"}},
        {"equal numbers keep their order both ways",
         {{"a", "1"}, {"b", "0"}, {"c", "1"}, {"d", "0"}},
         {"b", "d", "a", "c"},
         {"a", "c", "b", "d"}},
        {"equal texts keep their order both ways",
         {{"a", "X"}, {"b", "x"}, {"c", "w"}},
         {"c", "a", "b"},
         {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto table = make_table(c.rows);
        table->sort(1);
        EXPECT_EQ(column_texts(*table, 0), c.ascending);
        // Descending must come from the original order, not from reversing the ascending one,
        // for the stability cases to hold.
        table = make_table(c.rows);
        // Presetting sort_column to 1 makes sort(1) count as a repeat on the same column. It
        // therefore sorts descending straight from the unsorted rows.
        table->sort_column = 1;
        table->sort(1);
        EXPECT_FALSE(table->ascending);
        EXPECT_EQ(column_texts(*table, 0), c.descending);
    }
}

TEST(TableSort, ColumnOutsideHeaderThrowsAndChangesNothing) {
    // After sort(0) the rows are a, b. The selection is set afterwards, so the check can see
    // whether a refused sort clears it.
    auto table = make_table({{"b", "2"}, {"a", "1"}});
    table->sort(0);
    table->selected = 1;
    // -1 is negative, 2 is one past the two header columns, and 1000 is far past them. Each throws
    // out_of_range naming "Table column" and leaves order, sort state and selection untouched.
    for (int column : {-1, 2, 1000}) {
        expect_throw_message<std::out_of_range>([&] { table->sort(column); }, "Table column");
    }
    EXPECT_EQ(column_texts(*table, 0), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(table->sort_column, 0);
    EXPECT_TRUE(table->ascending);
    EXPECT_EQ(table->selected, 1);
}

// ---------------------------------------------------------------------------------------------
// Selection, keys and wheel
// ---------------------------------------------------------------------------------------------

TEST(TableSelection, SelectClampsAndReportsOnlyMoves) {
    auto table = make_table({{"a"}, {"b"}, {"c"}});
    int changes = 0;
    table->on_change = [&](Widget&) { ++changes; };
    struct Step {
        int index, expected, changes;
    };
    // Each step is {requested index, expected selection, on_change count so far}. 1 selects row 1,
    // and repeating 1 reports nothing. 99 clamps to the last row, 2, and -5 clamps to 0. -1 also
    // clamps to 0, which is no move and so no report, so -1 does not clear the selection here.
    for (const Step& s : {Step{1, 1, 1}, {1, 1, 1}, {99, 2, 2}, {-5, 0, 3}, {-1, 0, 3}}) {
        table->select(s.index);
        EXPECT_EQ(table->selected, s.expected) << s.index;
        EXPECT_EQ(changes, s.changes) << s.index;
    }
    // With no rows there is nothing to clamp to, so the selection stays -1.
    auto empty = make_table({});
    empty->select(3);
    EXPECT_EQ(empty->selected, -1);
}

TEST(TableKeys, ArrowsMoveSelectionAndKeepItInView) {
    Rows rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back({std::to_string(i)});
    auto table = make_table(rows);  // frame height 220: 176 px of visible body
    // From no selection the first down press selects row 0, so ten presses land on row 9.
    for (int i = 0; i < 10; ++i) {
        Event down = key_event(keys::down);
        table->event(down);
        EXPECT_TRUE(down.handled);
    }
    // Rows are 34 px tall, so row 9 ends at 340. With 176 px of body, the scroll must be 340 - 176
    // = 164.
    EXPECT_EQ(table->selected, 9);
    EXPECT_FLOAT_EQ(table->scroll, 34 * 10 - 220 + 44);  // row 9's bottom at the body's end

    // Nine up presses return to row 0, whose top at 0 brings the scroll back to 0.
    for (int i = 0; i < 9; ++i) {
        Event up = key_event(keys::up);
        table->event(up);
    }
    EXPECT_EQ(table->selected, 0);
    EXPECT_FLOAT_EQ(table->scroll, 0);

    Event up = key_event(keys::up);  // clamped at the first row
    table->event(up);
    // Up on the first row is still consumed even though the selection cannot move.
    EXPECT_TRUE(up.handled);
    EXPECT_EQ(table->selected, 0);

    // Left is not one of the table's keys, so the event stays unhandled.
    Event other = key_event(keys::left);
    table->event(other);
    EXPECT_FALSE(other.handled);
}

// Down, up and enter are all consumed even with no rows, and none of them selects a row or moves
// the scroll.
TEST(TableKeys, ArrowsOnAnEmptyTableKeepNothingSelectedAndScrollAlone) {
    auto table = make_table({});
    for (int code : {keys::down, keys::up, keys::enter}) {
        Event e = key_event(code);
        table->event(e);
        EXPECT_TRUE(e.handled);
        EXPECT_EQ(table->selected, -1);
        EXPECT_FLOAT_EQ(table->scroll, 0);
    }
}

// Twenty rows of 34 px make 680 px of content against a 176 px body.
TEST(TableWheel, ScrollsSixtyEightPerNotchWithinTheRows) {
    Rows rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back({std::to_string(i)});
    auto table = make_table(rows);
    // 680 - 176 = 504, the furthest the table can scroll.
    const float max_scroll = 34 * 20 - 220 + 44;
    struct Step {
        float wheel, expected;
    };
    // A notch is 68 px, two rows, and a negative wheel value scrolls down. -1 gives 68, and -2
    // adds 136 for 204. -100 clamps at 504, +1 goes back 68 to 436, and +100 clamps at 0.
    for (const Step& s :
         {Step{-1, 68}, {-2, 204}, {-100, max_scroll}, {1, max_scroll - 68}, {100, 0}}) {
        Event e = wheel_event(s.wheel);
        table->event(e);
        EXPECT_TRUE(e.handled);
        EXPECT_FLOAT_EQ(table->scroll, s.expected) << s.wheel;
    }
    // One 34 px row fits inside the body, so the maximum scroll is 0 and the wheel cannot move it.
    auto short_table = make_table({{"a"}});
    Event e = wheel_event(-3);
    short_table->event(e);
    EXPECT_FLOAT_EQ(short_table->scroll, 0);
}

TEST(TablePointer, HeaderPressSortsAndBodyPressSelectsUnderTheScroll) {
    Rows rows;
    // Column 0 runs from "9" down to "0", and column 1 is "x" in every row.
    for (int i = 0; i < 10; ++i)
        rows.push_back({std::to_string(9 - i), "x"});
    auto table = make_table(rows);
    // Pointer positions are measured against these bounds: x from 100 to 500 and y from 50 to 270.
    // The 400 px width splits into two columns of 200.
    table->bounds = {100, 50, 400, 220};  // two columns of 200

    // y 60 falls inside the 40 px header (50 to 90), and x 350 is 250 px in, past the first 200 px
    // column, so the press sorts column 1. Every cell there is "x", so the stable sort leaves the
    // rows in place.
    Event header = pointer_event(Event::Kind::press, {350, 60});
    table->event(header);
    EXPECT_TRUE(header.handled);
    EXPECT_EQ(table->sort_column, 1);

    table->scroll = 34 * 3;
    // The press is 39 px into the body. Adding the scroll of 102 gives 141, and 141 / 34 rounds
    // down to row 4.
    Event body = pointer_event(Event::Kind::press, {120, 50 + 40 + 34 + 5});
    table->event(body);
    EXPECT_TRUE(body.handled);
    EXPECT_EQ(table->selected, 4);  // second visible row, three rows scrolled away

    // This point is 680 px into the body, past the end of the ten rows.
    Event below = pointer_event(Event::Kind::press, {120, 50 + 40 + 34 * 20});
    table->event(below);
    EXPECT_TRUE(below.handled);  // handled even when it hits no row
    EXPECT_EQ(table->selected, 4);
}

// ---------------------------------------------------------------------------------------------
// Direct edits
// ---------------------------------------------------------------------------------------------

TEST(TableEdit, StoresTheTextThenReportsRowColumnAndText) {
    auto table = make_table({{"ten", "10"}, {"two", "2"}});
    std::vector<std::string> log;
    // The shared log records the order of the two callbacks: on_change comes first, then on_edit
    // with the stored text.
    table->on_change = [&](Widget&) { log.push_back("change"); };
    table->on_edit = [&](int row, int column, const std::string& text) {
        log.push_back(std::to_string(row) + "," + std::to_string(column) + "," + text);
    };
    table->edit(1, 1, "saved");
    EXPECT_EQ(table->rows[1][1]->text, "saved");
    EXPECT_EQ(log, (std::vector<std::string>{"change", "1,1,saved"}));
}

TEST(TableEdit, AddressOutsideTheDataThrows) {
    auto table = make_table({{"a", "1"}, {"b"}});  // the second row has one cell only
    int edits = 0;
    table->on_edit = [&](int, int, const std::string&) { ++edits; };
    struct Address {
        int row, column;
    };
    // {2,0} is one past the last row, {-1,0} and {0,-1} are negative, and {0,2} is past row 0's
    // two cells. {1,1} names a column the header has but row 1 lacks. Each throws out_of_range
    // mentioning "Table cell" before any callback or write.
    for (const Address& a : {Address{2, 0}, {-1, 0}, {0, 2}, {0, -1}, {1, 1}}) {
        SCOPED_TRACE(std::to_string(a.row) + "," + std::to_string(a.column));
        expect_throw_message<std::out_of_range>([&] { table->edit(a.row, a.column, "x"); },
                                                "Table cell");
    }
    EXPECT_EQ(edits, 0);
    // Row 1 still shows "-", so a refused edit did not create the missing cell.
    EXPECT_EQ(column_texts(*table, 1), (std::vector<std::string>{"1", "-"}));
}

TEST(TableEdit, CallbacksThatReloadEveryRowDoNotDisturbTheEdit) {
    // Every callback drops every row, and with them the table's only reference to the edited
    // cell (the first while the cell is still storing its value); the edit must still finish
    // on a live cell and report the stored text.
    auto table = make_table({{"ten", "10"}, {"two", "2"}});
    // The weak pointer watches the edited cell without keeping it alive. Its expiry later shows
    // that nothing still held the cell once edit() returned.
    std::weak_ptr<TableCell> edited = table->rows[0][1];
    const auto reload = [&] {
        table->rows.clear();
        table->row({"fresh", "1"});
    };
    std::vector<std::string> reported;
    // This fires first, from inside the cell's own value(), so the cell loses its place in the
    // table while it is still being written.
    table->rows[0][1]->on_change = [&](Widget&) { reload(); };  // inside the cell's value()
    // This fires next, after the cell has stored "saved", and reloads again.
    table->on_change = [&](Widget&) { reload(); };
    table->on_edit = [&](int row, int column, const std::string& text) {
        reported.push_back(std::to_string(row) + "," + std::to_string(column) + "," + text);
        reload();
        reported.push_back(text);  // still readable after the rows are gone
    };
    table->edit(0, 1, "saved");
    EXPECT_EQ(reported, (std::vector<std::string>{"0,1,saved", "saved"}));
    EXPECT_TRUE(edited.expired());
    ASSERT_EQ(table->rows.size(), 1u);
    // The last reload, run from on_edit, leaves a single fresh row whose value cell is "1";
    // "saved" was never written to it.
    EXPECT_EQ(table->rows[0][1]->text, "1");
}

// ---------------------------------------------------------------------------------------------
// Modal editor, driven through scene frames
// ---------------------------------------------------------------------------------------------

// Every frame at time 1, so two clicks make a double click.
class TableScene : public ::testing::Test, public SceneDriver {
  protected:
    // Rebuilt in each SetUp with three rows: ten/10, two/2 and one/1.
    std::shared_ptr<Table> table;
    // Each on_edit call is recorded as "row,column,text".
    std::vector<std::string> edits;
    // The table's frame in scene coordinates; cell_at derives its click points from it.
    static constexpr Rect kFrame{10, 10, 420, 220};

    TableScene() { step = 0; }

    void SetUp() override {
        table = make_table({{"ten", "10"}, {"two", "2"}, {"one", "1"}});
        table->frame = kFrame;
        table->on_edit = [this](int row, int column, const std::string& text) {
            edits.push_back(std::to_string(row) + "," + std::to_string(column) + "," + text);
        };
        // The table goes under the scene root, and one frame is run so it is placed at kFrame
        // before any test clicks.
        scene.root()->add(table);
        frame();
    }
    // Centre of body cell (row, column) of the two-column table.
    static Vec2 cell_at(int row, int column) {
        // The 420 px table splits into two 210 px columns, the body starts 40 px below the top,
        // and rows are 34 px tall. A point 20 px into the column and half a row down lands inside
        // the cell; for example, cell_at(1, 1) is (240, 101).
        return {kFrame.x + 210 * static_cast<float>(column) + 20,
                kFrame.y + 40 + 34 * static_cast<float>(row) + 17};
    }
    std::shared_ptr<TextField> editor_field() const {
        // Without an overlay there is no editor, so this returns nullptr. Otherwise it takes the
        // first text field among the top overlay's children.
        if (scene.overlays.empty()) return nullptr;
        for (const auto& child : scene.overlays.back().widget->children) {
            if (auto field = std::dynamic_pointer_cast<TextField>(child)) return field;
        }
        return nullptr;
    }
    std::shared_ptr<Button> save_button() const {
        // Expects an open overlay and takes its first button child.
        for (const auto& child : scene.overlays.back().widget->children) {
            if (auto button = std::dynamic_pointer_cast<Button>(child)) return button;
        }
        return nullptr;
    }
};

TEST_F(TableScene, DoubleClickOpensAModalEditorWithTheWholeTextSelected) {
    // The first click only selects row 1.
    click(cell_at(1, 1));
    EXPECT_EQ(table->selected, 1);
    EXPECT_TRUE(scene.overlays.empty());  // a single click only selects
    // The second click comes at the same frame time on the same cell, so it counts as a double
    // click and opens the editor for row 1, column 1, whose text is "2".
    click(cell_at(1, 1));

    ASSERT_EQ(scene.overlays.size(), 1u);
    EXPECT_TRUE(scene.overlays[0].modal);
    auto dialog = std::dynamic_pointer_cast<Modal>(scene.overlays[0].widget);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text, "编辑单元格");
    EXPECT_FLOAT_EQ(dialog->frame.w, 380);
    EXPECT_FLOAT_EQ(dialog->frame.h, 170);
    auto field = editor_field();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(scene.focus(), field);
    EXPECT_EQ(field->text, "2");
    // With the whole text selected, typing replaces it, as the next test relies on.
    EXPECT_EQ(field->selection_start(), 0u);
    EXPECT_EQ(field->selection_end(), field->text.size());
    EXPECT_EQ(save_button()->text, "保存");
}

TEST_F(TableScene, EnterEditsTheSelectedRowsFirstCellAndTypingReplacesIt) {
    // Focus is given to the table so that the following Enter key reaches it.
    scene.focus(table);
    table->select(2);
    // Enter on the table edits column 0 of the selected row, so row 2 opens with "one".
    key(keys::enter);
    auto field = editor_field();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text, "one");
    EXPECT_EQ(scene.focus(), field);

    type("uno");  // replaces the selected text
    // Enter in the editor commits "uno" to row 2, column 0, closes the overlay and hands focus
    // back.
    key(keys::enter);
    EXPECT_EQ(edits, (std::vector<std::string>{"2,0,uno"}));
    EXPECT_EQ(table->rows[2][0]->text, "uno");
    EXPECT_TRUE(scene.overlays.empty());
    EXPECT_EQ(scene.focus(), table);  // focus returns to the table
}

TEST_F(TableScene, SaveButtonCommitsAndCloses) {
    // Opening the dialog directly needs no click and no focus.
    table->edit_dialog(0, 0);
    // value() only replaces the field's text; the save button is what commits it.
    editor_field()->value("TEN");
    save_button()->activate();
    EXPECT_EQ(edits, (std::vector<std::string>{"0,0,TEN"}));
    EXPECT_TRUE(scene.overlays.empty());
}

TEST_F(TableScene, CommitFindsTheSameCellAfterTheRowsMoved) {
    table->edit_dialog(1, 1);  // the cell "2" of row "two"
    table->sort(1);            // ascending: one, two, ten
    table->sort(1);            // descending: ten, two, one
    // After the two sorts the rows are ten, two, one. Inserting a row at the top moves "two" to
    // index 2.
    table->rows.insert(table->rows.begin(),
                       {std::make_shared<TableCell>("new"), std::make_shared<TableCell>("0")});
    editor_field()->value("22");
    // The commit finds the cell object the dialog was opened for, not index 1. It therefore writes
    // row 2 and reports "2,1,22".
    editor_field()->submit();
    EXPECT_EQ(edits, (std::vector<std::string>{"2,1,22"}));
    EXPECT_EQ(column_texts(*table, 1), (std::vector<std::string>{"0", "10", "22", "1"}));
    EXPECT_TRUE(scene.overlays.empty());
}

TEST_F(TableScene, CommitLeavesACellThatIsNoLongerInTheTable) {
    table->edit_dialog(1, 1);
    table->rows.clear();
    table->row({"two", "2"});  // equal text, different cell object
    editor_field()->value("22");
    // No row holds the original cell object, so nothing is written or reported, yet the dialog
    // still closes.
    save_button()->activate();
    EXPECT_TRUE(edits.empty());
    EXPECT_EQ(table->rows[0][1]->text, "2");
    EXPECT_TRUE(scene.overlays.empty());
}

TEST_F(TableScene, ReloadingOnEditDuringTheModalCommitIsSafe) {
    // The callback replaces every row while the commit is still inside edit(); nothing may
    // touch the old cells afterwards, and only the chosen cell's value is reported.
    table->on_edit = [this](int row, int column, const std::string& text) {
        edits.push_back(std::to_string(row) + "," + std::to_string(column) + "," + text);
        table->rows.clear();
        table->row({"reloaded", text});
    };
    // Row 2, column 1 holds "1"; the weak pointer watches that cell.
    std::weak_ptr<TableCell> edited = table->rows[2][1];
    // Two clicks at the same time open the editor on that cell with "1" fully selected, so typing
    // "100" replaces it.
    click(cell_at(2, 1));
    click(cell_at(2, 1));
    ASSERT_NE(editor_field(), nullptr);
    type("100");
    key(keys::enter);
    EXPECT_EQ(edits, (std::vector<std::string>{"2,1,100"}));
    EXPECT_TRUE(scene.overlays.empty());
    EXPECT_TRUE(edited.expired());  // the dialog released its hold on the old cell
    ASSERT_EQ(table->rows.size(), 1u);
    // The reloaded row carries the reported text, so "100" reaches the new data through the
    // callback, not through the old cell.
    EXPECT_EQ(table->rows[0][1]->text, "100");

    // The table's own edit keeps working on the reloaded data.
    table->edit_dialog(0, 1);
    save_button()->activate();
    EXPECT_EQ(edits.back(), "0,1,100");
}

TEST_F(TableScene, CommitAfterTheTableIsGoneOnlyCloses) {
    table->edit_dialog(0, 1);
    // The field is kept while the table is removed from the scene and the test's handle to it is
    // dropped.
    auto field = editor_field();
    scene.root()->remove(table);
    table.reset();
    field->value("lost");
    // With the table gone, the submission writes and reports nothing but still closes the overlay.
    field->submit();
    EXPECT_TRUE(edits.empty());
    EXPECT_TRUE(scene.overlays.empty());
}

TEST_F(TableScene, EditorOpensOnlyForAnEditableTableInASceneAndAnExistingCell) {
    // Row 3 is past the three rows, column 2 is past the two columns, and row -1 is negative. None
    // of them opens an overlay.
    table->edit_dialog(3, 0);
    table->edit_dialog(0, 2);
    table->edit_dialog(-1, 0);
    EXPECT_TRUE(scene.overlays.empty());

    // A valid cell on a non-editable table opens nothing either.
    table->editable = false;
    table->edit_dialog(0, 0);
    EXPECT_TRUE(scene.overlays.empty());

    auto detached = make_table({{"a", "b"}});
    // A table never added to a scene opens nothing; the fixture's scene is checked to show no
    // overlay landed there.
    detached->edit_dialog(0, 0);
    EXPECT_TRUE(scene.overlays.empty());
}

// ---------------------------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------------------------

class TablePaint : public ::testing::Test, public TextRecorder {
  protected:
    Canvas canvas;
    Scene scene;

    // Starts an 800x600 canvas with the scene's theme, attaches the text recorder, and paints the
    // table alone. No frame runs, so each test sets bounds and scroll by hand.
    void paint(Table& table) {
        canvas.begin(800, 600, scene.theme);
        attach(canvas);
        PaintContext context{canvas, scene, scene.theme, 0};
        table.paint(context);
    }
};

TEST_F(TablePaint, HeaderMarksTheSortDirectionAndRowsStartAtTheScroll) {
    Rows rows;
    for (int i = 0; i < 30; ++i)
        rows.push_back({"r" + std::to_string(i), std::to_string(i), "x"});
    // Each row has a name, a number and "x": three cells for a header with only two columns.
    auto table = make_table(rows);
    table->sort(1);
    // Sorting column 1 numerically descending puts 29 first, so row i is r(29 - i).
    table->sort(1);  // descending: r29 first
    table->bounds = {0, 0, 420, 220};
    // The 180 px scroll hides five whole rows plus 10 px of row 5 (r24), which is the first row
    // drawn. The body shows content from 180 to 356, so r16, row 13 starting at 442, lies below
    // it.
    table->scroll = 34 * 5 + 10;
    // Row 6 is r23.
    table->selected = 6;
    paint(*table);

    EXPECT_NE(find_text("Value ↓"), nullptr);
    EXPECT_NE(find_text("Name"), nullptr);
    EXPECT_EQ(find_text("r29"), nullptr);  // scrolled away
    const TextCall* first = find_text("r24");
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->at.x, 12);
    // Row 5 starts at 40 + 170 - 180 = 30, and its text sits 10 px lower, at 40.
    EXPECT_FLOAT_EQ(first->at.y, 40 + 34 * 5 - table->scroll + 10);
    const TextCall* chosen = find_text("r23");
    ASSERT_NE(chosen, nullptr);
    // The selected row's text uses the accent text colour; other rows use the plain text colour.
    EXPECT_EQ(chosen->colour, scene.theme.text_on_accent);
    EXPECT_EQ(first->colour, scene.theme.text);
    // The third cell has no column and is not drawn; each cell is clipped to its column.
    EXPECT_EQ(find_text("x"), nullptr);
    const TextCall* value = find_text("23");
    ASSERT_NE(value, nullptr);
    // Column 1 spans 210 to 420, and text is clipped 10 px inside each side: x 220, width 190.
    EXPECT_FLOAT_EQ(value->clip.x, 210 + 10);
    EXPECT_FLOAT_EQ(value->clip.w, 210 - 20);
    // Rows past the bottom of the body are not drawn.
    EXPECT_EQ(find_text("r16"), nullptr);
}

TEST_F(TablePaint, ScrollIsClampedAndTinyTablesStillPaint) {
    // Two 34 px rows fit in the body, so the only valid scroll is 0, and painting clamps 500 down
    // to it.
    auto table = make_table({{"a", "1"}, {"b", "2"}});
    table->bounds = {0, 0, 420, 220};
    table->scroll = 500;
    paint(*table);
    EXPECT_FLOAT_EQ(table->scroll, 0);
    EXPECT_NE(find_text("a"), nullptr);

    // Widths down to 0, and a frame shorter than the header, must still paint without throwing.
    for (Rect tiny : {Rect{0, 0, 6, 220}, Rect{0, 0, 0, 0}, Rect{5, 5, 15, 10}}) {
        table->bounds = tiny;
        EXPECT_NO_THROW(paint(*table));
    }
}

// ---------------------------------------------------------------------------------------------
// Property grid
// ---------------------------------------------------------------------------------------------

struct Report {
    // One recorded on_property call: the name and the value as reported.
    std::string name;
    PropertyGrid::Value value;
};

class PropertyGridTest : public ::testing::Test {
  protected:
    std::shared_ptr<PropertyGrid> grid = std::make_shared<PropertyGrid>();
    std::vector<Report> reports;

    void SetUp() override {
        // One property for each alternative of Value: bool, double and std::string.
        grid->property("Bool", true);
        grid->property("Double", 1.5);
        grid->property("String", std::string("text"));
        grid->on_property = [this](const std::string& name, const PropertyGrid::Value& value) {
            reports.push_back({name, value});
        };
    }
};

TEST_F(PropertyGridTest, EachTypeGetsItsEditor) {
    // order keeps the insertion order of the property names.
    EXPECT_EQ(grid->order, (std::vector<std::string>{"Bool", "Double", "String"}));
    // A bool gets an unlabelled check box that shows the value.
    auto box = std::dynamic_pointer_cast<CheckBox>(grid->editor("Bool"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->selected());
    EXPECT_EQ(box->text, "");
    auto number = std::dynamic_pointer_cast<NumberField>(grid->editor("Double"));
    ASSERT_NE(number, nullptr);
    EXPECT_DOUBLE_EQ(number->current, 1.5);
    // A string gets a plain text field. Its id is "property." plus the name, and its parent is the
    // grid.
    auto field = grid->editor("String");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->kind(), ControlKind::TextField);
    EXPECT_EQ(field->text, "text");
    EXPECT_EQ(field->id, "property.String");
    EXPECT_EQ(field->parent, grid.get());
    // An unknown name gives nullptr rather than throwing.
    EXPECT_EQ(grid->editor("Missing"), nullptr);
    EXPECT_TRUE(reports.empty());  // building editors reports nothing
}

TEST_F(PropertyGridTest, EditorsReportTheirValuesWithTheRightType) {
    int changes = 0;
    grid->on_change = [&](Widget&) { ++changes; };

    // Space toggles the check box from true to false, which is reported as bool false.
    Event toggle = key_event(keys::space);
    grid->editor("Bool")->event(toggle);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].name, "Bool");
    ASSERT_TRUE(std::holds_alternative<bool>(reports[0].value));
    EXPECT_FALSE(std::get<bool>(reports[0].value));

    auto number = std::static_pointer_cast<NumberField>(grid->editor("Double"));
    number->select(0, number->text.size());
    // "-" alone does not parse as a number, so the field reports nothing.
    number->replace_selection("-");  // a partial entry is not a number yet
    EXPECT_EQ(reports.size(), 1u);
    number->select(0, number->text.size());
    // "-2.25" parses and is reported as a double while it is being typed.
    number->replace_selection("-2.25");
    ASSERT_EQ(reports.size(), 2u);
    ASSERT_TRUE(std::holds_alternative<double>(reports[1].value));
    EXPECT_DOUBLE_EQ(std::get<double>(reports[1].value), -2.25);
    number->submit();  // commits the number and reports it once more
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_DOUBLE_EQ(std::get<double>(reports[2].value), -2.25);

    auto text = std::static_pointer_cast<TextField>(grid->editor("String"));
    // value() on the text field reports at once.
    text->value("updated");
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[3].name, "String");
    ASSERT_TRUE(std::holds_alternative<std::string>(reports[3].value));
    EXPECT_EQ(std::get<std::string>(reports[3].value), "updated");

    // The grid's values map follows every report.
    EXPECT_FALSE(std::get<bool>(grid->values["Bool"]));
    EXPECT_DOUBLE_EQ(std::get<double>(grid->values["Double"]), -2.25);
    EXPECT_EQ(std::get<std::string>(grid->values["String"]), "updated");
    // Each of the four reports also fired on_change.
    EXPECT_EQ(changes, 4);
}

TEST_F(PropertyGridTest, ReplacingAPropertySwapsItsEditorButKeepsItsPlace) {
    auto old_editor = grid->editor("Bool");
    // The name stays the same but the type changes, so the bool editor is replaced by a number
    // field.
    grid->property("Bool", 7.0);
    EXPECT_EQ(grid->order, (std::vector<std::string>{"Bool", "Double", "String"}));
    EXPECT_EQ(old_editor->parent, nullptr);
    auto replaced = std::dynamic_pointer_cast<NumberField>(grid->editor("Bool"));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->id, "property.Bool");
    EXPECT_DOUBLE_EQ(std::get<double>(grid->values["Bool"]), 7.0);
    // The old editor was removed from children rather than left next to the new one, so exactly
    // one child has the id.
    std::size_t editors_in_children = 0;
    for (const auto& child : grid->children)
        editors_in_children += child->id == "property.Bool";
    EXPECT_EQ(editors_in_children, 1u);
}

TEST_F(PropertyGridTest, RefusedValuesLeaveTheGridAsItWas) {
    // Both refusals throw invalid_argument before any change: String keeps its value and editor,
    // and New is never added.
    expect_throw_message<std::invalid_argument>(
        [&] { grid->property("String", std::string("\xC3\x28")); }, "Invalid UTF-8");
    // An infinite double is refused as a number value.
    expect_throw_message<std::invalid_argument>(
        [&] { grid->property("New", std::numeric_limits<double>::infinity()); }, "Number value");
    // There are still three names and three children, so no label or editor was added for the
    // refused properties.
    EXPECT_EQ(grid->order.size(), 3u);
    EXPECT_EQ(grid->children.size(), 3u);
    EXPECT_EQ(std::get<std::string>(grid->values["String"]), "text");
    EXPECT_EQ(grid->editor("String")->parent, grid.get());
    EXPECT_EQ(grid->values.count("New"), 0u);
}

TEST_F(PropertyGridTest, LayoutCreatesOneLabelPerPropertyAndStacksTheRows) {
    Scene scene;
    Canvas canvas;
    // The grid is laid out by scene frames, so it must be in the scene.
    scene.root()->add(grid);
    grid->frame = {0, 0, 420, 400};
    // Two frames run before the replacement, so a label created on every frame would show up
    // twice.
    for (int i = 0; i < 2; ++i) {
        canvas.begin(800, 600, scene.theme);
        scene.frame(canvas, {}, 1.0);
    }
    // Replacing Bool's editor keeps its existing label.
    grid->property("Bool", false);  // replaced editor, same label
    canvas.begin(800, 600, scene.theme);
    scene.frame(canvas, {}, 1.0);

    // The inner width is 420 minus the 12 px inset on each side, 396. Labels take 38% of it:
    // 150.48 px.
    const float label_width = 0.38f * 396;
    for (std::size_t i = 0; i < grid->order.size(); ++i) {
        const std::string& name = grid->order[i];
        SCOPED_TRACE(name);
        std::vector<std::shared_ptr<Widget>> labels;
        for (const auto& child : grid->children) {
            if (child->id == "property.label." + name) labels.push_back(child);
        }
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0]->kind(), ControlKind::Label);
        EXPECT_EQ(labels[0]->text, name);
        // Rows are 46 px apart from the 12 px inset, giving tops at 12, 58 and 104.
        const float top = 12 + 46 * static_cast<float>(i);
        EXPECT_FLOAT_EQ(labels[0]->frame.y, top);
        EXPECT_FLOAT_EQ(labels[0]->frame.w, label_width);
        const Rect editor = grid->editor(name)->frame;
        // The editor starts right after the label, at 162.48. It is 396 - 150.48 - 12 = 233.52 px
        // wide and 36 px tall.
        EXPECT_FLOAT_EQ(editor.x, 12 + label_width);
        EXPECT_FLOAT_EQ(editor.y, top);
        EXPECT_FLOAT_EQ(editor.w, 396 - label_width - 12);
        EXPECT_FLOAT_EQ(editor.h, 36);
    }
}

TEST_F(PropertyGridTest, CallbackThatRebuildsThePropertyIsSafe) {
    // on_property replaces the very property whose editor is reporting.
    grid->on_property = [this](const std::string& name, const PropertyGrid::Value& value) {
        reports.push_back({name, value});
        if (name == "String") grid->property("String", std::string("rebuilt"));
    };
    auto text = std::static_pointer_cast<TextField>(grid->editor("String"));
    // The edit reports "typed" once. The callback then replaces String, so the stored value is
    // "rebuilt" and the old editor is no longer the grid's.
    text->value("typed");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(std::get<std::string>(reports[0].value), "typed");
    EXPECT_EQ(std::get<std::string>(grid->values["String"]), "rebuilt");
    EXPECT_NE(grid->editor("String"), text);
}

TEST(PropertyGrid, ChangeCallbackThatDropsTheGridLetsTheReportFinish) {
    // The grid's only owner is the scene; its on_change takes it out of the tree while the
    // check box, not the grid, is the one being toggled.
    Scene scene;
    // Allocated apart from its control block, so that a destroyed grid's memory is freed at
    // once even while weak pointers remain (a memory checker then sees any late access).
    std::shared_ptr<PropertyGrid> grid(new PropertyGrid);
    grid->property("Bool", false);
    std::vector<std::string> reported;
    // Removing the grid from the root drops its last owner, so the grid is destroyed inside its
    // own on_change.
    grid->on_change = [&scene](Widget& w) { scene.root()->remove(w.shared_from_this()); };
    grid->on_property = [&](const std::string& name, const PropertyGrid::Value& value) {
        reported.push_back(name + "=" + (std::get<bool>(value) ? "true" : "false"));
    };
    auto box = std::static_pointer_cast<CheckBox>(grid->editor("Bool"));
    const std::weak_ptr<PropertyGrid> watch = grid;
    scene.root()->add(grid);
    // From here on, only the scene owns the grid.
    grid.reset();

    // Checking the box fires both grid callbacks. on_change destroys the grid, yet exactly one
    // report arrives and the box ends up detached.
    box->selected(true);
    EXPECT_EQ(reported, (std::vector<std::string>{"Bool=true"}));
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(box->parent, nullptr);
}

TEST(PropertyGrid, EditorOutlivingItsGridReportsNowhere) {
    std::shared_ptr<Widget> kept;
    {
        // The grid lives only inside this block, so it is destroyed at the closing brace.
        auto grid = std::make_shared<PropertyGrid>();
        grid->property("Bool", false);
        grid->on_property = [](const std::string&, const PropertyGrid::Value&) {
            ADD_FAILURE() << "a destroyed grid reported";
        };
        // Only the editor survives the closing brace.
        kept = grid->editor("Bool");
    }
    // Toggling still works on the orphaned check box and must not reach the destroyed grid's
    // on_property.
    std::static_pointer_cast<CheckBox>(kept)->selected(true);
    EXPECT_TRUE(std::static_pointer_cast<CheckBox>(kept)->selected());
}

}  // namespace
