#pragma once
// A wardrobe or a bed the player hides in. The interact key gets the player in (the view moves
// to HidingSpot and walking stops) and out again (in front of it, at OutSpot). The component sits
// on the object the player's ray finds from outside and from inside: a wardrobe's door leaf (whose
// animator swings it, "IsOpen") or a bed's frame. While the player is inside, the body is out of
// the physics world, so an enemy's sight ray towards the view stops at the door or the frame.
// An enemy that was chasing the player as they went in (or within SeenTime after) is told where
// they hid: it walks there, opens the hiding place and finds the player (EnemyAI).
#include <string>
#include <vector>

#include "Scripts/Interactable.h"
#include "platform/Animator.h"

namespace dh {

class EnemyAI;

class HidingPlace : public Interactable {
 public:
  Ref<Transform> HidingSpot;          // where the view goes inside, facing out (its forward)
  Ref<Transform> OutSpot;             // where the player stands on getting out (the eye's height)
  Ref<Animator> DoorAnimator;         // the door's animator ("IsOpen"); none for a bed
  float SeenTime = 1.5f;              // s after going in during which a chasing enemy still saw it
  float OpenDistance = 1.3f;          // m from OutSpot at which an enemy that saw it opens it
  std::string HideText = "Hide";      // the prompt outside
  std::string GetOutText = "Get out"; // the prompt inside (and the interact key's hint)

  void CanInteract() override;  // the icon and the prompt
  void Interact() override;     // in, or out
  std::string ActionWord() const override { return PlayerInside() ? GetOutText : HideText; }
  /// Gets the player in (nothing when someone hides elsewhere).
  void GetIn();
  /// Gets the player out in front of it (nothing when the player is not inside).
  void GetOut();
  /// An enemy that saw the player go in has reached it: the door opens and the player is pulled out.
  void OpenBy(EnemyAI* enemy);
  /// Swings the door shut (scheduled as "CloseDoor" after getting out).
  void CloseDoor();
  bool PlayerInside() const { return Occupied() == this; }
  /// The hiding place the player is in, or none.
  static HidingPlace* Occupied();

  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDeactivated() override;

  static void Describe(ClassBuilder<HidingPlace>& c);

 private:
  /// Brings the player's body back (walking, the joystick, the prompt); `toFront` places it at OutSpot.
  void Leave(bool toFront, const std::string& why);
  void SetDoor(bool open);
  /// Tells every enemy now chasing the player (and not yet told) where the player hid.
  void TellWitnesses();
  float hiddenAt_ = -1;                 // game time the player went in
  std::vector<EnemyAI*> told_;          // the enemies told since then
};

}  // namespace dh
