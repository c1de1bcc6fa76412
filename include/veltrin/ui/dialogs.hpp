// Dialogs, message box and command palette.
//
//   Dialog          titled, draggable panel shown as a scene overlay; closed by its close glyph
//   Modal           a dialog shown modally (veil, pointer and Tab kept inside it)
//   MessageBox      a modal with a message and OK / Cancel that reports the answer
//   PaletteQuery    the palette's search field; hands Enter / Up / Down to the palette
//   CommandPalette  a modal that filters named commands as you type and runs the chosen one
//
// Controls that close themselves take a copy of their callback, close, and only then call the
// copy, so a callback may reopen, replace or destroy the control that called it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "veltrin/ui/buttons.hpp"
#include "veltrin/ui/display.hpp"
#include "veltrin/ui/lists.hpp"
#include "veltrin/ui/panel.hpp"
#include "veltrin/ui/text_field.hpp"

namespace veltrin::ui {

class Dialog : public Panel {
  public:
    static constexpr float kTitleBar = 44;    // height of the title bar (drag area)
    static constexpr float kContentTop = 54;  // arranged children start below the title bar
    static constexpr float kCloseZone = 44;   // close glyph area at the title bar's right end

    bool modal = false;
    // The dialog's own drag state (title-bar dragging); the Panel drag members stay unused.
    bool dragging = false;
    Vec2 drag_start{};   // pointer position at the press
    Vec2 drag_origin{};  // requested frame position at the press

    explicit Dialog(std::string title = "Dialog");
    ~Dialog() override;

    ControlKind kind() const override { return ControlKind::Dialog; }
    const char* class_name() const override { return "Dialog"; }
    void event(Event& event) override;
    void paint(PaintContext& context) override;
    float content_top() const override { return kContentTop; }

    // Shows the dialog as an overlay centred in the scene (modal when `modal`), moving focus
    // into it. The dialog must be held by a shared pointer and have no parent.
    void open(Scene& scene);
    // Closes the overlay if the dialog is shown; the scene restores the saved focus.
    void close();
};

class Modal : public Dialog {
  public:
    explicit Modal(std::string title = "Modal");
    ~Modal() override;

    ControlKind kind() const override { return ControlKind::Modal; }
    const char* class_name() const override { return "Modal"; }
};

class MessageBox : public Modal {
  public:
    std::string message;
    std::function<void(bool)> on_answer;
    std::shared_ptr<Label> label;
    std::shared_ptr<Button> confirm;  // "确定", primary; answers true
    std::shared_ptr<Button> cancel;   // "取消"; answers false

    explicit MessageBox(std::string title = "消息", std::string message = "操作已完成",
                        std::function<void(bool)> on_answer = {});
    ~MessageBox() override;

    ControlKind kind() const override { return ControlKind::MessageBox; }
    const char* class_name() const override { return "MessageBox"; }
    // Enter answers true, Escape false; other events are the dialog's.
    void event(Event& event) override;
    void layout(Scene& scene) override;

    // Closes the box (when shown), then reports `yes` through a copy of `on_answer`.
    void answer(bool yes);
};

// The palette's search field: Enter, Up and Down go to `on_key` instead of the field.
class PaletteQuery : public SearchField {
  public:
    std::function<void(int)> on_key;

    PaletteQuery();
    ~PaletteQuery() override;

    void event(Event& event) override;
};

class CommandPalette : public Modal {
  public:
    struct Command {
        std::string label;
        std::function<void()> action;
    };

    std::vector<Command> commands;
    std::vector<int> filtered;  // indices into `commands`, in display order
    std::shared_ptr<PaletteQuery> query;
    std::shared_ptr<ListBox> list;

    CommandPalette();
    ~CommandPalette() override;

    ControlKind kind() const override { return ControlKind::CommandPalette; }
    const char* class_name() const override { return "CommandPalette"; }
    void layout(Scene& scene) override;
    // Right after opening, the palette itself holds the focus: hand it to the query.
    void tick(Scene& scene) override;

    void command(std::string label, std::function<void()> action);
    // Sets the query text (throws "Invalid field value" when the field refuses it) and filters.
    void search(std::string text);
    // Rebuilds `filtered` and the list from the query, ASCII case-insensitively.
    void filter();
    // Runs the command shown at `row` (the list's selection when row < 0) after closing the
    // palette. No selection or an out-of-range row does nothing.
    void execute(int row);

  private:
    // The query's Enter runs the selected command; Up / Down move the list selection.
    void navigate(int key);
};

}  // namespace veltrin::ui
