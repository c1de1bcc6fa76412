/*
 * Checks the list-style widgets: ListBox, its GridView and Sidebar forms, ComboSelect and
 * Paginator. Some cases build a widget alone and feed it events or select() calls directly. Others
 * place it in a scene, run frames through the ListScene fixture, and then inspect the recorded
 * canvas commands and drawn texts. Most tables are built so that a cell index can be worked out by
 * hand from the frame, the inset of 5 and the cell heights of 34 or 72. Each table row carries its
 * own label or value, so a failure shows which case broke.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veltrin/ui/lists.hpp"
#include "veltrin/ui/menus.hpp"
#include "veltrin/ui/scene.hpp"

#include "test_support.hpp"

namespace {

using namespace veltrin::ui;
using namespace veltrin::ui::test_support;

// Builds the items "0" to "n-1", so each item's text equals its index and painted texts can be
// matched to selections. An n of 0 gives an empty list.
std::vector<std::string> numbered(int n) {
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        items.push_back(std::to_string(i));
    return items;
}

// A scene driven through real frames on an 800 by 600 canvas, recording the texts drawn. A
// release comes 0.05 s after its press, so a click's step decides whether two clicks make a
// double click.
class ListScene : public ::testing::Test, public SceneDriver, public TextRecorder {
  protected:
    // Makes this fixture the recorder, so texts drawn during driven frames reach the TextRecorder
    // base; the painting cases read them back through texts and painted_texts().
    ListScene() { recorder = this; }

    // The default 1 s step puts each press well after the last release, so two separate click()
    // calls do not form a double click unless a shorter step is passed.
    void press(Vec2 at, double step = 1) { frame(pressed_at(at), now + step); }
    void release(Vec2 at, double step = 0.05) { frame(released_at(at), now + step); }
    // The step is the gap before the press, and the release always follows 0.05 s later. For
    // click(at) then click(at, 0.2), the second press lands 0.05 + 0.2 = 0.25 s after the first.
    void click(Vec2 at, double step = 1) {
        press(at, step);
        release(at);
    }
};

// ---------------------------------------------------------------------------------------
// Construction

TEST(ListDefaults, DefaultConstructions) {
    // Checks a default ListBox: three sample items, the first selected, a 260 by 180 frame and
    // 34-high cells. That cell height drives all the row arithmetic below.
    const ListBox list;
    EXPECT_EQ(list.items, (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_EQ(list.selected, 0);
    EXPECT_TRUE(list.focusable);
    EXPECT_TRUE(list.glass);
    EXPECT_FLOAT_EQ(list.cell_height(), 34);
    EXPECT_FLOAT_EQ(list.frame.w, 260);
    EXPECT_FLOAT_EQ(list.frame.h, 180);
    EXPECT_EQ(list.columns_count(), 1);
    EXPECT_STREQ(list.class_name(), "ListBox");

    // With no items, a list starts with selected at -1, meaning no selection, instead of 0.
    EXPECT_EQ(ListBox(std::vector<std::string>{}).selected, -1);

    const GridView grid;
    EXPECT_EQ(grid.items, (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
    EXPECT_EQ(grid.columns_count(), 3);
    EXPECT_FLOAT_EQ(grid.cell_height(), 72);
    EXPECT_EQ(grid.kind(), ControlKind::GridView);

    const Sidebar side;
    EXPECT_EQ(side.items, (std::vector<std::string>{"Overview", "Components", "Settings"}));
    EXPECT_FALSE(side.glass);
    EXPECT_FLOAT_EQ(side.cell_height(), 42);
    EXPECT_EQ(side.kind(), ControlKind::Sidebar);

    // An empty combo has empty text and value. Given items, it shows and selects the first one.
    const ComboSelect empty_combo;
    EXPECT_TRUE(empty_combo.items.empty());
    EXPECT_EQ(empty_combo.text, "");
    EXPECT_EQ(empty_combo.value(), "");
    EXPECT_TRUE(empty_combo.focusable);
    const ComboSelect combo({"x", "y"});
    EXPECT_EQ(combo.text, "x");
    EXPECT_EQ(combo.selected, 0);

    const Paginator pager;
    EXPECT_EQ(pager.pages(), 8);
    EXPECT_EQ(pager.page, 0);
    EXPECT_TRUE(pager.focusable);
    EXPECT_FLOAT_EQ(pager.frame.w, 360);
    // Page counts of zero or below are raised to one page.
    EXPECT_EQ(Paginator(0).pages(), 1);
    EXPECT_EQ(Paginator(-3).pages(), 1);
}

// columns_count() treats any stored columns value below 2 as one column and passes larger values
// through. One grid is reused and only its field changes between cases.
TEST(ListDefaults, GridColumnsBelowTwoMeanOne) {
    GridView grid;
    for (const auto& [columns, expected] :
         std::vector<std::pair<int, int>>{{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {7, 7}}) {
        grid.columns = columns;
        EXPECT_EQ(grid.columns_count(), expected) << columns;
    }
}

// ---------------------------------------------------------------------------------------
// Selection

TEST(ListSelect, ClampsAndReportsOnlyMoves) {
    // items is the list size, start the selected value set directly, index the argument to
    // select(), expected the resulting selection, and reported whether on_change and on_select
    // fire.
    struct Case {
        int items;
        int start;
        int index;
        int expected;
        bool reported;
    };
    // Worked rows: 5 of 3 items clamps to the last index, 2. Any negative index clears to -1.
    // Selecting the current value, or any index in an empty list, reports nothing. The int minimum
    // and maximum check that the clamping does not overflow.
    const Case cases[] = {
        {3, 0, 1, 1, true},
        {3, 0, 5, 2, true},
        {3, 1, -7, -1, true},
        {3, -1, -1, -1, false},
        {3, 2, 2, 2, false},
        {0, -1, 5, -1, false},
        {0, -1, 0, -1, false},
        {3, 0, std::numeric_limits<int>::min(), -1, true},
        {3, 0, std::numeric_limits<int>::max(), 2, true},
    };
    // Each case uses a fresh list. The log records order, so "CS2" means on_change ran before
    // on_select(2).
    for (const Case& c : cases) {
        ListBox list(numbered(c.items));
        list.selected = c.start;
        std::string log;
        list.on_change = [&](Widget&) { log += "C"; };
        list.on_select = [&](int i) { log += "S" + std::to_string(i); };
        list.select(c.index);
        EXPECT_EQ(list.selected, c.expected) << c.items << " items, select " << c.index;
        EXPECT_EQ(log, c.reported ? "CS" + std::to_string(c.expected) : "")
            << c.items << " items, select " << c.index;
    }
}

// selected_item() gives "" both when the selection is cleared and when the stored index has run
// past the end of a shrunken item vector.
TEST(ListSelect, SelectedItemIsEmptyWithoutAValidSelection) {
    ListBox list({"a", "b"});
    EXPECT_EQ(list.selected_item(), "a");
    list.select(-1);
    EXPECT_EQ(list.selected_item(), "");
    list.select(1);
    list.items.pop_back();  // the selection now names no item
    EXPECT_EQ(list.selected_item(), "");
}

// A list owned only by its parent, whose on_change removes it from that parent: the rest of
// the call (on_select, then on_open for a double click) still runs on a live list.
TEST(ListSelect, CallbacksMayDropTheLastOwner) {
    // The parent holds the only lasting shared_ptr to each list; the weak_ptr returned by
    // owned_list keeps nothing alive.
    const auto holder = std::make_shared<Widget>();
    std::string log;
    const auto owned_list = [&] {
        auto list = holder->emplace<ListBox>(numbered(5));
        // Copies frame into bounds because these events go straight to the list with no scene
        // frame run, and the press position is measured from that box.
        list->bounds = list->frame;
        // The parent is captured as a raw pointer, so removing the list drops its last owner while
        // select() or event() is still running on it.
        list->on_change = [&log, parent = holder.get()](Widget& w) {
            log += 'C';
            parent->remove(w.shared_from_this());
        };
        list->on_select = [&log](int i) { log += "S" + std::to_string(i); };
        list->on_open = [&log](int i) { log += "O" + std::to_string(i); };
        return std::weak_ptr<ListBox>(list);
    };

    std::weak_ptr<ListBox> watch = owned_list();
    // The shared_ptr from lock() is a temporary that dies at the end of this statement, so only
    // the raw pointer and the parent remain.
    ListBox* list = watch.lock().get();  // from here on the parent is the only owner
    list->select(3);
    EXPECT_EQ(log, "CS3");
    EXPECT_TRUE(watch.expired());

    log.clear();
    watch = owned_list();
    // y = 5 + 68 + 10 = 83, and (83 - 5) / 34 = 2.3, so the press lands on item 2. The expected
    // "O2" shows the list treats this press as a double click, opening after it selects.
    Event twice = pointer_event(Event::Kind::press, {60, 5 + 34 * 2 + 10}, 2);
    list = watch.lock().get();
    // The event must still be marked handled, with on_select and on_open both run, even though
    // on_change already removed the list's last owner.
    list->event(twice);
    EXPECT_TRUE(twice.handled);
    EXPECT_EQ(log, "CS2O2");
    EXPECT_TRUE(watch.expired());
}

// ---------------------------------------------------------------------------------------
// Keys

TEST(ListKeys, NavigationTable) {
    // A 180-high list of 34-high cells pages by 5 rows; a 180-high grid of 72-high tiles by 2.
    struct Case {
        const char* what;
        int items;
        int columns;  // 0: a plain ListBox
        int start;
        int key;
        int expected;
    };
    // For the grid, a page is 2 rows of 3 tiles, 6 indices: page down 0 to 6 and page up 7 to 1.
    // Page up from 4 would reach -2 and stops at 0. From no selection, up and down both land on 0.
    // A stale 40 clamps to 9.
    const Case cases[] = {
        {"down", 10, 0, 0, keys::down, 1},
        {"right", 10, 0, 0, keys::right, 1},
        {"up", 10, 0, 4, keys::up, 3},
        {"left", 10, 0, 4, keys::left, 3},
        {"up stops on the first item", 10, 0, 0, keys::up, 0},
        {"left stops on the first item", 10, 0, 0, keys::left, 0},
        {"page up stops on the first item", 10, 0, 3, keys::page_up, 0},
        {"page up", 10, 0, 7, keys::page_up, 2},
        {"page down", 10, 0, 0, keys::page_down, 5},
        {"page down stops on the last item", 10, 0, 7, keys::page_down, 9},
        {"down stops on the last item", 10, 0, 9, keys::down, 9},
        {"home", 10, 0, 6, keys::home, 0},
        {"end", 10, 0, 2, keys::end, 9},
        {"down from no selection", 10, 0, -1, keys::down, 0},
        {"up from no selection", 10, 0, -1, keys::up, 0},
        {"down from a stale index", 10, 0, 40, keys::down, 9},
        {"empty list down", 0, 0, -1, keys::down, -1},
        {"empty list end", 0, 0, -1, keys::end, -1},
        {"empty list home", 0, 0, -1, keys::home, -1},
        {"grid down moves a row", 10, 3, 0, keys::down, 3},
        {"grid right", 10, 3, 2, keys::right, 3},
        {"grid up near the top", 10, 3, 1, keys::up, 0},
        {"grid down near the end", 10, 3, 8, keys::down, 9},
        {"grid page down", 10, 3, 0, keys::page_down, 6},
        {"grid page up", 10, 3, 7, keys::page_up, 1},
        {"grid page up near the top", 10, 3, 4, keys::page_up, 0},
    };
    // GridView is held through a ListBox pointer, and the same event() path serves both. Every
    // listed key is marked handled, even when the selection cannot move or the list is empty.
    for (const Case& c : cases) {
        std::unique_ptr<ListBox> list;
        if (c.columns > 0)
            list = std::make_unique<GridView>(numbered(c.items), c.columns);
        else
            list = std::make_unique<ListBox>(numbered(c.items));
        list->selected = c.start;
        Event e = key_event(c.key);
        list->event(e);
        EXPECT_EQ(list->selected, c.expected) << c.what;
        EXPECT_TRUE(e.handled) << c.what;
    }
}

// Zero, negative, NaN and vanishingly small heights must still page to a clamped index and leave
// scroll() finite after a huge request.
TEST(ListKeys, TinyOrBrokenCellHeightsStillPageSafely) {
    for (const float height : {0.0f, -4.0f, std::nanf(""), 1e-30f}) {
        ListBox list(numbered(100));
        list.item_height = height;
        Event e = key_event(keys::page_down);
        list.event(e);
        EXPECT_EQ(list.selected, 99) << height;  // rows count as 1 high: a page is 180 rows
        list.scroll(1e9f);
        EXPECT_TRUE(std::isfinite(list.scroll())) << height;
    }
}

// Enter calls on_open only while the selection names an item, but the key is still consumed with
// no selection.
TEST(ListKeys, EnterOpensTheSelectedItemOnly) {
    ListBox list({"a", "b", "c"});
    std::vector<int> opened;
    list.on_open = [&](int i) { opened.push_back(i); };
    list.select(2);
    Event enter = key_event(keys::enter);
    list.event(enter);
    EXPECT_TRUE(enter.handled);

    list.select(-1);
    Event none = key_event(keys::enter);
    list.event(none);
    EXPECT_TRUE(none.handled);

    // Writing the field directly skips select(), so the index can point past the three items;
    // Enter must not open it.
    list.selected = 7;  // stale after the items shrank
    Event stale = key_event(keys::enter);
    list.event(stale);
    EXPECT_EQ(opened, std::vector<int>{2});
}

// Keys outside the navigation set, including code 0 and a plain letter code, stay unhandled. A
// text event does not move the selection either, so there is no type-to-find.
TEST(ListKeys, OtherKeysAndEventsAreLeftAlone) {
    ListBox list({"a", "b"});
    for (const int code : {0, keys::escape, keys::tab, keys::space, 65}) {
        Event e = key_event(code);
        list.event(e);
        EXPECT_FALSE(e.handled) << code;
    }
    Event text = text_event("b");
    list.event(text);
    EXPECT_FALSE(text.handled);
    EXPECT_EQ(list.selected, 0);
}

// ---------------------------------------------------------------------------------------
// Scrolling

TEST(ListScroll, ClampsToTheContent) {
    // 10 cells of 34 in a 180-high frame with an inset of 5: content 350, max 170.
    ListBox list(numbered(10));
    EXPECT_FLOAT_EQ(list.max_scroll(), 170);
    struct Case {
        float in;
        float out;
    };
    // A negative, NaN, infinite or negative-zero request gives 0, and anything above max_scroll()
    // gives 170. The NaN case never stores a NaN offset.
    for (const Case c : {Case{50, 50}, Case{-5, 0}, Case{1e9f, 170}, Case{std::nanf(""), 0},
                         Case{INFINITY, 0}, Case{-INFINITY, 0}, Case{-0.0f, 0}}) {
        list.scroll(c.in);
        EXPECT_FLOAT_EQ(list.scroll(), c.out) << c.in;
    }

    GridView grid(numbered(10), 3);  // 4 rows of 72: 288 + 10 - 180
    EXPECT_FLOAT_EQ(grid.max_scroll(), 118);
    // One item needs 34 + 10 = 44 of content, less than the 180 frame, so max_scroll() is 0 and
    // any offset clamps to 0.
    ListBox few({"a"});
    few.scroll(30);
    EXPECT_FLOAT_EQ(few.scroll(), 0);
}

TEST(ListScroll, SelectionScrollsTheLeastDistance) {
    // On screen, item i spans 25 + 34i - s to 59 + 34i - s within a view of 25 to 195. Item 5
    // needs s = 34 to show its bottom edge, and item 9 needs 170. Item 4 is already visible at 34,
    // so scroll stays. Item 1's top needs s back at 34.
    ListBox list(numbered(10));  // 170 of view between the insets
    struct Step {
        int select;
        float scroll;
    };
    for (const Step s : {Step{5, 34}, Step{4, 34}, Step{9, 170}, Step{1, 34}, Step{0, 0}}) {
        list.select(s.select);
        EXPECT_FLOAT_EQ(list.scroll(), s.scroll) << s.select;
    }
    // A repeated select still brings the item back into view.
    list.scroll(170);
    list.select(0);
    EXPECT_FLOAT_EQ(list.scroll(), 0);
}

// Each wheel unit is one 34-high cell, and a negative delta scrolls down: -2 gives 68, -100 clamps
// to 170, and +1 moves back to 136. A NaN delta ends at 0, as scroll(NaN) does.
TEST(ListScroll, WheelMovesByCellsAndClamps) {
    ListBox list(numbered(10));
    Event e = wheel_event(-2);
    list.event(e);
    EXPECT_TRUE(e.handled);
    EXPECT_FLOAT_EQ(list.scroll(), 68);
    e.wheel = -100;
    list.event(e);
    EXPECT_FLOAT_EQ(list.scroll(), 170);
    e.wheel = 1;
    list.event(e);
    EXPECT_FLOAT_EQ(list.scroll(), 136);
    e.wheel = NAN;
    list.event(e);
    EXPECT_FLOAT_EQ(list.scroll(), 0);
}

// ---------------------------------------------------------------------------------------
// Pointer

TEST_F(ListScene, PressSelectsTheCellUnderThePointer) {
    // Running idle() before the clicks lets the scene lay out and paint the list, so pointer
    // events from the driver can find it.
    auto list = scene.root()->emplace<ListBox>(numbered(10));
    list->frame = {20, 20, 260, 180};
    std::vector<int> selects;
    list->on_select = [&](int i) { selects.push_back(i); };
    idle();

    // y = 20 + 5 + 68 + 10 = 103, and (103 - 25) / 34 = 2.3, so item 2 is selected. The same press
    // also gives the list focus.
    click({60, 20 + 5 + 34 * 2 + 10});
    EXPECT_EQ(list->selected, 2);
    EXPECT_EQ(scene.focus(), list);

    // With a 34 offset, y = 35 maps to (35 - 25 + 34) / 34 = 1.3, which is item 1. Only one
    // on_select per click is logged, so the release selects nothing.
    list->scroll(34);  // row 0 on screen is now item 1
    click({60, 20 + 5 + 10});
    EXPECT_EQ(list->selected, 1);
    EXPECT_EQ(selects, (std::vector<int>{2, 1}));
}

// y = 127 lies in row (127 - 25) / 34 = 3, past the last of two items. The press is consumed, but
// the selection and on_change are untouched.
TEST_F(ListScene, PressBelowTheItemsChangesNothing) {
    auto list = scene.root()->emplace<ListBox>(std::vector<std::string>{"a", "b"});
    list->frame = {20, 20, 260, 180};
    idle();
    int changes = 0;
    list->on_change = [&](Widget&) { ++changes; };
    Event e = pointer_event(Event::Kind::press, {60, 20 + 5 + 34 * 3});
    list->event(e);
    EXPECT_TRUE(e.handled);
    EXPECT_EQ(list->selected, 0);
    EXPECT_EQ(changes, 0);
}

// Each column is 295 / 3 = 98.3 wide. x 120 gives column 1, and y 87 gives row 1, so the tile is
// 4. x 300 gives (300 - 5) / 98.3 = 3, which is held to the last column, 2. x 2, left of the
// inset, lands in column 0 of row 1, tile 3. x 250 with y 159 gives row 2, column 2, tile 8.
TEST_F(ListScene, GridPressUsesColumnsAndLimitsTheLastColumn) {
    auto grid = scene.root()->emplace<GridView>(numbered(10), 3);
    grid->frame = {0, 0, 305, 180};  // inner width 295: columns start at 5, 103.3, 201.7
    idle();
    struct Case {
        Vec2 at;
        int expected;
    };
    for (const Case c : {Case{{120, 5 + 72 + 10}, 4}, Case{{300, 5 + 10}, 2},
                         Case{{2, 5 + 72 + 10}, 3}, Case{{250, 5 + 72 * 2 + 10}, 8}}) {
        Event e = pointer_event(Event::Kind::press, c.at);
        grid->event(e);
        EXPECT_EQ(grid->selected, c.expected) << c.at.x << "," << c.at.y;
    }
}

// y = 137 maps to item 3. The second click's press comes 0.25 s after the first and only adds O3:
// the already selected item is not reported again.
TEST_F(ListScene, DoubleClickSelectsThenOpens) {
    auto list = scene.root()->emplace<ListBox>(numbered(5));
    list->frame = {20, 20, 260, 180};
    std::string log;
    list->on_select = [&](int i) { log += "S" + std::to_string(i); };
    list->on_open = [&](int i) { log += "O" + std::to_string(i); };
    idle();
    const Vec2 at{60, 20 + 5 + 34 * 3 + 10};
    click(at);
    click(at, 0.2);  // the second press comes 0.25 s after the first
    EXPECT_EQ(log, "S3O3");
    EXPECT_EQ(list->selected, 3);
}

// ---------------------------------------------------------------------------------------
// Painting

TEST_F(ListScene, PaintsOnlyTheVisibleCellsInsideAClip) {
    // Scrolling by 34 * 250000 + 17 puts item 250000 half out of view at the top. Setting selected
    // directly avoids select() moving the scroll.
    auto list = scene.root()->emplace<ListBox>(numbered(1000000));
    list->frame = {20, 20, 260, 180};
    list->scroll(34.0f * 250000 + 17);  // half a cell into item 250000
    list->selected = 250001;
    idle();

    // 170 of view shows parts of 6 cells; one extra row is painted for the partial cell.
    EXPECT_EQ(painted_texts(), (std::vector<std::string>{"250000", "250001", "250002", "250003",
                                                         "250004", "250005", "250006"}));
    // Text x = 20 + 5 + 10. Its y is 20 + 5 - 17 + 10 = 18, above the view top of 25, so the clip
    // must hide the overhang.
    EXPECT_FLOAT_EQ(texts[0].at.x, 20 + 5 + 10);
    EXPECT_FLOAT_EQ(texts[0].at.y, 20 + 5 - 17 + 10);
    // texts[1] is item 250001, the selected one, drawn on the accent. Unselected items use
    // theme.text.
    EXPECT_EQ(texts[1].colour, scene.theme.text_on_accent);
    EXPECT_EQ(texts[2].colour, scene.theme.text);

    // The cells are drawn between a rounded clip of the inner area and its pop.
    int push = -1, pop = -1, fill = -1;
    // Looks for the clip push at the inner area (25, 25, 250, 170) with radius 6. Then it takes
    // the rounded rect at x 27 before the next pop as the selection fill, and that first pop.
    for (std::size_t i = 0; i < canvas.commands.size(); ++i) {
        const Command& c = canvas.commands[i];
        const int kind = static_cast<int>(c[slot::kind]);
        if (kind == command_kind::push_clip && c[slot::x] == 25 && c[slot::y] == 25) {
            push = static_cast<int>(i);
            EXPECT_FLOAT_EQ(c[slot::w], 250);
            EXPECT_FLOAT_EQ(c[slot::h], 170);
            EXPECT_FLOAT_EQ(c[slot::radius], 6);
        }
        if (kind == command_kind::rounded_rect && push >= 0 && pop < 0 && c[slot::x] == 27)
            fill = static_cast<int>(i);
        if (kind == command_kind::pop_clip && push >= 0 && pop < 0) pop = static_cast<int>(i);
    }
    ASSERT_GE(push, 0);
    ASSERT_GT(fill, push);
    ASSERT_GT(pop, fill);
    // The selected cell's top on screen is 25 + 34 - 17 = 42, and the fill starts 2 below it.
    EXPECT_FLOAT_EQ(canvas.commands[static_cast<std::size_t>(fill)][slot::y], 20 + 5 + 34 - 17 + 2);
}

// The 1000 offset is stored while 50 items fit it. After the resize, the content is 3 * 34 + 10 =
// 112, less than the frame, so painting brings scroll() back to 0.
TEST_F(ListScene, PaintCorrectsTheScrollAfterItemsShrink) {
    auto list = scene.root()->emplace<ListBox>(numbered(50));
    list->frame = {0, 0, 260, 180};
    list->scroll(1000);
    list->items.resize(3);
    idle();
    EXPECT_FLOAT_EQ(list->scroll(), 0);
    EXPECT_EQ(painted_texts(), (std::vector<std::string>{"0", "1", "2"}));
}

// The default grid holds six tiles of 305 / 3 wide. Tile 4 is column 1, row 1, so its fill starts
// at x 5 + 98.3 + 4 and y 5 + 72 + 4 = 81 with a margin of 4 each side. The other five tiles use
// the track colour.
TEST_F(ListScene, GridAndSidebarPaintTheirCells) {
    auto grid = scene.root()->emplace<GridView>();
    grid->frame = {0, 0, 305, 180};
    grid->selected = 4;
    auto side = scene.root()->emplace<Sidebar>();
    side->frame = {400, 0, 200, 200};
    idle();
    EXPECT_EQ(painted_texts(), (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "Overview",
                                                         "Components", "Settings"}));
    // The selected tile is filled with the accent, the others with the track colour.
    std::vector<Rect> accent_tiles;
    int track_tiles = 0, glass_at_sidebar = 0;
    for (const Command& c : canvas.commands) {
        const int kind = static_cast<int>(c[slot::kind]);
        if (kind == command_kind::rounded_rect && c[slot::radius] == 9) {
            if (colour_of(c) == scene.theme.accent)
                accent_tiles.push_back({c[slot::x], c[slot::y], c[slot::w], c[slot::h]});
            else if (colour_of(c) == scene.theme.track)
                ++track_tiles;
        }
        // Counts glass commands at the sidebar's x of 400. Since Sidebar defaults to glass off,
        // none are expected.
        if (kind == command_kind::glass && c[slot::x] == 400) ++glass_at_sidebar;
    }
    ASSERT_EQ(accent_tiles.size(), 1u);
    EXPECT_NEAR(accent_tiles[0].x, 5 + 295.0f / 3 + 4, 1e-3);  // second column, second row
    EXPECT_FLOAT_EQ(accent_tiles[0].y, 5 + 72 + 4);
    EXPECT_NEAR(accent_tiles[0].w, 295.0f / 3 - 8, 1e-3);
    EXPECT_EQ(track_tiles, 5);
    EXPECT_EQ(glass_at_sidebar, 0);
    EXPECT_EQ(texts[4].colour, scene.theme.text_on_accent);
}

// An inset that is not a number paints, and hit-tests, as no inset at all.
TEST_F(ListScene, NonFiniteInsetCountsAsNone) {
    // A non-finite inset acts as 0. The first text is at 20 + 10, the second row at 20 + 34 + 10.
    // A press at y 56 gives (56 - 20) / 34 = 1.06, item 1. select(0) resets each pass so the press
    // always makes a move.
    auto list = scene.root()->emplace<ListBox>(numbered(3));
    list->frame = {20, 20, 260, 180};
    for (const float inset : {NAN, INFINITY, -INFINITY}) {
        list->inset = inset;
        list->select(0);
        ASSERT_NO_THROW(idle()) << inset;
        EXPECT_EQ(painted_texts(), (std::vector<std::string>{"0", "1", "2"})) << inset;
        EXPECT_FLOAT_EQ(texts[0].at.x, 20 + 10) << inset;
        EXPECT_FLOAT_EQ(texts[1].at.y, 20 + 34 + 10) << inset;
        Event e = pointer_event(Event::Kind::press, {60, 20 + 34 + 2});
        list->event(e);
        EXPECT_EQ(list->selected, 1) << inset;
    }
}

// ---------------------------------------------------------------------------------------
// ComboSelect

TEST(ComboSelectValue, SelectClampsAndShowsTheItem) {
    // The cases run in order on one combo, so the second {2, 2} repeats the current index and
    // reports nothing. Unlike ListBox, out-of-range indices clamp into the items (-4 to 0, 99 to
    // 2) and never clear the selection while items exist.
    struct Case {
        int index;
        int expected;
        bool reported;
    };
    const Case cases[] = {{2, 2, true},  {2, 2, false}, {-4, 0, true},
                          {99, 2, true}, {1, 1, true},  {std::numeric_limits<int>::min(), 0, true}};
    ComboSelect combo({"alpha", "beta", "gamma"});
    int changes = 0;
    combo.on_change = [&](Widget&) { ++changes; };
    for (const Case& c : cases) {
        const int before = changes;
        combo.select(c.index);
        EXPECT_EQ(combo.selected, c.expected) << c.index;
        EXPECT_EQ(combo.value(), combo.items[static_cast<std::size_t>(c.expected)]) << c.index;
        EXPECT_EQ(combo.text, combo.value()) << c.index;
        EXPECT_EQ(changes - before, c.reported ? 1 : 0) << c.index;
    }

    // value() still returns the last item for a stale index, where ListBox::selected_item() would
    // give "". Only an empty item list gives "", and select() then sets -1 with empty text.
    combo.selected = 40;  // stale: the value still names an item
    EXPECT_EQ(combo.value(), "gamma");
    combo.items.clear();
    EXPECT_EQ(combo.value(), "");
    combo.select(1);
    EXPECT_EQ(combo.selected, -1);
    EXPECT_EQ(combo.text, "");
}

// A combo takes no typed text. Up moves 1 to 0 and then stays at 0, still consumed. Left is not
// handled here, although ListBox treats it as a move.
TEST(ComboSelectValue, TypingDoesNothingAndUpStopsOnTheFirstItem) {
    ComboSelect combo({"a", "b", "c"});
    combo.select(1);
    Event typed = text_event("zzz");
    combo.event(typed);
    EXPECT_FALSE(typed.handled);
    EXPECT_EQ(combo.value(), "b");

    for (const int expected : {0, 0}) {
        Event up = key_event(keys::up);
        combo.event(up);
        EXPECT_TRUE(up.handled);
        EXPECT_EQ(combo.selected, expected);
    }
    Event other = key_event(keys::left);
    combo.event(other);
    EXPECT_FALSE(other.handled);
}

// The click lands inside the combo's frame and opens one PopupMenu overlay. It sits 4 below the
// combo (y 50 + 36 + 4 = 90) at the same x and width, with one checkable entry per item and only
// the current choice checked. Focus moves to the menu.
TEST_F(ListScene, ComboOpensAFreshMenuJustBelowItself) {
    auto combo = scene.root()->emplace<ComboSelect>(std::vector<std::string>{"a", "b", "c"});
    combo->frame = {100, 50, 200, 36};
    combo->select(1);
    idle();

    click({150, 60});
    ASSERT_EQ(scene.overlays.size(), 1u);
    auto menu = std::dynamic_pointer_cast<PopupMenu>(scene.overlays.back().widget);
    ASSERT_TRUE(menu);
    EXPECT_FLOAT_EQ(menu->frame.x, 100);
    EXPECT_FLOAT_EQ(menu->frame.y, 50 + 36 + 4);
    EXPECT_FLOAT_EQ(menu->frame.w, 200);
    ASSERT_EQ(menu->items.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(menu->items[i].label, combo->items[i]);
        EXPECT_TRUE(menu->items[i].checkable);
        EXPECT_EQ(menu->items[i].checked, i == 1);
    }
    EXPECT_EQ(scene.focus(), menu);

    // Choosing entry 2 closes the overlay and writes the choice back, so the combo's value becomes
    // "c".
    menu->choose(2);
    EXPECT_TRUE(scene.overlays.empty());
    EXPECT_EQ(combo->value(), "c");

    // Every opening builds a new menu that shows the current choice.
    Event down = key_event(keys::down);
    // Down on a closed combo opens a new menu object rather than reusing the first, so its checks
    // follow the new choice.
    combo->event(down);
    EXPECT_TRUE(down.handled);
    ASSERT_EQ(scene.overlays.size(), 1u);
    auto second = std::dynamic_pointer_cast<PopupMenu>(scene.overlays.back().widget);
    EXPECT_NE(second, menu);
    EXPECT_TRUE(second->items[2].checked);
    EXPECT_FALSE(second->items[1].checked);
}

// The menu's hold on the combo does not keep it alive. Choosing after the combo is gone just
// closes the overlay.
TEST_F(ListScene, ComboMenuOutlivingTheComboIsHarmless) {
    auto combo = scene.root()->emplace<ComboSelect>(std::vector<std::string>{"a", "b"});
    idle();
    combo->open_menu();
    ASSERT_EQ(scene.overlays.size(), 1u);
    auto menu = std::dynamic_pointer_cast<PopupMenu>(scene.overlays.back().widget);
    std::weak_ptr<ComboSelect> watch = combo;
    scene.root()->remove(combo);
    combo.reset();
    EXPECT_TRUE(watch.expired());  // the menu does not keep the combo alive
    menu->choose(1);
    EXPECT_TRUE(scene.overlays.empty());
}

TEST_F(ListScene, ComboOpensNothingOutsideAScene) {
    // This combo is in no scene, so Enter is consumed but nothing can be opened.
    auto combo = std::make_shared<ComboSelect>(std::vector<std::string>{"a"});
    Event enter = key_event(keys::enter);
    combo->event(enter);
    EXPECT_TRUE(enter.handled);
    EXPECT_TRUE(scene.overlays.empty());

    // A disabled combo, still captured by an earlier press, opens nothing on release.
    auto other = scene.root()->emplace<ComboSelect>(std::vector<std::string>{"a"});
    other->frame = {0, 0, 200, 36};
    idle();
    // The press captures the combo, which is disabled before the release, so no menu appears.
    press({20, 10});
    other->enabled = false;
    release({20, 10});
    EXPECT_TRUE(scene.overlays.empty());
}

// The value text sits at x 22, 12 in from the frame, and y 21, 11 down. The second text is a fixed
// indicator string, drawn in text_disabled even while enabled. Disabling also turns the value to
// text_disabled.
TEST_F(ListScene, ComboPaintsValueAndChevron) {
    auto combo = scene.root()->emplace<ComboSelect>(std::vector<std::string>{"a", "long"});
    combo->frame = {10, 10, 200, 36};
    combo->select(1);
    idle();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "long");
    EXPECT_FLOAT_EQ(texts[0].at.x, 22);
    EXPECT_FLOAT_EQ(texts[0].at.y, 10 + 11);
    EXPECT_EQ(texts[1].text, "\xE2\x96\xBE");
    EXPECT_EQ(texts[1].colour, scene.theme.text_disabled);
    combo->enabled = false;
    idle();
    EXPECT_EQ(texts[0].colour, scene.theme.text_disabled);
}

// ---------------------------------------------------------------------------------------
// Paginator

TEST(PaginatorPages, KeysAndClampsTable) {
    // With three pages, left and right step by one and stop at the ends, and home and end jump to
    // pages 0 and 2. Keys that cannot move are still consumed. Up and down are left unhandled.
    // on_change fires only when the page actually moves.
    struct Case {
        const char* what;
        int start;
        int key;
        int expected;
        bool handled;
    };
    const Case cases[] = {
        {"right", 0, keys::right, 1, true},    {"right at the end", 2, keys::right, 2, true},
        {"left", 2, keys::left, 1, true},      {"left at the start", 0, keys::left, 0, true},
        {"home", 2, keys::home, 0, true},      {"end", 0, keys::end, 2, true},
        {"up ignored", 1, keys::up, 1, false}, {"down ignored", 1, keys::down, 1, false},
    };
    for (const Case& c : cases) {
        Paginator pager(3);
        pager.page = c.start;
        int changes = 0;
        pager.on_change = [&](Widget&) { ++changes; };
        Event e = key_event(c.key);
        pager.event(e);
        EXPECT_EQ(pager.page, c.expected) << c.what;
        EXPECT_EQ(e.handled, c.handled) << c.what;
        EXPECT_EQ(changes, c.expected != c.start ? 1 : 0) << c.what;
    }
}

// select() clamps into 0 to pages - 1; select(0) at page 0 reports nothing, giving 2 changes.
// pages(1) on page 4 pulls the page to 0 with one report, pages(-9) becomes 1, and growing to 10
// leaves page 0 without a report.
TEST(PaginatorPages, SelectAndPagesClamp) {
    Paginator pager(3);
    int changes = 0;
    pager.on_change = [&](Widget&) { ++changes; };
    pager.select(100);
    EXPECT_EQ(pager.page, 2);
    pager.select(-3);
    EXPECT_EQ(pager.page, 0);
    pager.select(0);
    EXPECT_EQ(changes, 2);

    Paginator five(5);
    five.select(4);
    int shrink_changes = 0;
    five.on_change = [&](Widget&) { ++shrink_changes; };
    five.pages(1);
    EXPECT_EQ(five.pages(), 1);
    EXPECT_EQ(five.page, 0);
    EXPECT_EQ(shrink_changes, 1);
    five.pages(-9);
    EXPECT_EQ(five.pages(), 1);
    five.pages(10);
    EXPECT_EQ(five.page, 0);
    EXPECT_EQ(shrink_changes, 1);
}

// The clicks run in order, each 1 s apart: 350 steps right to 1, and 330 and 321 to 2, where it
// stops. The middle at 180 does nothing, 39 steps left to 1, and 10 steps to 0 and then stays at
// 0.
TEST_F(ListScene, PaginatorClickZonesAndLabel) {
    auto pager = scene.root()->emplace<Paginator>(3);
    pager->frame = {0, 0, 360, 36};
    idle();
    struct Case {
        float x;
        int expected;
    };
    for (const Case c : {Case{350, 1}, Case{330, 2}, Case{321, 2}, Case{180, 2}, Case{39, 1},
                         Case{10, 0}, Case{10, 0}}) {
        click({c.x, 18});
        EXPECT_EQ(pager->page, c.expected) << c.x;
    }
    pager->select(1);
    idle();
    // The label shows page + 1 over the page count, between the two arrow strings.
    EXPECT_EQ(painted_texts(), (std::vector<std::string>{"\xE2\x80\xB9", "2 / 3", "\xE2\x80\xBA"}));
}

// `page` is a public field; any value stored in it is shown as page + 1 without overflow.
TEST_F(ListScene, PaginatorLabelShowsAnyStoredPage) {
    auto pager = scene.root()->emplace<Paginator>(3);
    struct Case {
        int page;
        const char* label;
    };
    for (const Case c :
         {Case{0, "1 / 3"}, Case{std::numeric_limits<int>::max(), "2147483648 / 3"}}) {
        pager->page = c.page;
        idle();
        EXPECT_NE(find_text(c.label), nullptr) << c.page;
    }
}

}  // namespace
