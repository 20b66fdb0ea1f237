#include "platform/Input.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/InputState.h"

namespace dh {

namespace {
InputState& S() {
  static InputState s;
  return s;
}
}  // namespace

InputState& InputState::Get() { return S(); }

void InputState::BeginFrame() {
  down = std::move(pendingDown);
  pendingDown.clear();
  for (int k : pendingHeld) held.insert(k);
  pendingHeld.clear();
  for (int k : pendingUp) held.erase(k);
  pendingUp.clear();
  joystick = pendingJoystick;
  look = pendingLook;
  pendingLook = {};
}

void InputState::Reset() { *this = InputState(); }

bool Input::GetKeyDown(int key) { return S().down.count(key) != 0; }
bool Input::GetKey(int key) { return S().held.count(key) != 0 || S().down.count(key) != 0; }

Vec2 Input::MoveAxes() {
  auto& s = S();
  Vec2 v = s.joystick;
  auto key = [&](int k) { return s.held.count(k) != 0; };
  float x = (key(Keys::D) || key(InputState::kRight) ? 1.f : 0.f) - (key(Keys::A) || key(InputState::kLeft) ? 1.f : 0.f);
  float y = (key(Keys::W) || key(InputState::kUp) ? 1.f : 0.f) - (key(Keys::S) || key(InputState::kDown) ? 1.f : 0.f);
  v.x = std::clamp(v.x + x, -1.f, 1.f);
  v.y = std::clamp(v.y + y, -1.f, 1.f);
  return v;
}

void Input::PressKey(int key) { S().pendingDown.insert(key); }
void Input::SetKeyHeld(int key, bool isHeld) {
  auto& s = S();
  if (isHeld) {
    if (!s.held.count(key) && !s.pendingHeld.count(key)) s.pendingDown.insert(key);
    s.pendingUp.erase(key);
    s.pendingHeld.insert(key);
  } else {
    s.pendingHeld.erase(key);
    s.pendingUp.insert(key);
  }
}
void Input::SetJoystick(Vec2 axes) { S().pendingJoystick = axes; }
void Input::AddLook(Vec2 d) {
  S().pendingLook.x += d.x;
  S().pendingLook.y += d.y;
}
Vec2 Input::LookDelta() { return S().look; }

// ---- touch controls ----

void TouchButton::Press() {
  if (gameObject()->activeInHierarchy() && enabled()) Input::PressKey(key);
}
void TouchButton::Describe(ClassBuilder<TouchButton>& c) { c.Field("key", &TouchButton::key).Method("Press", &TouchButton::Press); }

void PictureSwitcher::Describe(ClassBuilder<PictureSwitcher>& c) {
  c.Field("neutral", &PictureSwitcher::neutral).Field("pressed", &PictureSwitcher::pressed);
}

void Joystick::SetValue(Vec2 v) {
  float len = std::sqrt(v.x * v.x + v.y * v.y);
  if (len > 1) v = {v.x / len, v.y / len};
  value_ = v;
  if (isActiveAndEnabled()) Input::SetJoystick(v);
}
void Joystick::OnDisable() {
  value_ = {};
  Input::SetJoystick({});
}
void Joystick::Describe(ClassBuilder<Joystick>& c) { c.Field("radius", &Joystick::radius); }

}  // namespace dh
