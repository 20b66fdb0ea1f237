#pragma once
// A ladder: while the player stands in its volume the ladder button shows, and key L moves the
// player to the ladder's target and sets the view there. Several ladders may share key L: only
// the ladder whose volume holds the player answers it.
#include "platform/Physics.h"
#include "platform/Registry.h"
#include "platform/Script.h"

namespace dh {

class Ladder : public Script {
 private:
  Ref<Transform> Target;
  float Xrotation = 0;  // degrees, vertical look angle on arrival
  float Yrotation = 0;  // degrees, horizontal look angle on arrival

 public:
  void DoTeleportation();
  bool playerInside() const { return inside_; }

  void OnFrame() override;
  void OnVolumeEnter(Collider& other) override;
  void OnVolumeExit(Collider& other) override;

  static void Describe(ClassBuilder<Ladder>& c);

 private:
  bool inside_ = false;
};

}  // namespace dh
