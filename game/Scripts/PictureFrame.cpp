/*
 * Moves a picture through three states held in two flags: hanging (both false), falling
 * (Isfalling) and lying (IsGrounded). Volume contacts drive the first two changes and a scheduled
 * ResetTransform the last.
 */
#include "Scripts/PictureFrame.h"

#include <cstdio>

#include "Scripts/GameManager.h"
#include "Scripts/Player.h"
#include "platform/Animator.h"
#include "platform/Log.h"

namespace dh {

void PictureFrame::OnCreate() {
  StartPosition = transform()->position();
  Rb = Get<PhysicsBody>();
  AS = Get<AudioSource>();
}

void PictureFrame::OnFirstFrame() {
  // Kinematic keeps the frame on the wall until the player's contact releases it.
  if (Rb) Rb->SetKinematic(true);
}

void PictureFrame::OnVolumeEnter(Collider& other) {
  if (other.sceneObject()->Get<Player>() && !Isfalling && !IsGrounded) {
    Log::Info("picture frame '" + sceneObject()->path() + "' falls");
    if (Rb) Rb->SetKinematic(false);
    Isfalling = true;
    if (auto* a = Get<Animator>()) a->SetTrigger("Fall");
  }
  // Requiring Isfalling ignores ground contacts while hanging and allows one noise per fall.
  if (other.HasTag("Ground") && Isfalling && !IsGrounded) {
    if (Rb) Rb->SetKinematic(true);
    Isfalling = false;
    IsGrounded = true;
    if (AS) AS->Play();
    Vec3 p = transform()->position();
    char where[96];
    std::snprintf(where, sizeof where, "(%.2f, %.2f, %.2f)", double(p.x), double(p.y), double(p.z));
    Log::Info("picture frame '" + sceneObject()->path() + "' crashed on '" + other.sceneObject()->name + "': noise at " + where);
    if (GameManager* gm = GameManager::Instance()) gm->OnSoundTrigger.Fire(p);
    Schedule("ResetTransform", WaitTime);
  }
}

// Clearing IsGrounded re-arms the trap. The body is already kinematic from the landing, so it
// stays at StartPosition.
void PictureFrame::ResetTransform() {
  transform()->SetPosition(StartPosition);
  IsGrounded = false;
  if (auto* a = Get<Animator>()) a->SetTrigger("Hang");
}

void PictureFrame::Describe(ClassBuilder<PictureFrame>& c) {
  c.Field("WaitTime", &PictureFrame::WaitTime).Method("ResetTransform", &PictureFrame::ResetTransform);
}

}  // namespace dh
