/*
 * Turns SDL controller events into held keys, walking, looking and click counts. Handle keeps the
 * state of each open pad in pads_ and passes on buttons and the left stick at once, while the
 * right stick is only stored there. Update reads it every frame, because a stick held still sends
 * no further events. Keys go down and up through SetButton alone, so Release, Remove and Stop can
 * let go of whatever a pad still holds.
 */
#include "engine/window/Gamepad.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ui/TouchMode.h"
#include "platform/Controls.h"
#include "platform/Log.h"

namespace dh::window {

// Our numbering is SDL's, so that an SDL axis or button indexes a Pad's arrays as it comes.
constexpr bool SameNumber(int ours, int sdl) { return ours == sdl; }
// Only some values are compared; the enumerators between them follow by counting up in both lists.
static_assert(SameNumber(kLeftX, SDL_CONTROLLER_AXIS_LEFTX) && SameNumber(kRightTrigger, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
static_assert(SameNumber(kA, SDL_CONTROLLER_BUTTON_A) && SameNumber(kStart, SDL_CONTROLLER_BUTTON_START) &&
              SameNumber(kDpadRight, SDL_CONTROLLER_BUTTON_DPAD_RIGHT));

// Buttons without a key, such as kBack, give 0, which SetButton ignores. The right trigger is an
// axis, so SetButton maps it itself.
int KeyForButton(int button) {
  switch (button) {
    case kA: return Keys::E;
    case kB: return Keys::C;
    case kX: return Keys::Q;
    case kY: return Keys::I;
    case kLeftShoulder: return Keys::O;
    case kRightShoulder: return Keys::K;
    case kDpadUp: return Keys::L;
    case kStart: return Keys::Escape;
    default: return 0;
  }
}

// With a zone of 0.2, (0.6, 0) has length 0.6 and becomes (0.6 - 0.2) / 0.8 = 0.5 along x. A
// corner reading of (1, 1) is capped at length 1, about (0.71, 0.71). The zone must be below 1;
// the early return also avoids dividing by a zero length.
Vec2 DeadZone(Vec2 v, float zone) {
  float len = std::sqrt(v.x * v.x + v.y * v.y);
  if (len <= zone) return {0, 0};
  float scaled = std::min(1.0f, (len - zone) / (1 - zone));
  return {v.x / len * scaled, v.y / len * scaled};
}

bool Gamepads::Start() {
  if (started_) return true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    Log::Info(std::string("gamepad: SDL's game controllers cannot start (") + SDL_GetError() + "); keys and mouse only");
    return false;
  }
  started_ = true;
  return true;
}

void Gamepads::Stop() {
  if (!started_) return;
  // Must come before the pads are cleared, since the record of which keys they hold goes with
  // them.
  Release();
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad.controller));
  pads_.clear();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  started_ = false;
}

void Gamepads::Release() {
  for (auto& [id, pad] : pads_) {
    // The bound is inclusive because the slot at kPadButtons belongs to the right trigger.
    for (int b = 0; b <= kPadButtons; ++b) SetButton(pad, b, false);
    std::fill(std::begin(pad.axes), std::end(pad.axes), 0.0f);
  }
  Walk();
}

void Gamepads::SetButton(Pad& pad, int button, bool down) {
  if (button < 0 || button > kPadButtons) return;
  int& held = pad.held[button];
  // Acts only on a change, so repeated reports do nothing. The key pressed is kept in the slot,
  // and that same key is let go later.
  if (down && !held) {
    int key = button == kPadButtons ? Keys::F : KeyForButton(button);  // kPadButtons: the right trigger
    if (!key) return;
    held = key;
    Keys::SetHeld(key, true);
  } else if (!down && held) {
    Keys::SetHeld(held, false);
    held = 0;
  }
}

void Gamepads::Remove(int32_t id) {
  auto it = pads_.find(id);
  if (it == pads_.end()) return;
  for (int b = 0; b <= kPadButtons; ++b) SetButton(it->second, b, false);
  SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second.controller));
  pads_.erase(it);
  Log::Info("gamepad: disconnected (" + std::to_string(pads_.size()) + " left)");
  // Runs after the erase, so a pad unplugged with its stick pushed over stops the walk, or another
  // pad takes it up.
  Walk();
}

