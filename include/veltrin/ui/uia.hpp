// UiaBridge: serves an Accessibility tree to Windows screen readers through UI Automation.
//
// The bridge subclasses the window to answer WM_GETOBJECT with a provider for the tree's root
// and creates one provider per node as clients walk the tree. UIAutomationCore.dll is loaded
// at run time: without it, or when any function the bridge needs is missing or fails, the
// bridge stays off and the program runs as before.
//
// The tree is only read and changed on the UI thread (the window's thread). A client's call
// that arrives on another thread is handed to the window with a private message and carried
// out by its procedure, so the frame loop must keep dispatching messages. Call process()
// after each frame's tree update: it raises the tree's pending events for listening clients.
#pragma once

#include <memory>
#include <string>

namespace veltrin::ui {

class Accessibility;

class UiaBridge {
  public:
    // `source` must outlive the bridge; `window` is the HWND (Window::native_handle()).
    UiaBridge(Accessibility& source, void* window, std::string name);
    ~UiaBridge();
    UiaBridge(const UiaBridge&) = delete;
    UiaBridge& operator=(const UiaBridge&) = delete;

    // A client has asked for the tree (WM_GETOBJECT seen).
    bool enabled() const;
    // After each frame's tree update: raises the pending events.
    void process();

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

namespace detail {
// For tests, on the window's thread: the root provider of the bridge serving `window` (the
// HWND) as an IRawElementProviderSimple* the caller must Release, or null when none is on.
void* uia_root_provider(void* window);
}  // namespace detail

}  // namespace veltrin::ui
