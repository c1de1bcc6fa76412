// save_png: exact round trips through an independent decoder, the dimension check, and the
// guarantee that a failed write leaves neither a partial file nor a damaged existing one.
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gpu_test_data.hpp"
#include "test_support.hpp"
#include "veltrin/ui/renderer.hpp"

namespace ui = veltrin::ui;
namespace fs = std::filesystem;
using veltrin::test::decode_png;
using veltrin::ui::test_support::expect_throw_message;

namespace {

// A fresh, empty directory per test under the build's test output.
class PngFile : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(VELTRIN_TEST_OUTPUT) / "png" / info->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.insert(e.path().filename().string());
        return names;
    }

    static std::string contents(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    void expect_round_trip(const ui::Pixels& image) {
        const std::string path = (dir / "image.png").string();
        ui::save_png(path, image);
        std::string error;
        const auto decoded = decode_png(path, &error);
        ASSERT_TRUE(decoded) << error;
        EXPECT_EQ(decoded->width, image.width);
        EXPECT_EQ(decoded->height, image.height);
        EXPECT_EQ(decoded->rgba, image.rgba);
        EXPECT_EQ(entries(), std::set<std::string>{"image.png"});
    }

    fs::path dir;
};

ui::Pixels noise(int width, int height, unsigned seed) {
    ui::Pixels p{width, height, {}};
    std::mt19937 random(seed);
    p.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (auto& byte : p.rgba)
        byte = static_cast<std::uint8_t>(random());
    return p;
}

}  // namespace

TEST_F(PngFile, OnePixelRoundTrips) {
    expect_round_trip({1, 1, {12, 34, 56, 78}});
}

// Premultiplying would darken the colours of translucent pixels and zero those of clear ones.
TEST_F(PngFile, TranslucentPixelsKeepStraightColour) {
    expect_round_trip({3, 2, {200, 100, 50, 128, 255, 255, 255, 1,   10, 20, 30, 0,
                              0,   0,   0,  255, 90,  180, 45,  254, 7,  7,  7,  64}});
}

TEST_F(PngFile, RowsStayTopToBottom) {
    expect_round_trip(noise(37, 23, 1));
}

TEST_F(PngFile, ReplacesAnExistingFile) {
    std::ofstream(dir / "image.png") << "old";
    expect_round_trip(noise(5, 4, 2));
}

TEST_F(PngFile, BadDimensionsTouchNoFile) {
    const std::string path = (dir / "image.png").string();
    struct Case {
        const char* name;
        ui::Pixels pixels;
    };
    std::vector<Case> cases = {
        {"one byte short", {2, 2, std::vector<std::uint8_t>(15)}},
        {"one byte long", {2, 2, std::vector<std::uint8_t>(17)}},
        {"zero width", {0, 2, {}}},
        {"negative height", {2, -1, {}}},
        // 65536 x 65536 x 4 is 2^34: a 32-bit product would wrap to 0 and accept no bytes.
        {"32-bit wrap", {65536, 65536, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_throw_message<std::invalid_argument>([&] { ui::save_png(path, c.pixels); },
                                                    "PNG dimensions");
        EXPECT_TRUE(entries().empty());
    }
}

TEST_F(PngFile, PathErrors) {
    const ui::Pixels pixel{1, 1, {1, 2, 3, 4}};
    expect_throw_message<std::runtime_error>(
        [&] { ui::save_png((dir / "missing" / "image.png").string(), pixel); },
        "PNG output (No such file or directory)");
    expect_throw_message<std::invalid_argument>(
        [&] { ui::save_png((dir / "bad\xff.png").string(), pixel); }, "Invalid UTF-8");
    // A directory in the way fails only at the final rename; the written file goes again.
    fs::create_directory(dir / "taken.png");
    expect_throw_message<std::runtime_error>(
        [&] { ui::save_png((dir / "taken.png").string(), pixel); }, "PNG replace (Is a directory)");
    EXPECT_EQ(entries(), std::set<std::string>{"taken.png"});
}

// A file size limit makes the encoder's writes fail part-way, in the encoder itself or when
// the last buffered bytes are flushed; the existing file must survive either way.
TEST_F(PngFile, FailedWriteKeepsTheExistingFile) {
    struct Case {
        const char* name;
        ui::Pixels pixels;
        std::string message_start;
    };
    const std::vector<Case> cases = {
        {"large image", noise(96, 96, 3), "PNG pixels ("},
        {"small image", {1, 1, {1, 2, 3, 4}}, "PNG commit (File too large)"},
    };
    const fs::path target = dir / "image.png";
    std::ofstream(target) << "the previous picture";
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rlimit small = saved;
        small.rlim_cur = 16;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        std::string message;
        try {
            ui::save_png(target.string(), c.pixels);
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(message.substr(0, c.message_start.size()), c.message_start) << message;
        EXPECT_EQ(contents(target), "the previous picture");
        EXPECT_EQ(entries(), std::set<std::string>{"image.png"});
    }
    std::signal(SIGXFSZ, previous_handler);
}
