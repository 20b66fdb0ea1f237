#pragma once
// The remote-configuration service: a document of keys the game reads at start-up (the review
// flag, the more-games catalogue, timings), fetched from the game's configuration server.
//
//   co_await RemoteConfig::InitializeServices();        // true when the service can be used
//   if (!RemoteConfig::IsSignedIn()) co_await RemoteConfig::SignInAnonymously();
//   RemoteConfig::FetchConfigs(RemoteConfig::Attributes().Set("score", 10), {});
//   ... later: RemoteConfig::GetFloat("timeToShowAds", 60)
//
// A fetch sends one HTTP POST to the configuration address with a JSON body
//   {"installationId": "...", "userAttributes": {...}, "appAttributes": {...}}
// and takes the answer, a JSON object of keys, as the current configuration. The last good
// document is kept in the data folder and becomes the current configuration again when the
// service is initialised on a later start (with the same address), so a start without a network
// still reads the last values. With no address set, a fetch completes with nothing and every
// key reads as its default.
//
// Everything here is main-thread only; completions and notifications come at the end of a
// frame, never inside the call that asked.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Routine.h"

namespace dh::RemoteConfig {

/// Named values sent with a fetch (the service may use them for targeting).
struct Attributes {
  using Value = std::variant<int32_t, float, bool, std::string>;
  std::vector<std::pair<std::string, Value>> values;  // in the order set
  Attributes& Set(std::string name, Value value) {
    values.emplace_back(std::move(name), std::move(value));
    return *this;
  }
};

enum class FetchStatus : int32_t {
  Success = 0,        // a new document was fetched and is the current configuration
  Failed = 1,         // no answer, an HTTP error or a document that does not parse: nothing changed
  NotConfigured = 2,  // no configuration address is set: nothing fetched
};
enum class ConfigOrigin : int32_t {
  Default = 0,  // nothing held: every key reads as its default
  Cached = 1,   // the document kept from an earlier run
  Remote = 2,   // a document fetched in this run
};

/// What a completed fetch came to.
struct FetchResponse {
  FetchStatus status = FetchStatus::NotConfigured;
  ConfigOrigin origin = ConfigOrigin::Default;  // where the current configuration now comes from
  std::string detail;                           // for the log: the reason of a failure
};

/// Initialises the service (reads the kept document). Completes with false when the service
/// cannot be used (a configuration address that is not http or https).
AsyncOp<bool> InitializeServices();
/// True once SignInAnonymously has completed in this run.
bool IsSignedIn();
/// Signs in with this installation's id (made and kept in the preference store on first use).
AsyncOp<bool> SignInAnonymously();
/// This installation's id ("" before the first sign-in on this machine).
std::string InstallationId();

/// Requests a fetch; not awaited: the fetch-completed listeners hear of its end.
void FetchConfigs(const Attributes& userAttributes, const Attributes& appAttributes);

using ListenerId = uint64_t;
/// Calls `listener` at the end of every completed fetch, whoever asked for it.
ListenerId AddFetchCompletedListener(std::function<void(const FetchResponse&)> listener);
void RemoveFetchCompletedListener(ListenerId id);

/// Typed reads of the current configuration: the key's value, or `defaultValue` when the key is
/// absent or holds another kind of value (the latter logged).
bool GetBool(const std::string& key, bool defaultValue = false);
float GetFloat(const std::string& key, float defaultValue = 0);
std::string GetString(const std::string& key, const std::string& defaultValue = "");
bool HasKey(const std::string& key);
ConfigOrigin CurrentOrigin();

}  // namespace dh::RemoteConfig
