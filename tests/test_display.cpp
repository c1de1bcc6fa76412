// Display widgets: defaults, pass-through hit testing, painting, the breadcrumb's clicks
// and keys, and the scene's notices and hover tooltip built from these classes.
#include <cstdint>
#include <functional>
#include <limits>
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

// Text width without a measuring renderer: 0.6 of the size per code point.
float estimated_width(std::size_t code_points, float size) {
    // Example: two code points at size 12 give 12 * 2 * 0.6 = 14.4 px.
    return size * static_cast<float>(code_points) * 0.6f;
}

// A scene driven through real frames on an 800 by 600 canvas, recording the texts drawn.
class DisplayScene : public ::testing::Test, public SceneDriver, public TextRecorder {
  protected:
    // Hooking the recorder to the fixture itself makes every frame's text calls land in texts.
    DisplayScene() { recorder = this; }
};

// ---------------------------------------------------------------------------------------
// Construction

TEST(DisplayDefaults, KindsNamesTextsFramesAndTransparency) {
    struct Row {
        // A factory per row gives each check a freshly built widget.
        std::function<std::shared_ptr<Widget>()> make;
        ControlKind kind;
        const char* name;
        const char* text;
        Rect frame;
        bool transparent;
    };
    const Row rows[] = {
        {[] { return std::make_shared<Label>(); },
         ControlKind::Label,
         "Label",
         "",
         {0, 0, 160, 36},
         true},
        {[] { return std::make_shared<Badge>(); },
         ControlKind::Badge,
         "Badge",
         "3",
         {0, 0, 46, 28},
         true},
        {[] { return std::make_shared<Callout>(); },
         ControlKind::Callout,
         "Callout",
         "提示",
         {0, 0, 340, 84},
         true},
        {[] { return std::make_shared<Notification>(); },
         ControlKind::Notification,
         "Notification",
         "通知",
         {0, 0, 340, 84},
         true},
        {[] { return std::make_shared<Tooltip>(); },
         ControlKind::Tooltip,
         "Tooltip",
         "Tooltip",
         {0, 0, 260, 34},
         true},
        {[] { return std::make_shared<Avatar>(); },
         ControlKind::Avatar,
         "Avatar",
         "VU",
         {0, 0, 56, 56},
         true},
        {[] { return std::make_shared<Separator>(); },
         ControlKind::Separator,
         "Separator",
         "",
         {0, 0, 300, 1},
         true},
        {[] { return std::make_shared<Separator>(true); },
         ControlKind::Separator,
         "Separator",
         "",
         {0, 0, 1, 100},
         true},
        {[] { return std::make_shared<StatusBar>(); },
         ControlKind::StatusBar,
         "StatusBar",
         "Ready",
         {0, 0, 400, 32},
         true},
        {[] { return std::make_shared<Breadcrumb>(); },
         ControlKind::Breadcrumb,
         "Breadcrumb",
         "",
         {0, 0, 400, 36},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto w = row.make();
        expect_control(*w, row.kind, row.name, row.text, row.frame);
        EXPECT_EQ(w->transparent, row.transparent);
        // Transparency and focus go together: every transparent widget is unfocusable, and the
        // breadcrumb, the only opaque one here, is focusable.
        EXPECT_EQ(w->focusable, !row.transparent);
    }
}

TEST(DisplayDefaults, ClassFields) {
    // Label's color 0 stands for the theme colour chosen at paint time (see the colour cases
    // below).
    const Label label("x");
    EXPECT_EQ(label.size, 14);
    EXPECT_EQ(label.weight, 400);
    EXPECT_EQ(label.color, 0u);
    EXPECT_EQ(Badge().size, 12);
    EXPECT_EQ(Callout().body, "操作已完成");
    EXPECT_EQ(Notification().body, "操作已完成");
    EXPECT_EQ(Callout("T", "B").body, "B");
    EXPECT_EQ(Avatar().color, 0u);
    EXPECT_TRUE(Separator(true).vertical);
    EXPECT_EQ(StatusBar().right_text, "");
    EXPECT_EQ(StatusBar("l", "r").right_text, "r");
    const Breadcrumb crumb;
    EXPECT_EQ(crumb.items, (std::vector<std::string>{"Home", "Project"}));
    // positions stays empty until the first paint records the item boundaries.
    EXPECT_TRUE(crumb.positions.empty());
    EXPECT_EQ(crumb.current, 0);
    EXPECT_FALSE(crumb.on_navigate);
}

// ---------------------------------------------------------------------------------------
// Pass-through

TEST_F(DisplayScene, ClickThroughALabelReachesTheButtonBelow) {
    // The label is added after the button with the same frame, so it is on top; being transparent,
    // it passes the click on.
    auto button = scene.root()->emplace<Button>("Under");
    button->frame = {0, 0, 200, 50};
    auto label = scene.root()->emplace<Label>("Over");
    label->frame = {0, 0, 200, 50};
    int activations = 0;
    button->on_activate = [&](Widget&) { ++activations; };
    click({100, 25});
    EXPECT_EQ(activations, 1);
    // The click both activates the button and moves the focus to it.
    EXPECT_EQ(scene.focus(), button);
}

TEST_F(DisplayScene, EveryDisplayWidgetButTheBreadcrumbLetsThePointerThrough) {
    const std::function<std::shared_ptr<Widget>()> makers[] = {
        [] { return std::make_shared<Label>("l"); },
        [] { return std::make_shared<Badge>(); },
        [] { return std::make_shared<Callout>(); },
        [] { return std::make_shared<Notification>(); },
        [] { return std::make_shared<Tooltip>(); },
        [] { return std::make_shared<Avatar>(); },
        [] { return std::make_shared<Separator>(); },
        [] { return std::make_shared<StatusBar>(); },
        [] { return std::make_shared<Breadcrumb>(); },
    };
    for (const auto& make : makers) {
        // The root is cleared for each maker so that exactly one button and one widget over it are
        // present.
        scene.root()->clear();
        auto button = scene.root()->emplace<Button>();
        button->frame = {0, 0, 400, 100};
        auto over = make();
        SCOPED_TRACE(over->class_name());
        // Only the position is reset; each widget keeps its default size, which still covers the
        // point (0.5, 0.5) inside the 400 by 100 button.
        over->frame.x = over->frame.y = 0;
        scene.root()->add(over);
        // A frame runs first so that both widgets have bounds before the hit test.
        idle();
        const auto target = scene.pointer_target({0.5f, 0.5f});
        // A transparent widget must yield the button beneath it, and the breadcrumb must be hit
        // itself.
        EXPECT_EQ(target, over->transparent ? std::shared_ptr<Widget>(button) : over);
    }
}

// ---------------------------------------------------------------------------------------
// Painting

TEST_F(DisplayScene, LabelColourFollowsEnabledUnlessSet) {
    const Theme& t = scene.theme;
    struct Case {
        Color color;
        bool enabled;
        Color drawn;
    };
    // A zero colour follows enabled through the theme, while any set colour is drawn unchanged
    // whatever enabled is.
    const Case cases[] = {
        {0, true, t.text},
        {0, false, t.text_disabled},
        {0xFF112233, true, 0xFF112233},
        {0xFF112233, false, 0xFF112233},
    };
    auto label = scene.root()->emplace<Label>("Name");
    label->frame = {10, 20, 160, 36};
    label->weight = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enabled);
        label->color = c.color;
        label->enabled = c.enabled;
        idle();
        // texts holds only the latest frame's calls, so each pass sees just the label's one text.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].colour, c.drawn);
        EXPECT_FLOAT_EQ(texts[0].at.x, 10);
        // The text is centred vertically: 20 + (36 - 14) / 2 = 31.
        EXPECT_FLOAT_EQ(texts[0].at.y, 20 + (36 - 14.0f) / 2);
        EXPECT_EQ(texts[0].size, 14);
        EXPECT_EQ(texts[0].weight, 700);
    }
    // A label paints text only, no shapes.
    EXPECT_TRUE(shapes().empty());
}

