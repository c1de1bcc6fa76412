// The platform-neutral accessibility layer: the mapping of every control kind, the events an
// update raises, requests going through the controls' own paths, and the immediate-mode tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "veltrin/ui.hpp"
#include "veltrin/ui/accessibility.hpp"

namespace veltrin::ui {
namespace {

using Role = AccessibleRole;
using State = AccessibleState;
using Kind = AccessibleEvent::Kind;

// A scene run frame by frame with its accessibility tree updated after each frame.
struct Fixture {
    // The scene under test; it is constructed before `access` because members are built in
    // declaration order, and `access` binds to it.
    Scene scene;
    Canvas canvas;
    // Bound to `scene` at construction; it is brought up to date only when `update` is called,
    // which `frame` does after each scene frame.
    SceneAccessibility access{scene};
    // Advanced by 0.1 before every frame, so the first frame runs at time 0.1 and each later one
    // 0.1 further on.
    double time = 0;

    // Starts an 800×600 canvas with the scene's theme, runs one scene frame with the given input,
    // then updates the tree. The order matters: the tree is read from the widgets as they stand
    // after the frame, so a change made to a widget shows in the tree only after the next call.
    void frame(const Input& input = {}) {
        canvas.begin(800, 600, scene.theme);
        scene.frame(canvas, input, time += 0.1);
        access.update();
    }
    const AccessibleTree& tree() const { return access.tree(); }
    // Dereferences the lookup without checking, so the id must be one present in the current tree.
    const AccessibleNode& node(AccessibleId id) const { return *tree().node(id); }
    // The node of a widget: searched by bounds and name is fragile, so by owner.
    AccessibleId id_of(const Widget& w) const {
        // Nodes whose part is nonzero share the owner widget but are not its own node, so only the
        // part 0 node is accepted; 0 is returned when the widget has no node, which the tests
        // treat as missing.
        for (const auto& [id, n] : tree().nodes())
            if (tree().owner(id).get() == &w && tree().key(id)->part == 0) return id;
        return 0;
    }
    const AccessibleNode& of(const Widget& w) const { return node(id_of(w)); }
    // Drains the queued events, so each call returns only what was raised since the previous call.
    std::vector<AccessibleEvent> events() { return access.take_events(); }
};

// True when some event has both the given kind and the given node; other fields such as child or
// text are not compared.
bool has_event(const std::vector<AccessibleEvent>& events, Kind kind, AccessibleId node) {
    return std::any_of(events.begin(), events.end(),
                       [&](const AccessibleEvent& e) { return e.kind == kind && e.node == node; });
}

// ---- Mapping of every control kind ---------------------------------------------------------

struct MappingCase {
    // The control kind built with `make_control` for this row.
    ControlKind kind;
    // The role the kind's own node must report.
    Role role;
    bool click;        // offers the click action
    const char* name;  // expected name of the default construction, or null to skip
};

// One row per control kind; an empty string expects an empty name, while null leaves the name
// unchecked.
const MappingCase kMapping[] = {
    {ControlKind::Button, Role::push_button, true, "Button"},
    {ControlKind::Label, Role::label, false, ""},
    {ControlKind::CheckBox, Role::check_box, true, "CheckBox"},
    {ControlKind::RadioButton, Role::radio_button, true, "RadioButton"},
    {ControlKind::Switch, Role::switch_control, true, "Switch"},
    {ControlKind::TextField, Role::entry, false, ""},
    {ControlKind::TextArea, Role::entry, false, ""},
    {ControlKind::PasswordField, Role::password_text, false, "密码"},
    {ControlKind::SearchField, Role::entry, false, nullptr},
    {ControlKind::Slider, Role::slider, false, ""},
    {ControlKind::ProgressBar, Role::progress_bar, false, nullptr},
    {ControlKind::ScrollBar, Role::scroll_bar, false, nullptr},
    {ControlKind::ComboSelect, Role::combo_box, true, nullptr},
    {ControlKind::ComboBox, Role::combo_box, false, nullptr},
    {ControlKind::ListBox, Role::list, false, nullptr},
    {ControlKind::Spinner, Role::spin_button, false, "数字"},
    {ControlKind::Tabs, Role::page_tab_list, false, nullptr},
    {ControlKind::MenuBar, Role::menu_bar, false, nullptr},
    {ControlKind::DropDownMenu, Role::push_button, true, "Menu"},
    {ControlKind::RightClickMenu, Role::menu, false, nullptr},
    {ControlKind::ToolBar, Role::tool_bar, false, nullptr},
    {ControlKind::StatusBar, Role::status_bar, false, "Ready"},
    {ControlKind::Callout, Role::info_bar, false, "提示"},
    {ControlKind::Tooltip, Role::tool_tip, false, "Tooltip"},
    {ControlKind::Notification, Role::notification, false, "通知"},
    {ControlKind::Dialog, Role::dialog, false, "Dialog"},
    {ControlKind::Modal, Role::dialog, false, "Modal"},
    {ControlKind::MessageBox, Role::alert, false, "消息"},
    {ControlKind::Panel, Role::panel, false, nullptr},
    {ControlKind::GroupBox, Role::grouping, false, "Group"},
    {ControlKind::Accordion, Role::grouping, false, "Accordion"},
    {ControlKind::SplitPane, Role::split_pane, false, nullptr},
    {ControlKind::ScrollPane, Role::scroll_pane, false, nullptr},
    {ControlKind::TreeView, Role::tree, false, nullptr},
    {ControlKind::Table, Role::table, false, nullptr},
    {ControlKind::GridView, Role::list, false, nullptr},
    {ControlKind::PropertyGrid, Role::scroll_pane, false, nullptr},
    {ControlKind::Paginator, Role::spin_button, false, nullptr},
    {ControlKind::Sidebar, Role::list, false, nullptr},
    {ControlKind::NavBar, Role::page_tab_list, false, nullptr},
    {ControlKind::Breadcrumb, Role::list, false, nullptr},
    {ControlKind::ColorPicker, Role::color_chooser, true, nullptr},
    {ControlKind::DatePicker, Role::date_editor, true, nullptr},
    {ControlKind::TimePicker, Role::date_editor, false, nullptr},
    {ControlKind::FilePicker, Role::push_button, true, nullptr},
    {ControlKind::DirectoryPicker, Role::push_button, true, nullptr},
    {ControlKind::IconButton, Role::push_button, true, "+"},
    {ControlKind::ToggleButton, Role::toggle_button, true, "Toggle"},
    {ControlKind::RadioGroup, Role::grouping, false, nullptr},
    {ControlKind::ButtonGroup, Role::grouping, false, nullptr},
    {ControlKind::ListItem, Role::list_item, true, "List item"},
    {ControlKind::TreeNode, Role::tree_item, false, nullptr},
    {ControlKind::TableCell, Role::table_cell, false, "Cell"},
    {ControlKind::TabPage, Role::page_tab, false, "Page"},
    {ControlKind::Card, Role::panel, false, "Card"},
    {ControlKind::Avatar, Role::image, false, "VU"},
    {ControlKind::Badge, Role::label, false, "3"},
    {ControlKind::Separator, Role::separator, false, ""},
    {ControlKind::SpinnerIndicator, Role::busy_indicator, false, nullptr},
    {ControlKind::RingProgress, Role::progress_bar, false, nullptr},
    {ControlKind::DragBar, Role::grip, false, "拖动此条"},
    {ControlKind::RangeSlider, Role::slider, false, nullptr},
    {ControlKind::NumberField, Role::spin_button, false, "数字"},
    {ControlKind::KeyBindingField, Role::entry, false, "点击后按快捷键"},
    {ControlKind::AutoComplete, Role::auto_complete, false, nullptr},
    {ControlKind::PopupMenu, Role::menu, false, nullptr},
    {ControlKind::ContextMenu, Role::menu, false, nullptr},
    {ControlKind::CommandPalette, Role::dialog, false, nullptr},
};

TEST(AccessibleMapping, EveryControlKindHasARoleNameStatesAndActions) {
    // Only the count is compared with the registry, so a new kind without a row fails here, but a
    // row naming the wrong kind would not.
    ASSERT_EQ(std::size(kMapping), control_registry().size());
    for (const MappingCase& c : kMapping) {
        SCOPED_TRACE(describe(c.kind).name);
        // A fresh fixture per kind, so no node, id or event carries over from the previous kind.
        Fixture f;
        const std::shared_ptr<Widget> w = make_control(c.kind);
        f.scene.root()->add(w);
        f.frame();
        const AccessibleId id = f.id_of(*w);
        // An ASSERT inside the loop ends the whole test, so the kinds after a missing node go
        // unchecked.
        ASSERT_NE(id, 0u);
        const AccessibleNode& n = f.node(id);
        EXPECT_EQ(n.role, c.role);
        EXPECT_EQ(n.can(AccessibleAction::click), c.click);
        if (c.name) {
            EXPECT_EQ(n.name, c.name);
        }
        EXPECT_TRUE(n.has(State::enabled));
        EXPECT_TRUE(n.has(State::visible));
        // The focusable state must follow the widget's own flag in both directions, not just be
        // set.
        EXPECT_EQ(n.has(State::focusable), w->focusable);
        // Each control was added straight to the root, so its parent must be the root widget's
        // node.
        EXPECT_EQ(n.parent, f.id_of(*f.scene.root()));
        // A disabled control says so, and refuses its actions.
        w->enabled = false;
        f.frame();
        EXPECT_FALSE(f.node(id).has(State::enabled));
        // The click request must be refused even for kinds that offered the click action while
        // enabled.
        EXPECT_FALSE(f.access.action(id, AccessibleAction::click));
    }
}

TEST(AccessibleMapping, ValuesTextsAndItems) {
    Fixture f;
    auto slider = f.scene.root()->emplace<Slider>(0.25);
    auto field = f.scene.root()->emplace<PasswordField>("pä");
    auto masked = f.scene.root()->emplace<TextField>("pin");  // a plain field set to mask
    masked->password = true;
    auto list = f.scene.root()->emplace<ListBox>();
    auto check = f.scene.root()->emplace<CheckBox>("Wi-Fi");
    check->selected(true);
    auto table = f.scene.root()->emplace<Table>();
    // A row of two cells, so the table reports one row and two columns.
    table->row({"a", "1"});
    auto menu = f.scene.root()->emplace<PopupMenu>();
    // Three entries in order: a plain item, a separator and a checked item, mapped below to three
    // child nodes.
    menu->item("Open", [] {});
    menu->separator();
    menu->checked("Wrap", true, [] {});
    f.frame();

    const AccessibleNode& s = f.of(*slider);
    EXPECT_TRUE(s.has_value);
    EXPECT_DOUBLE_EQ(s.value, 0.25);
    // No range was set, so these are the slider's defaults: maximum 1 and step 0.01.
    EXPECT_DOUBLE_EQ(s.maximum, 1);
    EXPECT_DOUBLE_EQ(s.step, 0.01);

    // A password shows one bullet per code point; the caret follows by code point.
    const AccessibleNode& p = f.of(*field);
    // "pä" is two code points in three bytes, so it shows as two bullets.
    EXPECT_EQ(p.text, "••");
    // The caret is a byte offset into the shown text: the field's caret after "pä" maps to the end
    // of "••", which is 6 bytes.
    EXPECT_EQ(p.caret, p.text.size());
    EXPECT_TRUE(p.has(State::editable));
    // Any masking field is a password to a screen reader, not only a PasswordField.
    EXPECT_EQ(f.of(*masked).role, Role::password_text);
    // "pin" has three code points, so three bullets.
    EXPECT_EQ(f.of(*masked).text, "•••");

    const AccessibleNode& l = f.of(*list);
    // A default ListBox has three items, each a child node; the second is named "Two" and the
    // first starts selected.
    ASSERT_EQ(l.children.size(), 3u);
    EXPECT_EQ(f.node(l.children[0]).role, Role::list_item);
    EXPECT_EQ(f.node(l.children[1]).name, "Two");
    EXPECT_TRUE(f.node(l.children[0]).has(State::selected));
    EXPECT_TRUE(l.selection_container);

    EXPECT_TRUE(f.of(*check).has(State::checked));

    const AccessibleNode& t = f.of(*table);
    EXPECT_EQ(t.rows, 1);
    EXPECT_EQ(t.columns, 2);
    // Header nodes come first, so the first data row is child 2.
    ASSERT_EQ(t.children.size(), 3u);  // two column headers, one row
    EXPECT_EQ(f.node(t.children[0]).role, Role::column_header);
    // The expected name of the default table's first column header.
    EXPECT_EQ(f.node(t.children[0]).name, "名称");
    const AccessibleNode& row = f.node(t.children[2]);
    EXPECT_EQ(row.role, Role::table_row);
    ASSERT_EQ(row.children.size(), 2u);
    EXPECT_EQ(f.node(row.children[1]).text, "1");
    // The cell reports its column index as well as its text.
    EXPECT_EQ(f.node(row.children[1]).column, 1);

    const AccessibleNode& m = f.of(*menu);
    ASSERT_EQ(m.children.size(), 3u);
    EXPECT_EQ(f.node(m.children[0]).role, Role::menu_item);
    EXPECT_EQ(f.node(m.children[1]).role, Role::separator);
    EXPECT_EQ(f.node(m.children[2]).role, Role::check_menu_item);
    EXPECT_TRUE(f.node(m.children[2]).has(State::checked));
}

TEST(AccessibleMapping, RelationsForGroupsAndLabels) {
    Fixture f;
    auto group = f.scene.root()->emplace<RadioGroup>();
    auto label = f.scene.root()->emplace<Label>("User name");
    auto field = f.scene.root()->emplace<TextField>();
    // One call links both ways: the field takes its name from the label and gets labelled_by, and
    // the label gets label_for.
    f.access.label(field, label);
    auto grid = f.scene.root()->emplace<PropertyGrid>();
    grid->property("Opacity", 0.5);
    f.frame();

    const AccessibleNode& first = f.of(*group->children[0]);
    ASSERT_EQ(first.relations.size(), 1u);
    EXPECT_EQ(first.relations[0].type, AccessibleRelationType::member_of);
    // The targets list every member of the group in child order, including the node that carries
    // the relation.
    EXPECT_EQ(
        first.relations[0].targets,
        (std::vector<AccessibleId>{f.id_of(*group->children[0]), f.id_of(*group->children[1])}));

    const AccessibleNode& named = f.of(*field);
    EXPECT_EQ(named.name, "User name");
    ASSERT_EQ(named.relations.size(), 1u);
    EXPECT_EQ(named.relations[0].type, AccessibleRelationType::labelled_by);
    EXPECT_EQ(named.relations[0].targets[0], f.id_of(*label));
    EXPECT_EQ(f.of(*label).relations[0].type, AccessibleRelationType::label_for);

    // A property grid editor is named after the property it edits.
    EXPECT_EQ(f.of(*grid->editor("Opacity")).name, "Opacity");
}

// ---- Events --------------------------------------------------------------------------------

TEST(AccessibleEvents, FirstUpdateIsQuietThenChangesAreReported) {
    Fixture f;
    auto a = f.scene.root()->emplace<Button>("A");
    auto b = f.scene.root()->emplace<Button>("B");
    auto slider = f.scene.root()->emplace<Slider>(0.5);
    f.frame();
    // The first update builds the whole tree but reports nothing, so a screen reader does not get
    // an event for every node at start.
    EXPECT_TRUE(f.events().empty());
    const AccessibleId a_id = f.id_of(*a);

    Input tab;
    tab.tab = true;
    // Each Tab press moves focus one control on: the first to A, the second to B, and each move
    // raises a focus event.
    f.frame(tab);
    f.frame(tab);
    auto events = f.events();
    EXPECT_TRUE(has_event(events, Kind::focus, a_id));
    EXPECT_TRUE(has_event(events, Kind::focus, f.id_of(*b)));
    EXPECT_EQ(f.tree().focus(), f.id_of(*b));

    // Three changes in one frame: a rename, a value change and a new child, all reported by the
    // next update.
    a->text = "Apply";
    slider->value(0.75);
    auto late = f.scene.root()->emplace<Label>("late");
    f.frame();
    events = f.events();
    EXPECT_TRUE(has_event(events, Kind::name, a_id));
    // Renaming keeps the node's id, so references held across frames still point at the same
    // control.
    EXPECT_EQ(f.id_of(*a), a_id);  // same widget, same node
    EXPECT_TRUE(has_event(events, Kind::value, f.id_of(*slider)));
    const auto added = std::find_if(events.begin(), events.end(), [](const AccessibleEvent& e) {
        return e.kind == Kind::child_added;
    });
    ASSERT_NE(added, events.end());
    EXPECT_EQ(added->child, f.id_of(*late));
    // The new label is the root's fourth child after A, B and the slider, so its position is 3.
    EXPECT_EQ(added->position, 3u);

    const AccessibleId late_id = f.id_of(*late);
    f.scene.root()->remove(late);
    f.frame();
    events = f.events();
    // Removing a child raises exactly one event, and the node and its id leave the tree.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::child_removed);
    EXPECT_EQ(events[0].child, late_id);
    EXPECT_EQ(f.tree().node(late_id), nullptr);
}

TEST(AccessibleEvents, TextChangesAreReportedAsRemovedAndInsertedRanges) {
    Fixture f;
    auto field = f.scene.root()->emplace<TextField>("héllo");
    f.frame();
    // Byte offsets 1 to 3 cover "é", which takes two bytes after the one-byte "h".
    field->select(1, 3);  // "é"
    field->replace_selection("漢字");
    f.frame();
    const auto events = f.events();
    const AccessibleId id = f.id_of(*field);
    std::vector<std::string> seen;
    for (const AccessibleEvent& e : events)
        if (e.node == id && (e.kind == Kind::text_removed || e.kind == Kind::text_inserted))
            seen.push_back((e.kind == Kind::text_removed ? "-" : "+") + std::to_string(e.position) +
                           e.text);
    // An edit is reported as a removal of the old text followed by an insertion of the new text at
    // the same position, in that order.
    EXPECT_EQ(seen, (std::vector<std::string>{"-1é", "+1漢字"}));
    EXPECT_TRUE(has_event(events, Kind::caret, id));
}

TEST(AccessibleEvents, NotificationsAnnounceAndDialogsOpenAndClose) {
    Fixture f;
    // An empty first frame absorbs the quiet first update, so the events of the next frame are
    // reported.
    f.frame();
    auto note = std::make_shared<Notification>("Saved", "All files written");
    note->show(f.scene, 5);
    auto box = std::make_shared<MessageBox>("Delete?", "This cannot be undone");
    box->open(f.scene);
    f.frame();
    auto events = f.events();
    const auto spoken = std::find_if(events.begin(), events.end(), [](const AccessibleEvent& e) {
        return e.kind == Kind::announcement;
    });
    ASSERT_NE(spoken, events.end());
    // The announcement joins the notification's title and body with ": ".
    EXPECT_EQ(spoken->text, "Saved: All files written");
    EXPECT_TRUE(has_event(events, Kind::window_opened, f.id_of(*box)));
    // An open message box is modal, and its body becomes the node's description.
    EXPECT_TRUE(f.of(*box).has(State::modal));
    EXPECT_EQ(f.of(*box).description, "This cannot be undone");
    // Focus moved into the box.
    ASSERT_TRUE(f.scene.focus());
    // The focus event names whichever widget got focus inside the box; on failure the widget's
    // class name is printed.
    EXPECT_TRUE(has_event(events, Kind::focus, f.id_of(*f.scene.focus())))
        << f.scene.focus()->class_name();

    // Taken while the box is still open, since answering it closes it.
    const AccessibleId box_id = f.id_of(*box);
    // Answering closes the box, and the next frame reports the window as closed.
    box->answer(false);
    f.frame();
    EXPECT_TRUE(has_event(f.events(), Kind::window_closed, box_id));
}

// ---- Requests go through the controls' own paths --------------------------------------------

TEST(AccessibleRequests, ClickRunsTheSameCallbacksAsAPointerClick) {
    Fixture f;
    int pressed = 0;
    int changed = 0;
    auto button = f.scene.root()->emplace<Button>("Go");
    button->on_activate = [&](Widget&) { ++pressed; };
    auto check = f.scene.root()->emplace<CheckBox>("Bold");
    check->on_change = [&](Widget&) { ++changed; };
    f.frame();
    // The request runs `on_activate` synchronously, so the counter is already 1 on return, before
    // any frame.
    EXPECT_TRUE(f.access.action(f.id_of(*button), AccessibleAction::click));
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(f.access.action(f.id_of(*check), AccessibleAction::click));
    // The click toggles the check box through its own path: it becomes selected, `on_change` runs
    // once, and a state event is queued.
    EXPECT_TRUE(check->selected());
    EXPECT_EQ(changed, 1);
    const auto events = f.events();
    ASSERT_TRUE(has_event(events, Kind::state, f.id_of(*check)));
    // A button does not offer expand, so the request is refused.
    EXPECT_FALSE(f.access.action(f.id_of(*button), AccessibleAction::expand));
}

TEST(AccessibleRequests, SliderValueSnapsToTheStepAndClamps) {
    Fixture f;
    auto slider = f.scene.root()->emplace<Slider>(0);
    slider->range(0, 10);
    slider->step(0.5);
    f.frame();
    const AccessibleId id = f.id_of(*slider);
    struct Case {
        double asked, stored;
    } cases[] = {{3.26, 3.5}, {99, 10}, {-4, 0}, {7.74, 7.5}};
    for (const Case& c : cases) {
        EXPECT_TRUE(f.access.set_value(id, c.asked));
        EXPECT_DOUBLE_EQ(slider->value(), c.stored) << c.asked;
    }
    // NaN is refused rather than snapped or clamped.
    EXPECT_FALSE(f.access.set_value(id, std::nan("")));
    EXPECT_TRUE(has_event(f.events(), Kind::value, id));
    auto progress = f.scene.root()->emplace<ProgressBar>(0.5);
    f.frame();
    EXPECT_FALSE(f.access.set_value(f.id_of(*progress), 0.9));  // read only
}

TEST(AccessibleRequests, TextEditsFollowTheFieldsLimitFiltersAndUndo) {
    Fixture f;
    auto field = f.scene.root()->emplace<TextField>("ab");
    field->max_length = 8;
    f.frame();
    const AccessibleId id = f.id_of(*field);
    // Offsets are bytes: inserting at 1 puts "漢" between "a" and "b", and the caret lands at 1 + 3
    // = 4.
    EXPECT_TRUE(f.access.replace_text(id, 1, 1, "漢"));  // 3 bytes
    EXPECT_EQ(field->text, "a漢b");
    EXPECT_EQ(f.node(id).caret, 4u);
    // The 5-byte text plus 4 more bytes would exceed the 8-byte limit, so the whole request is
    // refused, not truncated, and the text stays as it was.
    EXPECT_FALSE(f.access.replace_text(id, 0, 0, "xyzw"));  // 9 bytes: over the limit
    EXPECT_EQ(field->text, "a漢b");
    // Bytes 0 to 1 are replaced with nothing, which deletes "a".
    EXPECT_TRUE(f.access.replace_text(id, 0, 1, ""));
    EXPECT_EQ(field->text, "漢b");
    // An edit made through the accessibility layer goes into the field's own undo history.
    field->undo();
    EXPECT_EQ(field->text, "a漢b");
    // Bytes 1 to 4 are exactly the three bytes of "漢".
    EXPECT_TRUE(f.access.select_text(id, 1, 4));
    EXPECT_EQ(field->selected_text(), "漢");
    // A read-only field refuses edits once the tree has seen the flag on the next frame.
    field->readonly = true;
    f.frame();
    EXPECT_FALSE(f.access.replace_text(id, 0, 0, "z"));

    // Password positions are in the shown bullets and are carried over by code point.
    auto secret = f.scene.root()->emplace<PasswordField>("pä");
    f.frame();
    const AccessibleId secret_id = f.id_of(*secret);
    // Byte 3 of "••" lies after one bullet, which is one code point; in "pä" that is byte 1, so
    // "x" goes before "ä".
    EXPECT_TRUE(f.access.replace_text(secret_id, 3, 3, "x"));  // after the first bullet
    EXPECT_EQ(secret->text, "pxä");
}

TEST(AccessibleRequests, SelectionInListsTreesTablesAndTabs) {
    Fixture f;
    auto list = f.scene.root()->emplace<ListBox>();
    int chosen = -1;
    list->on_select = [&](int i) { chosen = i; };
    auto view = f.scene.root()->emplace<TreeView>();
    auto top = std::make_shared<TreeNode>("Docs");
    top->node(std::make_shared<TreeNode>("a.txt"));
    view->root(top);
    auto table = f.scene.root()->emplace<Table>();
    table->row({"x", "1"});
    table->row({"y", "2"});
    auto tabs = f.scene.root()->emplace<Tabs>();
    tabs->emplace<TabPage>("One");
    tabs->emplace<TabPage>("Two");
    f.frame();

    // Copies: a request updates the tree, and references to nodes last until an update.
    const AccessibleNode l = f.of(*list);
    // Child 2 is the third item, so `on_select` receives 2.
    EXPECT_TRUE(f.access.select_child(l.id, l.children[2], true));
    EXPECT_EQ(chosen, 2);
    EXPECT_TRUE(has_event(f.events(), Kind::selection, l.id));

    const AccessibleNode t = f.of(*view);
    // The root row and its child are both shown, so the tree view has two rows while the root is
    // expanded.
    ASSERT_EQ(t.children.size(), 2u);
    const AccessibleNode leaf = f.node(t.children[1]);
    EXPECT_EQ(leaf.level, 2);
    EXPECT_EQ(leaf.relations[0].type, AccessibleRelationType::node_child_of);
    // A leaf row points at its parent row, which is child 0.
    EXPECT_EQ(leaf.relations[0].targets[0], t.children[0]);
    // Selecting the leaf row sets the view's selection to the leaf's TreeNode.
    EXPECT_TRUE(f.access.select_child(t.id, leaf.id, true));
    EXPECT_EQ(view->selection->text, "a.txt");
    // Collapsing the root hides its child row.
    EXPECT_TRUE(f.access.action(t.children[0], AccessibleAction::expand));
    EXPECT_FALSE(top->expanded);
    EXPECT_EQ(f.of(*view).children.size(), 1u);

    const AccessibleNode tab_node = f.of(*table);
    // Two headers come first, so child 3 is the second data row and the table's selection becomes
    // 1.
    EXPECT_TRUE(f.access.select_child(tab_node.id, tab_node.children[3], true));
    EXPECT_EQ(table->selected, 1);
    // Clicking a column header sorts by that column.
    EXPECT_TRUE(f.access.action(tab_node.children[0], AccessibleAction::click));  // sorts
    EXPECT_EQ(table->sort_column, 0);

    const AccessibleNode strip = f.of(*tabs);
    ASSERT_EQ(strip.children.size(), 2u);  // the hidden page is still a tab
    EXPECT_TRUE(f.access.action(strip.children[1], AccessibleAction::click));
    EXPECT_EQ(tabs->selected, 1);
    // Fetched again because the click updated the tree, and the `strip` copy still shows the old
    // selection.
    EXPECT_TRUE(f.node(f.of(*tabs).children[1]).has(State::selected));
}

TEST(AccessibleRequests, TableCellTextIsEditedThroughTheTable) {
    Fixture f;
    auto table = f.scene.root()->emplace<Table>();
    table->row({"x", "1"});
    std::string edited;
    table->on_edit = [&](int, int, const std::string& text) { edited = text; };
    f.frame();
    const AccessibleId cell = f.id_of(*table->rows[0][1]);
    // Inserting "5" at byte 1 of the cell text "1" gives "15"; the table's `on_edit` receives the
    // whole new text.
    EXPECT_TRUE(f.access.replace_text(cell, 1, 1, "5"));
    EXPECT_EQ(edited, "15");
    table->editable = false;
    f.frame();
    // Once the table is not editable, its cells refuse edits after the next frame.
    EXPECT_FALSE(f.access.replace_text(cell, 0, 0, "9"));
}

// ---- Immediate mode --------------------------------------------------------------------------

struct UiFixture {
    Ui ui;
    Canvas canvas;
    // Bound to `ui` and constructed after it, by member order.
    UiAccessibility access{ui};
    // The bound state lives in the fixture, so values survive from frame to frame as
    // immediate-mode controls need.
    bool check = false;
    float volume = 0.5f;
    std::string name = "ab";
    int clicks = 0;

