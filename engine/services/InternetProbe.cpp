// The internet-availability probe (see platform/Probe.h).
//
// One service exists per process; EngineServices attaches it to the running engine. Probe()
// checks the address on the main thread and sends one HEAD request through the engine's HTTP
// client (engine/services/HttpClient.h), whose worker thread runs it; whether an adapter is up
// is looked up there too. The answer comes at the end of a frame, on the main thread.
#include "engine/services/InternetProbe.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/services/HttpClient.h"
#include "platform/Log.h"

namespace dh {
namespace {

using Internet::ProbeResult;

constexpr float kMaxTimeoutSeconds = 60;

/// True when a network interface other than loopback is up, running and has an address.
bool AnyAdapterUp() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return true;  // cannot tell: do not claim the adapter is off
  bool up = false;
  for (ifaddrs* i = list; i && !up; i = i->ifa_next) {
    if (!i->ifa_addr) continue;
    int family = i->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    unsigned flags = i->ifa_flags;
    up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return up;
}

bool IsLoopbackHost(std::string host) {
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  if (host == "localhost" || (host.size() > 10 && host.ends_with(".localhost"))) return true;
  if (host == "[::1]") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  return false;
}

class ProbeService final {
 public:
  Engine* engine = nullptr;
  uint64_t generation = 0;  // grows with every attach: answers for an earlier engine are dropped
  Internet::ProbeCounters counters;
  bool offline = false;   // the latest answer was not working
  bool offNoted = false;  // the log has said the probe is off
  bool replaying = false;  // answers come from a recording (probe::Answer), not the network
  std::map<int, std::function<void(Internet::ProbeResult)>> waiting;  // replaying: by number
  std::function<void(int, Internet::ProbeResult)> observer;

  // The answer to the probe numbered `number`, whoever found it: the network or a recording.
  void Deliver(int number, Internet::ProbeResult result, const std::function<void(Internet::ProbeResult)>& cb) {
    ++counters.answered;
    offline = result != Internet::ProbeResult::Working;
    if (observer) observer(number, result);
    if (cb) cb(result);
  }
};

/// What the worker found out besides the HTTP answer (looked up there, off the main thread).
struct AdapterCheck {
  bool adapterUp = true;
};

ProbeService& Service() {
  static ProbeService service;
  return service;
}

Internet::ProbeSettings& Settings() {
  static Internet::ProbeSettings settings;
  return settings;
}

}  // namespace

namespace probe {

ProbeResult Classify(const Outcome& o) {
  if (o.httpAnswer) return o.httpStatus < 400 ? ProbeResult::Working : ProbeResult::Unreachable;
  if (!o.loopbackTarget && !o.adapterUp) return ProbeResult::AdapterDisabled;
  return ProbeResult::Unreachable;
}

bool CheckProbeAddress(const std::string& url, bool& loopback, std::string& why) {
  loopback = false;
  CURLU* u = curl_url();
  if (!u) {
    why = "out of memory";
    return false;
  }
  bool ok = false;
  char* scheme = nullptr;
  char* host = nullptr;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    why = "not an address";
  } else if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK ||
             (std::string(scheme) != "http" && std::string(scheme) != "https")) {
    why = "only http and https addresses are probed";
  } else if (curl_url_get(u, CURLUPART_HOST, &host, 0) != CURLUE_OK || !*host) {
    why = "the address has no host";
  } else {
    loopback = IsLoopbackHost(host);
    ok = true;
  }
  curl_free(scheme);
  curl_free(host);
  curl_url_cleanup(u);
  return ok;
}

void AttachService(Engine& engine) {
  ProbeService& s = Service();
  s.engine = &engine;
  ++s.generation;
  s.counters = {};
  s.offline = false;
  s.offNoted = false;
  s.replaying = false;
  s.waiting.clear();
}

void DetachService(Engine& engine) {
  ProbeService& s = Service();
  if (s.engine != &engine) return;
  s.engine = nullptr;
  ++s.generation;
  s.replaying = false;
  s.waiting.clear();
}

void ReplayAnswers() { Service().replaying = true; }

void Answer(int number, ProbeResult result) {
  ProbeService& s = Service();
  auto it = s.waiting.find(number);
  if (!s.replaying || it == s.waiting.end()) {
    Log::Error("internet probe: a recorded answer for probe " + std::to_string(number) + ", which is not out; ignored");
    return;
  }
  auto cb = std::move(it->second);
  s.waiting.erase(it);
  Log::Info("internet probe " + std::to_string(number) + ": " + Internet::ToString(result) + " (recorded)");
  s.Deliver(number, result, cb);
}

