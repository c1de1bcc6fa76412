// Scene: dispatch, focus, traversal, event synthesis, overlays, notices, tooltip, paint order.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veltrin/ui/canvas.hpp"
#include "veltrin/ui/display.hpp"
#include "veltrin/ui/panel.hpp"
#include "veltrin/ui/scene.hpp"
#include "veltrin/ui/widget.hpp"

#include "test_support.hpp"

namespace {

using namespace veltrin::ui;
using namespace veltrin::ui::test_support;
using Kind = Event::Kind;

// Logs every event it receives; optionally marks chosen kinds handled.
class Recorder : public Widget {
  public:
    // The flag is written into Widget::focusable after base construction, so a Recorder can be
    // made focusable through the two-argument form that add() and emplace use.
    explicit Recorder(std::string name, bool focusable_ = false) : Widget(std::move(name)) {
        focusable = focusable_;
    }
    std::vector<Event> events;
    bool handle_all = false;
    std::function<void(Event&)> hook;

    // Each event is copied before the hook runs and before handled is set, so the log shows events
    // as they arrived; handle_all then marks the event handled, which stops further bubbling in
    // Scene::dispatch.
    void event(Event& e) override {
        events.push_back(e);
        if (hook) hook(e);
        if (handle_all) e.handled = true;
    }
    int count(Kind k) const {
        int n = 0;
        for (const Event& e : events)
            n += e.kind == k;
        return n;
    }
};

// The clock stands still unless a test moves `now`.
class SceneTest : public ::testing::Test, public SceneDriver {
  protected:
    SceneTest() { step = 0; }

