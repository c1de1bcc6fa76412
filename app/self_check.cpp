// Self-check driver: the assertion protocol and the ordered check list.
//
// Every assertion increments the counter before its condition is evaluated, so the number
// in a failure line is the failing assertion's own 1-based number.
//
// Sections, in run order:
//   registry sweep, widget tree, buttons and choices, text fields, specialised inputs,
//   range controls, containers, lists, tree view, table and property grid, paginator,
//   popup menus, overlays and focus, message box, command palette, autocomplete,
//   date/time/colour, file browser, notifications, material settings.
#include "self_check.hpp"

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>

#include <veltrin/ui.hpp>

namespace veltrin::selfcheck {

namespace {

using namespace veltrin::ui;

// Default time handed to every frame; because it never changes, time-driven behaviour only moves
// when a section passes its own times, as notifications does.
constexpr double kFrameTime = 1.0;

// Runs each section in a fixed order against one shared checker; sections build their own scenes
// and widgets, so the state carried from one section to the next is the checker's count and the
// options.
class Driver {
  public:
    // Both are held by reference, so a driver must not outlive its checker or options; run() keeps
    // it as a temporary inside one expression.
    Driver(Checker& check, const Options& options) : check_(check), options_(options) {}

    // The assertion count runs across all sections, so adding, removing or reordering checks here
    // shifts the number reported for every later failure.
    void run() {
        registry_sweep();
        widget_tree();
        buttons();
        text_fields();
        specialised_inputs();
        range_controls();
        containers();
        lists();
        tree_view();
        table_and_properties();
        paginator();
        popup_menus();
        overlays_and_focus();
        message_box();
        command_palette();
        autocomplete();
        dates_times_colours();
        file_browser();
        notifications();
        material_settings();
    }

  private:
    Checker& check_;
    const Options& options_;

    // Forwards to the shared checker, which numbers each assertion as it arrives.
    void expect(bool condition, const char* label) { check_(condition, label); }

    // Expects `call` to throw; reaching the statement after it fails the check.
    template <class F>
    void expect_throws(F&& call, const char* label) {
        bool threw = false;
        // Only exceptions derived from std::exception count as the expected throw; anything else
        // escapes up to run().
        try {
            call();
        } catch (const std::exception&) {
            threw = true;
        }
        // The check sits outside the try block, so whatever the checker does on failure is not
        // caught here as the expected throw.
        expect(threw, label);
    }

    template <class T, class... Args>
    std::shared_ptr<T> make(Args&&... args) {
        // Every widget built by the sections passes through the optional tamper hook before any
        // check sees it; with no hook set the widget is returned as built.
        auto w = std::make_shared<T>(std::forward<Args>(args)...);
        if (options_.tamper) options_.tamper(*w);
        return w;
    }

    std::shared_ptr<Widget> make_kind(ControlKind kind) {
        // Same hook for widgets built from a control kind instead of a concrete type.
        auto w = make_control(kind);
        if (options_.tamper) options_.tamper(*w);
        return w;
    }

    static void frame(Scene& scene, Canvas& canvas, const Input& input = {},
                      double time = kFrameTime) {
        // Each frame restarts the canvas at a fixed 800 by 600 with the scene's theme before the
        // scene draws, so no section depends on a real window size.
        canvas.begin(800, 600, scene.theme);
        scene.frame(canvas, input, time);
    }

    static void click(Scene& scene, Canvas& canvas, Vec2 position) {
        // A click is two frames at the same point: the press frame carries both the held and
        // just-pressed flags, the release frame only the release flag, so widgets that act on
        // release see a full press-release pair.
        Input down;
        down.pointer = position;
        down.pointer_down = true;
        down.pointer_pressed = true;
        frame(scene, canvas, down);
        Input up;
        up.pointer = position;
        up.pointer_released = true;
        frame(scene, canvas, up);
    }

    static void key(Widget& widget, int code, bool ctrl = false, bool shift = false) {
        // Delivers the key straight to the widget, bypassing scene focus and overlays; sections
        // that test routing use key_frame instead.
        Event e;
        e.kind = Event::Kind::key;
        e.key = code;
        e.input.ctrl = ctrl;
        e.input.shift = shift;
        widget.event(e);
    }

    static void type(Widget& widget, std::string text) {
        // Like key(), typed text goes straight to the widget and ignores focus.
        Event e;
        e.kind = Event::Kind::text;
        e.text = std::move(text);
        widget.event(e);
    }

    // A frame whose only input is one key (optionally with modifiers) or typed text.
    static void key_frame(Scene& scene, Canvas& canvas, int code, bool ctrl = false) {
        // Unlike key() and type(), these run a full scene frame, so the focused widget and any
        // open overlays decide who receives the input.
        Input in;
        in.key = code;
        in.ctrl = ctrl;
        frame(scene, canvas, in);
    }
    static void text_frame(Scene& scene, Canvas& canvas, std::string text) {
        Input in;
        in.text = std::move(text);
        frame(scene, canvas, in);
    }

    // -- registry --------------------------------------------------------------------------

