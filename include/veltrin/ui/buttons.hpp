// Buttons and choices.
//
//   Button         clickable control: activates on a release inside it, or Space/Enter
//   IconButton     square Button with a short glyph
//   ToggleButton   two-state button; base of the look-alikes below
//   CheckBox       toggle drawn as a ticked box
//   RadioButton    toggle that a click can only switch on
//   Switch         toggle drawn as a sliding knob
//   ListItem       toggle drawn as a selectable row
//   ButtonGroup    row of ToggleButtons with one selected option
//   RadioGroup     ButtonGroup of RadioButtons
//   NavBar         ButtonGroup used as a navigation bar
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "veltrin/ui/panel.hpp"
#include "veltrin/ui/widget.hpp"

namespace veltrin::ui {

class Button : public Widget {
  public:
    bool primary = false;  // accent style, e.g. a message box's confirming button

    // Buttons take keyboard focus.
    explicit Button(std::string text = "Button");
    ~Button() override;

    ControlKind kind() const override { return ControlKind::Button; }
    const char* class_name() const override { return "Button"; }
    void event(Event& event) override;
    void paint(PaintContext& context) override;
};

class IconButton : public Button {
  public:
    // A 36 by 36 button.
    explicit IconButton(std::string text = "+");
    ~IconButton() override;

    ControlKind kind() const override { return ControlKind::IconButton; }
    const char* class_name() const override { return "IconButton"; }
};

class ToggleButton : public Button {
  public:
    explicit ToggleButton(std::string text = "Toggle");
    ~ToggleButton() override;

    ControlKind kind() const override { return ControlKind::ToggleButton; }
    const char* class_name() const override { return "ToggleButton"; }
    // Release inside or Space/Enter: flips the state (on_change), then activates.
    void event(Event& event) override;
    void paint(PaintContext& context) override;

    bool selected() const { return selected_; }
    // Stores the state and reports through changed() only when it differs.
    virtual void selected(bool on);

  protected:
    bool selected_ = false;
};

class CheckBox : public ToggleButton {
  public:
    explicit CheckBox(std::string text = "CheckBox");
    ~CheckBox() override;

    ControlKind kind() const override { return ControlKind::CheckBox; }
    const char* class_name() const override { return "CheckBox"; }
    void paint(PaintContext& context) override;
};

class RadioButton : public ToggleButton {
  public:
    explicit RadioButton(std::string text = "RadioButton");
    ~RadioButton() override;

    ControlKind kind() const override { return ControlKind::RadioButton; }
    const char* class_name() const override { return "RadioButton"; }
    // Release inside or Space/Enter: switches on (never off), then activates.
    void event(Event& event) override;
    void paint(PaintContext& context) override;
};

class Switch : public ToggleButton {
  public:
    explicit Switch(std::string text = "Switch");
    ~Switch() override;

    ControlKind kind() const override { return ControlKind::Switch; }
    const char* class_name() const override { return "Switch"; }
    void paint(PaintContext& context) override;
};

class ListItem : public ToggleButton {
  public:
    explicit ListItem(std::string text = "List item");
    ~ListItem() override;

    ControlKind kind() const override { return ControlKind::ListItem; }
    const char* class_name() const override { return "ListItem"; }
    void paint(PaintContext& context) override;
};

// A row of options, at most one selected. Every child counts as an option position, but
// only ToggleButton children are switched by select().
class ButtonGroup : public Panel {
  public:
    std::int32_t selected_index = 0;  // -1: nothing selected

    // Each label becomes a ToggleButton option, even in derived groups.
    explicit ButtonGroup(std::vector<std::string> options = {"One", "Two", "Three"});
    ~ButtonGroup() override;

    ControlKind kind() const override { return ControlKind::ButtonGroup; }
    const char* class_name() const override { return "ButtonGroup"; }
    // Equal-width options side by side, `spacing` apart, filling the group's frame.
    void layout(Scene& scene) override;

    // Appends an option whose activation selects it.
    virtual void option(std::string label);
    // Clamps to -1 .. child count - 1, sets every toggle child to (its index == selected
    // index) and reports through changed() when the index moved. Nothing without children.
    void select(int index);

  protected:
    // Gives a freshly added option its initial state and its selecting callback.
    void wire_option(ToggleButton& child);
};

class RadioGroup : public ButtonGroup {
  public:
    explicit RadioGroup(std::vector<std::string> options = {"Local", "Cloud"});
    ~RadioGroup() override;

    ControlKind kind() const override { return ControlKind::RadioGroup; }
    const char* class_name() const override { return "RadioGroup"; }
    // Appends a RadioButton option.
    void option(std::string label) override;
};

class NavBar : public ButtonGroup {
  public:
    explicit NavBar(std::vector<std::string> options = {"Overview", "Settings"});
    ~NavBar() override;

    ControlKind kind() const override { return ControlKind::NavBar; }
    const char* class_name() const override { return "NavBar"; }
};

}  // namespace veltrin::ui
