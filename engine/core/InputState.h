#pragma once
// The input layer's state, fed by the window, the touch controls and tests.
#include <set>

#include "platform/Controls.h"
#include "platform/Math.h"

namespace dh {

struct InputState {
  std::set<int> down, held, pendingDown, pendingHeld, pendingUp;
  Vec2 joystick{}, pendingJoystick{};
  Vec2 look{}, pendingLook{};

  static InputState& Get();
  /// Makes what was fed since the last frame the state of this frame.
  void BeginFrame();
  void Reset();
};

}  // namespace dh
