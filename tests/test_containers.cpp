// Containers: tabs, accordion, split pane, scroll pane (content, clamp, clipping, reveal,
// wheel and thumb), titled panels and bars.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veltrin/ui/buttons.hpp"
#include "veltrin/ui/canvas.hpp"
#include "veltrin/ui/containers.hpp"
#include "veltrin/ui/scene.hpp"

#include "test_support.hpp"

namespace {

using namespace veltrin::ui;
using namespace veltrin::ui::test_support;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Frames one second apart from time 1: never a double click.
class ContainerTest : public ::testing::Test, public SceneDriver {
  protected:
    ContainerTest() { now = 0; }

    // Rounded fills whose rectangle is exactly `r`.
    int fills_at(Rect r, Color colour) const {
        int n = 0;
        for (const Command& c : canvas.commands) {
            if (c[slot::kind] != command_kind::rounded_rect || c[slot::thickness] != 0) continue;
            const bool same_colour =
                std::lround(c[slot::alpha] * 255) == static_cast<long>((colour >> 24) & 0xFF) &&
                std::lround(c[slot::red] * 255) == static_cast<long>((colour >> 16) & 0xFF);
            n += same_colour && std::fabs(c[slot::x] - r.x) < 1e-3f &&
                 std::fabs(c[slot::y] - r.y) < 1e-3f && std::fabs(c[slot::w] - r.w) < 1e-3f &&
                 std::fabs(c[slot::h] - r.h) < 1e-3f;
        }
        return n;
    }
};

// --- Tabs --------------------------------------------------------------------------------

class TabsTest : public ContainerTest {
  protected:
    std::shared_ptr<Tabs> tabs = scene.root()->emplace<Tabs>();
    int changes = 0;

