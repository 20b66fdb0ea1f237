// AudioSource: the main clip and its one-shots as voices of the sound backend.
#include <algorithm>
#include <limits>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/Captions.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace dh {

bool AudioSource::Playable(const char* what) const {
  if (isRunning()) return true;
  Log::Info("AudioSource on '" + sceneObject()->path() + "' is switched off; " + what + " ignored");
  return false;
}

// The main clip and the one-shots both start here. It copies the fields into a description, notes
// what was sent in the pushed values, reports the sound for captioning and returns the backend's
// id, which is 0 when the mixer could not start it.
uint64_t AudioSource::StartVoice(const std::shared_ptr<AudioClip>& c, float volumeScale, bool oneShot) {
  audio::VoiceDesc d;
  d.clip = c;
  d.sourcePath = sceneObject()->path();
  d.volume = std::clamp(volume * volumeScale, 0.0f, 1.0f);
  d.muted = mute;
  // A one-shot ends by itself even when the source loops, which lets PlayClipOnce drop it later.
  d.loop = oneShot ? false : loop;
  d.oneShot = oneShot;
  d.spatial = spatial;
  d.music = d.loop && !spatial;
  d.position = transform()->position();
  d.minDistance = minDistance;
  d.maxDistance = maxDistance;
  // Holds the source's own volume, without the one-shot scale, because OnLateFrame compares
  // against that: volume 0.5 with scale 0.5 sends 0.25 but keeps 0.5 here.
  pushedVolume_ = std::clamp(volume, 0.0f, 1.0f);
  pushedMute_ = mute;
  pushedPosition_ = d.position;
  captions::SoundStarted(*c, d.position);
  return audio::Backend().Start(d);
}

void AudioSource::Play() {
  if (!clip || !Playable("Play")) return;
  audio::Backend().Stop(main_);
  main_ = StartVoice(clip, 1, false);
  mainEnds_ = loop ? std::numeric_limits<double>::infinity() : Clock::GameTime() + double(clip->length);
}

void AudioSource::PlayClipOnce(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
  if (!oneShot) {
    Log::Error("AudioSource on '" + sceneObject()->path() + "': PlayClipOnce was given no clip");
    return;
  }
  if (!Playable("PlayClipOnce")) return;
  auto& backend = audio::Backend();
  // One-shots that have ended are dropped before a new one is added, so they do not pile up.
  std::erase_if(oneShots_, [&](const Voice& v) { return !backend.IsPlaying(v.id); });
  oneShots_.push_back({StartVoice(oneShot, volumeScale, true), volumeScale});
}

void AudioSource::PlayOnce() {
  if (clip) PlayClipOnce(clip, 1);
}

void AudioSource::Stop() {
  auto& backend = audio::Backend();
  backend.Stop(main_);
  main_ = 0;
  mainEnds_ = 0;
  for (const Voice& v : oneShots_) backend.Stop(v.id);
  oneShots_.clear();
}

// What the game reads of a sound runs on game time, the same in a window as headless (where the
// silent backend keeps game time too): a real device plays on wall-clock time, which a paused or
// slow frame leaves behind, and may have no channel free for the voice at all.
bool AudioSource::isPlaying() const { return mainEnds_ > Clock::GameTime(); }

void AudioSource::OnActivated() {
  if (playOnActivate) Play();
}

void AudioSource::OnDeactivated() { Stop(); }

void AudioSource::OnLateFrame() {
  if (main_ == 0 && oneShots_.empty()) return;
  float vol = std::clamp(volume, 0.0f, 1.0f);
  // A non-spatial source keeps its last sent position, so moving the object alone triggers no
  // update.
  Vec3 pos = spatial ? transform()->position() : pushedPosition_;
  if (vol == pushedVolume_ && mute == pushedMute_ && pos == pushedPosition_) return;
  pushedVolume_ = vol;
  pushedMute_ = mute;
  pushedPosition_ = pos;
  auto& backend = audio::Backend();
  if (main_ != 0) backend.Update(main_, {vol, mute, pos});
  // Each one-shot gets its own scale again: volume 0.8 with scale 0.5 gives 0.4.
  for (const Voice& v : oneShots_) backend.Update(v.id, {std::clamp(volume * v.volumeScale, 0.0f, 1.0f), mute, pos});
}

void AudioSource::Describe(ClassBuilder<AudioSource>& c) {
  c.Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("loop", &AudioSource::loop)
      .Field("mute", &AudioSource::mute)
      .Field("playOnActivate", &AudioSource::playOnActivate)
      .Field("spatial", &AudioSource::spatial)
      .Field("minDistance", &AudioSource::minDistance)
      .Field("maxDistance", &AudioSource::maxDistance)
      .Method("Play", &AudioSource::Play)
      .Method("PlayOnce", &AudioSource::PlayOnce)
      .Method("Stop", &AudioSource::Stop)
      .Method("SetMute", &AudioSource::SetMute);
}

}  // namespace dh
