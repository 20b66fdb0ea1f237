#pragma once
// Moves the player to a target point and sets the view there, when a scene hook calls it.
#include <string>

#include "platform/Registry.h"
#include "platform/Script.h"

namespace dh {

class Teleport : public Script {
 private:
  Ref<Transform> Target;
  float Xrotation = 0;  // degrees, vertical look angle on arrival
  float Yrotation = 0;  // degrees, horizontal look angle on arrival

 public:
  void DoTeleportation();

  static void Describe(ClassBuilder<Teleport>& c);

  /// The move both ladders and teleports make.
  static void MovePlayer(Transform* target, float xrotation, float yrotation, const std::string& by);
};

}  // namespace dh
