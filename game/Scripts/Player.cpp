/*
 * Lets the player look at, use and crouch near things. OnFixedStep casts a ray from CamPos and
 * records the Interactable it hits, its collider and CanInteract; OnFrame reads that result to
 * answer the keys, move the camera and refresh the button hints. Frames can run without a new
 * fixed step, so the recorded target is checked again by TargetStillThere before it is used.
 */
#include "Scripts/Player.h"

#include <algorithm>

#include "Scripts/GameManager.h"
#include "Scripts/HidingPlace.h"
#include "Scripts/Interactable.h"
#include "Scripts/UIManager.h"
#include "platform/Clock.h"
#include "_Scripts/Utilities/Show.h"

namespace dh {

// InteractBtn is left alone because OnFrame sets it from CanInteract.
void Player::OnActivated() { Show(JoystickBtn, true); }

void Player::OnDeactivated() {
  // The body is hidden (inside a vehicle): no ray and no keys until it shows again.
  Show(InteractBtn, false);
  Show(JoystickBtn, false);
}

void Player::OnFirstFrame() {
  if (UIManager* ui = UIManager::Instance()) ui->OnRespawn.Subscribe([this] { respawn(); }, this);
  if (Handitem)
    for (Transform* child : Handitem->children()) Holdeditems.push_back(child->sceneObject());
  mover = Get<CharacterMover>();
  auto* camera = FindBelow<CameraController>();
  CameraControl = camera ? camera->transform() : nullptr;
}

void Player::OnFixedStep() {
  Interactable* target = nullptr;
  if (CamPos) {
    RayHit hit;
    if (CastRay(CamPos->position(), CamPos->forward(), hit, RayLength, layerMask) && hit.sceneObject) {
      target = hit.sceneObject->Get<Interactable>();  // the nearest hit only: it hides what lies behind
      if (target) hitCollider_ = hit.collider;
    }
  }
  GameManager* gm = GameManager::Instance();
  if (target) {
    // raycasthitted records that the current target has been told it is in view. Moving straight
    // from one target to another clears it, so the new one gets its CanInteract call once, not on
    // every step.
    if (CurrentInteractableInsight && CurrentInteractableInsight.get() != target) raycasthitted = false;
    CurrentInteractableInsight = target;
    CanInteract = true;
    if (!raycasthitted) {
      target->CanInteract();
      raycasthitted = true;
    }
  } else {
    // CurrentInteractableInsight keeps the old target, so it must be read together with
    // CanInteract.
    CanInteract = false;
    if (gm) {
      // Targets such as MultiLock switch the icon on but never off; this is where it goes out.
      Show(gm->InteractionImage, false);
      // The message line stays up only while the start-engine button shows.
      if (gm->DescriptionText)
        gm->DescriptionText->sceneObject()->SetActivated(gm->StartEngineBtn && gm->StartEngineBtn->activeOwn());
    }
    raycasthitted = false;
  }
}

void Player::OnFrame() {
  Show(InteractBtn, CanInteract);
  if (Keys::Pressed(Keys::E) && CanInteract) {
    // While time stands still the last ray result stays: a target switched off since is not used.
    if (TargetStillThere()) CurrentInteractableInsight->Interact();
  }
  GameManager* gm = GameManager::Instance();
  // Hidden in a wardrobe or under a bed the view stays on the hiding spot: no crouching.
  bool crouchKey = Keys::Pressed(Keys::C) && !HidingPlace::Occupied();
  // Isinvoking blocks the key for 0.2 s after a change. It also stops the block below from
  // standing the player up in the same frame, as IsCrouching is already true there.
  if (crouchKey && !IsCrouching && !Isinvoking) {
    if (mover) mover->SetHeight(1);
    if (gm) gm->SetTheCrouchIcon(CrouchingSprite);
    Schedule("Crouching", 0.2f);
    IsCrouching = true;
    Isinvoking = true;
  }
  if (crouchKey && IsCrouching && !Isinvoking) {
    if (mover) mover->SetHeight(1.5f);
    if (gm) gm->SetTheCrouchIcon(StandingSprite);
    Schedule("Crouching", 0.2f);
    IsCrouching = false;
    Isinvoking = true;
  }
  if (CameraControl) {
    Vec3 goal = IsCrouching ? Vec3{0, -0.5f, 0} : Vec3{};
    // With a LerpSpeed of 5, a 0.02 s frame covers a tenth of the remaining way. A 0.5 s frame
    // would give 2.5, so the clamp to 1 lands on the goal instead of past it.
    float t = std::clamp(LerpSpeed * Clock::FrameTime(), 0.0f, 1.0f);
    CameraControl->SetLocalPosition(Lerp(CameraControl->localPosition(), goal, t));
  }
  // Runs last so the hints match a crouch change made in this frame.
  ShowKeyHints();
}

void Player::ShowKeyHints() {
  if (TouchButton* interact = InteractBtn ? InteractBtn->FindBelow<TouchButton>(true) : nullptr) {
    // The same test as for the E key, so the button offers an action exactly when the key would
    // perform it.
    interact->hint = CanInteract && TargetStillThere() ? CurrentInteractableInsight->ActionWord() : std::string();
    interact->quiet = interact->hint.empty();
  }
  GameManager* gm = GameManager::Instance();
  if (TouchButton* crouch = gm && gm->CrouchBtn ? gm->CrouchBtn->FindBelow<TouchButton>(true) : nullptr) {
    crouch->hint = IsCrouching ? "Stand up" : "Crouch";
    crouch->latched = IsCrouching;
    crouch->quiet = HidingPlace::Occupied() != nullptr;
  }
}

// Fails when the target or the collider that was hit is gone or not running, or when the object
// has since moved to a layer outside layerMask.
bool Player::TargetStillThere() const {
  Interactable* target = CurrentInteractableInsight.get();
  if (!target || !target->isRunning()) return false;
  Collider* hit = hitCollider_.get();
  if (!hit || !hit->isRunning()) return false;
  return (LayerBits::Of(hit->sceneObject()->layer) & layerMask) != 0;
}

// Ends the pause between crouch changes; the posture itself was changed when the key was pressed.
void Player::Crouching() { Isinvoking = false; }

// Runs on UIManager's OnRespawn. The position is local, so the player returns to the origin of its
// parent, not of the world.
void Player::respawn() {
  if (auto* body = Get<Collider>()) body->set_enabled(true);
  transform()->SetLocalPosition({0, 0, 0});
  if (CameraControl)
    if (auto* camera = CameraControl->Get<CameraController>()) camera->SetLookAngles(0, 0);
  Show(AttackedCamera, false);
}

void Player::Describe(ClassBuilder<Player>& c) {
  c.Field("RayLength", &Player::RayLength)
      .Field("CamPos", &Player::CamPos)
      .Field("layerMask", &Player::layerMask)
      .Field("InteractBtn", &Player::InteractBtn)
      .Field("JoystickBtn", &Player::JoystickBtn)
      .Field("Handitem", &Player::Handitem)
      .Field("StandingSprite", &Player::StandingSprite)
      .Field("CrouchingSprite", &Player::CrouchingSprite)
      .Field("LerpSpeed", &Player::LerpSpeed)
      .Field("AttackedCamera", &Player::AttackedCamera)
      .Method("respawn", &Player::respawn)
      .Method("Crouching", &Player::Crouching);
}

}  // namespace dh
