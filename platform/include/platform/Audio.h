#pragma once
// Audio clips and audio sources.
//
// A source plays one main clip (Play, Stop, loop) and any number of overlapping one-shots
// (PlayClipOnce). Without a sound device (headless runs and tests) nothing is heard: a play
// lasts its clip's length in game time (so it stands still while the time scale is 0), a loop
// lasts until stopped, and every play is recorded for tests (engine/audio/AudioLog.h).
//
// Scene data, for example:
//   {"type": "AudioSource", "clip": "Audio/Ambient.ogg", "loop": true, "volume": 0.6,
//    "playOnActivate": false}
// and in a hook, "play an audio source" is {"target": "Music", "component": "AudioSource",
// "method": "Play"}.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

namespace dh {

/// A sound file under assets/: WAV (RIFF), Ogg Vorbis, Ogg Opus or FLAC, told apart by their
/// first bytes. Loading reads the header only (length, rate, channels); the samples are the
/// sound device's business. A file whose header cannot be read is logged and loads as a
/// clip of length 0, which plays for no time; the scene still loads.
class AudioClip : public Asset {
 public:
  float length = 0;       // s; 0 when unknown
  int32_t frequency = 0;  // sample frames per second; 0 when unknown
  int32_t channels = 0;   // 0 when unknown
  int64_t samples = 0;    // sample frames in the file

  /// A clip made in code (generated sounds, tests) named `name`, `lengthSeconds` long.
  static std::shared_ptr<AudioClip> Create(std::string name, float lengthSeconds);
};

/// Plays clips at its object. A source plays only while it is enabled and its object is active;
/// switching it off stops everything it plays.
class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;  // the main clip (Play)
  float volume = 1;                 // [Limit: 0..1]
  bool loop = false;                // the main clip starts again when it ends, until Stop
  bool mute = false;                // plays silently (it still runs, and is recorded as muted)
  bool playOnActivate = true;          // Play() each time the source is switched on (scene load included)
  bool spatial = false;             // a sound in the world (distance and direction count), else flat
  float minDistance = 1;            // m, spatial: full volume up to this distance
  float maxDistance = 500;          // m, spatial: no further fall-off beyond it

  /// Plays `clip` from its beginning; if it is already playing it starts over. One-shots go on.
  void Play();
  /// Plays `oneShot` once at volume * volumeScale, overlapping the main clip and other one-shots.
  void PlayClipOnce(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1);
  /// PlayClipOnce(clip): the main clip once, overlapping (for hooks and animation events).
  void PlayOnce();
  /// Stops the main clip and every one-shot.
  void Stop();
  void SetMute(bool on) { mute = on; }
  /// True while the main clip plays (one-shots do not count), on game time: from Play for the
  /// clip's length (a loop: until Stop), whatever the sound device makes of it.
  bool isPlaying() const;

  void OnActivated() override;
  void OnDeactivated() override;
  void OnLateFrame() override;  // hands volume, mute and position to the sound device

  static void Describe(ClassBuilder<AudioSource>& c);

 private:
  struct Voice {
    uint64_t id = 0;
    float volumeScale = 1;
  };
  uint64_t StartVoice(const std::shared_ptr<AudioClip>& c, float volumeScale, bool oneShot);
  bool Playable(const char* what) const;
  uint64_t main_ = 0;
  double mainEnds_ = 0;  // game s when the main clip ends (infinity while it loops); 0: stopped
  std::vector<Voice> oneShots_;
  float pushedVolume_ = -1;  // what the device was last told
  bool pushedMute_ = false;
  Vec3 pushedPosition_{};
};

}  // namespace dh
