/*
 * Carries a bullet from lying in the house, through loading, to its one hit. Interact compares the
 * held item's type name with WeaponName and, on a match, hands the bullet to GetBullet, which
 * passes it to the item. After Launched sets inFlight_, OnContact reacts to collisions; without
 * that flag it returns at once. A bullet is therefore harmless until fired, and again after it has
 * been reloaded.
 */
#include "Scripts/Bullet.h"

#include <string>

#include "Scripts/EnemyAI.h"
#include "Scripts/GameManager.h"
#include "Scripts/Item.h"
#include "platform/Log.h"
#include "platform/Text.h"

namespace dh {

const char* Bullet::WeaponName(Weapon w) {
  switch (w) {
    case Weapon::Shotgun: return "Shotgun";
    case Weapon::StunGun: return "StunGun";
  }
  return "";
}

// Names must match exactly, capitals included; a number must be 0 or 1, so the cast cannot yield
// an unnamed weapon. On failure `out` keeps its earlier value.
bool FieldTraits<Bullet::Weapon>::Read(const JsonValue& v, Bullet::Weapon& out, LoadContext& c) {
  if (v.isString()) {
    std::string s = v.asString();
    if (s == "Shotgun") out = Bullet::Weapon::Shotgun;
    else if (s == "StunGun") out = Bullet::Weapon::StunGun;
    else return false;
    return true;
  }
  int32_t i = 0;
  if (!FieldTraits<int32_t>::Read(v, i, c) || i < 0 || i > 1) return false;
  out = static_cast<Bullet::Weapon>(i);
  return true;
}

void Bullet::OnCreate() { rgbody = Get<PhysicsBody>(); }

void Bullet::OnFirstFrame() {
  GameManager* gm = GameManager::Instance();
  // Only bullets of the current layout stay in the world; with no GameManager, none is removed
  // here.
  if (gm && gm->ItemIndex != combination) sceneObject()->SetActivated(false);
}

void Bullet::CanInteract() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (gm->InteractionImage) gm->InteractionImage->SetActivated(true);
  gm->ShowDescriptiontext(Strings::PromptText(WeaponName(WeaponType)) + " Bullet");
}

std::string Bullet::ActionWord() const {
  GameManager* gm = GameManager::Instance();
  Item* held = gm ? gm->CurrentItem.get() : nullptr;
  // The string_view makes this compare characters, where two plain char pointers would compare
  // addresses.
  return held && std::string_view(Item::TypeName(held->itemtype)) == WeaponName(WeaponType) ? "Load" : "Try";
}

void Bullet::Interact() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  // The weapon is found by name: the two enumerations share the weapons' names.
  Item* held = gm->CurrentItem.get();
  if (held && std::string_view(Item::TypeName(held->itemtype)) == WeaponName(WeaponType)) {
    GetBullet(held);
    return;
  }
  gm->ShowDescriptiontext("I need a " + Strings::PromptText(WeaponName(WeaponType)));
}

void Bullet::GetBullet(Item* item) {
  if (!item) return;
  // Cleared before loading, so a dart picked up again cannot count as a shot until it is next
  // launched.
  inFlight_ = false;
  item->AddBullet(this);
  // A shotgun shell leaves the house even when the gun was full; a dart stays where it lies.
  if (WeaponType == Weapon::Shotgun) sceneObject()->SetActivated(false);
}

void Bullet::OnContact(const ContactInfo& collision) {
  SceneObject* other = collision.sceneObject;
  if (!other || !inFlight_) return;
  // The enemy is the body's object when the struck collider hangs below it.
  EnemyAI* enemy = other->Get<EnemyAI>();
  if (!enemy && collision.body) enemy = collision.body->sceneObject()->Get<EnemyAI>();
  if (enemy) {
    Log::Info(std::string(WeaponName(WeaponType)) + " shot '" + sceneObject()->name + "' hit enemy '" + enemy->sceneObject()->name + "'");
    enemy->OnEnemyHit();
    // One shot stuns once: later contacts of the same bullet stop at the check above.
    inFlight_ = false;
    if (WeaponType == Weapon::StunGun) {
      if (rgbody) rgbody->SetKinematic(true);
      Transform* head = enemy->ZorvasHead.get();
      // Without a head, or with a head that has no parent, the dart hangs on the enemy's own
      // transform.
      Transform* holder = head && head->parent() ? head->parent() : enemy->transform();
      transform()->Reparent(holder, true);
    } else {
      sceneObject()->SetActivated(false);
    }
  }
  // The active check skips a shell already switched off by an enemy hit. A shell that strikes
  // anything else stays in flight, so it can still hit an enemy after a bounce.
  if (other->HasTag("Ground") && WeaponType == Weapon::Shotgun && sceneObject()->activeOwn()) {
    Log::Info("shotgun shell '" + sceneObject()->name + "' hit the floor and is gone");
    sceneObject()->SetActivated(false);
  }
  // A dart that strikes anything else comes to rest and lies there to be picked up again.
  if (!enemy && WeaponType == Weapon::StunGun) inFlight_ = false;
}

void Bullet::Describe(ClassBuilder<Bullet>& c) {
  c.Field("combination", &Bullet::combination)
      .Field("WeaponType", &Bullet::WeaponType)
      .Field("BulletForce", &Bullet::BulletForce);
}

}  // namespace dh
