#include "engine/audio/mixer/MixerBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/Log.h"

namespace dh::audio {

StereoGain Spatialize(Vec3 listener, Quat rot, Vec3 source, float minDistance, float maxDistance) {
  Vec3 d = source - listener;
  float dist = d.Length();
  float lo = std::max(minDistance, 1e-3f), hi = std::max(maxDistance, lo);
  float fall = lo / std::clamp(dist, lo, hi);
  Vec3 local = rot.Inverse() * d;
  float flat = std::sqrt(local.x * local.x + local.z * local.z);
  float pan = flat > 1e-4f ? std::clamp(local.x / flat, -1.0f, 1.0f) : 0.0f;  // -1 left, +1 right
  float angle = (pan + 1) * kPi / 4;  // equal power, full volume on both sides straight ahead
  constexpr float kRoot2 = 1.41421356f;
  return {std::min(1.0f, std::cos(angle) * kRoot2) * fall, std::min(1.0f, std::sin(angle) * kRoot2) * fall};
}

namespace {

// The ALSA library prints its own errors straight to the terminal, a dozen lines when there is
// no sound card. SDL loads it at run time; the same shared library is asked here to hand them
// to a handler that counts them instead, and the log says in one line how many there were.
int g_alsaMessages = 0;

extern "C" void CountAlsaMessage(const char*, int, const char*, int, const char*, ...) { ++g_alsaMessages; }

void QuietAlsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!lib) return;  // no ALSA: nothing to keep quiet (the library stays loaded for SDL otherwise)
  if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(&CountAlsaMessage);
}

bool g_leftUp = false;  // SDL's audio part brought up by an Open that found no device
}  // namespace

void MixerBackend::ReleaseAfterFailedOpen() {
  if (!g_leftUp) return;
  g_leftUp = false;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<MixerBackend> MixerBackend::Open() {
  ReleaseAfterFailedOpen();
  QuietAlsa();
  struct ReportAlsa {
    ~ReportAlsa() {
      if (g_alsaMessages > 0)
        Log::Info("sound: the ALSA library reported " + std::to_string(g_alsaMessages) + " errors while the device was looked for");
      g_alsaMessages = 0;
    }
  } reportAlsa;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Info(std::string("sound: no audio device (") + SDL_GetError() + "); the game plays silently");
    return nullptr;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    Log::Info(std::string("sound: the audio device cannot be opened (") + Mix_GetError() + "); the game plays silently");
    g_leftUp = true;  // quit in ReleaseAfterFailedOpen
    return nullptr;
  }
  Mix_Init(MIX_INIT_OGG | MIX_INIT_FLAC | MIX_INIT_OPUS);
  std::unique_ptr<MixerBackend> b(new MixerBackend());
  Uint16 format = 0;
  Mix_QuerySpec(&b->frequency_, &format, &b->channels_);
  b->bytesPerSample_ = int(SDL_AUDIO_BITSIZE(format) / 8);
  b->owner_.assign(size_t(Mix_AllocateChannels(32)), 0);
  Log::Info(std::string("sound: ") + SDL_GetCurrentAudioDriver() + " device, " + std::to_string(b->frequency_) + " Hz");
  return b;
}

