#pragma once
// Gamepads through SDL's game-controller API, fed into the input layer beside the keyboard and
// the mouse. Any number may be plugged in and out while the game runs; each acts the same.
//
//   left stick      walks (the joystick Controls::MoveAxes reads), radial dead zone 0.2
//   right stick     looks (Controls::AddLook, up to kLookSpeed a second, then the look rate and
//                   the player's sensitivity as for the mouse), dead zone 0.2
//   A               E   interact          B   C   crouch
//   X               Q   drop              Y   I   get in
//   left shoulder   O   get out           right shoulder   K   start engine
//   right trigger   F   shoot             d-pad up         L   ladder
//   Start           Escape (pause and resume)
// While the pointer is free (a panel, a menu, a pause) the left stick also moves the pointer and
// A clicks where it is, so every panel can be worked with the pad alone.
#include <cstdint>
#include <map>
#include <utility>

#include "platform/Math.h"

union SDL_Event;

namespace dh::window {

// SDL's numbering of a game controller's axes and buttons (SDL_GameControllerAxis / Button).
enum PadAxis : int { kLeftX = 0, kLeftY, kRightX, kRightY, kLeftTrigger, kRightTrigger, kPadAxes };
enum PadButton : int {
  kA = 0, kB, kX, kY, kBack, kGuide, kStart, kLeftStick, kRightStick, kLeftShoulder, kRightShoulder,
  kDpadUp, kDpadDown, kDpadLeft, kDpadRight, kPadButtons = 21
};

constexpr float kDeadZone = 0.2f;    // of full deflection, for both sticks
constexpr float kLookSpeed = 900;    // look units a second at full deflection (as mouse pixels)

/// The input layer's key for a gamepad button (0: none).
int KeyForButton(int button);
/// A stick's two axes (-1..1 each) with the radial dead zone taken out and the rest scaled back
/// to 0..1, so a stick at rest reads exactly 0 and full deflection reads 1.
Vec2 DeadZone(Vec2 stick, float zone = kDeadZone);

class Gamepads {
 public:
  Gamepads() = default;
  ~Gamepads() { Stop(); }
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  /// Starts SDL's game-controller subsystem (the pads already plugged in arrive as added events).
  bool Start();
  void Stop();
  /// Takes a controller event (true when it was one).
  bool Handle(const SDL_Event& e);
  /// Once a frame, after the events: the right stick's look for the `seconds` since the last.
  void Update(float seconds);
  /// Lets go of every key and stick (the window lost focus).
  void Release();
  int connected() const { return int(pads_.size()); }
  /// The first left stick out of its dead zone (x right, y down), for moving the pointer.
  Vec2 PointerStick() const;
  /// A went down / up on any pad since the last call (for clicking with the pointer).
  int TakeClicksDown() { return std::exchange(clicksDown_, 0); }
  int TakeClicksUp() { return std::exchange(clicksUp_, 0); }

 private:
  struct Pad {
    void* controller = nullptr;  // SDL_GameController
    float axes[kPadAxes] = {};
    int held[kPadButtons + 1] = {};  // the key each button holds down now (0: none)
    bool triggerHeld = false;
  };
  void SetButton(Pad& pad, int button, bool down);
  void Walk();
  void Remove(int32_t id);
  std::map<int32_t, Pad> pads_;  // by SDL joystick instance id
  bool started_ = false;
  bool walking_ = false;  // a pad's left stick feeds the joystick
  int clicksDown_ = 0, clicksUp_ = 0;
};

}  // namespace dh::window
