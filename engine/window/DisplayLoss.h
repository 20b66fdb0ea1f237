#pragma once
// The window's display going away under the game: the window destroyed by another program, the
// connection to the X server cut (xkill) or the server itself gone. The X client library's
// default answer to either is to end the process on the spot (from inside a drawing call, with
// the game's threads and stores still open); once Watch has run, its errors are noted instead
// and the window's event pump reports the loss, so the run ends the ordinary way: the scene
// taken down, the stores closed, an exit code of its own.
#include <string>

struct SDL_Window;

namespace dh::window {

/// Takes over the X client library's error and connection-loss handling for the process and
/// the window's connection (nothing when the window is not on X11). Safe to call again.
void WatchDisplay(SDL_Window* window);
/// True once the window or the connection to its display is gone; `why` says which, in words.
bool DisplayLost(std::string* why = nullptr);
/// Forgets a loss (a new window on a display that answers).
void ForgetDisplayLoss();

}  // namespace dh::window