    void registry_sweep() {
        // Each row is built, attached to a fresh scene, painted and then disabled on its own, so
        // one control's state cannot leak into the next.
        const auto& registry = control_registry();
        // This count matches the fixed class count printed by run() on success.
        expect(registry.size() == 68, "exact registry size");
        for (std::size_t i = 0; i < registry.size(); ++i) {
            const ControlDescriptor& row = registry[i];
            // Row indices are 1-based: the first row must carry 1 and the last 68.
            expect(row.index == static_cast<std::int32_t>(i + 1), "Java index");
            auto widget = row.factory();
            // Factory output does not pass through make(), so the tamper hook is applied here by
            // hand.
            if (options_.tamper) options_.tamper(*widget);
            expect(widget->kind() == row.kind, "factory kind");
            expect(std::string(widget->class_name()) == row.name, "factory name");
            Scene scene;
            Canvas canvas;
            // Placing the widget at (10, 10) puts the later hit test at (20, 20) ten units inside
            // its top-left corner.
            widget->frame.x = 10;
            widget->frame.y = 10;
            scene.root()->add(widget);
            frame(scene, canvas);
            // After one frame the class name must appear exactly once among the painted classes,
            // showing the control's own paint path ran.
            expect(scene.painted_classes.count(row.name) == 1, "control paint reached");
            expect(widget->scene == &scene, "scene attached");
            widget->enabled = false;
            frame(scene, canvas);
            // Once disabled and repainted, a hit test inside the control must return nothing.
            expect(widget->hit({20, 20}) == nullptr, "disabled cannot hit");
        }
        // The base kind has no concrete control, so asking the factory for it must throw.
        expect_throws([] { make_control(ControlKind::Widget); }, "invalid factory");
    }

    // -- widget tree -----------------------------------------------------------------------

    void widget_tree() {
        auto first = make<Panel>();
        auto second = make<Panel>();
        auto third = make<Panel>();
        first->add(second);
        // Adding an ancestor under its own descendant must throw instead of forming a loop.
        expect_throws([&] { second->add(first); }, "widget cycle rejected");
        // A widget that already has a parent cannot be added elsewhere until it is removed.
        expect_throws([&] { third->add(second); }, "implicit reparent rejected");
        first->remove(second);
        third->add(second);
        expect(second->parent == third.get(), "explicit reparent");
    }

    // -- buttons and choices ---------------------------------------------------------------

    void buttons() {
        {
            Scene scene;
            Canvas canvas;
            auto button = make<Button>("test");
            // The frame spans x 10 to 130 and y 10 to 46, so (20, 20) is inside and (220, 120)
            // below and to the right of it.
            button->frame = {10, 10, 120, 36};
            int activations = 0;
            button->on_activate = [&](Widget&) { ++activations; };
            scene.root()->add(button);
            // A first frame lays out and attaches the button before any input arrives.
            frame(scene, canvas);
            click(scene, canvas, {20, 20});
            expect(activations == 1, "button release activates");

            // Press inside, release outside: the press alone must not activate, so the count stays
            // 1.
            Input down;
            down.pointer = {20, 20};
            down.pointer_down = down.pointer_pressed = true;
            frame(scene, canvas, down);
            Input up;
            up.pointer = {220, 120};
            up.pointer_released = true;
            frame(scene, canvas, up);
            expect(activations == 1, "release outside cancels");

            // Enter and Space each activate once, taking the count from 1 to 3.
            key(*button, keys::enter);
            key(*button, keys::space);
            expect(activations == 3, "button keyboard");

            // A disabled button ignores the click, so the count stays 3.
            button->enabled = false;
            click(scene, canvas, {20, 20});
            expect(activations == 3, "disabled button");
        }
        // Each of these kinds must build a ToggleButton subtype whose Space flips the selection on
        // and then off again.
        for (ControlKind kind : {ControlKind::ToggleButton, ControlKind::CheckBox,
                                 ControlKind::Switch, ControlKind::ListItem}) {
            auto toggle = std::dynamic_pointer_cast<ToggleButton>(make_kind(kind));
            key(*toggle, keys::space);
            expect(toggle->selected(), "toggle on");
            key(*toggle, keys::space);
            expect(!toggle->selected(), "toggle off");
        }
        {
            auto radio = make<RadioButton>("RadioButton");
            // Unlike a toggle, a second Space must leave a radio button selected.
            key(*radio, keys::space);
            key(*radio, keys::space);
            expect(radio->selected(), "radio stays selected");
        }
        {
            auto group = make<ButtonGroup>(std::vector<std::string>{"One", "Two", "Three"});
            group->select(2);
            expect(group->selected_index == 2, "exclusive group index");
            // Starts true only when there are exactly three children, and then requires the child
            // at index 2 alone to be selected.
            bool states = group->children.size() == 3;
            for (std::size_t i = 0; states && i < group->children.size(); ++i) {
                auto option = std::dynamic_pointer_cast<ToggleButton>(group->children[i]);
                states = option && option->selected() == (i == 2);
            }
            expect(states, "exclusive group states");
        }
        {
            auto group = make<RadioGroup>(std::vector<std::string>{"Local", "Cloud"});
            // Starts true only when there are children, so an empty group fails instead of passing
            // with nothing to check.
            bool real = !group->children.empty();
            for (const auto& child : group->children)
                real = real && child->kind() == ControlKind::RadioButton;
            expect(real, "radio group real options");
            group->select(1);
            expect(group->selected_index == 1, "radio group selection");
        }
        {
            auto nav = make<NavBar>(std::vector<std::string>{"Overview", "Settings"});
            nav->select(1);
            expect(nav->selected_index == 1, "nav selection");
        }
    }

