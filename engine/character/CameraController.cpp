// CameraController: the first-person character's look (platform/Character.h). Its object turns
// by the look input each frame; the mover beside it (engine/physics) walks along its heading.
#include <algorithm>
#include <cmath>

#include "engine/character/CharacterClasses.h"
#include "platform/Character.h"
#include "platform/Controls.h"

namespace dh {

namespace {
float g_lookSensitivity = 1.0f;  // the game's setting, shared by every controller
bool g_invertLook = false;       // the player's setting: pushing up looks down
}  // namespace

void CameraController::SetInvertLook(bool on) { g_invertLook = on; }
bool CameraController::InvertLook() { return g_invertLook; }

void CameraController::SetLookSensitivity(float sensitivity) { g_lookSensitivity = sensitivity; }
float CameraController::LookSensitivity() { return g_lookSensitivity; }

void CameraController::OnCreate() {
  Vec3 e = transform()->localAngles();
  vertical_ = e.x > 180 ? e.x - 360 : e.x;
  horizontal_ = e.y;
}

void CameraController::SetLookAngles(float v, float h) {
  vertical_ = std::clamp(v, minVertical, maxVertical);
  horizontal_ = h;
  Apply();
}

void CameraController::OnFrame() {
  Vec2 d = Controls::LookDelta();
  if (d.x == 0 && d.y == 0) return;
  float rate = lookRate * g_lookSensitivity;
  if (g_invertLook) d.y = -d.y;
  SetLookAngles(vertical_ + d.y * rate, std::fmod(horizontal_ + d.x * rate, 360.0f));
}

void CameraController::Apply() { transform()->SetLocalRotation(Quat::FromEuler({vertical_, horizontal_, 0})); }

void CameraController::Describe(ClassBuilder<CameraController>& c) {
  c.Field("lookRate", &CameraController::lookRate)
      .Field("minVertical", &CameraController::minVertical)
      .Field("maxVertical", &CameraController::maxVertical);
}

void RegisterCharacterClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  Registry::Register<CameraController>("CameraController");
}

}  // namespace dh
