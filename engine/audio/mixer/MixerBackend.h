#pragma once
// The sound device of the window build: SDL2_mixer behind the audio backend of
// engine/audio/AudioBackend.h. One mixer channel per voice, so one-shots overlap the main clip
// and each other (channels are added when every one is busy). Mute plays on at volume 0. World
// sources (AudioSource::spatial) fall off with distance from the listener (full volume up to
// minDistance, then minDistance / distance, no further fall-off beyond maxDistance) and pan by
// their direction from it; the engine sets the listener to the camera that shows each frame.
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioBackend.h"

struct Mix_Chunk;

namespace dh::audio {

/// Left and right gains, 0..1 each.
struct StereoGain {
  float left = 1, right = 1;
};

/// How a source at `source` sounds to a listener at `listener` facing `listenerRotation`.
StereoGain Spatialize(Vec3 listener, Quat listenerRotation, Vec3 source, float minDistance, float maxDistance);

class MixerBackend final : public AudioBackend {
 public:
  /// Opens the sound device (SDL_AUDIODRIVER chooses the driver); null, after one log line,
  /// when there is none: the caller then keeps the silent headless backend.
  static std::unique_ptr<MixerBackend> Open();
  /// After an Open that found no device: lets go of SDL's audio part, which Open leaves up so
  /// that the time it takes to stop (SDL waits for its device-watching thread, up to 0.1 s)
  /// falls at the end of the run rather than before the first frame. Does nothing otherwise.
  static void ReleaseAfterFailedOpen();
  ~MixerBackend() override;

  VoiceId Start(const VoiceDesc& voice) override;
  void Stop(VoiceId voice) override;
  bool IsPlaying(VoiceId voice) const override;
  void Update(VoiceId voice, const VoiceState& state) override;

  /// The listener's pose (the camera that shows); spatial voices follow it.
  void SetListener(Vec3 position, Quat rotation) override;
  void MixChanged() override;
  /// Voices playing now.
  int playingVoices() const;
  /// The gains a playing voice is mixed with (for tests; `volume` with the player's volumes
  /// applied); false when it does not play.
  bool GainsOf(VoiceId voice, float& volume, StereoGain& gain) const;

 private:
  MixerBackend() = default;
  struct Voice {
    int channel = -1;
    float volume = 1;
    bool muted = false, spatial = false, music = false;
    Vec3 position;
    float minDistance = 1, maxDistance = 500;
    StereoGain gain;
  };
  struct Sound {
    std::weak_ptr<AudioClip> clip;
    Mix_Chunk* chunk = nullptr;
    std::vector<uint8_t> silence;  // the samples of a clip without a file
  };
  Mix_Chunk* ChunkFor(const std::shared_ptr<AudioClip>& clip);
  void Apply(Voice& v);
  bool Owns(VoiceId id, const Voice& v) const;

  std::unordered_map<VoiceId, Voice> voices_;
  std::vector<VoiceId> owner_;  // voice playing on each channel
  std::unordered_map<const AudioClip*, Sound> sounds_;
  VoiceId next_ = 1;
  Vec3 listener_;
  Quat listenerRotation_;
  int frequency_ = 44100, channels_ = 2, bytesPerSample_ = 2;
};

}  // namespace dh::audio
