#pragma once
// Records what the player does in a window session as an input script (InputScript.h) that a
// headless run replays to the same end: keys pressed and held, the joystick (on-screen or a
// gamepad's stick), look motion (mouse, finger drags, a gamepad's stick), clicks on widgets and
// the sliders, toggles and dropdowns set with the pointer, each at the real time of its frame,
// with the seed of the shared random generator and the scene.
//
//   dreadhouse --record bug.txt            # play; the file is written when the game ends
//   dreadhouse --headless --script bug.txt # the same play-through, frame for frame
//
// Times are written to the last digit, so each input lands in the same frame on replay.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "platform/Math.h"

namespace dh {

class SceneObject;

class InputRecorder final : public EngineSystem {
 public:
  InputRecorder(uint32_t seed, std::string scene) : seed_(seed), scene_(std::move(scene)) {}

  void BeginFrame() override;  // this frame's input, as it arrived
  void EndFrame() override;

  /// A widget the player acted on with the pointer (WidgetScreen's player actions) or a
  /// script did ("click" or "set"; a null widget is the advert), at the time of the last frame.
  void Widget(const std::string& verb, SceneObject* widget, float value);
  /// The look angles set outright (a script's look), at the time of the last frame.
  void Look(float vertical, float horizontal);

  /// The internet probe numbered `number` was answered (`answer`: working, unreachable or
  /// adapter-disabled) at the end of this frame; a replay answers it there instead of the network.
  void ProbeAnswered(int number, const std::string& answer);

  /// Writes the script; false with `error` when the file cannot be written.
  bool Save(const std::string& path, std::string& error);
  size_t lines() const { return lines_.size(); }

 private:
  void Add(double at, std::string text);
  std::string At(double t) const;
  uint32_t seed_;
  std::string scene_;
  double last_ = 0;                      // real s at the end of the previous frame
  std::map<int, double> holds_;          // key -> when its hold began
  Vec2 stick_{};
  double stickSince_ = 0;
  std::vector<std::pair<double, std::string>> lines_;
};

}  // namespace dh