    // Draws the same controls each frame, with the "extra" button placed between Save and Bold
    // only when asked. The tree is updated after `end`, so it reflects exactly what this frame
    // drew.
    void frame(bool with_extra, const Input& input = {}) {
        canvas.begin(800, 600, Theme{});
        ui.begin(canvas, input);
        // `clicks` counts only frames in which the Save button reports a press.
        if (ui.button("save", {10, 10, 100, 30}, "Save")) ++clicks;
        if (with_extra) ui.button("extra", {10, 50, 100, 30}, "Extra");
        ui.checkbox("bold", {10, 90, 100, 30}, "Bold", check);
        ui.slider("volume", {10, 130, 200, 30}, volume, 0, 1);
        ui.text_field("name", {10, 170, 200, 30}, name, "Name");
        ui.end();
        access.update();
    }
    // Returns the first node found with this exact name, or 0 when none has it.
    AccessibleId find(const std::string& name) const {
        for (const auto& [id, n] : access.tree().nodes())
            if (n.name == name) return id;
        return 0;
    }
};

TEST(UiAccessibility, StableIdsKeepTheirNodesAndClicksReachTheNextFrame) {
    UiFixture f;
    f.frame(true);
    const AccessibleId save = f.find("Save");
    const AccessibleId bold = f.find("Bold");
    ASSERT_NE(save, 0u);
    EXPECT_EQ(f.access.tree().node(save)->role, Role::push_button);
    EXPECT_EQ(f.access.tree().node(bold)->role, Role::check_box);
    EXPECT_EQ(f.access.tree().node(f.find("Name"))->text, "ab");
    // The five controls drawn this frame are Save, Extra, Bold, the slider and the field.
    EXPECT_EQ(f.access.tree().root().children.size(), 5u);

    f.frame(false);  // "extra" not drawn: its node goes, the others stay
    auto events = f.access.take_events();
    EXPECT_EQ(f.find("Save"), save);
    EXPECT_EQ(f.find("Bold"), bold);
    EXPECT_EQ(f.find("Extra"), 0u);
    // A control that is no longer drawn raises only a removal; the controls still drawn raise
    // nothing.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::child_removed);

    EXPECT_TRUE(f.access.action(save, AccessibleAction::click));
    EXPECT_TRUE(f.access.action(bold, AccessibleAction::click));  // one request at a time
    f.frame(false);
    EXPECT_TRUE(f.check);
    // Of the two queued clicks, only the later one, on Bold, takes effect in the next frame: the
    // check box flips and Save's count stays 0.
    EXPECT_EQ(f.clicks, 0);
    EXPECT_TRUE(f.access.tree().node(bold)->has(State::checked));
    events = f.access.take_events();
    EXPECT_TRUE(has_event(events, Kind::state, bold));
    // The click also moves focus to the clicked control.
    EXPECT_TRUE(has_event(events, Kind::focus, bold));

    f.volume = 0.8f;
    f.name = "abc";
    f.frame(false);
    events = f.access.take_events();
    // The slider has no label, so it is found by its empty name; changing the bound variable
    // raises a value event.
    EXPECT_TRUE(has_event(events, Kind::value, f.find("")));
    // Growing "ab" to "abc" outside the widget is still reported, as an insertion.
    EXPECT_TRUE(has_event(events, Kind::text_inserted, f.find("Name")));
}

TEST(UiAccessibility, RecordsNothingWithoutAnAccessibilityTree) {
    Ui ui;
    Canvas canvas;
    canvas.begin(800, 600, Theme{});
    ui.begin(canvas, {});
    ui.button("a", {0, 0, 50, 20}, "A");
    ui.end();
    // With no accessibility tree attached, the frame records no controls.
    EXPECT_TRUE(ui.controls().empty());
}

// ---- UTF-8 offsets ---------------------------------------------------------------------------

TEST(AccessibleText, CodePointAndByteOffsetsConvert) {
    const std::string text = "aé漢😀b";  // 1 + 2 + 3 + 4 + 1 bytes
    struct Case {
        std::uint64_t bytes;
        std::int64_t points;
    } cases[] = {{0, 0}, {1, 1}, {3, 2}, {6, 3}, {10, 4}, {11, 5}, {99, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(detail::code_points_before(text, c.bytes), c.points) << c.bytes;
        // The reverse conversion is checked only for offsets inside the text.
        if (c.bytes <= text.size()) {
            EXPECT_EQ(detail::byte_offset(text, c.points), c.bytes);
        }
    }
    // Code point counts outside the text clamp to 0 and to the byte length.
    EXPECT_EQ(detail::byte_offset(text, -3), 0u);
    EXPECT_EQ(detail::byte_offset(text, 50), text.size());
}

// Words keep their trailing spaces, each ideograph is a word, a change between letters and
// punctuation starts one; lines end after their line feed.
TEST(AccessibleText, WordsAndLines) {
    const std::u32string text = detail::code_points("Save as... 设置 x😀\nok");
    // "Save as... " is 11 code points, "设置 " 3, "x😀\n" 3 and "ok" 2, giving 19.
    ASSERT_EQ(text.size(), 19u);
    using detail::TextUnit;
    struct Case {
        std::size_t index;
        TextUnit unit;
        std::size_t first, last;
    } cases[] = {
        {0, TextUnit::word, 0, 5},    {4, TextUnit::word, 0, 5},     // "Save "
        {5, TextUnit::word, 5, 7},                                   // "as"
        {7, TextUnit::word, 7, 11},                                  // "... "
        {11, TextUnit::word, 11, 12}, {12, TextUnit::word, 12, 14},  // "设", "置 "
        {14, TextUnit::word, 14, 15}, {15, TextUnit::word, 15, 17},  // "x", "😀\n"
        {16, TextUnit::word, 15, 17},  // the line feed stays with the word before, like a space
        {17, TextUnit::word, 17, 19},  // "ok"
        {3, TextUnit::line, 0, 17},   {16, TextUnit::line, 0, 17},
        {18, TextUnit::line, 17, 19}, {19, TextUnit::line, 19, 19},  // past the end
        {40, TextUnit::word, 19, 19}, {12, TextUnit::character, 12, 13},
    };
    for (const Case& c : cases) {
        // The result is a half-open range [first, last): a single character at 12 gives 12 to 13.
        const auto [first, last] = detail::text_unit_at(text, c.index, c.unit);
        EXPECT_EQ(first, c.first) << c.index << " unit " << static_cast<int>(c.unit);
        EXPECT_EQ(last, c.last) << c.index << " unit " << static_cast<int>(c.unit);
    }
    // Empty text gives an empty range at 0.
    EXPECT_EQ(detail::text_unit_at(U"", 0, TextUnit::word),
              (std::pair<std::size_t, std::size_t>{0, 0}));
}

}  // namespace
}  // namespace veltrin::ui
