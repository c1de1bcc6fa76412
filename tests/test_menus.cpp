// Popup menus: rows, choosing, keyboard and pointer navigation, scrolling, submenus, the
// drop-down button and the scene's context-menu path.
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veltrin/ui/buttons.hpp"
#include "veltrin/ui/canvas.hpp"
#include "veltrin/ui/menus.hpp"
#include "veltrin/ui/panel.hpp"
#include "veltrin/ui/scene.hpp"

#include "test_support.hpp"

namespace {

using namespace veltrin::ui;
using namespace veltrin::ui::test_support;
using Kind = Event::Kind;

// Frames one second apart from time 1: never a double click. One frame first, so the scene
// knows its 800 x 600 viewport before menus open.
class MenuTest : public ::testing::Test, public SceneDriver {
  protected:
    MenuTest() { now = 0; }
    void SetUp() override { frame(); }

    void right_click(Vec2 p) {
        Input in = pointer_at(p);
        in.secondary_pressed = true;
        frame(in);
        in.secondary_pressed = false;
        in.secondary_released = true;
        frame(in);
    }
};

// Builds a menu from a pattern: 'i' command, 'd' disabled, '-' separator, 'c' check row.
std::shared_ptr<PopupMenu> menu_of(const std::string& pattern, int* runs = nullptr) {
    auto menu = std::make_shared<PopupMenu>();
    for (const char row : pattern) {
        const std::string label(1, row);
        const auto count = [runs] {
            if (runs != nullptr) ++*runs;
        };
        if (row == 'i') menu->item(label, count);
        if (row == 'd') menu->disabled(label);
        if (row == '-') menu->separator();
        if (row == 'c') menu->checked(label, false, count);
    }
    return menu;
}

// --- Rows and choosing -------------------------------------------------------------------

TEST(PopupMenu, ChooseRunsOnlyEnabledCommandRows) {
    int runs = 0;
    const auto menu = menu_of("di-c", &runs);
    int changes = 0;
    menu->on_change = [&](Widget&) { ++changes; };

    for (const int blocked : {0, 2, -1, 4, 1000})
        menu->choose(blocked);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(changes, 0);

    menu->choose(1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(menu->active, 1);

    menu->choose(3);
    EXPECT_TRUE(menu->items[3].checked);
    menu->choose(3);
    EXPECT_FALSE(menu->items[3].checked);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(changes, 3);
}

TEST(PopupMenu, HeightFollowsTheRowsUpToTheLimit) {
    PopupMenu menu;
    EXPECT_FLOAT_EQ(menu.frame.h, 44);
    menu.resize_menu();
    EXPECT_FLOAT_EQ(menu.frame.h, 12);
    menu.item("a", nullptr);
    menu.separator();
    menu.item("b", nullptr);
    EXPECT_FLOAT_EQ(menu.frame.h, 12 + 34 + 10 + 34);
    for (int k = 0; k < 17; ++k)
        menu.item("more", nullptr);
    EXPECT_FLOAT_EQ(menu.content_height(), 12 + 19 * 34 + 10);
    EXPECT_FLOAT_EQ(menu.frame.h, 420);
    EXPECT_FLOAT_EQ(menu.frame.w, 240);
}

TEST(PopupMenu, FirstSelectableRowIsHighlightedOnlyWhileNoneIs) {
    const auto menu = menu_of("-di");
    EXPECT_EQ(menu->active, 2);
    menu->item("later", nullptr);
    EXPECT_EQ(menu->active, 2);

    const auto inert = menu_of("-d-");
    EXPECT_EQ(inert->active, -1);
    Event enter = key_event(keys::enter);
    inert->event(enter);
    EXPECT_TRUE(enter.handled);
    EXPECT_EQ(inert->active, -1);
}

TEST(PopupMenu, SubmenuBindingAndItsRefusals) {
    const auto menu = menu_of("i");
    const auto child = menu_of("i");
    menu->submenu("more", child);
    ASSERT_EQ(menu->items.size(), 2u);
    EXPECT_EQ(menu->items.back().submenu, child);
    EXPECT_EQ(menu->items.back().label, "more");
    EXPECT_TRUE(menu->items.back().enabled);

    for (const auto& bad : {std::shared_ptr<PopupMenu>{}, menu}) {
        try {
            menu->submenu("bad", bad);
            ADD_FAILURE() << "submenu accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Invalid submenu");
        }
    }
    EXPECT_EQ(menu->items.size(), 2u);
    EXPECT_FLOAT_EQ(menu->frame.h, 12 + 2 * 34);
}

// --- Keyboard ----------------------------------------------------------------------------

TEST(PopupMenu, ArrowKeysSkipSeparatorsAndDisabledRowsAndWrap) {
    struct Case {
        const char* rows;
        int active;
        int key;
        int expected;
    };
    const Case cases[] = {
        {"di-c", 3, keys::up, 1},               // over the separator
        {"i-dc", 0, keys::down, 3},             // over a separator and a disabled row
        {"i-dc", 3, keys::down, 0},             // wraps to the first selectable row
        {"i-dc", 0, keys::up, 3},               // wraps backwards
        {"iii", -1, keys::down, 0},             // no highlight: Down lands on the first row
        {"iii", -1, keys::up, 2},               // no highlight: Up lands on the last row
        {"ii", -1, keys::up, 1},                //
        {"iid-", -1, keys::up, 1},              // ... or the last selectable row
        {"i", -1, keys::up, 0},                 // a single row
        {"iii", 7, keys::down, 0},              // a stale highlight counts as none
        {"iii", 7, keys::up, 2},                //
        {"iii", -9, keys::up, 2},               // far below -1: still a row, never a negative index
        {"iid", -2147483647 - 1, keys::up, 1},  //
        {"-d-", -1, keys::down, -1},            // nothing selectable: nothing moves
        {"", -1, keys::up, -1},                 // empty menu
        {"idi", 1, keys::left, 1},              // not a menu key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rows) + " from " + std::to_string(c.active) + " key " +
                     std::to_string(c.key));
        const auto menu = menu_of(c.rows);
        menu->active = c.active;
        Event e = key_event(c.key);
        menu->event(e);
        EXPECT_EQ(e.handled, c.key == keys::up || c.key == keys::down);
        EXPECT_EQ(menu->active, c.expected);
    }
}