TEST_F(DisplayScene, BadgeIsAnAccentPill) {
    const Theme& t = scene.theme;
    auto badge = scene.root()->emplace<Badge>("12");
    badge->frame = {100, 10, 46, 28};
    idle();
    const auto s = shapes();
    ASSERT_EQ(s.size(), 1u);
    // The radius of 14 is half of the height of 28, which makes the ends round.
    expect_shape(s[0], command_kind::rounded_rect, {100, 10, 46, 28}, t.accent, 14);
    const TextCall* text = find_text("12");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->colour, t.text_on_accent);
    EXPECT_EQ(text->size, 12);
    EXPECT_EQ(text->weight, 600);
    // Centred horizontally: 100 + (46 - 14.4) / 2 = 115.8.
    EXPECT_FLOAT_EQ(text->at.x, 100 + (46 - estimated_width(2, 12)) / 2);
}

TEST_F(DisplayScene, CalloutPaintsGlassStripeTitleAndBody) {
    const Theme& t = scene.theme;
    auto callout = scene.root()->emplace<Callout>("Saved", "All files written");
    callout->frame = {10, 10, 340, 84};
    idle();
    auto s = shapes();
    ASSERT_EQ(s.size(), 2u);
    // The glass panel is painted first, then the stripe on top of it.
    EXPECT_EQ(static_cast<int>(s[0][slot::kind]), command_kind::glass);
    EXPECT_FLOAT_EQ(s[0][slot::radius], 12);
    // The stripe sits 12 px right of and 14 px below the frame corner at (10, 10), and its height
    // is 84 - 28 = 56.
    expect_shape(s[1], command_kind::rounded_rect, {22, 24, 3, 56}, t.focus, 1.5f);
    const TextCall* title = find_text("Saved");
    const TextCall* body = find_text("All files written");
    ASSERT_TRUE(title && body);
    // The title starts at (10 + 25, 10 + 17); the body is 26 px below it, smaller and in the
    // disabled colour.
    EXPECT_FLOAT_EQ(title->at.x, 35);
    EXPECT_FLOAT_EQ(title->at.y, 27);
    EXPECT_EQ(title->weight, 600);
    EXPECT_EQ(title->colour, t.text);
    EXPECT_FLOAT_EQ(body->at.y, 53);
    EXPECT_EQ(body->size, 12);
    EXPECT_EQ(body->colour, t.text_disabled);

    // Shorter than the stripe's margins: an empty stripe, not an invalid rectangle that
    // would abandon the frame.
    callout->frame.h = 20;
    EXPECT_NO_THROW(idle());
    s = shapes();
    ASSERT_EQ(s.size(), 2u);
    // At h = 20 the stripe height would be 20 - 28 = -8, so it is clamped to 0.
    EXPECT_EQ(s[1][slot::h], 0);
}