    // -- text fields -----------------------------------------------------------------------

    void text_fields() {
        {
            // Byte sizes: A is 1, 中 is 3, the emoji 4 and B 1, for 9 in all; the caret is a byte
            // offset and starts at the end.
            auto field = make<TextField>("A中😀B");
            expect(field->caret == 9, "UTF8 byte caret");
            key(*field, keys::left);
            expect(field->caret == 8, "caret before B");
            // One Left from offset 8 skips the whole 4-byte emoji and lands on 4, just after 中.
            key(*field, keys::left);
            expect(field->caret == 4, "caret before emoji");
            // Backspace at 4 removes all 3 bytes of 中, leaving 6.
            key(*field, keys::backspace);
            expect(field->text.size() == 6, "backspace full CJK codepoint");
            field->undo();
            expect(field->text.size() == 9, "undo");
            field->redo();
            expect(field->text.size() == 6, "redo");
            // The text is now A, emoji, B; offsets 2 and 4 both fall inside the emoji's bytes 1 to
            // 4, and each must snap back to its start at 1.
            field->select(2, 4);
            expect(field->selection_start() == 1 && field->selection_end() == 1,
                   "selection snaps UTF8 boundary");
            field->select(0, field->text.size());
            // Replacing the whole selection with four 3-byte characters gives 12 bytes.
            type(*field, "中文输入");
            expect(field->text.size() == 12, "Unicode replacement");
            field->readonly = true;
            type(*field, "x");
            expect(field->text.size() == 12, "readonly text");
            field->readonly = false;
            field->max_length = 16;
            field->select(0, field->text.size());
            // With a limit of 16 and all 12 bytes selected, 50 characters cannot fit; the check
            // requires the insertion to be refused outright instead of cut to fit, so the text
            // stays 12 bytes.
            type(*field, std::string(50, 'x'));
            expect(field->text.size() == 12, "length limit");
            // The value setter must throw on malformed UTF-8; the length is given explicitly to
            // build the two-byte string.
            expect_throws([&] { field->value(std::string("\xC3\x28", 2)); },
                          "invalid UTF8 rejected");
        }
        {
            // Bytes: a at 0, newline at 1, 中 at 2 to 4, newline at 5, xyz at 6 to 8.
            auto area = make<TextArea>("a\n中\nxyz");
            area->select(2, 2);
            // From offset 2, the start of the second line, End moves to 5, before that line's
            // newline, not to the end of the whole text.
            key(*area, keys::end);
            expect(area->caret == 5, "multiline end");
            // Enter inserts a newline at offset 5, splitting off an empty third line.
            key(*area, keys::enter);
            expect(area->text == "a\n中\n\nxyz", "newline insertion");
            // With Ctrl held, Home and End reach the start and end of the whole text rather than
            // the current line.
            key(*area, keys::home, true);
            expect(area->caret == 0, "document home");
            key(*area, keys::end, true);
            expect(area->caret == area->text.size(), "document end");
        }
        {
            Scene scene;
            Canvas canvas;
            std::string copied;
            // The scene reports copied text through this callback.
            scene.on_copy = [&](const std::string& s) { copied = s; };
            auto field = make<TextField>("copy 中");
            field->frame = {10, 60, 220, 36};
            scene.root()->add(field);
            frame(scene, canvas);
            // Scene copy and cut act on the focused widget, so focus is set after the first frame
            // has attached the field.
            scene.focus(field);
            field->select(0, field->text.size());
            Input copy;
            copy.key = 67;
            copy.ctrl = true;
            // The copy flag rides alongside the raw key and Ctrl; all 8 bytes, five ASCII plus the
            // 3 of 中, must reach the callback.
            copy.copy = true;
            frame(scene, canvas, copy);
            expect(copied.size() == 8, "copy callback");
            Input cut;
            cut.key = 88;
            cut.ctrl = true;
            cut.cut = true;
            frame(scene, canvas, cut);
            expect(field->text.empty(), "cut");
            // Cut must be undoable, restoring all 8 bytes.
            field->undo();
            expect(field->text.size() == 8, "cut undo");

            auto password = make<PasswordField>("mizzle");
            password->frame = {10, 110, 220, 36};
            scene.root()->add(password);
            frame(scene, canvas);
            scene.focus(password);
            password->select(0, password->text.size());
            // Reset to a known value so any copy from the password field would show up.
            copied = "unchanged";
            // The same copy and cut frames are replayed against the focused password field, which
            // must neither emit text nor lose its 6 bytes.
            frame(scene, canvas, copy);
            frame(scene, canvas, cut);
            expect(copied == "unchanged" && password->text.size() == 6,
                   "password blocks copy and cut");
        }
    }

