// PNG encoding behind one small interface; the checks and the safe file replacement of
// save_png are shared (png.cpp). One source per platform: png_libpng.cpp.
#pragma once

#include <string>

#include "veltrin/ui/renderer.hpp"

namespace veltrin::ui::detail {

// Creates a new file at path (failing, without touching it, when something already exists
// there) and writes pixels into it as an 8-bit RGBA PNG, not premultiplied. Sets created as
// soon as the file exists, so that the caller knows whether it has something to remove.
// Failures throw std::runtime_error with the step ("PNG output", "PNG pixels", "PNG commit")
// and the library's reason in parentheses. pixels has been checked by the caller.
void encode_png_file(const std::string& path, const Pixels& pixels, bool& created);

}  // namespace veltrin::ui::detail
