// Pickers and their value types.
//
//   [SECTION] Date
//   [SECTION] Time
//   [SECTION] ColorPicker
//   [SECTION] ColorPopup
//   [SECTION] DatePicker
//   [SECTION] Calendar
//   [SECTION] TimePicker
#include "veltrin/ui/pickers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "veltrin/ui/scene.hpp"

namespace veltrin::ui {

namespace {

// Bounds of the supported calendar years; days_in_month throws, valid reports false, add_days
// throws out_of_range and Calendar::step_month refuses to move outside them.
constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;
// Month lengths for a common year, indexed by month - 1; days_in_month supplies February's 29 in
// leap years.
constexpr int kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// "#" followed by eight upper-case hexadecimal digits; short enough to stay in the string's
// own storage, so painting it allocates nothing.
std::string hex_code(Color c) {
    char buffer[16];
    // The whole colour is printed as one unsigned integer, so the alpha byte comes first: opaque
    // red 0xFFFF0000 reads #FFFF0000.
    std::snprintf(buffer, sizeof buffer, "#%08X", static_cast<unsigned>(c));
    return buffer;
}

// A pointer popup hangs 4 px below its picker, left-aligned with it.
Vec2 below(const Rect& bounds) {
    return {bounds.x, bounds.y + bounds.h + 4};
}

// Shared by ColorPicker and DatePicker: a pointer release inside the bounds, or Space or Enter,
// opens the popup; presses, moves and other keys never do.
bool opens_popup(const Event& event, const Rect& bounds) {
    if (event.kind == Event::Kind::release) return bounds.contains(event.position);
    return event.kind == Event::Kind::key && (event.key == keys::space || event.key == keys::enter);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Date
// ---------------------------------------------------------------------------------------------

bool Date::leap(int year) {
    // Gregorian rule: 2024 and 2000 are leap years, 1900 and 2023 are not.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Throws on a year outside 1..9999 or a month outside 1..12, so every returned length belongs to a
// real month.
int Date::days_in_month(int year, int month) {
    if (year < kMinYear || year > kMaxYear || month < 1 || month > 12) {
        throw std::invalid_argument("Date month");
    }
    if (month == 2 && leap(year)) return 29;
    return kMonthLengths[month - 1];
}

bool Date::valid() const {
    if (year < kMinYear || year > kMaxYear || month < 1 || month > 12) return false;
    // days_in_month cannot throw here because year and month were checked on the line above.
    return day >= 1 && day <= days_in_month(year, month);
}

Date Date::add_days(int n) const {
    // An invalid start date or an offset beyond kMaxOffset throws invalid_argument before any
    // walking; leaving the supported years while walking throws out_of_range.
    if (!valid() || n > kMaxOffset || n < -kMaxOffset) throw std::invalid_argument("Date offset");
    int y = year;
    int m = month;
    int d = day;
    // Whole months at a time: at most about 120,000 steps for the largest offset.
    while (n > 0) {
        const int left = days_in_month(y, m) - d;  // days after d in this month
        if (n <= left) {
            d += n;
            break;
        }
        // Spend the rest of the month plus one day to land on the 1st of the next: 2024-01-30 + 5
        // spends 2 to reach 02-01 with 3 left, then ends on 2024-02-04.
        n -= left + 1;
        d = 1;
        if (++m > 12) {
            m = 1;
            if (++y > kMaxYear) throw std::out_of_range("Date year");
        }
    }
    while (n < 0) {
        // The step stays in this month while -n is below d: 2024-03-02 - 3 first moves to 02-29
        // with n = -1, then ends on 2024-02-28.
        if (-n < d) {
            d += n;
            break;
        }
        n += d;  // to the last day of the previous month
        if (--m < 1) {
            m = 12;
            if (--y < kMinYear) throw std::out_of_range("Date year");
        }
        d = days_in_month(y, m);
    }
    return {y, m, d};
}

int Date::weekday() const {
    if (!valid()) throw std::invalid_argument("Date");
    // Day 0 is 0001-01-01, a Monday.
    const std::int64_t y = year - 1;
    // Counts days since 0001-01-01 under the Gregorian rule: for 2024-01-01, y = 2023 gives 738395
    // + 505 - 20 + 5 = 738885, a multiple of 7, so the result is 0. The count is never negative,
    // so % 7 always yields 0..6.
    std::int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + day - 1;
    for (int m = 1; m < month; ++m)
        days += days_in_month(year, m);
    return static_cast<int>(days % 7);
}

std::string Date::string() const {
    if (!valid()) throw std::invalid_argument("Date");
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", static_cast<int>(year),
                  static_cast<int>(month), static_cast<int>(day));
    return buffer;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Time
// ---------------------------------------------------------------------------------------------

bool Time::valid() const {
    // Casting to unsigned folds the negative check into the upper bound: a negative field becomes
    // a very large value and fails.
    return static_cast<std::uint32_t>(hour) < 24 && static_cast<std::uint32_t>(minute) < 60 &&
           static_cast<std::uint32_t>(second) < 60;
}

std::string Time::string() const {
    // An invalid time throws instead of printing; each field is zero-padded to two digits, so
    // 9:05:00 reads 09:05:00.
    if (!valid()) throw std::invalid_argument("Time");
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", static_cast<int>(hour),
                  static_cast<int>(minute), static_cast<int>(second));
    return buffer;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] ColorPicker
// ---------------------------------------------------------------------------------------------

ColorPicker::ColorPicker() : Button("颜色") {}

ColorPicker::~ColorPicker() = default;

Color ColorPicker::from_hsv(float h, float s, float v, float a) {
    // Every input is clamped to 0..1 and NaN becomes 0, so any float arguments produce a colour.
    const auto unit = [](float x) { return std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f); };
    h = unit(h);
    s = unit(s);
    v = unit(v);
    a = unit(a);
    const float hh = h * 6;
    // The hue is split into six sectors; % 6 folds h = 1 (hh = 6) back into sector 0, so both ends
    // of the hue range give red.
    const int sector = static_cast<int>(std::trunc(hh)) % 6;
    const float f = hh - std::floor(hh);
    const float p = v * (1 - s);
    const float q = v * (1 - s * f);
    const float t = v * (1 - s * (1 - f));
    // Sector 0 keeps these values through the default case. For h = 0.5 and s = v = a = 1: sector
    // 3, f = 0, p = 0, q = 1, so the result is 0xFF00FFFF.
    float r = v, g = t, b = p;
    switch (sector) {
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = t;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = t, g = p, b = v;
            break;
        case 5:
            r = v, g = p, b = q;
            break;
        default:
            break;
    }
    // Each channel rounds to nearest, so 0.5 becomes 128; bytes are packed alpha, red, green, blue
    // from the high end down.
    const auto channel = [](float x) { return static_cast<Color>(std::lround(x * 255)); };
    return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

Color ColorPicker::parse_hex(const std::string& text) {
    // The leading # is optional and digits may be either case. An empty string, a lone #, a wrong
    // length or a non-hex character throws invalid_argument.
    if (text.empty()) throw std::invalid_argument("Use #RRGGBB or #AARRGGBB");
    std::string_view digits = text;
    if (digits.front() == '#') digits.remove_prefix(1);
    if (digits.size() != 6 && digits.size() != 8) {
        throw std::invalid_argument("Use #RRGGBB or #AARRGGBB");
    }
    Color value = 0;
    for (const char c : digits) {
        Color digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<Color>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<Color>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<Color>(c - 'A' + 10);
        } else {
            throw std::invalid_argument("Invalid hex color");
        }
        // Each digit fills the next four bits, so the first digit ends in the top nibble.
        value = value << 4 | digit;
    }
    // Six digits are read as RRGGBB and made opaque: #336699 gives 0xFF336699.
    if (digits.size() == 6) value |= 0xFF000000u;
    return value;
}

void ColorPicker::color(Color c) {
    // Setting the current colour again does nothing, so changed() fires only when the colour
    // really differs.
    if (c == color_) return;
    color_ = c;
    changed();
}

void ColorPicker::hsv(float h, float s, float v, float a) {
    color(from_hsv(h, s, v, a));
}

void ColorPicker::event(Event& event) {
    // A disabled picker ignores every event; events that do not open the popup stay unhandled.
    if (!enabled || !opens_popup(event, bounds)) return;
    open_popup();
    event.handled = true;
}

void ColorPicker::paint(PaintContext& context) {
    const Rect& b = bounds;
    surface(context, false, context.theme.radius);
    // A picker lower than its swatch margins still paints (a negative height is refused).
    context.canvas.fill({b.x + 10, b.y + 8, 22, std::max(0.0f, b.h - 16)}, color_, 5);
    // The text's top sits (h - 13) / 2 below the picker's top, centring the 13 px line vertically.
    context.canvas.text(hex_code(color_), {b.x + 44, b.y + (b.h - 13) * 0.5f}, 13,
                        context.theme.text, 400);
}

void ColorPicker::open_popup() {
    // Without a scene there is nowhere to show the popup, so the request is dropped.
    if (scene == nullptr) return;
    Scene& owner = *scene;
    auto popup = std::make_shared<ColorPopup>();
    // The popup's children report to the popup only while it exists; it is owned by the
    // scene's overlay list, never by its own children.
    const std::weak_ptr<ColorPopup> weak = popup;
    popup->hue_slider->on_change = [weak](Widget&) {
        if (auto self = weak.lock()) {
            self->hue = static_cast<float>(self->hue_slider->value());
            self->apply();
        }
    };
    popup->alpha_slider->on_change = [weak](Widget&) {
        if (auto self = weak.lock()) {
            self->alpha = static_cast<float>(self->alpha_slider->value());
            self->apply();
        }
    };
    // Text that does not parse only changes the status line; the popup's HSV values and the picker
    // keep their colour.
    popup->hex_field->on_submit = [weak](const std::string& text) {
        auto self = weak.lock();
        if (!self) return;
        Color parsed = 0;
        try {
            parsed = parse_hex(text);
        } catch (const std::invalid_argument&) {
            self->status->text = "格式错误：#RRGGBB / #AARRGGBB";
            return;
        }
        // load turns the parsed colour into the popup's HSV and alpha and moves the sliders
        // silently; apply then pushes the colour to the picker and rewrites the hex field.
        self->load(parsed);
        self->apply();
        self->status->text = "颜色已更新";
    };
    // The popup holds the picker weakly, so once the picker is gone apply stops sending it
    // colours.
    popup->picker = std::static_pointer_cast<ColorPicker>(shared_from_this());
    // load mutes each slider's callback while moving it, so the callbacks installed above do not
    // fire during this first load.
    popup->load(color_);
    owner.show(popup, false, true, below(bounds), false);
    // Keyboard focus starts in the hex field, so a code can be typed at once.
    owner.focus(popup->hex_field);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] ColorPopup
// ---------------------------------------------------------------------------------------------

ColorPopup::ColorPopup() : Panel(std::string{}) {
    frame = {0, 0, 310, 340};
    hue_slider = emplace<Slider>(0.0);
    alpha_slider = emplace<Slider>(1.0);
    hex_field = emplace<TextField>(std::string{});
    status = emplace<Label>("HSV · Alpha · #AARRGGBB");
    status->size = 11;
}

ColorPopup::~ColorPopup() = default;

Rect ColorPopup::plane() const {
    return {bounds.x + 16, bounds.y + 16, kPlaneWidth, kPlaneHeight};
}

// Converts the packed colour to hue, saturation and brightness in 0..1. For 0xFF336699: r = 0.2, g
// = 0.4, b = 0.6, high = 0.6, d = 0.4, h = (0.2 - 0.4) / 0.4 + 4 = 3.5, so hue ≈ 0.583, saturation
// ≈ 0.667, brightness 0.6, alpha 1.
void ColorPopup::load(Color c) {
    alpha = static_cast<float>((c >> 24) & 0xFF) / 255.0f;
    const float r = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
    const float g = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
    const float b = static_cast<float>(c & 0xFF) / 255.0f;
    const float high = std::max({r, g, b});
    const float low = std::min({r, g, b});
    const float d = high - low;
    brightness = high;
    saturation = high > 0 ? d / high : 0;
    // Greys, black and white included, have no defined hue and get 0; black also gets saturation 0
    // from the line above.
    if (high == low) {
        hue = 0;
    } else {
        float h = high == r ? (g - b) / d : high == g ? (b - r) / d + 2 : (r - g) / d + 4;
        h /= 6;
        // A red-led colour with more blue than green gives a negative h, which is wrapped into
        // 0..1.
        hue = h < 0 ? h + 1 : h;
    }
    // Move the sliders silently: their callbacks would write the colour straight back.
    const auto quietly = [](Slider& slider, float target) {
        auto callback = std::exchange(slider.on_change, nullptr);
        slider.value(target);
        slider.on_change = std::move(callback);
    };
    quietly(*hue_slider, hue);
    quietly(*alpha_slider, alpha);
    // The hex field then shows the colour rebuilt from the HSV values.
    refresh();
}

void ColorPopup::apply() {
    // With the picker gone, edits still update the popup's own hex field.
    if (auto target = picker.lock())
        target->color(ColorPicker::from_hsv(hue, saturation, brightness, alpha));
    refresh();
}

void ColorPopup::refresh() {
    hex_field->value(hex_code(ColorPicker::from_hsv(hue, saturation, brightness, alpha)));
}

void ColorPopup::event(Event& event) {
    const Rect area = plane();
    // Dragging starts only with a press inside the plane; after that, moves anywhere keep steering
    // the marker until a release.
    if (event.kind == Event::Kind::press && area.contains(event.position)) dragging = true;
    if (dragging && (event.kind == Event::Kind::press || event.kind == Event::Kind::move)) {
        // Halfway across the plane gives saturation 0.5; a quarter of the way down gives
        // brightness 0.75, since the top edge is full brightness.
        const auto ratio = [](float offset, float length) {
            const float r = offset / length;
            return std::isnan(r) ? 0.0f : std::clamp(r, 0.0f, 1.0f);
        };
        saturation = ratio(event.position.x - area.x, kPlaneWidth);
        brightness = 1 - ratio(event.position.y - area.y, kPlaneHeight);
        apply();
        event.handled = true;
        return;
    }
    // The release ends the drag but is not marked handled.
    if (event.kind == Event::Kind::release) dragging = false;
}

void ColorPopup::layout(Scene&) {
    // Fixed child offsets below the colour plane that fit the 310 × 340 frame set in the
    // constructor.
    hue_slider->frame = {16, 212, kPlaneWidth, 28};
    alpha_slider->frame = {16, 246, kPlaneWidth, 28};
    hex_field->frame = {16, 282, kPlaneWidth, 34};
    status->frame = {16, 320, kPlaneWidth, 16};
}

void ColorPopup::paint(PaintContext& context) {
    Panel::paint(context);
    const Rect area = plane();
    context.canvas.color_plane(area, hue);
    // A 10 px ring centred on saturation along x and inverse brightness along y, the same mapping
    // event uses.
    context.canvas.stroke({area.x + saturation * kPlaneWidth - 5,
                           area.y + (1 - brightness) * kPlaneHeight - 5, 10, 10},
                          0xFFFFFFFF, 2, 5);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] DatePicker
// ---------------------------------------------------------------------------------------------

DatePicker::DatePicker() : Button(std::string{}) {
    // The label starts as the default date's text; Date::string throws if that date is invalid.
    text = date.string();
}

DatePicker::~DatePicker() = default;

void DatePicker::value(Date d) {
    // An invalid date throws before anything changes. The text is always refreshed, but changed()
    // fires only when the date differs.
    if (!d.valid()) throw std::invalid_argument("Date");
    const bool moved = d != date;
    date = d;
    text = d.string();
    if (moved) changed();
}

void DatePicker::event(Event& event) {
    if (!enabled || !opens_popup(event, bounds)) return;
    open_calendar();
    event.handled = true;
}

void DatePicker::open_calendar() {
    if (scene == nullptr) return;
    auto calendar = std::make_shared<Calendar>();
    // The calendar opens on the month of the current date, counted from its 1st, with the cursor
    // on the date itself.
    calendar->view = {date.year, date.month, 1};
    calendar->cursor = date;
    calendar->picker = std::static_pointer_cast<DatePicker>(shared_from_this());
    scene->show(calendar, false, true, below(bounds), false);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Calendar
// ---------------------------------------------------------------------------------------------
//
// Geometry (relative to the bounds): "‹" at (10, 8) and "›" at (264, 8), 34 square; the title
// between them; weekday labels at y 48; day cells from (14, 78), 40 wide and 34 high, six rows
// of seven, Monday first.

namespace {

constexpr float kHeaderBottom = 44;
constexpr float kGridTop = 78;
constexpr float kGridLeft = 14;
constexpr float kCellWidth = 40;
constexpr float kCellHeight = 34;

}  // namespace

Calendar::Calendar() : Panel(std::string{}) {
    frame = {0, 0, 308, 308};
    focusable = true;
}

Calendar::~Calendar() = default;

void Calendar::select(Date d) {
    // The picker receives the date before the calendar closes itself; if the picker is gone, only
    // the close happens.
    if (auto target = picker.lock()) target->value(d);
    if (scene != nullptr) scene->close(this);
}

// Shifts the shown month by direction (-1 or 1 here), wrapping across years; stepping before
// 0001-01 or after 9999-12 leaves the view as it was.
void Calendar::step_month(int direction) {
    int y = view.year;
    int m = view.month + direction;
    if (m < 1) {
        m = 12;
        --y;
    } else if (m > 12) {
        m = 1;
        ++y;
    }
    if (y < kMinYear || y > kMaxYear) return;
    view = {y, m, 1};
}

void Calendar::event(Event& event) {
    // Enter selects the cursor date, Page Up and Page Down change months, arrows move the cursor
    // by a day or a week and pull the view to the cursor's month; other keys return unhandled.
    if (event.kind == Event::Kind::key) {
        int offset = 0;
        switch (event.key) {
            case keys::enter:
                select(cursor);
                break;
            case keys::page_up:
                step_month(-1);
                break;
            case keys::page_down:
                step_month(1);
                break;
            case keys::left:
                offset = -1;
                break;
            case keys::up:
                offset = -7;
                break;
            case keys::right:
                offset = 1;
                break;
            case keys::down:
                offset = 7;
                break;
            default:
                return;
        }
        if (offset != 0) {
            try {
                cursor = cursor.add_days(offset);
                view = {cursor.year, cursor.month, 1};
            } catch (const std::logic_error&) {
                // Leaving the supported years (or an unusable cursor): the key does nothing.
            }
        }
        event.handled = true;
        return;
    }
    if (event.kind != Event::Kind::release) return;
    event.handled = true;
    const float x = event.position.x;
    const float y = event.position.y;
    // In the header row, the left 44 px act as the previous-month button and anything past x 264
    // as the next; the title between them does nothing.
    if (y < bounds.y + kHeaderBottom) {
        if (x < bounds.x + 44) {
            step_month(-1);
        } else if (x > bounds.x + 264) {
            step_month(1);
        }
        return;
    }
    // Releases on the weekday-label strip between the header and the grid do nothing.
    if (y < bounds.y + kGridTop) return;
    const float row = std::trunc((y - bounds.y - kGridTop) / kCellHeight);
    const float column = std::trunc((x - bounds.x - kGridLeft) / kCellWidth);
    if (!(row >= 0 && row <= 5 && column >= 0 && column <= 6)) return;  // NaN fails too
    const int cell = static_cast<int>(row) * 7 + static_cast<int>(column);
    // The 1st sits in column weekday(), Monday first. For March 2024 the 1st is a Friday (4): cell
    // 9, row 1 column 2, gives day 9 - 4 + 1 = 6. Cells before the 1st or after the last day fall
    // outside the month and are ignored.
    const int day = cell - Date{view.year, view.month, 1}.weekday() + 1;
    if (day < 1 || day > Date::days_in_month(view.year, view.month)) return;
    select({view.year, view.month, day});
}

void Calendar::paint(PaintContext& context) {
    static const std::string kWeekdays[7] = {"一", "二", "三", "四", "五", "六", "日"};
    static const std::string kPrevious = "‹";
    static const std::string kNext = "›";
    Panel::paint(context);
    const Rect& b = bounds;
    const Theme& theme = context.theme;
    centered(context, kPrevious, {b.x + 10, b.y + 8, 34, 34}, theme.text, 22, 400);
    centered(context, kNext, {b.x + 264, b.y + 8, 34, 34}, theme.text, 22, 400);
    centered(context, std::to_string(view.year) + " / " + std::to_string(view.month),
             {b.x + 44, b.y + 8, 220, 34}, theme.text, 15, 600);
    for (int i = 0; i < 7; ++i) {
        centered(context, kWeekdays[i],
                 {b.x + kGridLeft + kCellWidth * static_cast<float>(i), b.y + 48, kCellWidth, 26},
                 theme.text_disabled, 12, 400);
    }
    // Day d sits at cell first + d - 1, so at most 6 + 31 - 1 = 36, inside the six-row grid.
    const int first = Date{view.year, view.month, 1}.weekday();
    const int days = Date::days_in_month(view.year, view.month);
    // The highlight appears only while the view shows the cursor's month.
    const bool cursor_shown = cursor.year == view.year && cursor.month == view.month;
    for (int d = 1; d <= days; ++d) {
        const int cell = first + d - 1;
        const Rect rect{b.x + kGridLeft + kCellWidth * static_cast<float>(cell % 7),
                        b.y + kGridTop + kCellHeight * static_cast<float>(cell / 7), 36, 30};
        const bool highlighted = cursor_shown && cursor.day == d;
        if (highlighted) context.canvas.fill(rect, theme.accent, 8);
        centered(context, std::to_string(d), rect, highlighted ? theme.text_on_accent : theme.text,
                 13, 400);
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] TimePicker
// ---------------------------------------------------------------------------------------------

TimePicker::TimePicker() : Panel(std::string{}), self_(std::make_shared<TimePicker*>(this)) {
    glass = false;
    inset = 0;
    frame = {0, 0, 330, 36};
    // self_ owns a pointer to this picker and the spinner callbacks keep only a weak copy, so once
    // the picker is destroyed and self_ released, a surviving spinner's change does nothing.
    const std::weak_ptr<TimePicker*> picker = self_;
    const auto make = [this, picker](double initial, double maximum) {
        auto spinner = emplace<Spinner>(initial);
        spinner->range(0, maximum);
        spinner->decimals(0);
        // The spinners are public and may be kept after the picker is gone.
        spinner->on_change = [picker](Widget&) {
            if (const auto self = picker.lock()) (*self)->changed();
        };
        return spinner;
    };
    // Created in this order, so layout places hours, minutes and seconds left to right; the
    // spinners start at 12:30:00.
    hours = make(12, 23);
    minutes = make(30, 59);
    seconds = make(0, 59);
}

TimePicker::~TimePicker() = default;

void TimePicker::layout(Scene&) {
    // Three equal columns with two 6 px gaps: a 330 px frame gives w = 106 at x 0, 112 and 224. A
    // frame narrower than 12 px gives zero-width columns.
    const float w = std::max(0.0f, (frame.w - 12) / 3);
    for (std::size_t i = 0; i < children.size(); ++i) {
        children[i]->frame = {static_cast<float>(i) * (w + 6), 0, w, frame.h};
    }
}

Time TimePicker::value() const {
    // The spinners clamp to their ranges; the extra clamp only keeps a widened range from
    // overflowing the conversion.
    const auto whole = [](const Spinner& spinner) {
        const double limit = std::numeric_limits<std::int32_t>::max();
        // The fraction is dropped toward zero, so 23.9 reads 23.
        return static_cast<std::int32_t>(std::clamp(std::trunc(spinner.current), -limit, limit));
    };
    return {whole(*hours), whole(*minutes), whole(*seconds)};
}

void TimePicker::value(Time t) {
    // An invalid time throws before any spinner is touched, so a rejected call leaves all three
    // unchanged.
    if (!t.valid()) throw std::invalid_argument("Time");
    hours->number(t.hour);
    minutes->number(t.minute);
    seconds->number(t.second);
}

}  // namespace veltrin::ui
