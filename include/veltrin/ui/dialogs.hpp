// Dialogs. (Placeholder: the dialog family fills this header.)
#pragma once

#include <string>

#include "veltrin/ui/panel.hpp"

namespace veltrin::ui {

class Dialog : public Panel {
public:
    bool modal = false;
    explicit Dialog(std::string title = "Dialog");
    ControlKind kind() const override { return ControlKind::Dialog; }
    const char* class_name() const override { return "Dialog"; }
    void open(Scene& scene);
    void close();
};

class Modal : public Dialog {
public:
    explicit Modal(std::string title = "Modal");
    ControlKind kind() const override { return ControlKind::Modal; }
    const char* class_name() const override { return "Modal"; }
};

class CommandPalette : public Modal {
public:
    CommandPalette();
    ControlKind kind() const override { return ControlKind::CommandPalette; }
    const char* class_name() const override { return "CommandPalette"; }
};

}  // namespace veltrin::ui
