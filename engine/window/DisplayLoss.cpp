// The X client library's error handling taken over (see DisplayLoss.h). Its handlers run inside
// whatever X call met the error, on the thread that made it: they only note what happened.
#include "engine/window/DisplayLoss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <string>

#include "platform/Log.h"

namespace dh::window {

namespace {

std::atomic<bool> g_lost{false};
std::atomic<int> g_cause{0};  // 1: the window went, 2: the connection went
std::atomic<bool> g_otherLogged{false};

// A request failed. One on a window or drawable that is gone means the game's window was
// destroyed under it (the only windows it draws to are its own); any other is logged once and
// passed over rather than ending the process.
int OnError(Display* display, XErrorEvent* e) {
  if (e->error_code == BadWindow || e->error_code == BadDrawable) {
    if (!g_lost.exchange(true)) g_cause = 1;
    return 0;
  }
  if (!g_otherLogged.exchange(true)) {
    char text[160] = {};
    XGetErrorText(display, e->error_code, text, sizeof text - 1);
    Log::Error(std::string("window: the display refused a request (") + text + "); carrying on");
  }
  return 0;
}

void StayAlive(Display*, void*) {}

// A connection is gone (the client killed, the server ended): noted, and the library's exit
// afterwards is replaced by a return, so the game can wind down by itself. (The libraries under
// SDL may hold connections of their own besides the window's: each is let go the same way.)
int OnConnectionLost(Display* display) {
  if (!g_lost.exchange(true)) g_cause = 2;
  XSetIOErrorExitHandler(display, StayAlive, nullptr);
  return 0;
}

}  // namespace

void WatchDisplay(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XSetErrorHandler(OnError);
  XSetIOErrorHandler(OnConnectionLost);
  XSetIOErrorExitHandler(info.info.x11.display, StayAlive, nullptr);
}

bool DisplayLost(std::string* why) {
  if (!g_lost) return false;
  if (why) *why = g_cause == 2 ? "the connection to the display was lost" : "the window was destroyed";
  return true;
}

void ForgetDisplayLoss() {
  g_lost = false;
  g_cause = 0;
  g_otherLogged = false;
}

}  // namespace dh::window
