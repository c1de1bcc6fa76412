#include <sstream>

#include <gtest/gtest.h>

#include "self_check.hpp"

namespace {

TEST(SelfCheck, SuccessPrintsOneSummaryLine) {
    std::ostringstream out, err;
    EXPECT_EQ(veltrin::selfcheck::run(out, err), 0);
    const std::string line = out.str();
    EXPECT_EQ(line.rfind("widgets: ", 0), 0u);
    EXPECT_NE(line.find(" assertions passed / 68 native classes\n"), std::string::npos);
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_TRUE(err.str().empty());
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
