#pragma once
// A loose object of the house the player can pick up, carry in the hand, throw and use on locks
// and engines. Firearms are items too: they hold a stack of loaded bullets.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Scripts/Interactable.h"
#include "platform/Audio.h"
#include "platform/Physics.h"

namespace dh {

class Bullet;

class Item : public Interactable {
 public:
  /// What an item is. Stored as a 32-bit integer; the names are data (prompts are made from
  /// them, and ammunition finds its weapon by name).
  enum class ItemType : int32_t {
    BoatKey = 0,
    BoatSteeringWheel = 1,
    CrowBar = 2,
    CuttingPlier = 3,
    DoorHandle = 4,
    DuctTape = 5,
    Fuse = 6,
    Gasoline = 7,
    HandWheel = 8,
    HelicopterKey = 9,
    HelicopterManual = 10,
    PadlockKey = 11,
    APieceOfPicture = 12,
    PieceOfPicture = 13,
    PieceOfAPicture = 14,
    SafeKey = 15,
    SecurityKey = 16,
    Shotgun = 17,
    SparkPlug = 18,
    SpecialKey = 19,
    StunGun = 20,
    WeaponKey = 21,
    Wrench = 22,
  };
  static constexpr int32_t kItemTypeCount = 23;
  /// The enumerator's name ("HelicopterManual"); "" for a value outside the enumeration.
  static const char* TypeName(ItemType type);
  /// The enumerator's value for a name; false when there is none.
  static bool TypeFromName(std::string_view name, ItemType& out);

  int32_t combination = 0;             // layout variant this item belongs to (0, 1 or 2)
  ItemType itemtype = ItemType::BoatKey;
  bool IsWeapon = false;               // marks the firearms; nothing reads it
  bool UnlockOnlyOnce = true;          // a lock that opens with it takes it out of the hand
  int32_t MaxAmo = 0;                  // most bullets it can hold
  int32_t Amo = 0;                     // bullets loaded
  std::vector<Ref<Bullet>> bullets;    // the loaded bullets, last in first out
  Ref<AudioSource> AS;                 // plays the landing sound (own object, found on creation)
  bool isGrounded = true;              // true until picked up; set again by the first floor contact

 private:
  float ThrowForce = 100;
  std::shared_ptr<AudioClip> GroundHitClip;

 public:
  Ref<PhysicsBody> Rb;                   // own body, found before the first frame

  float throwForce() const { return ThrowForce; }

  void CanInteract() override;  // icon and the item's kind as words
  void Interact() override;     // into the hand
  std::string ActionWord() const override { return "Take"; }
  /// Throws the item along `Direction` (unit): one physics step's worth of ThrowForce.
  void ThrowItem(Vec3 Direction);

  // The weapon side.
  void AddBullet(Bullet* bullet);
  void RemoveBullet();
  /// Fires the last loaded bullet from the muzzle pose toward the point under the view's centre.
  void shoot(Vec3 position, Quat rotation);

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnVolumeEnter(Collider& other) override;

  static void Describe(ClassBuilder<Item>& c);
};

/// The scene reads an item type by name ("Fuse") or by its number.
template <> struct FieldTraits<Item::ItemType> {
  static bool Read(const JsonValue& v, Item::ItemType& out, LoadContext& c);
  static const char* Expected() { return "an item type name such as \"Fuse\" (or its number 0-22)"; }
};

/// A water volume: items falling into it are moved to its dry spot.
class ItemRespawnInWater : public Script {
 public:
  /// Moves the item to RespawnTarget's position; rotation, velocity and kinematic flag stay.
  void RespawnItem(Item* item);

  static void Describe(ClassBuilder<ItemRespawnInWater>& c);

 private:
  Ref<Transform> RespawnTarget;
};

}  // namespace dh
