#pragma once
// An ammunition pick-up, loaded into its weapon and fired as a projectile.
// Here: what the items and the hub rely on (the kind, the push, the body, the layout, taking it
// into the matching weapon). What a projectile does when it strikes an enemy or a floor comes
// with the weapons.
#include <cstdint>
#include <string_view>

#include "Scripts/Interactable.h"
#include "platform/Physics.h"

namespace dh {

class Item;

class Bullet : public Interactable {
 public:
  /// The weapon a bullet belongs to; the names equal the weapons' item type names.
  enum class Weapon : int32_t { Shotgun = 0, StunGun = 1 };
  static const char* WeaponName(Weapon w);

  int32_t combination = 0;
  Weapon WeaponType = Weapon::Shotgun;
  float BulletForce = 20;
  Ref<RigidBody> rgbody;  // own body, found on creation

  void CanInteract() override;  // icon and "<weapon> Bullet"
  void Interact() override;     // load into the held weapon of this kind, or ask for it
  void GetBullet(Item* item);

  void OnCreate() override;
  void OnFirstFrame() override;

  static void Describe(ClassBuilder<Bullet>& c);
};

/// The scene reads a weapon by name ("StunGun") or by its number.
template <> struct FieldTraits<Bullet::Weapon> {
  static bool Read(const SceneValue& v, Bullet::Weapon& out, LoadContext& c);
  static const char* Expected() { return "a weapon name, \"Shotgun\" or \"StunGun\" (or 0, 1)"; }
};

}  // namespace dh