TEST(AvatarInitials, FirstTwoWholeCodePoints) {
    struct Case {
        const char* name;
        const char* initials;
    };
    const Case cases[] = {
        {"Blue Team", "Bl"},
        {"X", "X"},
        {"", ""},
        {"\xC3\xA9mile", "\xC3\xA9m"},                                         // é is two bytes
        {"\xE6\x9D\x8E\xE5\x9B\x9B\xE5\x85\xAD", "\xE6\x9D\x8E\xE5\x9B\x9B"},  // 李四六
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x81!", "\xF0\x9F\x98\x80\xF0\x9F\x98\x81"},
        {"a\xE6\x9D", "a\xE6\x9D"},  // truncated sequence: taken as it is, never overrun
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Avatar(c.name).initials(), c.initials);
    }
}

TEST_F(DisplayScene, AvatarPaintsDiscAndInitials) {
    const Theme& t = scene.theme;
    auto round = scene.root()->emplace<Avatar>("Blue Team");
    round->frame = {0, 0, 56, 56};
    auto wide = scene.root()->emplace<Avatar>("Q");
    wide->frame = {100, 0, 80, 40};
    wide->color = 0xFF3366CC;
    idle();
    const auto s = shapes();
    ASSERT_EQ(s.size(), 2u);
    // A zero colour paints the theme accent; each disc's radius is half its shorter side, 56 / 2 =
    // 28 and 40 / 2 = 20.
    expect_shape(s[0], command_kind::rounded_rect, {0, 0, 56, 56}, t.accent, 28);
    expect_shape(s[1], command_kind::rounded_rect, {100, 0, 80, 40}, 0xFF3366CC, 20);
    const TextCall* initials = find_text("Bl");
    ASSERT_NE(initials, nullptr);
    EXPECT_EQ(initials->size, 18);
    EXPECT_EQ(initials->weight, 600);
    EXPECT_EQ(initials->colour, t.text_on_accent);
}

