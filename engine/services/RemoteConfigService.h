#pragma once
// The remote-configuration service (platform/RemoteConfig.h) as an engine system: fetches go
// through the engine's HTTP client; initialisation, sign-in and fetch completions are handed to
// the game at the end of a frame, on the main thread.
#include <string>

#include "engine/core/Engine.h"
#include "engine/services/RemoteConfigDocument.h"
#include "platform/RemoteConfig.h"

namespace dh::remoteconfig {

struct Settings {
  std::string url;            // http or https; empty: no remote configuration (every key its default)
  float timeoutSeconds = 10;  // wall-clock s for one fetch [Limit: > 0, at most 120]
};
/// The settings in force; they belong to the process (the command line's --remote-config).
Settings GetSettings();
/// New settings for the next initialisation and fetches. A timeout out of range is logged and
/// the default used; an address that is not http(s) is logged (initialising then fails).
void Configure(const Settings& settings);

/// The file, in the data folder, that keeps the last good document. One that cannot be used
/// (damaged, too large, too deep) is renamed once to "<file>.corrupt-<time>" and the defaults
/// stay in force.
std::string CacheFilePath();

/// Puts the service into `engine`'s loop with a fresh state (not initialised, not signed in,
/// nothing held) / takes it out (fetches still out are dropped).
void AttachService(Engine& engine);
void DetachService(Engine& engine);

struct Counters {
  int fetchesRequested = 0;
  int fetchesCompleted = 0;
};
Counters GetCounters();
/// Fetch-completed listeners registered now.
int ListenerCount();

}  // namespace dh::remoteconfig
