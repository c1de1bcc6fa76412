// Scene: one window's widget tree with focus, pointer capture, overlays, notices and the
// hover tooltip. Scene::frame is the single entry point of a frame.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "veltrin/ui/canvas.hpp"
#include "veltrin/ui/core.hpp"
#include "veltrin/ui/input.hpp"
#include "veltrin/ui/panel.hpp"
#include "veltrin/ui/widget.hpp"

namespace veltrin::ui {

class CommandPalette;
class Notification;

class Scene {
  public:
    struct Overlay {
        std::shared_ptr<Widget> widget;
        std::shared_ptr<Widget> previous_focus;  // focus when the overlay was shown
        bool modal = false;       // dims the background, blocks pointer and focus below
        bool popup = false;       // outside press closes it; one popup at a time
        bool keep_focus = false;  // showing it leaves focus where it is
    };

    struct Notice {
        std::shared_ptr<Notification> widget;
        double expires = 0;
    };

    static constexpr double kDoubleClickSeconds = 0.4;
    static constexpr float kDoubleClickDistance = 5;
    static constexpr double kTooltipDelay = 0.6;
    static constexpr Color kModalVeil = 0x68000000;

    Theme theme;
    std::shared_ptr<CommandPalette> palette;
    std::function<void(const std::string&)> on_copy;
    // Run when the toolkit drops an input-method composition that the platform still holds
    // (the focus left the field showing it, or Escape cancelled it), so that the platform
    // cancels it too and its commit never lands: connect it to Window::cancel_composition.
    std::function<void()> on_composition_cancel;

  protected:
    std::shared_ptr<Panel> root_;
    std::shared_ptr<Widget> focus_;

  public:
    std::shared_ptr<Widget> capture;
    std::shared_ptr<Widget> hover;
    std::vector<Overlay> overlays;
    std::vector<Notice> notices;
    std::set<ControlKind> painted_kinds;
    std::set<std::string> painted_classes;
    Canvas* canvas = nullptr;
    Input input;
    Vec2 viewport{1, 1};
    double time = 0;
    double last_press_time = -10;
    double hover_since = 0;
    Vec2 last_press_position{};
    const Widget* last_press_target = nullptr;
    bool suppress_release = false;

    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::shared_ptr<Panel>& root() const { return root_; }
    const std::shared_ptr<Widget>& focus() const { return focus_; }

    // Events, dispatch and focus.
    bool dispatch(std::shared_ptr<Widget> target, Event event, bool bubble);
    std::shared_ptr<Widget> pointer_target(Vec2 point) const;
    void focus(std::shared_ptr<Widget> widget);
    std::vector<std::shared_ptr<Widget>> focus_order() const;
    void collect_focus(const std::shared_ptr<Widget>& from,
                       std::vector<std::shared_ptr<Widget>>& out) const;
    std::shared_ptr<Widget> find(const std::string& id) const;
    bool wants_text_input() const;

    // Input-method composition (see Input::composition and TextField::composition).
    // True while the frame carries a composition that the scene has not dropped.
    bool composition_shown() const;
    // Drops the frame's composition: no field shows it, and when the platform commits it
    // anyway the commit is discarded. Runs on_composition_cancel. Nothing without one.
    void cancel_composition();
    // The focused text field's caret in logical pixels as of the last frame, where the
    // platform's input method places its candidate window (Window::text_input_rect); zero-sized
    // at (0, 0) when no editable text field has the focus.
    Rect text_input_rect() const { return text_input_rect_; }

    // Frame, overlays and notices.
    void layout(float width, float height);
    void show(std::shared_ptr<Widget> widget, bool modal, bool popup, Vec2 position,
              bool keep_focus);
    void close(const Widget* widget);
    void close_top();
    void notify(std::shared_ptr<Notification> notification, double seconds);
    void tick_tree(const std::shared_ptr<Widget>& widget);
    void frame(Canvas& canvas, const Input& input, double time);
    // The earliest frame time at which a frame without input would paint something different
    // from the last frame: the first notice expiry, the hover tooltip's delay running out,
    // and every painted widget's next_change (in the tree, the overlays and the notices).
    // `time` (the last frame's) while something animates continuously; infinity when nothing
    // is due, so that a frame loop may wait for the next event:
    //     window.wait(std::max(0.0, scene.next_change() - seconds_now))
    double next_change() const;

    // Records a drawn widget in painted_kinds / painted_classes without allocating for
    // classes already seen (class names are static strings, so their address identifies them).
    void record_paint(const Widget& widget);

  private:
    std::unordered_set<const char*> seen_class_names_;
    bool composition_dropped_ = false;  // the current composition was cancelled by the scene
    Rect text_input_rect_{};

    bool in_focus_order(const Widget& widget) const;
    void handle_pointer(const std::shared_ptr<Widget>& target_in);
    void handle_keys();
    void paint_tooltip(PaintContext& context);
};

}  // namespace veltrin::ui
