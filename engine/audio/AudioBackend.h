#pragma once
// The sound device behind AudioSource: a small interface so the window build can put its
// SDL2_mixer device in place of the headless recorder without any change to the components.
//
// A voice is one play of one clip: a source's main clip or one of its one-shots. Sources start
// and stop voices and, each frame while they play, hand over their volume, mute and position.
// Everything runs on the main thread.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Audio.h"

namespace dh::audio {

using VoiceId = uint64_t;  // 0: none

struct VoiceDesc {
  std::shared_ptr<AudioClip> clip;  // never null
  std::string sourcePath;           // path of the source's object, for logs
  float volume = 1;                 // 0..1, the one-shot's volume scale already applied
  bool muted = false;
  bool loop = false;
  bool oneShot = false;
  bool spatial = false;
  bool music = false;               // on the music bus (a looping flat main clip), else effects
  Vec3 position;                    // m, world, of the source's object
  float minDistance = 1, maxDistance = 500;  // m, spatial fall-off
};

/// What may change while a voice plays.
struct VoiceState {
  float volume = 1;
  bool muted = false;
  Vec3 position;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  /// Starts a voice at the beginning of its clip; 0 when it cannot play at all.
  virtual VoiceId Start(const VoiceDesc& voice) = 0;
  /// Stops a voice (a voice that has ended, or 0, is ignored).
  virtual void Stop(VoiceId voice) = 0;
  /// True until the voice ends (a loop: until stopped).
  virtual bool IsPlaying(VoiceId voice) const = 0;
  /// New volume, mute or position of a playing voice.
  virtual void Update(VoiceId voice, const VoiceState& state) = 0;
  /// The listener's pose: the camera that shows, handed over by the engine every frame and
  /// when a scene has loaded. Spatial voices are heard from there.
  virtual void SetListener(Vec3 position, Quat rotation) = 0;
  /// The player's volumes have changed (Mix()): playing voices take them at once.
  virtual void MixChanged() {}
};

/// The player's volumes, 0..1 each: every voice plays at its own volume times master times its
/// bus (music for a source's looping flat main clip, effects for everything else).
struct MixLevels {
  float master = 1, music = 1, effects = 1;
  float For(bool musicBus) const { return master * (musicBus ? music : effects); }
};
const MixLevels& Mix();
/// New volumes (each limited to 0..1), handed to the installed backend at once.
void SetMix(MixLevels levels);

/// The backend the sources play through: the installed one, else the headless recorder.
AudioBackend& Backend();
/// Installs the sound device (null: back to the headless recorder). Install it before any
/// scene loads: voices already playing stay with the backend that began them.
void SetBackend(std::unique_ptr<AudioBackend> backend);

/// Hands the pose of the camera that shows (Camera::Shown) to the backend as its listener; left
/// alone while no camera shows. The engine runs it at the end of every frame (ListenerSystem).
void UpdateListener();

}  // namespace dh::audio

namespace dh {
/// Registers AudioSource and the AudioClip loader (once; safe to call again).
void RegisterAudioClasses();
}  // namespace dh
