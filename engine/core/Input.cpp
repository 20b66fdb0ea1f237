/*
 * Gathers key, joystick and look input as it arrives and hands it to the game one frame at a time.
 * Writers fill the pending fields of one shared InputState, BeginFrame turns them into the current
 * ones, and the game's queries read only those.
 */
#include "platform/TouchControls.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/InputState.h"

namespace dh {

namespace {
InputState& State() {
  static InputState s;
  return s;
}
}  // namespace

InputState& InputState::Get() { return State(); }

void InputState::BeginFrame() {
  down = std::move(pendingDown);
  pendingDown.clear();
  for (int k : pendingHeld) held.insert(k);
  pendingHeld.clear();
  for (int k : pendingUp) held.erase(k);
  pendingUp.clear();
  joystick = pendingJoystick;
  look = pendingLook;
  // Look is a sum of movements, so it restarts at zero; the joystick is a position and stays until
  // set again.
  pendingLook = {};
}

void InputState::Reset() { *this = InputState(); }

bool Keys::Pressed(int key) { return State().down.count(key) != 0; }
bool Keys::Held(int key) { return State().held.count(key) != 0 || State().down.count(key) != 0; }

// Keys add to the stick, then each axis is clamped: stick x 0.5 plus D gives 1.5, cut to 1, while
// A and D together cancel out.
Vec2 Controls::MoveAxes() {
  auto& s = State();
  Vec2 v = s.joystick;
  auto key = [&](int k) { return s.held.count(k) != 0; };
  float x = (key(Keys::D) || key(Keys::Right) ? 1.f : 0.f) - (key(Keys::A) || key(Keys::Left) ? 1.f : 0.f);
  float y = (key(Keys::W) || key(Keys::Up) ? 1.f : 0.f) - (key(Keys::S) || key(Keys::Down) ? 1.f : 0.f);
  v.x = std::clamp(v.x + x, -1.f, 1.f);
  v.y = std::clamp(v.y + y, -1.f, 1.f);
  return v;
}

void Keys::Press(int key) { State().pendingDown.insert(key); }
// A key pressed and let go between two frames stays in pendingDown but leaves pendingHeld, so it
// is in down for one frame and never in held; Keys::Held still reports it through down.
void Keys::SetHeld(int key, bool isHeld) {
  auto& s = State();
  if (isHeld) {
    // A press counts in the next frame even when it is let go before that frame begins, and
    // so does a key let go and pressed again between two frames.
    bool wasHeld = (s.held.count(key) && !s.pendingUp.count(key)) || s.pendingHeld.count(key);
    if (!wasHeld) s.pendingDown.insert(key);
    s.pendingUp.erase(key);
    s.pendingHeld.insert(key);
  } else {
    s.pendingHeld.erase(key);
    s.pendingUp.insert(key);
  }
}
void Controls::SetJoystick(Vec2 axes) { State().pendingJoystick = axes; }
void Controls::AddLook(Vec2 d) {
  State().pendingLook.x += d.x;
  State().pendingLook.y += d.y;
}
Vec2 Controls::LookDelta() { return State().look; }

// ---- touch controls ----

void TouchButton::Press() {
  if (sceneObject()->activeInTree() && enabled()) Keys::Press(key);
}
void TouchButton::Describe(ClassBuilder<TouchButton>& c) { c.Field("key", &TouchButton::key).Field("hint", &TouchButton::hint).Method("Press", &TouchButton::Press); }

void PictureSwitcher::Describe(ClassBuilder<PictureSwitcher>& c) {
  c.Field("neutral", &PictureSwitcher::neutral).Field("pressed", &PictureSwitcher::pressed);
}

// A vector longer than 1 keeps its direction: (3, 4) has length 5 and becomes (0.6, 0.8).
void Joystick::SetValue(Vec2 v) {
  float len = std::sqrt(v.x * v.x + v.y * v.y);
  if (len > 1) v = {v.x / len, v.y / len};
  value_ = v;
  if (isRunning()) Controls::SetJoystick(v);
}
// The shared axes would otherwise keep the last value pushed.
void Joystick::OnDeactivated() {
  value_ = {};
  Controls::SetJoystick({});
}
void Joystick::Describe(ClassBuilder<Joystick>& c) { c.Field("radius", &Joystick::radius); }

}  // namespace dh