TEST(PopupMenu, KeysChooseTheHighlightedRow) {
    for (const int k : {keys::enter, keys::space, keys::right}) {
        int runs = 0;
        const auto menu = menu_of("ii", &runs);
        menu->active = 1;
        Event e = key_event(k);
        menu->event(e);
        EXPECT_TRUE(e.handled);
        EXPECT_EQ(runs, 1) << k;
    }
    Event escape = key_event(keys::escape);
    PopupMenu menu;
    menu.event(escape);
    EXPECT_FALSE(escape.handled);  // left to the scene, which closes the menu
}

TEST(PopupMenu, KeyboardKeepsTheHighlightInView) {
    const auto menu = menu_of(std::string(20, 'i'));  // 692 of content in 420
    for (int k = 0; k < 11; ++k)
        menu->move_active(1);
    EXPECT_EQ(menu->active, 11);
    EXPECT_FLOAT_EQ(menu->scroll, 0);  // rows 0..11 fit in the 408 between the margins
    menu->move_active(1);
    EXPECT_FLOAT_EQ(menu->scroll, 12 * 34 + 34 - 408);
    menu->move_active(-1 * 12);
    EXPECT_EQ(menu->active, 0);
    EXPECT_FLOAT_EQ(menu->scroll, 0);
    menu->move_active(-1);  // wraps to the last row, scrolled to the bottom
    EXPECT_EQ(menu->active, 19);
    EXPECT_FLOAT_EQ(menu->scroll, 692 - 420);
}

// --- Pointer -----------------------------------------------------------------------------

