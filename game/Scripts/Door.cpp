#include "Scripts/Door.h"

#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"

namespace dh {

void Door::OnFirstFrame() {
  animator = Get<Animator>();
  if (!animator) Log::Error("Attach an animtor to the door");
  // The animator may start out open; taking its state now keeps the first SetOpen from logging a
  // change that did not happen.
  open_ = IsOpen();
  UpdateObstacle();
}

void Door::CanInteract() { Log::Info("Door"); }

bool Door::IsOpen() const {
  Animator* a = animator.get();
  return a && a->GetBool("IsOpen");
}

void Door::SetOpen(bool open) {
  Animator* a = animator.get();
  if (!a) {
    // Nothing can swing it: the door stays as it is.
    Log::Info("door '" + sceneObject()->path() + "' has no animator and cannot move");
    return;
  }
  a->SetBool("IsOpen", open);
  a->SetBool("Activate", true);
  if (open != open_) {
    Log::Info(std::string("door '") + sceneObject()->path() + (open ? "' opened" : "' closed"));
    // Its hinges creak as it swings, whoever swings it (a warning when an enemy comes through).
    if (auto* creak = Get<AudioSource>(); creak && creak->isRunning() && creak->clip) creak->PlayOnce();
  }
  open_ = open;
  UpdateObstacle();
}

void Door::Interact() {
  if (isLocked) {
    Log::Info("Door is locked");
    return;
  }
  SetOpen(!IsOpen());
}

std::string Door::ActionWord() const {
  if (isLocked) return "";
  return IsOpen() ? "Close" : "Open";
}

// Does not look at the lock: a caller that must respect it checks Islocked first, as EnemyAI does.
void Door::OpenDoor() { SetOpen(true); }

void Door::UnlockDoor() {
  if (isLocked) Log::Info("door '" + sceneObject()->path() + "' unlocked");
  isLocked = false;
  UpdateObstacle();
}

void Door::OpenAndDeactivate() {
  if (isLocked) Log::Info("door '" + sceneObject()->path() + "' unlocked");
  isLocked = false;
  SetOpen(!IsOpen());
  sceneObject()->layer = Layers::kDefault;
  // A collider takes its object's layer when switched on: switch the door's back on at once.
  for (Collider* c : sceneObject()->GetAll<Collider>())
    if (c->enabled()) {
      c->set_enabled(false);
      c->set_enabled(true);
    }
  // SetOpen returns early without an animator, so the obstacle is brought in line with the cleared
  // lock here as well.
  UpdateObstacle();
  set_enabled(false);
}

void Door::UpdateObstacle() {
  bool blocks = isLocked && !IsOpen();
  for (NavObstacle* o : FindAllBelow<NavObstacle>(true))
    if (o->enabled() != blocks) o->set_enabled(blocks);
}

void Door::Describe(ClassBuilder<Door>& c) {
  c.Field("isLocked", &Door::isLocked)
      .Method("OpenDoor", &Door::OpenDoor)
      .Method("UnlockDoor", &Door::UnlockDoor)
      .Method("OpenAndDeactivate", &Door::OpenAndDeactivate);
}

}  // namespace dh
