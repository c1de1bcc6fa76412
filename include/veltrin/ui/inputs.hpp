// Specialised inputs built on the text field.
//
//   detail::number    fixed-notation formatting without trailing zeros
//   detail::contains_ignoring_ascii_case   substring test used by the suggestion filters
//   NumberField       bounded decimal number: typed, stepped with Up/Down, committed on Enter
//                     or focus loss, rolled back when the text does not parse
//   Spinner           NumberField with minus and plus buttons
//   KeyBindingField   read-only field that records the next key chord (Ctrl+Shift+K)
//   AutoComplete      search field showing matching suggestions in a popup while typing
//   ComboBox          AutoComplete with a drop-down button listing every suggestion
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "veltrin/ui/menus.hpp"
#include "veltrin/ui/text_field.hpp"

namespace veltrin::ui {

namespace detail {
// `value` in fixed notation with `decimals` digits after the point, then trailing zeros and
// a trailing point removed: (3.5, 2) gives "3.5", (10, 2) gives "10".
std::string number(double value, int decimals);
// True when `needle` occurs in `haystack` with ASCII letters compared case-insensitively;
// every other byte must match exactly. An empty needle is found everywhere.
bool contains_ignoring_ascii_case(std::string_view haystack, std::string_view needle);
}  // namespace detail

class NumberField : public TextField {
  public:
    static constexpr int kMaxDecimals = 12;

    double minimum = -1e12;
    double maximum = 1e12;

  protected:
    double step_ = 1;

  public:
    double current = 0;  // the committed number; the text may hold a partial entry

  protected:
    std::int32_t decimals_ = 2;

  public:
    // Starts empty with the placeholder "数字", then shows number(value).
    explicit NumberField(double value = 0);
    ~NumberField() override;

    ControlKind kind() const override { return ControlKind::NumberField; }
    const char* class_name() const override { return "NumberField"; }
    // Focus loss commits; Up / Down commit and step; everything else is the text field's.
    void event(Event& event) override;
    // Empty, or a digit / sign / point followed by digits and points, at most one point.
    bool accepts(const std::string& candidate) const override;
    // Commits (parse or roll back), then runs on_submit with the re-formatted text.
    void submit() override;

    // Stores value clamped to [minimum, maximum] and shows it. Throws std::invalid_argument
    // "Number value" unless value is finite.
    virtual void number(double value);
    // Throws std::invalid_argument "Number range" unless both are finite and lo <= hi;
    // re-clamps and re-formats the current number.
    void range(double lo, double hi);
    double step() const { return step_; }
    // Throws std::invalid_argument "Number step" unless s is finite and positive.
    void step(double s);
    std::int32_t decimals() const { return decimals_; }
    // Stores d clamped to [0, 12] and re-formats.
    void decimals(int d);
    // The typed text as a number, or back to the last good number when it does not parse.
    void commit();

  protected:
    // The whole text parsed as a finite double, or `current` when it does not parse.
    double parsed() const;
    // Commits, then moves the number one step up (direction > 0) or down, within the range.
    void step_by(int direction);
};

class Spinner : public NumberField {
  public:
    static constexpr float kButtonZone = 34;  // pointer width of each button
    static constexpr float kInset = 38;       // text sits between the buttons

    bool glass = false;               // paint the standard glass surface under the buttons
    bool editing = false;             // the middle text is being edited
    std::int32_t step_direction = 0;  // -1 while minus is held, +1 for plus, else 0

    // A NumberField 180 wide.
    explicit Spinner(double value = 0);
    ~Spinner() override;

    ControlKind kind() const override { return ControlKind::Spinner; }
    const char* class_name() const override { return "Spinner"; }
    void event(Event& event) override;
    void paint(PaintContext& context) override;
    float inset_left() const override { return kInset; }
    float inset_right() const override { return kInset; }
};

class KeyBindingField : public TextField {
  public:
    // Bits of `modifiers`.
    static constexpr std::int32_t kCtrl = 1;
    static constexpr std::int32_t kShift = 2;
    static constexpr std::int32_t kAlt = 4;

    std::int32_t key = 0;        // virtual-key code of the recorded key, 0 for none
    std::int32_t modifiers = 0;  // kCtrl | kShift | kAlt

    // Read-only, empty, placeholder "点击后按快捷键".
    KeyBindingField();
    ~KeyBindingField() override;

    ControlKind kind() const override { return ControlKind::KeyBindingField; }
    const char* class_name() const override { return "KeyBindingField"; }
    // Records any key other than a bare modifier; typed text never changes the field.
    void event(Event& event) override;

    // "Ctrl+", "Shift+", "Alt+" as held, then the key's name ("Enter", "F5", "K", "Key186").
    static std::string describe(int key, int modifiers);
};

// Must be owned by a shared pointer: suggestion rows refer back to it weakly.
class AutoComplete : public SearchField {
  public:
    std::vector<std::string> suggestions;
    std::weak_ptr<PopupMenu> popup;  // the suggestion menu currently shown

    explicit AutoComplete(std::vector<std::string> suggestions = {"Veltrin", "VeltrinUI", "C++",
                                                                  "Java"});
    ~AutoComplete() override;

    ControlKind kind() const override { return ControlKind::AutoComplete; }
    const char* class_name() const override { return "AutoComplete"; }
    // Enter / Up / Down drive an open suggestion menu; Down without one lists everything;
    // an edit of the focused field refreshes the suggestions.
    void event(Event& event) override;

    // Shows the suggestions containing the value (ASCII case-insensitively), or all of them,
    // below the field without taking its focus. Replaces the previous menu; with no match
    // the previous menu is closed and none is shown. Does nothing outside a scene.
    void open_suggestions(bool all);
};

class ComboBox : public AutoComplete {
  public:
    static constexpr float kButtonWidth = 30;  // drop-down strip at the right edge

    explicit ComboBox(std::vector<std::string> options = {"One", "Two", "Three"});
    ~ComboBox() override;

    ControlKind kind() const override { return ControlKind::ComboBox; }
    const char* class_name() const override { return "ComboBox"; }
    // A press on the drop-down strip lists every option.
    void event(Event& event) override;
    void paint(PaintContext& context) override;
};

}  // namespace veltrin::ui
