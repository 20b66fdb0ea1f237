#pragma once
// A noise trap: a picture on the wall that falls when the player brushes it, crashes on a
// "Ground" floor (one noise for the enemies, at the landing point) and hangs again WaitTime
// seconds of game time later, in the orientation it landed in. An animator on the frame (the
// frame rig) gets "Fall" as the frame drops and "Hang" as it is back.
#include "platform/Audio.h"
#include "platform/Physics.h"
#include "platform/Registry.h"
#include "platform/Script.h"

namespace dh {

class PictureFrame : public Script {
 private:
  Vec3 StartPosition;
  Ref<PhysicsBody> Rb;
  bool Isfalling = false;
  bool IsGrounded = false;
  Ref<AudioSource> AS;
  float WaitTime = 10;

 public:
  bool isFalling() const { return Isfalling; }
  bool isGrounded() const { return IsGrounded; }
  Vec3 startPosition() const { return StartPosition; }

  void ResetTransform();

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnVolumeEnter(Collider& other) override;

  static void Describe(ClassBuilder<PictureFrame>& c);
};

}  // namespace dh