TEST_F(DisplayScene, SeparatorAndStatusBarPaint) {
    const Theme& t = scene.theme;
    // A vertical separator's default frame is (0, 0, 1, 100); only x is moved.
    auto line = scene.root()->emplace<Separator>(true);
    line->frame.x = 500;
    auto bar = scene.root()->emplace<StatusBar>("Ready", "abc");
    bar->frame.y = 200;
    idle();
    const auto s = shapes();
    ASSERT_EQ(s.size(), 2u);
    expect_shape(s[0], command_kind::rounded_rect, {500, 0, 1, 100}, t.separator, 0);
    // The status bar keeps its default 400 by 32 size, moved down to y = 200.
    expect_shape(s[1], command_kind::rounded_rect, {0, 200, 400, 32}, t.track, 5);
    const TextCall* left = find_text("Ready");
    const TextCall* right = find_text("abc");
    ASSERT_TRUE(left && right);
    EXPECT_FLOAT_EQ(left->at.x, 10);
    // Both texts are centred on the bar's height: 200 + 9 = 209.
    EXPECT_FLOAT_EQ(left->at.y, 209);
    EXPECT_EQ(left->colour, t.text_disabled);
    // The right text ends 10 px before the bar's right edge: 400 - 21.6 - 10 = 368.4.
    EXPECT_FLOAT_EQ(right->at.x, 400 - estimated_width(3, 12) - 10);
    EXPECT_FLOAT_EQ(right->at.y, 209);

    // Wider than the bar: still starts at the left margin.
    bar->right_text = std::string(60, 'w');
    idle();
    EXPECT_FLOAT_EQ(find_text(bar->right_text)->at.x, 10);
}

// ---------------------------------------------------------------------------------------
// Breadcrumb

class BreadcrumbScene : public DisplayScene {
  protected:
    std::shared_ptr<Breadcrumb> crumb;
    std::vector<int> navigated;
    int changes = 0;
    // "Home" spans 20 .. 83.6 (its "/" included), "Project" 83.6 .. 160.4.
    const float home_end = 20 + estimated_width(4, 14) + 18 + 12;
    // "Project" is last, so no separator room: 83.6 + 58.8 + 18 = 160.4.
    const float project_end = home_end + estimated_width(7, 14) + 18;

    void SetUp() override {
        DisplayScene::SetUp();
        crumb = scene.root()->emplace<Breadcrumb>();
        crumb->frame = {20, 40, 400, 36};
        // Both callbacks only record, so each case can tell navigation from change reports.
        crumb->on_navigate = [this](int i) { navigated.push_back(i); };
        crumb->on_change = [this](Widget&) { ++changes; };
    }
};

TEST_F(BreadcrumbScene, PaintRecordsBoundariesAndDrawsThePath) {
    const Theme& t = scene.theme;
    idle();
    // positions holds the start plus one end per item, so two items give three entries.
    ASSERT_EQ(crumb->positions.size(), 3u);
    EXPECT_FLOAT_EQ(crumb->positions[0], 20);
    EXPECT_FLOAT_EQ(crumb->positions[1], home_end);
    EXPECT_FLOAT_EQ(crumb->positions[2], project_end);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "Home");
    EXPECT_EQ(texts[0].colour, t.text_disabled);
    // The path is centred vertically: 40 + (36 - 14) / 2 = 51.
    EXPECT_FLOAT_EQ(texts[0].at.y, 51);
    EXPECT_EQ(texts[1].text, "/");
    // The "/" is drawn 22 px before the end of "Home", at 61.6.
    EXPECT_FLOAT_EQ(texts[1].at.x, home_end - 12 - 10);
    EXPECT_EQ(texts[2].text, "Project");
    // Only the last item gets the full text colour; "Home" is drawn disabled even though current
    // is 0.
    EXPECT_EQ(texts[2].colour, t.text);
    EXPECT_FLOAT_EQ(texts[2].at.x, home_end);

    // Repainting does not accumulate boundaries.
    crumb->items = {"Only"};
    idle();
    EXPECT_EQ(crumb->positions.size(), 2u);
    // A single item is the last one: no separator after it, and no room kept for one.
    EXPECT_EQ(painted_texts(), std::vector<std::string>{"Only"});
    EXPECT_EQ(texts[0].colour, t.text);
    // With one item the end is 20 + 33.6 + 18 = 71.6, with no 12 added for a separator.
    EXPECT_FLOAT_EQ(crumb->positions[1], 20 + estimated_width(4, 14) + 18);

    // An empty path draws nothing and keeps only its start.
    crumb->items.clear();
    idle();
    EXPECT_TRUE(texts.empty());
    // With no items, positions keeps only the starting x.
    EXPECT_EQ(crumb->positions, std::vector<float>{20});
}