TEST(PopupMenu, WheelScrollsWithinTheContent) {
    const auto menu = menu_of(std::string(20, 'i'));
    struct Case {
        float wheel;
        float scroll;
    };
    for (const Case c :
         {Case{-1, 34}, Case{-100, 272}, Case{1, 238}, Case{100, 0}, Case{std::nanf(""), 0}}) {
        Event e = wheel_event(c.wheel);
        menu->event(e);
        EXPECT_TRUE(e.handled);
        EXPECT_FLOAT_EQ(menu->scroll, c.scroll) << c.wheel;
    }
}

TEST(PopupMenu, PointerHighlightsAndChoosesRows) {
    int runs = 0;
    const auto menu = menu_of("i-di", &runs);
    menu->bounds = {100, 100, 240, menu->frame.h};
    const float top = 106;  // rows: 106..140, separator 140..150, 150..184, 184..218

    struct Case {
        Kind kind;
        float y;
        bool handled;
        int active;
        int runs;
    };
    const Case cases[] = {
        {Kind::move, 190, true, 3, 0},     // command row highlighted
        {Kind::move, 145, true, 3, 0},     // separator: highlight stays
        {Kind::move, 160, true, 3, 0},     // disabled row: highlight stays
        {Kind::move, 103, true, 3, 0},     // top margin
        {Kind::release, 160, true, 3, 0},  // disabled row blocked
        {Kind::release, top, true, 0, 1},  // first pixel of the first row
        {Kind::move, 99, false, 0, 1},     // outside the menu
        {Kind::press, 120, false, 0, 1},   // the choice happens on release
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        Event e = pointer_event(c.kind, {150, c.y});
        menu->event(e);
        EXPECT_EQ(e.handled, c.handled);
        EXPECT_EQ(menu->active, c.active);
        EXPECT_EQ(runs, c.runs);
    }

    // Scrolled rows move up under the pointer.
    menu->scroll = 44;
    EXPECT_EQ(menu->row_at(top), 2);
}

