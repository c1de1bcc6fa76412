// Buttons and choices: activation through frames, toggles, radio buttons, the exclusive
// groups with their clamping and layout, and the paint of each class.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veltrin/ui/buttons.hpp"
#include "veltrin/ui/display.hpp"
#include "veltrin/ui/scene.hpp"

#include "test_support.hpp"

namespace {

using namespace veltrin::ui;
using namespace veltrin::ui::test_support;

// A scene driven through real frames on an 800 by 600 canvas, recording the texts drawn.
class SceneTest : public ::testing::Test, public SceneDriver, public TextRecorder {
  protected:
    SceneTest() { recorder = this; }
};

// Counts callbacks and the order in which they ran.
struct Calls {
    // One letter per callback in firing order, 'A' for on_activate and 'C' for on_change, so a
    // toggle that reports its change before activating logs "CA".
    std::string log;
    int activations = 0;
    int changes = 0;
    // Replaces any callbacks already on the widget; the lambdas hold this, so the Calls object
    // must outlive every event that can reach the widget.
    void watch(Widget& w) {
        w.on_activate = [this](Widget&) {
            ++activations;
            log += 'A';
        };
        w.on_change = [this](Widget&) {
            ++changes;
            log += 'C';
        };
    }
};

// ---------------------------------------------------------------------------------------
// Construction

TEST(ButtonDefaults, KindsNamesTextsAndFrames) {
    // What a default-constructed control should be; make returns it as a Widget so the whole table
    // shares one loop.
    struct Row {
        std::function<std::shared_ptr<Widget>()> make;
        ControlKind kind;
        const char* name;
        const char* text;
        Rect frame;
    };
    // The three groups carry no text of their own and are 300 wide; the other controls are 160 by
    // 36, except the square 36 by 36 IconButton.
    const Row rows[] = {
        {[] { return std::make_shared<Button>(); },
         ControlKind::Button,
         "Button",
         "Button",
         {0, 0, 160, 36}},
        {[] { return std::make_shared<IconButton>(); },
         ControlKind::IconButton,
         "IconButton",
         "+",
         {0, 0, 36, 36}},
        {[] { return std::make_shared<ToggleButton>(); },
         ControlKind::ToggleButton,
         "ToggleButton",
         "Toggle",
         {0, 0, 160, 36}},
        {[] { return std::make_shared<CheckBox>(); },
         ControlKind::CheckBox,
         "CheckBox",
         "CheckBox",
         {0, 0, 160, 36}},
        {[] { return std::make_shared<RadioButton>(); },
         ControlKind::RadioButton,
         "RadioButton",
         "RadioButton",
         {0, 0, 160, 36}},
        {[] { return std::make_shared<Switch>(); },
         ControlKind::Switch,
         "Switch",
         "Switch",
         {0, 0, 160, 36}},
        {[] { return std::make_shared<ListItem>(); },
         ControlKind::ListItem,
         "ListItem",
         "List item",
         {0, 0, 160, 36}},
        {[] { return std::make_shared<ButtonGroup>(); },
         ControlKind::ButtonGroup,
         "ButtonGroup",
         "",
         {0, 0, 300, 36}},
        {[] { return std::make_shared<RadioGroup>(); },
         ControlKind::RadioGroup,
         "RadioGroup",
         "",
         {0, 0, 300, 36}},
        {[] { return std::make_shared<NavBar>(); },
         ControlKind::NavBar,
         "NavBar",
         "",
         {0, 0, 300, 36}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto w = row.make();
        expect_control(*w, row.kind, row.name, row.text, row.frame);
        EXPECT_FALSE(w->transparent);
    }
    // Pins the enum's numeric value, so reordering ControlKind fails here even while names and
    // kinds still match.
    EXPECT_EQ(static_cast<int>(ControlKind::RadioButton), 4);
}

TEST(ButtonDefaults, ButtonsAreFocusableAndStartOff) {
    EXPECT_TRUE(Button().focusable);
    EXPECT_TRUE(IconButton().focusable);
    EXPECT_FALSE(Button().primary);
    const Switch s;
    EXPECT_TRUE(s.focusable);
    // The Switch is const, so this calls the read-only selected() overload, not the setter.
    EXPECT_FALSE(s.selected());
}

TEST(ButtonDefaults, GroupsAreBarePanelsWithTheirOptions) {
    struct Row {
        std::function<std::shared_ptr<ButtonGroup>()> make;
        std::vector<std::string> labels;
        ControlKind option_kind;
    };
    const Row rows[] = {
        {[] { return std::make_shared<ButtonGroup>(); },
         {"One", "Two", "Three"},
         ControlKind::ToggleButton},
        {[] { return std::make_shared<RadioGroup>(); },
         {"Local", "Cloud"},
         ControlKind::RadioButton},
        // Built by the ButtonGroup constructor, so the options are plain toggles.
        {[] { return std::make_shared<NavBar>(); },
         {"Overview", "Settings"},
         ControlKind::ToggleButton},
    };
    for (const Row& row : rows) {
        const auto g = row.make();
        SCOPED_TRACE(g->class_name());
        EXPECT_EQ(g->inset, 0);
        EXPECT_EQ(g->spacing, 4);
        EXPECT_FALSE(g->glass);
        EXPECT_FALSE(g->draggable);
        EXPECT_TRUE(g->clips_children);
        EXPECT_EQ(g->selected_index, 0);
        // ASSERT ends the whole test rather than the row, since indexing children below would
        // otherwise run past the end.
        ASSERT_EQ(g->children.size(), row.labels.size());
        for (std::size_t k = 0; k < row.labels.size(); ++k) {
            // A RadioButton is reached through a ToggleButton pointer, which works because
            // RadioButton converts to ToggleButton, as the makers below rely on; kind() still
            // reports the concrete type.
            const auto* option = dynamic_cast<ToggleButton*>(g->children[k].get());
            ASSERT_NE(option, nullptr);
            EXPECT_EQ(option->kind(), row.option_kind);
            EXPECT_EQ(option->text, row.labels[k]);
            EXPECT_EQ(option->selected(), k == 0);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Activation through frames

class ButtonScene : public SceneTest {};

// Each case presses at (50, 50), inside a button spanning x 10 to 110; only the release point or
// the enabled flag varies.
TEST_F(ButtonScene, ActivatesOnlyOnReleaseInsideWhileEnabled) {
    struct Case {
        const char* name;
        Vec2 release_at;
        bool enabled;
        int activations;
    };
    const Case cases[] = {
        {"release inside", {50, 50}, true, 1},
        {"release outside", {400, 50}, true, 0},
        {"release on the right edge (half-open)", {110, 50}, true, 0},
        {"disabled", {50, 50}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scene outlives the loop, so each case empties the root before adding its own button.
        scene.root()->clear();
        auto button = scene.root()->emplace<Button>("Go");
        button->frame = {10, 30, 100, 40};
        button->enabled = c.enabled;
        Calls calls;
        calls.watch(*button);
        press({50, 50});
        EXPECT_EQ(calls.activations, 0) << "a press alone never activates";
        // Only an enabled button marks itself pressed; a disabled one ignores the press entirely.
        EXPECT_EQ(button->pressed, c.enabled);
        // The edge case releases at x 110, exactly x + w = 10 + 100, which the half-open hit test
        // leaves outside.
        release(c.release_at);
        EXPECT_EQ(calls.activations, c.activations);
        // pressed clears on every release, including one outside the button.
        EXPECT_FALSE(button->pressed);
    }
}

TEST_F(ButtonScene, SpaceAndEnterActivateTheFocusedButton) {
    auto button = scene.root()->emplace<Button>("Go");
    Calls calls;
    calls.watch(*button);
    // Focus decides which widget receives the key frames below; the pointer plays no part.
    scene.focus(button);
    key(keys::space);
    key(keys::enter);
    key('A');
    key(keys::escape);
    // Only space and enter activate; 'A' and escape reach the button and are left alone.
    EXPECT_EQ(calls.activations, 2);
    // The key flags reach the button as the same key codes.
    Input in;
    // A frame whose Input carries the space flag, with no key() call, still activates the focused
    // button a third time.
    in.space = true;
    frame(in);
    EXPECT_EQ(calls.activations, 3);
}

TEST(ButtonEvents, DisabledButtonIgnoresReleaseAndKeys) {
    Button button;
    // Without a scene no layout runs, so bounds, which a scene derives from frames, is set
    // directly for the hit test of the release at (10, 10).
    button.bounds = {0, 0, 100, 40};
    button.enabled = false;
    int activations = 0;
    button.on_activate = [&](Widget&) { ++activations; };
    Event release = pointer_event(Event::Kind::release, {10, 10});
    Event space = key_event(keys::space);
    // The same two Event objects are sent again after enabling, showing handled going from false
    // to true on the caller's copy.
    button.event(release);
    button.event(space);
    EXPECT_EQ(activations, 0);
    EXPECT_FALSE(release.handled);
    EXPECT_FALSE(space.handled);
    button.enabled = true;
    button.event(release);
    button.event(space);
    EXPECT_EQ(activations, 2);
    EXPECT_TRUE(release.handled);
    EXPECT_TRUE(space.handled);
}

TEST(ButtonEvents, DisabledTogglesKeepTheirState) {
    const std::function<std::shared_ptr<ToggleButton>()> makers[] = {
        [] { return std::make_shared<ToggleButton>(); },
        [] { return std::make_shared<CheckBox>(); },
        [] { return std::make_shared<RadioButton>(); },
        [] { return std::make_shared<Switch>(); },
        [] { return std::make_shared<ListItem>(); },
    };
    for (const auto& make : makers) {
        const auto toggle = make();
        SCOPED_TRACE(toggle->class_name());
        toggle->bounds = {0, 0, 160, 36};
        toggle->enabled = false;
        Calls calls;
        calls.watch(*toggle);
        // send takes the event by value, so each call starts with handled false and reports only
        // this call's outcome.
        EXPECT_FALSE(send(*toggle, pointer_event(Event::Kind::release, {10, 10})));
        EXPECT_FALSE(send(*toggle, key_event(keys::space)));
        EXPECT_FALSE(send(*toggle, key_event(keys::enter)));
        EXPECT_FALSE(toggle->selected());
        EXPECT_EQ(calls.log, "");
    }
}

// A callback that removes its own widget from the tree may drop the widget's last owner.
// The widget must stay alive until its handler returns, so the callbacks after the first
// one still run on a live object.
TEST(ButtonEvents, CallbackMayDropTheLastOwner) {
    // log is the exact callback sequence expected: a plain Button only activates, while each
    // toggle kind reports the change before activating.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Button>()> make;
        const char* log;  // callbacks run, in order
    };
    const Case cases[] = {
        {"Button", [] { return std::make_shared<Button>("x"); }, "A"},
        {"ToggleButton", [] { return std::make_shared<ToggleButton>("x"); }, "CA"},
        {"CheckBox", [] { return std::make_shared<CheckBox>("x"); }, "CA"},
        {"RadioButton", [] { return std::make_shared<RadioButton>("x"); }, "CA"},
    };
    // Both the pointer path and the key path are checked, since each runs the callbacks from its
    // own handler.
    const Event triggers[] = {pointer_event(Event::Kind::release, {10, 10}),
                              key_event(keys::enter)};
    for (const Case& c : cases) {
        for (const Event& trigger : triggers) {
            SCOPED_TRACE(c.name);
            // Once the inner block ends, holder has the widget's only owning pointer; raw and weak
            // merely observe it.
            const auto holder = std::make_shared<Panel>();
            Widget* raw = nullptr;
            std::weak_ptr<Widget> weak;
            {
                const auto made = c.make();
                made->bounds = {0, 0, 160, 36};
                holder->add(made);
                raw = made.get();
                weak = made;
            }
            std::string log;
            // The first callback to run removes the widget; each reads its text afterwards.
            const auto drop = [&](char mark) {
                // Whichever callback runs first empties holder, dropping the last owner; every
                // callback then reads the widget's text, which must still be readable.
                return [&, mark](Widget& w) {
                    if (log.empty()) holder->clear();
                    log += mark;
                    EXPECT_EQ(w.text, "x");
                };
            };
            raw->on_change = drop('C');
            raw->on_activate = drop('A');
            EXPECT_TRUE(send(*raw, trigger));
            EXPECT_EQ(log, c.log);
            EXPECT_TRUE(weak.expired()) << "released once the handler returned";
        }
    }
}

TEST_F(ButtonScene, TogglesFlipOncePerClickOrKeyAndReportBeforeActivating) {
    // RadioButton is left out because a second click does not turn it off; it has its own test
    // below.
    const std::function<std::shared_ptr<ToggleButton>()> makers[] = {
        [] { return std::make_shared<ToggleButton>(); },
        [] { return std::make_shared<CheckBox>(); },
        [] { return std::make_shared<Switch>(); },
        [] { return std::make_shared<ListItem>(); },
    };
    for (const auto& make : makers) {
        scene.root()->clear();
        auto toggle = make();
        SCOPED_TRACE(toggle->class_name());
        scene.root()->add(toggle);
        Calls calls;
        calls.watch(*toggle);
        // The default frame is 0, 0, 160, 36, so (20, 18) is inside and (300, 300) outside.
        click({20, 18});
        EXPECT_TRUE(toggle->selected());
        click({20, 18});
        EXPECT_FALSE(toggle->selected());
        click({20, 18}, {300, 300});
        EXPECT_FALSE(toggle->selected()) << "a release outside does not toggle";
        key(keys::space);  // the clicks focused it
        EXPECT_TRUE(toggle->selected());
        // Three flips, each logging C then A; the release outside logs nothing, neither change nor
        // activation.
        EXPECT_EQ(calls.log, "CACACA");
    }
}

TEST_F(ButtonScene, RadioButtonStaysSelected) {
    auto radio = scene.root()->emplace<RadioButton>();
    Calls calls;
    calls.watch(*radio);
    // The first click selects and then activates, giving "CA".
    click({20, 18});
    EXPECT_TRUE(radio->selected());
    // Neither this click nor the enter key changes state, yet each adds an activation, giving the
    // trailing "AA".
    click({20, 18});
    key(keys::enter);
    EXPECT_TRUE(radio->selected());
    EXPECT_EQ(calls.log, "CAAA") << "one change, every trigger activates";
}

TEST(ToggleState, SelectedReportsOnlyRealChanges) {
    CheckBox box;
    int changes = 0;
    box.on_change = [&](Widget&) { ++changes; };
    // Setting the value already held fires nothing, so only the first true and the final false
    // count.
    box.selected(false);
    EXPECT_EQ(changes, 0);
    box.selected(true);
    box.selected(true);
    EXPECT_EQ(changes, 1);
    box.enabled = false;  // programmatic changes are reported while disabled too
    box.selected(false);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(box.selected());
}

// ---------------------------------------------------------------------------------------
// Groups

std::vector<bool> states(const ButtonGroup& group) {
    // Collects the selected flag of each ToggleButton child in order and skips other children, so
    // a group with a Label among its options yields fewer entries than children.
    std::vector<bool> out;
    for (const auto& child : group.children) {
        if (const auto* t = dynamic_cast<const ToggleButton*>(child.get()))
            out.push_back(t->selected());
    }
    return out;
}

TEST_F(ButtonScene, ClickingAnOptionLeavesExactlyThatOneSelected) {
    const std::function<std::shared_ptr<ButtonGroup>()> makers[] = {
        [] { return std::make_shared<ButtonGroup>(); },
        [] {
            return std::make_shared<RadioGroup>(std::vector<std::string>{"a", "b", "c"});
        },
        [] {
            return std::make_shared<NavBar>(std::vector<std::string>{"a", "b", "c"});
        },
    };
    for (const auto& make : makers) {
        scene.root()->clear();
        auto group = make();
        SCOPED_TRACE(group->class_name());
        scene.root()->add(group);
        int group_changes = 0;
        group->on_change = [&](Widget&) { ++group_changes; };
        // Width 300 with three options and spacing 4 leaves (300 - 8) / 3 ≈ 97.33 per option, so
        // options start every ≈101.33; adding 40 lands inside an option, e.g. ≈242.67 for option
        // 2, and y 18 is mid-height of the 36-high frame.
        const float pitch = (300.0f - 8.0f) / 3.0f + 4.0f;
        const auto centre = [&](int k) { return Vec2{k * pitch + 40, 18}; };

        click(centre(2));
        EXPECT_EQ(group->selected_index, 2);
        EXPECT_EQ(states(*group), (std::vector<bool>{false, false, true}));
        // One move from index 0 to 2 gives exactly one group change.
        EXPECT_EQ(group_changes, 1);

        // The click first toggles the option off; the selection turns it on again.
        click(centre(2));
        EXPECT_EQ(group->selected_index, 2);
        EXPECT_EQ(states(*group), (std::vector<bool>{false, false, true}));
        // Reselecting the index already stored is not reported as a change of the group.
        EXPECT_EQ(group_changes, 1);

        click(centre(0));
        EXPECT_EQ(group->selected_index, 0);
        EXPECT_EQ(states(*group), (std::vector<bool>{true, false, false}));
        EXPECT_EQ(group_changes, 2);
    }
}

// Steps run in order on one group, so each stored value and the cumulative change count depend on
// all the steps before it.
TEST(ButtonGroupSelect, ClampsAndReportsOnlyMoves) {
    struct Step {
        int request;
        int stored;
        std::vector<bool> states;
        int changes;  // cumulative
    };
    // 99 clamps to the last index 2, already stored, so nothing is reported; a negative request
    // stores -1 with every option off, and only the first of those counts as a move.
    const Step steps[] = {
        {2, 2, {false, false, true}, 1},    {2, 2, {false, false, true}, 1},
        {99, 2, {false, false, true}, 1},   {-5, -1, {false, false, false}, 2},
        {-1, -1, {false, false, false}, 2}, {1, 1, {false, true, false}, 3},
        {0, 0, {true, false, false}, 4},
    };
    ButtonGroup group;
    int changes = 0;
    group.on_change = [&](Widget&) { ++changes; };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.request);
        group.select(s.request);
        EXPECT_EQ(group.selected_index, s.stored);
        EXPECT_EQ(states(group), s.states);
        EXPECT_EQ(changes, s.changes);
    }
    NavBar nav;
    // NavBar and RadioGroup go through the same select; RadioGroup's two default options make 1
    // its last index.
    nav.select(1);
    EXPECT_EQ(nav.selected_index, 1);
    RadioGroup radios;
    radios.select(1);
    EXPECT_EQ(radios.selected_index, 1);
    EXPECT_EQ(states(radios), (std::vector<bool>{false, true}));
}

// An option's on_change that rebuilds the page may drop the group's last owner while the
// group is still switching its options.
TEST(ButtonGroupSelect, OptionCallbackMayDropTheGroup) {
    const auto holder = std::make_shared<Panel>();
    ButtonGroup* group = nullptr;
    std::weak_ptr<Widget> weak;
    // Owners of the options kept outside the group, so the options stay readable after the group
    // itself is destroyed.
    std::vector<std::shared_ptr<Widget>> options;
    {
        const auto made = holder->emplace<ButtonGroup>();
        group = made.get();
        weak = made;
        options = made->children;
    }
    int group_changes = 0;
    group->on_change = [&](Widget&) { ++group_changes; };
    // Option 0 starts selected, so switching to 2 turns it off and runs this callback while select
    // is still in progress, destroying the group through holder.
    options[0]->on_change = [&](Widget&) { holder->clear(); };
    group->select(2);
    // The group still reports its own change after being dropped mid-switch, and option 2 ends
    // selected.
    EXPECT_EQ(group_changes, 1);
    EXPECT_TRUE(weak.expired());
    std::vector<bool> after;
    for (const auto& o : options)
        after.push_back(dynamic_cast<ToggleButton&>(*o).selected());
    EXPECT_EQ(after, (std::vector<bool>{false, false, true}));
}

TEST(ButtonGroupSelect, EmptyGroupIgnoresSelect) {
    ButtonGroup group(std::vector<std::string>{});
    int changes = 0;
    group.on_change = [&](Widget&) { ++changes; };
    group.select(-1);
    group.select(3);
    // With no options nothing is clamped: the stored index keeps its default 0 rather than
    // becoming -1.
    EXPECT_EQ(group.selected_index, 0);
    EXPECT_EQ(changes, 0);
}

TEST(ButtonGroupSelect, OtherChildrenCountButAreSkipped) {
    // Children become option "a" at 0, the label at 1 and option "c" at 2; select counts children,
    // not options.
    ButtonGroup group(std::vector<std::string>{"a"});
    auto label = group.emplace<Label>("not an option");
    group.option("c");  // index 2
    group.select(2);
    EXPECT_EQ(group.selected_index, 2);
    // states skips the label, so the two entries are "a" and "c".
    EXPECT_EQ(states(group), (std::vector<bool>{false, true}));
    group.select(1);  // the label's position: no option selected
    EXPECT_EQ(states(group), (std::vector<bool>{false, false}));
}

TEST(ButtonGroupOption, NewOptionTakesStateAndSelector) {
    RadioGroup group(std::vector<std::string>{"a", "b"});
    // Stores -1 so that no option is selected when "c" is added.
    group.select(-1);
    group.option("c");
    ASSERT_EQ(group.children.size(), 3u);
    auto* added = dynamic_cast<RadioButton*>(group.children[2].get());
    ASSERT_NE(added, nullptr);
    // "c" lands at index 2, not the stored -1, so it starts unselected.
    EXPECT_FALSE(added->selected());
    // Activating the new option goes through the group, which records index 2 and turns the others
    // off.
    added->activate();
    EXPECT_EQ(group.selected_index, 2);
    EXPECT_EQ(states(group), (std::vector<bool>{false, false, true}));

    // An option added at the stored index starts selected.
    ButtonGroup plain(std::vector<std::string>{});
    // An empty group keeps selected_index 0, so the first option added sits at the stored index.
    plain.option("x");
    EXPECT_TRUE(dynamic_cast<ToggleButton&>(*plain.children[0]).selected());
}

TEST(ButtonGroupOption, OptionOutlivingItsGroupSelectsNothing) {
    auto group = std::make_shared<ButtonGroup>();
    const auto option = group->children[1];
    // Once removed, the option's activation no longer changes the group's stored index.
    group->remove(option);
    option->activate();
    EXPECT_EQ(group->selected_index, 0);
    group.reset();
    option->activate();  // its group is gone: must not be reached through a stale pointer
    EXPECT_EQ(option->parent, nullptr);
}

TEST_F(ButtonScene, GroupLayoutSharesTheWidth) {
    struct Case {
        std::vector<std::string> options;
        float width;
        float option_width;
    };
    // One option has no gap and takes all 300; width 6 is below the 8 of gaps and width 0 leaves
    // nothing, so both give 0-wide options still placed 4 apart.
    const Case cases[] = {
        {{"a", "b", "c"}, 300, (300.0f - 8.0f) / 3.0f},
        {{"only"}, 300, 300},
        {{"a", "b", "c"}, 6, 0},  // narrower than the gaps
        {{"a", "b"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.size());
        scene.root()->clear();
        auto group = scene.root()->emplace<ButtonGroup>(c.options);
        group->frame = {20, 10, c.width, 44};
        // A frame with the pointer parked at (-1, -1) runs layout without touching any widget.
        idle();
        for (std::size_t k = 0; k < c.options.size(); ++k) {
            const Rect& f = group->children[k]->frame;
            EXPECT_FLOAT_EQ(f.x, static_cast<float>(k) * (4 + c.option_width));
            EXPECT_EQ(f.y, 0);
            EXPECT_FLOAT_EQ(f.w, c.option_width);
            EXPECT_EQ(f.h, 44);
            // bounds adds the group's x of 20 to the option's offset within the group.
            EXPECT_FLOAT_EQ(group->children[k]->bounds.x, 20 + f.x);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Painting

TEST_F(ButtonScene, ButtonPaintFollowsPrimaryAndEnabled) {
    const Theme& t = scene.theme;
    auto button = scene.root()->emplace<Button>("Go");
    button->frame = {10, 20, 100, 40};
    idle();
    // shapes() leaves out clip commands, so a single entry means a non-primary button paints one
    // glass surface.
    auto s = shapes();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(static_cast<int>(s[0][slot::kind]), command_kind::glass);
    EXPECT_FLOAT_EQ(s[0][slot::radius], t.radius);
    ASSERT_NE(find_text("Go"), nullptr);
    EXPECT_EQ(find_text("Go")->colour, t.text);
    // Centred with the theme font size: width 2 * 14 * 0.6 without a measuring renderer.
    EXPECT_FLOAT_EQ(find_text("Go")->at.x, 10 + (100 - 16.8f) / 2);
    // Vertical centring of the 14-high text in the 40-high frame: 20 + 13 = 33.
    EXPECT_FLOAT_EQ(find_text("Go")->at.y, 20 + (40 - 14.0f) / 2);

    button->primary = true;
    idle();
    s = shapes();
    // Primary keeps the glass surface and lays an accent rounded rect over the same frame as the
    // second shape.
    ASSERT_EQ(s.size(), 2u);
    expect_shape(s[1], command_kind::rounded_rect, {10, 20, 100, 40}, t.accent, t.radius);
    EXPECT_EQ(find_text("Go")->colour, t.text_on_accent);

    button->enabled = false;
    idle();
    // primary is still set, yet disabled decides the caption colour.
    EXPECT_EQ(find_text("Go")->colour, t.text_disabled);
}

TEST_F(ButtonScene, ToggleAndListItemPaintTheirState) {
    const Theme& t = scene.theme;
    auto toggle = scene.root()->emplace<ToggleButton>("T");
    auto item = scene.root()->emplace<ListItem>("Row");
    toggle->frame = {0, 0, 100, 30};
    item->frame = {0, 100, 200, 30};
    idle();
    // Unselected, each widget paints one glass surface and nothing else.
    EXPECT_EQ(shapes().size(), 2u) << "two plain glass surfaces";
    EXPECT_EQ(find_text("T")->colour, t.text);
    const TextCall* row = find_text("Row");
    ASSERT_NE(row, nullptr);
    // The ListItem caption starts 12 from the frame's left edge instead of being centred.
    EXPECT_FLOAT_EQ(row->at.x, 12);
    EXPECT_FLOAT_EQ(row->at.y, 100 + (30 - 14.0f) / 2);
    EXPECT_EQ(row->size, 14);
    EXPECT_EQ(row->colour, t.text);

    toggle->selected(true);
    item->selected(true);
    item->enabled = false;  // a list item has no disabled caption
    idle();
    const auto s = shapes();
    // Selection adds an accent rect right after each widget's surface, so shapes run surface,
    // accent per widget in tree order.
    ASSERT_EQ(s.size(), 4u);
    expect_shape(s[1], command_kind::rounded_rect, {0, 0, 100, 30}, t.accent, t.radius);
    expect_shape(s[3], command_kind::rounded_rect, {0, 100, 200, 30}, t.accent, t.radius);
    EXPECT_EQ(find_text("T")->colour, t.text_on_accent);
    EXPECT_EQ(find_text("Row")->colour, t.text_on_accent);
}

TEST_F(ButtonScene, CheckBoxPaintsBoxTickAndCaption) {
    const Theme& t = scene.theme;
    auto box = scene.root()->emplace<CheckBox>("Agree");
    box->frame = {10, 20, 160, 41};  // box at y 20 + 10
    idle();
    auto s = shapes();
    ASSERT_EQ(s.size(), 2u);
    // The 21-square box sits at frame x with y centred, (41 - 21) / 2 = 10, filled with track and
    // then outlined in separator at thickness 1.
    expect_shape(s[0], command_kind::rounded_rect, {10, 30, 21, 21}, t.track, 5);
    expect_shape(s[1], command_kind::rounded_rect, {10, 30, 21, 21}, t.separator, 5);
    EXPECT_EQ(s[1][slot::thickness], 1);
    const TextCall* caption = find_text("Agree");
    ASSERT_NE(caption, nullptr);
    // Caption x 41 is the frame's 10, plus the 21 box, plus a gap of 10.
    EXPECT_FLOAT_EQ(caption->at.x, 41);
    EXPECT_FLOAT_EQ(caption->at.y, 20 + (41 - 14.0f) / 2);
    EXPECT_EQ(caption->colour, t.text);

    box->selected(true);
    scene.focus(box);
    idle();
    s = shapes();
    ASSERT_EQ(s.size(), 4u);
    // Checked, the fill turns accent, and focus turns the outline to the focus colour.
    EXPECT_EQ(colour_of(s[0]), t.accent);
    EXPECT_EQ(colour_of(s[1]), t.focus);
    // Tick: (15, 41) -> (19, 45) -> (27, 36), stored as start and delta.
    const float tick[2][4] = {{15, 41, 4, 4}, {19, 45, 8, -9}};
    // The two tick strokes follow the fill and outline as shapes 2 and 3, each 2 thick in
    // text_on_accent.
    for (int i = 0; i < 2; ++i) {
        const Command& line = s[2 + static_cast<std::size_t>(i)];
        EXPECT_EQ(static_cast<int>(line[slot::kind]), command_kind::line);
        EXPECT_FLOAT_EQ(line[slot::x], tick[i][0]);
        EXPECT_FLOAT_EQ(line[slot::y], tick[i][1]);
        EXPECT_FLOAT_EQ(line[slot::w], tick[i][2]);
        EXPECT_FLOAT_EQ(line[slot::h], tick[i][3]);
        EXPECT_EQ(line[slot::thickness], 2);
        EXPECT_EQ(colour_of(line), t.text_on_accent);
    }
}

TEST_F(ButtonScene, RadioButtonPaintsCircleAndDot) {
    const Theme& t = scene.theme;
    auto radio = scene.root()->emplace<RadioButton>("Pick");
    radio->frame = {0, 0, 160, 36};
    radio->enabled = false;
    idle();
    auto s = shapes();
    ASSERT_EQ(s.size(), 2u);
    // The 22-square at y (36 - 22) / 2 = 7 with radius 11, half its side, draws the circle; being
    // disabled changes only the caption colour.
    expect_shape(s[0], command_kind::rounded_rect, {0, 7, 22, 22}, t.track, 11);
    expect_shape(s[1], command_kind::rounded_rect, {0, 7, 22, 22}, t.separator, 11);
    EXPECT_EQ(find_text("Pick")->colour, t.text_disabled);

    radio->selected(true);
    idle();
    s = shapes();
    ASSERT_EQ(s.size(), 3u);
    // The 10-square dot is inset (22 - 10) / 2 = 6 from the circle's corner, giving (6, 13), and
    // is painted though the radio is still disabled.
    expect_shape(s[2], command_kind::rounded_rect, {6, 13, 10, 10}, t.focus, 5);
}

TEST_F(ButtonScene, SwitchKnobMovesWithState) {
    const Theme& t = scene.theme;
    auto sw = scene.root()->emplace<Switch>("Wi-Fi");
    sw->frame = {100, 50, 160, 36};  // track at y 56
    idle();
    auto s = shapes();
    ASSERT_EQ(s.size(), 2u);
    // The 44 by 24 track is centred vertically, 50 + (36 - 24) / 2 = 56, and radius 12 rounds its
    // ends.
    expect_shape(s[0], command_kind::rounded_rect, {100, 56, 44, 24}, t.track, 12);
    // The off knob is 18 square, inset 3 from the track's left and top.
    expect_shape(s[1], command_kind::rounded_rect, {103, 59, 18, 18}, t.text, 9);
    // Caption x 154 is the frame's 100, plus the 44 track, plus a gap of 10.
    EXPECT_FLOAT_EQ(find_text("Wi-Fi")->at.x, 154);

    sw->selected(true);
    scene.focus(sw);
    idle();
    s = shapes();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(colour_of(s[0]), t.accent);
    // On, the knob moves to the track's right end: 100 + 44 - 3 - 18 = 123.
    expect_shape(s[1], command_kind::rounded_rect, {123, 59, 18, 18}, t.text_on_accent, 9);
    // Focus adds a third shape, a ring over the track's outline.
    expect_shape(s[2], command_kind::rounded_rect, {100, 56, 44, 24}, t.focus, 12);
    EXPECT_FLOAT_EQ(s[2][slot::thickness], 1.5f);
}

TEST_F(ButtonScene, GroupDrawsOnlyItsOptions) {
    auto group = scene.root()->emplace<ButtonGroup>();
    idle();
    const auto s = shapes();
    ASSERT_EQ(s.size(), 4u) << "three option surfaces plus the selected option's accent";
    // Every shape narrower than the group's 300 shows that the group paints no background of its
    // own.
    for (const Command& c : s)
        EXPECT_LT(c[slot::w], 300);
    // The group's paint still runs and the scene lists it among painted classes, though it added
    // no shape.
    EXPECT_TRUE(scene.painted_classes.count("ButtonGroup"));
    EXPECT_TRUE(scene.painted_classes.count("ToggleButton"));
}

}  // namespace