    // -- specialised inputs ----------------------------------------------------------------

    void specialised_inputs() {
        {
            auto number = make<NumberField>(5);
            number->range(0, 10);
            number->step(2);
            // From 5 with step 2, Up gives 7, inside the 0 to 10 range.
            key(*number, keys::up);
            expect(number->current == 7, "numeric step");
            number->select(0, number->text.size());
            // Typed text is parsed only on Enter; 999 is then clamped to the upper bound 10.
            type(*number, "999");
            key(*number, keys::enter);
            expect(number->current == 10, "number clamp on submit");
            number->select(0, number->text.size());
            // A lone minus sign does not parse, so Enter must keep the previous value and rewrite
            // the text to match it.
            type(*number, "-");
            key(*number, keys::enter);
            expect(number->current == 10 && number->text == "10", "invalid numeric rollback");
        }
        {
            auto spinner = make<Spinner>(3);
            spinner->step(2);
            spinner->range(0, 10);
            // From 3 with step 2, Down gives 1; here the step is set before the range, the reverse
            // of the number field's order.
            key(*spinner, keys::down);
            expect(spinner->current == 1, "spinner decrement");
        }
        {
            auto recorder = make<KeyBindingField>();
            // Code 75 is sent with Ctrl and Shift held; the field must store the code, combine
            // both modifier flags and render the 12-character label.
            key(*recorder, 75, true, true);
            expect(recorder->key == 75 &&
                       recorder->modifiers == (KeyBindingField::kCtrl | KeyBindingField::kShift) &&
                       recorder->text == "Ctrl+Shift+K" && recorder->text.size() == 12,
                   "key recorder");
        }
    }

    // -- range controls --------------------------------------------------------------------

    void range_controls() {
        {
            auto slider = make<Slider>(0.5);
            slider->range(0, 10);
            slider->step(2);
            // The initial 0.5 survives the new 0 to 10 range, and Right adds one step of 2 without
            // snapping to a multiple of the step, giving 2.5.
            key(*slider, keys::right);
            expect(slider->value() == 2.5, "slider arrow");
            // End jumps to the range maximum.
            key(*slider, keys::end);
            expect(slider->value() == 10, "slider end");
            // A range whose bounds are equal must throw.
            expect_throws([&] { slider->range(1, 1); }, "invalid slider range");
        }
        {
            auto bar = make<ProgressBar>(0.65);
            // A value above 1 is clamped down to 1.
            bar->value(2);
            expect(bar->value() == 1, "progress clamp");
        }
        {
            auto bar = make<ScrollBar>(true);
            bar->value(0.7);
            expect(bar->value() == 0.7, "scrollbar model");
        }
        {
            auto range = make<RangeSlider>();
            // Endpoints given in the wrong order must still leave low at or below high.
            range->values(0.8, 0.2);
            expect(range->low <= range->high, "range endpoints cannot cross");
            const int before = range->active;
            // Space switches which thumb is active.
            key(*range, keys::space);
            expect(range->active != before, "range active thumb");
            const double low = range->low;
            const double high = range->high;
            key(*range, keys::right);
            // Right must move only the active endpoint: active 0 stands for the low thumb, any
            // other value for the high thumb.
            const bool only_active = range->active == 0
                                         ? (range->low != low && range->high == high)
                                         : (range->high != high && range->low == low);
            expect(only_active, "range keyboard");
        }
    }

    // -- containers ------------------------------------------------------------------------

    void containers() {
        {
            Scene scene;
            auto tabs = make<Tabs>();
            auto one = tabs->emplace<TabPage>("One");
            auto two = tabs->emplace<TabPage>("Two");
            scene.root()->add(tabs);
            tabs->select(1);
            // Visibility is checked after layout, which must hide the first page and show the
            // selected second one.
            scene.layout(800, 600);
            expect(!one->visible && two->visible, "tabs hide inactive");
        }
        {
            auto accordion = make<Accordion>();
            const Rect before = accordion->frame;
            // Collapsing hides the content; expanding must bring back the exact width and height
            // recorded beforehand.
            accordion->expanded(false);
            expect(!accordion->children_active(), "accordion hides content");
            accordion->expanded(true);
            expect(accordion->frame.w == before.w && accordion->frame.h == before.h,
                   "accordion restores size");
        }
        {
            Scene scene;
            auto split = make<SplitPane>();
            split->frame = {0, 0, 400, 200};
            auto left = split->emplace<Panel>();
            auto right = split->emplace<Panel>();
            split->ratio(0.25f);
            split->layout(scene);
            // The expected numbers put the split at 0.25 of 400, which is 100, with a 4-unit gap
            // on each side: left spans 0 to 96, right 104 to 400.
            expect(left->frame.w == 96 && right->frame.x == 104 && right->frame.w == 296,
                   "split ratio layout");
        }
        {
            Scene scene;
            Canvas canvas;
            auto pane = make<ScrollPane>();
            pane->frame = {10, 10, 260, 120};
            // Stacked in a column, the ten buttons make content taller than the 120-unit pane.
            pane->arrangement = Panel::Arrangement::column;
            std::vector<std::shared_ptr<Button>> buttons;
            for (int i = 0; i < 10; ++i)
                buttons.push_back(pane->emplace<Button>(std::to_string(i)));
            scene.root()->add(pane);
            frame(scene, canvas);
            // At least ten 36-unit rows minus the 120-unit viewport, so 240, must be scrollable.
            expect(pane->max_scroll() >= 10 * 36 - 120, "scroll content height");
            // An oversized offset is clamped to the maximum.
            pane->scroll(100000);
            expect(pane->scroll() == pane->max_scroll(), "scroll clamp");
            frame(scene, canvas);
            // Scrolled to the end, the first button lies at least partly above the viewport, so
            // its clip height must drop below its 36 units.
            expect(buttons.front()->clip.h < 36, "offscreen child clipped");
            pane->scroll(0);
            // Focusing the last button while scrolled to the top must scroll it into view on the
            // next frame.
            scene.focus(buttons.back());
            frame(scene, canvas);
            expect(pane->scroll() > 0, "focus reveal");
        }
    }

