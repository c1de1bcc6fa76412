// What the gallery does differently per platform, one source each (platform_linux.cpp,
// platform_win32.cpp):
//
//   OffscreenContext   an OpenGL 3.3 core context without a visible window, current on this
//                      thread, whose default framebuffer is width x height (--screenshot)
//   ScreenReader       the platform's screen-reader bridge over the scene's accessibility tree,
//                      and what wakes the idle frame loop when a screen reader asks something
#pragma once

#include <memory>
#include <string>

namespace veltrin::ui {
class Accessibility;
class Window;
}  // namespace veltrin::ui

namespace gallery {

class OffscreenContext {
  public:
    OffscreenContext(int width, int height);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Everything runs on the UI thread: requests are carried out inside process() (Linux: the
// accessibility bus) or inside the window's own message handling (Windows).
class ScreenReader {
  public:
    // `source` and `window` must outlive the bridge.
    ScreenReader(veltrin::ui::Accessibility& source, veltrin::ui::Window& window,
                 const std::string& name);
    ~ScreenReader();
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // Handles pending requests and sends the tree's pending events.
    void process();
    // Called before the loop waits: a request arriving during the wait ends it.
    void before_wait();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gallery
