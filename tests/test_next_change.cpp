// Scene::next_change and the widgets' next_change: when a frame without input would paint
// something new, so that an idle frame loop can sleep until then.
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "veltrin/ui.hpp"

namespace veltrin::ui {
namespace {

using test_support::SceneDriver;

// Infinity is what next_change reports when nothing is due. The test body compares it exactly,
// because EXPECT_NEAR on two infinities fails: their difference is NaN.
constexpr double kNever = std::numeric_limits<double>::infinity();

// One parameterised case. The lambda passed to INSTANTIATE_TEST_SUITE_P turns the name into the
// generated test name, so it may hold only letters, digits and underscores.
struct NextChangeCase {
    const char* name;
    // Builds the scene and runs its frames; the driver's last frame is at `driver.now`.
    std::function<void(SceneDriver&)> build;
    // Expected Scene::next_change, given the time of the last frame.
    std::function<double(const SceneDriver&)> expected;
};

// Lets gtest print just the case name in failure output. std::function has no printer, so without
// this gtest would dump the struct's bytes.
void PrintTo(const NextChangeCase& c, std::ostream* out) {
    *out << c.name;
}

class NextChange : public ::testing::TestWithParam<NextChangeCase> {};

TEST_P(NextChange, EarliestTimedChange) {
    const NextChangeCase& c = GetParam();
    SceneDriver driver;
    // expected is called only after build, because it receives the driver whose `now` is the last
    // frame's time.
    c.build(driver);
    const double expected = c.expected(driver);
    // The infinite result is compared exactly. The 1e-9 tolerance in the other branch covers sums
    // of frame times and intervals.
    if (std::isinf(expected)) {
        EXPECT_EQ(driver.scene.next_change(), kNever);
    } else {
        EXPECT_NEAR(driver.scene.next_change(), expected, 1e-9);
    }
}

// Adds a TextField at (20, 20) and runs a frame with the pointer at (-1, -1), away from the field.
// It then focuses the field and runs a second frame at the same time, so the field is focused as
// of `at`. The cases expect the caret shown from each whole second until six tenths past it and
// hidden for the rest. Focused at 10.25 it is next due at 10.6; focused at 10.75, at 11.0.
std::shared_ptr<TextField> focused_field(SceneDriver& d, double at) {
    auto field = d.scene.root()->emplace<TextField>("hello");
    field->frame = {20, 20, 200, 36};
    d.idle({-1, -1}, at);
    d.scene.focus(field);
    d.idle({-1, -1}, at);
    return field;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NextChange,
    ::testing::Values(
        NextChangeCase{"IdleSceneNeverChanges",
                       [](SceneDriver& d) {
                           // Plain widgets with no timer or animation, so after one frame nothing
                           // is due.
                           d.scene.root()->emplace<Button>("Save");
                           d.scene.root()->emplace<Label>("Name");
                           d.scene.root()->emplace<ProgressBar>(0.3);
                           d.idle();
                       },
                       [](const SceneDriver&) { return kNever; }},
        NextChangeCase{"FocusedFieldWhileCaretShownTurnsItOffAtSixTenths",
                       [](SceneDriver& d) { focused_field(d, 10.25); },
                       [](const SceneDriver&) { return 10.6; }},
        NextChangeCase{"FocusedFieldWhileCaretHiddenShowsItAtTheNextSecond",
                       [](SceneDriver& d) { focused_field(d, 10.75); },
                       [](const SceneDriver&) { return 11.0; }},
        NextChangeCase{"ReadOnlyFieldHasNoCaret",
                       [](SceneDriver& d) { focused_field(d, 10.25)->readonly = true; },
                       [](const SceneDriver&) { return kNever; }},
        NextChangeCase{"UnfocusedFieldNeverChanges",
                       [](SceneDriver& d) {
                           focused_field(d, 10.25);
                           // Clearing the focus after the caret was shown drops its timer;
                           // next_change is read without another frame.
                           d.scene.focus(nullptr);
                       },
                       [](const SceneDriver&) { return kNever; }},
        NextChangeCase{"TurningSpinnerChangesEveryFrame",
                       [](SceneDriver& d) {
                           // A turning spinner paints differently on every frame, so the next
                           // change is due at once: next_change equals the last frame's time, 4.5.
                           d.scene.root()->emplace<SpinnerIndicator>();
                           d.idle({-1, -1}, 4.5);
                       },
                       [](const SceneDriver&) { return 4.5; }},
        NextChangeCase{"StoppedSpinnerNeverChanges",
                       [](SceneDriver& d) {
                           // speed 0 stops the spinner, which then has nothing new to paint.
                           d.scene.root()->emplace<SpinnerIndicator>()->speed = 0;
                           d.idle();
                       },
                       [](const SceneDriver&) { return kNever; }},
        NextChangeCase{"SpinnerOnAHiddenTabPageIsNotPainted",
                       [](SceneDriver& d) {
                           auto tabs = d.scene.root()->emplace<Tabs>();
                           tabs->emplace<TabPage>("One")->emplace<Label>("first");
                           tabs->emplace<TabPage>("Two")->emplace<SpinnerIndicator>();
                           // Selecting page One leaves the spinner on page Two unpainted, so it
                           // adds no due time.
                           tabs->select(0);
                           d.idle();
                       },
                       [](const SceneDriver&) { return kNever; }},
        NextChangeCase{"SpinnerInACollapsedAccordionIsNotPainted",
                       [](SceneDriver& d) {
                           auto accordion = d.scene.root()->emplace<Accordion>("More");
                           accordion->emplace<SpinnerIndicator>();
                           // Collapsing the accordion hides its spinner in the same way.
                           accordion->expanded(false);
                           d.idle();
                       },
                       [](const SceneDriver&) { return kNever; }},
        NextChangeCase{"SpinnerInAnOverlayCounts",
                       [](SceneDriver& d) {
                           auto dialog = std::make_shared<Dialog>("Busy");
                           dialog->emplace<SpinnerIndicator>();
                           // Overlays count too: the dialog's spinner makes the scene due at the
                           // frame's own time, 7.
                           dialog->open(d.scene);
                           d.idle({-1, -1}, 7);
                       },
                       [](const SceneDriver&) { return 7.0; }},
        NextChangeCase{"EarliestNoticeExpiry",
                       [](SceneDriver& d) {
                           d.idle({-1, -1}, 20);
                           // Both notices are shown after the frame at 20, for 5 and 2 seconds.
                           // The expected 22 shows their durations count from 20, not from the
                           // next frame at 21. The earlier expiry wins over 25.
                           std::make_shared<Notification>("Saved", "a")->show(d.scene, 5);
                           std::make_shared<Notification>("Sent", "b")->show(d.scene, 2);
                           d.idle({-1, -1}, 21);
                       },
                       [](const SceneDriver&) { return 22.0; }},
        NextChangeCase{"ExpiredNoticeLeavesNothingDue",
                       [](SceneDriver& d) {
                           d.idle({-1, -1}, 20);
                           std::make_shared<Notification>("Saved", "a")->show(d.scene, 2);
                           // The frame at 22 lands exactly on the expiry of the 2-second notice
                           // shown at 20; after it, nothing is due.
                           d.idle({-1, -1}, 22);
                       },
                       [](const SceneDriver&) { return kNever; }},
        NextChangeCase{"TooltipDueAfterTheDelay",
                       [](SceneDriver& d) {
                           auto b = d.scene.root()->emplace<Button>("Save");
                           b->tooltip = "Writes the file";
                           // The pointer rests on the button from 3 and is still there at 3.2, so
                           // the tooltip is still pending. It is expected at 3.601, timed from the
                           // hover's start at 3 rather than from the frame at 3.2.
                           d.idle({40, 18}, 3);
                           d.idle({40, 18}, 3.2);
                       },
                       [](const SceneDriver&) { return 3.601; }},
        NextChangeCase{"TooltipAlreadyShownIsNotDueAgain",
                       [](SceneDriver& d) {
                           auto b = d.scene.root()->emplace<Button>("Save");
                           b->tooltip = "Writes the file";
                           d.idle({40, 18}, 3);
                           // By the frame at 4 the tooltip's time has passed and it is shown, so
                           // no further change is due.
                           d.idle({40, 18}, 4);
                       },
                       [](const SceneDriver&) { return kNever; }},
        NextChangeCase{"NoTooltipWhileAnOverlayIsOpen",
                       [](SceneDriver& d) {
                           auto b = d.scene.root()->emplace<Button>("Save");
                           // The pointer at (40, 518) lies inside the moved button, yet with the
                           // dialog open no tooltip is scheduled.
                           b->frame = {0, 500, 160, 36};
                           b->tooltip = "Writes the file";
                           std::make_shared<Dialog>("Other")->open(d.scene);
                           d.idle({40, 518}, 3);
                       },
                       [](const SceneDriver&) { return kNever; }},
        NextChangeCase{"HoverWithoutTooltipNeverChanges",
                       [](SceneDriver& d) {
                           d.scene.root()->emplace<Button>("Save");
                           // Hovering a button that has no tooltip text schedules nothing.
                           d.idle({40, 18}, 3);
                       },
                       [](const SceneDriver&) { return kNever; }},
        NextChangeCase{"EarliestOfCaretAndNotice",
                       [](SceneDriver& d) {
                           focused_field(d, 30.1);
                           // The caret, focused at 30.1, would turn off at 30.6. The 0.2-second
                           // notice shown at that point expires at 30.3, which is earlier and is
                           // the one reported.
                           std::make_shared<Notification>("Saved", "a")->show(d.scene, 0.2);
                           d.idle({-1, -1}, 30.2);
                       },
                       [](const SceneDriver&) { return 30.3; }}),
    [](const ::testing::TestParamInfo<NextChangeCase>& info) { return info.param.name; });

// The caret's edges are real: a frame just before the reported time paints what the last
// frame painted, and a frame at it paints something else.
TEST(NextChangeCaret, FrameAtTheReportedTimePaintsDifferently) {
    SceneDriver driver;
    focused_field(driver, 5.2);
    // Runs a frame at `time` and copies the commands it drew.
    const auto paint_at = [&](double time) {
        driver.idle({-1, -1}, time);
        return driver.canvas.commands;
    };
    // Two lists count as equal when they have the same length and the same bytes; memcmp compares
    // whole Command objects.
    const auto same = [](const std::vector<Command>& a, const std::vector<Command>& b) {
        return a.size() == b.size() &&
               std::memcmp(a.data(), b.data(), a.size() * sizeof(Command)) == 0;
    };
    // Starting at 5.2, each pass paints at the current time, reads the due time and then paints at
    // it. That moves `now` to the due time, so the next pass checks the following edge: 5.6, 6.0,
    // 6.6 and 7.0.
    for (int edge = 0; edge < 4; ++edge) {
        const std::vector<Command> before = paint_at(driver.now);
        const double due = driver.scene.next_change();
        ASSERT_GT(due, driver.now);
        // A frame 0.01 before the due time must paint exactly what the last frame painted; the
        // frame at the due time must paint something else.
        EXPECT_TRUE(same(before, paint_at(due - 0.01))) << "edge " << edge;
        EXPECT_FALSE(same(before, paint_at(due))) << "edge " << edge;
    }
}

TEST(NextChangeFileBrowser, PendingListingIsPolledUntilItArrives) {
    SceneDriver driver;
    // The browser lists the system temporary directory. Opening it in the scene starts the
    // listing, which `pending` holds while it is outstanding.
    auto browser = std::make_shared<FileBrowser>(false, std::filesystem::temp_directory_path());
    browser->open(driver.scene);
    driver.scene.focus(nullptr);  // the path field's caret would be due first
    driver.idle({-1, -1}, 2);
    // The listing runs on its own thread: until a frame picks it up, a loop looks every
    // kListingPoll seconds; afterwards nothing is due (the query field is not focused).
    for (int i = 0; i < 400 && browser->pending.valid(); ++i) {
        // At most 400 passes of a 5 ms sleep bound the wait to about two seconds. While the
        // listing is outstanding, next_change must be exactly one poll interval after the last
        // frame.
        if (browser->pending.valid()) {
            EXPECT_DOUBLE_EQ(driver.scene.next_change(), driver.now + FileBrowser::kListingPoll);
        }
        // The sleep gives the listing thread real time to work. The frame 0.005 later in scene
        // time is the one that may collect the result.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        driver.idle({-1, -1}, driver.now + 0.005);
    }
    // If the listing has not arrived within the bound, the test stops here rather than checking
    // the idle state.
    ASSERT_FALSE(browser->pending.valid());
    // With the listing collected and no field focused, nothing else is due.
    EXPECT_EQ(driver.scene.next_change(), kNever);
}

}  // namespace
}  // namespace veltrin::ui
