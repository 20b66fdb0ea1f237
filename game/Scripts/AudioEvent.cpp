#include "Scripts/AudioEvent.h"

#include "Scripts/GameManager.h"
#include "platform/Random.h"

namespace dh {

void AudioEvent::Describe(ClassBuilder<AudioEvent>& c) {
  // AS is not scene data: it is always the source on this object (see OnCreate).
  c.Field("audioClips", &AudioEvent::audioClips)
      .Method("PlayAudioAtIndex", &AudioEvent::PlayAudioAtIndex)
      .Method("PlayRandomSound", &AudioEvent::PlayRandomSound)
      .Method("SoundTriggerInvoker", &AudioEvent::SoundTriggerInvoker);
}

void AudioEvent::OnCreate() {
  AS = Get<AudioSource>();
  if (!AS) {
    AudioSource* added = sceneObject()->Add<AudioSource>();
    added->playOnActivate = false;  // it has no clip of its own: it only plays our one-shots
    AS = added;
  }
}

void AudioEvent::PlayAudioAtIndex(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= audioClips.size()) return;
  if (AudioSource* source = AS.get()) source->PlayClipOnce(audioClips[static_cast<size_t>(index)]);
}

void AudioEvent::PlayRandomSound() {
  if (audioClips.empty()) return;
  int32_t index = Random::Between(0, static_cast<int32_t>(audioClips.size()));
  if (AudioSource* source = AS.get()) source->PlayClipOnce(audioClips[static_cast<size_t>(index)]);
}

void AudioEvent::SoundTriggerInvoker() {
  if (GameManager* manager = GameManager::Instance()) manager->OnSoundTrigger.Fire(transform()->position());
}

}  // namespace dh
