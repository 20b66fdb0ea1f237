// Reading and writing the remote configuration's documents (see RemoteConfigDocument.h).
#include "engine/services/RemoteConfigDocument.h"

#include <utility>

namespace dh::remoteconfig {

// Converts between text and configuration documents, checking sizes before parsing on the way in
// and after serialising on the way out. WriteKeptCopy wraps a document and its address in one
// object, which ReadKeptCopy takes apart again. Results are assigned only on success, so after a
// failure the caller's document, address or text is unchanged and `why` holds the reason.
bool ReadDocument(std::string_view text, JsonValue& document, std::string& why) {
  if (text.size() > kMaxDocumentBytes) {
    why = "the document is " + std::to_string(text.size()) + " bytes, more than " + std::to_string(kMaxDocumentBytes);
    return false;
  }
  std::string error;
  JsonValue doc = JsonValue::Parse(text, &error);
  if (!doc.valid()) {
    why = "the document does not parse: " + error;
    return false;
  }
  if (!doc.isObject()) {
    why = std::string("the document is ") + doc.kindName() + ", not an object of keys";
    return false;
  }
  document = std::move(doc);
  return true;
}

bool WriteKeptCopy(const std::string& address, const JsonValue& document, std::string& text, std::string& why) {
  JsonValue kept = JsonValue::Object();
  kept.Set("address", JsonValue::Of(address));
  kept.Set("document", document);
  std::string out = kept.Dump();
  // Measured after serialising because the text can grow: 1e5 comes back as 100000.0. The limit is
  // 1048576 + 65536 = 1114112 bytes.
  if (out.size() > kMaxKeptBytes) {
    why = "its copy would take " + std::to_string(out.size()) + " bytes, more than " + std::to_string(kMaxKeptBytes);
    return false;
  }
  text = std::move(out);
  return true;
}

bool ReadKeptCopy(std::string_view text, std::string& address, JsonValue& document, std::string& why) {
  if (text.size() > kMaxKeptBytes) {
    why = "it is " + std::to_string(text.size()) + " bytes, more than " + std::to_string(kMaxKeptBytes);
    return false;
  }
  std::string error;
  JsonValue kept = JsonValue::Parse(text, &error);
  if (!kept.valid()) {
    why = error;
    return false;
  }
  // member() yields null for a missing name or a top level that is not an object, so this one test
  // covers those cases as well.
  if (!kept.member("document").isObject() || !kept.member("address").isString()) {
    why = "not the expected layout";
    return false;
  }
  address = kept.member("address").asString();
  document = kept.member("document");
  return true;
}

}  // namespace dh::remoteconfig
