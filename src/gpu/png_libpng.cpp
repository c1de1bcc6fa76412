// PNG encoding with libpng's simplified write API.
//
// Implemented: 8-bit RGBA (straight alpha, sRGB), rows top to bottom, into a file the call
// creates exclusively. Steps and their messages: "PNG output" (the file cannot be created),
// "PNG pixels" (the encoder failed), "PNG commit" (the data did not reach the file).
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "png.hpp"

namespace veltrin::ui::detail {

namespace {

[[noreturn]] void step_failed(const char* step, const char* reason) {
    throw std::runtime_error(std::string(step) + " (" + reason + ")");
}

}  // namespace

void encode_png_file(const std::string& path, const Pixels& pixels, bool& created) {
    // "x": exclusive creation, so an existing file is never opened, let alone truncated.
    std::FILE* file = std::fopen(path.c_str(), "wbx");
    if (file == nullptr) step_failed("PNG output", std::strerror(errno));
    created = true;

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pixels.width);
    image.height = static_cast<png_uint_32>(pixels.height);
    image.format = PNG_FORMAT_RGBA;
    const png_int_32 stride = static_cast<png_int_32>(pixels.width) * 4;
    if (!png_image_write_to_stdio(&image, file, 0, pixels.rgba.data(), stride, nullptr)) {
        const std::string reason = image.message;
        png_image_free(&image);
        std::fclose(file);
        step_failed("PNG pixels", reason.c_str());
    }
    const bool written = std::fflush(file) == 0 && !std::ferror(file);
    const int error = errno;
    if (std::fclose(file) != 0 || !written)
        step_failed("PNG commit", std::strerror(written ? errno : error));
}

}  // namespace veltrin::ui::detail