    // -- lists -----------------------------------------------------------------------------

    void lists() {
        auto list = make<ListBox>(std::vector<std::string>{"A", "B", "C"});
        // Selection starts on the first item; Down moves to index 1 and End to the last item.
        key(*list, keys::down);
        expect(list->selected == 1, "list arrow");
        key(*list, keys::end);
        expect(list->selected_item() == "C", "list end");
        auto grid = make<GridView>(std::vector<std::string>{"A", "B", "C", "D", "E", "F"}, 3);
        // With three columns, Down moves a whole row, from index 0 to 3.
        key(*grid, keys::down);
        expect(grid->selected == 3, "grid row navigation");
        auto combo = make<ComboSelect>(std::vector<std::string>{"One", "Two", "Three"});
        // The combo selects by index, so 2 yields the third label.
        combo->select(2);
        expect(combo->value() == "Three", "readonly combo");
    }

    // -- tree view -------------------------------------------------------------------------

    void tree_view() {
        auto view = make<TreeView>();
        auto root = make<TreeNode>("root");
        auto leaf = make<TreeNode>("leaf");
        root->node(leaf);
        view->root(root);
        // A root with one child starts expanded, so both rows show.
        expect(view->visible_rows() == 2, "expanded tree");
        view->select(root);
        // Left on the selected, expanded root collapses it to one row.
        key(*view, keys::left);
        expect(view->visible_rows() == 1, "collapse tree");
        // Right expands it again and Down then moves the selection to the child.
        key(*view, keys::right);
        key(*view, keys::down);
        expect(view->visible_rows() == 2 && view->selection == leaf, "tree keyboard select");
        // Adding an ancestor below its own descendant must throw.
        expect_throws([&] { leaf->node(root); }, "tree cycle rejected");
    }

    // -- table and property grid -----------------------------------------------------------

    std::shared_ptr<Table> sample_table() {
        // Three rows whose second column sorts differently as text and as numbers.
        auto table = make<Table>();
        table->columns = {"Name", "Value"};
        table->row({"ten", "10"});
        table->row({"two", "2"});
        table->row({"one", "1"});
        return table;
    }

    void table_and_properties() {
        {
            auto table = sample_table();
            // Ascending, numeric and text order both put 1 first.
            table->sort(1);
            expect(table->rows.front()[1]->text == "1", "numeric table sort");
            // Sorting the same column again reverses it; numerically 10 comes first, whereas text
            // order would give 2, so this check is what shows the sort is numeric.
            table->sort(1);
            expect(table->rows.front()[1]->text == "10", "descending table sort");
            int edits = 0;
            // Counts only edits whose new text is saved, so the callback must receive the value
            // written.
            table->on_edit = [&](int, int, const std::string& text) { edits += text == "saved"; };
            table->edit(0, 0, "saved");
            expect(edits == 1, "table edit callback");
            // Row 99 is out of range for three rows and must throw.
            expect_throws([&] { table->edit(99, 0, "x"); }, "invalid table row");
            // Captures a raw pointer, since capturing the shared_ptr would make the table hold a
            // reference to itself through its own callback; the callback replaces every row
            // mid-edit, and edit must then leave one two-cell row behind.
            table->on_edit = [table_ptr = table.get()](int, int, const std::string&) {
                table_ptr->rows.clear();
                table_ptr->row({"fresh", "0"});
            };
            table->edit(0, 1, "reload");
            expect(table->rows.size() == 1 && table->rows[0].size() == 2,
                   "edit callbacks can reload table data");
        }
        {
            Scene scene;
            Canvas canvas;
            auto table = sample_table();
            table->frame = {10, 10, 400, 200};
            scene.root()->add(table);
            frame(scene, canvas);
            // Opens an editor dialog as an overlay; after one frame the focus must be a text field
            // inside it.
            table->edit_dialog(0, 1);
            frame(scene, canvas);
            expect(std::dynamic_pointer_cast<TextField>(scene.focus()) != nullptr,
                   "table editor focuses text field");
            table->on_edit = [table_ptr = table.get()](int, int, const std::string&) {
                table_ptr->rows.clear();
                table_ptr->row({"reloaded", "1"});
            };
            // Enter, routed through the scene to the focused editor, commits; the callback reloads
            // rows while the dialog is still open, and after another frame the overlay must be
            // gone with only the reloaded row left.
            key_frame(scene, canvas, keys::enter);
            frame(scene, canvas);
            expect(scene.overlays.empty() && table->rows.size() == 1,
                   "modal edit callback reload is safe");
        }
        {
            Scene scene;
            Canvas canvas;
            auto grid = make<PropertyGrid>();
            grid->frame = {10, 10, 400, 300};
            // Each value's type picks its editor: the casts below expect a toggle for bool and
            // text fields for double and string.
            grid->property("Bool", true);
            grid->property("Double", 1.5);
            grid->property("String", std::string("text"));
            scene.root()->add(grid);
            frame(scene, canvas);

            auto toggle = std::dynamic_pointer_cast<ToggleButton>(grid->editor("Bool"));
            // If the editor is not the expected type no input is sent, and the next expectation
            // then fails on the unchanged value.
            if (toggle) key(*toggle, keys::space);
            // std::get throws if the stored type has changed, which run() reports as a failure.
            expect(std::get<bool>(grid->values["Bool"]) == false, "property bool update");

            auto number = std::dynamic_pointer_cast<TextField>(grid->editor("Double"));
            if (number) {
                number->select(0, number->text.size());
                type(*number, "2.5");
                // Enter commits the typed text, which must be parsed back into a double.
                key(*number, keys::enter);
            }
            expect(std::get<double>(grid->values["Double"]) == 2.5, "property double update");

            auto text = std::dynamic_pointer_cast<TextField>(grid->editor("String"));
            if (text) {
                text->select(0, text->text.size());
                type(*text, "updated");
                key(*text, keys::enter);
            }
            expect(std::get<std::string>(grid->values["String"]) == "updated",
                   "property text update");
        }
    }

