#include <sstream>

#include <gtest/gtest.h>

#include "self_check.hpp"
#include "veltrin/ui/control_kind.hpp"
#include "veltrin/ui/widget.hpp"

namespace {

using veltrin::ui::ControlKind;
using veltrin::ui::Widget;

TEST(SelfCheck, CompleteRunPrintsOneSummaryLine) {
    std::ostringstream out, err;
    EXPECT_EQ(veltrin::selfcheck::run(out, err), 0) << err.str();
    const std::string line = out.str();
    EXPECT_EQ(line.rfind("widgets: ", 0), 0u);
    EXPECT_NE(line.find(" assertions passed / 68 native classes\n"), std::string::npos);
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_TRUE(err.str().empty());
    // 410 registry assertions plus at least one for each of the other 118 labels.
    EXPECT_GE(std::stoi(line.substr(9)), 528);
}

// A button that cannot be activated by a click makes the run stop at the first assertion
// that depends on it, with its number and label on the error stream.
TEST(SelfCheck, BrokenButtonReportsTheFailingAssertion) {
    veltrin::selfcheck::Options broken;
    broken.tamper = [](Widget& w) {
        if (w.kind() == ControlKind::Button) w.on_activate = nullptr, w.enabled = false;
    };
    std::ostringstream out, err;
    EXPECT_EQ(veltrin::selfcheck::run(out, err, broken), 1);
    EXPECT_TRUE(out.str().empty());
    EXPECT_EQ(err.str(), "widgets failed at assertion 414: button release activates\n");
}

TEST(SelfCheck, CheckerCountsAndThrowsTheLabel) {
    veltrin::selfcheck::Checker check;
    check(true, "first");
    try {
        check(false, "second");
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "second");
    }
    EXPECT_EQ(check.checks, 2);
}

}  // namespace