void SetAnswerObserver(std::function<void(int, ProbeResult)> observer) { Service().observer = std::move(observer); }

bool WaitForAnswers(double limitSeconds) { return http::WaitForIdle(limitSeconds); }

}  // namespace probe

namespace Internet {

const char* ToString(ProbeResult result) {
  switch (result) {
    case ProbeResult::Working: return "working";
    case ProbeResult::AdapterDisabled: return "adapter disabled";
    case ProbeResult::Unreachable: return "unreachable";
  }
  return "unknown";
}

void Probe(std::function<void(ProbeResult)> onAnswer) {
  ProbeService& s = Service();
  if (!s.engine) {
    Log::Error("internet probe requested with no probe service running; dropped");
    return;
  }
  const int number = ++s.counters.requested;
  if (s.replaying) {  // the recording's answer comes at its frame
    s.waiting[number] = std::move(onAnswer);
    return;
  }
  const ProbeSettings settings = Settings();
  if (settings.off) {  // no answer: the connection stays as it was taken
    if (!s.offNoted) Log::Info("internet probe: off; no address is asked and the connection is taken as working");
    s.offNoted = true;
    return;
  }
  bool loopback = false;
  std::string why;
  bool usable = probe::CheckProbeAddress(settings.url, loopback, why);
  if (!usable)
    Log::Error("internet probe: the probe address '" + settings.url + "' cannot be used (" + why + "); answered as unreachable");

  http::Request request;
  request.url = usable ? settings.url : std::string();  // an unusable address is answered without a request
  request.headOnly = true;  // the status is all the probe needs: no body is read, however long
                            // the one the server announces
  request.maxRedirects = 0;                             // a redirect is an answer too
  request.freshConnection = true;                       // each probe asks the network anew
  request.timeoutSeconds = std::max(0.001, double(settings.timeoutSeconds));
  request.headers = {"User-Agent: DreadHouse-probe/1"};
  auto adapter = std::make_shared<AdapterCheck>();
  uint64_t generation = s.generation;
  http::Send(
      std::move(request),
      [&s, generation, number, adapter, loopback, usable, url = settings.url, why, cb = std::move(onAnswer)](http::Response r) {
        if (s.generation != generation) return;  // the engine that asked is gone
        ProbeResult result = ProbeResult::Unreachable;
        std::string detail = why;
        if (usable) {
          probe::Outcome o;
          o.httpAnswer = r.answered && r.status > 0;
          o.httpStatus = r.status;
          o.loopbackTarget = loopback;
          o.adapterUp = adapter->adapterUp;
          result = probe::Classify(o);
          detail = o.httpAnswer ? "HTTP " + std::to_string(r.status) : r.error;
          if (!o.httpAnswer && !o.adapterUp) detail += ", no network interface up";
        }
        Log::Info("internet probe of " + url + ": " + Internet::ToString(result) + " (" + detail + ")");
        s.Deliver(number, result, cb);
      },
      [adapter, loopback, usable](http::Response& r) {
        // Only a failure without an HTTP answer asks whether any adapter is up.
        if (usable && !(r.answered && r.status > 0) && !loopback) adapter->adapterUp = AnyAdapterUp();
      });
}

bool Offline() { return Service().offline; }

ProbeSettings GetProbeSettings() { return Settings(); }

void ConfigureProbe(const ProbeSettings& settings) {
  ProbeSettings checked = settings;
  if (!std::isfinite(settings.timeoutSeconds) || settings.timeoutSeconds <= 0 || settings.timeoutSeconds > kMaxTimeoutSeconds) {
    checked.timeoutSeconds = ProbeSettings{}.timeoutSeconds;
    Log::Error("internet probe: a timeout of " + std::to_string(settings.timeoutSeconds) + " s is not in (0, " +
               std::to_string(static_cast<int>(kMaxTimeoutSeconds)) + "]; " + std::to_string(checked.timeoutSeconds) +
               " s is used");
  }
  bool loopback = false;
  std::string why;
  if (!checked.off && !probe::CheckProbeAddress(checked.url, loopback, why))
    Log::Error("internet probe: the probe address '" + checked.url + "' cannot be used (" + why +
               "); every probe will answer unreachable");
  Settings() = checked;
}

ProbeCounters GetProbeCounters() { return Service().counters; }

}  // namespace Internet
}  // namespace dh
