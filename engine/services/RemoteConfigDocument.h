#pragma once
// The remote configuration's documents as text: the answer of a fetch and the copy kept in the
// data folder for a later start. Both come from outside (a server, a file anyone may edit), so
// reading them is bounded: nesting past kMaxJsonDepth is refused before any tree is built, and
// the kept copy is compact and never larger than kMaxKeptBytes.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Json.h"

namespace dh::remoteconfig {

/// The largest configuration document taken, in bytes.
constexpr size_t kMaxDocumentBytes = 1u << 20;
/// The largest kept copy written or read, in bytes: a document and the address it came from.
constexpr size_t kMaxKeptBytes = kMaxDocumentBytes + (64u << 10);

/// A fetched document: it must parse and be an object of keys. False with `why` otherwise.
bool ReadDocument(std::string_view text, JsonValue& document, std::string& why);

/// The kept copy of `document` fetched from `address`, as compact JSON text. False with `why`
/// when it would be larger than kMaxKeptBytes.
bool WriteKeptCopy(const std::string& address, const JsonValue& document, std::string& text, std::string& why);

/// A kept copy read back: its address and document. False with `why` when the text is too large,
/// does not parse, or is not laid out as WriteKeptCopy writes it.
bool ReadKeptCopy(std::string_view text, std::string& address, JsonValue& document, std::string& why);

}  // namespace dh::remoteconfig
