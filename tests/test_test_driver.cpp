// The public TestDriver: the Input each action builds, key chords, held states carried
// between frames, and both front ends (a Scene and an immediate-mode Ui).
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veltrin/ui/buttons.hpp"
#include "veltrin/ui/immediate.hpp"
#include "veltrin/ui/scene.hpp"
#include "veltrin/ui/test_driver.hpp"
#include "veltrin/ui/text_field.hpp"

#include "test_support.hpp"

namespace {

using namespace veltrin::ui;
using namespace veltrin::ui::test_support;

// A driver whose frames are only recorded.
struct Recorded {
    std::vector<Input> inputs;
    std::vector<double> times;
    // Each frame's Input and time are appended. inputs and times are declared before driver, so
    // they exist when it is built; the lambda captures this, so a Recorded must stay where it was
    // constructed.
    TestDriver driver{[this](const Input& in, double time) {
        inputs.push_back(in);
        times.push_back(time);
    }};
};

// Each chord must run exactly one frame whose key and modifiers match the table and whose listed
// flag is set; "shift+TAB" and "Ctrl+c" show that names are read without regard to case.
TEST(TestDriverKeys, ChordsFillTheInputLikeTheWindow) {
    struct Case {
        const char* chord;
        int key;
        bool ctrl, shift, alt;
        bool Input::*flag;  // null: no flag beyond key and modifiers
    };
    const Case cases[] = {
        {"Enter", keys::enter, false, false, false, &Input::enter},
        {"shift+TAB", keys::tab, false, true, false, &Input::tab},
        {"Escape", keys::escape, false, false, false, &Input::escape},
        {"Delete", keys::del, false, false, false, &Input::del},
        {"PageDown", keys::page_down, false, false, false, &Input::page_down},
        {"Ctrl+A", 'A', true, false, false, &Input::select_all},
        {"Ctrl+c", 'C', true, false, false, &Input::copy},
        {"Ctrl+X", 'X', true, false, false, &Input::cut},
        {"Ctrl+Z", 'Z', true, false, false, &Input::undo},
        {"Ctrl+Shift+Z", 'Z', true, true, false, &Input::redo},
        {"Ctrl+Y", 'Y', true, false, false, &Input::redo},
        {"A", 'A', false, false, false, nullptr},  // no Ctrl: not select_all
        {"Alt+7", '7', false, false, true, nullptr},
    };
    for (const Case& c : cases) {
        Recorded r;
        r.driver.key(c.chord);
        // ASSERT ends this chord before inputs[0] is read if no frame ran.
        ASSERT_EQ(r.inputs.size(), 1u) << c.chord;
        const Input& in = r.inputs[0];
        EXPECT_EQ(in.key, c.key) << c.chord;
        EXPECT_EQ(in.ctrl, c.ctrl) << c.chord;
        EXPECT_EQ(in.shift, c.shift) << c.chord;
        EXPECT_EQ(in.alt, c.alt) << c.chord;
        if (c.flag != nullptr) {
            EXPECT_TRUE(in.*c.flag) << c.chord;
        }
        // Ctrl+Shift+Z must raise redo alone, never undo too.
        EXPECT_FALSE(in.undo && in.redo) << c.chord;
        // Only Ctrl+A may set select_all; a bare "A" leaves it clear.
        if (c.flag != &Input::select_all) {
            EXPECT_FALSE(in.select_all) << c.chord;
        }
    }
}

TEST(TestDriverKeys, UnknownChordsThrowAndRunNoFrame) {
    // The chords are empty, a modifier with no key, an unknown modifier, an unknown key name, two
    // keys, a lone separator and a multi-letter name.
    for (const char* chord : {"", "Ctrl+", "Hyper+A", "F13", "Ctrl+Enter+A", "+", "AB"}) {
        Recorded r;
        expect_throw_message<std::invalid_argument>([&] { r.driver.key(chord); },
                                                    std::string("Unknown key chord: ") + chord);
        // No Input was recorded, so the chord was rejected before a frame ran.
        EXPECT_TRUE(r.inputs.empty()) << chord;
    }
}

// Held states (pointer, primary button) carry over; one-frame events never do.
TEST(TestDriverPointer, HeldStatesCarryOverAndEventsLastOneFrame) {
    Recorded r;
    r.driver.press({10, 20});
    r.driver.idle();
    r.driver.move({30, 40});
    r.driver.release();
    r.driver.wheel({50, 60}, -2);
    r.driver.idle();
    // Each of the six actions ran exactly one frame, in call order.
    ASSERT_EQ(r.inputs.size(), 6u);
    const Input& press = r.inputs[0];
    EXPECT_TRUE(press.pointer_pressed && press.pointer_down);
    const Input& held = r.inputs[1];
    EXPECT_TRUE(held.pointer_down);
    EXPECT_FALSE(held.pointer_pressed);
    // With no move since the press, the pointer stays at the press point.
    EXPECT_EQ(held.pointer.x, 10);
    EXPECT_TRUE(r.inputs[2].pointer_down);  // a move while pressed is a drag
    EXPECT_EQ(r.inputs[2].pointer.y, 40);
    const Input& release = r.inputs[3];
    EXPECT_TRUE(release.pointer_released);
    EXPECT_FALSE(release.pointer_down);
    EXPECT_EQ(release.pointer.x, 30);  // where the pointer was
    EXPECT_EQ(r.inputs[4].wheel, -2);
    EXPECT_FALSE(r.inputs[4].pointer_down);
    // The wheel amount lasts only its own frame, while the pointer stays where the wheel happened.
    EXPECT_EQ(r.inputs[5].wheel, 0);
    EXPECT_EQ(r.inputs[5].pointer.x, 50);
    EXPECT_FALSE(r.inputs[5].pointer_released);
}

TEST(TestDriverPointer, DragCancelAndTheClock) {
    Recorded r;
    // Two steps give a press at the start, moves at the halfway point and the end, and a release
    // at the end.
    r.driver.drag({0, 0}, {100, 50}, 2);
    ASSERT_EQ(r.inputs.size(), 4u);  // press, two moves, release
    // Halfway from x 0 to x 100 is 50, with the button still held.
    EXPECT_EQ(r.inputs[1].pointer.x, 50);
    EXPECT_TRUE(r.inputs[1].pointer_down);
    EXPECT_EQ(r.inputs[3].pointer.x, 100);
    EXPECT_TRUE(r.inputs[3].pointer_released);

    r.driver.press({5, 5});
    // Cancel ends the hold: the frame carries both cancel and pointer_released, and the driver's
    // own pointer_down is cleared.
    r.driver.cancel();
    EXPECT_TRUE(r.inputs.back().cancel);
    EXPECT_TRUE(r.inputs.back().pointer_released);
    EXPECT_FALSE(r.driver.pointer_down);

    r.driver.step = 0.5;
    const double before = r.driver.now;
    r.driver.idle();
    r.driver.advance(3);
    // The idle frame runs at the clock after one 0.5 step; advance(3) then runs one frame 3
    // seconds later, so now ends 3.5 past before.
    EXPECT_DOUBLE_EQ(r.times[r.times.size() - 2], before + 0.5);
    EXPECT_DOUBLE_EQ(r.driver.now, before + 3.5);
}

TEST(TestDriverPointer, TextAndPasteArriveUnchanged) {
    Recorded r;
    // Multi-byte text arrives byte for byte, with typing and pasting in separate fields.
    r.driver.type("Grüße 中文");
    r.driver.paste("😀\n");
    EXPECT_EQ(r.inputs[0].text, "Grüße 中文");
    EXPECT_TRUE(r.inputs[0].paste.empty());
    EXPECT_EQ(r.inputs[1].paste, "😀\n");
    EXPECT_TRUE(r.inputs[1].text.empty());
}

// A frame that throws leaves the driver's clock and held states as they were.
TEST(TestDriverFrames, AThrowingFrameLeavesTheDriverAsItWas) {
    bool fail = false;
    TestDriver driver([&](const Input&, double) {
        if (fail) throw std::runtime_error("frame");
    });
    driver.move({4, 4});
    fail = true;
    // The press frame throws, so its pointer position, held button and time step must not be kept.
    EXPECT_THROW(driver.press({9, 9}), std::runtime_error);
    EXPECT_EQ(driver.pointer.x, 4);
    EXPECT_FALSE(driver.pointer_down);
    // Only the successful move frame advanced the clock, by one kFrameStep.
    EXPECT_DOUBLE_EQ(driver.now, TestDriver::kFrameStep);
}

class DriverScene : public ::testing::Test {
  protected:
    Scene scene;
    Canvas canvas;
    // scene and canvas are declared first so they exist when driver is built on them.
    TestDriver driver{scene, canvas};
};

TEST_F(DriverScene, ClicksWidgetsTypesAndEdits) {
    auto save = scene.root()->emplace<Button>("Save");
    save->frame = {20, 20, 120, 36};
    int saves = 0;
    save->on_activate = [&](Widget&) { ++saves; };
    auto name = scene.root()->emplace<TextField>("");
    name->frame = {20, 70, 240, 36};

    driver.idle();  // lay out
    driver.click(*save);
    EXPECT_EQ(saves, 1);
    // (30, 30) is inside the button's frame {20, 20, 120, 36}; the release at (400, 400) is
    // outside it.
    driver.drag({30, 30}, {400, 400});  // dragged off the button: no activation
    EXPECT_EQ(saves, 1);

    driver.click(*name);
    // The click gives the field the focus, so the keys and text below go to it.
    ASSERT_EQ(scene.focus(), name);
    driver.type("Grüße");
    EXPECT_EQ(name->text, "Grüße");
    // Backspace removes the last code point, "e".
    driver.key("Backspace");
    EXPECT_EQ(name->text, "Grüß");
    driver.key("Ctrl+A");
    driver.type("中文");
    EXPECT_EQ(name->text, "中文");
    // Replacing the selection with "中文" was one edit, so one undo brings back "Grüß".
    driver.key("Ctrl+Z");
    EXPECT_EQ(name->text, "Grüß");
}

TEST_F(DriverScene, ClickingAWidgetOffScreenThrows) {
    auto button = std::make_shared<Button>("Never placed");
    // A widget never added to the scene cannot be clicked.
    expect_throw_message<std::logic_error>([&] { driver.click(*button); },
                                           "Widget is not on screen");
    scene.root()->add(button);
    driver.idle();
    // Once added and laid out, hiding the widget makes it unclickable again.
    button->visible = false;
    expect_throw_message<std::logic_error>([&] { driver.click(*button); },
                                           "Widget is not on screen");
}

TEST_F(DriverScene, DoubleClickReachesTheSceneAsTwoClicks) {
    struct Counter : Widget {
        std::vector<int> clicks;
        void event(Event& e) override {
            // Records the click count that each press carries.
            if (e.kind == Event::Kind::press) clicks.push_back(e.clicks);
        }
    };
    auto counter = scene.root()->emplace<Counter>();
    counter->frame = {0, 0, 100, 100};
    driver.idle();
    driver.double_click({10, 10});
    // After a second passes, the next click counts as a single click again.
    driver.advance(1);
    driver.click({10, 10});
    EXPECT_EQ(counter->clicks, (std::vector<int>{1, 2, 1}));
}

TEST(DriverUi, RunsTheControlsAndEndsAFrameThatThrows) {
    Canvas canvas;
    Ui ui;
    bool dark = false;
    bool fail = false;
    TestDriver driver(ui, canvas, [&](Ui& u) {
        u.checkbox("dark", {20, 20, 200, 30}, "Dark", dark);
        if (fail) u.checkbox("dark", {20, 60, 200, 30}, "Again", dark);  // duplicate ID
    });
    // (30, 35) lies inside the checkbox rectangle {20, 20, 200, 30}, so the click turns dark on.
    driver.click({30, 35});
    EXPECT_TRUE(dark);
    driver.key("Enter");  // the checkbox kept the focus
    EXPECT_FALSE(dark);

    fail = true;
    // The second checkbox reuses the ID "dark", so the frame throws.
    expect_throw_message<std::logic_error>([&] { driver.idle(); }, "Duplicate widget ID: dark");
    fail = false;
    EXPECT_NO_THROW(driver.idle());  // the throwing frame was ended
}

}  // namespace