    void paginator() {
        // Three pages numbered 0 to 2; Right moves to 1 and an out-of-range select clamps to the
        // last page.
        auto pages = make<Paginator>(3);
        key(*pages, keys::right);
        expect(pages->page == 1, "paginator next");
        pages->select(99);
        expect(pages->page == 2, "paginator clamp");
    }

    // -- popup menus -----------------------------------------------------------------------

    void popup_menus() {
        auto menu = make<PopupMenu>();
        int disabled_runs = 0, runs = 0;
        // Item order is 0 disabled, 1 run, 2 separator, 3 check, 4 submenu; every index below
        // relies on it.
        menu->disabled("disabled");
        menu->item("run", [&] { ++runs; });
        menu->separator();
        menu->checked("check", false, {});
        auto child = make<PopupMenu>();
        child->item("child", {});
        menu->submenu("more", child);
        // An action is attached to the disabled item after creation, so choose must honour the
        // disabled state, not just a missing action.
        menu->items[0].action = [&] { ++disabled_runs; };

        menu->choose(0);
        expect(disabled_runs == 0, "disabled menu action blocked");
        menu->choose(1);
        expect(runs == 1, "menu callback");
        // Choosing the check item flips it from false to true.
        menu->choose(3);
        expect(menu->items[3].checked, "menu checked state");
        // From item 3, Up passes over the separator at 2 and lands on 1.
        menu->active = 3;
        key(*menu, keys::up);
        expect(menu->active == 1, "menu keyboard skips separator");
        expect(menu->items[4].submenu == child, "submenu binding");
    }

    // -- overlays and focus ----------------------------------------------------------------

    void overlays_and_focus() {
        Scene scene;
        Canvas canvas;
        auto button = make<Button>("Button");
        button->frame = {10, 10, 100, 36};
        int activations = 0;
        button->on_activate = [&](Widget&) { ++activations; };
        scene.root()->add(button);
        frame(scene, canvas);
        // The button holds focus before any overlay opens, so the modal's focus restore can be
        // checked.
        scene.focus(button);

        auto modal = make<Modal>("Modal");
        auto field = modal->emplace<TextField>();
        field->frame = {20, 65, 200, 36};
        modal->open(scene);
        // The click lands on the button's area, but the open modal must swallow it.
        click(scene, canvas, {20, 20});
        expect(activations == 0, "modal blocks background input");
        // Tab through the scene must keep focus among the modal's descendants.
        key_frame(scene, canvas, keys::tab);
        expect(scene.focus() && scene.focus()->descendant_of(modal.get()),
               "modal focus containment");
        // Closing must hand focus back to the widget focused when the modal opened and clear the
        // modal's scene pointer.
        modal->close();
        expect(scene.focus() == button, "modal restores focus");
        expect(modal->scene == nullptr, "closed overlay detaches scene");

        auto dialog = make<Dialog>("Dialog");
        dialog->open(scene);
        frame(scene, canvas);
        // A non-modal dialog lets the same click reach the button, raising the count to 1 and
        // focusing it.
        click(scene, canvas, {20, 20});
        expect(activations == 1 && scene.focus() == button, "nonmodal allows background focus");
        dialog->close();

        auto popup = make<PopupMenu>();
        popup->item("Test", {});
        // Opened at (300, 300), away from the button.
        popup->open(scene, {300, 300}, false);
        frame(scene, canvas);
        // A click outside the popup closes it and is consumed, so the button's count stays at 1.
        click(scene, canvas, {20, 20});
        expect(scene.overlays.empty() && activations == 1, "outside popup dismiss consumes click");
    }

