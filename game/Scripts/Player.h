#pragma once
// The player's body: the interaction ray, the interact key, crouching with its camera drop,
// the hand models, the joystick and interact button, and the return to the start each new day.
// Walking and looking are the platform's CharacterMover and CameraController.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Character.h"
#include "platform/TouchControls.h"
#include "platform/Script.h"
#include "platform/Physics.h"

namespace dh {

class Interactable;

class Player : public Script {
 public:
  float RayLength = 2;                  // m
  Ref<Transform> CamPos;                // origin and direction of the ray (and of throws and aim)
  int32_t layerMask = 0;                // layers the ray can hit (must leave layer 0 out)
  Ref<SceneObject> InteractBtn;
  Ref<SceneObject> JoystickBtn;
  Ref<Transform> Handitem;              // the hand; its children are the hand models
  std::vector<Ref<SceneObject>> Holdeditems;  // the hand models in child order, filled at start
  Ref<Interactable> CurrentInteractableInsight;  // keeps its last value when the ray finds nothing
  bool CanInteract = false;             // the latest physics step found an interactable
  bool raycasthitted = false;           // the current target has been announced
  Ref<CharacterMover> mover;
  Ref<Transform> CameraControl;         // the camera controller's transform
  bool IsCrouching = false;
  bool Isinvoking = false;              // a crouch toggle less than 0.2 s ago
  std::shared_ptr<Sprite> StandingSprite;
  std::shared_ptr<Sprite> CrouchingSprite;
  float LerpSpeed = 2;
  Ref<SceneObject> AttackedCamera;

  /// Back to the start point of the day (listener of UIManager's OnRespawn).
  void respawn();
  /// Ends the crouch-toggle lock (scheduled as "Crouching").
  void Crouching();

  void OnActivated() override;
  void OnDeactivated() override;
  void OnFirstFrame() override;
  void OnFixedStep() override;
  void OnFrame() override;

  static void Describe(ClassBuilder<Player>& c);

 private:
  /// The target can still be acted on: its object active, the collider the ray hit still on,
  /// its layer still in the mask (the ray does not run while time stands still).
  bool TargetStillThere() const;
  /// The key hints say what the keys do now: E what it does to the target, C crouch or stand up
  /// (marked while crouching), and no C while hidden.
  void ShowKeyHints();
  Ref<Collider> hitCollider_;  // the collider the ray last found the target by
};

}  // namespace dh
