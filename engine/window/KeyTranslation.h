#pragma once
// SDL's keys in the input layer's codes, both ways: letters and digits by their lower-case
// ASCII code, Escape 27, the arrows as Keys::Up..., F11 as Keys::F11.
#include <SDL_keycode.h>

#include <string>

namespace dh::window {

/// The input layer's code for an SDL key; 0 for keys the game does not use (F11 and Tab are
/// the window's own: full screen and letting the pointer go).
int KeyCode(SDL_Keycode key);
/// The SDL key that gives the input layer's code `key` (synthetic key events).
SDL_Keycode SdlKey(int key);

/// A new file for an F12 screenshot: dreadhouse-YYYY-MM-DD-HHMMSS.png in the desktop's
/// pictures folder ($XDG_PICTURES_DIR, else user-dirs.dirs's, else ~/Pictures), created when
/// missing; "" when there is none to be had.
std::string NewScreenshotPath();

}  // namespace dh::window
