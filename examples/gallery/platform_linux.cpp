// The gallery on Linux: screenshots on an EGL pbuffer (no display needed) and screen readers
// over AT-SPI2, with a helper thread that wakes the frame loop when the bus has a message.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <veltrin/ui/accessibility.hpp>
#include <veltrin/ui/atspi.hpp>
#include <veltrin/ui/window.hpp>

#include "../pbuffer_context.hpp"
#include "platform.hpp"

namespace ui = veltrin::ui;

namespace gallery {

namespace {

// The accessibility bus is read only on the UI thread (AtspiBridge::process). This thread
// only waits for its descriptor to become readable and then wakes the window; it waits again
// once the UI thread has handled the messages and re-armed it, so a readable descriptor
// wakes the loop once rather than continuously.
//
//   UI thread                                     watcher
//   poll, process, frame, process, arm(fd) ---->  poll(fd, interrupt)
//   wait ...                            <-------  readable: wake, wait to be armed
//   poll, process (reads the messages), ...

class BusWatcher {
  public:
    explicit BusWatcher(ui::Window& window) : window_(window) {
        if (pipe2(interrupt_, O_CLOEXEC | O_NONBLOCK) != 0)
            throw std::runtime_error("BusWatcher pipe");
        thread_ = std::thread([this] { run(); });
    }
    ~BusWatcher() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_one();
        interrupt();
        thread_.join();
        close(interrupt_[0]);
        close(interrupt_[1]);
    }
    BusWatcher(const BusWatcher&) = delete;
    BusWatcher& operator=(const BusWatcher&) = delete;

    // The UI thread has handled the bus: watch `descriptor` (-1: nothing to watch).
    void arm(int descriptor) {
        bool moved = false;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            moved = descriptor != descriptor_;
            descriptor_ = descriptor;
            armed_ = true;
        }
        changed_.notify_one();
        if (moved) interrupt();  // stop watching the old descriptor
    }

  private:
    void interrupt() {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(interrupt_[1], &byte, 1);
    }

    void run() {
        for (;;) {
            int descriptor = -1;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return stop_ || (armed_ && descriptor_ >= 0); });
                if (stop_) return;
                descriptor = descriptor_;
            }
            pollfd fds[2] = {{descriptor, POLLIN, 0}, {interrupt_[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) continue;
            if ((fds[1].revents & POLLIN) != 0) {
                char drain[64];
                while (read(interrupt_[0], drain, sizeof drain) > 0) {
                }
                continue;  // the descriptor changed or the watcher stops
            }
            if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    armed_ = false;
                }
                window_.wake();
            }
        }
    }

    ui::Window& window_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int interrupt_[2] = {-1, -1};
    int descriptor_ = -1;
    bool armed_ = false;
    bool stop_ = false;
};

}  // namespace

struct OffscreenContext::Impl {
    Impl(int width, int height) : context(width, height) {}
    showcase::PbufferContext context;
};

OffscreenContext::OffscreenContext(int width, int height)
    : impl_(std::make_unique<Impl>(width, height)) {}
OffscreenContext::~OffscreenContext() = default;

struct ScreenReader::Impl {
    Impl(ui::Accessibility& source, ui::Window& window, const std::string& name)
        : bridge(source, name), watcher(window) {}
    ui::AtspiBridge bridge;
    BusWatcher watcher;
};

ScreenReader::ScreenReader(ui::Accessibility& source, ui::Window& window, const std::string& name)
    : impl_(std::make_unique<Impl>(source, window, name)) {}
ScreenReader::~ScreenReader() = default;

void ScreenReader::process() {
    impl_->bridge.process();
}

void ScreenReader::before_wait() {
    impl_->watcher.arm(impl_->bridge.descriptor());
}

}  // namespace gallery
