#pragma once
// The bot's senses and hands on the running engine (tools/bot/BotSenses.h): what it reads of
// the live scene, from the scene objects, the physics world's rays, the sounds the listener got
// and the navigation mesh; what it does, through the input layer. The senses keep the enemies
// out of everything but sight and hearing, and the items out of sight until the camera shows them.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <typeinfo>
#include <vector>

#include "bot/BotRules.h"
#include "bot/BotSenses.h"

namespace dh {

class CameraController;
struct RayHit;
class ClassInfo;

/// How the game tells hiding places: where one stands to get in, and whether the view is inside one.
struct HidingReaders {
  std::function<std::optional<Vec3>(const SceneObject*)> front;
  std::function<bool()> inside;
};

/// How the game shows an enemy's figure: knocked down or on its feet.
struct FigureReaders {
  std::function<bool(const SceneObject*)> down;
};

class LiveSenses final : public bot::BotSenses {
 public:
  /// `rules` say what an item and an enemy are and how far one sees; all three outlive the senses.
  LiveSenses(const bot::BotRules& rules, const HidingReaders& hiding, const FigureReaders& figures)
      : rules_(rules), hiding_(hiding), figures_(figures) {}

  double Now() const override;
  std::vector<bot::Thing> ThingsWith(const std::string& type, bool hiddenToo) const override;
  bool Is(bot::Thing t, const std::string& type) const override;
  bot::Thing Find(const std::string& path) const override;
  std::vector<bot::Way> Ways() const override;

  bool Shown(bot::Thing t) const override;
  bool ShownOwn(bot::Thing t) const override;
  std::string Name(bot::Thing t) const override;
  std::string Path(bot::Thing t) const override;
  std::string Label(bot::Thing t) const override;
  bot::Thing Parent(bot::Thing t) const override;
  std::vector<bot::Thing> Children(bot::Thing t) const override;
  bool IsBelow(bot::Thing t, bot::Thing ancestor) const override;
  Vec3 Position(bot::Thing t) const override;
  Quat Rotation(bot::Thing t) const override;
  Quat LocalRotation(bot::Thing t) const override;
  Vec3 Scale(bot::Thing t) const override;
  Vec3 Forward(bot::Thing t) const override;
  Vec3 Middle(bot::Thing t) const override;
  bool Spent(bot::Thing t) const override;

  bool TakeView(bot::Thing player) override;
  Vec3 Eye() const override;
  Vec3 ViewForward() const override;
  float Yaw() const override;
  float Pitch() const override;
  float LookRate() const override;
  bool LookInverted() const override;
  float FieldOfView() const override;
  float ViewDistance() const override { return rules_.sight; }
  bot::Thing RayHit(float length, int mask) const override;
  std::vector<bot::RayThing> RayToward(Vec3 point) const override;
  std::vector<bot::RayThing> RayAhead(Vec3 direction, float length, float height) const override;
  bool Blocked(Vec3 from, Vec3 to) const override;

  std::vector<bot::Sighting> EnemiesInView() const override;
  std::vector<bot::Sound> Sounds() override;

  bool HasMesh() const override;
  check::PathStatus FindPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const override;

  bool CanHide() const override { return hiding_.front && hiding_.inside; }
  bool Hidden() const override { return hiding_.inside(); }
  std::optional<Vec3> HidingFront(bot::Thing place) const override { return hiding_.front(place); }

 private:
  struct Caption {
    std::string words;
    float within = 0;  // m; 0: at any distance
  };
  bool HasA(const SceneObject* o, const ClassInfo* cls) const;
  const std::vector<const ClassInfo*>& ItemClasses() const;
  bool IsItem(const SceneObject* o) const;
  bool OfFigure(const SceneObject* o) const;  // an enemy, or a part of its body
  bool OnScreen(Vec3 point, float within) const;
  bool InView(Vec3 point, const SceneObject* target, float within) const;
  std::vector<bot::RayThing> Told(const std::vector<dh::RayHit>& hits) const;
  void ReadCaptions();

  const bot::BotRules& rules_;
  const HidingReaders& hiding_;
  const FigureReaders& figures_;
  SceneObject* player_ = nullptr;
  CameraController* camera_ = nullptr;
  SceneObject* eye_ = nullptr;
  float fieldOfView_ = 60;              // degrees, up the screen
  std::vector<SceneObject*> enemies_;   // taken with the view
  struct KindOf {
    const std::type_info* type = nullptr;  // null: an empty slot
    const ClassInfo* cls = nullptr;
    bool is = false;
  };
  static KindOf* KindSlot(std::vector<KindOf>& table, const std::type_info* type, const ClassInfo* cls);
  mutable std::vector<KindOf> kinds_ = std::vector<KindOf>(256);  // a component's type and a class -> whether it is one
  mutable size_t kindsKnown_ = 0;
  mutable std::vector<const ClassInfo*> itemClasses_;  // the collectables' classes
  mutable bool itemClassesFound_ = false;              // ... all of them registered
  std::map<std::string, Caption> captions_;  // clip name -> its caption
  bool captionsRead_ = false;
  uint64_t playsHeard_ = 0;             // the plays of the sound device taken so far
  double heardUpTo_ = -1;               // the start of the newest sound taken
};

/// The bot's hands: the on-screen joystick, look motion and keys of the input layer.
class LiveHands final : public bot::BotHands {
 public:
  void SetJoystick(Vec2 axes) override;
  void AddLook(Vec2 delta) override;
  void Press(int key) override;
  void EndRun() override;
};

}  // namespace dh
