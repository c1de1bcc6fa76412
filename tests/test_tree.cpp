#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veltrin/ui/scene.hpp"
#include "veltrin/ui/tree.hpp"

#include "test_support.hpp"

namespace {

using namespace veltrin::ui;
using namespace veltrin::ui::test_support;

using Node = std::shared_ptr<TreeNode>;

Node make(const std::string& text) {
    return std::make_shared<TreeNode>(text);
}

// A chain of `count` nodes, each the only child of the one before; returns its top.
Node chain(int count) {
    Node top = make("0");
    Node tail = top;
    for (int i = 1; i < count; ++i) {
        Node next = make(std::to_string(i));
        tail->nodes.push_back(next);
        tail = next;
    }
    return top;
}

std::vector<std::string> captions(const TreeView& view) {
    std::vector<std::string> out;
    for (const auto& row : view.rows())
        out.push_back(std::string(size_t(row.depth), '.') + row.node->text);
    return out;
}

// root ─┬─ a ─┬─ a1
//       │     └─ a2
//       └─ b
// other
struct Forest {
    Node root = make("root"), a = make("a"), a1 = make("a1"), a2 = make("a2"), b = make("b"),
         other = make("other");
    TreeView view;
    Forest() {
        a->node(a1);
        a->node(a2);
        root->node(a);
        root->node(b);
        view.root(root);
        view.root(other);
        view.bounds = view.frame;  // as placed at the origin
    }
};

// ---------------------------------------------------------------------------------------
// Building hierarchies

TEST(TreeBuild, DefaultsAndRowOrder) {
    const TreeNode blank;
    EXPECT_EQ(blank.text, "");
    EXPECT_TRUE(blank.expanded);
    EXPECT_FALSE(blank.selected);
    EXPECT_TRUE(blank.focusable);
    EXPECT_FLOAT_EQ(blank.frame.h, 34);
    const TreeView empty;
    EXPECT_TRUE(empty.focusable);
    EXPECT_FLOAT_EQ(empty.frame.w, 260);
    EXPECT_FLOAT_EQ(empty.frame.h, 220);
    EXPECT_EQ(empty.visible_rows(), 0);

    Forest f;
    EXPECT_EQ(captions(f.view),
              (std::vector<std::string>{"root", ".a", "..a1", "..a2", ".b", "other"}));
    f.a->expanded = false;
    EXPECT_EQ(captions(f.view), (std::vector<std::string>{"root", ".a", ".b", "other"}));
    f.root->expanded = false;
    EXPECT_EQ(f.view.visible_rows(), 2);
}

TEST(TreeBuild, NodeRefusesCyclesRepeatsAndDepth) {
    Node root = make("root"), leaf = make("leaf");
    root->node(leaf);

    expect_throw_message<std::invalid_argument>([&] { root->node(nullptr); }, "Tree cycle");
    expect_throw_message<std::invalid_argument>([&] { root->node(root); }, "Tree cycle");
    // The child already contains the parent, directly or further down.
    expect_throw_message<std::invalid_argument>([&] { leaf->node(root); }, "Tree cycle/depth");
    Node grandchild = make("g");
    leaf->node(grandchild);
    expect_throw_message<std::invalid_argument>([&] { grandchild->node(root); },
                                                "Tree cycle/depth");

    // A child whose own hierarchy repeats a node or holds a null node.
    Node repeated = make("r"), shared = make("s");
    repeated->nodes = {shared, shared};
    expect_throw_message<std::invalid_argument>([&] { root->node(repeated); }, "Tree cycle/depth");
    Node holey = make("h");
    holey->nodes.push_back(nullptr);
    expect_throw_message<std::invalid_argument>([&] { root->node(holey); }, "Tree cycle/depth");

    // The child sits at depth 0 of the walk: 129 levels (0 .. 128) pass, 130 do not.
    root->node(chain(129));
    expect_throw_message<std::invalid_argument>([&] { root->node(chain(130)); },
                                                "Tree cycle/depth");

    // Every refusal left the parents as they were.
    EXPECT_EQ(root->nodes.size(), 2u);
    EXPECT_EQ(leaf->nodes.size(), 1u);
    EXPECT_TRUE(grandchild->nodes.empty());
}

TEST(TreeBuild, RowsRefuseRepeatsNullsAndDepthOnlyWhereVisible) {
    // The same node under two parents: fine while one parent is collapsed.
    Forest f;
    Node twice = make("twice");
    f.a->node(twice);
    f.b->node(twice);  // node() cannot see the other parent
    expect_throw_message<std::invalid_argument>([&] { f.view.rows(); }, "Tree cycle/depth");
    f.b->expanded = false;
    EXPECT_EQ(f.view.visible_rows(), 7);

    // A null node pushed straight into `nodes`.
    f.a2->nodes.push_back(nullptr);
    expect_throw_message<std::invalid_argument>([&] { f.view.visible_rows(); }, "Tree cycle/depth");
    f.a->expanded = false;
    EXPECT_EQ(f.view.visible_rows(), 4);

    // Depth: a root at depth 0 may reach depth 128.
    TreeView deep;
    deep.root(chain(129));
    EXPECT_EQ(deep.visible_rows(), 129);
    Node tail = deep.roots.front();
    while (!tail->nodes.empty())
        tail = tail->nodes.front();
    tail->node(make("too deep"));  // node() sees only the new child's own hierarchy
    expect_throw_message<std::invalid_argument>([&] { deep.rows(); }, "Tree cycle/depth");

    // A cycle made behind node()'s back is caught, not followed.
    TreeView looped;
    Node x = make("x"), y = make("y");
    looped.root(x);
    x->nodes.push_back(y);
    y->nodes.push_back(x);
    expect_throw_message<std::invalid_argument>([&] { looped.rows(); }, "Tree cycle/depth");
    y->nodes.clear();  // break the cycle so the nodes are freed
}

TEST(TreeBuild, RefusedRootLeavesTheViewUnchanged) {
    TreeView view;
    expect_throw_message<std::invalid_argument>([&] { view.root(nullptr); }, "Null tree root");
    EXPECT_TRUE(view.roots.empty());

    Node first = make("first");
    view.root(first);
    expect_throw_message<std::invalid_argument>([&] { view.root(first); }, "Tree cycle/depth");
    expect_throw_message<std::invalid_argument>([&] { view.root(chain(130)); }, "Tree cycle/depth");
    Node sharing = make("sharing");
    sharing->nodes.push_back(first);
    expect_throw_message<std::invalid_argument>([&] { view.root(sharing); }, "Tree cycle/depth");

    ASSERT_EQ(view.roots.size(), 1u);
    EXPECT_EQ(view.roots.front(), first);
    EXPECT_EQ(view.visible_rows(), 1);  // the view still paints and handles events
}

// ---------------------------------------------------------------------------------------
// Selection

TEST(TreeSelect, OnlyVisibleNodesAndAlwaysReported) {
    Forest f;
    int changes = 0;
    f.view.on_change = [&](Widget&) { ++changes; };

    f.view.select(f.a1);
    EXPECT_EQ(f.view.selection, f.a1);
    EXPECT_TRUE(f.a1->selected);

    f.view.select(f.b);
    EXPECT_FALSE(f.a1->selected);
    EXPECT_TRUE(f.b->selected);
    f.view.select(f.b);  // again: still reported
    EXPECT_EQ(changes, 3);

    f.a->expanded = false;
    expect_throw_message<std::invalid_argument>([&] { f.view.select(f.a2); },
                                                "Node not visible in tree");
    expect_throw_message<std::invalid_argument>([&] { f.view.select(make("stranger")); },
                                                "Node not visible in tree");
    EXPECT_EQ(f.view.selection, f.b);
    EXPECT_TRUE(f.b->selected);
    EXPECT_FALSE(f.a2->selected);
    EXPECT_EQ(changes, 3);

    f.view.select(nullptr);
    EXPECT_EQ(f.view.selection, nullptr);
    EXPECT_FALSE(f.b->selected);
    EXPECT_EQ(changes, 4);
}

// ---------------------------------------------------------------------------------------
// Keys

TEST(TreeKeys, CollapseExpandAndMove) {
    TreeView view;
    Node root = make("root"), leaf = make("leaf");
    root->node(leaf);
    view.root(root);
    EXPECT_EQ(view.visible_rows(), 2);

    view.select(root);
    Event left = key_event(keys::left);
    view.event(left);
    EXPECT_TRUE(left.handled);
    EXPECT_EQ(view.visible_rows(), 1);

    Event right = key_event(keys::right);
    view.event(right);
    Event down = key_event(keys::down);
    view.event(down);
    EXPECT_EQ(view.visible_rows(), 2);
    EXPECT_EQ(view.selection, leaf);
    EXPECT_TRUE(leaf->selected);
    EXPECT_FALSE(root->selected);
}

TEST(TreeKeys, MovementTable) {
    // Rows: root, a, a1, a2, b, other.
    struct Case {
        const char* what;
        int start;  // row index of the selection, -1 for none
        int key;
        int expected;
    };
    const Case cases[] = {
        {"down", 1, keys::down, 2},
        {"up", 3, keys::up, 2},
        {"up at the top", 0, keys::up, 0},
        {"down at the bottom", 5, keys::down, 5},
        {"home", 4, keys::home, 0},
        {"end", 1, keys::end, 5},
        {"down without selection", -1, keys::down, 1},
        {"up without selection", -1, keys::up, 0},
    };
    for (const Case& c : cases) {
        Forest f;
        const auto rows = f.view.rows();
        if (c.start >= 0) f.view.select(rows[static_cast<std::size_t>(c.start)].node);
        Event e = key_event(c.key);
        f.view.event(e);
        EXPECT_TRUE(e.handled) << c.what;
        EXPECT_EQ(f.view.selection, rows[static_cast<std::size_t>(c.expected)].node) << c.what;
    }
}

TEST(TreeKeys, IgnoredWithoutRowsOrForOtherKeys) {
    TreeView empty;
    for (const int code : {keys::down, keys::left, keys::end}) {
        Event e = key_event(code);
        empty.event(e);
        EXPECT_FALSE(e.handled) << code;
    }
    Forest f;
    for (const int code : {keys::enter, keys::space, keys::page_down, 0}) {
        Event e = key_event(code);
        f.view.event(e);
        EXPECT_FALSE(e.handled) << code;
    }
    EXPECT_EQ(f.view.selection, nullptr);
}

TEST(TreeKeys, MovingKeepsTheRowInView) {
    TreeView view;  // 220 high: 208 of rows between the insets
    std::vector<Node> nodes;
    for (int i = 0; i < 20; ++i) {
        nodes.push_back(make(std::to_string(i)));
        view.root(nodes.back());
    }
    Event end = key_event(keys::end);
    view.event(end);
    EXPECT_FLOAT_EQ(view.scroll, 34 * 20 - 220 + 12);
    Event up = key_event(keys::up);
    view.event(up);
    EXPECT_FLOAT_EQ(view.scroll, 34 * 20 - 220 + 12);  // row 18 is still in view
    Event home = key_event(keys::home);
    view.event(home);
    EXPECT_FLOAT_EQ(view.scroll, 0);
}

// ---------------------------------------------------------------------------------------
// Pointer

TEST(TreePointer, PressTogglesInsideTheIndentedZoneThenSelects) {
    // Rows are 34 high from y = 6; row 1 is "a" (depth 1, zone < 56), row 2 "a1" (a leaf).
    struct Case {
        const char* what;
        Vec2 at;
        bool a_expanded;
        const char* selected;  // caption of the selection, empty for none
    };
    const Case cases[] = {
        {"toggle zone of a", {55, 6 + 34 + 10}, false, "a"},
        {"right of the zone", {56, 6 + 34 + 10}, true, "a"},
        {"leaf only selects", {10, 6 + 68 + 10}, true, "a1"},
        {"below the rows", {10, 6 + 34 * 6 + 1}, true, ""},
        {"above the first row", {10, -40}, true, ""},
    };
    for (const Case& c : cases) {
        Forest f;
        Event e = pointer_event(Event::Kind::press, c.at);
        f.view.event(e);
        EXPECT_TRUE(e.handled) << c.what;
        EXPECT_EQ(f.a->expanded, c.a_expanded) << c.what;
        EXPECT_EQ(f.view.selection ? f.view.selection->text : "", c.selected) << c.what;
    }
}

// Opening a node whose hidden branch repeats a node fails at the press that opens it, before
// anything is selected or reported.
TEST(TreePointer, OpeningOntoAMalformedBranchThrowsAtOnce) {
    Forest f;
    f.a->expanded = false;
    f.a1->nodes.push_back(f.b);  // b would show twice once a opens
    int changes = 0;
    f.view.on_change = [&](Widget&) { ++changes; };
    Event press = pointer_event(Event::Kind::press, {20, 6 + 34 + 10});  // a's toggle zone
    expect_throw_message<std::invalid_argument>([&] { f.view.event(press); }, "Tree cycle/depth");
    EXPECT_EQ(f.view.selection, nullptr);
    EXPECT_FALSE(f.a->selected);
    EXPECT_EQ(changes, 0);
}

TEST(TreePointer, WheelScrollsTwoRowsPerNotchWithinTheContent) {
    TreeView view;
    std::vector<Node> nodes;
    for (int i = 0; i < 20; ++i) {
        nodes.push_back(make(std::to_string(i)));
        view.root(nodes.back());
    }
    const float max = 34 * 20 - 220 + 12;
    struct Step {
        float wheel;
        float scroll;
    };
    for (const Step s :
         {Step{-1, 68}, Step{-100, max}, Step{2, max - 136}, Step{50, 0}, Step{NAN, 0}}) {
        Event e = wheel_event(s.wheel);
        view.event(e);
        EXPECT_TRUE(e.handled);
        EXPECT_FLOAT_EQ(view.scroll, s.scroll) << s.wheel;
    }
}

// ---------------------------------------------------------------------------------------
// A node on its own

TEST(TreeNodeRow, ReleaseAndKeys) {
    TreeNode node("parent");
    node.node(make("child"));
    node.bounds = {0, 0, 200, 34};
    std::string log;
    node.on_change = [&](Widget&) { log += 'C'; };
    node.on_activate = [&](Widget&) { log += 'A'; };

    Event toggle = pointer_event(Event::Kind::release, {29, 10});
    node.event(toggle);
    EXPECT_TRUE(toggle.handled);
    EXPECT_FALSE(node.expanded);
    EXPECT_TRUE(node.selected);
    EXPECT_EQ(log, "CA");

    Event select_only = pointer_event(Event::Kind::release, {30, 10});
    node.event(select_only);
    EXPECT_FALSE(node.expanded);

    Event outside = pointer_event(Event::Kind::release, {30, 40});
    node.event(outside);
    EXPECT_FALSE(outside.handled);
    EXPECT_EQ(log, "CACA");

    struct Step {
        int key;
        bool expanded;
    };
    log.clear();
    for (const Step s : {Step{keys::right, true}, Step{keys::left, false}, Step{keys::enter, true},
                         Step{keys::enter, false}}) {
        Event e = key_event(s.key);
        node.event(e);
        EXPECT_TRUE(e.handled);
        EXPECT_EQ(node.expanded, s.expanded) << s.key;
    }
    EXPECT_EQ(log, "CCCC");  // keys never activate
    Event up = key_event(keys::up);
    node.event(up);
    EXPECT_FALSE(up.handled);
}

// Widgets owned only by their parent, whose on_change removes them from it: the rest of the
// event (the node's activation, the view's scrolling) still runs on a live widget.
TEST(TreeCallbacks, MayDropTheLastOwner) {
    const auto holder = std::make_shared<Widget>();
    std::string log;
    const auto drop_on_change = [&log, parent = holder.get()](Widget& w) {
        log += 'C';
        parent->remove(w.shared_from_this());
    };

    std::weak_ptr<TreeNode> node_watch = holder->emplace<TreeNode>("n");
    TreeNode* node = node_watch.lock().get();  // from here on the parent is the only owner
    node->bounds = {0, 0, 200, 34};
    node->on_change = drop_on_change;
    node->on_activate = [&log](Widget&) { log += 'A'; };
    Event release = pointer_event(Event::Kind::release, {50, 10});
    node->event(release);
    EXPECT_TRUE(release.handled);
    EXPECT_EQ(log, "CA");
    EXPECT_TRUE(node_watch.expired());

    log.clear();
    std::weak_ptr<TreeView> view_watch = holder->emplace<TreeView>();
    TreeView* view = view_watch.lock().get();
    Node root = make("root");
    root->node(make("leaf"));
    view->root(root);
    view->on_change = drop_on_change;
    Event down = key_event(keys::down);
    view->event(down);
    EXPECT_TRUE(down.handled);
    EXPECT_EQ(log, "C");
    EXPECT_TRUE(view_watch.expired());
}

// ---------------------------------------------------------------------------------------
// In a scene

// A scene driven through real frames on an 800 by 600 canvas, recording the texts drawn.
class TreeScene : public ::testing::Test, public SceneDriver, public TextRecorder {
  protected:
    TreeScene() { recorder = this; }
};

TEST_F(TreeScene, ClickAndKeysThroughFrames) {
    auto view = scene.root()->emplace<TreeView>();
    view->frame = {40, 30, 260, 220};
    Node root = make("root"), leaf = make("leaf");
    root->node(leaf);
    view->root(root);
    frame(Input{});

    press({40 + 20, 30 + 6 + 10});  // inside root's toggle zone
    EXPECT_EQ(scene.focus(), view);
    EXPECT_EQ(view->selection, root);
    EXPECT_EQ(view->visible_rows(), 1);

    Input key;
    key.right = true;  // keys reach the focused view through the scene
    frame(key);
    key = {};
    key.down = true;
    frame(key);
    EXPECT_EQ(view->selection, leaf);
}

TEST_F(TreeScene, PaintsOnlyVisibleRowsWithMarkersAndIndent) {
    auto view = scene.root()->emplace<TreeView>();
    view->frame = {0, 0, 260, 220};
    // 300 roots of 100 leaves each: 30,300 rows.
    std::vector<Node> tops;
    for (int r = 0; r < 300; ++r) {
        Node top = make("r" + std::to_string(r));
        for (int c = 0; c < 100; ++c)
            top->nodes.push_back(make("c" + std::to_string(c)));
        view->roots.push_back(top);
        tops.push_back(top);
    }
    tops[150]->expanded = false;
    view->scroll = 34.0f * 101 * 150 - 34;  // one row above root 150
    view->selection = tops[150];
    frame(Input{});

    // 208 of view: trunc(220 / 34) + 2 = 8 rows from the first one scrolled into.
    std::vector<std::string> painted;
    for (const TextCall& t : texts)
        painted.push_back(t.text);
    EXPECT_EQ(painted, (std::vector<std::string>{"   c99", "+  r150", "\xE2\x88\x92  r151", "   c0",
                                                 "   c1", "   c2", "   c3", "   c4"}));
    EXPECT_FLOAT_EQ(texts[0].at.x, 14 + 20);
    EXPECT_FLOAT_EQ(texts[0].at.y, 6 + 10);
    EXPECT_FLOAT_EQ(texts[1].at.x, 14);
    EXPECT_FLOAT_EQ(texts[1].at.y, 6 + 34 + 10);
    EXPECT_EQ(texts[1].colour, scene.theme.text_on_accent);
    EXPECT_EQ(texts[2].colour, scene.theme.text);
}

TEST_F(TreeScene, NarrowViewPaintsWithoutNegativeSizes) {
    auto view = scene.root()->emplace<TreeView>();
    view->frame = {0, 0, 8, 8};
    Node only = make("x");
    view->root(only);
    view->select(only);
    EXPECT_NO_THROW(frame(Input{}));
}

// However tall the view, every row is painted: the painted range never overflows.
TEST_F(TreeScene, TallViewPaintsEveryRow) {
    for (const float height : {1e30f, std::numeric_limits<float>::max()}) {
        scene.root()->clear();
        auto view = scene.root()->emplace<TreeView>();
        view->frame = {0, 0, 260, height};
        for (int i = 0; i < 5; ++i)
            view->root(make(std::to_string(i)));
        frame(Input{});
        EXPECT_EQ(texts.size(), 5u) << height;
    }
}

}  // namespace