// The left sticks of every pad together walk (the first one out of its dead zone).
void Gamepads::Walk() {
  Vec2 v{};
  for (auto& [id, pad] : pads_) {
    Vec2 s = DeadZone({pad.axes[kLeftX], -pad.axes[kLeftY]});  // SDL's y grows downwards
    if (s.x != 0 || s.y != 0) {
      v = s;
      break;
    }
  }
  bool moving = v.x != 0 || v.y != 0;
  if (moving || walking_) Controls::SetJoystick(v);  // at rest it leaves the on-screen joystick alone
  // Lets the first call at rest still send one zero vector, which ends the walk; later calls at
  // rest send nothing.
  walking_ = moving;
}

bool Gamepads::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // For an added device `which` is a device index, but for the other events it is the instance
      // id, hence the lookup below before pads_ is used.
      SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
      if (!c) {
        Log::Info(std::string("gamepad: cannot be opened (") + SDL_GetError() + ")");
        return true;
      }
      int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
      if (pads_.count(id)) {
        // SDL counts opens of the same controller, so this gives back only the extra one.
        SDL_GameControllerClose(c);  // already open (added twice at start-up)
        return true;
      }
      pads_[id].controller = c;
      const char* name = SDL_GameControllerName(c);
      Log::Info(std::string("gamepad: ") + (name ? name : "a controller") + " connected");
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
      Remove(e.cdevice.which);
      return true;
    case SDL_CONTROLLERAXISMOTION: {
      auto it = pads_.find(e.caxis.which);
      // Still true for an unknown pad or axis: the event was a controller's, even if it changes
      // nothing.
      if (it == pads_.end() || e.caxis.axis >= kPadAxes) return true;
      Pad& pad = it->second;
      // SDL's range is lopsided: -32768 / 32767 falls just below -1 and is clamped.
      float v = std::clamp(float(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
      pad.axes[e.caxis.axis] = v;
      if (e.caxis.axis == kRightTrigger) {
        // The trigger counts as a button held beyond half its travel; SetButton drops the repeats
        // while it stays there.
        bool pulled = v > 0.5f;
        if (pulled) ui::NoteInputFromTouch(false);
        SetButton(pad, kPadButtons, pulled);
      } else if (e.caxis.axis == kLeftX || e.caxis.axis == kLeftY) {
        Walk();
      }
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      auto it = pads_.find(e.cbutton.which);
      if (it == pads_.end()) return true;
      bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      if (down) ui::NoteInputFromTouch(false);
      // Counted apart from the key that A also holds, so a press and release between two Take
      // calls are both kept.
      if (e.cbutton.button == kA) ++(down ? clicksDown_ : clicksUp_);
      if (e.cbutton.button < kPadButtons) SetButton(it->second, e.cbutton.button, down);
      return true;
    }
    default:
      return false;
  }
}

// Unlike in Walk, y keeps SDL's sign, as the pointer's y also grows downwards.
Vec2 Gamepads::PointerStick() const {
  for (const auto& [id, pad] : pads_) {
    Vec2 s = DeadZone({pad.axes[kLeftX], pad.axes[kLeftY]});
    if (s.x != 0 || s.y != 0) return s;
  }
  return {};
}

void Gamepads::Update(float seconds) {
  if (seconds <= 0) return;
  seconds = std::min(seconds, 0.1f);  // a long stall does not spin the view
  for (auto& [id, pad] : pads_) {
    Vec2 look = DeadZone({pad.axes[kRightX], pad.axes[kRightY]});
    if (look.x != 0 || look.y != 0) {
      // Full deflection for a 0.02 s frame adds 900 * 0.02 = 18 units; the cap on seconds limits
      // one call to 90.
      Controls::AddLook({look.x * kLookSpeed * seconds, look.y * kLookSpeed * seconds});
      // The first pad out of its dead zone wins, so two pads do not add up their speeds.
      return;
    }
  }
}

}  // namespace dh::window
