/*
 * Turns live input into timed script lines. BeginFrame compares the keys and the stick with what
 * it saw before, so a hold or a stick move is written only when it ends and its length is known;
 * Save closes those still open. Such lines are added late but dated by their start, so Save sorts
 * before writing. EndFrame sets the time that the next BeginFrame stamps on its input.
 */
#include "engine/input/InputRecorder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

#include "engine/core/InputState.h"
#include "platform/Character.h"
#include "platform/Clock.h"
#include "platform/Scene.h"

namespace dh {

namespace {

// The script's name of an input-layer key; "" for keys a script cannot name.
std::string KeyName(int key) {
  switch (key) {
    case Keys::Escape: return "escape";
    case Keys::Up: return "up";
    case Keys::Down: return "down";
    case Keys::Left: return "left";
    case Keys::Right: return "right";
    default: break;
  }
  // isalnum is defined only for unsigned char values and EOF, so the range is tested first.
  if (key > 0 && key < 128 && std::isalnum(key)) return std::string(1, char(key));
  return "";
}

std::string Number(double v, int digits) {
  // Seventeen significant digits bring a double back unchanged and nine a float, so times are
  // written with 17 and stick and look values with 9.
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, v);
  return text;
}

}  // namespace

std::string InputRecorder::At(double t) const { return "at " + Number(t, 17) + " "; }

void InputRecorder::Add(double at, std::string text) { lines_.emplace_back(at, At(at) + text); }

void InputRecorder::BeginFrame() {
  const InputState& in = InputState::Get();
  const double t = last_;  // what arrived before this frame was fed at the end of the last one
  for (int key : in.down) {
    std::string name = KeyName(key);
    // Nameless keys stop here and never enter holds_, so the hold lines below always have a name
    // to write.
    if (name.empty()) continue;
    if (in.held.count(key)) {
      // Let go and pressed again between two frames: the old hold ends where the new one begins.
      if (auto old = holds_.find(key); old != holds_.end()) {
        // With a hold begun at 2 and the key pressed again at 2.5, this writes "at 2 hold e for
        // 0.5".
        Add(old->second, "hold " + name + " for " + Number(t - old->second, 17));
        holds_.erase(old);
      }
      holds_.emplace(key, t);
    } else {
      // Down but no longer held: the key was pressed and let go between two frames, so there is no
      // length to measure.
      Add(t, "key " + name);
    }
  }
  for (auto it = holds_.begin(); it != holds_.end();) {
    if (!in.held.count(it->first)) {
      Add(it->second, "hold " + KeyName(it->first) + " for " + Number(t - it->second, 17));
      it = holds_.erase(it);
    } else {
      ++it;
    }
  }
  if (in.joystick.x != stick_.x || in.joystick.y != stick_.y) {
    // A centred stick writes nothing. A stick at (0, 1) from 3 to 5 gives "at 3 move 0 1 for 2".
    if (stick_.x != 0 || stick_.y != 0)
      Add(stickSince_, "move " + Number(stick_.x, 9) + " " + Number(stick_.y, 9) + " for " + Number(t - stickSince_, 17));
    stick_ = in.joystick;
    stickSince_ = t;
  }
  if (in.look.x != 0 || in.look.y != 0) Add(t, "turn " + Number(in.look.x, 9) + " " + Number(in.look.y, 9));
}

void InputRecorder::EndFrame() { last_ = Clock::RealTime(); }

// Between frames (the pointer) and at the end of one (a script) the clock reads the time of the
// last frame, which is when a replay makes the same move.
void InputRecorder::Widget(const std::string& verb, SceneObject* widget, float value) {
  std::string target = widget ? widget->path() : "Advert";
  if (verb == "set") Add(Clock::RealTime(), "set " + target + " " + Number(value, 9));
  else Add(Clock::RealTime(), "click " + target);
}

void InputRecorder::Look(float vertical, float horizontal) {
  Add(Clock::RealTime(), "look " + Number(vertical, 9) + " " + Number(horizontal, 9));
}

void InputRecorder::ProbeAnswered(int number, const std::string& answer) {
  Add(Clock::RealTime(), "probe " + std::to_string(number) + " " + answer);
}

bool InputRecorder::Save(const std::string& path, std::string& error) {
  const double end = last_;
  // Keys still down are written as if let go at the last frame's end.
  for (const auto& [key, since] : holds_) Add(since, "hold " + KeyName(key) + " for " + Number(end - since, 17));
  holds_.clear();
  if (stick_.x != 0 || stick_.y != 0)
    Add(stickSince_, "move " + Number(stick_.x, 9) + " " + Number(stick_.y, 9) + " for " + Number(end - stickSince_, 17));
  stick_ = {};
  // A hold from 2 to 6 is added after a click at 4 but must come before it. Lines with equal times
  // keep the order they were added in.
  std::stable_sort(lines_.begin(), lines_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::ofstream out(path);
  if (!out) {
    error = "cannot write the recording '" + path + "'";
    return false;
  }
  out << "# Dread House: a recorded play-through (dreadhouse " << DREADHOUSE_VERSION << ")\n"
      << "# replay it with: dreadhouse --headless --script " << path << "\n"
      << "# played with look sensitivity " << Number(CameraController::LookSensitivity(), 6)
      << (CameraController::InvertLook() ? ", look inverted" : "") << "\n"
      << "seed " << seed_ << "\n"
      << "scene " << scene_ << "\n"
      << "probes recorded\n";
  for (const auto& [t, line] : lines_) out << line << "\n";
  // Written after the sorted lines, so anything else at the same time is replayed before the run
  // ends.
  out << At(end) << "quit\n";
  // Flushing brings out write errors, such as a full disk, that opening the file could not show.
  if (!out.flush()) {
    error = "cannot write the recording '" + path + "'";
    return false;
  }
  return true;
}

}  // namespace dh
