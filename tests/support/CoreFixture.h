#pragma once
// A small game scene for the tests of the hub, the player, interaction and items: a "Ground"
// floor, the heads-up widgets and touch buttons, the player (mover, camera with its camera
// point and hand; the eye 0.1 m below the top of its capsule, 1.4 m above its feet) standing at
// the origin looking along +Z, and the game manager.
//
//   CoreScene s;
//   s.extra = ItemJson("Key", "PadlockKey", {0, 1.2f, 1.5f});
//   ASSERT_TRUE(s.Load(sim));   // ItemIndex 0, clips made in code, first frame run
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Scripts/GameManager.h"
#include "Scripts/Item.h"
#include "Scripts/Player.h"
#include "engine/core/TestAccess.h"
#include "platform/Audio.h"
#include "platform/Character.h"
#include "support/Sim.h"

namespace dh::test {

inline std::string Vec(Vec3 v) {
  return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]";
}

/// A loose item: body, solid box, a slightly larger trigger box (floor and water contacts) and
/// an audio source; `fields` are more Item fields (",\"Amo\": 1").
inline std::string ItemJson(const std::string& name, const std::string& type, Vec3 pos, int combination = 0,
                            const std::string& fields = "", const std::string& children = "[]") {
  return R"({"name": ")" + name + R"(", "layer": 8, "position": )" + Vec(pos) + R"(, "components": [
      {"type": "PhysicsBody"}, {"type": "BoxCollider", "size": [0.2, 0.2, 0.2]},
      {"type": "BoxCollider", "isVolume": true, "size": [0.3, 0.3, 0.3]},
      {"type": "AudioSource", "playOnActivate": false},
      {"type": "Item", "itemtype": ")" + type + R"(", "combination": )" + std::to_string(combination) + fields +
         R"(}], "children": )" + children + "}";
}

/// A hand model (hidden until its item is held), optionally with a muzzle child.
inline std::string HandModel(const std::string& name, bool muzzle = false) {
  return R"({"name": ")" + name + R"(", "active": false)" +
         (muzzle ? R"(, "children": [{"name": "Muzzle", "active": false, "position": [0, 0.05, 0.3]}])" : "") + "}";
}

inline const char* kTouchButtons = R"(
  {"name": "InteractBtn", "active": false, "components": [{"type": "TouchButton", "key": 101}, {"type": "PictureSwitcher"}]},
  {"name": "JoystickBtn", "components": [{"type": "Joystick"}]},
  {"name": "CrouchBtn", "components": [{"type": "TouchButton", "key": 99}, {"type": "Image"}],
   "children": [{"name": "Icon", "components": [{"type": "PictureSwitcher"}]}]},
  {"name": "DropBtn", "active": false, "components": [{"type": "TouchButton", "key": 113}, {"type": "PictureSwitcher"}]},
  {"name": "ShootBtn", "active": false, "components": [{"type": "TouchButton", "key": 102}, {"type": "PictureSwitcher"}]},
  {"name": "StartEngineBtn", "active": false, "components": [{"type": "TouchButton", "key": 107}, {"type": "PictureSwitcher"}]},
  {"name": "GetInBtn", "active": false, "components": [{"type": "TouchButton", "key": 105}, {"type": "PictureSwitcher"}]},
  {"name": "GetOutBtn", "active": false, "components": [{"type": "TouchButton", "key": 111}, {"type": "PictureSwitcher"}]},
  {"name": "LadderBtn", "active": false, "components": [{"type": "TouchButton", "key": 108}, {"type": "PictureSwitcher"}]})";

struct CoreScene {
  std::string extra;  // more objects, each one comma-separated JSON object
  std::string hand = HandModel("Key") + ", " + HandModel("Wheel") + ", " + HandModel("Gun", true) + ", " +
                     HandModel("Dart", true);
  std::string playerFields;  // more Player fields
  std::string floorFields;   // more fields of the floor's collider (",\"navigationStatic\": true")
  std::string managerFields; // more GameManager fields (",\"enemies\": [...]")
  bool uiManager = false;    // add a bare UIManager (the play flow without its widgets)
  int itemIndex = 0;

