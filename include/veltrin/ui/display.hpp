// Display widgets. (Placeholder: the display-widget family fills this header.)
#pragma once

#include <string>

#include "veltrin/ui/widget.hpp"

namespace veltrin::ui {

class Callout : public Widget {
public:
    std::string body;
    explicit Callout(std::string title = "提示", std::string body = "操作已完成");
    ControlKind kind() const override { return ControlKind::Callout; }
    const char* class_name() const override { return "Callout"; }
};

class Notification : public Callout {
public:
    explicit Notification(std::string title = "通知", std::string body = "操作已完成");
    ControlKind kind() const override { return ControlKind::Notification; }
    const char* class_name() const override { return "Notification"; }
    void show(Scene& scene, double seconds);
};

class Tooltip : public Widget {
public:
    explicit Tooltip(std::string text = "Tooltip");
    ControlKind kind() const override { return ControlKind::Tooltip; }
    const char* class_name() const override { return "Tooltip"; }
};

}  // namespace veltrin::ui
