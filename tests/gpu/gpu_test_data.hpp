// Test data of the GPU tests.
//
//   decode_png(path)      a PNG read through an independent decoder, a python3 script on zlib
//                         (data/decode_png.py), so a fault in the encoder cannot hide in its
//                         own decoder; nothing, with the decoder's complaint, when it refuses.
//                         The Windows build decodes through WIC (tests/wine/decode_png_wic.cpp)
//   test_fonts()          the font files the text tests load by path (data/fonts.txt), so
//                         that fonts installed later cannot change what they draw
//   expect_golden(name, image)   compares with data/<name>.png within a small per-channel
//                         tolerance; on a difference writes <name>.actual.png and
//                         <name>.diff.png to the test output directory
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veltrin/ui/renderer.hpp"

namespace veltrin::test {

#ifdef _WIN32
std::optional<ui::Pixels> decode_png(const std::string& path, std::string* error = nullptr);
#else
inline std::optional<ui::Pixels> decode_png(const std::string& path, std::string* error = nullptr) {
    const std::string command = "python3 '" VELTRIN_TEST_DATA "/decode_png.py' '" + path + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (error) *error = "cannot start python3";
        return std::nullopt;
    }
    std::string output;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    if (status != 0) {
        if (error) *error = output;
        return std::nullopt;
    }
    std::istringstream lines(output);
    ui::Pixels p;
    std::string hex;
    lines >> p.width >> p.height >> hex;
    p.rgba.resize(hex.size() / 2);
    for (std::size_t i = 0; i < p.rgba.size(); ++i)
        p.rgba[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(i * 2, 2), nullptr, 16));
    return p;
}
#endif

inline std::vector<std::string> test_fonts() {
    std::vector<std::string> files;
    std::ifstream list(VELTRIN_TEST_DATA "/fonts.txt");
    for (std::string line; std::getline(list, line);)
#ifdef _WIN32
        // The host's files through Wine's drive for the root of the file system.
        if (!line.empty()) files.push_back("Z:" + line);
#else
        if (!line.empty()) files.push_back(line);
#endif
    return files;
}

// Text drawn by another platform's rasteriser (GDI under Wine against goldens made with
// FreeType) differs at every glyph edge and, for synthetic bold, in advance widths, so inside
// the text regions such a build compares the mean colour of 16 x 16 cells within 40 levels:
// text missing, misplaced by more than a few pixels, in the wrong colour or garbled still
// fails. Where the goldens were made, text regions are compared like everything else.
#ifdef _WIN32
inline constexpr bool kForeignTextRasterizer = true;
#else
inline constexpr bool kForeignTextRasterizer = false;
#endif
inline constexpr int kTextCell = 16;
inline constexpr int kTextCellTolerance = 40;

// Rendering on the software rasteriser is deterministic, but a driver update may move an edge
// by a step: a few levels per channel are tolerated, more fails the comparison.
inline void expect_golden(const std::string& name, const ui::Pixels& actual, int tolerance = 3,
                          const std::vector<ui::Rect>& text_regions = {}) {
    namespace fs = std::filesystem;
    const fs::path output(VELTRIN_TEST_OUTPUT);
    fs::create_directories(output);
    const std::string golden_path = VELTRIN_TEST_DATA "/" + name + ".png";
    const auto write_actual = [&] {
        ui::save_png((output / (name + ".actual.png")).string(), actual);
    };
    // VELTRIN_UPDATE_GOLDEN=1 rewrites the references from what is rendered now.
    if (const char* update = std::getenv("VELTRIN_UPDATE_GOLDEN"); update && update[0] == '1')
        ui::save_png(golden_path, actual);
    std::string error;
    const auto golden = decode_png(golden_path, &error);
    if (!golden) {
        write_actual();
        ADD_FAILURE() << "no reference " << golden_path << ": " << error;
        return;
    }
    ASSERT_EQ(golden->width, actual.width);
    ASSERT_EQ(golden->height, actual.height);
    ui::Pixels diff{actual.width, actual.height, std::vector<std::uint8_t>(actual.rgba.size())};
    const auto in_text = [&](int x, int y) {
        return kForeignTextRasterizer &&
               std::any_of(text_regions.begin(), text_regions.end(), [&](const ui::Rect& r) {
                   return r.contains({x + 0.5f, y + 0.5f});
               });
    };
    int worst = 0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < actual.rgba.size(); i += 4) {
        const int x = static_cast<int>(i / 4 % static_cast<std::size_t>(actual.width));
        const int y = static_cast<int>(i / 4 / static_cast<std::size_t>(actual.width));
        if (in_text(x, y)) continue;
        int pixel = 0;
        for (std::size_t c = 0; c < 4; ++c)
            pixel = std::max(pixel, std::abs(int{actual.rgba[i + c]} - int{golden->rgba[i + c]}));
        worst = std::max(worst, pixel);
        differing += pixel > tolerance;
        // Differences in red on black, amplified to be seen.
        diff.rgba[i] = static_cast<std::uint8_t>(std::min(255, pixel * 8));
        diff.rgba[i + 3] = 255;
    }
    if (differing > 0) {
        write_actual();
        ui::save_png((output / (name + ".diff.png")).string(), diff);
        ADD_FAILURE() << name << ": " << differing << " pixels differ by more than " << tolerance
                      << " (worst " << worst << "); see " << output.string();
    }
    if (!kForeignTextRasterizer) return;
    for (const ui::Rect& r : text_regions) {
        const int left = std::max(0, static_cast<int>(r.x)),
                  top = std::max(0, static_cast<int>(r.y));
        const int right = std::min(actual.width, static_cast<int>(r.x + r.w)),
                  bottom = std::min(actual.height, static_cast<int>(r.y + r.h));
        for (int cy = top; cy < bottom; cy += kTextCell)
            for (int cx = left; cx < right; cx += kTextCell) {
                double sum[4] = {}, golden_sum[4] = {};
                int n = 0;
                for (int y = cy; y < std::min(cy + kTextCell, bottom); ++y)
                    for (int x = cx; x < std::min(cx + kTextCell, right); ++x, ++n)
                        for (std::size_t c = 0; c < 4; ++c) {
                            const std::size_t at =
                                (static_cast<std::size_t>(y) * actual.width + x) * 4 + c;
                            sum[c] += actual.rgba[at];
                            golden_sum[c] += golden->rgba[at];
                        }
                double cell = 0;
                for (std::size_t c = 0; c < 4; ++c)
                    cell = std::max(cell, std::abs(sum[c] - golden_sum[c]) / n);
                if (cell > kTextCellTolerance) {
                    write_actual();
                    ADD_FAILURE() << name << ": the text cell at (" << cx << ", " << cy
                                  << ") differs by " << cell << " levels on average; see "
                                  << output.string();
                }
            }
    }
}

}  // namespace veltrin::test
