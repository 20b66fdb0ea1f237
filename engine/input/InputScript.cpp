/*
 * Reads timed commands from text and plays them against the real-time clock. Parse checks every
 * line and sorts the commands before one can run, and a malformed line leaves no commands at all.
 * EndFrame first undoes the holds and stick moves that have run out, then takes the commands now
 * due: those on widgets wait in opening_ for FrameOpening, the rest are applied at once. A command
 * that finds no target while playing logs an error and the script goes on.
 */
#include "engine/input/InputScript.h"

#include <algorithm>
#include <stdexcept>
#include <fstream>
#include <sstream>

#include "engine/core/World.h"
#include "engine/services/InternetProbe.h"
#include "platform/Ads.h"
#include "platform/Character.h"
#include "platform/TouchControls.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/Clock.h"
#include "platform/UI.h"
#include <cmath>

namespace dh {

namespace {

// An object by name (the first active one), or by its path from a root ("Canvas/PausePanel/MenuBtn").
SceneObject* Find(const std::string& name) {
  if (name.find('/') == std::string::npos) return FindObject(name);
  // Where several active objects share a path, the first in depth-first order is taken.
  for (SceneObject* go : detail::AllLiveObjects(false))
    if (go->activeInTree() && go->path() == name) return go;
  return nullptr;
}

// A probe's answer as a script writes it.
std::optional<Internet::ProbeResult> ProbeAnswer(const std::string& word) {
  if (word == "working") return Internet::ProbeResult::Working;
  if (word == "unreachable") return Internet::ProbeResult::Unreachable;
  if (word == "adapter-disabled") return Internet::ProbeResult::AdapterDisabled;
  return std::nullopt;
}

int KeyCode(std::string k) {
  // The cast keeps tolower defined for negative chars. Names match in either case, so "E" and "e"
  // give the same key.
  std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (k.size() == 1 && std::isalnum(static_cast<unsigned char>(k[0]))) return k[0];
  if (k == "escape" || k == "esc") return Keys::Escape;
  if (k == "up") return Keys::Up;
  if (k == "down") return Keys::Down;
  if (k == "left") return Keys::Left;
  if (k == "right") return Keys::Right;
  // 0 means unknown here and marks the joystick in a Release, so no real key may use it.
  return 0;
}
}  // namespace

bool InputScript::Load(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    Log::Error(path + ": cannot open the input script");
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return Parse(ss.str(), path);
}

bool InputScript::Parse(const std::string& text, const std::string& label) {
  label_ = label;
  commands_.clear();
  next_ = 0;
  // opening_ points into commands_, so the two are emptied together.
  opening_.clear();
  seed_.reset();
  scene_.clear();
  probesRecorded_ = false;
  std::istringstream lines(text);
  std::string raw;
  int n = 0;
  // n and raw are captured by reference, so the message shows the line being read when it fails.
  auto fail = [&](const std::string& why) {
    Log::Error(label + ":" + std::to_string(n) + ": " + why + ": '" + raw + "'");
    commands_.clear();
    return false;
  };
  while (std::getline(lines, raw)) {
    ++n;
    // Without a '#', find gives npos and substr keeps the whole line. A '#' inside a log text cuts
    // it off too.
    std::string s = raw.substr(0, raw.find('#'));
    std::istringstream in(s);
    std::string at;
    if (!(in >> at)) continue;  // blank or comment
    if (at == "probes") {  // a recorded session: the internet probe's answers are in the file
      std::string value, extra;
      // Reading one more word with success means there is something left over on the line, which
      // is refused.
      if (!(in >> value) || value != "recorded" || (in >> extra)) return fail("expected 'probes recorded'");
      probesRecorded_ = true;
      continue;
    }
    if (at == "seed" || at == "scene") {  // what a recorded session was played with
      std::string value, extra;
      if (!(in >> value) || (in >> extra)) return fail("expected '" + at + " VALUE'");
      if (at == "scene") {
        scene_ = value;
      } else {
        try {
          size_t used = 0;
          long long v = std::stoll(value, &used);
          // stoll stops at the first character it cannot use: "42x" gives 42 with used at 2 of 3,
          // so the lengths are compared. The throw joins stoll's own failures in the catch below.
          // The upper bound is the largest uint32_t.
          if (used != value.size() || v < 0 || v > 4294967295LL) throw std::out_of_range(value);
          seed_ = uint32_t(v);
        } catch (const std::exception&) {
          return fail("expected 'seed N' with N from 0 to 4294967295");
        }
      }
      continue;
    }
    Command c;
    c.line = n;
    if (at != "at" || !(in >> c.at) || c.at < 0 || !(in >> c.verb)) return fail("expected 'at SECONDS COMMAND ...'");
    auto forDuration = [&]() {
      std::string f;
      return (in >> f) && f == "for" && (in >> c.duration) && c.duration >= 0;
    };
    if (c.verb == "key" || c.verb == "hold") {
      std::string k;
      // The assignment is part of the test: a code of 0 is an unknown key.
      if (!(in >> k) || !(c.key = KeyCode(k))) return fail("unknown key");
      if (c.verb == "hold" && !forDuration()) return fail("expected 'for SECONDS'");
    } else if (c.verb == "move") {
      if (!(in >> c.value.x >> c.value.y) || !forDuration()) return fail("expected 'move X Y for SECONDS'");
    } else if (c.verb == "look" || c.verb == "turn") {
      if (!(in >> c.value.x >> c.value.y)) return fail("expected two angles");
    } else if (c.verb == "click") {
      if (!(in >> c.text)) return fail("expected an object name");
    } else if (c.verb == "choose") {
      if (!(in >> c.text >> c.key) || c.key < 0) return fail("expected 'choose NAME OPTION' (an option number from 0)");
    } else if (c.verb == "set") {
      if (!(in >> c.text >> c.value.x)) return fail("expected 'set OBJECT VALUE'");
    } else if (c.verb == "probe") {
      // The answer's word is checked here so that Apply can dereference ProbeAnswer without
      // testing it.
      if (!(in >> c.key >> c.text) || c.key < 1 || !ProbeAnswer(c.text))
        return fail("expected 'probe NUMBER working|unreachable|adapter-disabled'");
    } else if (c.verb == "log") {
      std::getline(in, c.text);
      // On an empty or blank text the search gives npos, and erase then clears it all.
      c.text.erase(0, c.text.find_first_not_of(' '));
    } else if (c.verb != "quit") {
      return fail("unknown command '" + c.verb + "'");
    }
    std::string extra;
    if (c.verb != "log" && (in >> extra)) return fail("unexpected '" + extra + "'");
    commands_.push_back(std::move(c));
  }
  // Commands with equal times keep their file order. From here on commands_ must not change while
  // playing, since opening_ holds pointers to its elements.
  std::stable_sort(commands_.begin(), commands_.end(), [](const Command& a, const Command& b) { return a.at < b.at; });
  Log::Info(label + ": " + std::to_string(commands_.size()) + " scripted inputs");
  return true;
}

// A player's change of a slider, toggle (0 off, anything else on) or dropdown (an option's
// index), taken like one made with the pointer: only while the control is interactable.
void InputScript::SetWidget(const Command& c) {
  SceneObject* go = Find(c.text);
  bool taken = false;
  if (go) {
    // The observer is told before the control changes, and also when no control on the object
    // takes the value.
    if (observer_) observer_("set", go, c.value);
    if (auto* slider = go->Get<Slider>(); slider && slider->IsInteractable()) {
      float range = slider->maxValue() - slider->minValue();
      // Drag is given a fraction of the range: on a slider from 10 to 30, a value of 15 gives (15
      // - 10) / 20 = 0.25. An empty range gives 0 instead of a division by zero.
      slider->Drag(range != 0 ? (c.value.x - slider->minValue()) / range : 0);
      taken = true;
    } else if (auto* toggle = go->Get<Toggle>(); toggle && toggle->IsInteractable()) {
      // A click flips the toggle, so it is made only when the state differs; one already right
      // still counts as taken.
      if (toggle->isOn() != (c.value.x != 0)) toggle->Click();
      taken = true;
    } else if (auto* list = go->Get<Dropdown>(); list && list->IsInteractable()) {
      // The option's index arrives as a float and is rounded to the nearest whole number.
      list->Choose(int32_t(std::lround(c.value.x)));
      taken = true;
    }
  }
  if (!taken) Log::Error(label_ + ":" + std::to_string(c.line) + ": no slider, toggle or dropdown to set on '" + c.text + "'");
}

void InputScript::Apply(const Command& c) {
  double now = Clock::RealTime();
  if (c.verb == "key") {
    Keys::Press(c.key);
  } else if (c.verb == "hold") {
    Keys::SetHeld(c.key, true);
    // The length counts from the frame that applies the command, not from its written time: "at 2
    // hold c for 0.5" applied at 2.01 is released at 2.51.
    releases_.push_back({now + c.duration, c.key});
  } else if (c.verb == "move") {
    Controls::SetJoystick(c.value);
    releases_.push_back({now + c.duration, 0});
  } else if (c.verb == "look") {
    auto cams = FindAll<CameraController>();
    if (cams.empty()) Log::Error(label_ + ":" + std::to_string(c.line) + ": no camera controller to turn");
    else {
      if (observer_) observer_("look", nullptr, c.value);
      cams.front()->SetLookAngles(c.value.x, c.value.y);
    }
  } else if (c.verb == "turn") {
    Controls::AddLook(c.value);
  } else if (c.verb == "click" && c.text == "Advert") {
    // Told before the advert is closed, while Current still describes it, and only if one is
    // showing.
    if (observer_ && Ads::Current().kind != Ads::Kind::None) observer_("click", nullptr, {});
    if (Ads::Current().kind == Ads::Kind::Rewarded) Ads::SkipRewardedVideo();
    else if (Ads::Current().kind == Ads::Kind::Interstitial) Ads::CloseInterstitial();
    else Log::Error(label_ + ":" + std::to_string(c.line) + ": no advert to close");
  } else if (c.verb == "click") {
    SceneObject* go = Find(c.text);
    if (go && observer_) observer_("click", go, {});
    bool clicked = false;
    if (go)
      for (auto& comp : go->components()) {
        const ClassInfo* cls = comp->classInfo();
        if (!cls) continue;
        // Components are tried in order, Click before Press on each. A call that returns false
        // lets the search go on; the first success ends it, so one command makes at most one
        // successful click.
        for (const char* m : {"Click", "Press"})
          if (!clicked && cls->FindMethod(m)) clicked = CallMethod(comp.get(), m);
        if (clicked) break;
      }
    if (!clicked) Log::Error(label_ + ":" + std::to_string(c.line) + ": nothing to click on '" + c.text + "'");
  } else if (c.verb == "choose") {
    SceneObject* go = FindObject(c.text);
    Dropdown* d = go ? go->Get<Dropdown>() : nullptr;
    if (!d) Log::Error(label_ + ":" + std::to_string(c.line) + ": no dropdown named '" + c.text + "'");
    else if (c.key >= static_cast<int>(d->options().size()) || !d->IsInteractable())
      Log::Error(label_ + ":" + std::to_string(c.line) + ": dropdown '" + c.text + "' cannot take option " + std::to_string(c.key));
    else {
      if (observer_) observer_("set", go, {float(c.key), 0});  // as the pointer's choice is recorded
      d->Choose(c.key);
    }
  } else if (c.verb == "set") {
    SetWidget(c);
  } else if (c.verb == "probe") {
    probe::Answer(c.key, *ProbeAnswer(c.text));
  } else if (c.verb == "log") {
    Log::Info("script: " + c.text);
  } else if (c.verb == "quit") {
    App::Quit();
  }
}

void InputScript::EndFrame() {
  double now = Clock::RealTime();
  // Releases come before new commands. When one stick move ends in the frame where the next
  // begins, the stick is centred and then set; the other way round, the new move would be wiped
  // out. It also means a hold of 0 seconds lasts until the next frame's end.
  for (auto it = releases_.begin(); it != releases_.end();) {
    // The margin absorbs rounding in summed frame times: ten steps of 0.1 add up to just under 1
    // and must still reach 1.
    if (now >= it->at - 1e-9) {
      if (it->key) Keys::SetHeld(it->key, false);
      else Controls::SetJoystick({});
      it = releases_.erase(it);
    } else {
      ++it;
    }
  }
  // A long frame can make several commands due, and all of them are taken in this one pass.
  while (next_ < commands_.size() && now >= commands_[next_].at - 1e-9) {
    const Command& c = commands_[next_++];
    // A key due in the same frame as a click is therefore applied before it, even if the click is
    // written first.
    if (ActsOnWidgets(c)) opening_.push_back(&c);
    else Apply(c);
  }
}

// The widgets are acted on between frames, where a window's pointer acts on them: a click that
// loads a scene, removes an object or quits then takes effect in the same frame either way.
void InputScript::FrameOpening() {
  auto due = std::move(opening_);
  // A moved-from vector has no promised contents, so it is emptied explicitly before the commands
  // run from the local list.
  opening_.clear();
  for (const Command* c : due) Apply(*c);
}

// A look also goes around the input layer but is not listed, so it is applied at the frame's end.
bool InputScript::ActsOnWidgets(const Command& c) { return c.verb == "click" || c.verb == "choose" || c.verb == "set"; }

}  // namespace dh
