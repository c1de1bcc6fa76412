// Display widgets. All but Breadcrumb are transparent: the pointer passes through them to
// whatever lies beneath.
//
//   Label          one line of left-aligned text
//   Badge          Label drawn as an accent pill
//   Callout        glass box with a title and a body line
//   Notification   Callout queued and expired by the scene
//   Tooltip        small glass box with centred text
//   Avatar         round accent disc with the first two characters of a name
//   Separator      horizontal or vertical hairline
//   StatusBar      bar with left and right aligned texts
//   Breadcrumb     clickable path of items
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "veltrin/ui/widget.hpp"

namespace veltrin::ui {

class Label : public Widget {
  public:
    float size = 14;
    std::int32_t weight = 400;
    Color color = 0;  // 0: the theme's text colour, or text_disabled while not enabled

    explicit Label(std::string text = {});
    ~Label() override;

    ControlKind kind() const override { return ControlKind::Label; }
    const char* class_name() const override { return "Label"; }
    void paint(PaintContext& context) override;
};

class Badge : public Label {
  public:
    explicit Badge(std::string text = "3");
    ~Badge() override;

    ControlKind kind() const override { return ControlKind::Badge; }
    const char* class_name() const override { return "Badge"; }
    void paint(PaintContext& context) override;
};

class Callout : public Widget {
  public:
    std::string body;  // second line; the title is `text`

    explicit Callout(std::string title = "提示", std::string body = "操作已完成");
    ~Callout() override;

    ControlKind kind() const override { return ControlKind::Callout; }
    const char* class_name() const override { return "Callout"; }
    void paint(PaintContext& context) override;
};

class Notification : public Callout {
  public:
    explicit Notification(std::string title = "通知", std::string body = "操作已完成");
    ~Notification() override;

    ControlKind kind() const override { return ControlKind::Notification; }
    const char* class_name() const override { return "Notification"; }
    // Queues this notification in the scene for `seconds`. The notification must be owned
    // by a shared_ptr (std::bad_weak_ptr otherwise).
    void show(Scene& scene, double seconds);
};

class Tooltip : public Widget {
  public:
    explicit Tooltip(std::string text = "Tooltip");
    ~Tooltip() override;

    ControlKind kind() const override { return ControlKind::Tooltip; }
    const char* class_name() const override { return "Tooltip"; }
    void paint(PaintContext& context) override;
};

class Avatar : public Widget {
  public:
    Color color = 0;  // 0: the theme's accent

    explicit Avatar(std::string name = "VU");
    ~Avatar() override;

    ControlKind kind() const override { return ControlKind::Avatar; }
    const char* class_name() const override { return "Avatar"; }
    void paint(PaintContext& context) override;
    // The first two whole UTF-8 code points of the name (not the first letters of words).
    std::string initials() const;
};

class Separator : public Widget {
  public:
    bool vertical = false;

    // 300 by 1 when horizontal, 1 by 100 when vertical.
    explicit Separator(bool vertical = false);
    ~Separator() override;

    ControlKind kind() const override { return ControlKind::Separator; }
    const char* class_name() const override { return "Separator"; }
    void paint(PaintContext& context) override;
};

class StatusBar : public Widget {
  public:
    std::string right_text;  // drawn right-aligned; the left text is `text`

    explicit StatusBar(std::string left = "Ready", std::string right = {});
    ~StatusBar() override;

    ControlKind kind() const override { return ControlKind::StatusBar; }
    const char* class_name() const override { return "StatusBar"; }
    void paint(PaintContext& context) override;
};

class Breadcrumb : public Widget {
  public:
    std::vector<std::string> items;
    std::function<void(int)> on_navigate;
    // Item boundaries (absolute x) measured by the last paint: item count + 1 entries.
    std::vector<float> positions;
    std::int32_t current = 0;  // keyboard-selected item

    explicit Breadcrumb(std::vector<std::string> items = {"Home", "Project"});
    ~Breadcrumb() override;

    ControlKind kind() const override { return ControlKind::Breadcrumb; }
    const char* class_name() const override { return "Breadcrumb"; }
    // Release over an item: select and navigate. Enter navigates to `current`; Left and
    // Right move `current`.
    void event(Event& event) override;
    void paint(PaintContext& context) override;
};

}  // namespace veltrin::ui