    void message_box() {
        Scene scene;
        Canvas canvas;
        frame(scene, canvas);
        int answers = 0;
        auto box = make<MessageBox>("Confirm", "message", [&](bool) { ++answers; });
        box->open(scene);
        frame(scene, canvas);
        // Enter sent straight to the box must answer exactly once and remove its overlay.
        key(*box, keys::enter);
        expect(answers == 1 && scene.overlays.empty(), "message answer");
    }

    void command_palette() {
        auto palette = make<CommandPalette>();
        int alpha = 0;
        palette->command("Alpha", [&] { ++alpha; });
        palette->command("Beta", {});
        // Matching ignores case; filtered holds indices into commands, not copies of them.
        palette->search("ALP");
        expect(
            palette->filtered.size() == 1 &&
                palette->commands[static_cast<std::size_t>(palette->filtered[0])].label == "Alpha",
            "palette case-insensitive filter");
        // execute takes a position in the filtered list, so 0 means Alpha here.
        palette->execute(0);
        expect(alpha == 1, "palette executes filtered command");
    }

    void autocomplete() {
        {
            Scene scene;
            Canvas canvas;
            auto field = make<AutoComplete>(std::vector<std::string>{"Alpha", "Beta"});
            field->frame = {10, 100, 200, 36};
            scene.root()->add(field);
            frame(scene, canvas);
            scene.focus(field);
            // Typing through the scene into the focused field opens one suggestion overlay.
            text_frame(scene, canvas, "Al");
            expect(scene.overlays.size() == 1, "autocomplete popup");
            // Enter goes to the focused field, which accepts the suggestion, fills in the full
            // text and closes the popup.
            key_frame(scene, canvas, keys::enter);
            expect(field->text == "Alpha" && field->text.size() == 5 && scene.overlays.empty(),
                   "autocomplete accept");
        }
        {
            Scene scene;
            Canvas canvas;
            frame(scene, canvas);
            auto modal = make<Modal>("Modal");
            auto field = modal->emplace<AutoComplete>(std::vector<std::string>{"Alpha", "Beta"});
            field->frame = {16, 60, 240, 36};
            // Inside a modal the suggestion popup stacks above it, making two overlays, while
            // focus must stay on the field.
            modal->open(scene);
            scene.focus(field);
            text_frame(scene, canvas, "Al");
            expect(scene.focus() == field && scene.overlays.size() == 2,
                   "autocomplete inside modal retains focus");
            // Accepting closes only the popup, leaving the modal as the single overlay.
            key_frame(scene, canvas, keys::enter);
            expect(field->text == "Alpha" && scene.overlays.size() == 1 &&
                       scene.overlays[0].widget == modal,
                   "modal autocomplete keyboard accept");
        }
    }

    // -- date, time, colour ----------------------------------------------------------------

    void dates_times_colours() {
        // Gregorian rule: years divisible by 4 are leap years, except century years not divisible
        // by 400.
        expect(Date::leap(2024) && Date::leap(2000) && !Date::leap(1900) && !Date::leap(2023),
               "Gregorian leap rule");
        expect(Date{2024, 2, 29}.valid() && !Date{2023, 2, 29}.valid(), "date validity");
        // Adding or subtracting one day must cross the leap day in both directions.
        expect(Date{2024, 2, 28}.add_days(1) == (Date{2024, 2, 29}), "leap day");
        expect(Date{2024, 3, 1}.add_days(-1) == (Date{2024, 2, 29}), "previous leap day");
        // weekday counts from Monday as 0.
        expect(Date{2026, 10, 5}.weekday() == 0, "Monday index");

        auto date = make<DatePicker>();
        date->value(Date{2024, 2, 29});
        // Month and day are padded to two digits, so the string is exactly 10 characters.
        const std::string text = date->date.string();
        expect(text == "2024-02-29" && text.size() == 10, "date picker model");
        // The setter rejects an invalid day with an exception.
        expect_throws([&] { date->value(Date{2023, 2, 29}); }, "date picker rejects invalid day");
        auto time = make<TimePicker>();
        time->value(Time{23, 59, 58});
        expect(time->value().string() == "23:59:58", "time stepper model");
        // Hours run 0 to 23, so 24 must throw.
        expect_throws([&] { time->value(Time{24, 0, 0}); }, "invalid time");

        // Colours pack alpha in the top byte: alpha 0.5 becomes 0x80, and hue 0 at full saturation
        // and value is pure red, FF in the next byte.
        expect(ColorPicker::from_hsv(0, 1, 1, 0.5f) == 0x80FF0000u, "HSV and alpha");
        // A six-digit code gets opaque alpha FF in front; an eight-digit code is read with alpha
        // first.
        expect(ColorPicker::parse_hex("#00FF00") == 0xFF00FF00u &&
                   ColorPicker::parse_hex("#80224466") == 0x80224466u,
               "hex colors");
        // Too few digits must throw.
        expect_throws([] { ColorPicker::parse_hex("#12"); }, "invalid hex");
    }

