#pragma once
// An ammunition pick-up, loaded into its weapon and fired as a projectile.
// A projectile striking an enemy stuns it: a shotgun shell vanishes (as it does on a "Ground"
// floor), a stun-gun dart sticks to the enemy's head and drops when the enemy gets up.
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
  Ref<PhysicsBody> rgbody;  // own body, found on creation

  void CanInteract() override;  // icon and "<weapon> Bullet"
  void Interact() override;     // load into the held weapon of this kind, or ask for it
  std::string ActionWord() const override;  // "Load" with the weapon in hand, else "Try"
  void GetBullet(Item* item);
  /// Marks the bullet as a projectile in flight (the weapon fired it). Only a projectile
  /// stuns an enemy or vanishes on a floor: ammunition lying in the house does neither.
  void Launched() { inFlight_ = true; }
  bool inFlight() const { return inFlight_; }

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnContact(const ContactInfo& collision) override;

  static void Describe(ClassBuilder<Bullet>& c);

 private:
  bool inFlight_ = false;
};

/// The scene reads a weapon by name ("StunGun") or by its number.
template <> struct FieldTraits<Bullet::Weapon> {
  static bool Read(const JsonValue& v, Bullet::Weapon& out, LoadContext& c);
  static const char* Expected() { return "a weapon name, \"Shotgun\" or \"StunGun\" (or 0, 1)"; }
};

}  // namespace dh