    std::vector<std::shared_ptr<TabPage>> pages(int n) {
        std::vector<std::shared_ptr<TabPage>> out;
        for (int k = 0; k < n; ++k)
            out.push_back(tabs->emplace<TabPage>("P" + std::to_string(k)));
        tabs->on_change = [this](Widget&) { ++changes; };
        return out;
    }
};

TEST_F(TabsTest, OnlyTheSelectedPageIsVisible) {
    const auto p = pages(2);
    frame();
    EXPECT_TRUE(p[0]->visible);
    EXPECT_FALSE(p[1]->visible);

    tabs->select(1);
    EXPECT_FALSE(p[0]->visible);
    EXPECT_TRUE(p[1]->visible);
    EXPECT_EQ(changes, 1);
    tabs->select(1);
    EXPECT_EQ(changes, 1);

    // A page added later stays hidden until selected: the layout re-asserts visibility.
    const auto late = tabs->emplace<TabPage>("late");
    frame();
    EXPECT_FALSE(late->visible);
    EXPECT_TRUE(p[1]->visible);
}

TEST_F(TabsTest, SelectClampsToThePages) {
    struct Case {
        int pages;
        int index;
        int expected;
    };
    for (const Case c :
         {Case{0, 5, 0}, Case{0, -2, 0}, Case{3, -4, 0}, Case{3, 9, 2}, Case{3, 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.pages) + " pages, select " + std::to_string(c.index));
        tabs->clear();
        pages(c.pages);
        tabs->select(c.index);
        EXPECT_EQ(tabs->selected, c.expected);
    }
}

TEST_F(TabsTest, LayoutClampsAStaleSelectionAndFillsTheAreaBelowTheStrip) {
    tabs->frame = {0, 0, 300, 200};
    const auto p = pages(2);
    tabs->selected = 7;
    frame();
    EXPECT_EQ(tabs->selected, 1);
    EXPECT_EQ(changes, 1);
    for (const auto& page : p)
        expect_rect(page->frame, {0, 48, 300, 152});

    tabs->frame.h = 30;  // shorter than the strip: pages get no height, not a negative one
    frame();
    EXPECT_FLOAT_EQ(p[0]->frame.h, 0);
}

TEST_F(TabsTest, ClickOnTheStripSelectsTheTabUnderThePointer) {
    tabs->frame = {10, 10, 300, 200};
    const auto p = pages(3);
    frame();
    click({160, 30});  // tab width 100: x 160 is in the second tab
    EXPECT_EQ(tabs->selected, 1);
    click({309, 55});  // the last pixel column, below the strip: not a tab click
    EXPECT_EQ(tabs->selected, 1);
    click({309, 20});
    EXPECT_EQ(tabs->selected, 2);
    EXPECT_TRUE(p[2]->visible);
    EXPECT_EQ(changes, 2);
}

TEST_F(TabsTest, ArrowKeysStepThroughTabsWithoutWrapping) {
    pages(2);
    frame();
    scene.focus(tabs);
    key(keys::left);
    EXPECT_EQ(tabs->selected, 0);
    EXPECT_EQ(changes, 0);
    key(keys::right);
    key(keys::right);
    EXPECT_EQ(tabs->selected, 1);
    EXPECT_EQ(changes, 1);
}

// `selected` is a public field: an arrow key must step from any value it holds without
// overflowing, landing on a page.
TEST_F(TabsTest, ArrowKeysFromAnOutOfRangeSelectionLandOnAPage) {
    const auto p = pages(3);
    struct Case {
        std::int32_t selected;
        int key;
        int expected;
    };
    const std::int32_t top = std::numeric_limits<std::int32_t>::max();
    const std::int32_t bottom = std::numeric_limits<std::int32_t>::min();
    for (const Case c :
         {Case{top, keys::right, 2}, Case{top, keys::left, 2}, Case{bottom, keys::left, 0},
          Case{bottom, keys::right, 0}, Case{-5, keys::right, 0}}) {
        SCOPED_TRACE(std::to_string(c.selected) + " key " + std::to_string(c.key));
        tabs->selected = c.selected;
        EXPECT_TRUE(send(*tabs, key_event(c.key)));
        EXPECT_EQ(tabs->selected, c.expected);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(p[static_cast<std::size_t>(k)]->visible, k == c.expected);
    }
}

TEST_F(TabsTest, PaintsTheHighlightBehindTheSelectedTab) {
    tabs->frame = {20, 30, 300, 200};
    pages(3);
    tabs->select(2);
    frame();
    EXPECT_EQ(fills_at({20 + 200 + 4, 34, 92, 32}, scene.theme.accent), 1);
    EXPECT_EQ(fills_at({20 + 4, 34, 92, 32}, scene.theme.accent), 0);
}

// --- Accordion ---------------------------------------------------------------------------

TEST_F(ContainerTest, AccordionCollapsesToItsHeaderAndRestoresItsHeight) {
    const auto acc = scene.root()->emplace<Accordion>();
    int changes = 0;
    acc->on_change = [&](Widget&) { ++changes; };

    acc->expanded(false);
    EXPECT_FALSE(acc->children_active());
    EXPECT_FLOAT_EQ(acc->frame.h, 40);
    acc->expanded(true);
    EXPECT_FLOAT_EQ(acc->frame.h, 180);
    EXPECT_EQ(changes, 2);
    acc->expanded(true);
    EXPECT_EQ(changes, 2);

    // The height saved is the one at the moment of collapsing, not the constructed one.
    acc->frame.h = 260;
    acc->expanded(false);
    EXPECT_FLOAT_EQ(acc->expanded_height, 260);
    acc->expanded(true);
    EXPECT_FLOAT_EQ(acc->frame.h, 260);
}

TEST_F(ContainerTest, CollapsedAccordionHidesItsChildrenFromHitAndPaint) {
    const auto acc = scene.root()->emplace<Accordion>();
    acc->frame = {0, 0, 320, 180};
    const auto button = acc->emplace<Button>("inside");
    button->frame = {10, 100, 100, 36};
    frame();
    EXPECT_EQ(scene.root()->hit({20, 110}), button);

    click({50, 20});  // header
    EXPECT_FALSE(acc->expanded());
    EXPECT_FLOAT_EQ(acc->frame.h, 40);
    EXPECT_EQ(scene.root()->hit({20, 110}), scene.root());  // below the collapsed accordion
    EXPECT_EQ(scene.root()->hit({20, 20}), acc);

    scene.focus(acc);
    key(keys::space);
    EXPECT_TRUE(acc->expanded());
    EXPECT_FLOAT_EQ(acc->frame.h, 180);
    key(keys::enter);
    EXPECT_FALSE(acc->expanded());
}

// --- SplitPane ---------------------------------------------------------------------------

TEST_F(ContainerTest, SplitPaneDividesItsSizeAtTheRatio) {
    struct Case {
        bool vertical;
        float ratio;
        Rect first;
        Rect second;
    };
    const Case cases[] = {
        {false, 0.25f, {0, 0, 96, 200}, {104, 0, 296, 200}},
        {true, 0.5f, {0, 0, 400, 96}, {0, 104, 400, 96}},
        {false, 0, {0, 0, 0, 200}, {8, 0, 392, 200}},
        {false, 1, {0, 0, 396, 200}, {404, 0, 0, 200}},
    };
    const auto split = scene.root()->emplace<SplitPane>();
    const auto a = split->emplace<Panel>("a");
    const auto b = split->emplace<Panel>("b");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ratio) + (c.vertical ? " stacked" : " side by side"));
        split->vertical = c.vertical;
        split->ratio(c.ratio);
        frame();
        expect_rect(a->frame, c.first);
        expect_rect(b->frame, c.second);
    }
}

