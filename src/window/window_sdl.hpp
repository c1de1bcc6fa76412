// Internal interface of the SDL backend, visible to its tests.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

namespace veltrin::ui::window_detail {

// The Windows virtual-key code for an SDL key, 0 for keys the toolkit has no code for.
// Letters come from the layout's key symbol; on layouts whose letters are not Latin (Cyrillic,
// Greek) they fall back to the key's position, so Ctrl+C and friends keep working.
int sdl_virtual_key(SDL_Keycode symbol, SDL_Scancode scancode);

}  // namespace veltrin::ui::window_detail
