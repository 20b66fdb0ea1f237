#pragma once
// The bot's view of the live game, and its hands on the input layer: everything the bot reads
// of a running level goes through BotSenses, everything it does through BotHands. The program
// implements both on the engine: the bot never reads a scene object itself, it asks its senses
// about the things they name. What the senses give today is what the bot has always read; narrowing it toward what a
// player sees on the screen happens here, in one place.
//
// A Thing names something in the level (an object: a door leaf, an item, the player). The bot
// never looks inside one; it asks the senses about it. Null names nothing.
#include <optional>
#include <string>
#include <vector>

#include "check/Stage.h"
#include "platform/Math.h"

namespace dh {
class SceneObject;
}  // namespace dh

namespace dh::bot {

using Thing = SceneObject*;

/// A way the walk mesh does not walk (a ladder, a vent), as the level lays it out.
struct Way {
  Thing from = nullptr;  // where it starts
  Thing to = nullptr;    // where it ends (the object `end` names)
  Vec3 start, end;       // m, their positions
  bool bothWays = true;
};

/// One thing along a line of sight.
struct RayThing {
  Thing thing = nullptr;     // what was hit (the object of the body hit, else of the collider)
  bool solid = false;        // a collider that blocks (not a volume)
  bool fixed = false;        // static level geometry (the walk mesh is baked from it)
  Vec3 at;                   // m, the hit collider's object's position
};

class BotSenses {
 public:
  virtual ~BotSenses() = default;

  // ---- time ----
  virtual double Now() const = 0;  // s of game time

  // ---- the level's layout ----
  /// Things with a component of `type` (registered name), in scene order; hidden ones too when asked.
  virtual std::vector<Thing> ThingsWith(const std::string& type, bool hiddenToo) const = 0;
  virtual bool Is(Thing t, const std::string& type) const = 0;  // has a component of `type`
  virtual Thing Find(const std::string& path) const = 0;        // by object path, hidden or not
  virtual std::vector<Way> Ways() const = 0;
  /// The layout an item belongs to (-1: not an item).
  virtual int ItemLayout(Thing t) const = 0;
  /// A shown item of this kind (null: none).
  virtual Thing ItemOfKind(int kind) const = 0;

  // ---- things ----
  virtual bool Shown(Thing t) const = 0;     // it and everything above it switched on
  virtual bool ShownOwn(Thing t) const = 0;  // its own switch on
  virtual std::string Name(Thing t) const = 0;
  virtual std::string Path(Thing t) const = 0;
  virtual std::string Label(Thing t) const = 0;  // the text it shows ("" for none)
  virtual Thing Parent(Thing t) const = 0;
  virtual std::vector<Thing> Children(Thing t) const = 0;
  virtual bool IsBelow(Thing t, Thing ancestor) const = 0;  // it, or under it
  virtual Vec3 Position(Thing t) const = 0;                 // m, world
  virtual Quat Rotation(Thing t) const = 0;                 // world
  virtual Quat LocalRotation(Thing t) const = 0;            // about its parent (a leaf about its hinge)
  virtual Vec3 Scale(Thing t) const = 0;                    // world
  virtual Vec3 Forward(Thing t) const = 0;
  /// The middle of a thing: its first collider's centre, else its position.
  virtual Vec3 Middle(Thing t) const = 0;
  /// Its first collider is switched off (a used lock no longer answers).
  virtual bool Spent(Thing t) const = 0;

  // ---- the player's view ----
  /// Takes the view of `player` (its camera controller and camera); false when it has none.
  virtual bool TakeView(Thing player) = 0;
  virtual Vec3 Eye() const = 0;          // m, where the view is from
  virtual Vec3 ViewForward() const = 0;
  virtual float Yaw() const = 0;         // degrees, the view's horizontal angle
  virtual float Pitch() const = 0;       // degrees, + looks down
  virtual float LookRate() const = 0;    // degrees per unit of look input, the player's sensitivity in
  virtual bool LookInverted() const = 0;
  /// What lies on the line from `from` (the crosshair's ray: `mask` the layers it sees).
  virtual Thing RayHit(Vec3 from, Vec3 direction, float length, int mask) const = 0;
  /// Everything along the line, nearest first.
  virtual std::vector<RayThing> RayAll(Vec3 from, Vec3 direction, float length) const = 0;

  // ---- the way ----
  virtual bool HasMesh() const = 0;
  virtual check::PathStatus FindPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const = 0;

  // ---- hiding ----
  virtual bool CanHide() const = 0;  // the game tells hiding places and being inside one
  virtual bool Hidden() const = 0;   // the view is inside a hiding place ("Get out" shown)
  virtual std::optional<Vec3> HidingFront(Thing place) const = 0;  // m, where one stands to get in
};

class BotHands {
 public:
  virtual ~BotHands() = default;
  virtual void SetJoystick(Vec2 axes) = 0;  // the on-screen joystick, [-1, 1] each way
  virtual void AddLook(Vec2 delta) = 0;     // look motion, as a mouse or a drag gives it
  virtual void Press(int key) = 0;          // a key of the key table, down and up
  virtual void EndRun() = 0;                // the run is over: the game quits at the end of the frame
};

}  // namespace dh::bot