TEST_F(ContainerTest, SplitRatioIsClampedAndNonFiniteBecomesZero) {
    SplitPane split;
    int changes = 0;
    split.on_change = [&](Widget&) { ++changes; };
    struct Case {
        float in;
        float stored;
    };
    for (const Case c :
         {Case{2, 1}, Case{kNaN, 0}, Case{0.3f, 0.3f}, Case{kInf, 0}, Case{-1, 0}, Case{0, 0}}) {
        split.ratio(c.in);
        EXPECT_FLOAT_EQ(split.ratio(), c.stored) << c.in;
    }
    EXPECT_EQ(changes, 4);  // the last two store 0 again
}

TEST_F(ContainerTest, DraggingTheDividerMovesTheRatio) {
    const auto split = scene.root()->emplace<SplitPane>();
    split->emplace<Panel>("a");
    split->emplace<Panel>("b");
    frame();
    EXPECT_EQ(scene.root()->hit({203, 100}), split);  // the divider belongs to the pane

    press({203, 100});
    EXPECT_TRUE(split->dragging);
    drag({100, 100});
    EXPECT_FLOAT_EQ(split->ratio(), 0.25f);
    drag({-50, 100});
    EXPECT_FLOAT_EQ(split->ratio(), 0);
    release({-50, 100});
    EXPECT_FALSE(split->dragging);
}

// A press on a pane's child (or the empty pane area) bubbles up to the split pane; it
// must not start a divider drag, or the next move would jump the divider to the pointer.
TEST_F(ContainerTest, PressAwayFromTheDividerDoesNotDragIt) {
    const auto split = scene.root()->emplace<SplitPane>();
    const auto left = split->emplace<Panel>("a");
    split->emplace<Panel>("b");
    const auto button = left->emplace<Button>("ok");
    button->frame = {10, 10, 100, 36};
    frame();
    for (const Vec2 at : {Vec2{20, 20}, Vec2{300, 150}}) {
        press(at);
        drag({60, 30});
        release({60, 30});
        EXPECT_FLOAT_EQ(split->ratio(), 0.5f);
        EXPECT_FALSE(split->dragging);
    }
}

// --- ScrollPane --------------------------------------------------------------------------

// A 260 x 120 pane at (10, 10) holding ten 36-high buttons in a column: the content is
// 10 + 10 x 36 + 9 x 10 + 10 = 470 high, so the pane scrolls by up to 350.
class ScrollTest : public ContainerTest {
  protected:
    std::shared_ptr<ScrollPane> pane = scene.root()->emplace<ScrollPane>();
    std::vector<std::shared_ptr<Button>> buttons;
    int changes = 0;