    // Builds a T named "w", gives it frame r and attaches it to parent, or to the scene root by
    // default; T must accept a name and a focusable flag, as Recorder does.
    template <class T = Recorder>
    std::shared_ptr<T> add(Rect r, bool focusable = false, Widget* parent = nullptr) {
        auto w = std::make_shared<T>("w", focusable);
        w->frame = r;
        (parent ? *parent : *scene.root()).add(w);
        return w;
    }
};

TEST_F(SceneTest, DispatchBubblesUntilHandled) {
    auto outer = add({0, 0, 400, 400});
    auto middle = add({0, 0, 300, 300}, false, outer.get());
    auto inner = add({0, 0, 200, 200}, false, middle.get());
    middle->handle_all = true;
    Event e = key_event(65);
    scene.input.ctrl = true;
    // The event was built before ctrl was set, yet the receivers' copies carry ctrl, so dispatch
    // stamps the scene's current input onto it; bubbling goes inner then middle, middle handles
    // it, outer never sees it, and the result is true.
    EXPECT_TRUE(scene.dispatch(inner, e, true));
    EXPECT_EQ(inner->events.size(), 1u);
    EXPECT_EQ(middle->events.size(), 1u);
    EXPECT_TRUE(outer->events.empty());
    EXPECT_TRUE(middle->events[0].input.ctrl);  // receivers see the scene's input

    // Without bubbling only inner receives the event; inner leaves it unhandled, so the result is
    // false and middle's log stays at one entry.
    EXPECT_FALSE(scene.dispatch(inner, e, false));
    EXPECT_EQ(middle->events.size(), 1u);
    // A null target delivers nothing and reports false.
    EXPECT_FALSE(scene.dispatch(nullptr, e, true));
}

TEST_F(SceneTest, HandlerRemovingItsAncestorsFinishesTheDispatch) {
    auto outer = add({0, 0, 400, 400});
    auto inner = add({0, 0, 200, 200}, false, outer.get());
    // A raw pointer is captured because after outer.reset() the test holds no strong reference, so
    // the hook's removal frees outer while the press is still travelling up through it.
    Widget* raw_outer = outer.get();
    inner->hook = [&](Event& e) {
        if (e.kind == Kind::press) scene.root()->remove(raw_outer->shared_from_this());
    };
    std::weak_ptr<Recorder> weak_outer = outer;
    outer.reset();
    press({10, 10});
    // The press still bubbled through the removed ancestor, which is now gone.
    EXPECT_EQ(inner->count(Kind::press), 1);
    // Once press returns, the removed ancestor has been freed, and inner, detached along with it,
    // has lost both its parent and its scene.
    EXPECT_TRUE(weak_outer.expired());
    EXPECT_EQ(inner->parent, nullptr);
    EXPECT_EQ(inner->scene, nullptr);
    EXPECT_TRUE(scene.root()->children.empty());
}

TEST_F(SceneTest, FocusRefusalsAndEventOrder) {
    auto a = add({0, 0, 50, 50}, true);
    auto b = add({60, 0, 50, 50}, true);
    auto plain = add({120, 0, 50, 50}, false);
    auto off = add({180, 0, 50, 50}, true);
    off->enabled = false;
    auto hidden = add({240, 0, 50, 50}, true);
    hidden->visible = false;
    scene.layout(800, 600);

    scene.focus(a);
    EXPECT_EQ(scene.focus(), a);
    EXPECT_EQ(a->count(Kind::focus_in), 1);
    EXPECT_TRUE(a->focused());
    // Non-focusable, disabled and hidden widgets are each refused without any event, and focus
    // stays on a.
    for (auto refused : {plain, off, hidden}) {
        scene.focus(refused);
        EXPECT_EQ(scene.focus(), a);
    }
    scene.focus(a);
    EXPECT_EQ(a->events.size(), 1u);  // no events for the current focus

    b->hook = [&](Event& e) {
        // By the time focus_in arrives, the old focus has had its focus_out.
        if (e.kind == Kind::focus_in) {
            EXPECT_EQ(a->count(Kind::focus_out), 1);
        }
    };
    scene.focus(b);
    EXPECT_EQ(b->count(Kind::focus_in), 1);
    // Clearing focus with nullptr sends focus_out to the old holder and leaves no focus.
    scene.focus(nullptr);
    EXPECT_EQ(b->count(Kind::focus_out), 1);
    EXPECT_EQ(scene.focus(), nullptr);
}

TEST_F(SceneTest, RemovingTheFocusedSubtreeClearsFocusAndCapture) {
    auto group = add({0, 0, 300, 300});
    auto field = add({10, 10, 50, 50}, true, group.get());
    scene.layout(800, 600);
    scene.focus(field);
    // Pressing a focusable widget both focuses it and captures the pointer, so the removal below
    // must undo both.
    press({20, 20});
    EXPECT_EQ(scene.capture, field);
    // Removing the ancestor, not field itself, must still clear focus (with one focus_out), the
    // capture, the pressed flag and the scene pointer of the whole subtree.
    scene.root()->remove(group);
    EXPECT_EQ(scene.focus(), nullptr);
    EXPECT_EQ(scene.capture, nullptr);
    EXPECT_EQ(field->count(Kind::focus_out), 1);
    EXPECT_FALSE(field->pressed);
    EXPECT_EQ(field->scene, nullptr);
}

TEST_F(SceneTest, TabCyclesAndShiftTabStartsFromTheEnd) {
    auto a = add({0, 0, 50, 50}, true);
    auto b = add({60, 0, 50, 50}, true);
    auto c = add({120, 0, 50, 50}, true);
    frame();
    // With nothing focused, the call with its third argument set walks backwards and lands on the
    // last focusable widget, c.
    key(9, false, true);
    EXPECT_EQ(scene.focus(), c);
    // Forward traversal wraps from the last widget back to the first.
    key(9);
    EXPECT_EQ(scene.focus(), a);
    // Two more steps go from a to b to c.
    key(9);
    key(9);
    EXPECT_EQ(scene.focus(), c);
    Input tab;
    tab.tab = true;
    // The tab input flag drives the same traversal as key code 9, wrapping from c to a.
    frame(tab);
    EXPECT_EQ(scene.focus(), a);
    EXPECT_EQ(a->count(Kind::key), 0);  // traversal sends no key event
    (void)b;
}

TEST_F(SceneTest, ModalAndPopupContainTraversalAndPointer) {
    auto background = add({10, 10, 100, 36}, true);
    auto modal = std::make_shared<Panel>();
    modal->frame = {0, 0, 300, 200};
    auto first = modal->emplace<Recorder>("first", true);
    first->frame = {20, 60, 100, 36};
    auto second = modal->emplace<Recorder>("second", true);
    second->frame = {140, 60, 100, 36};
    frame();
    scene.focus(background);
    // A modal shown with keep_focus false moves focus to its first focusable child, and position
    // {-1, -1} centres it: (800 - 300) / 2 = 250 and (600 - 200) / 2 = 200.
    scene.show(modal, true, false, {-1, -1}, false);
    EXPECT_EQ(scene.focus(), first);
    EXPECT_EQ(modal->frame.x, 250);
    EXPECT_EQ(modal->frame.y, 200);

    // Three steps from first go to second, then first, then second, so traversal stays inside the
    // modal's two children and never reaches background.
    for (int i = 0; i < 3; ++i)
        key(9);
    EXPECT_EQ(scene.focus(), second);
    // Background lies under the modal, so hit testing returns nothing there and the press never
    // reaches it.
    EXPECT_EQ(scene.pointer_target({20, 20}), nullptr);
    press({20, 20});
    EXPECT_EQ(background->count(Kind::press), 0);
    release({20, 20});

    // Closing restores the focus held before the modal opened, and it detaches the modal together
    // with its children.
    scene.close(modal.get());
    EXPECT_EQ(scene.focus(), background);
    EXPECT_EQ(modal->scene, nullptr);
    EXPECT_EQ(first->scene, nullptr);

    // A keep_focus popup leaves focus below it and does not confine Tab.
    auto popup = std::make_shared<Recorder>("popup", true);
    scene.show(popup, false, true, {400, 400}, true);
    EXPECT_EQ(scene.focus(), background);
    // The order holds two entries, background and the focusable popup.
    EXPECT_EQ(scene.focus_order().size(), 2u);
    // A popup without keep_focus confines Tab to itself.
    scene.show(popup, false, true, {400, 400}, false);
    EXPECT_EQ(scene.focus(), popup);
    ASSERT_EQ(scene.focus_order().size(), 1u);
}

TEST_F(SceneTest, DoubleClickTiming) {
    struct Case {
        double gap;
        Vec2 second;
        bool other_widget;
        int clicks;
    };
    // Each case presses at 5.0, releases at 5.05, then presses again gap seconds after the first
    // press. Only a 0.3 s gap, 2 px away, on the same widget counts 2 clicks. So the time window
    // lies above 0.3 s but below 0.5 s, and the distance limit lies between 2 and 6 px.
    const Case cases[] = {
        {0.3, {22, 20}, false, 2},
        {0.5, {20, 20}, false, 1},
        {0.3, {26, 20}, false, 1},
        {0.3, {70, 20}, true, 1},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh scene so that click history from one case cannot leak into the
        // next.
        Scene fresh;
        Canvas cv;
        auto a = std::make_shared<Recorder>("a");
        a->frame = {0, 0, 50, 50};
        auto b = std::make_shared<Recorder>("b");
        b->frame = {60, 0, 50, 50};
        fresh.root()->add(a);
        fresh.root()->add(b);
        // Each call begins a new 800 x 600 canvas frame; down sets pointer_down and
        // pointer_pressed together, while up sets only pointer_released.
        auto run = [&](Vec2 p, double t, bool down) {
            Input in;
            in.pointer = p;
            in.pointer_down = in.pointer_pressed = down;
            in.pointer_released = !down;
            cv.begin(800, 600, fresh.theme);
            fresh.frame(cv, in, t);
        };
        run({20, 20}, 5.0, true);
        run({20, 20}, 5.05, false);
        run(c.second, 5.0 + c.gap, true);
        Recorder& target = c.other_widget ? *b : *a;
        ASSERT_FALSE(target.events.empty());
        int last_clicks = 0;
        for (const Event& e : target.events) {
            if (e.kind == Kind::press) last_clicks = e.clicks;
        }
        EXPECT_EQ(last_clicks, c.clicks) << "gap " << c.gap << " x " << c.second.x;
    }
}

TEST_F(SceneTest, ReleaseGoesToTheCaptureWherever) {
    auto a = add({0, 0, 50, 50});
    press({10, 10});
    EXPECT_EQ(scene.capture, a);
    EXPECT_TRUE(a->pressed);
    // The release lands far outside a's frame, yet it still reaches a with the real pointer
    // position, and it ends the capture.
    release({400, 400});
    EXPECT_EQ(a->count(Kind::release), 1);
    EXPECT_EQ(a->events.back().position.x, 400);
    EXPECT_EQ(scene.capture, nullptr);
    EXPECT_FALSE(a->pressed);
}

TEST_F(SceneTest, CancelDropsCaptureFocusAndTheNextRelease) {
    auto a = add({0, 0, 50, 50}, true);
    press({10, 10});
    EXPECT_EQ(scene.focus(), a);
    Input cancel;
    cancel.cancel = true;
    cancel.pointer = {10, 10};
    // The cancel flag drops focus, capture and the pressed state within one frame.
    frame(cancel);
    EXPECT_EQ(scene.focus(), nullptr);
    EXPECT_EQ(scene.capture, nullptr);
    EXPECT_FALSE(a->pressed);
    // The release that would have ended the cancelled press is not delivered to a.
    release({10, 10});
    EXPECT_EQ(a->count(Kind::release), 0);
}

TEST_F(SceneTest, OutsidePressClosesPopupAndConsumesTheClick) {
    auto button = add({10, 10, 100, 36});
    auto popup = std::make_shared<Recorder>("popup", true);
    popup->frame = {0, 0, 100, 100};
    frame();
    // The popup is placed at 300,300, away from the button at 10,10.
    scene.show(popup, false, true, {300, 300}, false);
    // A click outside the popup closes it and is consumed, so neither the press nor its release
    // reaches the button underneath.
    click({20, 20});
    EXPECT_TRUE(scene.overlays.empty());
    EXPECT_EQ(button->count(Kind::press), 0);
    EXPECT_EQ(button->count(Kind::release), 0);
}

TEST_F(SceneTest, EscapeClosesTopOverlayUnlessHandled) {
    auto dialog = std::make_shared<Panel>();
    auto field = dialog->emplace<Recorder>("field", true);
    frame();
    // A plain dialog shown with keep_focus false gives focus to its first focusable child.
    scene.show(dialog, false, false, {-1, -1}, false);
    ASSERT_EQ(scene.focus(), field);
    field->handle_all = true;
    // Key code 27, when the focused field handles it, leaves the overlay open.
    key(27);
    EXPECT_EQ(scene.overlays.size(), 1u);
    field->handle_all = false;
    Input esc;
    esc.escape = true;
    // Left unhandled, the escape flag closes the top overlay, and the last event field receives is
    // focus_out, as focus leaves the closed dialog.
    frame(esc);
    EXPECT_TRUE(scene.overlays.empty());
    EXPECT_EQ(field->events.back().kind, Kind::focus_out);
}

TEST_F(SceneTest, KeysAndEditFlagsAndText) {
    auto field = add({0, 0, 50, 50}, true);
    scene.focus(field);
    Input in;
    in.down = true;
    in.up = true;  // the first flag in the fixed order wins
    frame(in);
    ASSERT_EQ(field->count(Kind::key), 1);
    EXPECT_EQ(field->events.back().key, 38);

    // Edit commands such as copy arrive as key events with key 0, and the receiver reads the flag
    // from the input copied into the event.
    Input copy;
    copy.copy = true;
    frame(copy);
    EXPECT_EQ(field->events.back().kind, Kind::key);
    EXPECT_EQ(field->events.back().key, 0);
    EXPECT_TRUE(field->events.back().input.copy);

    Input text;
    text.text = "ab";
    text.paste = "中";
    // Typed text and pasted text are joined, typed text first, into a single text event.
    frame(text);
    EXPECT_EQ(field->events.back().kind, Kind::text);
    EXPECT_EQ(field->events.back().text, "ab中");
}

TEST_F(SceneTest, ShowPositionsAndRefusesAttachedWidgets) {
    frame();
    auto box = std::make_shared<Widget>();
    box->frame = {0, 0, 200, 100};
    // Position {-1, -1} centres the 200 x 100 box in 800 x 600: x = (800 - 200) / 2 = 300 and y =
    // (600 - 100) / 2 = 250.
    scene.show(box, false, false, {-1, -1}, false);
    EXPECT_EQ(box->frame.x, 300);
    EXPECT_EQ(box->frame.y, 250);
    scene.show(box, false, false, {790, 590}, false);  // re-showing replaces
    EXPECT_EQ(scene.overlays.size(), 1u);
    // The requested point 790,590 is clamped so that the box stays inside the viewport: 800 - 200
    // = 600 and 600 - 100 = 500.
    EXPECT_EQ(box->frame.x, 600);
    EXPECT_EQ(box->frame.y, 500);
    // A NaN coordinate ends up at 0 rather than being carried into the frame.
    scene.show(box, false, false, {std::nanf(""), -0.0f}, false);
    EXPECT_EQ(box->frame.x, 0);

    // A widget already in the tree is refused with invalid_argument, and so is a null widget.
    auto attached = scene.root()->emplace<Widget>();
    try {
        scene.show(attached, false, false, {0, 0}, false);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Overlay must be unattached");
    }
    EXPECT_THROW(scene.show(nullptr, false, false, {0, 0}, false), std::invalid_argument);
}

TEST_F(SceneTest, OnePopupAtATimeButModalsStackAbove) {
    frame();
    auto p1 = std::make_shared<Widget>();
    auto p2 = std::make_shared<Widget>();
    auto modal = std::make_shared<Widget>();
    // Showing a second popup replaces the first one and detaches it, so at most one popup is open
    // at a time.
    scene.show(p1, false, true, {0, 0}, true);
    scene.show(p2, false, true, {0, 0}, true);
    ASSERT_EQ(scene.overlays.size(), 1u);
    EXPECT_EQ(scene.overlays[0].widget, p2);
    EXPECT_EQ(p1->scene, nullptr);
    // A modal is pushed above the popup rather than replacing it, which leaves the popup at index
    // 0.
    scene.show(modal, true, false, {0, 0}, false);
    ASSERT_EQ(scene.overlays.size(), 2u);
    EXPECT_EQ(scene.overlays[0].widget, p2);
}

TEST_F(SceneTest, ClosingAModalRestoresFocusOnlyIfItHadIt) {
    auto button = add({10, 10, 100, 36}, true);
    frame();
    scene.focus(button);
    auto modal = std::make_shared<Panel>();
    auto inside = modal->emplace<Recorder>("inside", true);
    scene.show(modal, true, false, {-1, -1}, false);
    EXPECT_EQ(scene.focus(), inside);
    scene.close(modal.get());
    EXPECT_EQ(scene.focus(), button);

    auto other = add({200, 10, 100, 36}, true);
    auto dialog = std::make_shared<Panel>();
    dialog->emplace<Recorder>("x", true);
    // The dialog takes focus, but focus then moves out to other before close, so closing leaves
    // other focused because the dialog no longer held it.
    scene.show(dialog, false, false, {-1, -1}, false);
    scene.focus(other);
    scene.close(dialog.get());
    EXPECT_EQ(scene.focus(), other);

    // A previous focus that can no longer take focus is not restored.
    scene.focus(button);
    scene.show(modal, true, false, {-1, -1}, false);
    // Once disabled, button no longer qualifies for focus, so closing the modal leaves no focus at
    // all.
    button->enabled = false;
    scene.close(modal.get());
    EXPECT_EQ(scene.focus(), nullptr);
}

TEST_F(SceneTest, NoticesStackAndExpire) {
    now = 10;
    frame();
    auto first = std::make_shared<Notification>();
    auto second = std::make_shared<Notification>();
    // first is shown for 0.5 s and expires at 10.5; second asks for 0 s, yet it is recorded as
    // expiring at 10.1.
    first->show(scene, 0.5);
    scene.notify(second, 0);
    // A null notice is ignored, so only two notices are stacked.
    scene.notify(nullptr, 1);
    ASSERT_EQ(scene.notices.size(), 2u);
    // At 800 wide, a 360-wide notice sits 16 from the right edge (800 - 360 - 16 = 424) and 16
    // from the top.
    EXPECT_EQ(first->frame.x, 424);
    EXPECT_EQ(first->frame.y, 16);
    EXPECT_EQ(first->frame.w, 360);
    EXPECT_EQ(first->frame.h, 84);
    // The second notice stacks below the first: 16 + 84 + 10 = 110.
    EXPECT_EQ(second->frame.y, 110);
    EXPECT_DOUBLE_EQ(scene.notices[1].expires, 10.1);
    // At the same time of 10 nothing has expired yet, not even the notice due at 10.1.
    frame();
    EXPECT_EQ(scene.notices.size(), 2u);
    EXPECT_EQ(first->scene, &scene);
    // At 11 both notices are past due; they are removed and detached from the scene.
    now = 11;
    frame();
    EXPECT_TRUE(scene.notices.empty());
    EXPECT_EQ(first->scene, nullptr);
}

TEST_F(SceneTest, NoticesFitNarrowViewports) {
    struct Case {
        float width;
        Rect expected;
    };
    // At 392 wide, 392 - 360 - 16 = 16 still fits the full width. At 200 wide, the width shrinks
    // to 200 - 32 = 168 at x 16. At 20 wide, the width reaches 0 and the notice still lies within
    // the viewport.
    const Case cases[] = {
        {800, {424, 16, 360, 84}},
        {392, {16, 16, 360, 84}},
        {200, {16, 16, 168, 84}},
        {20, {4, 16, 0, 84}},
    };
    for (const Case& c : cases) {
        Scene s;
        Canvas cv;
        cv.begin(c.width, 300, s.theme);
        s.frame(cv, {}, 0);
        auto n = std::make_shared<Notification>();
        s.notify(n, 1);
        EXPECT_EQ(n->frame.x, c.expected.x) << c.width;
        EXPECT_EQ(n->frame.w, c.expected.w) << c.width;
        EXPECT_GE(n->frame.x, 0);
        EXPECT_LE(n->frame.x + n->frame.w, c.width);
        // A second frame at time 0.5 lays out with the notice present and must not throw.
        cv.begin(c.width, 300, s.theme);
        EXPECT_NO_THROW(s.frame(cv, {}, 0.5));
    }
    // Before the first frame the viewport is 1 x 1: the notice must not break the next frame.
    Scene early;
    early.notify(std::make_shared<Notification>(), 5);
    Canvas cv;
    cv.begin(800, 600, early.theme);
    EXPECT_NO_THROW(early.frame(cv, {}, 0));
}

TEST_F(SceneTest, TooltipAfterRestAndNeverOverOverlays) {
    auto tipped = add({700, 500, 100, 100});
    tipped->tooltip = "hint";
    Input rest;
    rest.pointer = {790, 590};
    // The pointer rests over tipped from time 1.0: there is no tooltip at 1.55 but there is one at
    // 1.61, so the rest delay lies between 0.55 and 0.61 s.
    now = 1.0;
    frame(rest);
    const auto tooltip_in = [&] { return scene.painted_classes.count("Tooltip") > 0; };
    now = 1.55;
    frame(rest);
    EXPECT_FALSE(tooltip_in());
    now = 1.61;
    frame(rest);
    EXPECT_TRUE(tooltip_in());
    // The last two commands are the backdrop and the tooltip's glass at the clamped spot.
    ASSERT_GE(canvas.commands.size(), 2u);
    const Command& glass = canvas.commands.back();
    EXPECT_EQ(canvas.commands[canvas.commands.size() - 2][slot::kind], command_kind::backdrop);
    EXPECT_EQ(glass[slot::x], 540);
    EXPECT_EQ(glass[slot::y], 562);

    const std::size_t without_overlay = canvas.commands.size();
    // Once any overlay is open, resting over tipped paints no tooltip, so no glass command appears
    // anywhere in the frame.
    scene.show(std::make_shared<Widget>(), false, false, {0, 0}, true);
    now = 5;
    frame(rest);
    EXPECT_EQ(scene.overlays.size(), 1u);
    for (const Command& c : canvas.commands)
        EXPECT_NE(c[slot::kind], command_kind::glass);
    (void)without_overlay;
}

TEST_F(SceneTest, ModalPaintsVeilThenBackdropThenItself) {
    add({0, 0, 50, 50});
    auto modal = std::make_shared<Panel>();
    modal->frame = {0, 0, 200, 100};
    frame();
    scene.show(modal, true, false, {-1, -1}, false);
    frame();
    const auto& cs = canvas.commands;
    // veil starts at size() so that a missing veil fails the assertion below.
    std::size_t veil = cs.size();
    for (std::size_t i = 0; i < cs.size(); ++i) {
        // The veil is the full-width rounded rect drawn with the alpha matched here, and its index
        // anchors the checks that follow.
        if (cs[i][slot::kind] == command_kind::rounded_rect && cs[i][slot::w] == 800 &&
            std::lround(cs[i][slot::alpha] * 255) == 0x68) {
            veil = i;
            break;
        }
    }
    ASSERT_LT(veil + 2, cs.size());
    EXPECT_EQ(cs[veil][slot::h], 600);
    EXPECT_EQ(cs[veil][slot::red], 0);
    EXPECT_EQ(cs[veil + 1][slot::kind], command_kind::backdrop);
    EXPECT_EQ(cs[veil + 2][slot::kind], command_kind::glass);
    // Veil, backdrop and glass come in that order, and the 200-wide modal is centred at (800 -
    // 200) / 2 = 300.
    EXPECT_EQ(cs[veil + 2][slot::x], 300);
}

TEST_F(SceneTest, HandlerExceptionsPropagateAndLeaveTheTreeConsistent) {
    auto a = add({0, 0, 50, 50});
    a->hook = [](Event& e) {
        if (e.kind == Kind::press) throw std::runtime_error("boom");
    };
    // The exception escapes press; afterwards the scene has let go of the canvas, and a is still
    // attached to the root.
    EXPECT_THROW(press({10, 10}), std::runtime_error);
    EXPECT_EQ(scene.canvas, nullptr);
    EXPECT_EQ(a->parent, scene.root().get());
    a->hook = nullptr;
    // Once the hook is removed, the next release is delivered to a as usual.
    release({10, 10});
    EXPECT_EQ(a->count(Kind::release), 1);
}

TEST_F(SceneTest, HiddenFocusIsDroppedAtTheNextFrame) {
    auto a = add({0, 0, 50, 50}, true);
    frame();
    scene.focus(a);
    // Hiding does not drop focus at once; the next frame notices it and sends focus_out.
    a->visible = false;
    frame();
    EXPECT_EQ(scene.focus(), nullptr);
    EXPECT_EQ(a->count(Kind::focus_out), 1);
}

TEST_F(SceneTest, FindSearchesTreeThenOverlays) {
    auto a = add({0, 0, 50, 50});
    a->id = "x";
    a->visible = false;
    auto overlay = std::make_shared<Widget>();
    overlay->id = "y";
    frame();
    scene.show(overlay, false, false, {0, 0}, true);
    // The tree is searched even when the match is hidden, overlays are searched after the tree,
    // and an unknown id yields null.
    EXPECT_EQ(scene.find("x"), a);
    EXPECT_EQ(scene.find("y"), overlay);
    EXPECT_EQ(scene.find("z"), nullptr);
}

TEST_F(SceneTest, ViewportFromNaNAndTiny) {
    // A NaN width and a height below 1 both become 1.
    scene.layout(std::nanf(""), 0.5f);
    EXPECT_EQ(scene.viewport.x, 1);
    EXPECT_EQ(scene.viewport.y, 1);
}

// A container whose children can be switched off, like a collapsed section.
class Foldable : public Widget {
  public:
    using Widget::Widget;
    bool open = true;
    // Returning false hides every child of this widget from traversal and reachability, while the
    // widget itself stays in place.
    bool children_active() const override { return open; }
};

// The per-frame check that drops an unreachable focus must agree with the Tab order on
// every combination of hidden, disabled, folded and overlay-confined ancestors.
TEST(SceneFocusCheck, DroppedExactlyWhenOutsideTheTabOrder) {
    // A linear congruential generator with a fixed seed makes every round reproducible; the shift
    // keeps the upper bits, which vary more than the low ones.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 16;
    };
    int kept = 0, dropped = 0;
    for (int round = 0; round < 300; ++round) {
        Scene scene;
        std::vector<std::shared_ptr<Widget>> all;
        // The root and two detached Foldable overlays each get a full binary tree three levels
        // deep: 2 + 4 + 8 = 14 widgets per top, 42 in all.
        std::vector<std::shared_ptr<Widget>> tops{scene.root()};
        for (int o = 0; o < 2; ++o) {
            auto overlay = std::make_shared<Foldable>();
            tops.push_back(overlay);
        }
        for (const auto& top : tops) {
            std::vector<std::shared_ptr<Widget>> level{top};
            for (int depth = 0; depth < 3; ++depth) {
                std::vector<std::shared_ptr<Widget>> made;
                for (const auto& parent : level) {
                    for (int k = 0; k < 2; ++k) {
                        auto w = parent->emplace<Foldable>();
                        // Each flag is random: focusable two thirds of the time, visible and
                        // enabled four fifths of the time, and open three quarters of the time.
                        w->focusable = next() % 3 != 0;
                        w->visible = next() % 5 != 0;
                        w->enabled = next() % 5 != 0;
                        w->open = next() % 4 != 0;
                        made.push_back(w);
                        all.push_back(w);
                    }
                }
                level = made;
            }
        }
        // Layout runs before show so that the viewport is set when the overlays are placed.
        scene.layout(800, 600);
        for (std::size_t o = 1; o < tops.size(); ++o) {
            const unsigned mode = next() % 4;  // plain, modal, confining popup, keep-focus popup
            scene.show(tops[o], mode == 1, mode >= 2, {0, 0}, true);
            // keep_focus is overwritten after show so that only mode 3 keeps focus below its
            // overlay.
            scene.overlays.back().keep_focus = mode == 3;
        }
        auto candidate = all[next() % all.size()];
        // Only the candidate itself is forced to qualify; its ancestors, its overlay and any
        // confinement stay random, so focus() accepts it even when it may be unreachable.
        candidate->visible = candidate->enabled = candidate->focusable = true;
        scene.focus(candidate);
        ASSERT_EQ(scene.focus(), candidate);
        Canvas canvas;
        canvas.begin(800, 600, scene.theme);
        // The frame runs the per-frame check, and the candidate must keep focus exactly when it
        // appears in the Tab order computed afterwards.
        scene.frame(canvas, {}, 1);
        const auto after = scene.focus_order();
        const bool reachable = std::find(after.begin(), after.end(), candidate) != after.end();
        EXPECT_EQ(scene.focus() == candidate, reachable) << "round " << round;
        (reachable ? kept : dropped)++;
    }
    EXPECT_GT(kept, 20);  // both outcomes are exercised
    EXPECT_GT(dropped, 20);
}

