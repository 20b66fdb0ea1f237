#pragma once
// Files in the game's persistent data folder (DataFolder::Path(), platform/Stores.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dh::Files {

/// The persistent data folder (the same folder the stores live in), without a trailing '/'.
std::string PersistentDataPath();
/// True when `path` names an existing regular file.
bool Exists(const std::string& path);
/// The bytes of the file at `path`; none (with the reason in `why`) when it cannot be read or
/// is larger than kMaxReadBytes.
constexpr size_t kMaxReadBytes = 64u << 20;
std::optional<std::vector<uint8_t>> ReadAllBytes(const std::string& path, std::string* why = nullptr);
/// Replaces the file at `path` by `bytes` all at once: a temporary file beside it is written,
/// flushed to the disk and renamed over it, so a reader sees the old file or the new one, never
/// half of one. False (after a log line naming the file and the reason) when it cannot.
bool WriteAllBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteAllText(const std::string& path, const std::string& text);

}  // namespace dh::Files
