// Audio clips: the headers of WAV, Ogg (Vorbis, Opus) and FLAC files, for the clip's length.
// The samples are left to the sound device; headless, the length is all a play needs.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "platform/Audio.h"
#include "platform/Log.h"

namespace dh {

namespace {

struct Header {
  int64_t frames = 0;
  int32_t rate = 0;
  int32_t channels = 0;
};

uint32_t U16(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t U32(const unsigned char* p) { return U16(p) | U16(p + 2) << 16; }
uint64_t U64(const unsigned char* p) { return uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32; }

// Reads `n` bytes at `offset`; fewer at the end of the file.
std::vector<unsigned char> ReadAt(std::ifstream& in, uint64_t offset, size_t n) {
  std::vector<unsigned char> buf(n);
  in.clear();
  in.seekg(std::streamoff(offset));
  in.read(reinterpret_cast<char*>(buf.data()), std::streamsize(n));
  buf.resize(size_t(in.gcount()));
  return buf;
}

// RIFF/WAVE: the "fmt " chunk gives the layout, "data" the size of the samples ("fact" the
// frame count of compressed formats).
bool ReadWav(std::ifstream& in, uint64_t fileSize, Header& h, std::string& why) {
  uint64_t pos = 12;
  bool haveFmt = false;
  uint32_t format = 0, blockAlign = 0, byteRate = 0;
  int64_t factFrames = -1;
  while (pos + 8 <= fileSize) {
    auto ch = ReadAt(in, pos, 8);
    if (ch.size() < 8) break;
    uint64_t size = U32(ch.data() + 4);
    uint64_t body = pos + 8;
    if (!std::memcmp(ch.data(), "fmt ", 4)) {
      auto f = ReadAt(in, body, 16);
      if (size < 16 || f.size() < 16) return why = "its fmt chunk is too short", false;
      format = U16(f.data());
      h.channels = int32_t(U16(f.data() + 2));
      h.rate = int32_t(U32(f.data() + 4));
      byteRate = U32(f.data() + 8);
      blockAlign = U16(f.data() + 12);
      if (h.channels < 1 || h.rate < 1) return why = "its fmt chunk gives no channels or no sample rate", false;
      haveFmt = true;
    } else if (!std::memcmp(ch.data(), "fact", 4) && size >= 4) {
      auto f = ReadAt(in, body, 4);
      if (f.size() == 4) factFrames = U32(f.data());
    } else if (!std::memcmp(ch.data(), "data", 4)) {
      if (!haveFmt) return why = "its data chunk comes before the fmt chunk", false;
      if (size == 0xffffffffu || body + size > fileSize) size = fileSize - body;  // streamed or cut short
      bool pcm = format == 1 || format == 3 || format == 0xfffe;
      if (pcm && blockAlign > 0) h.frames = int64_t(size / blockAlign);
      else if (factFrames >= 0) h.frames = factFrames;
      else if (byteRate > 0) h.frames = int64_t(double(size) / byteRate * h.rate);
      else return why = "its format gives no way to count the samples", false;
      return true;
    }
    pos = body + size + (size & 1);  // chunks are padded to even sizes
  }
  return why = haveFmt ? "it has no data chunk" : "it has no fmt chunk", false;
}

// Ogg: the first packet names the codec (Vorbis or Opus) and its rate; the granule position of
// the stream's last page counts the samples.
bool ReadOgg(std::ifstream& in, uint64_t fileSize, Header& h, std::string& why) {
  auto head = ReadAt(in, 0, 27 + 255 + 64);
  if (head.size() < 28) return why = "its first page is cut short", false;
  uint32_t serial = U32(head.data() + 14);
  size_t segs = head[26];
  size_t packet = 27 + segs;
  if (head.size() < packet + 19) return why = "its first page is cut short", false;
  const unsigned char* p = head.data() + packet;
  int64_t preSkip = 0;
  if (p[0] == 1 && !std::memcmp(p + 1, "vorbis", 6)) {
    h.channels = p[11];
    h.rate = int32_t(U32(p + 12));
  } else if (!std::memcmp(p, "OpusHead", 8)) {
    h.channels = p[9];
    preSkip = U16(p + 10);
    h.rate = 48000;  // Opus always decodes at 48 kHz
  } else {
    return why = "its stream is neither Vorbis nor Opus", false;
  }
  if (h.channels < 1 || h.rate < 1) return why = "its stream header gives no channels or no sample rate", false;
  // The last page of the stream sits near the end of the file.
  constexpr size_t kTail = 64 * 1024;
  uint64_t from = fileSize > kTail ? fileSize - kTail : 0;
  auto tail = ReadAt(in, from, size_t(fileSize - from));
  for (size_t i = tail.size() >= 27 ? tail.size() - 27 + 1 : 0; i-- > 0;) {
    const unsigned char* q = tail.data() + i;
    if (std::memcmp(q, "OggS", 4) || q[4] != 0 || U32(q + 14) != serial) continue;
    uint64_t granule = U64(q + 6);
    if (granule == ~uint64_t(0)) continue;  // a page on which no packet ends
    h.frames = std::max<int64_t>(0, int64_t(granule) - preSkip);
    return true;
  }
  return why = "no page of its stream gives a sample count", false;
}

// FLAC: STREAMINFO, the first metadata block, holds the rate, channels and total samples.
bool ReadFlac(std::ifstream& in, Header& h, std::string& why) {
  auto b = ReadAt(in, 4, 4 + 34);
  if (b.size() < 38 || (b[0] & 0x7f) != 0) return why = "its first metadata block is not STREAMINFO", false;
  const unsigned char* s = b.data() + 4;
  h.rate = int32_t(uint32_t(s[10]) << 12 | uint32_t(s[11]) << 4 | uint32_t(s[12]) >> 4);
  h.channels = int32_t(((s[12] >> 1) & 7) + 1);
  h.frames = int64_t(uint64_t(s[13] & 0x0f) << 32 | uint64_t(s[14]) << 24 | uint64_t(s[15]) << 16 |
                     uint64_t(s[16]) << 8 | uint64_t(s[17]));
  if (h.rate < 1) return why = "its STREAMINFO gives no sample rate", false;
  return true;
}

std::shared_ptr<AudioClip> LoadClip(const std::string& fullPath) {
  auto clip = std::make_shared<AudioClip>();
  std::ifstream in(fullPath, std::ios::binary | std::ios::ate);
  if (!in) {
    Log::Error("audio clip '" + fullPath + "': cannot open the file");
    return clip;
  }
  uint64_t size = uint64_t(in.tellg());
  auto magic = ReadAt(in, 0, 12);
  Header h;
  std::string why;
  bool ok = false;
  if (magic.size() >= 12 && !std::memcmp(magic.data(), "RIFF", 4) && !std::memcmp(magic.data() + 8, "WAVE", 4))
    ok = ReadWav(in, size, h, why);
  else if (magic.size() >= 4 && !std::memcmp(magic.data(), "OggS", 4))
    ok = ReadOgg(in, size, h, why);
  else if (magic.size() >= 4 && !std::memcmp(magic.data(), "fLaC", 4))
    ok = ReadFlac(in, h, why);
  else
    why = "it is not a WAV, Ogg or FLAC file";
  if (!ok) {
    Log::Error("audio clip '" + fullPath + "': " + why + "; it loads as a clip of no length");
    return clip;
  }
  clip->frequency = h.rate;
  clip->channels = h.channels;
  clip->samples = h.frames;
  clip->length = float(double(h.frames) / h.rate);
  return clip;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, float lengthSeconds) {
  auto c = std::make_shared<AudioClip>();
  c->name = std::move(name);
  c->length = lengthSeconds > 0 ? lengthSeconds : 0;
  c->frequency = 44100;
  c->channels = 1;
  c->samples = int64_t(double(c->length) * c->frequency);
  return c;
}

void RegisterAudioClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  Registry::RegisterAsset<AudioClip>(LoadClip);
  Registry::Register<AudioSource>("AudioSource");
}

}  // namespace dh
