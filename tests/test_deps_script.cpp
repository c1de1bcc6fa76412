// scripts/deps.sh without privileges: it names the missing packages and the command that
// installs them, fails, and never runs apt-get or sudo. A fake apt-get and sudo first on the
// PATH record any call, so a regression cannot install anything either.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32)

// The script beside this test's source: tests/test_deps_script.cpp -> scripts/deps.sh.
const fs::path kScript = fs::path(__FILE__).parent_path().parent_path() / "scripts" / "deps.sh";

struct Result {
    int status = -1;
    std::string output;  // standard output and error together
};

class DepsScript : public ::testing::Test {
  protected:
    fs::path bin = fs::temp_directory_path() / ("veltrin-deps-" + std::to_string(getpid()));
    fs::path marker = bin / "called";

    void SetUp() override {
        ASSERT_TRUE(fs::exists(kScript)) << kScript;
        fs::create_directories(bin);
        for (const char* tool : {"apt-get", "sudo"}) {
            const fs::path fake = bin / tool;
            std::ofstream(fake) << "#!/bin/sh\necho \"$0 $*\" >> '" << marker.string()
                                << "'\nexit 1\n";
            fs::permissions(fake, fs::perms::owner_all);
        }
    }
    void TearDown() override { fs::remove_all(bin); }

    Result run(const std::string& required, const std::string& optional, bool unprivileged = true) {
        const std::string command =
            "PATH='" + bin.string() + "':\"$PATH\" VELTRIN_DEPS_PACKAGES='" + required +
            "' VELTRIN_DEPS_OPTIONAL='" + optional +
            "' VELTRIN_DEPS_ASSUME_UNPRIVILEGED=" + (unprivileged ? "1" : "0") + " sh '" +
            kScript.string() + "' 2>&1";
        Result result;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return result;
        char buffer[512];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.output.append(buffer, n);
        const int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }
};

TEST_F(DepsScript, MissingPackageIsNamedWithTheInstallCommandAndFails) {
    // dpkg itself is always installed where the script runs; the other name never exists.
    const Result r = run("dpkg veltrin-no-such-package", "");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(r.output,
              "deps.sh: missing packages: veltrin-no-such-package\n"
              "deps.sh: install them as root with:\n"
              "  apt-get update -qq && apt-get install -y -qq --no-install-recommends "
              "veltrin-no-such-package\n");
    EXPECT_FALSE(fs::exists(marker)) << "apt-get or sudo was run";
}

TEST_F(DepsScript, OptionalPackagesNeverFailTheCheck) {
    const Result present = run("dpkg", "");
    EXPECT_EQ(present.status, 0) << present.output;
    EXPECT_EQ(present.output, "");

    const Result optional = run("dpkg", "veltrin-no-such-cache");
    EXPECT_EQ(optional.status, 0) << optional.output;
    EXPECT_EQ(optional.output, "deps.sh: optional, for faster rebuilds: veltrin-no-such-cache\n");
    EXPECT_FALSE(fs::exists(marker)) << "apt-get or sudo was run";
}

// With privileges (root, or sudo: here the fake one) apt runs quietly; the fake apt-get fails
// the update, so the script stops there with a failure.
TEST_F(DepsScript, PrivilegedRunCallsAptQuietlyAndStopsWhenItFails) {
    const Result r = run("veltrin-no-such-package", "", false);
    EXPECT_NE(r.status, 0) << r.output;
    std::ifstream calls(marker);
    std::string line;
    ASSERT_TRUE(std::getline(calls, line)) << "apt-get was not run";
    EXPECT_NE(line.find("apt-get -qq -o=Dpkg::Use-Pty=0 update"), std::string::npos) << line;
    EXPECT_FALSE(std::getline(calls, line)) << "ran on after a failed update: " << line;
}

#else

TEST(DepsScript, NeedsAPosixShell) {
    GTEST_SKIP() << "scripts/deps.sh is a POSIX shell script";
}

#endif

}  // namespace