MixerBackend::~MixerBackend() {
  Mix_HaltChannel(-1);
  for (auto& [k, s] : sounds_)
    if (s.chunk) Mix_FreeChunk(s.chunk);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

Mix_Chunk* MixerBackend::ChunkFor(const std::shared_ptr<AudioClip>& clip) {
  // Sounds of clips that are gone, and that no channel plays, are let go.
  for (auto it = sounds_.begin(); it != sounds_.end();) {
    bool busy = false;
    for (size_t ch = 0; ch < owner_.size() && !busy; ++ch) busy = Mix_Playing(int(ch)) && Mix_GetChunk(int(ch)) == it->second.chunk;
    if (it->second.clip.expired() && !busy) {
      if (it->second.chunk) Mix_FreeChunk(it->second.chunk);
      it = sounds_.erase(it);
    } else {
      ++it;
    }
  }
  Sound& s = sounds_[clip.get()];
  if (s.chunk && !s.clip.expired()) return s.chunk;
  s.clip = clip;
  if (!clip->path.empty()) {
    std::string full = (std::filesystem::path(App::RootPath()) / "assets" / clip->path).string();
    s.chunk = Mix_LoadWAV(full.c_str());
    if (s.chunk) return s.chunk;
    Log::Error("sound: '" + clip->path + "' cannot be played (" + Mix_GetError() + "); it plays as silence");
  }
  // A clip without samples to play (made in code, or unreadable) plays silence for its length.
  size_t frames = size_t(std::max(0.0, double(clip->length) * frequency_));
  if (frames == 0) return nullptr;
  s.silence.assign(frames * size_t(channels_ * bytesPerSample_), 0);
  s.chunk = Mix_QuickLoad_RAW(s.silence.data(), Uint32(s.silence.size()));
  return s.chunk;
}

bool MixerBackend::Owns(VoiceId id, const Voice& v) const {
  return v.channel >= 0 && size_t(v.channel) < owner_.size() && owner_[size_t(v.channel)] == id;
}

void MixerBackend::Apply(Voice& v) {
  v.gain = v.spatial ? Spatialize(listener_, listenerRotation_, v.position, v.minDistance, v.maxDistance) : StereoGain{};
  float volume = v.muted ? 0.0f : std::clamp(v.volume, 0.0f, 1.0f) * Mix().For(v.music);
  Mix_Volume(v.channel, int(std::lround(volume * MIX_MAX_VOLUME)));
  Mix_SetPanning(v.channel, Uint8(std::lround(v.gain.left * 255)), Uint8(std::lround(v.gain.right * 255)));
}

VoiceId MixerBackend::Start(const VoiceDesc& d) {
  Mix_Chunk* chunk = ChunkFor(d.clip);
  if (!chunk) return 0;
  int loops = d.loop ? -1 : 0;
  int ch = Mix_PlayChannel(-1, chunk, loops);
  if (ch < 0 && owner_.size() < 256) {  // every channel is busy: add some
    owner_.resize(size_t(Mix_AllocateChannels(int(owner_.size() * 2))), 0);
    ch = Mix_PlayChannel(-1, chunk, loops);
  }
  if (ch < 0) {
    Log::Error("sound: no free channel for '" + d.clip->name + "' from '" + d.sourcePath + "'");
    return 0;
  }
  VoiceId id = next_++;
  owner_[size_t(ch)] = id;
  Voice v;
  v.channel = ch;
  v.volume = d.volume;
  v.muted = d.muted;
  v.spatial = d.spatial;
  v.music = d.music;
  v.position = d.position;
  v.minDistance = d.minDistance;
  v.maxDistance = d.maxDistance;
  Apply(v);
  voices_[id] = v;
  // Voices whose channels have ended or been taken over are forgotten.
  std::erase_if(voices_, [&](const auto& kv) { return !Owns(kv.first, kv.second) || !Mix_Playing(kv.second.channel); });
  return id;
}

void MixerBackend::Stop(VoiceId id) {
  auto it = voices_.find(id);
  if (it == voices_.end()) return;
  if (Owns(id, it->second)) {
    Mix_HaltChannel(it->second.channel);
    owner_[size_t(it->second.channel)] = 0;
  }
  voices_.erase(it);
}

bool MixerBackend::IsPlaying(VoiceId id) const {
  auto it = voices_.find(id);
  return it != voices_.end() && Owns(id, it->second) && Mix_Playing(it->second.channel);
}

void MixerBackend::Update(VoiceId id, const VoiceState& s) {
  auto it = voices_.find(id);
  if (it == voices_.end() || !Owns(id, it->second)) return;
  it->second.volume = s.volume;
  it->second.muted = s.muted;
  it->second.position = s.position;
  Apply(it->second);
}

void MixerBackend::SetListener(Vec3 position, Quat rotation) {
  if (position == listener_ && rotation == listenerRotation_) return;
  listener_ = position;
  listenerRotation_ = rotation;
  for (auto& [id, v] : voices_)
    if (v.spatial && Owns(id, v)) Apply(v);
}

void MixerBackend::MixChanged() {
  for (auto& [id, v] : voices_)
    if (Owns(id, v)) Apply(v);
}

int MixerBackend::playingVoices() const {
  int n = 0;
  for (const auto& [id, v] : voices_) n += IsPlaying(id) ? 1 : 0;
  return n;
}

bool MixerBackend::GainsOf(VoiceId id, float& volume, StereoGain& gain) const {
  if (!IsPlaying(id)) return false;
  const Voice& v = voices_.at(id);
  volume = v.muted ? 0.0f : std::clamp(v.volume, 0.0f, 1.0f) * Mix().For(v.music);
  gain = v.gain;
  return true;
}

}  // namespace dh::audio
