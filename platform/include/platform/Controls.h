#pragma once
// The input layer. Keys are named by their lower-case ASCII code ('e' = 101, 'l' = 108); keys
// without one (the arrows, F11) have codes of their own above the ASCII range.
// A key "went down this frame" when the keyboard, an on-screen touch button bound to it, or a
// test pressed it before the frame began; the answer holds for the whole frame (every fixed
// step and per-frame step of it).
#include "platform/Math.h"

namespace dh {

namespace Keys {
constexpr int E = 'e', C = 'c', Q = 'q', F = 'f', I = 'i', O = 'o', K = 'k', L = 'l';
constexpr int W = 'w', A = 'a', S = 's', D = 'd';
constexpr int Escape = 27, Tab = 9;
constexpr int Up = 1001, Down = 1002, Left = 1003, Right = 1004;
constexpr int F11 = 1011, F12 = 1012;

/// True only in the frame the key went down.
bool Pressed(int key);
/// True while the key is held (and in the frame it went down).
bool Held(int key);

// Feeding the layer (window events, on-screen buttons, tests). Takes effect at the next frame.
void Press(int key);  // down and up again within the next frame
void SetHeld(int key, bool held);
}  // namespace Keys

namespace Controls {
/// Walking axes in [-1, 1]: the on-screen joystick, or WASD / arrows held in the window.
Vec2 MoveAxes();
/// Look input of this frame (mouse motion in pixels, or a touch drag), x right, y down.
Vec2 LookDelta();

void SetJoystick(Vec2 axes);  // what the on-screen joystick reads now (next frame)
void AddLook(Vec2 delta);     // look motion for the next frame
}  // namespace Controls

}  // namespace dh
