#pragma once
// What the headless recorder heard: one entry per play, for tests and headless runs.
//
//   AudioLog::Clear();
//   sim.RunFor(1);
//   auto plays = AudioLog::Of("House/Music");
//   EXPECT_EQ(plays.size(), 1u);
//   EXPECT_TRUE(plays[0].PlayingAt(0.5));
//
// Times are game time (Clock::GameTime()) of the engine that was running.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace dh::AudioLog {

struct Entry {
  double start = 0;        // s, when the play began
  double end = 0;          // s, when it ran out or was stopped; infinity while a loop plays
  std::string source;      // path of the source's object
  std::string clip;        // the clip's name (its file name without extension)
  bool oneShot = false;    // PlayClipOnce, else the source's main clip
  bool muted = false;      // the source was muted when the play began
  bool loop = false;
  bool stopped = false;    // cut short by Stop (or by its source switching off)
  float volume = 1;        // 0..1, one-shot volume scale applied

  bool PlayingAt(double t) const { return t >= start && t < end; }
};

constexpr double kForever = std::numeric_limits<double>::infinity();
/// The log keeps the latest plays only.
constexpr size_t kCapacity = 4096;

/// Every play recorded since the last Clear(), oldest first.
std::vector<Entry> Entries();
/// The plays recorded since the caller last asked: `next` counts the plays ever recorded that the
/// caller has had (0 at first), and is moved past the ones returned. Plays forgotten meanwhile
/// (the log full, or cleared) are skipped.
std::vector<Entry> EntriesAfter(uint64_t& next);
/// The plays of the source on the object at `sourcePath` ("House/Music").
std::vector<Entry> Of(std::string_view sourcePath);
/// Forgets every entry (plays still running go on, unrecorded).
void Clear();

/// Where the recorder last heard from (the listener the engine handed over).
struct Listener {
  Vec3 position;
  Quat rotation;
};
Listener ListenerPose();

}  // namespace dh::AudioLog
