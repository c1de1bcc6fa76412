// Window::wake under a real X server (run_xvfb.sh): another thread ends the UI thread's wait,
// and the wake itself is no input.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "veltrin/ui/window.hpp"

namespace veltrin::ui {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A hidden window with nothing pending: what is queued at creation is polled away first.
struct QuietWindow {
    Window window{WindowOptions{"wake", 320, 200, false}};
    QuietWindow() {
        for (int i = 0; i < 20; ++i) {
            window.poll();
            if (!window.wait(0.02)) break;
        }
    }
};

TEST(WindowWake, ThreadEndsALongWait) {
    QuietWindow quiet;
    Window& window = quiet.window;
    std::atomic<bool> waiting{false};
    std::thread waker([&] {
        while (!waiting.load())
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        window.wake();
    });
    const auto start = Clock::now();
    waiting.store(true);
    const bool woken = window.wait(10);
    const double waited = seconds_since(start);
    waker.join();
    EXPECT_TRUE(woken);
    // Far below the 10 s asked for; the margin is for a loaded machine, not a timing claim.
    EXPECT_LT(waited, 5.0);
}

TEST(WindowWake, WakeIsNoInputAndRepeatedWakesCountAsOne) {
    QuietWindow quiet;
    Window& window = quiet.window;
    std::thread waker([&] {
        for (int i = 0; i < 50; ++i)
            window.wake();
    });
    waker.join();
    EXPECT_TRUE(window.wait(0));  // a wake before the wait: it returns at once
    ASSERT_TRUE(window.poll());
    const Input& in = window.input();
    EXPECT_FALSE(in.pointer_pressed || in.pointer_released || in.secondary_pressed);
    EXPECT_EQ(in.key, 0);
    EXPECT_TRUE(in.text.empty());
    EXPECT_FALSE(in.cancel);
    EXPECT_FALSE(window.wait(0.05));  // the fifty wakes were one event, polled away
}

TEST(WindowWake, WakeAfterPollStillEndsTheNextWait) {
    QuietWindow quiet;
    Window& window = quiet.window;
    window.wake();
    ASSERT_TRUE(window.poll());
    EXPECT_FALSE(window.wait(0.05));
    std::thread waker([&] { window.wake(); });
    waker.join();
    const auto start = Clock::now();
    EXPECT_TRUE(window.wait(10));
    EXPECT_LT(seconds_since(start), 5.0);
}

}  // namespace
}  // namespace veltrin::ui
