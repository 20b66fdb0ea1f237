// The headless sound device: hears nothing, keeps time in game time and records every play.
#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioLog.h"
#include "engine/core/World.h"
#include "platform/Clock.h"

namespace dh::audio {

namespace {

// With no world there is no game clock to ask, so time stands at 0.
double Now() { return detail::WorldOrNull() ? Clock::GameTime() : 0.0; }

// Two records joined by a sequence number: the voices say what still runs, the log what was heard.
// A number, unlike a pointer or index, stays right when old entries leave the front of the log.
class Recorder final : public AudioBackend {
 public:
  VoiceId Start(const VoiceDesc& d) override {
    double now = Now();
    // Only a new play prunes, so a voice that has run out can linger here; Stop and IsPlaying
    // therefore compare its end with the time themselves.
    Prune(now);
    AudioLog::Entry e;
    e.start = now;
    e.end = d.loop ? AudioLog::kForever : now + double(d.clip->length);
    e.source = d.sourcePath;
    e.clip = d.clip->name;
    e.oneShot = d.oneShot;
    e.muted = d.muted;
    e.loop = d.loop;
    e.volume = d.volume;
    log_.push_back(e);
    if (log_.size() > AudioLog::kCapacity) {
      log_.pop_front();
      ++firstSeq_;
    }
    VoiceId id = nextId_++;
    // Right after a drop too: the 4097th play makes firstSeq_ 1 with 4096 entries left, so its
    // number is 4096.
    voices_[id] = {e.end, firstSeq_ + log_.size() - 1};
    return id;
  }

  void Stop(VoiceId id) override {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    double now = Now();
    // A play that has already run out keeps its natural end and is not marked stopped.
    if (now < it->second.end) {
      if (AudioLog::Entry* e = EntryOf(it->second.seq)) {
        e->end = now;
        e->stopped = true;
      }
    }
    voices_.erase(it);
  }

  bool IsPlaying(VoiceId id) const override {
    auto it = voices_.find(id);
    return it != voices_.end() && Now() < it->second.end;
  }

  void Update(VoiceId, const VoiceState&) override {}  // nothing is heard
  void SetListener(Vec3 position, Quat rotation) override { listener_ = {position, rotation}; }
  const AudioLog::Listener& listener() const { return listener_; }

  std::vector<AudioLog::Entry> Entries() const { return {log_.begin(), log_.end()}; }
  std::vector<AudioLog::Entry> EntriesAfter(uint64_t& next) const {
    // With entries 10 to 14 held, next = 12 skips 2 and returns 12 to 14, leaving next at 15; next
    // = 4 starts at the oldest held.
    size_t from = next > firstSeq_ ? size_t(std::min<uint64_t>(next - firstSeq_, log_.size())) : 0;
    next = firstSeq_ + log_.size();
    return {log_.begin() + long(from), log_.end()};
  }
  void Clear() {
    // Numbers are never reused, so a voice begun before the clearing finds no entry and cannot
    // alter a later one.
    firstSeq_ += log_.size();
    log_.clear();
  }

 private:
  struct Voice {
    double end;
    uint64_t seq;  // its entry's number in the log (entries numbered from the first ever)
  };
  AudioLog::Entry* EntryOf(uint64_t seq) {
    if (seq < firstSeq_ || seq - firstSeq_ >= log_.size()) return nullptr;  // cleared or dropped
    return &log_[size_t(seq - firstSeq_)];
  }
  // Forgets voices that have run out (their entries keep their end).
  void Prune(double now) {
    // A loop's end is infinity, so it stays until stopped.
    for (auto it = voices_.begin(); it != voices_.end();)
      it = now >= it->second.end ? voices_.erase(it) : std::next(it);
  }

  std::unordered_map<VoiceId, Voice> voices_;
  AudioLog::Listener listener_;
  std::deque<AudioLog::Entry> log_;
  uint64_t firstSeq_ = 0;
  // Starts at 1 because AudioSource takes 0 for no voice.
  VoiceId nextId_ = 1;
};

Recorder& TheRecorder() {
  static Recorder r;
  return r;
}
std::unique_ptr<AudioBackend>& Installed() {
  static std::unique_ptr<AudioBackend> b;
  return b;
}

}  // namespace

AudioBackend& Backend() {
  if (auto& b = Installed()) return *b;
  return TheRecorder();
}

// Null brings the recorder back.
void SetBackend(std::unique_ptr<AudioBackend> backend) { Installed() = std::move(backend); }

namespace {
MixLevels g_mix;
}  // namespace

const MixLevels& Mix() { return g_mix; }

void SetMix(MixLevels levels) {
  // 2.5 becomes 1 and -0.2 becomes 0; NaN, which clamp would let through, and infinities become
  // full volume.
  auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f; };
  g_mix = {unit(levels.master), unit(levels.music), unit(levels.effects)};
  // Comes after the store, since a backend reads Mix() again here.
  Backend().MixChanged();
}

}  // namespace dh::audio

namespace dh::AudioLog {

std::vector<Entry> Entries() { return audio::TheRecorder().Entries(); }

std::vector<Entry> EntriesAfter(uint64_t& next) { return audio::TheRecorder().EntriesAfter(next); }

std::vector<Entry> Of(std::string_view sourcePath) {
  std::vector<Entry> out;
  // Entries() returns a copy, so moving out of it leaves the log whole.
  for (Entry& e : Entries())
    if (e.source == sourcePath) out.push_back(std::move(e));
  return out;
}

void Clear() { audio::TheRecorder().Clear(); }

Listener ListenerPose() { return audio::TheRecorder().listener(); }

}  // namespace dh::AudioLog
