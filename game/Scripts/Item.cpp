/*
 * Carries a loose item through pick-up, throw, landing and, for firearms, loading and firing.
 * Picking up clears isGrounded, so the next contact with a "Ground" volume plays a sound and fires
 * the game manager's OnSoundTrigger once. Loaded bullets sit deactivated in a stack whose size is
 * the true count; Amo mirrors it and is recounted before each shot. Type names also live here,
 * since scene data and prompts both go through them.
 */
#include "Scripts/Item.h"

#include <array>
#include <cstdio>

#include "Scripts/Bullet.h"
#include "Scripts/GameManager.h"
#include "Scripts/Player.h"
#include "platform/Text.h"
#include "platform/Log.h"

namespace dh {

namespace {
// Indexed by the enumerator's number, so the order must match ItemType exactly: entry 6 is "Fuse"
// because Fuse = 6. A missing name would leave a null pointer at the end.
constexpr std::array<const char*, Item::kItemTypeCount> kTypeNames = {
    "BoatKey",        "BoatSteeringWheel", "CrowBar",        "CuttingPlier",    "DoorHandle",
    "DuctTape",       "Fuse",              "Gasoline",       "HandWheel",       "HelicopterKey",
    "HelicopterManual", "PadlockKey",      "APieceOfPicture", "PieceOfPicture", "PieceOfAPicture",
    "SafeKey",        "SecurityKey",       "Shotgun",        "SparkPlug",       "SpecialKey",
    "StunGun",        "WeaponKey",         "Wrench",
};
}  // namespace

const char* Item::TypeName(ItemType type) {
  auto i = static_cast<int32_t>(type);
  return i >= 0 && i < kItemTypeCount ? kTypeNames[static_cast<size_t>(i)] : "";
}

bool Item::TypeFromName(std::string_view name, ItemType& out) {
  // A linear search with an exact, case-sensitive match: "Fuse" gives 6, while "fuse" fails and
  // leaves `out` untouched.
  for (size_t i = 0; i < kTypeNames.size(); ++i)
    if (name == kTypeNames[i]) {
      out = static_cast<ItemType>(i);
      return true;
    }
  return false;
}

bool FieldTraits<Item::ItemType>::Read(const JsonValue& v, Item::ItemType& out, LoadContext& c) {
  if (v.isString()) return Item::TypeFromName(v.asString(), out);
  int32_t i = 0;
  // The range check comes before the cast, so 22 reads as Wrench while 23 or -1 is refused and
  // `out` keeps its value.
  if (!FieldTraits<int32_t>::Read(v, i, c) || i < 0 || i >= Item::kItemTypeCount) return false;
  out = static_cast<Item::ItemType>(i);
  return true;
}

void Item::OnCreate() { AS = Get<AudioSource>(); }

void Item::OnFirstFrame() {
  // Only the layout drawn for this play-through is in the house.
  GameManager* gm = GameManager::Instance();
  // Items of the other layouts switch themselves off: with ItemIndex 1, those with combination 0
  // or 2 go. Without a game manager every layout stays.
  if (gm && gm->ItemIndex != combination) sceneObject()->SetActivated(false);
  Rb = Get<PhysicsBody>();
}

void Item::CanInteract() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (gm->InteractionImage) gm->InteractionImage->SetActivated(true);
  gm->ShowDescriptiontext(Strings::PromptText(TypeName(itemtype)));
}

void Item::Interact() {
  GameManager* gm = GameManager::Instance();
  if (gm) {
    gm->HoldItem(this);
    if (gm->audioSource && gm->ItemPickup) gm->audioSource->PlayClipOnce(gm->ItemPickup);
  }
  isGrounded = false;  // the next floor it lands on makes a noise
}

void Item::ThrowItem(Vec3 Direction) {
  if (Rb) {
    // Forces do not move a kinematic body, so the flag is cleared before the push.
    Rb->SetKinematic(false);
    Rb->AddForce(Direction * ThrowForce);  // one step's worth of force
  }
  // The first child is shown only while the weapon has ammunition.
  if (transform()->numChildren() > 0) transform()->Child(0)->sceneObject()->SetActivated(Amo > 0);
}

void Item::OnVolumeEnter(Collider& other) {
  // isGrounded starts true, so an item already resting on the floor at the start makes no noise;
  // after a landing, further floor contacts stay silent until the next pick-up.
  if (other.HasTag("Ground") && !isGrounded) {
    isGrounded = true;
    if (AS && GroundHitClip) AS->PlayClipOnce(GroundHitClip);
    Vec3 p = transform()->position();
    char where[96];
    std::snprintf(where, sizeof where, "(%.2f, %.2f, %.2f)", double(p.x), double(p.y), double(p.z));
    Log::Info("item '" + sceneObject()->name + "' landed on '" + other.sceneObject()->name + "': noise at " + where);
    if (GameManager* gm = GameManager::Instance()) gm->OnSoundTrigger.Fire(p);
  }
  // Checked on every contact, whatever isGrounded says, so water moves an item that has already
  // landed too.
  if (auto* water = other.sceneObject()->Get<ItemRespawnInWater>()) water->RespawnItem(this);
}

