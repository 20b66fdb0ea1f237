#pragma once
// A door of the house: the player opens and closes it with the interact key, an enemy facing it
// at close range opens it, and scene hooks unlock it. The door flips two animator parameters,
// "IsOpen" (the commanded state, and the door's only record of being open) and "Activate" (a
// latch the controller reads); the swing itself is the animator's clip.
//
// Agents: a NavObstacle on the door's object (or below it) is switched on exactly while the door
// is locked and closed, so enemies plan around a locked door and walk through any other one (the
// door ray opens it when they reach it).
#include "Scripts/Interactable.h"
#include "platform/Animator.h"

namespace dh {

class NavObstacle;

class Door : public Interactable {
 public:
  Ref<Animator> animator;  // on the same object, found before the first frame

 private:
  bool isLocked = false;

 public:
  void CanInteract() override;  // a diagnostic line only
  void Interact() override;     // flips the door, unless locked
  std::string ActionWord() const override;  // "Open" or "Close"; nothing while locked
  bool Islocked() const { return isLocked; }
  bool IsOpen() const;
  void OpenDoor();
  void UnlockDoor();
  void OpenAndDeactivate();

  void OnFirstFrame() override;

  static void Describe(ClassBuilder<Door>& c);

 private:
  void SetOpen(bool open);
  void UpdateObstacle();
  bool open_ = false;  // what the door was last commanded to, for the log and the agents
};

}  // namespace dh
