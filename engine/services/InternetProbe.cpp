// The internet-availability probe (see platform/Probe.h).
//
// One service exists per process; EngineServices attaches it to the running engine. Probe()
// checks the address on the main thread and hands the request to the worker thread, which runs
// every request at once on one curl multi handle and sleeps in curl_multi_poll until the network
// or a new request wakes it. Finished requests wait in a list until the engine's EndFrame, where
// their callbacks run on the main thread.
#include "engine/services/InternetProbe.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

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

struct Request {
  uint64_t id = 0;
  std::string url;
  long timeoutMs = 0;
  bool loopback = false;
};

struct Answer {
  uint64_t id = 0;
  ProbeResult result = ProbeResult::Unreachable;
  std::string detail;  // for the log: the HTTP status or curl's reason
};

class ProbeService final : public EngineSystem {
 public:
  Engine* engine = nullptr;
  Internet::ProbeCounters counters;
  uint64_t nextId = 1;
  // Main thread only.
  std::unordered_map<uint64_t, std::function<void(ProbeResult)>> callbacks;
  std::unordered_map<uint64_t, std::string> urls;

  // Shared with the worker, under `mutex`.
  std::mutex mutex;
  std::condition_variable answered;
  std::vector<Request> incoming;
  std::vector<Answer> finished;
  bool stop = false;

  CURLM* multi = nullptr;
  std::thread worker;

  void Start() {
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    counters = {};
    stop = false;
    multi = curl_multi_init();
    worker = std::thread([this] { Run(); });
  }

  void Shutdown() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    if (multi) curl_multi_wakeup(multi);
    if (worker.joinable()) worker.join();
    if (multi) curl_multi_cleanup(multi);
    multi = nullptr;
    if (!callbacks.empty())
      Log::Info("internet probe: " + std::to_string(callbacks.size()) + " probe(s) still out dropped as the engine ends");
    callbacks.clear();
    urls.clear();
    incoming.clear();
    finished.clear();
  }

  void Hand(Request request) {
    {
      std::lock_guard lock(mutex);
      incoming.push_back(std::move(request));
    }
    curl_multi_wakeup(multi);
  }

  void Finish(Answer answer) {
    {
      std::lock_guard lock(mutex);
      finished.push_back(std::move(answer));
    }
    answered.notify_all();
  }

  void EndFrame() override {
    std::vector<Answer> due;
    {
      std::lock_guard lock(mutex);
      due.swap(finished);
    }
    for (Answer& a : due) {
      auto it = callbacks.find(a.id);
      if (it == callbacks.end()) continue;
      auto cb = std::move(it->second);
      callbacks.erase(it);
      std::string url = std::move(urls[a.id]);
      urls.erase(a.id);
      ++counters.answered;
      Log::Info("internet probe of " + url + ": " + Internet::ToString(a.result) + " (" + a.detail + ")");
      if (cb) cb(a.result);
    }
  }

  // ---- the worker thread ----

  struct Transfer {
    uint64_t id = 0;
    bool loopback = false;
  };

  static size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

  void Begin(const Request& r, std::unordered_map<CURL*, Transfer>& transfers) {
    CURL* easy = curl_easy_init();
    if (!easy) {
      Finish({r.id, ProbeResult::Unreachable, "no curl handle"});
      return;
    }
    curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);  // HEAD: the status is all the probe needs
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, r.timeoutMs);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, r.timeoutMs);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);  // each probe asks the network anew
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "DreadHouse-probe/1");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &ProbeService::Discard);
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
      curl_easy_cleanup(easy);
      Finish({r.id, ProbeResult::Unreachable, "the request could not be started"});
      return;
    }
    transfers[easy] = {r.id, r.loopback};
  }

  void Done(CURL* easy, CURLcode code, std::unordered_map<CURL*, Transfer>& transfers) {
    Transfer t = transfers[easy];
    transfers.erase(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);

    probe::Outcome o;
    o.httpAnswer = code == CURLE_OK && status > 0;
    o.httpStatus = status;
    o.loopbackTarget = t.loopback;
    o.adapterUp = o.httpAnswer || t.loopback || AnyAdapterUp();
    std::string detail = o.httpAnswer ? "HTTP " + std::to_string(status) : std::string(curl_easy_strerror(code));
    if (!o.httpAnswer && !o.adapterUp) detail += ", no network interface up";
    Finish({t.id, probe::Classify(o), detail});
  }

  void Run() {
    std::unordered_map<CURL*, Transfer> transfers;
    for (;;) {
      std::vector<Request> take;
      {
        std::lock_guard lock(mutex);
        if (stop) break;
        take.swap(incoming);
      }
      for (const Request& r : take) Begin(r, transfers);
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left))
        if (msg->msg == CURLMSG_DONE) Done(msg->easy_handle, msg->data.result, transfers);
      // Sleeps until the network has something, a request comes in or the service stops.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [easy, t] : transfers) {
      curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
    }
  }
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
  if (s.engine) DetachService(*s.engine);
  s.engine = &engine;
  s.Start();
  engine.AddSystem(&s);
}

void DetachService(Engine& engine) {
  ProbeService& s = Service();
  if (s.engine != &engine) return;
  engine.RemoveSystem(&s);
  s.Shutdown();
  s.engine = nullptr;
}

bool WaitForAnswers(double limitSeconds) {
  ProbeService& s = Service();
  std::unique_lock lock(s.mutex);
  return s.answered.wait_for(lock, std::chrono::duration<double>(limitSeconds),
                             [&] { return s.finished.size() >= s.callbacks.size(); });
}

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
  ++s.counters.requested;
  uint64_t id = s.nextId++;
  const ProbeSettings& settings = Settings();
  s.callbacks[id] = std::move(onAnswer);
  s.urls[id] = settings.url;
  bool loopback = false;
  std::string why;
  if (!probe::CheckProbeAddress(settings.url, loopback, why)) {
    Log::Error("internet probe: the probe address '" + settings.url + "' cannot be used (" + why + "); answered as unreachable");
    s.Finish({id, ProbeResult::Unreachable, why});
    return;
  }
  s.Hand({id, settings.url, std::max(1L, std::lround(settings.timeoutSeconds * 1000.0)), loopback});
}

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
  if (!probe::CheckProbeAddress(checked.url, loopback, why))
    Log::Error("internet probe: the probe address '" + checked.url + "' cannot be used (" + why +
               "); every probe will answer unreachable");
  Settings() = checked;
}

ProbeCounters GetProbeCounters() { return Service().counters; }

}  // namespace Internet
}  // namespace dh