    void SetUp() override {
        pane->frame = {10, 10, 260, 120};
        pane->arrangement = Panel::Arrangement::column;
        for (int k = 0; k < 10; ++k)
            buttons.push_back(pane->emplace<Button>(std::to_string(k)));
        pane->on_change = [this](Widget&) { ++changes; };
        frame();
    }
};

TEST_F(ScrollTest, ContentHeightAndClamp) {
    EXPECT_FLOAT_EQ(pane->content_height, 470);
    EXPECT_FLOAT_EQ(pane->max_scroll(), 350);

    struct Case {
        float in;
        float stored;
    };
    for (const Case c :
         {Case{100000, 350}, Case{-5, 0}, Case{120, 120}, Case{kNaN, 0}, Case{-kInf, 0}}) {
        pane->scroll(c.in);
        EXPECT_FLOAT_EQ(pane->scroll(), c.stored) << c.in;
    }
    EXPECT_EQ(changes, 4);

    // Content that shrinks pulls the scroll back on the next layout.
    pane->scroll(350);
    for (int k = 5; k < 10; ++k)
        buttons[static_cast<std::size_t>(k)]->visible = false;
    frame();
    EXPECT_FLOAT_EQ(pane->content_height, 10 + 5 * 36 + 4 * 10 + 10);
    EXPECT_FLOAT_EQ(pane->scroll(), pane->max_scroll());
}

TEST_F(ScrollTest, ScrolledChildIsClippedAndCannotBeHitOutsideThePane) {
    pane->scroll(100000);
    frame();
    EXPECT_LT(buttons[0]->clip.h, 36);
    EXPECT_FLOAT_EQ(buttons[0]->clip.h, 0);

    // Scrolled by 20, the first button's top 11 pixels lie above the children's clip.
    pane->scroll(20);
    frame();
    EXPECT_FLOAT_EQ(buttons[0]->bounds.y, 0);
    EXPECT_FLOAT_EQ(buttons[0]->clip.y, 11);
    EXPECT_FLOAT_EQ(buttons[0]->clip.h, 25);
    EXPECT_EQ(scene.root()->hit({30, 10.5f}), pane);  // inside the button's bounds, not its clip
    EXPECT_EQ(scene.root()->hit({30, 12}), buttons[0]);
}

TEST_F(ScrollTest, FocusScrollsTheFocusedWidgetIntoView) {
    scene.focus(buttons[9]);
    frame();
    EXPECT_GT(pane->scroll(), 0);
    EXPECT_FLOAT_EQ(pane->scroll(), 10 + 9 * 46 + 36 - 120);
    EXPECT_GE(buttons[9]->bounds.y, pane->bounds.y);
    EXPECT_LE(buttons[9]->bounds.y + 36, pane->bounds.y + 120);

    // Back up to the first button: its top aligns with the view's top.
    scene.focus(buttons[0]);
    EXPECT_FLOAT_EQ(pane->scroll(), 10);
    // Already fully visible: nothing moves.
    scene.focus(buttons[1]);
    EXPECT_FLOAT_EQ(pane->scroll(), 10);
}

TEST_F(ScrollTest, TabTraversalRevealsTheFocusInAFrame) {
    key(keys::tab, false, true);  // Shift+Tab with no focus: the last button
    EXPECT_EQ(scene.focus(), buttons[9]);
    EXPECT_FLOAT_EQ(pane->scroll(), 10 + 9 * 46 + 36 - 120);
    key(keys::tab);  // wraps to the first
    EXPECT_EQ(scene.focus(), buttons[0]);
    EXPECT_FLOAT_EQ(pane->scroll(), 10);
}

