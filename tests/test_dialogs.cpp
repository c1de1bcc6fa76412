// Dialogs, modals, message boxes and the command palette, driven through whole scene frames.
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veltrin/ui/buttons.hpp"
#include "veltrin/ui/canvas.hpp"
#include "veltrin/ui/dialogs.hpp"
#include "veltrin/ui/lists.hpp"
#include "veltrin/ui/scene.hpp"
#include "veltrin/ui/text_field.hpp"

#include "test_support.hpp"

namespace {

using namespace veltrin::ui;
using namespace veltrin::ui::test_support;

// Fixture with one background button whose activations are counted, so each case can check whether
// a click got past an overlay to the widget underneath.
class DialogScene : public ::testing::Test, public SceneDriver {
  public:
    std::shared_ptr<Button> background;
    int background_clicks = 0;

    void SetUp() override {
        background = scene.root()->emplace<Button>("background");
        background->frame = {10, 10, 100, 36};
        background->on_activate = [this](Widget&) { ++background_clicks; };
        // The button's frame (10, 10, 100, 36) covers the point (20, 20) that later clicks use to
        // probe the background.
        frame();  // sets the 800 x 600 viewport that dialogs are centred in
    }
};

// ---------------------------------------------------------------------------------------
// Dialog and Modal

TEST(Dialog, DefaultsAndKinds) {
    // A plain dialog starts non-modal at 500 by 300, and its content area starts 54 below its top
    // edge, which is where arranged children are placed.
    Dialog dialog;
    EXPECT_EQ(dialog.text, "Dialog");
    EXPECT_TRUE(dialog.focusable);
    EXPECT_FALSE(dialog.modal);
    EXPECT_EQ(dialog.frame.w, 500);
    EXPECT_EQ(dialog.frame.h, 300);
    EXPECT_EQ(dialog.content_top(), 54);
    EXPECT_TRUE(Modal().modal);
    EXPECT_EQ(Modal().text, "Modal");

    struct Row {
        std::shared_ptr<Widget> widget;
        ControlKind kind;
        const char* name;
    };
    // Each row pairs a widget with the kind and class name it must report; PaletteQuery reports
    // both the SearchField kind and the SearchField class name.
    const Row rows[] = {
        {std::make_shared<Dialog>(), ControlKind::Dialog, "Dialog"},
        {std::make_shared<Modal>(), ControlKind::Modal, "Modal"},
        {std::make_shared<MessageBox>(), ControlKind::MessageBox, "MessageBox"},
        {std::make_shared<CommandPalette>(), ControlKind::CommandPalette, "CommandPalette"},
        {std::make_shared<PaletteQuery>(), ControlKind::SearchField, "SearchField"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.widget->kind(), row.kind) << row.name;
        EXPECT_STREQ(row.widget->class_name(), row.name);
    }
}

TEST_F(DialogScene, ModalBlocksBackgroundContainsTabAndRestoresFocus) {
    // The background is focused first so that closing the modal can be seen to hand the focus back
    // to it.
    scene.focus(background);
    auto modal = std::make_shared<Modal>();
    auto field = modal->emplace<TextField>();
    field->frame = {20, 65, 200, 36};
    modal->open(scene);
    ASSERT_TRUE(shown(*modal));
    // The newest overlay entry is at the back of scene.overlays and carries the modal flag of the
    // widget that was opened.
    EXPECT_TRUE(scene.overlays.back().modal);
    // Opening moves the focus into the overlay: the modal itself is its first focusable.
    EXPECT_TRUE(scene.focus()->descendant_of(modal.get()));

    // (20, 20) lies on the background button, so a count of zero means the modal swallowed the
    // click.
    click({20, 20});
    EXPECT_EQ(background_clicks, 0);

    // Five Tabs are more than the two focusables inside (the modal and its field), so the focus
    // has to wrap at least once and must still stay inside the overlay.
    for (int i = 0; i < 5; ++i) {
        key(keys::tab);
        ASSERT_TRUE(scene.focus());
        EXPECT_TRUE(scene.focus()->descendant_of(modal.get())) << "Tab " << i;
    }

    // Closing restores the focus that was held before opening and detaches the modal and its child
    // from the scene, clearing their scene pointers.
    modal->close();
    EXPECT_FALSE(shown(*modal));
    EXPECT_EQ(scene.focus(), background);
    EXPECT_EQ(modal->scene, nullptr);
    EXPECT_EQ(field->scene, nullptr);

    // A closed dialog can be opened again.
    modal->open(scene);
    // Reopening attaches the whole subtree again, so the child's scene pointer is set once more.
    EXPECT_TRUE(shown(*modal));
    EXPECT_EQ(field->scene, &scene);
}

TEST_F(DialogScene, NonModalDialogLetsTheBackgroundTakeClicksAndFocus) {
    auto dialog = std::make_shared<Dialog>();
    dialog->open(scene);
    // A non-modal overlay leaves the background live: the same click that a modal blocks reaches
    // the button and moves the focus to it.
    EXPECT_FALSE(scene.overlays.back().modal);
    click({20, 20});
    EXPECT_EQ(background_clicks, 1);
    EXPECT_EQ(scene.focus(), background);
    EXPECT_TRUE(shown(*dialog));
}

TEST_F(DialogScene, OpeningAnAttachedDialogIsRefused) {
    // The dialog is already a child of the root, so open refuses it before adding any overlay
    // entry.
    auto dialog = scene.root()->emplace<Dialog>();
    try {
        dialog->open(scene);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Overlay must be unattached");
    }
    EXPECT_TRUE(scene.overlays.empty());
}

TEST_F(DialogScene, TitleBarDragMovesTheFrameByThePointerMovement) {
    auto dialog = std::make_shared<Dialog>();
    dialog->open(scene);  // centred: (150, 150, 500, 300)
    // Centring in the 800 by 600 viewport gives x = (800 - 500) / 2 = 150 and y = (600 - 300) / 2
    // = 150.
    ASSERT_EQ(dialog->frame.x, 150);
    ASSERT_EQ(dialog->frame.y, 150);

    // The press is 10 px below the dialog's top edge, inside the title bar, so it starts a drag.
    press({300, 160});
    EXPECT_TRUE(dialog->dragging);
    drag({320, 145});
    // The frame moves by the pointer's offset from the press: (320 - 300, 145 - 160) = (+20, -15),
    // giving 150 + 20 = 170 and 150 - 15 = 135.
    EXPECT_EQ(dialog->frame.x, 170);
    EXPECT_EQ(dialog->frame.y, 135);
    drag({250, 200});
    // From the press point the offset is now (-50, +40), so the frame is at (100, 190).
    EXPECT_EQ(dialog->frame.x, 100);
    EXPECT_EQ(dialog->frame.y, 190);
    release({250, 200});
    EXPECT_FALSE(dialog->dragging);
    EXPECT_TRUE(shown(*dialog));
    // The panel's own drag state is not used by a dialog.
    EXPECT_FALSE(static_cast<Panel&>(*dialog).dragging);

    // A press below the title bar does not drag.
    press({300, 400});
    // y = 400 is inside the dialog (150 .. 450) but below the title bar, so no drag starts and the
    // following move leaves x at 100.
    EXPECT_FALSE(dialog->dragging);
    drag({350, 420});
    EXPECT_EQ(dialog->frame.x, 100);
    release({350, 420});
}

// A window never reports such a pointer, but Input is a plain record: a drag to a non-finite
// position must not leave a frame that every later placement rejects.
TEST_F(DialogScene, DragToANonFinitePointerKeepsTheFrame) {
    // Each pointer below has at least one non-finite coordinate; none of them may move the frame
    // or throw.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    auto dialog = std::make_shared<Dialog>();
    dialog->open(scene);  // centred: (150, 150, 500, 300)
    press({300, 160});
    for (const Vec2 at : {Vec2{kNaN, kNaN}, Vec2{kInf, 170}, Vec2{320, -kInf}}) {
        EXPECT_NO_THROW(drag(at)) << at.x << ", " << at.y;
        // The frame keeps its last finite position, the centred (150, 150), after every rejected
        // move.
        EXPECT_EQ(dialog->frame.x, 150);
        EXPECT_EQ(dialog->frame.y, 150);
    }
    // The drag goes on normally afterwards.
    drag({310, 170});
    // The press origin still holds: (310 - 300, 170 - 160) = (+10, +10) moves the frame from 150
    // to 160 on both axes.
    EXPECT_EQ(dialog->frame.x, 160);
    EXPECT_EQ(dialog->frame.y, 160);
    release({310, 170});
    // A full frame after the rejected moves still lays out and paints the dialog without throwing.
    EXPECT_NO_THROW(frame());
    EXPECT_TRUE(shown(*dialog));
}

TEST_F(DialogScene, CloseGlyphClosesOnlyOnAReleaseInsideTheCloseCorner) {
    struct Case {
        const char* name;
        Vec2 press;
        Vec2 release;
        bool closes;
    };
    // The dialog sits at (150, 150, 500, 300); its close corner is x > 606, y < 194.
    const Case cases[] = {
        {"press in title, release on glyph", {300, 160}, {630, 170}, true},
        {"press on glyph, release below title bar", {630, 170}, {630, 260}, false},
        {"press on glyph, release left of it", {630, 170}, {560, 170}, false},
        {"press on glyph, release right of the dialog", {630, 170}, {700, 170}, false},
        {"press on glyph, release above the dialog", {630, 170}, {630, 120}, false},
        {"press in body, release on glyph", {400, 300}, {630, 170}, true},
    };
    // Each case opens a fresh dialog and closes it afterwards; the close also runs when the
    // release already closed it, so every case starts with no overlay.
    for (const Case& c : cases) {
        auto dialog = std::make_shared<Dialog>();
        dialog->open(scene);
        press(c.press);
        release(c.release);
        // Only where the release lands matters: a press in the title bar or in the body both close
        // when the release is on the glyph, and a press on the glyph never closes unless the
        // release stays in the corner.
        EXPECT_EQ(!shown(*dialog), c.closes) << c.name;
        // Even the case that presses in the title bar ends with no drag in progress once the
        // button is released.
        EXPECT_FALSE(dialog->dragging) << c.name;
        dialog->close();
    }
}

TEST_F(DialogScene, EscapeOnAPlainDialogClosesTheTopOverlay) {
    auto lower = std::make_shared<Dialog>("lower");
    auto upper = std::make_shared<Dialog>("upper");
    lower->open(scene);
    // upper is opened last, so it is the top overlay and the only one that Escape closes.
    upper->open(scene);
    key(keys::escape);
    EXPECT_FALSE(shown(*upper));
    EXPECT_TRUE(shown(*lower));
}

TEST_F(DialogScene, PaintDrawsTitleBarAndSurvivesTinySizes) {
    auto dialog = std::make_shared<Dialog>();
    dialog->open(scene);
    // An extra frame paints the dialog so that its commands appear in the canvas.
    frame();
    // The divider under the title bar.
    const Rect b = dialog->bounds;
    bool divider = false;
    // The flag is ORed over every command, so the divider may be anywhere in the list; for bounds
    // (150, 150, 500, 300) it is the 1-px rectangle (166, 194, 468, 1).
    for (const Command& c : canvas.commands) {
        divider |= c[slot::kind] == command_kind::rounded_rect && c[slot::x] == b.x + 16 &&
                   c[slot::y] == b.y + 44 && c[slot::w] == b.w - 32 && c[slot::h] == 1;
    }
    EXPECT_TRUE(divider);

    // Narrower than the title bar's margins: the divider shrinks to nothing.
    dialog->frame.w = 20;
    dialog->frame.h = 10;
    // With w = 20 the divider width would be 20 - 32 = -12; painting must still finish the frame
    // without throwing.
    EXPECT_NO_THROW(frame());
}

TEST_F(DialogScene, PaintDrawsTheTitleAndTheCloseGlyph) {
    // The recorder measures width per byte rather than per code point, which is why the glyph's
    // width below depends on its byte count.
    TextRecorder texts(byte_width);
    recorder = &texts;
    auto dialog = std::make_shared<Dialog>("设置");
    dialog->open(scene);  // centred: (150, 150, 500, 300)
    frame();

    const TextCall* title = texts.find_text("设置");
    ASSERT_TRUE(title);
    // The title starts 16 px in from the dialog's left edge, the same margin as the divider under
    // it.
    EXPECT_FLOAT_EQ(title->at.x, 166);
    EXPECT_FLOAT_EQ(title->at.y, 167);
    EXPECT_EQ(title->size, 16);
    EXPECT_EQ(title->weight, 600);
    EXPECT_EQ(title->colour, scene.theme.text);

    // "×" is two bytes, so 26.4 px wide at size 22: centred in (608, 156, 34, 34).
    const TextCall* glyph = texts.find_text("×");
    ASSERT_TRUE(glyph);
    // Worked through: 608 + (34 - 26.4) / 2 = 611.8, and vertically 156 + (34 - 22) / 2 = 162.
    EXPECT_FLOAT_EQ(glyph->at.x, 608 + (34 - 26.4f) / 2);
    EXPECT_FLOAT_EQ(glyph->at.y, 156 + (34 - 22) / 2.0f);
    EXPECT_EQ(glyph->size, 22);
    EXPECT_EQ(glyph->weight, 400);
    EXPECT_EQ(glyph->colour, scene.theme.text_disabled);
    // The recorder is local to this function, so it is unhooked before the fixture runs any later
    // frame.
    recorder = nullptr;
}

TEST_F(DialogScene, ArrangedChildrenStartBelowTheTitleBar) {
    auto dialog = std::make_shared<Dialog>();
    dialog->arrangement = Panel::Arrangement::column;
    auto child = dialog->emplace<Button>();
    dialog->open(scene);
    frame();
    // frame.y is relative to the parent and equals the dialog's content top of 54, while bounds.y
    // adds the dialog's own screen position.
    EXPECT_EQ(child->frame.y, 54);
    EXPECT_EQ(child->bounds.y, dialog->bounds.y + 54);
}

// ---------------------------------------------------------------------------------------
// MessageBox

TEST(MessageBox, BuildsLabelAndButtons) {
    auto box = std::make_shared<MessageBox>();
    // A default message box is modal and comes with a title, a message and three children in the
    // order label, confirm, cancel; confirm is the primary button.
    EXPECT_EQ(box->text, "消息");
    EXPECT_EQ(box->message, "操作已完成");
    EXPECT_TRUE(box->modal);
    ASSERT_EQ(box->children.size(), 3u);
    EXPECT_EQ(box->children[0], box->label);
    EXPECT_EQ(box->children[1], box->confirm);
    EXPECT_EQ(box->children[2], box->cancel);
    EXPECT_EQ(box->confirm->text, "确定");
    EXPECT_TRUE(box->confirm->primary);
    EXPECT_EQ(box->cancel->text, "取消");
    EXPECT_FALSE(box->cancel->primary);

    // A bare Scene is enough here: open places the box and runs its layout without any frame being
    // drawn.
    Scene scene;
    box->message = "changed";
    box->open(scene);  // placement runs the layout
    // The label's text is taken from message when the layout runs, so an edit made before opening
    // shows up.
    EXPECT_EQ(box->label->text, "changed");
    EXPECT_EQ(box->label->frame.y, 62);
    EXPECT_EQ(box->label->frame.w, 420);
    EXPECT_EQ(box->confirm->frame.x, 350);
    EXPECT_EQ(box->confirm->frame.y, 136);
    // These are parent-relative frames; cancel sits 100 px left of confirm on the same row.
    EXPECT_EQ(box->cancel->frame.x, 250);
}

TEST_F(DialogScene, MessageBoxAnswersAndClosesBeforeTheCallback) {
    struct Case {
        const char* name;
        std::function<void(DialogScene&, MessageBox&)> act;
        bool answer;
    };
    // Every way of answering must call on_answer exactly once with the right value, and the box
    // must already be closed when the callback runs.
    const Case cases[] = {
        {"Enter", [](DialogScene& t, MessageBox&) { t.key(keys::enter); }, true},
        {"Escape", [](DialogScene& t, MessageBox&) { t.key(keys::escape); }, false},
        {"click confirm",
         [](DialogScene& t, MessageBox& b) {
             t.click({b.confirm->bounds.x + 5, b.confirm->bounds.y + 5});
         },
         true},
        {"click cancel",
         [](DialogScene& t, MessageBox& b) {
             t.click({b.cancel->bounds.x + 5, b.cancel->bounds.y + 5});
         },
         false},
        {"Enter on the focused cancel button",
         [](DialogScene& t, MessageBox& b) {
             t.scene.focus(b.cancel);
             t.key(keys::enter);
         },
         false},
    };
    for (const Case& c : cases) {
        std::vector<bool> answers;
        bool open_during_callback = true;
        auto box = std::make_shared<MessageBox>("Confirm", "message");
        // The callback captures a raw pointer, because capturing the box's own shared_ptr in its
        // own on_answer would keep it alive through a reference cycle.
        const MessageBox* raw = box.get();
        box->on_answer = [&](bool yes) {
            answers.push_back(yes);
            open_during_callback = shown(*raw);
        };
        box->open(scene);
        c.act(*this, *box);
        ASSERT_EQ(answers.size(), 1u) << c.name;
        EXPECT_EQ(answers[0], c.answer) << c.name;
        EXPECT_FALSE(open_during_callback) << c.name;
        EXPECT_FALSE(shown(*raw)) << c.name;
        EXPECT_EQ(box->scene, nullptr) << c.name;
    }
    // None of the five cases let a click through the modal to the background button.
    EXPECT_EQ(background_clicks, 0);
}

TEST_F(DialogScene, MessageBoxCallbackMayDestroyOrReopenTheBox) {
    // The scene's overlay holds the only reference; the callback drops the last outside one.
    auto box = std::make_shared<MessageBox>("Confirm", "message");
    // The weak pointer observes destruction without keeping the box alive.
    std::weak_ptr<MessageBox> watch = box;
    int answered = 0;
    box->on_answer = [&](bool) {
        ++answered;
        // Dropping the outside owner leaves the scene's overlay as the last one; closing removes
        // that entry, so the box is freed during or right after the callback.
        box.reset();
    };
    box->open(scene);
    key(keys::enter);
    EXPECT_EQ(answered, 1);
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(scene.overlays.empty());

    // Answering directly, outside any dispatch. The callback reads its own captures after
    // dropping the box, which only works on a copy of the callback.
    auto direct = std::make_shared<MessageBox>();
    watch = direct;
    std::string seen;
    // The 64-character note lives inside the closure; the callback reads it after the box that
    // owns the callback has been freed.
    direct->on_answer = [&, note = std::string(64, 'n')](bool) {
        direct.reset();
        seen = note;
    };
    direct->open(scene);
    // answer is called directly with no event dispatch around it, and must still close, call back
    // and let the box go.
    direct->answer(false);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(seen.size(), 64u);

    // Clicking the confirm button of a box that only the scene holds: the button that is
    // handling the click outlives the answer.
    auto clicked = std::make_shared<MessageBox>();
    watch = clicked;
    answered = 0;
    clicked->on_answer = [&](bool yes) {
        // Confirm counts 1 and cancel 100, so a total of exactly 1 proves a single confirming
        // answer.
        answered += yes ? 1 : 100;
        clicked.reset();
    };
    clicked->open(scene);
    // The button's bounds are copied before the click, since the box and its buttons may be gone
    // once it is answered.
    const Rect button = clicked->confirm->bounds;
    click({button.x + 5, button.y + 5});
    EXPECT_EQ(answered, 1);
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(scene.overlays.empty());
    EXPECT_EQ(background_clicks, 0);

    // A callback that opens the same box again leaves it open.
    auto again = std::make_shared<MessageBox>();
    int shown_times = 0;
    again->on_answer = [&](bool) {
        // The first answer reopens the box; the second does not, so the second Enter leaves it
        // closed after two answers in all.
        if (++shown_times < 2) again->open(scene);
    };
    again->open(scene);
    key(keys::enter);
    EXPECT_TRUE(shown(*again));
    key(keys::enter);
    EXPECT_FALSE(shown(*again));
    EXPECT_EQ(shown_times, 2);
}

TEST(MessageBox, AnswersWithoutSceneOrCallback) {
    auto box = std::make_shared<MessageBox>();
    Event enter = key_event(keys::enter);
    // With no scene and no on_answer, Enter is still consumed and nothing is called.
    box->event(enter);
    EXPECT_TRUE(enter.handled);

    // got starts true, so reading false afterwards proves that Escape called back with false.
    bool got = true;
    box->on_answer = [&](bool yes) { got = yes; };
    Event escape = key_event(keys::escape);
    box->event(escape);
    EXPECT_TRUE(escape.handled);
    EXPECT_FALSE(got);
}

// ---------------------------------------------------------------------------------------
// CommandPalette

class PaletteScene : public DialogScene {
  protected:
    // Fixture palette, not yet placed in the scene; each case opens it or hands it to
    // scene.palette itself.
    std::shared_ptr<CommandPalette> palette = std::make_shared<CommandPalette>();
    // Names of the commands that ran, in the order they ran.
    std::vector<std::string> ran;

