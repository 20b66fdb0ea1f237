// The remote configuration as a server or a damaged data folder could hand it over, with the
// more-games catalogue it carries. Any text must be taken or refused with a reason; a document
// taken must keep (compact, within the limit) and read back the same; its catalogue, and the
// text itself read as a catalogue, must give a list or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "RemoteConfig/MoreGames/Scripts/GameData.h"
#include "RemoteConfig/MoreGames/Scripts/JsonHelper.h"
#include "engine/services/RemoteConfigDocument.h"

namespace {

using namespace dh;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "remote config fuzz: %s\n", what);
    std::abort();
  }
}

void ReadCatalogue(const JsonValue& document) {
  JsonValue text = document.member("JsonText");
  if (text.isString()) (void)JsonHelper::FromJson<GameData>(text.asString());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > remoteconfig::kMaxKeptBytes) return -1;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string address = "https://config.example/remote.json";
  std::string why;

  // As the answer of a fetch.
  JsonValue document;
  if (remoteconfig::ReadDocument(text, document, why)) {
    Check(document.isObject(), "a document taken is not an object");
    ReadCatalogue(document);
    std::string kept;
    if (remoteconfig::WriteKeptCopy(address, document, kept, why)) {
      Check(kept.size() <= remoteconfig::kMaxKeptBytes, "a kept copy is over its limit");
      Check(kept.find('\n') == std::string::npos, "a kept copy is not compact");
      std::string back;
      JsonValue again;
      Check(remoteconfig::ReadKeptCopy(kept, back, again, why), "a kept copy does not read back");
      Check(back == address, "a kept copy reads back another address");
      Check(again.Dump() == document.Dump(), "a kept copy reads back another document");
    }
  } else {
    Check(!why.empty(), "a document refused without a reason");
  }

  // As a kept copy found in the data folder.
  std::string back;
  JsonValue kept;
  if (remoteconfig::ReadKeptCopy(text, back, kept, why)) ReadCatalogue(kept);

  // As the catalogue text itself.
  (void)JsonHelper::FromJson<GameData>(std::string(text));
  return 0;
}