TEST_F(ScrollTest, RevealCountsNestedContainersAndIgnoresStrangers) {
    // A panel lower in the content holding a button 30 below the panel's top.
    const auto group = pane->emplace<Panel>("group");
    group->frame.h = 100;
    const auto deep = group->emplace<Button>("deep");
    deep->frame = {0, 30, 100, 36};
    frame();
    const float group_top = 10 + 10 * 46;
    pane->reveal(*deep);
    EXPECT_FLOAT_EQ(pane->scroll(), group_top + 30 + 36 - 120);

    const int before = changes;
    const Button stranger("x");
    pane->reveal(stranger);
    pane->reveal(*pane);
    EXPECT_EQ(changes, before);
}

TEST_F(ScrollTest, WheelScrollsByStepsWithinTheContent) {
    const Vec2 over{50, 50};  // over a button: the wheel bubbles up to the pane
    wheel(over, -1);
    EXPECT_FLOAT_EQ(pane->scroll(), 38);
    wheel(over, -20);
    EXPECT_FLOAT_EQ(pane->scroll(), 350);
    wheel(over, 50);
    EXPECT_FLOAT_EQ(pane->scroll(), 0);

    // Content that fits leaves the wheel to the widgets below.
    pane->frame.h = 500;
    frame();
    Event e = wheel_event(-1);
    pane->event(e);
    EXPECT_FALSE(e.handled);
    EXPECT_FLOAT_EQ(pane->scroll(), 0);
}

TEST_F(ScrollTest, ThumbSpansTheTrackInProportion) {
    const float track = 120 - 8;
    const float height = track * 120 / 470;
    expect_rect(pane->thumb(), {10 + 260 - 10, 14, 6, height});
    pane->scroll(350);
    expect_rect(pane->thumb(), {260, 14 + track - height, 6, height});

    // A very long content keeps a grabbable 24-pixel thumb.
    pane->content_height = 100000;
    EXPECT_FLOAT_EQ(pane->thumb().h, 24);
}

TEST_F(ScrollTest, DraggingTheThumbScrollsTheContent) {
    const Rect t = pane->thumb();
    const float travel = (120 - 8) - t.h;
    EXPECT_EQ(scene.root()->hit({t.x + 3, t.y + 5}), pane);  // the bar strip is the pane's

    press({t.x + 3, t.y + 5});
    EXPECT_TRUE(pane->dragging);
    EXPECT_FLOAT_EQ(pane->grab, 5);
    EXPECT_FLOAT_EQ(pane->scroll(), 0);  // grabbing the thumb does not move it
    drag({t.x + 3, t.y + 5 + travel / 2});
    EXPECT_NEAR(pane->scroll(), 175, 1e-3);
    drag({t.x + 3, 1000});
    EXPECT_FLOAT_EQ(pane->scroll(), 350);
    release({t.x + 3, 1000});
    EXPECT_FALSE(pane->dragging);

    // A press on the track below the thumb centres the thumb on the pointer.
    pane->scroll(0);
    frame();
    press({t.x + 3, 10 + 4 + t.h / 2 + travel / 4});
    EXPECT_NEAR(pane->scroll(), 350.0f / 4, 1e-3);
    release({t.x + 3, 100});
}

// A press on the track does not scroll by itself: it takes the thumb by its middle, and the
// move that follows (in a scene, in the same frame) centres the thumb on the pointer.
TEST_F(ScrollTest, TrackPressGrabsTheThumbMiddleForTheNextMove) {
    const Rect t = pane->thumb();
    const Vec2 on_track{t.x + 3, 100};
    ASSERT_FALSE(t.contains(on_track));
    EXPECT_TRUE(send(*pane, pointer_event(Event::Kind::press, on_track)));
    EXPECT_TRUE(pane->dragging);
    EXPECT_FLOAT_EQ(pane->grab, t.h / 2);
    EXPECT_FLOAT_EQ(pane->scroll(), 0);
    EXPECT_EQ(changes, 0);

    EXPECT_TRUE(send(*pane, pointer_event(Event::Kind::move, on_track)));
    const Rect moved = pane->thumb();
    EXPECT_NEAR(moved.y + moved.h / 2, on_track.y, 1e-3);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(send(*pane, pointer_event(Event::Kind::release, on_track)));
    EXPECT_FALSE(pane->dragging);
}