TEST_F(BreadcrumbScene, ReleaseOverAnItemNavigates) {
    idle();
    struct Case {
        float x;
        int navigated;  // -1: nothing
    };
    const Case cases[] = {
        {home_end + 1, 1},     {20, 0},
        {home_end - 2, 0},                // the separator belongs to the item before it
        {project_end + 5, -1}, {10, -1},  // outside the bounds
    };
    // A release counts only between positions[0] = 20 and the last boundary at 160.4; 165.4 lies
    // in the widget but past every item.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        navigated.clear();
        changes = 0;
        // current is set to 5 first, which no item has, so a change by navigation is plain to see.
        crumb->current = 5;
        click({c.x, 50});
        if (c.navigated < 0) {
            EXPECT_TRUE(navigated.empty());
            EXPECT_EQ(changes, 0);
            EXPECT_EQ(crumb->current, 5);
        } else {
            EXPECT_EQ(navigated, std::vector<int>{c.navigated});
            EXPECT_EQ(changes, 1);
            EXPECT_EQ(crumb->current, c.navigated);
        }
    }
}

TEST_F(BreadcrumbScene, KeysMoveWithinTheItemsAndEnterNavigates) {
    click({home_end + 1, 50});  // focuses the breadcrumb, current 1
    ASSERT_EQ(scene.focus(), crumb);
    navigated.clear();
    changes = 0;
    struct Step {
        int key;
        int current;
    };
    const Step steps[] = {
        {keys::right, 1}, {keys::left, 0}, {keys::left, 0}, {keys::right, 1}, {keys::up, 1},
    };
    for (const Step& s : steps) {
        key(s.key);
        EXPECT_EQ(crumb->current, s.current) << s.key;
    }
    EXPECT_TRUE(navigated.empty());
    key(keys::enter);
    EXPECT_EQ(navigated, std::vector<int>{1});
    EXPECT_EQ(changes, 0) << "keys never report a change";
}

TEST(Breadcrumb, NavigatesOnlyToItemsThatExist) {
    Breadcrumb crumb({"a", "b", "c"});
    std::vector<int> navigated;
    crumb.on_navigate = [&](int i) { navigated.push_back(i); };
    crumb.bounds = {0, 0, 400, 36};
    Event release = pointer_event(Event::Kind::release, {5, 10});
    // Without a paint there are no boundaries, so the release hits nothing and is left unhandled.
    crumb.event(release);  // never painted: no boundaries yet
    EXPECT_FALSE(release.handled);

    // Boundaries from a paint of three items, then the path shrinks before the next paint.
    crumb.positions = {0, 50, 100, 150};
    crumb.items = {"a"};
    release.position = {120, 10};
    crumb.event(release);
    EXPECT_FALSE(release.handled);
    EXPECT_TRUE(navigated.empty());

    Event enter = key_event(keys::enter);
    crumb.current = 2;
    // A current of 2 is out of range for one item, so Enter first clamps it to 0 and navigates
    // there.
    crumb.event(enter);
    EXPECT_EQ(navigated, std::vector<int>{0});
    EXPECT_EQ(crumb.current, 0);

    struct Case {
        std::int32_t current;
        int key;
        std::int32_t after;
    };
    // The extreme values must not overflow when stepped: every one ends clamped to the only index,
    // 0, and the key counts as handled.
    const Case cases[] = {
        {std::numeric_limits<std::int32_t>::max(), keys::right, 0},
        {std::numeric_limits<std::int32_t>::min(), keys::left, 0},
        {-3, keys::right, 0},
    };
    for (const Case& c : cases) {
        crumb.current = c.current;
        Event e = key_event(c.key);
        crumb.event(e);
        EXPECT_EQ(crumb.current, c.after);
        EXPECT_TRUE(e.handled);
    }

    crumb.items.clear();
    enter.handled = false;
    crumb.event(enter);
    // The earlier single navigation is still the only one.
    EXPECT_FALSE(enter.handled) << "an empty path ignores keys";
    EXPECT_EQ(navigated.size(), 1u);
}

