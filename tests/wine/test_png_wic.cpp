// save_png through the Windows Imaging Component. The images are written here; the Linux side
// decodes them with its own decoder (check_png.py, the next CTest test) and compares every
// byte with the .rgba file written beside each image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>

#include "test_support.hpp"
#include "veltrin/ui/renderer.hpp"

namespace ui = veltrin::ui;
namespace fs = std::filesystem;
using veltrin::ui::test_support::expect_throw_message;

namespace {

// Every test writes beneath this directory. VELTRIN_WINE_OUTPUT comes from the build, and SetUp
// adds one subdirectory per test under it.
const fs::path kOutput = fs::path(VELTRIN_WINE_OUTPUT) / "png";

// The header is the width and height in text, then a newline, then the raw RGBA bytes with no
// separator. For example, the 4×3 image gives "4 3\n" followed by 48 bytes.
void write_raw(const fs::path& p, const ui::Pixels& image) {
    std::ofstream out(p, std::ios::binary);
    out << image.width << ' ' << image.height << '\n';
    out.write(reinterpret_cast<const char*>(image.rgba.data()),
              static_cast<std::streamsize>(image.rgba.size()));
}

// The file is read in binary mode, so the PNG signature's line-ending bytes come back untranslated
// for the substr checks.
std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Paths reach save_png as UTF-8, whatever the process's ANSI code page is.
std::string utf8(const fs::path& p) {
    // The stored path is converted to UTF-8. Copying the char8_t units into a std::string keeps
    // the bytes unchanged.
    const std::u8string s = p.u8string();
    return {s.begin(), s.end()};
}

// Only file names are collected. The set sorts them, so the EXPECT_EQ comparisons do not depend on
// directory order.
std::set<std::string> entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

class WicPng : public ::testing::Test {
  protected:
    // The test's directory is removed and recreated, so entries() sees only the files that this
    // test run wrote.
    void SetUp() override {
        dir = kOutput / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    fs::path dir;
};

// Each image goes to <name>.png with its input beside it (<name>.rgba) for the decoder check.
TEST_F(WicPng, ImagesForTheDecoderCheck) {
    ui::Pixels one{1, 1, {0x12, 0x34, 0x56, 0x78}};
    // Straight alpha: colours must survive unpremultiplied at every alpha, 0 and 255 included.
    ui::Pixels translucent{4, 3, {}};
    for (int i = 0; i < 12; ++i) {
        // v runs 0, 21, …, 231 over the twelve pixels. Alpha is forced to 0 for the first pixel
        // and 255 for the last. For example, i = 5 gives the pixel (150, 105, 200, 105).
        const auto v = static_cast<std::uint8_t>(i * 21);
        translucent.rgba.insert(translucent.rgba.end(), {static_cast<std::uint8_t>(255 - v), v, 200,
                                                         static_cast<std::uint8_t>(i == 0    ? 0
                                                                                   : i == 11 ? 255
                                                                                             : v)});
    }
    for (const auto& [name, image] :
         {std::pair{"one", one}, std::pair{"translucent", translucent}}) {
        ui::save_png((dir / (std::string(name) + ".png")).string(), image);
        write_raw(dir / (std::string(name) + ".rgba"), image);
    }
    EXPECT_EQ(entries(dir), (std::set<std::string>{"one.png", "one.rgba", "translucent.png",
                                                   "translucent.rgba"}));
    // A PNG file begins with one non-ASCII byte, then the letters "PNG". Bytes 1 to 3 are
    // therefore enough to recognise the format.
    EXPECT_EQ(contents(dir / "one.png").substr(1, 3), "PNG");
}

TEST_F(WicPng, ReplacesAnExistingFileAndLeavesNoTemporary) {
    const fs::path target = dir / "image.png";
    // The target exists beforehand with other contents. The set check afterwards shows that it was
    // replaced and that no second file was left in the directory.
    std::ofstream(target) << "old";
    ui::save_png(target.string(), ui::Pixels{2, 1, std::vector<std::uint8_t>(8, 255)});
    EXPECT_EQ(contents(target).substr(1, 3), "PNG");
    EXPECT_EQ(entries(dir), std::set<std::string>{"image.png"});
}

TEST_F(WicPng, ErrorsNameTheStep) {
    // A 2×2 image needs 2 × 2 × 4 = 16 bytes, and this buffer holds 15.
    const ui::Pixels short_by_one{2, 2, std::vector<std::uint8_t>(15, 0)};
    expect_throw_message<std::invalid_argument>(
        [&] { ui::save_png((dir / "a.png").string(), short_by_one); }, "PNG dimensions");
    expect_throw_message<std::invalid_argument>(
        [&] {
            // A 0xFF byte never occurs in UTF-8. The path is refused before anything is written,
            // as the empty-directory check below confirms.
            ui::save_png(utf8(dir) + "/a\xFF.png", ui::Pixels{1, 1, {0, 0, 0, 0}});
        },
        "Invalid UTF-8");
    EXPECT_TRUE(entries(dir).empty());
    try {
        // The "missing" subdirectory does not exist, so the step that opens the output fails. The
        // message prints the HRESULT as an unsigned decimal.
        ui::save_png((dir / "missing" / "a.png").string(), ui::Pixels{1, 1, {0, 0, 0, 0}});
        ADD_FAILURE() << "a missing directory must fail";
    } catch (const std::runtime_error& e) {
        // HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) = 0x80070003.
        EXPECT_STREQ(e.what(), "PNG output (HRESULT=2147942403)");
    }
    // The failed save has left no file and no temporary behind.
    EXPECT_TRUE(entries(dir).empty());
}

TEST_F(WicPng, ChineseFileNames) {
    const std::string name = "\xE6\x88\xAA\xE5\x9B\xBE.png";  // 截图.png
    ui::save_png(utf8(dir) + "/" + name, ui::Pixels{1, 1, {1, 2, 3, 4}});
    // The name is built as a UTF-8 path, so the lookup finds the file whatever the ANSI code page
    // is.
    EXPECT_TRUE(fs::exists(dir / fs::path(std::u8string(name.begin(), name.end()))));
}

}  // namespace