TEST_F(ScrollTest, FittingContentGetsTheWholeWidthAndNoThumb) {
    pane->frame.h = 500;
    frame();
    const Rect inner = pane->children_clip();
    EXPECT_FLOAT_EQ(inner.w, 260 - 2);
    EXPECT_FLOAT_EQ(inner.h, 500 - 2);
    // The right strip belongs to the children, not to a scroll bar.
    EXPECT_EQ(scene.root()->hit({265, 30}), pane);  // right of the buttons: the pane itself
    EXPECT_FALSE(pane->dragging);
    press({265, 30});
    EXPECT_FALSE(pane->dragging);
    release({265, 30});
    EXPECT_EQ(fills_at(pane->thumb(), scene.theme.separator), 0);

    pane->frame.h = 120;
    frame();
    EXPECT_FLOAT_EQ(pane->children_clip().w, 260 - 13);
    EXPECT_EQ(fills_at(pane->thumb(), scene.theme.separator), 1);
}

// The content height is the lowest bottom edge (plus the inset) of the visible children,
// whatever its sign, and 0 without any.
TEST_F(ContainerTest, ScrollContentHeightFollowsTheVisibleChildren) {
    struct Child {
        Rect frame;
        bool visible;
    };
    struct Case {
        const char* name;
        std::vector<Child> children;
        float content_height;
    };
    const Case cases[] = {
        {"none", {}, 0},
        {"only hidden", {{{0, 0, 50, 500}, false}}, 0},
        {"hidden ignored", {{{0, 0, 50, 500}, false}, {{0, 20, 50, 36}, true}}, 20 + 36 + 10},
        {"lowest wins", {{{0, 300, 50, 36}, true}, {{0, 20, 50, 36}, true}}, 300 + 36 + 10},
        {"above the top", {{{0, -100, 50, 36}, true}}, -100 + 36 + 10},
    };
    const auto pane = scene.root()->emplace<ScrollPane>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pane->clear();
        for (const Child& child : c.children) {
            const auto w = pane->emplace<Widget>();
            w->frame = child.frame;
            w->visible = child.visible;
        }
        frame();
        EXPECT_FLOAT_EQ(pane->content_height, c.content_height);
        EXPECT_FLOAT_EQ(pane->max_scroll(), std::max(0.0f, c.content_height - 180));
    }
}

// --- Titled panels and bars --------------------------------------------------------------

TEST_F(ContainerTest, TitledPanelsLeaveRoomForTheirTitle) {
    const auto group = scene.root()->emplace<GroupBox>();
    const auto card = scene.root()->emplace<Card>();
    const auto card_sub = scene.root()->emplace<Card>("Card");
    card_sub->subtitle = "details";
    std::vector<std::shared_ptr<Widget>> firsts;
    for (Panel* p : std::initializer_list<Panel*>{group.get(), card.get(), card_sub.get()}) {
        p->arrangement = Panel::Arrangement::column;
        firsts.push_back(p->emplace<Button>("b"));
    }
    frame();
    EXPECT_FLOAT_EQ(firsts[0]->frame.y, 16 + 30);
    EXPECT_FLOAT_EQ(firsts[1]->frame.y, 16 + 30);
    EXPECT_FLOAT_EQ(firsts[2]->frame.y, 16 + 56);
}

TEST_F(ContainerTest, BarsArrangeTheirItemsInARow) {
    const auto tools = scene.root()->emplace<ToolBar>();
    const auto menus = scene.root()->emplace<MenuBar>();
    struct Case {
        Panel* bar;
        float gap;
    };
    for (const Case c : {Case{tools.get(), 6}, Case{menus.get(), 8}}) {
        const auto a = c.bar->emplace<Button>("a");
        const auto b = c.bar->emplace<Button>("b");
        a->frame.w = 50;
        frame();
        expect_rect(a->frame, {5, 5, 50, 36});
        expect_rect(b->frame, {5 + 50 + c.gap, 5, 160, 36});
    }
}

}  // namespace
