// AtspiBridge: serves an Accessibility tree to Linux screen readers over AT-SPI2.
//
// The bridge talks to the session's accessibility bus through sd-bus from libsystemd, loaded
// at run time: without the library, without a session bus or while the session's
// accessibility is off, it simply stays off and the program runs as before. It is on when
// the session's org.a11y.Status says IsEnabled or ScreenReaderEnabled (watched while the
// program runs), or when the environment variable VELTRIN_ACCESSIBILITY is "1" (and never
// when it is "0").
//
// Everything runs on the UI thread: call process() after each frame (after the tree's
// update()) and whenever descriptor() is readable; a frame loop that sleeps can wait on
// descriptor() with poll(2) or hand it to a thread that only wakes the loop. Requests from
// a screen reader (actions, values, text edits, selection) are carried out inside process()
// through the Accessibility object, which updates its tree at once.
#pragma once

#include <memory>
#include <string>

namespace veltrin::ui {

class Accessibility;

class AtspiBridge {
  public:
    // `source` must outlive the bridge. `name` is the application's name for screen readers.
    AtspiBridge(Accessibility& source, std::string name);
    ~AtspiBridge();
    AtspiBridge(const AtspiBridge&) = delete;
    AtspiBridge& operator=(const AtspiBridge&) = delete;

    // Connected to the accessibility bus and registered.
    bool enabled() const;
    // The bus descriptor to wait on: the accessibility bus while enabled, else the session
    // bus while its status is watched, else -1.
    int descriptor() const;
    // Handles every pending bus message, sends the tree's pending events, and connects or
    // disconnects when the session's status changed.
    void process();

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace veltrin::ui
