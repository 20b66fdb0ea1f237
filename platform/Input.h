#pragma once
// The touch-input layer. Keys are named by their lower-case ASCII code ('e' = 101, 'l' = 108).
// A key "went down this frame" when the keyboard, an on-screen TouchButton bound to it, or a
// test pressed it before the frame began; the answer holds for the whole frame (every fixed
// step and per-frame step of it).
#include <memory>
#include <string>
#include <string_view>

#include "platform/Math.h"
#include "platform/Registry.h"

namespace dh {

namespace Keys {
constexpr int E = 'e', C = 'c', Q = 'q', F = 'f', I = 'i', O = 'o', K = 'k', L = 'l';
constexpr int W = 'w', A = 'a', S = 's', D = 'd';
constexpr int Escape = 27;
}  // namespace Keys

namespace Input {
/// True only in the frame the key went down.
bool GetKeyDown(int key);
/// True while the key is held.
bool GetKey(int key);
/// Walking axes in [-1, 1]: the on-screen joystick, or WASD / arrows held in the window.
Vec2 MoveAxes();
/// Look input of this frame (mouse motion in pixels, or a touch drag), x right, y down.
Vec2 LookDelta();

// Feeding the layer (window events, on-screen buttons, tests). Takes effect at the next frame.
void PressKey(int key);            // down and up again within the next frame
void SetKeyHeld(int key, bool held);
void SetJoystick(Vec2 axes);       // what the on-screen joystick reads now
void AddLook(Vec2 delta);          // look motion for the next frame
}  // namespace Input

/// A picture for widgets (loaded from a PNG under assets/; pixels decoded by the renderer).
class Sprite : public Asset {};

/// An on-screen button that emits a key when pressed (by a click, a touch or a test).
class TouchButton : public Component {
 public:
  int32_t key = 0;  // lower-case ASCII code of the emitted key
  void Press();     // emits `key` (when the button's object is active)
  static void Describe(ClassBuilder<TouchButton>& c);
};

/// The picture switcher of a touch button: the picture shown in the neutral (not pressed)
/// state and the one shown while pressed.
class PictureSwitcher : public Component {
 public:
  std::shared_ptr<Sprite> neutral;
  std::shared_ptr<Sprite> pressed;
  void SetNeutral(std::shared_ptr<Sprite> sprite) { neutral = std::move(sprite); }
  static void Describe(ClassBuilder<PictureSwitcher>& c);
};

/// The on-screen joystick: two axes in [-1, 1]; while active it feeds Input::MoveAxes.
class Joystick : public Component {
 public:
  float radius = 1;  // screen units of full deflection
  Vec2 value() const { return value_; }
  void SetValue(Vec2 v);  // clamped to the unit circle
  void OnDisable() override;
  static void Describe(ClassBuilder<Joystick>& c);

 private:
  Vec2 value_{};
};

}  // namespace dh
