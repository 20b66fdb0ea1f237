// The engine's HTTP client (see HttpClient.h).
//
// One client exists per process; EngineServices attaches it to the running engine. Send() checks
// the address on the main thread and hands the request to the worker thread, which runs every
// request at once on one curl multi handle and sleeps in curl_multi_poll until the network or a
// new request wakes it. Finished requests wait in a list until the engine's EndFrame, where
// their callbacks run on the main thread.
#include "engine/services/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/Log.h"

namespace dh {
namespace {

using http::Request;
using http::Response;

// Send replaces a longer limit with the request's default; it does not cut it to this value.
constexpr double kMaxTimeoutSeconds = 120;

// A request on its way from the main thread to the worker; `after` is run on the worker once the
// transfer has ended.
struct Job {
  uint64_t id = 0;
  Request request;
  http::AfterTransfer after;
};

struct Finished {
  uint64_t id = 0;
  Response response;
};

/// What the worker keeps of a running transfer.
struct Transfer {
  uint64_t id = 0;
  Request request;
  http::AfterTransfer after;
  Response response;
  // Set by Collect, so that Ended can tell a body over the limit from other write errors.
  bool overLimit = false;
  // curl uses this list without copying it, so it is freed only after the easy handle is gone.
  curl_slist* headers = nullptr;
};

// `engine`, `nextId` and `callbacks` belong to the main thread. While the worker runs, `multi`
// belongs to it, and other threads may only call curl_multi_wakeup on it.
class HttpClient final : public EngineSystem {
 public:
  Engine* engine = nullptr;
  uint64_t nextId = 1;
  std::unordered_map<uint64_t, std::function<void(Response)>> callbacks;  // main thread only

  std::mutex mutex;  // guards the three below
  std::condition_variable changed;
  std::vector<Job> incoming;
  std::vector<Finished> finished;
  bool stop = false;

  CURLM* multi = nullptr;
  std::thread worker;

  void Start() {
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // Still true from an earlier Shutdown, which would end the new worker at once. No lock is
    // needed, as no worker runs yet.
    stop = false;
    multi = curl_multi_init();
    worker = std::thread([this] { Run(); });
  }

  // The client lives for the process: one left running when the process ends without taking
  // the engine down (exit() from a library) stops its worker rather than dropping a running
  // thread, which would end the process with std::terminate.
  ~HttpClient() override {
    if (worker.joinable()) Shutdown();
  }

  void Shutdown() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    // Cuts the worker's poll short, so the join need not wait out its timeout.
    if (multi) curl_multi_wakeup(multi);
    if (worker.joinable()) worker.join();
    // Only after the join, because Run uses the handle until its last step.
    if (multi) curl_multi_cleanup(multi);
    multi = nullptr;
    if (!callbacks.empty())
      Log::Info("http: " + std::to_string(callbacks.size()) + " request(s) still out dropped as the engine ends");
    // Their callbacks are never called. With the worker joined, the lists can be cleared without
    // the lock.
    callbacks.clear();
    incoming.clear();
    finished.clear();
  }

  void Hand(Job job) {
    {
      std::lock_guard lock(mutex);
      incoming.push_back(std::move(job));
    }
    // A wakeup sent while the worker is not yet polling makes its next poll return at once, so a
    // job handed over in between is not left waiting.
    curl_multi_wakeup(multi);
  }

  // Called by the worker through Done, and by Send on the main thread for an address it turns
  // down.
  void Finish(uint64_t id, Response response) {
    {
      std::lock_guard lock(mutex);
      finished.push_back({id, std::move(response)});
    }
    changed.notify_all();
  }

  void EndFrame() override {
    std::vector<Finished> due;
    {
      std::lock_guard lock(mutex);
      // Taken out under the lock and called without it: a callback may call Send, which locks the
      // same mutex.
      due.swap(finished);
    }
    for (Finished& f : due) {
      auto it = callbacks.find(f.id);
      if (it == callbacks.end()) continue;
      // Moved out and erased before the call, because a Send inside the callback inserts into this
      // map and could invalidate the iterator.
      auto cb = std::move(it->second);
      callbacks.erase(it);
      if (cb) cb(std::move(f.response));
    }
  }

  // ---- the worker thread ----

