// The self-check driver: runs the ordered list of labelled assertions against the toolkit
// and reports the first failure.
#pragma once

#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>

namespace veltrin::ui {
class Widget;
}

namespace veltrin::selfcheck {

// Test-only seam: called on each control the driver builds, right after construction,
// so a test can break a behaviour and watch the driver report it. The shipped executable
// never sets it.
struct Options {
    std::function<void(veltrin::ui::Widget&)> tamper;
};

// Counts assertions; a false condition throws std::runtime_error carrying the label.
class Checker {
  public:
    int checks = 0;

    void operator()(bool condition, const char* label) {
        ++checks;
        if (!condition) throw std::runtime_error(label);
    }
};

// Runs every check. On success writes "widgets: N assertions passed / 68 native classes"
// to `out` and returns 0; on the first failure writes "widgets failed at assertion N: label"
// to `err` and returns 1.
int run(std::ostream& out, std::ostream& err, const Options& options = {});

}  // namespace veltrin::selfcheck