// Navigating usually rebuilds the page, breadcrumb included: the breadcrumb must outlive
// its own on_navigate and finish reporting on a live object.
TEST(Breadcrumb, NavigationMayDropTheLastOwner) {
    // Both triggers pick item 0: the release at x = 5 falls in the span 0 .. 50, and Enter uses
    // current, which is 0.
    const Event triggers[] = {pointer_event(Event::Kind::release, {5, 10}), key_event(keys::enter)};
    for (const Event& trigger : triggers) {
        SCOPED_TRACE(static_cast<int>(trigger.kind));
        const auto holder = std::make_shared<Panel>();
        Breadcrumb* crumb = nullptr;
        std::weak_ptr<Widget> weak;
        {
            const auto made = holder->emplace<Breadcrumb>();
            made->bounds = {0, 0, 400, 36};
            made->positions = {0, 50, 100};
            crumb = made.get();
            // When this scope ends, holder holds the only strong reference to the breadcrumb.
            weak = made;
        }
        std::vector<int> navigated;
        int changes = 0;
        crumb->on_navigate = [&](int i) {
            // Clearing the holder drops the last owner, yet reading items right after must still
            // find the two default items.
            holder->clear();
            navigated.push_back(i);
            EXPECT_EQ(crumb->items.size(), 2u);
        };
        crumb->on_change = [&](Widget&) { ++changes; };
        EXPECT_TRUE(send(*crumb, trigger));
        EXPECT_EQ(navigated, std::vector<int>{0});
        // Only the pointer path reports on_change; Enter navigates without it.
        EXPECT_EQ(changes, trigger.kind == Event::Kind::release ? 1 : 0);
        // The breadcrumb is freed once the event has been sent.
        EXPECT_TRUE(weak.expired());
    }
}

// ---------------------------------------------------------------------------------------
// Notices and the hover tooltip

TEST_F(DisplayScene, NotificationsStackPaintAndExpire) {
    // (-1, -1) keeps the pointer off the canvas; the last argument is the clock, here 10 s.
    idle({-1, -1}, 10);
    auto first = std::make_shared<Notification>("First", "one");
    auto second = std::make_shared<Notification>();
    first->show(scene, 0.5);
    second->show(scene, 0);  // kept for the minimum 0.1 s
    ASSERT_EQ(scene.notices.size(), 2u);
    // Notices are stacked at the top right: x = 800 - 360 - 16 = 424 with a width of 360, and the
    // second sits at 16 + 84 + 10 = 110.
    EXPECT_EQ(first->frame.x, 424);
    EXPECT_EQ(first->frame.y, 16);
    EXPECT_EQ(first->frame.w, 360);
    EXPECT_EQ(first->frame.h, 84);
    EXPECT_EQ(second->frame.x, 424);
    EXPECT_EQ(second->frame.y, 110);

    idle({-1, -1}, 10.05);
    ASSERT_EQ(scene.notices.size(), 2u);
    const auto s = shapes();
    // Each notice paints its glass and then its stripe, so the second's stripe is s[3].
    ASSERT_EQ(s.size(), 4u) << "glass and stripe of each notice";
    EXPECT_EQ(static_cast<int>(s[0][slot::kind]), command_kind::glass);
    EXPECT_EQ(s[0][slot::x], 424);
    EXPECT_EQ(s[0][slot::y], 16);
    EXPECT_EQ(s[0][slot::radius], 12);
    // The second notice's stripe: (424 + 12, 110 + 14), 56 high.
    expect_shape(s[3], command_kind::rounded_rect, {436, 124, 3, 56}, scene.theme.focus, 1.5f);
    EXPECT_NE(find_text("First"), nullptr);
    EXPECT_NE(find_text("通知"), nullptr);
    EXPECT_TRUE(scene.painted_classes.count("Notification"));

    // At 10.2 s the second notice's 0.1 s have passed, while the first lasts until 10.5 s.
    idle({-1, -1}, 10.2);
    ASSERT_EQ(scene.notices.size(), 1u);
    EXPECT_EQ(scene.notices[0].widget, first);
    idle({-1, -1}, 11);
    EXPECT_TRUE(scene.notices.empty());
    // An expired notice is detached, clearing its scene pointer.
    EXPECT_EQ(first->scene, nullptr);
}

