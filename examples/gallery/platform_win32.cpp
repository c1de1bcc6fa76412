// The gallery on Windows: screenshots drawn into a window that is never shown (its OpenGL
// context and back buffer are real), and screen readers over UI Automation. A screen reader's
// request arrives as a window message (WM_GETOBJECT, or the bridge's own message for a call
// from another thread), which ends the frame loop's wait by itself, so nothing else watches.
#include <memory>
#include <string>

#include <veltrin/ui/accessibility.hpp>
#include <veltrin/ui/uia.hpp>
#include <veltrin/ui/window.hpp>

#include "platform.hpp"

namespace ui = veltrin::ui;

namespace gallery {

struct OffscreenContext::Impl {
    ui::Window window;
};

OffscreenContext::OffscreenContext(int width, int height)
    : impl_(new Impl{ui::Window(ui::WindowOptions{"veltrin::ui gallery", width, height, false})}) {}
OffscreenContext::~OffscreenContext() = default;

struct ScreenReader::Impl {
    Impl(ui::Accessibility& source, ui::Window& window, const std::string& name)
        : bridge(source, window.native_handle(), name) {}
    ui::UiaBridge bridge;
};

ScreenReader::ScreenReader(ui::Accessibility& source, ui::Window& window, const std::string& name)
    : impl_(std::make_unique<Impl>(source, window, name)) {}
ScreenReader::~ScreenReader() = default;

void ScreenReader::process() {
    impl_->bridge.process();
}

void ScreenReader::before_wait() {}

}  // namespace gallery
