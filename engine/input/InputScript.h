#pragma once
// Scripted player input for headless runs: a plain text file of timed commands, replayed
// through the input layer so a whole play-through can be repeated exactly.
//
//   # comment
//   at 1.5 key e              press a key (a letter, or escape) once
//   at 2 hold c for 0.5       hold a key down for a while
//   at 3 move 0 1 for 2       hold the joystick at (x, y) for a while
//   at 4 look 10 90           set the look angles (vertical, horizontal, degrees)
//   at 4.5 turn 40 0          look motion (as a mouse would give it)
//   at 5 click PauseButton    click the named object's button (the first component with a
//                             registered Click or Press method)
//   at 5.5 set Volume 0.5     move the named object's slider to a value, switch its toggle
//                             (0 off, 1 on) or choose its dropdown's option (an index)
//   at 6 log reached the door write a line to the log
//   at 30 quit                end the run
//   at 31 probe 2 unreachable (a recorded session) the answer to the run's second internet
//                             probe: working, unreachable or adapter-disabled
//   probes recorded           (a recorded session) the probes' answers are the file's: no
//                             probe asks the network
//   seed 42                   (a recorded session) the shared random generator's seed
//   scene CoreTest            (a recorded session) the scene it was played in
//
// An object to click or set is named (the first active one of that name) or given by its path
// from a root ("Canvas/PausePanel/MenuBtn"); "click Advert" closes or skips the house advert.
// Keys are letters and digits, escape, and up / down / left / right.
//
// Times are seconds of real (simulated) time since the run began, so a script goes on while
// the game is paused. A press lands in the frame after its time; a click, choice or set acts
// at that frame's opening, before its input is read, as a window's pointer does.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "platform/Math.h"

namespace dh {

class InputScript final : public EngineSystem {
 public:
  struct Command {
    double at = 0;
    std::string verb;  // key, hold, move, look, turn, click, choose, set, probe, log, quit
    int key = 0;       // the key, a dropdown's option or a probe's number
    Vec2 value{};
    double duration = 0;
    std::string text;
    int line = 0;
  };

  /// Reads a script; false (with one log line naming file and line) when it is malformed.
  bool Load(const std::string& path);
  bool Parse(const std::string& text, const std::string& label);
  const std::vector<Command>& commands() const { return commands_; }
  std::optional<uint32_t> seed() const { return seed_; }
  const std::string& scene() const { return scene_; }
  bool probesRecorded() const { return probesRecorded_; }
  bool finished() const { return next_ >= commands_.size() && releases_.empty() && opening_.empty(); }

  void FrameOpening() override;
  void EndFrame() override;

  /// Told of each look, click and set the script makes (they go around the input layer), so a
  /// recording of a scripted session holds them: (verb, the object or null, value, value).
  using Observer = std::function<void(const std::string& verb, SceneObject* target, Vec2 value)>;
  void SetObserver(Observer observer) { observer_ = std::move(observer); }

 private:
  struct Release {
    double at;
    int key;        // 0: the joystick
  };
  static bool ActsOnWidgets(const Command& c);
  void Apply(const Command& c);
  void SetWidget(const Command& c);
  std::vector<Command> commands_;
  std::vector<Release> releases_;
  std::vector<const Command*> opening_;  // due clicks, choices and sets: for the next frame's opening
  size_t next_ = 0;
  std::string label_;
  std::optional<uint32_t> seed_;
  std::string scene_;
  bool probesRecorded_ = false;
  Observer observer_;
};

}  // namespace dh
