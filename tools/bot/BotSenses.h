#pragma once
// The bot's view of the live game, and its hands on the input layer: everything the bot reads
// of a running level goes through BotSenses, everything it does through BotHands. The program
// implements both on the engine: the bot never reads a scene object itself, it asks its senses
// about the things they name.
//
// What the senses give is what a player at the screen can know, and no more:
//   - the house's layout as data: its fixed parts (doors and their leaves, locks, ladders, vents,
//     hiding places, picture frames), where each layout's items lie, the panels of the screen
//     and the hand's models. The enemies are not part of it: no Thing ever names an enemy or
//     anything of its body, and nothing here tells where one is, except the two senses below.
//   - sight (EnemiesInView, Shown for an item): what the camera shows now, inside its field of
//     view and the view distance with nothing solid between the eyes and the thing. Looking
//     elsewhere means turning the view (BotHands::AddLook), at the rate a player's mouse turns it.
//   - the rays a player has, and no others: from the eyes along the view (RayHit: what the
//     crosshair is on) or toward a point on the screen (RayToward), and from the body's feet
//     along the floor for what it is about to walk into (RayAhead, an arm's length at most).
//     None starts anywhere else. Whether the house's solid parts stand between two places
//     (Blocked) is the layout known by heart, not a ray: it never sees a figure or an item.
//   - hearing (Sounds): the sounds that reached the listener, as the captions report them (the
//     sound, its caption's words, the direction from the listener) and how loud each was. Never
//     a position.
//   - the screen: the day's title card, game over, the win panel; what the crosshair is on.
// An item counts as shown (Shown) only while it is in view: which layout is in play is learnt by
// looking at the items.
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

/// m, how far in front of its feet the body feels its way (RayAhead).
inline constexpr float kBodyReach = 1.0f;

/// A way the walk mesh does not walk (a ladder, a vent), as the level lays it out.
struct Way {
  Thing from = nullptr;  // where it starts
  Thing to = nullptr;    // where it ends (the object `end` names)
  Vec3 start, end;       // m, their positions
  bool bothWays = true;
};

/// One thing along a ray of the bot's own (what the view or the feet meet).
struct RayThing {
  Thing thing = nullptr;     // what was hit (null for an enemy's body: a figure, not a Thing)
  bool solid = false;        // a collider that blocks (not a volume)
  bool fixed = false;        // static level geometry (the walk mesh is baked from it)
  bool figure = false;       // an enemy's body
  Vec3 at;                   // m, the hit collider's object's position (zero for a figure)
};

/// An enemy the camera shows now.
struct Sighting {
  std::string name;    // its object's name ("Zorva")
  Vec3 at;             // m, where its feet are
  Vec3 facing;         // the way its figure faces (flat)
  float distance = 0;  // m from the eyes
  bool down = false;   // the figure lies knocked down (stunned, shot)
};

/// A sound that reached the listener, as its caption reads.
struct Sound {
  std::string clip;       // the sound itself, as one learns to tell them apart ("ZorvaStep")
  std::string words;      // the caption's words ("footsteps close by", "something falls")
  std::string direction;  // from the listener as it faced then: "ahead", "behind you, left"... ("" close by)
  float yaw = 0;          // degrees, the view's horizontal angle when it was heard
  float loudness = 0;     // 0..1: the clip's volume as it reached the listener (1 at the source)
  double at = 0;          // s of game time
};

class BotSenses {
 public:
  virtual ~BotSenses() = default;

  // ---- time ----
  virtual double Now() const = 0;  // s of game time

  // ---- the level's layout ----
  /// Things with a component of `type` (registered name), in scene order; hidden ones too when
  /// asked. Never an enemy; items only while in view unless `hiddenToo` (their spots are data).
  virtual std::vector<Thing> ThingsWith(const std::string& type, bool hiddenToo) const = 0;
  virtual bool Is(Thing t, const std::string& type) const = 0;  // has a component of `type`
  virtual Thing Find(const std::string& path) const = 0;        // by object path, hidden or not; never an enemy
  virtual std::vector<Way> Ways() const = 0;

  // ---- things ----
  /// It and everything above it switched on; an item: that, and in view now.
  virtual bool Shown(Thing t) const = 0;
  virtual bool ShownOwn(Thing t) const = 0;  // its own switch on (the hand's models, panels)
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
  virtual float FieldOfView() const = 0;   // degrees, across the screen
  virtual float ViewDistance() const = 0;  // m, as far as the dark lets one see a figure

  // ---- rays: from the eyes or the feet, nowhere else ----
  /// What the crosshair is on: the first thing along the view from the eyes within `length` m
  /// (no farther than the view distance; `mask` the layers it sees).
  virtual Thing RayHit(float length, int mask) const = 0;
  /// Everything on the line from the eyes to `point`, nearest first, when the point is on the
  /// screen (in the field of view, within the view distance); else nothing.
  virtual std::vector<RayThing> RayToward(Vec3 point) const = 0;
  /// Everything the body is about to walk into, nearest first: from its feet, `height` m above
  /// them (up to the eyes), along the flat part of `direction`, at most kBodyReach m.
  virtual std::vector<RayThing> RayAhead(Vec3 direction, float length, float height) const = 0;
  /// Whether the house's solid parts (walls, floors, furniture, door leaves as they stand: the
  /// layout, not a figure, the player or an item) stand between two places.
  virtual bool Blocked(Vec3 from, Vec3 to) const = 0;

  // ---- sight and hearing ----
  /// The enemies the camera shows now (in its field of view, within the view distance, a clear
  /// line from the eyes to the body).
  virtual std::vector<Sighting> EnemiesInView() const = 0;
  /// The sounds that reached the listener since the last call, oldest first.
  virtual std::vector<Sound> Sounds() = 0;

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
  virtual void EndRun() = 0;                // the bot gives up: the game quits at the end of the frame
};

}  // namespace dh::bot