  static size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // Needed besides curl's own size limit, which cannot act up front on a length the server does
    // not announce. With a limit of 1000 and 900 bytes held, a piece of 100 still fits and one of
    // 101 ends the transfer.
    if (t->response.body.size() + n > t->request.maxBodyBytes) {
      t->overLimit = true;
      return 0;  // ends the transfer (CURLE_WRITE_ERROR)
    }
    t->response.body.append(data, n);
    return n;
  }

  // Runs on the worker. A request that cannot start goes straight to Done, so it is answered like
  // any other.
  void Begin(Job job, std::unordered_map<CURL*, std::unique_ptr<Transfer>>& transfers) {
    auto t = std::make_unique<Transfer>();
    t->id = job.id;
    t->request = std::move(job.request);
    t->after = std::move(job.after);
    CURL* easy = curl_easy_init();
    if (!easy) {
      t->response.error = "no curl handle";
      Done(*t);
      return;
    }
    const Request& r = t->request;
    // At least 1 ms, because curl takes 0 as no time limit: 2.5 s gives 2500, while 0.0002 s would
    // round to 0.
    long timeoutMs = std::max(1L, std::lround(r.timeoutSeconds * 1000.0));
    curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Holds redirects to the same two schemes, so a server cannot send the client on to another
    // kind of address.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, r.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, r.maxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // A HEAD answer carries no body: the length it announces is the resource's, never read,
    // so the body limit is not held against it.
    if (r.headOnly) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    else curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxBodyBytes));
    // Opens a new connection, closes it afterwards and looks the host up again, so nothing kept
    // from earlier requests takes part in the answer.
    if (r.freshConnection) {
      curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
      curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
      curl_easy_setopt(easy, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
    }
    // Keeps curl from using signals for its timeouts, which does not go with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "DreadHouse/1");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpClient::Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    for (const std::string& h : r.headers) t->headers = curl_slist_append(t->headers, h.c_str());
    if (t->headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
    if (r.method == "POST") {
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      // The explicit size lets a body hold zero bytes.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
      // curl keeps this pointer and does not copy the body, so it must point into the Transfer,
      // which stays in place until the handle is cleaned up.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->request.body.data());
    }
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
      curl_easy_cleanup(easy);
      t->response.error = "the request could not be started";
      Done(*t);
      return;
    }
    // Moves only the ownership; the Transfer keeps its address, which curl already holds as write
    // data.
    transfers[easy] = std::move(t);
  }

  void Done(Transfer& t) {
    // Runs on the worker before the response is moved away. Slow work here holds up every other
    // transfer, but not the frame.
    if (t.after) t.after(t.response);
    curl_slist_free_all(t.headers);
    t.headers = nullptr;
    Finish(t.id, std::move(t.response));
  }

  void Ended(CURL* easy, CURLcode code, std::unordered_map<CURL*, std::unique_ptr<Transfer>>& transfers) {
    auto it = transfers.find(easy);
    if (it == transfers.end()) return;
    std::unique_ptr<Transfer> t = std::move(it->second);
    transfers.erase(it);
    long status = 0;
    // Must be read while the handle still exists; the handle then leaves the multi handle before
    // it is cleaned up.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);

    Response& r = t->response;
    r.status = status;
    // Tested first, since a transfer stopped by Collect also carries an error code and would get
    // curl's general write message.
    if (t->overLimit || code == CURLE_FILESIZE_EXCEEDED) {
      r.error = "the body is over " + std::to_string(t->request.maxBodyBytes) + " bytes";
      r.body.clear();
    } else if (code != CURLE_OK) {
      r.error = curl_easy_strerror(code);
      r.body.clear();
    } else {
      // Set for any HTTP reply, including a 404, whose body is kept beside the error text "HTTP
      // 404".
      r.answered = true;
      if (!r.ok()) r.error = "HTTP " + std::to_string(status);
    }
    Done(*t);
  }

  void Run() {
    // Local to the worker thread, so it needs no lock.
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> transfers;
    for (;;) {
      std::vector<Job> take;
      {
        std::lock_guard lock(mutex);
        // Jobs still in `incoming` are left there for Shutdown to clear.
        if (stop) break;
        take.swap(incoming);
      }
      for (Job& j : take) Begin(std::move(j), transfers);
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      // Several transfers may have ended in one pass, so the messages are read until none is left.
      while (CURLMsg* msg = curl_multi_info_read(multi, &left))
        if (msg->msg == CURLMSG_DONE) Ended(msg->easy_handle, msg->data.result, transfers);
      // Sleeps until the network has something, a request comes in or the client stops.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Transfers cut off by a stop get neither their `after` step nor a Finished entry.
    for (auto& [easy, t] : transfers) {
      curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
      curl_slist_free_all(t->headers);
    }
  }
};

