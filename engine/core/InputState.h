#pragma once
// The input layer's state, fed by the window, the touch controls and tests.
#include <set>

#include "platform/Math.h"

namespace dh {

struct InputState {
  // Codes for keys without an ASCII code (arrows), outside the ASCII range.
  static constexpr int kUp = 1001, kDown = 1002, kLeft = 1003, kRight = 1004, kF11 = 1011;

  std::set<int> down, held, pendingDown, pendingHeld, pendingUp;
  Vec2 joystick{}, pendingJoystick{};
  Vec2 look{}, pendingLook{};

  static InputState& Get();
  /// Makes what was fed since the last frame the state of this frame.
  void BeginFrame();
  void Reset();
};

}  // namespace dh
