// Widget tree rules, placement, hit testing, drawing and the Panel arrangements.
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "veltrin/ui/canvas.hpp"
#include "veltrin/ui/panel.hpp"
#include "veltrin/ui/scene.hpp"
#include "veltrin/ui/widget.hpp"

#include "test_support.hpp"

namespace {

using namespace veltrin::ui;
using namespace veltrin::ui::test_support;

// Returns the message of the std::invalid_argument that add throws, or an empty string when the
// add succeeds; an exception of any other type passes through to the test.
std::string add_error(Widget& parent, std::shared_ptr<Widget> child) {
    try {
        parent.add(std::move(child));
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "";
}

TEST(WidgetTree, AddRefusesCyclesAndSilentReparenting) {
    auto a = std::make_shared<Panel>();
    auto b = a->emplace<Panel>();
    auto c = b->emplace<Widget>();
    auto other = std::make_shared<Panel>();

    // A null child is refused with the same message as a real cycle. So are adding a widget to
    // itself and adding an ancestor under one of its descendants.
    EXPECT_EQ(add_error(*a, nullptr), "Widget cycle");
    EXPECT_EQ(add_error(*a, a), "Widget cycle");
    EXPECT_EQ(add_error(*c, a), "Widget cycle");
    EXPECT_EQ(add_error(*b, a), "Widget cycle");
    // c still has b as its parent, so another tree may not take it until b removes it.
    EXPECT_EQ(add_error(*other, c), "Detach widget before reparenting");
    // Failed adds leave both trees unchanged.
    EXPECT_EQ(c->parent, b.get());
    EXPECT_TRUE(other->children.empty());
    EXPECT_EQ(a->children.size(), 1u);

    // Adding a widget that is already in this parent returns without throwing and leaves the child
    // list at one entry.
    EXPECT_EQ(add_error(*b, c), "");  // already a child: no duplicate
    EXPECT_EQ(b->children.size(), 1u);

    b->remove(c);
    EXPECT_EQ(c->parent, nullptr);
    EXPECT_EQ(add_error(*other, c), "");
    EXPECT_EQ(c->parent, other.get());
}

TEST(WidgetTree, RemoveKeepsOrderAndIgnoresStrangers) {
    auto p = std::make_shared<Panel>();
    auto w1 = p->emplace<Widget>("1");
    auto w2 = p->emplace<Widget>("2");
    auto w3 = p->emplace<Widget>("3");
    // Neither a widget with no parent nor a null pointer is a child here, so both removes are
    // no-ops.
    p->remove(std::make_shared<Widget>());
    p->remove(nullptr);
    EXPECT_EQ(p->children.size(), 3u);
    p->remove(w2);
    ASSERT_EQ(p->children.size(), 2u);
    EXPECT_EQ(p->children[0], w1);
    EXPECT_EQ(p->children[1], w3);
    // clear also resets the parent pointer of every child it drops, as the checks below show.
    p->clear();
    EXPECT_TRUE(p->children.empty());
    EXPECT_EQ(w1->parent, nullptr);
    EXPECT_EQ(w3->parent, nullptr);
}

TEST(WidgetTree, DestroyedParentReleasesChildren) {
    std::shared_ptr<Widget> child;
    {
        // parent is destroyed at the end of this block, while child stays alive through the outer
        // pointer.
        auto parent = std::make_shared<Panel>();
        child = parent->emplace<Widget>();
    }
    EXPECT_EQ(child->parent, nullptr);
    // A widget counts as its own descendant, and that still holds after its parent is gone.
    EXPECT_TRUE(child->descendant_of(child.get()));
}

TEST(WidgetCallbacks, ActivateNeedsEnabledChangedDoesNot) {
    Widget w;
    int activations = 0, changes = 0;
    w.on_activate = [&](Widget&) { ++activations; };
    w.on_change = [&](Widget&) { ++changes; };
    // The first activate fires. After enabled is cleared the second activate is ignored, while
    // changed fires both times.
    w.activate();
    w.changed();
    w.enabled = false;
    w.activate();
    w.changed();
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(changes, 2);
}

// Every frame at time 1.
class PlacementTest : public ::testing::Test, public SceneDriver {
  protected:
    PlacementTest() { step = 0; }
};

TEST_F(PlacementTest, BoundsAndClipFollowTheParent) {
    auto panel = scene.root()->emplace<Panel>();
    panel->frame = {100, 50, 200, 100};
    auto inner = panel->emplace<Widget>();
    inner->frame = {150, 80, 100, 40};  // sticks out of the panel on both axes
    // Bounds add the frame origin to the parent's: 100 + 150 = 250 and 50 + 80 = 130. The clip is
    // cut to the panel, whose right edge is 300 and bottom 150, leaving 300 - 250 = 50 wide and
    // 150 - 130 = 20 high.
    scene.layout(800, 600);
    EXPECT_EQ(inner->bounds.x, 250);
    EXPECT_EQ(inner->bounds.y, 130);
    EXPECT_EQ(inner->clip.w, 50);
    EXPECT_EQ(inner->clip.h, 20);
    EXPECT_EQ(inner->scene, &scene);
    // Clipped-out parts cannot be hit.
    EXPECT_EQ(scene.pointer_target({260, 140}), inner);
    // x = 320 lies inside inner's frame but past the panel's right edge at 300, so the hit falls
    // through to the root.
    EXPECT_EQ(scene.pointer_target({320, 140}), scene.root());
}

TEST_F(PlacementTest, InvalidFrameFailsLayout) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (Rect bad : {Rect{0, 0, -1, 10}, Rect{nan, 0, 10, 10},
                     Rect{0, 0, 10, std::numeric_limits<float>::infinity()}}) {
        // Each bad frame is tried alone: a negative width, a NaN position, an infinite height. The
        // remove at the end keeps it out of the next pass.
        auto w = scene.root()->emplace<Widget>();
        w->frame = bad;
        try {
            scene.layout(800, 600);
            ADD_FAILURE();
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Invalid widget bounds");
        }
        scene.root()->remove(w);
    }
}

TEST_F(PlacementTest, HitRulesForDisabledTransparentAndOverlap) {
    auto container = scene.root()->emplace<Panel>();
    container->frame = {0, 0, 300, 300};
    auto below = container->emplace<Widget>("below");
    below->frame = {10, 10, 100, 100};
    auto above = container->emplace<Widget>("above");
    above->frame = {50, 50, 100, 100};
    scene.layout(800, 600);

    // (60, 60) lies in both frames, 10..110 and 50..150; above was added later and takes the hit.
    EXPECT_EQ(scene.pointer_target({60, 60}), above);  // later sibling wins
    EXPECT_EQ(scene.pointer_target({20, 20}), below);

    container->transparent = true;
    // A transparent container is never the hit itself: an empty spot gives nullptr, but its
    // children still take hits.
    EXPECT_EQ(container->hit({200, 200}), nullptr);
    EXPECT_EQ(container->hit({20, 20}), below);

    container->transparent = false;
    container->enabled = false;
    // A disabled container hides its whole subtree from hits, so the scene falls back to the root.
    EXPECT_EQ(container->hit({20, 20}), nullptr);
    EXPECT_EQ(scene.pointer_target({20, 20}), scene.root());
}

TEST(WidgetHit, RequiresSharedOwnership) {
    Widget plain;
    plain.clip = {0, 0, 10, 10};
    // hit needs the widget to be owned by a shared_ptr; a widget on the stack makes it throw
    // std::bad_weak_ptr.
    EXPECT_THROW(plain.hit({1, 1}), std::bad_weak_ptr);
}

// Records what the scene asks of it, to check pass order and clip handling.
class Probe : public Widget {
  public:
    using Widget::Widget;
    // Number of paint calls received.
    int painted = 0;
    // Canvas clip in force during the last paint, showing what the parent pushed.
    Rect paint_clip{};
    void paint(PaintContext& c) override {
        ++painted;
        paint_clip = c.canvas.current_clip;
        c.canvas.fill(bounds, 0xFF112233, 0);
    }
};

TEST_F(PlacementTest, DrawClipsChildrenToTheRoundedShape) {
    auto panel = scene.root()->emplace<Panel>();
    panel->frame = {20, 20, 200, 100};
    auto probe = panel->emplace<Probe>();
    probe->frame = {10, 10, 50, 20};
    auto hidden = panel->emplace<Probe>();
    hidden->visible = false;
    frame();
    EXPECT_EQ(probe->painted, 1);
    EXPECT_EQ(hidden->painted, 0);
    // The probe sits at 20 + 10 = 30 and is 50 wide, fully inside the panel, so its clip equals
    // its bounds.
    EXPECT_EQ(probe->paint_clip.x, 30);
    EXPECT_EQ(probe->paint_clip.w, 50);

    // The root clips its children too (radius 0, no glass); inside it: the panel's glass,
    // push_clip with the panel radius, the child's fill, pop_clip.
    const auto& cs = canvas.commands;
    // Six commands in all: the hidden probe adds nothing and the visible one adds a single fill.
    ASSERT_EQ(cs.size(), 6u);
    EXPECT_EQ(cs[0][slot::kind], command_kind::push_clip);
    EXPECT_EQ(cs[0][slot::radius], 0);
    EXPECT_EQ(cs[1][slot::kind], command_kind::glass);
    EXPECT_EQ(cs[2][slot::kind], command_kind::push_clip);
    EXPECT_EQ(cs[2][slot::radius], scene.theme.panel_radius);
    EXPECT_EQ(cs[3][slot::kind], command_kind::rounded_rect);
    EXPECT_EQ(cs[4][slot::kind], command_kind::pop_clip);
    EXPECT_EQ(cs[5][slot::kind], command_kind::pop_clip);
    // Every push_clip is matched by a pop_clip, so the stack ends empty.
    EXPECT_TRUE(canvas.clip_stack.empty());
    EXPECT_TRUE(scene.painted_classes.count("Panel"));
    EXPECT_TRUE(scene.painted_kinds.count(ControlKind::Panel));
}

TEST(PanelLayout, Arrangements) {
    Scene scene;
    auto panel = scene.root()->emplace<Panel>();
    panel->frame = {0, 0, 300, 400};
    auto a = panel->emplace<Widget>();
    auto hidden = panel->emplace<Widget>();
    auto b = panel->emplace<Widget>();
    a->frame = {0, 0, 50, 30};
    hidden->frame = {7, 7, 7, 7};
    hidden->visible = false;
    b->frame = {0, 0, 60, 40};

    panel->arrangement = Panel::Arrangement::column;
    // In column mode a starts 16 in from the panel's corner and is stretched to 300 - 2 × 16 =
    // 268. b goes below a's height of 30 plus 10, so the hidden widget takes no room.
    panel->layout(scene);
    EXPECT_EQ(a->frame.x, 16);
    EXPECT_EQ(a->frame.y, 16);
    EXPECT_EQ(a->frame.w, 268);
    EXPECT_EQ(b->frame.y, 16 + 30 + 10);
    EXPECT_EQ(hidden->frame.x, 7);  // invisible children keep their frame

    // Column mode stretched both widths to 268, so they are reset before rows are tested.
    a->frame.w = 50;
    b->frame.w = 60;
    panel->arrangement = Panel::Arrangement::row;
    panel->layout(scene);
    EXPECT_EQ(a->frame.x, 16);
    // Row mode keeps the widths and places b after a's width of 50 plus 10.
    EXPECT_EQ(b->frame.x, 16 + 50 + 10);
    EXPECT_EQ(b->frame.w, 60);

    panel->arrangement = Panel::Arrangement::grid;
    // Zero and one column both give a single column, matching the column results above.
    for (int columns : {0, 1}) {
        panel->columns = columns;
        panel->layout(scene);
        EXPECT_EQ(a->frame.w, 268);
        EXPECT_EQ(b->frame.y, 16 + 30 + 10);
    }
    panel->columns = 2;
    panel->layout(scene);
    // Two columns split 268 minus one gap of 10 into cells of 129. b, the second visible child,
    // lands in the second cell of the first row at 16 + 10 + 129 = 155.
    EXPECT_EQ(a->frame.w, (268 - 10) / 2.0f);
    EXPECT_EQ(b->frame.x, 16 + 10 + (268 - 10) / 2.0f);
    EXPECT_EQ(b->frame.y, 16);
}

TEST(PanelLayout, GridRowsTakeTheTallestChild) {
    Scene scene;
    // The panel is laid out without being attached to the scene's tree.
    Panel panel;
    panel.arrangement = Panel::Arrangement::grid;
    panel.columns = 2;
    std::shared_ptr<Widget> w[3];
    const float heights[3] = {20, 50, 30};
    for (int i = 0; i < 3; ++i) {
        w[i] = std::make_shared<Widget>();
        w[i]->frame.h = heights[i];
        panel.add(w[i]);
    }
    panel.layout(scene);
    // The first row holds heights 20 and 50, so it is 50 tall. The third widget starts the second
    // row at 16 + 50 + 10 = 76, back in the first column.
    EXPECT_EQ(w[2]->frame.y, 16 + 50 + 10);
    EXPECT_EQ(w[2]->frame.x, 16);
}

TEST_F(PlacementTest, DraggablePanelFollowsThePointer) {
    auto panel = scene.root()->emplace<Panel>();
    panel->frame = {0, 0, 200, 200};
    panel->draggable = true;
    // The pointer moves from (50, 50) to (70, 45), so the frame shifts by +20 and -5 from the
    // origin; a negative y is kept as it is.
    press({50, 50});
    drag({70, 45});
    EXPECT_EQ(panel->frame.x, 20);
    EXPECT_EQ(panel->frame.y, -5);
    release({70, 45});
    EXPECT_FALSE(panel->dragging);
}

TEST(PanelPaint, NoGlassPaintsNothing) {
    Scene scene;
    Panel panel;
    panel.glass = false;
    // With glass off, the clip radius is 0 and paint records no commands at all.
    EXPECT_EQ(panel.clip_radius(scene.theme), 0);
    Canvas canvas;
    canvas.begin(100, 100, scene.theme);
    PaintContext ctx{canvas, scene, scene.theme, 0};
    panel.paint(ctx);
    EXPECT_TRUE(canvas.commands.empty());
}

}  // namespace
