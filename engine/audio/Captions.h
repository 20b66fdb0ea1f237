#pragma once
// Captions: a line at the bottom of the screen for the sounds that matter to a player who cannot
// hear them well, with where they came from: "[something falls — behind you, left]". Which
// sounds are captioned, and with what words, is data: assets/Captions.json maps a clip's file
// to its caption, optionally only within a distance of the listener:
//   {"Audio/GroundHit.wav": {"text": "something falls"},
//    "Sounds/Footstep.wav": {"text": "footsteps", "within": 8}}
// A caption shows for kSeconds of real time; the same words again refresh their line. Off until
// the player switches them on (the setting "Captions").
#include <memory>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace dh {
class AudioClip;
}

namespace dh::captions {

constexpr double kSeconds = 3.5;  // real s a caption stays
constexpr size_t kLines = 3;      // at most this many at once, the newest last

void SetOn(bool on);
bool On();
/// A sound begun at `position` (world); captioned when its clip has a caption and it is
/// within reach of the listener (the camera that shows).
void SoundStarted(const AudioClip& clip, Vec3 position);
/// The captions showing now, oldest first.
std::vector<std::string> Showing();
/// Where `source` lies for a listener at `position` facing `rotation`: "ahead", "behind you",
/// "left", "right", "ahead, left", "behind you, right"...; "above you" more than `kAbove` over
/// the ear (the floor overhead), "below you" more than `kBelow` under it (the floor below);
/// "" within a metre.
std::string Direction(Vec3 position, Quat rotation, Vec3 source);
inline constexpr float kAbove = 1.0f;  // m over the ear
inline constexpr float kBelow = 2.6f;  // m under the ear
/// Forgets the lines showing and the caption table (a new run, another root).
void Reset();

}  // namespace dh::captions