TEST_F(MenuTest, PaintsTheHighlightAndSeparatorsAtTheirRows) {
    const auto menu = menu_of("i-i");
    menu->active = 2;
    menu->open(scene, {100, 100}, false);
    frame();
    const Rect b = menu->bounds;
    auto has_fill = [&](Rect r, Color colour) {
        for (const Command& c : canvas.commands) {
            if (c[slot::kind] == command_kind::rounded_rect && c[slot::x] == r.x &&
                c[slot::y] == r.y && c[slot::w] == r.w && c[slot::h] == r.h &&
                std::lround(c[slot::alpha] * 255) == static_cast<long>(colour >> 24))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(has_fill({b.x + 6, b.y + 6 + 44, 228, 34}, scene.theme.accent));
    EXPECT_FALSE(has_fill({b.x + 6, b.y + 6, 228, 34}, scene.theme.accent));
    EXPECT_TRUE(has_fill({b.x + 14, b.y + 6 + 34 + 4, 212, 1}, scene.theme.separator));

    // A menu too narrow for its row insets still paints.
    menu->frame.w = 10;
    EXPECT_NO_THROW(frame());
}

// --- In a scene ----------------------------------------------------------------------------

TEST_F(MenuTest, ChooseClosesTheMenuBeforeNotifyingAndRunningTheAction) {
    std::vector<std::string> log;
    const auto menu = std::make_shared<PopupMenu>();
    menu->item("go", [&] {
        log.push_back(shown(*menu) || menu->scene != nullptr ? "action while open" : "action");
    });
    menu->on_change = [&](Widget&) {
        log.push_back(shown(*menu) ? "change while open" : "change");
    };
    menu->open(scene, {300, 300}, false);
    EXPECT_EQ(scene.focus(), menu);

    key(keys::enter);
    EXPECT_EQ(log, (std::vector<std::string>{"change", "action"}));
    EXPECT_FALSE(shown(*menu));
}

TEST_F(MenuTest, ActionMayOpenAnotherMenu) {
    const auto second = menu_of("i");
    const auto first = std::make_shared<PopupMenu>();
    first->item("next", [&] { second->open(scene, {50, 50}, false); });
    first->open(scene, {300, 300}, false);
    key(keys::enter);
    ASSERT_EQ(scene.overlays.size(), 1u);
    EXPECT_EQ(scene.overlays.back().widget, second);
    EXPECT_EQ(scene.focus(), second);
}

TEST_F(MenuTest, SubmenuRowOpensTheSubmenuBesideTheMenu) {
    int runs = 0;
    const auto child = menu_of("i", &runs);
    const auto menu = menu_of("i");
    menu->submenu("more", child);
    int changes = 0;
    menu->on_change = [&](Widget&) { ++changes; };

    menu->choose(1);  // not in a scene: nothing to open, nothing chosen
    EXPECT_EQ(changes, 0);

    menu->open(scene, {100, 100}, false);
    menu->choose(1);
    ASSERT_EQ(scene.overlays.size(), 1u);  // the submenu replaced its parent
    EXPECT_EQ(scene.overlays.back().widget, child);
    EXPECT_FLOAT_EQ(child->frame.x, 100 + 240 - 8);
    EXPECT_FLOAT_EQ(child->frame.y, 106);
    EXPECT_EQ(scene.focus(), child);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(runs, 0);
    key(keys::enter);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(scene.overlays.empty());
}

TEST_F(MenuTest, OutsideClickDismissesTheMenuAndActivatesNothing) {
    const auto button = scene.root()->emplace<Button>("under");
    button->frame = {10, 10, 100, 36};
    int activations = 0;
    button->on_activate = [&](Widget&) { ++activations; };
    const auto menu = menu_of("i");
    frame();
    menu->open(scene, {300, 300}, false);
    click({20, 20});
    EXPECT_FALSE(shown(*menu));
    EXPECT_EQ(activations, 0);
}

TEST_F(MenuTest, ClickingARowInAFrameRunsIt) {
    int runs = 0;
    const auto menu = menu_of("-i", &runs);
    menu->open(scene, {300, 300}, false);
    click({350, 300 + 6 + 10 + 5});
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(shown(*menu));
}

// A secondary release over a button inside a panel opens the panel's context menu at the
// pointer; the keyboard then works the menu and focus returns afterwards.
TEST_F(MenuTest, SecondaryReleaseOpensTheNearestContextMenuAtThePointer) {
    const auto panel = scene.root()->emplace<Panel>("p");
    panel->frame = {50, 50, 400, 300};
    const auto button = panel->emplace<Button>("b");
    button->frame = {20, 20, 120, 36};
    int runs = 0;
    const auto menu = std::make_shared<ContextMenu>();
    menu->item("a", [&] { ++runs; });
    menu->item("b", [&] { runs += 10; });
    panel->context_menu = menu;
    frame();
    scene.focus(button);

    right_click({80, 80});
    ASSERT_TRUE(shown(*menu));
    EXPECT_FLOAT_EQ(menu->frame.x, 80);
    EXPECT_FLOAT_EQ(menu->frame.y, 80);
    EXPECT_EQ(scene.focus(), menu);

    key(keys::down);
    key(keys::enter);
    EXPECT_EQ(runs, 10);
    EXPECT_FALSE(shown(*menu));
    EXPECT_EQ(scene.focus(), button);

    right_click({440, 340});  // over the panel itself
    EXPECT_FLOAT_EQ(menu->frame.x, 440);
    EXPECT_FLOAT_EQ(menu->frame.y, 340);
    scene.close_top();
    // Near the corner the menu is pulled back inside the viewport.
    panel->frame = {0, 0, 800, 600};
    frame();
    right_click({790, 590});
    EXPECT_FLOAT_EQ(menu->frame.x, 800 - 240);
    EXPECT_FLOAT_EQ(menu->frame.y, 600 - (12 + 2 * 34));
}

TEST_F(MenuTest, DropDownOpensItsMenuBelowItself) {
    const auto drop = scene.root()->emplace<DropDownMenu>();
    EXPECT_EQ(drop->text, "Menu");
    drop->frame = {40, 60, 120, 36};
    drop->menu->item("x", nullptr);
    frame();

    click({50, 70});
    ASSERT_TRUE(shown(*drop->menu));
    EXPECT_FLOAT_EQ(drop->menu->frame.x, 40);
    EXPECT_FLOAT_EQ(drop->menu->frame.y, 60 + 36 + 4);
    EXPECT_EQ(scene.focus(), drop->menu);

    key(keys::escape);
    EXPECT_FALSE(shown(*drop->menu));
    EXPECT_EQ(scene.focus(), drop);
    for (const int k : {keys::enter, keys::space, keys::down}) {
        key(k);
        EXPECT_TRUE(shown(*drop->menu)) << k;
        scene.close_top();
    }
    key(keys::left);
    EXPECT_FALSE(shown(*drop->menu));

    // Without a scene the event is still consumed; disabled, it is left alone.
    DropDownMenu loose;
    Event e = key_event(keys::enter);
    loose.event(e);
    EXPECT_TRUE(e.handled);
    drop->enabled = false;
    Event off = pointer_event(Kind::release, {50, 70});
    drop->event(off);
    EXPECT_FALSE(off.handled);
    EXPECT_FALSE(shown(*drop->menu));
}

// --- Actions that tear down their surroundings --------------------------------------------

// The drop-down owns the menu; its action removes the drop-down and drops the last pointer
// to it, which destroys the menu's owner while the menu is still handling the click.
TEST_F(MenuTest, ActionThatDestroysTheMenuOwnerRunsSafely) {
    auto drop = scene.root()->emplace<DropDownMenu>("File");
    drop->frame = {10, 10, 120, 36};
    std::weak_ptr<PopupMenu> weak_menu = drop->menu;
    std::string ran;
    drop->menu->item("Close", [&, label = std::string("closed by its own menu")] {
        scene.root()->remove(drop);
        drop.reset();
        ran = label;  // the action's own state is still intact
    });
    frame();
    click({20, 20});
    ASSERT_FALSE(scene.overlays.empty());
    click({20, 10 + 36 + 4 + 6 + 10});
    EXPECT_EQ(ran, "closed by its own menu");
    EXPECT_EQ(drop, nullptr);
    EXPECT_TRUE(scene.overlays.empty());
    EXPECT_TRUE(weak_menu.expired());
    frame();
}

// A menu built for one opening is owned only by its overlay; choosing closes the overlay
// first, and the menu must outlive its own choose call.
TEST_F(MenuTest, OverlayOwnedMenuOutlivesItsOwnChoice) {
    std::vector<std::string> log;
    PopupMenu* raw = nullptr;
    std::weak_ptr<PopupMenu> weak;
    {
        auto menu = std::make_shared<PopupMenu>();
        menu->item("go", [&] { log.push_back("action"); });
        menu->on_change = [&](Widget& w) { log.push_back(w.class_name()); };
        menu->open(scene, {10, 10}, false);
        raw = menu.get();
        weak = menu;
    }
    raw->choose(0);
    EXPECT_EQ(log, (std::vector<std::string>{"PopupMenu", "action"}));
    EXPECT_TRUE(weak.expired());
}

// An action that rebuilds its own menu's rows must not pull the running action from
// under itself.
TEST_F(MenuTest, ActionMayRebuildItsOwnMenu) {
    const auto menu = std::make_shared<PopupMenu>();
    std::string seen;
    menu->item("rebuild", [&, tag = std::string("still here")] {
        menu->items.clear();
        menu->item("fresh", nullptr);
        seen = tag;
    });
    menu->open(scene, {10, 10}, false);
    menu->choose(0);
    EXPECT_EQ(seen, "still here");
    ASSERT_EQ(menu->items.size(), 1u);
    EXPECT_EQ(menu->items[0].label, "fresh");
}

TEST(PopupMenu, SecondaryClassesKeepTheirOwnKinds) {
    EXPECT_EQ(RightClickMenu().kind(), ControlKind::RightClickMenu);
    EXPECT_STREQ(ContextMenu().class_name(), "ContextMenu");
    EXPECT_EQ(DropDownMenu().kind(), ControlKind::DropDownMenu);
}

}  // namespace