    // -- file browser ----------------------------------------------------------------------

    static void wait_for_listing(Scene& scene, FileBrowser& browser) {
        // Polls the asynchronous listing by calling tick on this thread, up to 5000 rounds of 2
        // ms, roughly 10 seconds; if it is still loading after that, the following expectations
        // fail instead of the run hanging.
        for (int i = 0; i < 5000 && browser.loading; ++i) {
            browser.tick(scene);
            if (browser.loading) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void file_browser() {
        namespace fs = std::filesystem;
        // The steady clock count makes the fixture name differ per run; create_directory returns
        // false for an existing path, so a clash fails the check instead of reusing old files.
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        const fs::path root =
            fs::temp_directory_path() / ("veltrin-68-test-" + std::to_string(ticks));
        std::error_code error;
        const bool created = fs::create_directory(root, error) && !error;
        expect(created, "create isolated fixture");
        // Fixture of one subdirectory and one file, so a full listing has exactly two entries;
        // these calls use throwing overloads, so a failure here ends the run through run().
        fs::create_directory(root / "child");
        std::ofstream(root / "sample.txt") << "fixture";

        Scene scene;
        Canvas canvas;
        frame(scene, canvas);
        fs::path selected;
        // false here and true below switch the directory-only filter, as the entry counts show;
        // the callback stores the accepted path.
        auto browser = make<FileBrowser>(false, root, [&](fs::path p) { selected = std::move(p); });
        browser->open(scene);
        wait_for_listing(scene, *browser);
        expect(!browser->loading && browser->entries.size() == 2, "async filesystem listing");
        // Directories sort ahead of files, so child must be entry 0.
        expect(!browser->entries.empty() && browser->entries[0].directory &&
                   browser->entries[0].path.filename() == "child",
               "directories sorted first");
        // A missing directory must finish loading with a nonempty message instead of throwing.
        browser->navigate(root / "missing");
        wait_for_listing(scene, *browser);
        expect(!browser->message.empty(), "missing directory error");
        browser->navigate(root / "child");
        wait_for_listing(scene, *browser);
        expect(browser->current == root / "child", "directory navigation");
        browser->close();

        fs::path chosen;
        auto directories =
            make<FileBrowser>(true, root, [&](fs::path p) { chosen = std::move(p); });
        directories->open(scene);
        wait_for_listing(scene, *directories);
        expect(directories->entries.size() == 1, "directory-only filter");
        // Accepting with nothing selected returns the current directory itself.
        directories->accept();
        expect(chosen == root, "directory current selection");
        // Reopening reloads the listing before an entry is selected.
        directories->open(scene);
        wait_for_listing(scene, *directories);
        directories->select(0);
        directories->accept();
        expect(chosen == root / "child", "directory selection callback");
        // The file must still exist after browsing.
        expect(fs::exists(root / "sample.txt"), "browsing is readonly");

        // Cleanup uses the error_code overloads so it never throws; the file goes first because
        // remove deletes only empty directories.
        fs::remove(root / "sample.txt", error);
        fs::remove(root / "child", error);
        fs::remove(root, error);
    }

    // -- notifications and material settings -----------------------------------------------

    void notifications() {
        Scene scene;
        Canvas canvas;
        // Frames pass explicit times 10 and 11, one unit apart, longer than the notice's 0.5
        // duration, so it must be queued after show and gone after the second frame.
        frame(scene, canvas, {}, 10);
        auto notice = make<Notification>();
        notice->show(scene, 0.5);
        expect(scene.notices.size() == 1, "notification queue");
        frame(scene, canvas, {}, 11);
        expect(scene.notices.empty(), "notification expires");
    }

    void material_settings() {
        Theme theme = Theme::liquid();
        // The checks read the local theme, so they pass only if the panel writes to this same
        // object; preset 1 must copy the normal theme's blur, tint and refraction.
        auto panel = make<GlassSettingsPanel>(theme);
        panel->presets->select(1);
        const Theme normal = Theme::normal();
        expect(theme.blur == normal.blur && theme.tint == normal.tint &&
                   theme.refraction == normal.refraction,
               "settings template updates material");
        // The first slider drives tint directly, so 0.4 must arrive as 0.4f.
        panel->sliders[0]->value(0.4);
        expect(theme.tint == 0.4f, "settings slider updates material");
    }
};

}  // namespace

int run(std::ostream& out, std::ostream& err, const Options& options) {
    // One checker serves every section; any std::exception, whether from a check or from widget
    // code, stops the run.
    Checker check;
    try {
        Driver(check, options).run();
    } catch (const std::exception& e) {
        // An exception thrown outside any expect is also reported here, carrying the number of the
        // last assertion that ran.
        err << "widgets failed at assertion " << check.checks << ": " << e.what() << '\n';
        return 1;
    }
    // The 68 printed here is fixed text, matching the registry size checked first.
    out << "widgets: " << check.checks << " assertions passed / 68 native classes\n";
    return 0;
}

}  // namespace veltrin::selfcheck