void Item::AddBullet(Bullet* bullet) {
  GameManager* gm = GameManager::Instance();
  for (const Ref<Bullet>& loaded : bullets)
    if (bullet && loaded.get() == bullet) return;  // already in this weapon: loading it twice would fire it twice
  // With MaxAmo 2 and Amo 1 the bullet goes in and the log says 2/2; the next one is left where it
  // is.
  if (bullet && Amo < MaxAmo) {
    Log::Info("loaded '" + bullet->sceneObject()->name + "' into '" + sceneObject()->name + "' (" + std::to_string(Amo + 1) + "/" +
              std::to_string(MaxAmo) + ")");
    bullets.push_back(bullet);
    ++Amo;
    // Detached from its parent and switched off, the bullet waits in the stack until shoot()
    // places it at the muzzle.
    bullet->transform()->Reparent(nullptr);
    bullet->sceneObject()->SetActivated(false);
    if (gm && gm->audioSource && gm->ItemPickup) gm->audioSource->PlayClipOnce(gm->ItemPickup);
  }
  if (gm) gm->GetItemChildActive(this, true);
}

void Item::RemoveBullet() {
  // The stack decides the count, so an Amo value set in the scene without bullets behind it falls
  // to 0 here.
  Amo = static_cast<int32_t>(bullets.size());
  if (Amo == 0) return;
  bullets.pop_back();
  --Amo;
  if (Amo == 0)
    if (GameManager* gm = GameManager::Instance()) gm->GetItemChildActive(this, false);
}

void Item::shoot(Vec3 position, Quat rotation) {
  // Aim where the centre of the view points, from the camera point.
  GameManager* gm = GameManager::Instance();
  Player* player = gm ? gm->player.get() : nullptr;
  Vec3 origin = position;
  Vec3 direction = rotation * Vec3::Forward();
  if (player && player->CamPos) {
    origin = player->CamPos->position();
    direction = player->CamPos->forward();
  }
  direction = direction.Length() < 0.00001f ? Vec3{} : direction.Normalized();
  RayHit hit;
  // With nothing hit, the aim is a point 100 units along the view; a near-zero direction skips the
  // ray and leaves the aim at the origin.
  Vec3 aim = origin + direction * 100.0f;
  if (direction != Vec3{} && CastRay(origin, direction, hit, kInfinity, LayerBits::kRayDefault))
    aim = hit.point;

  Amo = static_cast<int32_t>(bullets.size());
  if (Amo >= 1)
    if (Bullet* b = bullets.back().get()) {
      Log::Info("fired '" + b->sceneObject()->name + "' from '" + sceneObject()->name + "'");
      // The bullet starts at the muzzle but is pushed towards the aim point found from the camera,
      // so its path meets the view's centre there.
      b->transform()->SetPose(position, rotation);
      b->sceneObject()->SetActivated(true);
      b->Launched();
      if (b->rgbody) {
        b->rgbody->SetKinematic(false);
        Vec3 toAim = aim - position;
        if (toAim.Length() > 0) b->rgbody->AddForce(toAim.Normalized() * b->BulletForce);
      }
    }
  // Runs even when the top bullet's object is gone, so a dead entry is dropped instead of blocking
  // the ones below.
  RemoveBullet();
}

void Item::Describe(ClassBuilder<Item>& c) {
  c.Field("combination", &Item::combination)
      .Field("itemtype", &Item::itemtype)
      .Field("IsWeapon", &Item::IsWeapon)
      .Field("UnlockOnlyOnce", &Item::UnlockOnlyOnce)
      .Field("MaxAmo", &Item::MaxAmo)
      .Field("Amo", &Item::Amo)
      .Field("ThrowForce", &Item::ThrowForce)
      .Field("GroundHitClip", &Item::GroundHitClip);
}

// ---- ItemRespawnInWater ----

void ItemRespawnInWater::RespawnItem(Item* item) {
  if (!item || !RespawnTarget) return;
  item->transform()->SetPosition(RespawnTarget->position());
}

void ItemRespawnInWater::Describe(ClassBuilder<ItemRespawnInWater>& c) {
  c.Field("RespawnTarget", &ItemRespawnInWater::RespawnTarget);
}

}  // namespace dh