    void SetUp() override {
        DialogScene::SetUp();
        for (const char* name : {"Alpha", "Beta", "alphabet", "Gamma"}) {
            // The names are string literals with static storage, so capturing the raw pointer is
            // enough; the command indices are Alpha 0, Beta 1, alphabet 2, Gamma 3.
            palette->command(name, [this, name] { ran.emplace_back(name); });
        }
    }
    // items holds the visible rows of the list, in filter order.
    std::vector<std::string> listed() const { return palette->list->items; }
};

TEST(CommandPalette, BuildsQueryAndList) {
    CommandPalette palette;
    // A default palette is modal at 520 by 380, with the query first and the list second, and the
    // list starts empty with no selection.
    EXPECT_EQ(palette.text, "命令面板 · Ctrl+K");
    EXPECT_TRUE(palette.modal);
    EXPECT_EQ(palette.frame.w, 520);
    EXPECT_EQ(palette.frame.h, 380);
    ASSERT_EQ(palette.children.size(), 2u);
    EXPECT_EQ(palette.children[0], palette.query);
    EXPECT_EQ(palette.children[1], palette.list);
    EXPECT_EQ(palette.query->placeholder, "搜索…");
    EXPECT_FALSE(palette.list->glass);
    EXPECT_TRUE(palette.list->items.empty());
    EXPECT_EQ(palette.list->selected, -1);
}

TEST_F(PaletteScene, FiltersAsciiCaseInsensitively) {
    struct Case {
        std::string query;
        std::vector<std::string> expected;
    };
    // Matching finds the query anywhere in the name, not only at the start: "ha" hits Alpha and
    // alphabet, "AMM" hits Gamma.
    const Case cases[] = {
        {"", {"Alpha", "Beta", "alphabet", "Gamma"}},
        {"ALP", {"Alpha", "alphabet"}},
        {"ha", {"Alpha", "alphabet"}},
        {"AMM", {"Gamma"}},
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        palette->search(c.query);
        EXPECT_EQ(listed(), c.expected) << c.query;
        EXPECT_EQ(palette->filtered.size(), c.expected.size()) << c.query;
        // After each search the first row is selected when any row is left, and the selection is
        // -1 when none is.
        EXPECT_EQ(palette->list->selected, c.expected.empty() ? -1 : 0) << c.query;
    }

    palette->search("ALPHA");
    // filtered holds indices into commands, not rows: Alpha is 0 and alphabet is 2.
    EXPECT_EQ(palette->filtered, (std::vector<int>{0, 2}));
}

TEST(CommandPalette, NonAsciiLettersMatchOnlyExactly) {
    CommandPalette palette;
    palette.command("Äpfel", {});
    palette.command("äpfel", {});
    // Only ASCII letters fold: "Ä" and "ä" differ, so "ÄPFEL" still matches only index 0 through
    // its folded ASCII tail, and "äP" only index 1.
    palette.search("Ä");
    EXPECT_EQ(palette.filtered, (std::vector<int>{0}));
    palette.search("ÄPFEL");
    EXPECT_EQ(palette.filtered, (std::vector<int>{0}));
    palette.search("äP");
    EXPECT_EQ(palette.filtered, (std::vector<int>{1}));
}

TEST_F(PaletteScene, ExecuteRunsTheFilteredCommandAfterClosing) {
    palette->open(scene);
    palette->search("ALP");
    bool open_while_running = true;
    // The replaced action records whether the palette was still shown while the command ran.
    palette->commands[0].action = [&] {
        ran.emplace_back("Alpha");
        open_while_running = shown(*palette);
    };
    palette->execute(0);
    EXPECT_EQ(ran, (std::vector<std::string>{"Alpha"}));
    EXPECT_FALSE(open_while_running);
    EXPECT_FALSE(shown(*palette));

    // Row 1 of the filtered list is "alphabet", not "Beta".
    palette->open(scene);
    // The index passed to execute counts rows of the filtered list; the "ALP" query survives
    // reopening, so row 1 is filtered[1] = 2, which is alphabet.
    palette->execute(1);
    EXPECT_EQ(ran.back(), "alphabet");
}

TEST_F(PaletteScene, ExecuteWithoutSelectionOrOutOfRangeDoesNothing) {
    palette->open(scene);
    palette->search("zzz");
    // After "zzz" the filtered list is empty, so both -1 and 0 are out of range; after "" there
    // are four rows, so 4 is one past the end.
    palette->execute(-1);
    palette->execute(0);
    palette->search("");
    palette->execute(4);
    palette->list->select(-1);
    palette->execute(-1);
    EXPECT_TRUE(ran.empty());
    // A refused execute neither runs a command nor closes the palette.
    EXPECT_TRUE(shown(*palette));

    // Commands removed behind the filter's back are not run (nor read).
    palette->search("");
    // filtered still holds {0, 1, 2, 3} while commands is now empty, so row 3 must be checked
    // against commands too.
    palette->commands.clear();
    palette->execute(3);
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(shown(*palette));
}

TEST_F(PaletteScene, CtrlKOpensTheScenePaletteAndTheKeyboardDrivesIt) {
    scene.palette = palette;
    // The second argument of key is the Ctrl flag; without it 'K' is an ordinary key.
    key('K');  // without Ctrl, an ordinary key
    EXPECT_FALSE(shown(*palette));

    key('K', true);
    ASSERT_TRUE(shown(*palette));
    EXPECT_TRUE(scene.overlays.back().modal);
    // Opening alone does not focus the query; the palette's next tick does.
    frame();  // the palette's tick hands the focus to the query
    EXPECT_EQ(scene.focus(), palette->query);

    type("a");
    // Each of the four names contains an a in one case or the other, so "a" keeps every row.
    EXPECT_EQ(listed(), (std::vector<std::string>{"Alpha", "Beta", "alphabet", "Gamma"}));
    type("l");
    EXPECT_EQ(listed(), (std::vector<std::string>{"Alpha", "alphabet"}));
    key(keys::down);
    // Down moves the list selection from 0 to 1 while the focus stays in the query.
    EXPECT_EQ(palette->list->selected, 1);
    key(keys::up);
    key(keys::down);
    EXPECT_EQ(scene.focus(), palette->query);
    // Enter in the query runs filtered row 1, which for "al" is alphabet at index 2, then closes
    // the palette.
    key(keys::enter);
    EXPECT_EQ(ran, (std::vector<std::string>{"alphabet"}));
    EXPECT_FALSE(shown(*palette));

    // The palette keeps its query between openings.
    key('K', true);
    EXPECT_EQ(palette->query->text, "al");
    EXPECT_EQ(listed().size(), 2u);
}

// Up on the first row keeps it selected, so Enter still runs a command.
TEST_F(PaletteScene, UpOnTheFirstRowKeepsTheSelection) {
    scene.palette = palette;
    key('K', true);
    frame();
    ASSERT_EQ(scene.focus(), palette->query);
    // Up at row 0 is clamped instead of clearing the selection to -1.
    key(keys::up);
    key(keys::up);
    EXPECT_EQ(palette->list->selected, 0);
    key(keys::enter);
    // Row 0 with an empty query is command 0, Alpha.
    EXPECT_EQ(ran, (std::vector<std::string>{"Alpha"}));
}

TEST_F(PaletteScene, ListActivationExecutesTheRow) {
    palette->open(scene);
    frame();
    Event enter = key_event(keys::enter);
    // select(3) then Enter sent straight to the list goes through the list's own activation, which
    // runs filtered row 3, Gamma.
    palette->list->select(3);
    palette->list->event(enter);
    EXPECT_EQ(ran, (std::vector<std::string>{"Gamma"}));
    EXPECT_FALSE(shown(*palette));
}

TEST_F(PaletteScene, ActionMayDestroyThePalette) {
    scene.palette = palette;
    std::weak_ptr<CommandPalette> watch = palette;
    // Clearing scene.palette from inside the action drops the palette's last owner outside the
    // overlay.
    palette->commands[1].action = [this] {
        scene.palette.reset();
        ran.emplace_back("Beta");
    };
    // From here on only the scene refers to the palette.
    palette.reset();
    key('K', true);
    frame();
    // "beta" leaves only Beta, at row 0, so Enter runs commands[1] with its replaced action.
    type("beta");
    key(keys::enter);
    EXPECT_EQ(ran, (std::vector<std::string>{"Beta"}));
    EXPECT_TRUE(watch.expired());
    // The palette was closed before its action ran and then freed, leaving no overlay behind.
    EXPECT_TRUE(scene.overlays.empty());

    // Executing directly, outside any dispatch.
    auto direct = std::make_shared<CommandPalette>();
    watch = direct;
    std::string seen;
    // direct is captured by reference so the action can reset the pointer that the test itself
    // holds.
    direct->command("drop", [&direct, &seen, note = std::string(64, 'n')] {
        direct.reset();
        seen = note;  // a capture of the action, read after the palette is gone
    });
    direct->open(scene);
    direct->execute(0);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(seen.size(), 64u);
}

TEST(CommandPalette, SearchRefusedByTheQueryThrows) {
    CommandPalette palette;
    palette.command("Alpha", {});
    // The successful search first leaves the query at "al" with filtered {0}.
    palette.search("al");
    try {
        // This value is refused by the query field, and search reports that by throwing.
        palette.search(std::string("\xFF"));
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid field value");
    }
    EXPECT_EQ(palette.query->text, "al");
    // A refused search changes neither the query text nor the filtered indices.
    EXPECT_EQ(palette.filtered, (std::vector<int>{0}));
}

// `query` and `list` are public: a palette whose parts were taken away still filters,
// searches and executes without touching them.
TEST(CommandPalette, WorksWithoutItsQueryAndList) {
    CommandPalette palette;
    int runs = 0;
    palette.command("Alpha", [&] { ++runs; });
    // Both children are reset; search, filtering and execute must still work without reading them.
    palette.query.reset();
    palette.list.reset();
    EXPECT_NO_THROW(palette.search("zzz"));
    EXPECT_EQ(palette.filtered, (std::vector<int>{0}));  // no query text filters nothing out
    palette.execute(-1);                                 // no list, so no selection
    EXPECT_EQ(runs, 0);
    // With no list, index 0 is still checked against the filtered rows and runs Alpha.
    palette.execute(0);
    EXPECT_EQ(runs, 1);
}

TEST_F(PaletteScene, LayoutPlacesQueryAndList) {
    palette->frame.w = 600;
    palette->frame.h = 400;
    palette->open(scene);
    // For a 600 by 400 palette: the query width is 600 - 32 = 568, and the list height is 400 -
    // 104 - 16 = 280.
    EXPECT_EQ(palette->query->frame.y, 56);
    EXPECT_EQ(palette->query->frame.w, 568);
    EXPECT_EQ(palette->list->frame.y, 104);
    EXPECT_EQ(palette->list->frame.h, 280);
    palette->frame.w = 10;
    palette->frame.h = 10;
    // At 10 by 10 the same sums would go negative; the next frame reruns the layout and clamps the
    // width and height to 0.
    EXPECT_NO_THROW(frame());
    EXPECT_EQ(palette->query->frame.w, 0);
    EXPECT_EQ(palette->list->frame.h, 0);
}

}  // namespace
