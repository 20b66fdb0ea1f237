#pragma once
// The on-screen side of the input layer: pictures for widgets, touch buttons that emit keys,
// their picture switchers and the joystick.
#include <memory>
#include <string>

#include "platform/Controls.h"
#include "platform/Math.h"
#include "platform/Registry.h"

namespace dh {

/// A picture for widgets (loaded from a PNG under assets/; pixels decoded by the renderer).
class Sprite : public Asset {};

/// An on-screen button that emits a key when pressed (by a click, a touch or a test).
class TouchButton : public Component {
 public:
  int32_t key = 0;  // lower-case ASCII code of the emitted key
  std::string hint; // what the key does, for the key hint a desktop shows in the button's place
                    // ("" gives the usual word for the key: E "Use", Q "Drop", K "Start engine")
  bool quiet = false;    // no key hint for it now (its key would do nothing), though it shows
  bool latched = false;  // a state the key switches is on (crouching): its hint carries a mark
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

/// The on-screen joystick: two axes in [-1, 1]; while active it feeds Controls::MoveAxes.
class Joystick : public Component {
 public:
  float radius = 1;  // screen units of full deflection
  Vec2 value() const { return value_; }
  void SetValue(Vec2 v);  // clamped to the unit circle
  void OnDeactivated() override;
  static void Describe(ClassBuilder<Joystick>& c);

 private:
  Vec2 value_{};
};

}  // namespace dh
