// Pickers: the Date and Time value types, colour conversion and parsing, and the date, time
// and colour pickers with their popups.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veltrin/ui/buttons.hpp"
#include "veltrin/ui/canvas.hpp"
#include "veltrin/ui/display.hpp"
#include "veltrin/ui/inputs.hpp"
#include "veltrin/ui/pickers.hpp"
#include "veltrin/ui/range.hpp"
#include "veltrin/ui/scene.hpp"
#include "veltrin/ui/text_field.hpp"

#include "test_support.hpp"

namespace {

using namespace veltrin::ui;
using namespace veltrin::ui::test_support;

// Unpadded year-month-day for failure messages. Unlike Date::string it works on invalid dates,
// which several cases print.
std::string show(const Date& d) {
    return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
}

// Days since 0001-01-01, by a different method than the toolkit's (era arithmetic over a
// March-based year), to check add_days and weekday against.
std::int64_t serial(int y, int m, int d) {
    // Moves January and February to the end of the previous year, so a leap day is the last day of
    // its year and needs no special case. For example, 2024-02-29 counts as day 365 of year 2023.
    y -= m <= 2;
    // Years here are never negative (year 1 in January becomes 0), so integer division splits them
    // into whole 400-year eras.
    const std::int64_t era = y / 400;
    const std::int64_t yoe = y - era * 400;
    // Day of the year counted from 1 March. The month index runs from 0 for March to 11 for
    // February, and (153 * index + 2) / 5 sums the 31- and 30-day months before it. April gives
    // (153 + 2) / 5 = 31.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // Adds one leap day every 4 years of the era minus one every 100. The 400-year leap day falls
    // at the very end of an era and is covered by the era length 146097.
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Trace for 0001-01-01: y becomes 0, the era is 0 and the day of year is (1530 + 2) / 5 + 0 =
    // 306, so the serial is 0.
    return era * 146097 + doe - 306;  // 0000-03-01 is day 0 of the era; 0001-01-01 is 306
}

// ---------------------------------------------------------------------------------------------
// Date
// ---------------------------------------------------------------------------------------------

TEST(Date, GregorianLeapRule) {
    struct Case {
        int year;
        bool leap;
    };
    // A year divisible by 4 is leap, except whole centuries, which are leap only when divisible by
    // 400. Years 4 and 1 check the low end.
    for (const Case& c : {Case{2000, true},
                          {1900, false},
                          {2024, true},
                          {2023, false},
                          {2400, true},
                          {2100, false},
                          {4, true},
                          {1, false}}) {
        EXPECT_EQ(Date::leap(c.year), c.leap) << c.year;
    }
}

TEST(Date, Validity) {
    struct Case {
        Date date;
        bool valid;
    };
    // Years run from 1 to 9999, months from 1 to 12, and days up to the month's length; zero and
    // negative parts are all refused.
    const Case cases[] = {
        {{2024, 2, 29}, true},  {{2023, 2, 29}, false}, {{1, 1, 1}, true},
        {{9999, 12, 31}, true}, {{0, 1, 1}, false},     {{10000, 1, 1}, false},
        {{2024, 0, 1}, false},  {{2024, 13, 1}, false}, {{2024, 1, 0}, false},
        {{2024, 1, 32}, false}, {{2024, 4, 31}, false}, {{2024, 4, 30}, true},
        {{-5, 1, 1}, false},    {{2024, -1, 1}, false}, {{2024, 1, -1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.date.valid(), c.valid) << show(c.date);
}

TEST(Date, DaysInMonthRejectsYearOrMonthOutOfRange) {
    EXPECT_EQ(Date::days_in_month(2024, 2), 29);
    EXPECT_EQ(Date::days_in_month(2100, 2), 28);
    EXPECT_EQ(Date::days_in_month(2023, 12), 31);
    struct Case {
        int year, month;
    };
    // A year out of range and a month out of range are both refused with an invalid_argument whose
    // expected message is 'Date month'.
    for (const Case& c : {Case{0, 1}, {10000, 1}, {2024, 0}, {2024, 13}}) {
        expect_throw_message<std::invalid_argument>([&] { Date::days_in_month(c.year, c.month); },
                                                    "Date month");
    }
}

TEST(Date, AddDaysAcrossMonthYearAndLeapDays) {
    struct Case {
        Date from;
        int days;
        Date to;
    };
    // The cases cross month ends, year ends and 29 February in both directions. 3652058 days is
    // the distance from the first supported day, 0001-01-01, to the last, 9999-12-31, so both
    // extremes are reached exactly.
    const Case cases[] = {
        {{2024, 2, 28}, 1, {2024, 2, 29}},     {{2024, 3, 1}, -1, {2024, 2, 29}},
        {{2023, 2, 28}, 1, {2023, 3, 1}},      {{2023, 3, 1}, -1, {2023, 2, 28}},
        {{2024, 2, 29}, 365, {2025, 2, 28}},   {{2024, 2, 29}, -366, {2023, 2, 28}},
        {{2023, 12, 31}, 1, {2024, 1, 1}},     {{2024, 1, 1}, -1, {2023, 12, 31}},
        {{2024, 1, 31}, 29, {2024, 2, 29}},    {{2024, 1, 31}, 30, {2024, 3, 1}},
        {{2026, 10, 5}, 0, {2026, 10, 5}},     {{1, 1, 1}, 3652058, {9999, 12, 31}},
        {{9999, 12, 31}, -3652058, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.from.add_days(c.days), c.to) << show(c.from) << " + " << c.days;
    }
}

TEST(Date, AddDaysAgreesWithAnIndependentDayCount) {
    const Date starts[] = {{2024, 2, 29}, {1900, 2, 28}, {1, 1, 1}, {5000, 7, 15}};
    // Offsets of four years (1461), a century without its 400-year leap day (36524) and a full
    // 400-year cycle (146097), plus one larger jump, so every leap rule is crossed.
    const int offsets[] = {1, -1, 59, -59, 1461, -1461, 36524, -36524, 146097, 1000000};
    for (const Date& start : starts) {
        for (int n : offsets) {
            Date moved;
            try {
                moved = start.add_days(n);
            } catch (const std::out_of_range&) {
                continue;  // leaves the supported years; checked separately
            }
            EXPECT_TRUE(moved.valid());
            // The toolkit's result must sit exactly n days from the start by the independent
            // count.
            EXPECT_EQ(serial(moved.year, moved.month, moved.day),
                      serial(start.year, start.month, start.day) + n)
                << show(start) << " + " << n;
            // Moving back by the same offset must return the starting date.
            EXPECT_EQ(moved.add_days(-n), start) << show(start) << " + " << n;
        }
    }
}

TEST(Date, AddDaysRejectsBadDatesHugeOffsetsAndYearsOutOfRange) {
    // Offsets beyond 3660000 in either direction, and the most negative int, are refused as bad
    // arguments with 'Date offset'.
    for (int n : {3660001, -3660001, std::numeric_limits<int>::min()}) {
        expect_throw_message<std::invalid_argument>(
            [&] {
                Date{2024, 1, 1}.add_days(n);
            },
            "Date offset");
    }
    expect_throw_message<std::invalid_argument>(
        [] {
            // An invalid start date is reported with the same 'Date offset' error, not a separate
            // date error.
            Date{2023, 2, 29}.add_days(1);
        },
        "Date offset");
    // The largest accepted offset spans more than the supported years: it fails on the year.
    expect_throw_message<std::out_of_range>(
        [] {
            Date{5000, 1, 1}.add_days(-3660000);
        },
        "Date year");
    // One day past either end of the supported range fails on the year.
    expect_throw_message<std::out_of_range>([] { Date{9999, 12, 31}.add_days(1); }, "Date year");
    expect_throw_message<std::out_of_range>([] { Date{1, 1, 1}.add_days(-1); }, "Date year");
    expect_throw_message<std::out_of_range>(
        [] {
            // 3660000 is itself an accepted offset, but it carries 2024 far past 9999.
            Date{2024, 1, 1}.add_days(3660000);
        },
        "Date year");
}

TEST(Date, WeekdayCountsFromMonday) {
    struct Case {
        Date date;
        int weekday;
    };
    // 0 is Monday and 6 is Sunday. Since 0001-01-01 is a Monday and has serial 0, the serial count
    // modulo 7 gives the weekday, as the next loop checks.
    const Case cases[] = {
        {{2026, 10, 5}, 0}, {{1, 1, 1}, 0},      {{2024, 2, 29}, 3},
        {{2000, 1, 1}, 5},  {{2023, 12, 31}, 6}, {{9999, 12, 31}, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.date.weekday(), c.weekday) << show(c.date);
    for (const Date& d : {Date{2024, 2, 1}, Date{1900, 3, 1}, Date{7777, 8, 9}}) {
        EXPECT_EQ(d.weekday(), serial(d.year, d.month, d.day) % 7) << show(d);
    }
    // Asking for the weekday of an invalid date throws instead of returning a number.
    expect_throw_message<std::invalid_argument>([] { Date{2023, 2, 29}.weekday(); }, "Date");
}

TEST(Date, StringIsZeroPaddedAndRefusesInvalidDates) {
    EXPECT_EQ(Date({2024, 2, 29}).string(), "2024-02-29");
    EXPECT_EQ(Date({1, 1, 1}).string(), "0001-01-01");
    EXPECT_EQ(Date({9999, 12, 31}).string(), "9999-12-31");
    // A default Date is expected to be invalid, so like 29 February 2023 and year 10000 it cannot
    // be formatted.
    for (const Date& bad : {Date{2023, 2, 29}, Date{}, Date{10000, 1, 1}}) {
        expect_throw_message<std::invalid_argument>([&] { (void)bad.string(); }, "Date");
    }
}

// ---------------------------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------------------------

TEST(Time, ValidityAndString) {
    struct Case {
        Time time;
        const char* text;  // null: invalid
    };
    // Hours run from 0 to 23, minutes and seconds from 0 to 59. A 60th second is refused, and each
    // part is padded to two digits.
    const Case cases[] = {
        {{23, 59, 58}, "23:59:58"}, {{0, 0, 0}, "00:00:00"}, {{9, 5, 7}, "09:05:07"},
        {{24, 0, 0}, nullptr},      {{0, 60, 0}, nullptr},   {{0, 0, 60}, nullptr},
        {{-1, 0, 0}, nullptr},      {{0, -1, 0}, nullptr},   {{0, 0, -1}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.time.hour) + ":" + std::to_string(c.time.minute) + ":" +
                     std::to_string(c.time.second));
        EXPECT_EQ(c.time.valid(), c.text != nullptr);
        if (c.text != nullptr) {
            EXPECT_EQ(c.time.string(), c.text);
        } else {
            expect_throw_message<std::invalid_argument>([&] { (void)c.time.string(); }, "Time");
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Colour conversion and parsing
// ---------------------------------------------------------------------------------------------

TEST(ColorPicker, FromHsvCoversEverySectorAndRoundsHalvesUp) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float h, s, v, a;
        Color expected;
    };
    // Hue is a fraction of a turn, one sixth per sector, and colours are 0xAARRGGBB. Channels are
    // scaled to 255 and rounded half up: alpha 0.5 gives 127.5, stored as 0x80, and the grey-cyan
    // case gives 0.25 × 255 = 63.75, stored as 0x40, for red. All-NaN input gives transparent
    // black.
    const Case cases[] = {
        {0, 1, 1, 0.5f, 0x80FF0000},      // alpha 127.5 rounds up
        {1.0f / 6, 1, 1, 1, 0xFFFFFF00},  // yellow
        {1.0f / 3, 1, 1, 1, 0xFF00FF00},  // green
        {0.5f, 1, 1, 1, 0xFF00FFFF},      // cyan
        {2.0f / 3, 1, 1, 1, 0xFF0000FF},  // blue
        {5.0f / 6, 1, 1, 1, 0xFFFF00FF},  // magenta
        {1, 1, 1, 1, 0xFFFF0000},         // a full turn is red again
        {0.5f, 0.5f, 0.5f, 1, 0xFF408080},
        {0.25f, 0, 1, 1, 0xFFFFFFFF},  // no saturation: grey scale
        {0.25f, 1, 0, 1, 0xFF000000},
        {nan, nan, nan, nan, 0x00000000},
        {-1, 2, inf, -inf, 0x00FF0000},  // clamped to 0, 1, 1, 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorPicker::from_hsv(c.h, c.s, c.v, c.a), c.expected)
            << c.h << " " << c.s << " " << c.v << " " << c.a;
    }
}

TEST(ColorPicker, ParseHexReadsSixOrEightDigits) {
    struct Case {
        const char* text;
        Color expected;
    };
    // A leading '#' is optional and digits are case-insensitive. Six digits get full alpha 0xFF;
    // eight are read as AARRGGBB.
    for (const Case& c : {Case{"#00FF00", 0xFF00FF00},
                          {"#80224466", 0x80224466},
                          {"00ff00", 0xFF00FF00},
                          {"aBcDeF", 0xFFABCDEF},
                          {"#00000000", 0x00000000},
                          {"FFFFFFFF", 0xFFFFFFFF}}) {
        EXPECT_EQ(ColorPicker::parse_hex(c.text), c.expected) << c.text;
    }
}

TEST(ColorPicker, ParseHexErrors) {
    // Length is checked after dropping one leading '#', so '##123456' leaves seven characters and
    // is a length error.
    const char* wrong_length[] = {"", "#", "#12345", "#1234567", "123456789", "##123456"};
    for (const char* text : wrong_length) {
        expect_throw_message<std::invalid_argument>([&] { ColorPicker::parse_hex(text); },
                                                    "Use #RRGGBB or #AARRGGBB");
    }
    // These have a valid length but a bad character. '##12345' keeps its second '#', '+12345' and
    // '0x1234' are not bare digits, and the last ends in a non-ASCII byte.
    const char* not_hex[] = {"#GGGGGG", "##12345", "+12345", "0x1234", "#12 456", "12345\xC3"};
    for (const char* text : not_hex) {
        expect_throw_message<std::invalid_argument>([&] { ColorPicker::parse_hex(text); },
                                                    "Invalid hex color");
    }
}

TEST(ColorPicker, ColorAndHsvReportOnlyChanges) {
    ColorPicker picker;
    EXPECT_EQ(picker.color(), 0xFF77B7FFu);
    EXPECT_EQ(picker.text, "颜色");
    int changes = 0;
    picker.on_change = [&](Widget&) { ++changes; };
    // Setting the colour the picker already has does not call on_change.
    picker.color(0xFF77B7FF);
    EXPECT_EQ(changes, 0);
    picker.hsv(0, 1, 1, 0.5f);
    EXPECT_EQ(picker.color(), 0x80FF0000u);
    // Repeating the same HSV values yields the same colour, so only the first of the two hsv calls
    // counts.
    picker.hsv(0, 1, 1, 0.5f);
    EXPECT_EQ(changes, 1);
}

// ---------------------------------------------------------------------------------------------
// Default constructions (what the control registry makes, and the two popups)
// ---------------------------------------------------------------------------------------------

TEST(PickerDefaults, PickersAndPopups) {
    // ColorPicker and DatePicker keep a Button's default frame, read here from a fresh Button.
    const Rect button_frame = Button().frame;
    const ColorPicker color;
    expect_control(color, ControlKind::ColorPicker, "ColorPicker", "颜色", button_frame);
    EXPECT_EQ(color.color(), 0xFF77B7FFu);
    EXPECT_TRUE(color.focusable);

    const DatePicker date;
    expect_control(date, ControlKind::DatePicker, "DatePicker", "2026-10-05", button_frame);
    EXPECT_EQ(date.date, (Date{2026, 10, 5}));

    const TimePicker time;
    expect_control(time, ControlKind::TimePicker, "TimePicker", "", {0, 0, 330, 36});
    EXPECT_FALSE(time.glass);
    EXPECT_EQ(time.inset, 0);
    // The children are the hours, minutes and seconds spinners in that order. They start at
    // 12:30:00 and show no decimals.
    ASSERT_EQ(time.children.size(), 3u);
    struct Spin {
        // Holds a reference to the picker's own shared_ptr member, so the identity check against
        // children compares the picker's pointers.
        const std::shared_ptr<Spinner>& spinner;
        double number, maximum;
    };
    int i = 0;
    for (const Spin& s :
         {Spin{time.hours, 12, 23}, Spin{time.minutes, 30, 59}, Spin{time.seconds, 0, 59}}) {
        SCOPED_TRACE(i);
        ASSERT_NE(s.spinner, nullptr);
        EXPECT_EQ(time.children[static_cast<std::size_t>(i++)], s.spinner);
        EXPECT_EQ(s.spinner->current, s.number);
        EXPECT_EQ(s.spinner->minimum, 0);
        EXPECT_EQ(s.spinner->maximum, s.maximum);
        EXPECT_EQ(s.spinner->decimals(), 0);
    }

    const ColorPopup popup;
    expect_control(popup, ControlKind::Panel, "Panel", "", {0, 0, 310, 340});
    // Hue 0, saturation 0 and brightness 1 describe opaque white before any colour is loaded.
    EXPECT_EQ(popup.hue, 0);
    EXPECT_EQ(popup.saturation, 0);
    EXPECT_EQ(popup.brightness, 1);
    EXPECT_EQ(popup.alpha, 1);
    EXPECT_FALSE(popup.dragging);
    const std::vector<std::shared_ptr<Widget>> children{popup.hue_slider, popup.alpha_slider,
                                                        popup.hex_field, popup.status};
    EXPECT_EQ(popup.children, children);
    EXPECT_EQ(popup.hue_slider->value(), 0);
    EXPECT_EQ(popup.alpha_slider->value(), 1);
    EXPECT_EQ(popup.hex_field->text, "");
    EXPECT_EQ(popup.status->text, "HSV · Alpha · #AARRGGBB");
    EXPECT_EQ(popup.status->size, 11);

    const Calendar calendar;
    expect_control(calendar, ControlKind::Panel, "Panel", "", {0, 0, 308, 308});
    EXPECT_TRUE(calendar.focusable);
    // The view holds day 1 of the month it shows; the cursor is the date that keys move.
    EXPECT_EQ(calendar.view.day, 1);
    EXPECT_TRUE(calendar.view.valid() && calendar.cursor.valid());
}

// ---------------------------------------------------------------------------------------------
// Pickers in a scene
// ---------------------------------------------------------------------------------------------

// Every frame at time 1.
class PickerScene : public ::testing::Test, public SceneDriver {
  protected:
    PickerScene() { step = 0; }

    template <class T>
    std::shared_ptr<T> add(Rect at) {
        auto widget = std::make_shared<T>();
        widget->frame = at;
        scene.root()->add(widget);
        frame();
        return widget;
    }
};

TEST_F(PickerScene, DatePickerValueUpdatesLabelAndRefusesInvalidDays) {
    auto picker = add<DatePicker>({10, 10, 160, 36});
    EXPECT_EQ(picker->text, "2026-10-05");
    int changes = 0;
    picker->on_change = [&](Widget&) { ++changes; };
    // value() updates both the date and the button text. Setting the same date again does not call
    // on_change.
    picker->value({2024, 2, 29});
    EXPECT_EQ(picker->text, "2024-02-29");
    EXPECT_EQ(picker->date.string(), "2024-02-29");
    picker->value({2024, 2, 29});
    EXPECT_EQ(changes, 1);
    // An invalid date throws and leaves the date, the text and the change count as they were.
    expect_throw_message<std::invalid_argument>([&] { picker->value({2023, 2, 29}); }, "Date");
    EXPECT_EQ(picker->date, (Date{2024, 2, 29}));
    EXPECT_EQ(picker->text, "2024-02-29");
    EXPECT_EQ(changes, 1);
}

TEST_F(PickerScene, DatePickerOpensACalendarPopupOnTheDate) {
    auto picker = add<DatePicker>({10, 10, 160, 36});
    picker->value({2024, 2, 29});
    Event key = key_event(keys::enter);
    // Enter on the picker opens a popup calendar that is not modal.
    picker->event(key);
    EXPECT_TRUE(key.handled);
    auto calendar = top_overlay<Calendar>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(scene.overlays.back().popup);
    EXPECT_FALSE(scene.overlays.back().modal);
    // The calendar shows the date's month, with the view on its 1st, and the cursor on the date
    // itself. It is placed at the picker's left edge, 4 px below its bottom (10 + 36).
    EXPECT_EQ(calendar->view, (Date{2024, 2, 1}));
    EXPECT_EQ(calendar->cursor, (Date{2024, 2, 29}));
    EXPECT_FLOAT_EQ(calendar->frame.x, 10);
    EXPECT_FLOAT_EQ(calendar->frame.y, 10 + 36 + 4);
    EXPECT_EQ(scene.focus(), calendar);  // the popup takes the focus
    frame();                             // and paints
}

TEST_F(PickerScene, CalendarKeysMoveTheCursorAcrossMonthsAndYears) {
    auto picker = add<DatePicker>({10, 10, 160, 36});
    picker->value({2026, 12, 31});
    picker->open_calendar();
    auto calendar = top_overlay<Calendar>();
    ASSERT_NE(calendar, nullptr);
    struct Step {
        int key;
        Date cursor, view;
    };
    // Starting from 2026-12-31, right and left move one day and down and up move seven, each
    // carrying the view to the cursor's month across the year end. Page down and page up move only
    // the view by a month and leave the cursor where it is.
    const Step steps[] = {
        {keys::right, {2027, 1, 1}, {2027, 1, 1}},
        {keys::left, {2026, 12, 31}, {2026, 12, 1}},
        {keys::down, {2027, 1, 7}, {2027, 1, 1}},
        {keys::up, {2026, 12, 31}, {2026, 12, 1}},
        {keys::page_down, {2026, 12, 31}, {2027, 1, 1}},
        {keys::page_up, {2026, 12, 31}, {2026, 12, 1}},
        {keys::page_up, {2026, 12, 31}, {2026, 11, 1}},
    };
    for (const Step& s : steps) {
        Event e = key_event(s.key);
        calendar->event(e);
        EXPECT_TRUE(e.handled) << s.key;
        EXPECT_EQ(calendar->cursor, s.cursor) << s.key;
        EXPECT_EQ(calendar->view, s.view) << s.key;
    }
    // Keys the calendar does not use are left unhandled.
    Event other = key_event('A');
    calendar->event(other);
    EXPECT_FALSE(other.handled);

    // Enter writes the cursor date back to the picker and closes the popup.
    Event enter = key_event(keys::enter);
    calendar->event(enter);
    EXPECT_EQ(picker->date, (Date{2026, 12, 31}));
    EXPECT_TRUE(scene.overlays.empty());
}

TEST_F(PickerScene, CalendarIgnoresMovesBeyondTheSupportedYears) {
    auto picker = add<DatePicker>({10, 10, 160, 36});
    picker->value({9999, 12, 31});
    picker->open_calendar();
    auto calendar = top_overlay<Calendar>();
    // At 9999-12-31 the forward moves are consumed but change nothing, because they would leave
    // the supported years.
    for (int code : {keys::right, keys::down, keys::page_down}) {
        Event e = key_event(code);
        calendar->event(e);
        EXPECT_TRUE(e.handled);
        EXPECT_EQ(calendar->cursor, (Date{9999, 12, 31}));
        EXPECT_EQ(calendar->view, (Date{9999, 12, 1}));
    }
    // Starting from 0001-01-03, two lefts reach the 1st; the third left, up and page up are
    // ignored at the lower end.
    calendar->cursor = {1, 1, 3};
    calendar->view = {1, 1, 1};
    for (int code : {keys::left, keys::left, keys::left, keys::up, keys::page_up}) {
        Event e = key_event(code);
        calendar->event(e);
    }
    EXPECT_EQ(calendar->cursor, (Date{1, 1, 1}));
    EXPECT_EQ(calendar->view, (Date{1, 1, 1}));
}

TEST_F(PickerScene, CalendarReleaseOnADayPicksItAndOtherAreasDoNot) {
    auto picker = add<DatePicker>({10, 10, 160, 36});  // 2026-10: the 1st is a Thursday
    int changes = 0;
    picker->on_change = [&](Widget&) { ++changes; };
    picker->open_calendar();
    auto calendar = top_overlay<Calendar>();
    ASSERT_NE(calendar, nullptr);
    const Rect b = calendar->bounds;
    // Centre of a grid cell. The grid starts 14 px in and 78 px down, with 40 px columns and 34 px
    // rows, and +20 and +15 land mid-cell. October 2026 begins at cell 3, so cell(2, 3), index 2 ×
    // 7 + 3 = 17, is day 17 − 3 + 1 = 15.
    const auto cell = [&](int row, int column) {
        return Vec2{b.x + 14 + 40 * static_cast<float>(column) + 20,
                    b.y + 78 + 34 * static_cast<float>(row) + 15};
    };
    const Vec2 misses[] = {
        cell(0, 0),             // before the 1st
        cell(4, 6),             // after the 31st (row 4 ends with the 1st of November)
        cell(6, 0),             // below the grid
        {b.x + 100, b.y + 60},  // weekday row
        {b.x + 150, b.y + 20},  // the title
        {b.x + 14 + 40 * 7 + 5, cell(2, 0).y},  // right of the grid
    };
    // Releases away from any day are still consumed, but they pick nothing and leave the view and
    // the overlay alone.
    for (const Vec2& at : misses) {
        Event e = pointer_event(Event::Kind::release, at);
        calendar->event(e);
        EXPECT_TRUE(e.handled);
    }
    EXPECT_EQ(calendar->view, (Date{2026, 10, 1}));
    EXPECT_EQ(changes, 0);
    ASSERT_EQ(scene.overlays.size(), 1u);

    // The arrows in the title row page the view forward and back by a month.
    Event next = pointer_event(Event::Kind::release, {b.x + 280, b.y + 20});  // "›"
    calendar->event(next);
    EXPECT_EQ(calendar->view, (Date{2026, 11, 1}));
    Event previous = pointer_event(Event::Kind::release, {b.x + 20, b.y + 20});  // "‹"
    calendar->event(previous);
    EXPECT_EQ(calendar->view, (Date{2026, 10, 1}));

    Event pick = pointer_event(Event::Kind::release, cell(2, 3));  // cell 17: the 15th
    calendar->event(pick);
    // Picking a day sets the picker's date and text, calls on_change once and closes the popup.
    EXPECT_EQ(picker->date, (Date{2026, 10, 15}));
    EXPECT_EQ(picker->text, "2026-10-15");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(scene.overlays.empty());
}

TEST_F(PickerScene, CalendarOutlivingItsPickerStillCloses) {
    auto picker = add<DatePicker>({10, 10, 160, 36});
    picker->open_calendar();
    auto calendar = top_overlay<Calendar>();
    // The picker is removed and released before Enter, and the calendar must still close without
    // it.
    scene.root()->remove(picker);
    picker.reset();
    Event enter = key_event(keys::enter);
    calendar->event(enter);
    EXPECT_TRUE(scene.overlays.empty());
}

TEST_F(PickerScene, TimePickerIsThreeSpinnersWithTheirRanges) {
    auto picker = add<TimePicker>({0, 0, 330, 36});
    EXPECT_EQ(picker->value(), (Time{12, 30, 0}));
    ASSERT_EQ(picker->children.size(), 3u);
    // Three equal widths share 330 px minus two 6 px gaps: (330 − 12) / 3 = 106 each, placed at x
    // 0, 112 and 224.
    const float w = (330 - 12) / 3.0f;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(picker->children[i]->frame.x, static_cast<float>(i) * (w + 6));
        EXPECT_FLOAT_EQ(picker->children[i]->frame.w, w);
        EXPECT_FLOAT_EQ(picker->children[i]->frame.h, 36);
    }
    EXPECT_EQ(picker->hours->text, "12");  // no decimals

    int changes = 0;
    picker->on_change = [&](Widget&) { ++changes; };
    // All three parts differ from 12:30:00, so each spinner reports once and on_change runs three
    // times.
    picker->value({23, 59, 58});
    EXPECT_EQ(picker->value().string(), "23:59:58");
    EXPECT_EQ(changes, 3);

    Event up = key_event(keys::up);  // the spinners stop at their maximum
    picker->hours->event(up);
    picker->minutes->event(up);
    EXPECT_EQ(picker->value(), (Time{23, 59, 58}));

    // Invalid times throw and leave the spinners unchanged.
    expect_throw_message<std::invalid_argument>([&] { picker->value({24, 0, 0}); }, "Time");
    expect_throw_message<std::invalid_argument>([&] { picker->value({0, -1, 0}); }, "Time");
    EXPECT_EQ(picker->value(), (Time{23, 59, 58}));
}

TEST(TimePicker, SpinnerOutlivingItsPickerReportsNowhere) {
    std::shared_ptr<Spinner> kept;
    {
        // Only the hours spinner outlives the picker. Changing it afterwards must not reach the
        // destroyed picker's on_change, which would record a failure.
        auto picker = std::make_shared<TimePicker>();
        picker->on_change = [](Widget&) { ADD_FAILURE() << "a destroyed picker reported"; };
        kept = picker->hours;
    }
    kept->number(5);
    EXPECT_DOUBLE_EQ(kept->current, 5);
}

TEST_F(PickerScene, ColorPopupOpensOnTheColourWithoutWritingItBack) {
    auto picker = add<ColorPicker>({10, 10, 160, 36});
    picker->color(0x80224466);
    int changes = 0;
    picker->on_change = [&](Widget&) { ++changes; };
    Event key = key_event(keys::space);
    // Space opens the colour popup. Its hex field takes the focus and shows the colour in
    // eight-digit form.
    picker->event(key);
    EXPECT_TRUE(key.handled);

    auto popup = top_overlay<ColorPopup>();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(scene.overlays.back().popup);
    EXPECT_EQ(scene.focus(), popup->hex_field);
    EXPECT_EQ(popup->hex_field->text, "#80224466");
    // The alpha byte 0x80 = 128 is loaded as 128 / 255, and both sliders show the loaded values.
    EXPECT_NEAR(popup->alpha, 128 / 255.0f, 1e-6);
    EXPECT_NEAR(popup->alpha_slider->value(), popup->alpha, 1e-6);
    EXPECT_NEAR(popup->hue_slider->value(), popup->hue, 1e-6);
    EXPECT_EQ(popup->status->text, "HSV · Alpha · #AARRGGBB");
    // Opening reads the colour but writes nothing back: on_change is not called and the colour is
    // unchanged.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(picker->color(), 0x80224466u);
    frame();  // paints the plane and the marker
}

TEST_F(PickerScene, ColorPopupHexFieldAppliesOrReportsTheFormatError) {
    auto picker = add<ColorPicker>({10, 10, 160, 36});
    picker->open_popup();
    auto popup = top_overlay<ColorPopup>();
    ASSERT_NE(popup, nullptr);

    // Text that fails to parse changes only the status line; the picker keeps its default colour.
    popup->hex_field->value("#GG0000");
    popup->hex_field->submit();
    EXPECT_EQ(popup->status->text, "格式错误：#RRGGBB / #AARRGGBB");
    EXPECT_EQ(picker->color(), 0xFF77B7FFu);

    // Valid text is applied with full alpha and written back to the field as #AARRGGBB. It also
    // moves the hue slider to green, one third of a turn.
    popup->hex_field->value("00FF00");
    popup->hex_field->submit();
    EXPECT_EQ(popup->status->text, "颜色已更新");
    EXPECT_EQ(picker->color(), 0xFF00FF00u);
    EXPECT_EQ(popup->hex_field->text, "#FF00FF00");
    EXPECT_NEAR(popup->hue_slider->value(), 1.0 / 3, 1e-6);
}

TEST_F(PickerScene, ColorPopupSlidersAndPlaneDriveThePicker) {
    auto picker = add<ColorPicker>({10, 10, 160, 36});
    picker->color(0xFFFF0000);
    picker->open_popup();
    auto popup = top_overlay<ColorPopup>();
    ASSERT_NE(popup, nullptr);

    // Each slider change goes straight to the picker: hue 2/3 turns the red picker blue, and alpha
    // 0.5 rounds to 0x80.
    popup->hue_slider->value(2.0 / 3);
    EXPECT_EQ(picker->color(), 0xFF0000FFu);
    popup->alpha_slider->value(0.5);
    EXPECT_EQ(picker->color(), 0x800000FFu);
    EXPECT_EQ(popup->hex_field->text, "#800000FF");

    const Rect plane = popup->plane();
    struct Drag {
        Event::Kind kind;
        Vec2 at;
        float saturation, brightness;
    };
    // Across the plane, saturation grows left to right and brightness bottom to top, so a press at
    // half width and a quarter height gives 0.5 and 0.75. While the drag lasts, moves far outside
    // are clamped to the edges, 0 and 1.
    const Drag drags[] = {
        {Event::Kind::press, {plane.x + plane.w / 2, plane.y + plane.h / 4}, 0.5f, 0.75f},
        {Event::Kind::move, {plane.x - 500, plane.y + plane.h + 500}, 0, 0},
        {Event::Kind::move, {plane.x + 5000, plane.y - 5000}, 1, 1},
    };
    for (const Drag& d : drags) {
        Event e;
        e.kind = d.kind;
        e.position = d.at;
        popup->event(e);
        EXPECT_TRUE(e.handled);
        EXPECT_FLOAT_EQ(popup->saturation, d.saturation);
        EXPECT_FLOAT_EQ(popup->brightness, d.brightness);
    }
    EXPECT_EQ(picker->color(), 0x800000FFu);  // full saturation and value again

    // Release ends the drag; after it, moves are left unhandled and do not change saturation.
    Event up = pointer_event(Event::Kind::release, {});
    popup->event(up);
    EXPECT_FALSE(popup->dragging);
    Event move = pointer_event(Event::Kind::move, {plane.x, plane.y});
    popup->event(move);
    EXPECT_FALSE(move.handled);  // no drag in progress
    EXPECT_FLOAT_EQ(popup->saturation, 1);

    // A press outside the plane does not start a drag.
    Event outside = pointer_event(Event::Kind::press, {plane.x, plane.y + plane.h + 1});
    popup->event(outside);
    EXPECT_FALSE(outside.handled);
    EXPECT_FALSE(popup->dragging);
}

TEST_F(PickerScene, ColorPopupOutlivingItsPickerKeepsWorking) {
    auto picker = add<ColorPicker>({10, 10, 160, 36});
    picker->open_popup();
    auto popup = top_overlay<ColorPopup>();
    scene.root()->remove(picker);
    picker.reset();
    // With the picker gone, the popup still updates its own field and status.
    popup->hue_slider->value(0.5);
    popup->hex_field->value("#123456");
    popup->hex_field->submit();
    EXPECT_EQ(popup->status->text, "颜色已更新");
    EXPECT_EQ(popup->hex_field->text, "#FF123456");
}

TEST_F(PickerScene, PickersOpenOnlyInsideTheirBoundsAndInAScene) {
    auto color = add<ColorPicker>({10, 10, 160, 36});
    // A release outside the picker's frame is not handled and opens nothing; a release inside
    // opens the popup.
    Event outside = pointer_event(Event::Kind::release, {300, 300});
    color->event(outside);
    EXPECT_FALSE(outside.handled);
    EXPECT_TRUE(scene.overlays.empty());
    Event inside = pointer_event(Event::Kind::release, {20, 20});
    color->event(inside);
    EXPECT_TRUE(inside.handled);
    EXPECT_EQ(scene.overlays.size(), 1u);

    // Pickers that are in no scene open nothing when asked, so the scene keeps its single overlay.
    auto detached_color = std::make_shared<ColorPicker>();
    detached_color->open_popup();
    auto detached_date = std::make_shared<DatePicker>();
    detached_date->open_calendar();
    EXPECT_EQ(scene.overlays.size(), 1u);
}

TEST_F(PickerScene, ColorPickerPaintsItsSwatch) {
    auto picker = add<ColorPicker>({10, 10, 160, 36});
    picker->color(0xFF336699);
    frame();
    bool swatch = false;
    for (const Command& c : canvas.commands) {
        // The swatch is a rounded rectangle inset 10 px from the picker's left edge and 8 px from
        // its top and bottom: at x 20 and y 18, 22 wide and 36 − 16 = 20 high.
        if (c[slot::kind] == command_kind::rounded_rect && c[slot::x] == 20 && c[slot::y] == 18 &&
            c[slot::w] == 22 && c[slot::h] == 20) {
            swatch = true;
            // Channels are drawn as 0-to-1 fractions of the colour's bytes.
            EXPECT_FLOAT_EQ(c[slot::red], 0x33 / 255.0f);
            EXPECT_FLOAT_EQ(c[slot::blue], 0x99 / 255.0f);
        }
    }
    EXPECT_TRUE(swatch);
}

TEST_F(PickerScene, ColorPickerLowerThanItsSwatchMarginsStillPaints) {
    // The swatch keeps 8 px above and below; a lower picker gets an empty swatch instead of a
    // refused rectangle that would abort the whole frame.
    TextRecorder texts;
    // The recorder points at a local, so it is reset before the test ends.
    recorder = &texts;
    struct Case {
        float height, swatch;
    };
    // The swatch height is the picker height less 16, never below zero: 20 gives 4, while 16 and
    // 10 both give 0.
    for (const Case& c : {Case{20, 4}, {16, 0}, {10, 0}}) {
        SCOPED_TRACE(c.height);
        // Clearing the root limits each case's commands to a single picker.
        scene.root()->clear();
        auto picker = add<ColorPicker>({10, 10, 160, c.height});
        picker->color(0xFF336699);
        ASSERT_NO_THROW(frame());
        const Command* swatch = nullptr;
        for (const Command& command : canvas.commands) {
            if (command[slot::kind] == command_kind::rounded_rect && command[slot::x] == 20 &&
                command[slot::w] == 22)
                swatch = &command;
        }
        ASSERT_NE(swatch, nullptr);
        expect_shape(*swatch, command_kind::rounded_rect, {20, 18, 22, c.swatch}, 0xFF336699, 5);
        const TextCall* code = texts.find_text("#FF336699");
        ASSERT_NE(code, nullptr);
        EXPECT_FLOAT_EQ(code->at.x, 10 + 44);
        // The hex code sits 44 px right of the picker and is centred vertically for a 13 px line;
        // height 20 puts it at 10 + 3.5.
        EXPECT_FLOAT_EQ(code->at.y, 10 + (c.height - 13) * 0.5f);
    }
    recorder = nullptr;
}

TEST_F(PickerScene, CalendarPaintsTheMonthWithTheCursorDayHighlighted) {
    TextRecorder texts;
    recorder = &texts;
    auto picker = add<DatePicker>({10, 10, 160, 36});
    picker->value({2024, 2, 29});  // February 2024 starts on a Thursday (index 3)
    picker->open_calendar();
    auto calendar = top_overlay<Calendar>();
    ASSERT_NE(calendar, nullptr);
    frame();
    const Rect b = calendar->bounds;
    const Theme& theme = scene.theme;

    // The title reads year / month in weight 600, and Sunday's header is drawn in the disabled
    // colour.
    const TextCall* title = texts.find_text("2024 / 2");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->weight, 600);
    EXPECT_FLOAT_EQ(title->size, 15);
    const TextCall* sunday = texts.find_text("日");
    ASSERT_NE(sunday, nullptr);
    EXPECT_EQ(sunday->colour, theme.text_disabled);
    EXPECT_EQ(texts.find_text("30"), nullptr);  // February has no 30th

    // Day 29 sits in cell 3 + 28 = 31: row 4, column 3.
    const Rect cell{b.x + 14 + 40 * 3, b.y + 78 + 34 * 4, 36, 30};
    bool highlighted = false;
    // The cursor's day is backed by an accent rounded rectangle the size of its 36 × 30 cell.
    for (const Command& c : shapes()) {
        if (c[slot::kind] == command_kind::rounded_rect && c[slot::x] == cell.x &&
            c[slot::y] == cell.y) {
            highlighted = true;
            expect_shape(c, command_kind::rounded_rect, cell, theme.accent, 8);
        }
    }
    EXPECT_TRUE(highlighted);
    // The cursor day's number uses the on-accent text colour and lies within its cell. Other days,
    // such as the 28th, use the plain text colour.
    const TextCall* day = texts.find_text("29");
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->colour, theme.text_on_accent);
    EXPECT_GE(day->at.y, cell.y);
    EXPECT_LT(day->at.y, cell.y + cell.h);
    const TextCall* other = texts.find_text("28");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->colour, theme.text);
    recorder = nullptr;
}

}  // namespace
