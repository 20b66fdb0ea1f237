#include "engine/window/KeyTranslation.h"

#include "platform/Controls.h"

namespace dh::window {

int KeyCode(SDL_Keycode k) {
  switch (k) {
    case SDLK_UP: return Keys::Up;
    case SDLK_DOWN: return Keys::Down;
    case SDLK_LEFT: return Keys::Left;
    case SDLK_RIGHT: return Keys::Right;
    default: break;
  }
  if (k > 0 && k < 128) return int(k);  // ASCII: SDL names letters by their lower-case code
  return 0;
}

SDL_Keycode SdlKey(int key) {
  switch (key) {
    case Keys::Up: return SDLK_UP;
    case Keys::Down: return SDLK_DOWN;
    case Keys::Left: return SDLK_LEFT;
    case Keys::Right: return SDLK_RIGHT;
    case Keys::F11: return SDLK_F11;
    default: return SDL_Keycode(key);
  }
}

}  // namespace dh::window
