#pragma once
// The first-person character mover and camera controller.
//
// CharacterMover: an upright capsule collider on the player's object (hit by rays, entering
// trigger volumes like any collider) that walks from Controls::MoveAxes()
// (joystick, or WASD/arrows) at `speed`, relative to the heading of the CameraController among
// its descendants; slides along walls, steps onto ledges up to `stepOffset`, falls under gravity.
// CameraController: turns the view: its own rotation is (vertical, horizontal) look angles, fed
// by Controls::LookDelta() times `lookRate` times the game's look sensitivity
// (CameraController::SetLookSensitivity).
#include "platform/Physics.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

namespace dh {

class CharacterMover final : public Collider {
 public:
  float speed = 3.0f;        // m/s at full deflection
  float radius = 0.4f;       // m
  float height = 1.5f;       // m, total capsule height, caps included
  float stepOffset = 0.3f;   // m
  float slopeLimit = 45.0f;  // degrees
  // `center` (from Collider): capsule centre relative to the object; by default the feet are at
  // the object's origin (centre at half the height).

  /// Changes the capsule height, keeping the feet where they are (crouching: 1, standing: 1.5).
  void SetHeight(float newHeight);
  bool isGrounded() const { return grounded_; }
  /// Teleports to a world position (the next move starts from there).
  void Warp(Vec3 position);

  void OnCreate() override;
  void OnActivated() override;
  void OnDeactivated() override;
  void OnDestroyed() override;
  void OnFrame() override;
  static void Describe(ClassBuilder<CharacterMover>& c);

 private:
  bool grounded_ = false;
  Vec3 lastPosition_{};
};

class CameraController final : public Component {
 public:
  float lookRate = 0.15f;      // degrees per unit of look input
  float minVertical = -80.0f;  // degrees (looking up)
  float maxVertical = 80.0f;   // degrees (looking down)

  /// Sets the look angles: vertical (about the sideways axis, + looks down), then horizontal.
  void SetLookAngles(float verticalDegrees, float horizontalDegrees);
  float vertical() const { return vertical_; }
  float horizontal() const { return horizontal_; }

  void OnCreate() override;
  void OnFrame() override;
  static void Describe(ClassBuilder<CameraController>& c);

  /// The game's look sensitivity, multiplied into every controller's look rate from the next
  /// frame on (1 until the game sets it; it keeps its value across scene loads).
  static void SetLookSensitivity(float sensitivity);
  static float LookSensitivity();
  /// The player's choice to look up by moving down (the vertical look input reversed); it keeps
  /// its value across scene loads.
  static void SetInvertLook(bool on);
  static bool InvertLook();

 private:
  void Apply();
  float vertical_ = 0, horizontal_ = 0;
};

}  // namespace dh
