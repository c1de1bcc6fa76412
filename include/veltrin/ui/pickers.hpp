// Pickers and the value types behind them.
//
//   Date          calendar date with strict validation, Gregorian arithmetic and "YYYY-MM-DD"
//   Time          time of day with validation and "HH:MM:SS"
//   ColorPicker   button showing a swatch and #AARRGGBB; opens a ColorPopup
//   ColorPopup    saturation/value plane, hue and alpha sliders and a hex field
//   DatePicker    button showing a date; opens a Calendar
//   Calendar      month grid popup with keyboard and pointer navigation
//   TimePicker    hours, minutes and seconds as three spinners
//
// The popups hold their picker only weakly: a picker that disappears while its popup is open
// is simply not updated.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "veltrin/ui/buttons.hpp"
#include "veltrin/ui/display.hpp"
#include "veltrin/ui/inputs.hpp"
#include "veltrin/ui/panel.hpp"
#include "veltrin/ui/range.hpp"
#include "veltrin/ui/text_field.hpp"

namespace veltrin::ui {

struct Date {
    static constexpr int kMaxOffset = 3660000;  // largest |n| accepted by add_days

    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;

    // Gregorian: divisible by 4, and not by 100 unless by 400.
    static bool leap(int year);
    // Throws std::invalid_argument "Date month" unless 1 <= year <= 9999 and 1 <= month <= 12.
    static int days_in_month(int year, int month);

    bool valid() const;
    // Throws std::invalid_argument "Date offset" for an invalid date or |n| > 3,660,000, and
    // std::out_of_range "Date year" when the result leaves years 1..9999.
    Date add_days(int n) const;
    // 0 = Monday .. 6 = Sunday. Throws std::invalid_argument "Date" for an invalid date.
    int weekday() const;
    // "YYYY-MM-DD". Throws std::invalid_argument "Date" for an invalid date.
    std::string string() const;

    bool operator==(const Date&) const = default;
};

struct Time {
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;

    // Fields compare unsigned, so negative values are invalid too.
    bool valid() const;
    // "HH:MM:SS". Throws std::invalid_argument "Time" when invalid.
    std::string string() const;

    bool operator==(const Time&) const = default;
};

class ColorPicker : public Button {
  protected:
    Color color_ = 0xFF77B7FF;

  public:
    ColorPicker();
    ~ColorPicker() override;

    ControlKind kind() const override { return ControlKind::ColorPicker; }
    const char* class_name() const override { return "ColorPicker"; }
    // A release inside, or Space/Enter, opens the popup.
    void event(Event& event) override;
    void paint(PaintContext& context) override;

    // Components are clamped to 0..1 (NaN counts as 0); channels round halves away from zero.
    static Color from_hsv(float h, float s, float v, float a);
    // "#RRGGBB" or "#AARRGGBB" (the '#' is optional; six digits get alpha 0xFF). Throws
    // std::invalid_argument "Use #RRGGBB or #AARRGGBB" for a wrong length and
    // "Invalid hex color" for a character that is not a hexadecimal digit.
    static Color parse_hex(const std::string& text);

    Color color() const { return color_; }
    // Stores the colour; changed() only when it differs.
    void color(Color c);
    void hsv(float h, float s, float v, float a);
    // Shows a ColorPopup below the picker (only while the picker is in a scene).
    void open_popup();
};

class ColorPopup : public Panel {
  public:
    static constexpr float kPlaneWidth = 278;
    static constexpr float kPlaneHeight = 184;

    float hue = 0;
    float saturation = 0;
    float brightness = 1;
    float alpha = 1;
    std::weak_ptr<ColorPicker> picker;
    std::shared_ptr<Slider> hue_slider;
    std::shared_ptr<Slider> alpha_slider;
    std::shared_ptr<TextField> hex_field;
    std::shared_ptr<Label> status;
    bool dragging = false;

    ColorPopup();
    ~ColorPopup() override;

    void event(Event& event) override;
    void layout(Scene& scene) override;
    void paint(PaintContext& context) override;

    // Takes hue, saturation, brightness and alpha from `c` and moves the sliders to match
    // without letting them report back.
    void load(Color c);
    // Writes the current colour into the picker (if it still exists), then refresh().
    void apply();
    // Shows the current colour in the hex field.
    void refresh();
    // The saturation/value plane in scene coordinates.
    Rect plane() const;
};

class DatePicker : public Button {
  public:
    Date date{2026, 10, 5};

    DatePicker();
    ~DatePicker() override;

    ControlKind kind() const override { return ControlKind::DatePicker; }
    const char* class_name() const override { return "DatePicker"; }
    // A release inside, or Space/Enter, opens the calendar.
    void event(Event& event) override;

    // Throws std::invalid_argument "Date" unless `d` is valid; the label follows the date and
    // changed() fires only when the date moved.
    void value(Date d);
    // Shows a Calendar below the picker (only while the picker is in a scene).
    void open_calendar();
};

class Calendar : public Panel {
  public:
    Date view{2026, 10, 1};    // the month shown (day 1)
    Date cursor{2026, 10, 5};  // the highlighted day
    std::weak_ptr<DatePicker> picker;

    Calendar();
    ~Calendar() override;

    void event(Event& event) override;
    void paint(PaintContext& context) override;

    // Hands `d` to the picker (when it still exists; its value() may throw) and closes.
    void select(Date d);

  private:
    // Moves `view` by one month; nothing when that would leave years 1..9999.
    void step_month(int direction);
};

class TimePicker : public Panel {
  public:
    std::shared_ptr<Spinner> hours;
    std::shared_ptr<Spinner> minutes;
    std::shared_ptr<Spinner> seconds;

    TimePicker();
    ~TimePicker() override;

    ControlKind kind() const override { return ControlKind::TimePicker; }
    const char* class_name() const override { return "TimePicker"; }
    void layout(Scene& scene) override;

    // The spinners' numbers, truncated to integers.
    Time value() const;
    // Throws std::invalid_argument "Time" unless `t` is valid.
    void value(Time t);

  private:
    // The spinners report through this token rather than a plain pointer to the picker: a
    // spinner kept alive elsewhere after the picker is gone then finds it expired.
    std::shared_ptr<TimePicker*> self_;
};

}  // namespace veltrin::ui
