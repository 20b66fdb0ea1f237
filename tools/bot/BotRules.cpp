/*
 * Reads the scene's "bot" settings out of JSON into BotRules, and turns the bot's tools and senses
 * on or off in BotOptions. ReadBotRules chains small readers, one for each kind of value; each
 * returns false with a message giving the member's path, and the first failure ends the chain.
 * Except for the routes, a member that is absent passes and leaves the default from the header
 * standing. Both ReadBotRules and SwitchOff work on a local copy and hand it over only on success,
 * so a failed call leaves the caller's struct as it was.
 */
#include "bot/BotRules.h"

#include <algorithm>

namespace dh::bot {

namespace {

// An empty string passes and replaces the default, which is how a scene says "none" for a member
// such as "enemy".
bool Text(const JsonValue& o, const char* name, std::string& out, std::string& error) {
  if (!o.has(name)) return true;
  JsonValue v = o.member(name);
  if (!v.isString()) {
    error = std::string("bot.") + name + ": is " + v.kindName() + ", not a string";
    return false;
  }
  out = v.asString();
  return true;
}

bool Number(const JsonValue& o, const char* name, float& out, std::string& error) {
  if (!o.has(name)) return true;
  JsonValue v = o.member(name);
  // Written as !(x > 0) rather than x <= 0 so that a NaN is refused along with zero and negatives.
  if (!v.isNumber() || !(v.asNumber() > 0)) {
    error = std::string("bot.") + name + ": is " + v.Dump() + ", not a number above 0";
    return false;
  }
  out = float(v.asNumber());
  return true;
}

// The one reader with no test for absence: "routes" has to be an object, though an empty one
// passes and gives no routes.
bool Routes(const JsonValue& o, BotRules& b, std::string& error) {
  JsonValue routes = o.member("routes");
  if (!routes.isObject()) {
    error = std::string("bot.routes: is ") + routes.kindName() + ", not an object of route names and vehicle paths";
    return false;
  }
  for (const std::string& name : routes.memberNames()) {
    JsonValue path = routes.member(name);
    if (!path.isString() || path.asString().empty()) {
      error = "bot.routes." + name + ": is " + path.Dump() + ", not an object path";
      return false;
    }
    b.routes[name] = path.asString();
  }
  return true;
}

// An object of sounds and the enemy each tells of ("steps", "chase").
bool SoundNames(const JsonValue& o, const std::string& member, std::map<std::string, std::string>& out, std::string& error) {
  if (!o.has(member)) return true;
  JsonValue sounds = o.member(member);
  if (!sounds.isObject()) {
    error = "bot." + member + ": is " + sounds.kindName() + ", not an object of sounds and enemy names";
    return false;
  }
  for (const std::string& clip : sounds.memberNames()) {
    JsonValue who = sounds.member(clip);
    if (!who.isString() || who.asString().empty()) {
      error = "bot." + member + "." + clip + ": is " + who.Dump() + ", not an enemy's name";
      return false;
    }
    out[clip] = who.asString();
  }
  return true;
}

bool Layers(const JsonValue& o, int& mask, std::string& error) {
  if (!o.has("interactLayers")) return true;
  JsonValue layers = o.member("interactLayers");
  if (!layers.isArray()) {
    error = std::string("bot.interactLayers: is ") + layers.kindName() + ", not an array of layers";
    return false;
  }
  // A list given replaces the mask instead of adding to it; an empty array leaves no layer set.
  mask = 0;
  for (size_t i = 0; i < layers.size(); ++i) {
    double d = layers.at(i).asNumber();
    // The range tests come before the cast, so int(d) is not tried on a number too big for an int.
    // The last test refuses fractions: 8.5 casts to 8, which differs from 8.5.
    if (!layers.at(i).isNumber() || d < 0 || d > 31 || d != double(int(d))) {
      error = "bot.interactLayers[" + std::to_string(i) + "]: is " + layers.at(i).Dump() + ", not a layer 0..31";
      return false;
    }
    // One bit for each layer: [8, 9] gives 256 | 512 = 768. A layer listed twice changes nothing.
    mask |= 1 << int(d);
  }
  return true;
}

// The lookouts: an array of {"enemy": name, "door": path, "wait": [x, y, z]}.
bool Lookouts(const JsonValue& o, std::vector<Lookout>& out, std::string& error) {
  if (!o.has("lookouts")) return true;
  JsonValue list = o.member("lookouts");
  if (!list.isArray()) {
    error = std::string("bot.lookouts: is ") + list.kindName() + ", not an array of lookouts";
    return false;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    JsonValue l = list.at(i), wait = l.member("wait");
    std::string at = "bot.lookouts[" + std::to_string(i) + "]";
    bool vector = wait.isArray() && wait.size() == 3;
    // Stops at the first element that isn't a number; the size is tested first, so index 2 exists
    // whenever the loop runs.
    for (size_t k = 0; vector && k < 3; ++k) vector = wait.at(k).isNumber();
    if (!l.isObject() || !l.member("enemy").isString() || !l.member("door").isString() || !vector) {
      error = at + ": is " + l.Dump() + R"(, not {"enemy": name, "door": path, "wait": [x, y, z]})";
      return false;
    }
    out.push_back({l.member("enemy").asString(), l.member("door").asString(),
                   Vec3{float(wait.at(0).asNumber()), float(wait.at(1).asNumber()), float(wait.at(2).asNumber())}});
  }
  return true;
}

}  // namespace

namespace {

// Must know each name in kBotSwitches: SwitchedOff dereferences the result without a null test.
// The pointer leads into `o`, so it lasts only as long as that object.
bool* Switch(BotOptions& o, const std::string& name) {
  if (name == "hiding") return &o.hiding;
  if (name == "weapons") return &o.weapons;
  if (name == "decoys") return &o.decoys;
  if (name == "shutdoors") return &o.shutDoors;
  if (name == "hearing") return &o.hearing;
  return nullptr;
}

}  // namespace

bool SwitchOff(const std::string& list, BotOptions& options, std::string& error) {
  // Without this an empty list would enter the loop once and be refused as a switch with an empty
  // name.
  if (list.empty()) return true;
  BotOptions o = options;
  // The end is clipped to the list's size, so the last name needs no comma: "hiding" ends at 6,
  // `from` becomes 7 and the loop stops. With "hiding," `from` equals the size, 7, so an empty
  // name is looked up and refused.
  for (size_t from = 0; from <= list.size();) {
    size_t comma = std::min(list.find(',', from), list.size());
    std::string name = list.substr(from, comma - from);
    from = comma + 1;
    bool* on = Switch(o, name);
    if (!on) {
      std::string known;
      for (const char* k : kBotSwitches) known += std::string(known.empty() ? "" : ", ") + k;
      error = "'" + name + "' is not a switch of the bot (" + known + ")";
      return false;
    }
    *on = false;
  }
  options = o;
  return true;
}

// Passing true sets only the flag: tools already switched off stay off.
void SetSkill(bool skilled, BotOptions& options) {
  options.skilled = skilled;
  if (!skilled) options.hiding = options.weapons = options.decoys = options.shutDoors = false;
}

std::string SwitchedOff(const BotOptions& options) {
  // Switch needs an object it may change, hence the copy of the const options.
  BotOptions o = options;
  std::string off;
  // Follows the table's order and puts no space after the comma, so the result can be given back
  // to SwitchOff. Default options made naive read "hiding,weapons,decoys,shutdoors".
  for (const char* k : kBotSwitches)
    if (!*Switch(o, k)) off += std::string(off.empty() ? "" : ",") + k;
  return off;
}

bool ReadBotRules(const JsonValue& doc, const check::Rules& check, BotRules& out, std::string& error) {
  error.clear();
  JsonValue o = doc.member("bot");
  if (!o.isObject()) {
    error = std::string("bot: is ") + o.kindName() + ", not an object";
    return false;
  }
  // Starts from the header's defaults, so nothing `out` held before carries over into the new
  // rules.
  BotRules b;
  b.check = check;
  bool ok = Routes(o, b, error) && Text(o, "door", b.doorType, error) && Text(o, "enemy", b.enemyType, error) &&
            Text(o, "trap", b.trapType, error) && Text(o, "ladder", b.ladderType, error) &&
            Text(o, "hiding", b.hidingType, error) && Text(o, "hand", b.handPath, error) &&
            Text(o, "winPanel", b.winPanel, error) && Text(o, "lostPanel", b.lostPanel, error) &&
            Text(o, "dayPanel", b.dayPanel, error) && Text(o, "dayText", b.dayText, error) &&
            Text(o, "controls", b.controls, error) &&
            Layers(o, b.interactMask, error) && Number(o, "rayLength", b.rayLength, error) &&
            Number(o, "hearing", b.hearing, error) && Number(o, "sight", b.sight, error) &&
            SoundNames(o, "steps", b.steps, error) && SoundNames(o, "chase", b.chase, error) &&
            Text(o, "noise", b.noise, error) && Text(o, "weapon", b.weapon, error) && Text(o, "ammo", b.ammo, error) &&
            Number(o, "weaponRange", b.weaponRange, error) && Number(o, "shotSpeed", b.shotSpeed, error) &&
            Number(o, "gunHolds", b.gunHolds, error) && Lookouts(o, b.lookouts, error);
  if (!ok) return false;
  out = std::move(b);
  return true;
}

}  // namespace dh::bot
