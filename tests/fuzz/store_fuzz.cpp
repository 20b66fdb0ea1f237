// The preference and save-file store. The first byte picks what the rest is:
//  even: a store file as found on disk (damaged, foreign, truncated): reading and writing it
//        must never crash, and a value written must read back;
//  odd:  operations on a fresh store (set, read, remove, restart), each read checked against
//        what was written.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "FuzzDataDir.h"
#include "platform/Log.h"
#include "platform/Stores.h"

namespace {

namespace fs = std::filesystem;
using namespace dh;

// Aborts on a false condition because a fuzzer notices a crash, not a printed message; the text
// goes to stderr first, so the report names the broken rule.
void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "store fuzz: %s\n", what);
    std::abort();
  }
}

// One process runs many inputs in the same folder, so leftovers of the last input must go. The
// stores are closed before their files are deleted.
void FreshFolder() {
  Stores::Close();
  std::error_code ec;
  // The entries go but the folder itself stays, since DataDir creates it only on its first call.
  for (const auto& e : fs::directory_iterator(fuzz::DataDir(), ec)) fs::remove_all(e.path(), ec);
  DataFolder::Set(fuzz::DataDir());
}

void FileImage(const uint8_t* data, size_t size) {
  FreshFolder();
  {
    // The inner block ends the stream's life, so the bytes are written out and the file is closed
    // before the first read below.
    std::ofstream out(Stores::FilePath(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // The results are dropped because a found file may hold anything under these keys. Asking for
  // one key as several types also meets values of the wrong type.
  for (const char* key : {"MusicVolume", "Sensitivity", "coins", "a", ""}) {
    (void)Preferences::GetInt(key, 3);
    (void)Preferences::GetFloat(key, 0.5f);
    (void)Preferences::Has(key);
    (void)SaveFile::LoadInt(key);
    (void)SaveFile::LoadBoolList(key);
    (void)SaveFile::Exists(key);
  }
  Preferences::SetInt("fuzz int", 41);
  SaveFile::Save("fuzz bools", std::vector<bool>{true, false, true});
  Check(Preferences::GetInt("fuzz int") == 41, "an int written to a found file does not read back");
  Check(SaveFile::LoadBoolList("fuzz bools") == std::vector<bool>({true, false, true}),
        "a list written to a found file does not read back");
  Preferences::Remove("MusicVolume");
  Check(!Preferences::Has("MusicVolume"), "a removed preference is still there");
  Stores::Close();
}

// Plays the same operations on the store and on two maps that model it, and compares them at the
// reads. An operation is one byte for its kind, one for its key, then its arguments.
void Operations(const uint8_t* data, size_t size) {
  FreshFolder();
  using Value = std::variant<int32_t, float>;
  // One value per key, whatever its type: after SetInt 5 and then SetFloat 2.0 on k1, GetInt must
  // give its fallback -7 and GetFloat 2.0.
  std::map<std::string, Value> prefs;
  std::map<std::string, std::variant<int32_t, std::vector<bool>>> saves;
  // Reads up to n bytes, high byte first, and stops quietly at the end of the input: with only 01
  // 02 left, take(4) gives 258, and with nothing left it gives 0.
  auto take = [&](size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n && size > 0; ++i, ++data, --size) v = v << 8 | *data;
    return v;
  };
  while (size > 0) {
    uint32_t op = take(1);
    std::string key = "k" + std::to_string(take(1) % 6);
    switch (op % 9) {
      case 0: {
        int32_t v = static_cast<int32_t>(take(4));
        Preferences::SetInt(key, v);
        prefs[key] = v;
        break;
      }
      case 1: {
        uint32_t bits = take(4);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        Preferences::SetFloat(key, f);
        if (std::isfinite(f)) prefs[key] = f;  // not finite: refused, the old value stays
        break;
      }
      case 2: {
        auto it = prefs.find(key);
        int32_t got = Preferences::GetInt(key, -7);
        int32_t want = it != prefs.end() && std::holds_alternative<int32_t>(it->second) ? std::get<int32_t>(it->second) : -7;
        Check(got == want, "GetInt differs from what was written");
        float gotF = Preferences::GetFloat(key, -0.5f);
        float wantF = it != prefs.end() && std::holds_alternative<float>(it->second) ? std::get<float>(it->second) : -0.5f;
        Check(gotF == wantF, "GetFloat differs from what was written");
        Check(Preferences::Has(key) == (it != prefs.end()), "Has differs");
        break;
      }
      case 3:
        Preferences::Remove(key);
        prefs.erase(key);
        break;
      case 4: {
        int32_t v = static_cast<int32_t>(take(2));
        SaveFile::Save(key, v);
        saves[key] = v;
        break;
      }
      case 5: {
        // The length byte is read before the pattern. Past 32 entries the pattern starts over, so
        // element 33 takes bit 1 again.
        uint32_t n = take(1) % 40, bits = take(4);
        std::vector<bool> list(n);
        for (uint32_t i = 0; i < n; ++i) list[i] = (bits >> (i % 32)) & 1;
        SaveFile::Save(key, list);
        saves[key] = list;
        break;
      }
      case 6: {
        auto it = saves.find(key);
        Check(SaveFile::Exists(key) == (it != saves.end()), "Exists differs");
        int32_t want = it != saves.end() && std::holds_alternative<int32_t>(it->second) ? std::get<int32_t>(it->second) : 9;
        Check(SaveFile::LoadInt(key, 9) == want, "LoadInt differs from what was saved");
        // A saved empty list and a missing key both load as an empty list; the Exists check above
        // is what tells them apart.
        std::vector<bool> wantList;
        if (it != saves.end() && std::holds_alternative<std::vector<bool>>(it->second))
          wantList = std::get<std::vector<bool>>(it->second);
        Check(SaveFile::LoadBoolList(key) == wantList, "LoadBoolList differs from what was saved");
        break;
      }
      case 7:
        Stores::Close();  // a restart: everything must come back from the file
        break;
      default:
        (void)Preferences::GetInt("", 0);
        break;
    }
  }
  Stores::Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Returning -1 keeps libFuzzer from adding the input to its corpus. The zero test must stay
  // ahead of the read of data[0] below.
  if (size == 0 || size > 512 * 1024) return -1;
  if (data[0] % 2 == 0) FileImage(data + 1, size - 1);
  else Operations(data + 1, size - 1);
  return 0;
}
