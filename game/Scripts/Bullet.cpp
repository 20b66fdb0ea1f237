#include "Scripts/Bullet.h"

#include <string>

#include "Scripts/GameManager.h"
#include "Scripts/Item.h"
#include "platform/Text.h"

namespace dh {

const char* Bullet::WeaponName(Weapon w) {
  switch (w) {
    case Weapon::Shotgun: return "Shotgun";
    case Weapon::StunGun: return "StunGun";
  }
  return "";
}

bool FieldTraits<Bullet::Weapon>::Read(const SceneValue& v, Bullet::Weapon& out, LoadContext& c) {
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

void Bullet::OnCreate() { rgbody = Get<RigidBody>(); }

void Bullet::OnFirstFrame() {
  GameManager* gm = GameManager::Instance();
  if (gm && gm->ItemIndex != combination) sceneObject()->SetActivated(false);
}

void Bullet::CanInteract() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (gm->InteractionImage) gm->InteractionImage->SetActivated(true);
  gm->ShowDescriptiontext(Strings::PromptText(WeaponName(WeaponType)) + " Bullet");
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
  item->AddBullet(this);
  // A shotgun shell leaves the house even when the gun was full; a dart stays where it lies.
  if (WeaponType == Weapon::Shotgun) sceneObject()->SetActivated(false);
}

void Bullet::Describe(ClassBuilder<Bullet>& c) {
  c.Field("combination", &Bullet::combination)
      .Field("WeaponType", &Bullet::WeaponType)
      .Field("BulletForce", &Bullet::BulletForce);
}

}  // namespace dh