TEST(SceneLifetime, DestructionDetachesEveryWidget) {
    auto child = std::make_shared<Widget>();
    auto overlay = std::make_shared<Widget>();
    {
        // The scene is destroyed at the end of this block while the test still owns child and
        // overlay, so their scene pointers must be cleared.
        Scene scene;
        scene.root()->add(child);
        scene.layout(100, 100);
        scene.show(overlay, false, false, {0, 0}, true);
        EXPECT_EQ(child->scene, &scene);
    }
    EXPECT_EQ(child->scene, nullptr);
    EXPECT_EQ(overlay->scene, nullptr);
}

// A canvas that never saw Canvas::begin has no size, theme or clip: the frame is refused
// before it touches the scene.
TEST(SceneFrame, RefusesACanvasNeverBegun) {
    Scene scene;
    Canvas canvas;
    Input input;
    input.pointer = {10, 10};
    // The refusal leaves time, canvas, input and the command list untouched, and pointer.x keeps
    // its unset value of -1.
    expect_throw_message<std::logic_error>([&] { scene.frame(canvas, input, 5); },
                                           "Scene::frame requires Canvas::begin()");
    EXPECT_EQ(scene.time, 0);
    EXPECT_EQ(scene.canvas, nullptr);
    EXPECT_EQ(scene.input.pointer.x, -1);
    EXPECT_TRUE(canvas.commands.empty());

    canvas.begin(800, 600, scene.theme);
    // The same call succeeds once begin has given the canvas a size and a theme.
    EXPECT_NO_THROW(scene.frame(canvas, input, 5));
}

}  // namespace
