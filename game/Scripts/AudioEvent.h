#pragma once
// Lets animation events and scene hooks play sounds and raise noise the enemies hear.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Audio.h"
#include "platform/Script.h"
#include "platform/Registry.h"

namespace dh {

class AudioEvent : public Script {
 public:
  Ref<AudioSource> AS;                                 // the source on this object (added when there is none)
  std::vector<std::shared_ptr<AudioClip>> audioClips;  // the sounds, by index

  /// Plays clip `index` once, overlapping; an index outside the list plays nothing.
  void PlayAudioAtIndex(int32_t index);
  /// Plays one clip drawn at random, once; nothing with an empty list.
  void PlayRandomSound();
  /// Raises the noise event at this object's position (plays nothing itself).
  void SoundTriggerInvoker();

  void OnCreate() override;

  static void Describe(ClassBuilder<AudioEvent>& c);
};

}  // namespace dh