HttpClient& Client() {
  static HttpClient client;
  return client;
}

http::ImageLimits& ImageLimitsSetting() {
  static http::ImageLimits limits;
  return limits;
}

}  // namespace

namespace http {

bool CheckAddress(const std::string& url, std::string& why) {
  if (url.empty()) {
    why = "no address";
    return false;
  }
  // Unsigned, so that bytes from 0x80 up do not turn negative and count as control characters.
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7f || c == ' ') {
      why = "the address holds a blank or a control character";
      return false;
    }
  CURLU* u = curl_url();
  if (!u) {
    why = "out of memory";
    return false;
  }
  bool ok = false;
  // Null from the start, so that curl_free below is harmless for parts that were never fetched.
  char* scheme = nullptr;
  char* host = nullptr;
  // Without flags curl does not guess a missing scheme, so a bare host and path is turned down
  // here.
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    why = "'" + url + "' is not an address";
  } else if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK ||
             (std::string(scheme) != "http" && std::string(scheme) != "https")) {
    why = "'" + url + "' is not an http or https address";
  } else if (curl_url_get(u, CURLUPART_HOST, &host, 0) != CURLUE_OK || !*host) {
    why = "'" + url + "' has no host";
  } else {
    ok = true;
  }
  curl_free(scheme);
  curl_free(host);
  curl_url_cleanup(u);
  return ok;
}

void Send(Request request, std::function<void(Response)> done, AfterTransfer afterTransfer) {
  HttpClient& c = Client();
  // The one case where `done` runs inside the call, as there is no EndFrame to wait for;
  // `afterTransfer` is not run.
  if (!c.engine) {
    Response r;
    r.error = "no HTTP client is running";
    if (done) done(std::move(r));
    return;
  }
  if (!std::isfinite(request.timeoutSeconds) || request.timeoutSeconds <= 0 || request.timeoutSeconds > kMaxTimeoutSeconds)
    request.timeoutSeconds = Request{}.timeoutSeconds;
  uint64_t id = c.nextId++;
  // Stored even when `done` is empty, so that Outstanding and WaitForIdle count the request.
  c.callbacks[id] = std::move(done);
  std::string why;
  if (!CheckAddress(request.url, why)) {
    Response r;
    r.error = why;
    // Here this step runs on the calling thread, while the callback still waits for EndFrame.
    if (afterTransfer) afterTransfer(r);
    c.Finish(id, std::move(r));
    return;
  }
  c.Hand({id, std::move(request), std::move(afterTransfer)});
}

void AttachService(Engine& engine) {
  HttpClient& c = Client();
  if (c.engine) DetachService(*c.engine);
  c.engine = &engine;
  c.Start();
  engine.AddSystem(&c);
}

void DetachService(Engine& engine) {
  HttpClient& c = Client();
  // Ignores an engine that does not hold the client, so a late detach cannot stop the worker of
  // another.
  if (c.engine != &engine) return;
  engine.RemoveSystem(&c);
  c.Shutdown();
  c.engine = nullptr;
}

void SetImageLimits(const ImageLimits& limits) { ImageLimitsSetting() = limits; }
ImageLimits GetImageLimits() { return ImageLimitsSetting(); }

// For the main thread, since it reads `callbacks`. With three requests out it returns true once
// three have finished, false when the limit passes first, and at once when none is out. It runs no
// callbacks; those still need an EndFrame.
bool WaitForIdle(double limitSeconds) {
  HttpClient& c = Client();
  std::unique_lock lock(c.mutex);
  return c.changed.wait_for(lock, std::chrono::duration<double>(limitSeconds),
                            [&] { return c.finished.size() >= c.callbacks.size(); });
}

// Includes requests that have finished but whose callbacks still wait for EndFrame.
int Outstanding() { return static_cast<int>(Client().callbacks.size()); }

}  // namespace http
}  // namespace dh