  std::string Json() const {
    return std::string(R"({"objects": [
  {"name": "Floor", "tag": "Ground", "layer": 9, "position": [0, -0.5, 0],
   "components": [{"type": "BoxCollider", "size": [40, 1, 40])" + floorFields + R"(}]},
  {"name": "Canvas", "children": [
    {"name": "HUD", "children": [
      {"name": "InteractionImage", "active": false, "components": [{"type": "Image"}]},
      {"name": "DescriptionText", "active": false, "components": [{"type": "Text"}]},
      {"name": "HelicopterIcon", "active": false, "components": [{"type": "Image"}]}]},
    {"name": "TouchControls", "children": [)") + kTouchButtons + R"(]}]},
  {"name": "Spawn", "position": [0, 1.4, 0], "children": [
    {"name": "Player", "layer": 3, "components": [
      {"type": "CharacterMover", "center": [0, -0.65, 0]},
      {"type": "Player", "CamPos": {"ref": "Spawn/Player/Camera/CamPos"}, "layerMask": 768,
       "InteractBtn": {"ref": "Canvas/TouchControls/InteractBtn"},
       "JoystickBtn": {"ref": "Canvas/TouchControls/JoystickBtn"},
       "Handitem": {"ref": "Spawn/Player/Camera/CamPos/Hand"},
       "AttackedCamera": {"ref": "AttackCam"})" + playerFields + R"(}],
     "children": [{"name": "Camera", "components": [{"type": "CameraController"}], "children": [
       {"name": "CamPos", "children": [{"name": "Hand", "position": [0.3, -0.3, 0.6], "children": [)" + hand + R"(]}]}]}]}]},
  {"name": "AttackCam", "active": false},
  {"name": "Music", "components": [{"type": "AudioSource", "loop": true, "playOnActivate": false}]},
  {"name": "GameManager", "components": [{"type": "AudioSource", "playOnActivate": false}, {"type": "GameManager",
    "InteractionImage": {"ref": "Canvas/HUD/InteractionImage"},
    "DescriptionText": {"ref": "Canvas/HUD/DescriptionText"},
    "player": {"ref": "Spawn/Player"},
    "CrouchBtn": {"ref": "Canvas/TouchControls/CrouchBtn"},
    "DropBtn": {"ref": "Canvas/TouchControls/DropBtn"},
    "ShootBtn": {"ref": "Canvas/TouchControls/ShootBtn"},
    "StartEngineBtn": {"ref": "Canvas/TouchControls/StartEngineBtn"},
    "GetInBtn": {"ref": "Canvas/TouchControls/GetInBtn"},
    "GetOutBtn": {"ref": "Canvas/TouchControls/GetOutBtn"},
    "LadderBtn": {"ref": "Canvas/TouchControls/LadderBtn"},
    "HelicopterIcon": {"ref": "Canvas/HUD/HelicopterIcon"},
    "TouchControlsPanel": {"ref": "Canvas/TouchControls"},
    "AmbientMusicAS": {"ref": "Music"})" + managerFields + R"(}]})" +
           (uiManager ? R"(,
  {"name": "UIManager", "components": [{"type": "UIManager"}]})" : "") +
           (extra.empty() ? "" : ",\n" + extra) + "]}";
  }

  /// Loads the scene, fixes the layout to `itemIndex`, gives the hub clips made in code and
  /// runs the first frame (every OnFirstFrame).
  bool Load(Sim& sim) const {
    if (!sim.Load(Json())) return false;
    GameManager* gm = GameManager::Instance();
    if (!gm) return false;
    gm->ItemIndex = itemIndex;
    gm->ItemPickup = AudioClip::Create("ItemPickup", 0.3f);
    gm->ShotgunSFX = AudioClip::Create("ShotgunSFX", 0.5f);
    gm->StunGunSFX = AudioClip::Create("StunGunSFX", 0.5f);
    if (gm->AmbientMusicAS) gm->AmbientMusicAS->clip = AudioClip::Create("AmbientMusic", 30);
    sim.Frame();
    return true;
  }
};

inline SceneObject* Obj(const std::string& path) {
  for (SceneObject* g : TestAccess::LiveObjects(true))
    if (g->path() == path) return g;
  return nullptr;
}

inline Player* ThePlayer() { return GameManager::Instance() ? GameManager::Instance()->player.get() : nullptr; }

/// Turns the player's camera to look at a world point.
inline void Face(Vec3 target) {
  Player* p = ThePlayer();
  Vec3 d = target - p->CamPos->position();
  float horizontal = std::atan2(d.x, d.z) * kRadToDeg;
  float vertical = std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kRadToDeg;
  p->CameraControl->Get<CameraController>()->SetLookAngles(vertical, horizontal);
}

/// Looks at a world item, lets the ray announce it and presses E.
inline void PickUp(Sim& sim, const std::string& path) {
  Face(Obj(path)->transform()->position());
  sim.RunFor(0.1f);
  ASSERT_TRUE(ThePlayer()->CanInteract) << "the ray should find " << path;
  sim.PressKey(Keys::E);
  sim.Frame();
}

inline bool Shown(const std::string& path) {
  SceneObject* g = Obj(path);
  return g && g->activeOwn();
}

}  // namespace dh::test
