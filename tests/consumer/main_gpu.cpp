// A program against the installed GPU library: links without any GL library, since the core
// loads OpenGL only when it is opened.
#include <veltrin/ui/vg.h>

#include <cstring>

int main() {
    return std::strcmp(vg_device(), "not initialized") == 0 && veltrin_shaders[0] != nullptr
               ? 0
               : 1;
}
