// Audio sources and clips on the headless engine: what plays, for how long, and what the
// recorder heard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioLog.h"
#include "engine/core/Engine.h"
#include "engine/core/TestAccess.h"
#include "engine/setup/EngineSetup.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Clock.h"
#include "platform/UI.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::TempDir;

namespace {

// Bytes go out lowest first, as WAV and Ogg expect, whatever the byte order of the machine. The
// wider versions build on this one: Put32 of 0x01020304 writes 04 03 02 01.
void Put16(std::string& s, uint32_t v) { s += char(v & 0xff), s += char((v >> 8) & 0xff); }
void Put32(std::string& s, uint32_t v) { Put16(s, v & 0xffff), Put16(s, v >> 16); }
void Put64(std::string& s, uint64_t v) { Put32(s, uint32_t(v)), Put32(s, uint32_t(v >> 32)); }

// A real 16-bit PCM WAV file of `seconds` of a 440 Hz tone.
std::string Wav(float seconds, uint32_t rate = 22050, uint16_t channels = 1) {
  // The fraction is cut off. Beep.wav gets 0.5 * 22050 = 11025 frames, Music.wav 2 * 8000 = 16000.
  uint32_t frames = uint32_t(seconds * float(rate));
  std::string pcm;
  for (uint32_t i = 0; i < frames; ++i) {
    auto v = int16_t(8000 * std::sin(2 * 3.14159265 * 440 * i / rate));
    // Each channel gets the same sample, interleaved frame by frame, so a stereo file holds twice
    // the data for the same length.
    for (uint16_t c = 0; c < channels; ++c) Put16(pcm, uint16_t(v));
  }
  std::string f = "RIFF";
  Put32(f, uint32_t(4 + 8 + 16 + 8 + 8 + pcm.size()));
  f += "WAVE";
  f += "LIST";  // a chunk the reader must skip
  Put32(f, 4);
  f += "INFO";
  f += "fmt ";
  Put32(f, 16);
  Put16(f, 1);
  Put16(f, channels);
  Put32(f, rate);
  // Bytes per second, from which a length follows: for Beep.wav 22050 * 1 * 2 = 44100, and its
  // 22050 bytes of samples make 0.5 s.
  Put32(f, rate * channels * 2);
  Put16(f, uint16_t(channels * 2));
  Put16(f, 16);
  f += "data";
  Put32(f, uint32_t(pcm.size()));
  return f + pcm;
}

// An Ogg stream's framing as a Vorbis encoder writes it: the identification header on the first
// page, the sample count in the granule position of the last page.
std::string OggVorbisFraming(uint32_t rate, uint64_t totalFrames) {
  // Builds one page holding at most one packet. The packet's size is written as a single byte, and
  // in Ogg a value of 255 means that the packet goes on, so packets have to stay below 255 bytes;
  // those here have 30, 40 and 20.
  auto page = [](uint8_t flags, uint64_t granule, uint32_t seq, const std::string& packet) {
    std::string p = "OggS";
    p += char(0);
    p += char(flags);
    Put64(p, granule);
    Put32(p, 0x1234);  // stream serial
    Put32(p, seq);
    Put32(p, 0);       // checksum (not read)
    p += char(packet.empty() ? 0 : 1);
    if (!packet.empty()) p += char(packet.size());
    return p + packet;
  };
  std::string id = "\x01vorbis";
  Put32(id, 0);
  id += char(2);  // channels
  Put32(id, rate);
  Put32(id, 0), Put32(id, 128000), Put32(id, 0);
  id += char(0xb8), id += char(1);
  // Flag 2 marks the first page of the stream and flag 4 the last. The middle page carries half
  // the sample count, so a reader that stopped there would take Wind.ogg for 33075 / 44100 = 0.75
  // s instead of 1.5 s. The packets after the header are filler and cannot be decoded as sound.
  std::string f = page(2, 0, 0, id);
  f += page(0, totalFrames / 2, 1, std::string(40, 'x'));
  f += page(4, totalFrames, 2, std::string(20, 'y'));
  return f;
}

// A FLAC file's signature and STREAMINFO block (48 kHz, 2 channels, 16 bits, `totalFrames`).
std::string FlacStreamInfo(uint64_t totalFrames) {
  std::string f = "fLaC";
  f += char(0x80), f += char(0), f += char(0), f += char(34);  // last block, STREAMINFO, 34 bytes
  f += std::string(10, '\0');                                  // block and frame sizes
  const uint32_t rate = 48000, channels = 2, bits = 16;
  // The rate takes 20 bits across three bytes. 48000 is 0xBB80, so these two are 0x0B and 0xB8,
  // and its last four bits, here 0, share the next byte with the channel count and the top bit of
  // the sample size.
  f += char(rate >> 12), f += char((rate >> 4) & 0xff);
  f += char((rate & 0xf) << 4 | (channels - 1) << 1 | (bits - 1) >> 4);
  // The frame count has 36 bits: the top four sit in the low half of this byte and the other 32
  // follow, highest byte first. For 96000 those are 00 01 77 00, and 96000 / 48000 gives 2 s. With
  // the 10 bytes before and 16 after, the block comes to its stated 34.
  f += char(((bits - 1) & 0xf) << 4 | ((totalFrames >> 32) & 0xf));
  for (int shift = 24; shift >= 0; shift -= 8) f += char((totalFrames >> shift) & 0xff);
  return f + std::string(16, '\0');  // the MD5 of the samples
}

// Binary mode keeps the bytes as given on platforms that translate line ends. The temporary stream
// closes with the statement, so the file is complete on return.
void Write(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A real engine on a root of its own, so the scenes can use sound files made for the test.
class AudioTest : public ::testing::Test {
 protected:
  // Writes the sound files before an engine exists, then registers the component classes, so that
  // scenes can name them by type, and builds the services on the engine. The play log is reached
  // through static calls and outlives a single test, so it is cleared last to start each test
  // without plays from the one before.
  AudioTest() {
    auto a = std::filesystem::path(root.path()) / "assets" / "Audio";
    Write(a / "Beep.wav", Wav(0.5f));
    Write(a / "Music.wav", Wav(2.0f, 8000, 2));
    Write(a / "Wind.ogg", OggVorbisFraming(44100, 44100 * 3 / 2));
    Write(a / "Creak.flac", FlacStreamInfo(96000));
    // The length is given because the text holds zero bytes; without it the string would end at
    // the first of them. What follows "WAVE" has no fmt chunk, which is the error the test
    // expects.
    Write(a / "Broken.wav", std::string("RIFF\x10\0\0\0WAVEjunkjunk", 20));
    RegisterAllEngineClasses();
    engine = std::make_unique<Engine>(EngineConfig{root.path(), true});
    services = std::make_unique<EngineServices>(*engine);
    AudioLog::Clear();
  }
  // The services hold on to the engine, so they go first. Both are gone before the temporary root
  // and the log capture, which are members destroyed after this body.
  ~AudioTest() override {
    services.reset();
    engine.reset();
  }
  // `objects` is pasted into a JSON array, so several objects are separated by commas. A failure
  // already reports the engine's error here; the returned value lets the test stop with
  // ASSERT_TRUE.
  bool Load(const std::string& objects) {
    bool ok = engine->LoadSceneText(R"({"objects": [)" + objects + "]}", "audio.json");
    EXPECT_TRUE(ok) << engine->lastLoadError();
    return ok;
  }
  void RunFor(float s) { engine->RunFor(s, 50); }  // 0.02 s frames
  // Also finds objects that are switched off, which the tests need in order to switch them on. The
  // first match by name wins, and an unknown name gives null, so names in a test scene should
  // differ.
  static AudioSource* Source(std::string_view name) {
    for (SceneObject* g : TestAccess::LiveObjects(true))
      if (g->name == name) return g->Get<AudioSource>();
    return nullptr;
  }

  // Declared first, so it is in place before the engine starts and is still there when the engine
  // shuts down.
  LogCapture log;
  TempDir root;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<EngineServices> services;
};

TEST_F(AudioTest, ClipsKnowTheirLengthFromTheFileHeader) {
  ASSERT_TRUE(Load(R"(
    {"name": "A", "components": [{"type": "AudioSource", "clip": "Audio/Beep.wav", "playOnActivate": false}]},
    {"name": "B", "components": [{"type": "AudioSource", "clip": "Audio/Music.wav", "playOnActivate": false}]},
    {"name": "C", "components": [{"type": "AudioSource", "clip": "Audio/Wind.ogg", "playOnActivate": false}]},
    {"name": "D", "components": [{"type": "AudioSource", "clip": "Audio/Creak.flac", "playOnActivate": false}]})"));
  auto beep = Source("A")->clip, music = Source("B")->clip, wind = Source("C")->clip, creak = Source("D")->clip;
  ASSERT_TRUE(beep && music && wind && creak);
  EXPECT_EQ(beep->name, "Beep");
  EXPECT_NEAR(beep->length, 0.5f, 1e-4);
  EXPECT_EQ(beep->frequency, 22050);
  EXPECT_NEAR(music->length, 2.0f, 1e-4);
  EXPECT_EQ(music->channels, 2);
  // 66150 frames at 44100 per second. The count comes from the last Ogg page, the rate from the
  // first.
  EXPECT_NEAR(wind->length, 1.5f, 1e-4);
  EXPECT_EQ(wind->frequency, 44100);
  EXPECT_EQ(wind->channels, 2);
  EXPECT_NEAR(creak->length, 2.0f, 1e-4);
  EXPECT_EQ(creak->frequency, 48000);
  EXPECT_EQ(creak->channels, 2);
  EXPECT_EQ(log.Count("", true), 0);
}

TEST_F(AudioTest, ABrokenFileIsLoggedOnceAndPlaysForNoTime) {
  ASSERT_TRUE(Load(R"({"name": "Bad", "components": [{"type": "AudioSource", "clip": "Audio/Broken.wav"}]})"));
  EXPECT_EQ(log.Count("Broken.wav", true), 1);
  EXPECT_TRUE(log.Contains("no fmt chunk"));
  AudioSource* s = Source("Bad");
  // The source still gets a clip object for the unreadable file, with a length of 0. A play of it
  // therefore begins and ends at the same moment: it is in the log, but isPlaying is already
  // false.
  ASSERT_TRUE(s->clip);
  EXPECT_EQ(s->clip->length, 0);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(AudioLog::Of("Bad").size(), 1u) << "the play on awake was still made, and ended at once";
}

TEST_F(AudioTest, PlayOnAwakeStartsAtSceneLoadAndOnEachActivation) {
  ASSERT_TRUE(Load(R"(
    {"name": "Music", "components": [{"type": "AudioSource", "clip": "Audio/Music.wav", "loop": true}]},
    {"name": "Quiet", "components": [{"type": "AudioSource", "clip": "Audio/Beep.wav", "playOnActivate": false}]},
    {"name": "Later", "active": false, "components": [{"type": "AudioSource", "clip": "Audio/Beep.wav"}]})"));
  // No frame has run yet, so the entry at time 0 was made by loading the scene.
  auto music = AudioLog::Of("Music");
  ASSERT_EQ(music.size(), 1u);
  EXPECT_EQ(music[0].start, 0);
  EXPECT_EQ(music[0].clip, "Music");
  EXPECT_TRUE(music[0].loop);
  EXPECT_FALSE(music[0].oneShot);
  EXPECT_TRUE(AudioLog::Of("Quiet").empty());
  EXPECT_TRUE(AudioLog::Of("Later").empty());

  RunFor(1);
  Source("Later")->sceneObject()->SetActivated(true);
  ASSERT_EQ(AudioLog::Of("Later").size(), 1u);
  EXPECT_NEAR(AudioLog::Of("Later")[0].start, 1.0, 1e-6);

  RunFor(5);
  EXPECT_TRUE(Source("Music")->isPlaying()) << "a loop plays on past its clip's length";
  // An entry's end is set when the play starts, and a loop has none to give, so it holds kForever.
  // By now 6 s have passed, three lengths of the 2 s clip.
  EXPECT_EQ(AudioLog::Of("Music")[0].end, AudioLog::kForever);
}

TEST_F(AudioTest, PlayRestartsAndOneShotsOverlapUntilTheirClipsRunOut) {
  ASSERT_TRUE(Load(R"({"name": "Box", "components": [{"type": "AudioSource", "clip": "Audio/Music.wav", "playOnActivate": false}]})"));
  AudioSource* s = Source("Box");
  auto beep = AudioClip::Create("Click", 0.3f);
  s->Play();
  RunFor(0.5f);
  s->Play();  // starts over
  s->PlayClipOnce(beep, 0.5f);
  RunFor(0.1f);
  s->PlayClipOnce(beep);
  auto plays = AudioLog::Of("Box");
  // Entries are in the order the plays began: the first Play, the restart, then the two one-shots.
  // The restart adds an entry of its own and does not change the old one beyond ending it.
  ASSERT_EQ(plays.size(), 4u);
  EXPECT_NEAR(plays[0].end, 0.5, 1e-6) << "the first play was cut off by the restart";
  EXPECT_TRUE(plays[0].stopped);
  EXPECT_NEAR(plays[1].start, 0.5, 1e-6);
  // Game time is only 0.6 s here, yet the end is already known as 0.5 + 2.0. An end is worked out
  // at the start and changed only if the play is cut short.
  EXPECT_NEAR(plays[1].end, 2.5, 1e-6) << "the restart plays the whole clip";
  EXPECT_TRUE(plays[2].oneShot && plays[3].oneShot);
  EXPECT_FLOAT_EQ(plays[2].volume, 0.5f);
  // The one-shots last from 0.5 to 0.8 and from 0.6 to 0.9, so 0.65 falls inside both.
  EXPECT_TRUE(plays[2].PlayingAt(0.65) && plays[3].PlayingAt(0.65)) << "the two one-shots overlap";
  EXPECT_TRUE(plays[1].PlayingAt(0.65)) << "and the main clip goes on under them";

  RunFor(0.45f);  // t = 1.05: both one-shots are over, the main clip plays on
  EXPECT_TRUE(s->isPlaying());
  RunFor(1.5f);  // t = 2.55
  EXPECT_FALSE(s->isPlaying()) << "over after the clip's length";
  // `stopped` tells a play that was cut off from one that ran to its end; this one ended by itself
  // at 2.5 s.
  EXPECT_FALSE(AudioLog::Of("Box")[1].stopped);
}

// A listener that keeps count gets each play once: the new ones since it last asked, also
// across a clear and once the full log has dropped its oldest plays.
TEST_F(AudioTest, ThePlaysSinceALastLookComeEachOnceAfterAClearAndAFullLogToo) {
  ASSERT_TRUE(Load(R"({"name": "Box", "components": [{"type": "AudioSource", "clip": "Audio/Music.wav", "playOnActivate": false}]})"));
  AudioSource* s = Source("Box");
  auto beep = AudioClip::Create("Click", 0.1f);
  uint64_t seen = 0;  // counts every play ever recorded, those of earlier scenes too
  // The call also moves `seen` forward to the current total. The fixture has cleared the log, so
  // nothing is returned, but `seen` may now be well above 0, and that is why the checks below
  // count from `start`.
  EXPECT_TRUE(AudioLog::EntriesAfter(seen).empty());
  const uint64_t start = seen;
  s->PlayClipOnce(beep, 0.1f);
  s->PlayClipOnce(beep, 0.2f);
  std::vector<AudioLog::Entry> first = AudioLog::EntriesAfter(seen);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_FLOAT_EQ(first[0].volume, 0.1f);
  EXPECT_FLOAT_EQ(first[1].volume, 0.2f);
  EXPECT_EQ(seen, start + 2);
  EXPECT_TRUE(AudioLog::EntriesAfter(seen).empty()) << "nothing new";
  s->PlayClipOnce(beep, 0.3f);
  std::vector<AudioLog::Entry> next = AudioLog::EntriesAfter(seen);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_FLOAT_EQ(next[0].volume, 0.3f);

  // Clearing drops the entries but does not set the count back, so the `seen` from before the
  // clear remains a valid mark.
  AudioLog::Clear();
  s->PlayClipOnce(beep, 0.4f);
  std::vector<AudioLog::Entry> cleared = AudioLog::EntriesAfter(seen);
  ASSERT_EQ(cleared.size(), 1u) << "the play after the clear, not the ones before it again";
  EXPECT_FLOAT_EQ(cleared[0].volume, 0.4f);

  // Behind by more than the log keeps: the plays it still has, from the oldest kept.
  for (size_t i = 0; i < AudioLog::kCapacity + 10; ++i) s->PlayClipOnce(beep, i == AudioLog::kCapacity + 9 ? 0.9f : 0.5f);
  // The loop made ten plays more than the log can hold, so the ten oldest are gone. Only the last
  // one has volume 0.9, which shows that the newest play was kept and comes at the end.
  std::vector<AudioLog::Entry> behind = AudioLog::EntriesAfter(seen);
  EXPECT_EQ(behind.size(), AudioLog::kCapacity);
  EXPECT_FLOAT_EQ(behind.back().volume, 0.9f);
  // The dropped plays count as seen too: the mark has moved past them, so they are not waited for
  // or reported later.
  EXPECT_TRUE(AudioLog::EntriesAfter(seen).empty());
}

TEST_F(AudioTest, StopEndsTheClipAndEveryOneShot) {
  ASSERT_TRUE(Load(R"({"name": "Box", "components": [{"type": "AudioSource", "clip": "Audio/Music.wav", "loop": true}]})"));
  AudioSource* s = Source("Box");
  // Lays a one-shot of the same clip over the loop that began at scene load, which gives the two
  // entries the single Stop has to end, both at 0.2 s.
  s->PlayOnce();
  RunFor(0.2f);
  ASSERT_TRUE(s->isPlaying());
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  for (const auto& e : AudioLog::Of("Box")) {
    EXPECT_TRUE(e.stopped);
    EXPECT_NEAR(e.end, 0.2, 1e-6);
  }
  s->Stop();  // stopping a silent source is harmless
  EXPECT_EQ(AudioLog::Of("Box").size(), 2u);
}

TEST_F(AudioTest, SwitchingTheSourceOffStopsItAndItCannotPlayWhileOff) {
  ASSERT_TRUE(Load(R"({"name": "Box", "components": [{"type": "AudioSource", "clip": "Audio/Music.wav"}]})"));
  AudioSource* s = Source("Box");
  RunFor(0.1f);
  s->sceneObject()->SetActivated(false);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(AudioLog::Of("Box")[0].stopped);
  s->Play();
  s->PlayClipOnce(s->clip);
  // The two refused calls leave no entry, only one message each, so the log still holds just the
  // play from scene load.
  EXPECT_EQ(AudioLog::Of("Box").size(), 1u);
  EXPECT_EQ(log.Count("switched off"), 2);
  // A missing clip gets a message of its own even though the source is also switched off.
  s->PlayClipOnce(nullptr);
  EXPECT_EQ(log.Count("PlayClipOnce was given no clip", true), 1);
}

TEST_F(AudioTest, AMutedSourceStillPlaysAndIsRecordedAsMuted) {
  ASSERT_TRUE(Load(R"({"name": "Music", "components": [{"type": "AudioSource", "clip": "Audio/Beep.wav", "mute": true}]})"));
  AudioSource* s = Source("Music");
  EXPECT_TRUE(s->isPlaying());
  // An entry keeps the mute state its play began with. The first stays marked as muted after this
  // call, and only the next play is recorded as heard.
  s->SetMute(false);
  s->PlayClipOnce(s->clip);
  auto plays = AudioLog::Of("Music");
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_TRUE(plays[0].muted);
  EXPECT_FALSE(plays[1].muted);
}

TEST_F(AudioTest, PlaysLastTheirLengthInGameTimeAndStandStillWhilePaused) {
  ASSERT_TRUE(Load(R"({"name": "Box", "components": [{"type": "AudioSource", "clip": "Audio/Beep.wav"}]})"));
  AudioSource* s = Source("Box");
  // The clip is 0.5 s long. After 0.3 s here and none during the pause, 0.18 s more makes 0.48,
  // still playing, and another 0.04 makes 0.52, past the end.
  RunFor(0.3f);
  Clock::SetScale(0);
  RunFor(2);  // two seconds of real time, none of game time
  EXPECT_TRUE(s->isPlaying());
  Clock::SetScale(1);
  RunFor(0.18f);
  EXPECT_TRUE(s->isPlaying());
  RunFor(0.04f);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, AHookPlaysAnAudioSource) {
  ASSERT_TRUE(Load(R"(
    {"name": "Bell", "components": [{"type": "AudioSource", "clip": "Audio/Beep.wav", "playOnActivate": false}]},
    {"name": "Ring", "components": [{"type": "Button", "clicked": [
      {"target": "Bell", "component": "AudioSource", "method": "Play"},
      {"target": "Bell", "component": "AudioSource", "method": "PlayOnce"}]}]})"));
  RunFor(0.1f);
  for (SceneObject* g : TestAccess::LiveObjects(false))
    if (g->name == "Ring") g->Get<Button>()->Click();
  // Both hooks of the one click ran, in the order the scene lists them: Play gives the main clip,
  // PlayOnce the one-shot. Neither cut the other off.
  auto plays = AudioLog::Of("Bell");
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_FALSE(plays[0].oneShot);
  EXPECT_TRUE(plays[1].oneShot);
  EXPECT_TRUE(Source("Bell")->isPlaying());
}

TEST_F(AudioTest, TheListenerFollowsTheCameraThatShowsFromSceneLoadOnEveryFrame) {
  auto near = [](Vec3 a, Vec3 b) { return Distance(a, b) < 1e-4f; };
  ASSERT_TRUE(Load(R"(
    {"name": "Eyes", "position": [1, 2, 3], "rotation": [0, 90, 0], "components": [{"type": "Camera"}]},
    {"name": "Other", "position": [-5, 0, 0], "active": false, "components": [{"type": "Camera"}]})"));
  SceneObject *eyes = nullptr, *other = nullptr;
  // The conditional picks which pointer to fill: the camera named "Eyes" goes to `eyes`, the other
  // to `other`. The `true` takes in the second camera, which is still switched off.
  for (Camera* c : FindAll<Camera>(true)) (c->sceneObject()->name == "Eyes" ? eyes : other) = c->sceneObject();
  ASSERT_TRUE(eyes && other);
  EXPECT_TRUE(near(AudioLog::ListenerPose().position, {1, 2, 3})) << "heard from the new scene's camera before any frame";
  // Forward is +Z, and a turn of 90 degrees about the vertical axis carries it onto the X axis, so
  // the dot product comes to 1 in size.
  EXPECT_NEAR(std::abs(Dot(AudioLog::ListenerPose().rotation * Vec3{0, 0, 1}, {1, 0, 0})), 1, 1e-4f)
      << "facing where the camera faces";

  // Moving the camera does not move the listener by itself; a frame has to run before the pose is
  // read again.
  eyes->transform()->SetPosition({4, 0, 0});
  RunFor(0.02f);
  EXPECT_TRUE(near(AudioLog::ListenerPose().position, {4, 0, 0}));

  eyes->SetActivated(false);
  other->SetActivated(true);
  RunFor(0.02f);
  EXPECT_TRUE(near(AudioLog::ListenerPose().position, {-5, 0, 0})) << "the camera that shows now";
  other->SetActivated(false);
  RunFor(0.02f);
  // With no camera showing, the last pose is kept and not reset to the origin, so world sounds do
  // not jump while cameras are switched.
  EXPECT_TRUE(near(AudioLog::ListenerPose().position, {-5, 0, 0})) << "no camera shows: the listener stays";
}

}  // namespace
