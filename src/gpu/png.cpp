// save_png: the checks and the safe replacement of the target, over the platform's encoder.
//
// The image is encoded into a new temporary file in the target's directory and renamed over
// the target only after the encoder finished, so a failure leaves no partial file and leaves
// an existing file as it was. The temporary file is removed on every failure.
#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "png.hpp"
#include "veltrin/ui/renderer.hpp"
#include "veltrin/ui/text_field.hpp"

namespace veltrin::ui {

namespace {

// A name beside the target that no other writer picks: the target's name, a random tag.
std::filesystem::path temporary_beside(const std::filesystem::path& target) {
    static std::mt19937_64 generator{std::random_device{}()};
    std::filesystem::path name(".");
    name += target.filename();
    std::string tag = std::to_string(generator());
    tag.insert(tag.begin(), '.');
    tag.append(".tmp");
    name += tag;
    return target.parent_path() / name;
}

std::string utf8_of(const std::filesystem::path& p) {
    const std::u8string text = p.u8string();
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

}  // namespace

void save_png(const std::string& path, const Pixels& pixels) {
    // 64-bit arithmetic: width x height x 4 of two ints cannot overflow it.
    if (pixels.width <= 0 || pixels.height <= 0 ||
        static_cast<std::uint64_t>(pixels.width) * static_cast<std::uint64_t>(pixels.height) * 4u !=
            pixels.rgba.size())
        throw std::invalid_argument("PNG dimensions");
    if (!detail::valid_utf8(path)) throw std::invalid_argument("Invalid UTF-8");

    const std::filesystem::path target(
        std::u8string_view(reinterpret_cast<const char8_t*>(path.data()), path.size()));
    if (!target.has_filename()) throw std::runtime_error("PNG output (No file name in path)");
    const std::filesystem::path temporary = temporary_beside(target);
    bool created = false;
    try {
        detail::encode_png_file(utf8_of(temporary), pixels, created);
    } catch (...) {
        std::error_code ignored;
        if (created) std::filesystem::remove(temporary, ignored);
        throw;
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw std::runtime_error("PNG replace (" + error.message() + ")");
    }
}

}  // namespace veltrin::ui