TEST(NotificationShow, NeedsSharedOwnership) {
    Scene scene;
    Notification loose;
    // A notice on the stack has no shared owner, so show throws and adds nothing.
    EXPECT_THROW(loose.show(scene, 1), std::bad_weak_ptr);
    EXPECT_TRUE(scene.notices.empty());
    // The message says what to do, not only "bad_weak_ptr".
    expect_throw_message<std::bad_weak_ptr>(
        [&] { loose.show(scene, 1); },
        "Notification must be owned by a std::shared_ptr (create it with std::make_shared)");
    EXPECT_TRUE(scene.notices.empty());
}

TEST_F(DisplayScene, HoverTooltipAppearsAfterTheDelay) {
    auto button = scene.root()->emplace<Button>("Save");
    button->frame = {100, 100, 160, 36};
    button->tooltip = "Writes the file";
    auto corner = scene.root()->emplace<Button>("Corner");
    corner->frame = {700, 550, 100, 50};
    corner->tooltip = "corner";

    // Finds the last glass command of radius 8 that comes right after a backdrop command, which is
    // how the tooltip is recognised here.
    const auto tooltip_glass = [&]() -> const Command* {
        const Command* found = nullptr;
        // The loop starts at 1 because each step looks at the command before it.
        for (std::size_t i = 1; i < canvas.commands.size(); ++i) {
            const Command& c = canvas.commands[i];
            if (static_cast<int>(c[slot::kind]) == command_kind::glass && c[slot::radius] == 8 &&
                static_cast<int>(canvas.commands[i - 1][slot::kind]) == command_kind::backdrop)
                found = &c;
        }
        return found;
    };

    idle({150, 110}, 20);
    idle({150, 110}, 20.5);
    // 0.5 s of hovering is not enough; by 0.7 s the tooltip is drawn.
    EXPECT_EQ(tooltip_glass(), nullptr);
    EXPECT_EQ(find_text("Writes the file"), nullptr);
    idle({150, 110}, 20.7);
    const Command* glass = tooltip_glass();
    ASSERT_NE(glass, nullptr);
    // With the pointer at (150, 110) the tooltip is placed 14 px to its right and 22 px below it,
    // at its default 260 by 34 size.
    EXPECT_EQ((*glass)[slot::x], 164);
    EXPECT_EQ((*glass)[slot::y], 132);
    EXPECT_EQ((*glass)[slot::w], 260);
    EXPECT_EQ((*glass)[slot::h], 34);
    const TextCall* text = find_text("Writes the file");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->size, 12);
    EXPECT_EQ(text->colour, scene.theme.text);
    // "Writes the file" is 15 code points, 108 px at size 12, so x = 164 + (260 - 108) / 2 = 240.
    EXPECT_FLOAT_EQ(text->at.x, 164 + (260 - estimated_width(15, 12)) / 2);
    EXPECT_TRUE(scene.painted_classes.count("Tooltip"));

    // Near the corner the tooltip is pulled back inside the viewport.
    idle({790, 590}, 30);
    idle({790, 590}, 31);
    glass = tooltip_glass();
    ASSERT_NE(glass, nullptr);
    // Placed beside the pointer at (790, 590), the tooltip would pass the 800 by 600 viewport, so
    // it is pulled back to (540, 562).
    EXPECT_EQ((*glass)[slot::x], 540);
    EXPECT_EQ((*glass)[slot::y], 562);

    // None while an overlay is open.
    auto overlay = std::make_shared<Panel>();
    overlay->frame = {0, 0, 100, 100};
    // Any open overlay suppresses the hover tooltip, even though the pointer still rests on the
    // corner button.
    scene.show(overlay, false, false, {400, 300}, true);
    idle({790, 590}, 32);
    EXPECT_EQ(find_text("corner"), nullptr);
}

}  // namespace
