#pragma once
// The engine's small HTTP client: requests run on one worker thread (curl multi), never on the
// main thread; each answer waits for the end of a frame and is handed to its callback there, on
// the main thread. The remote configuration and the image downloads go through it.
//
// Every request is limited: http and https only (redirects too), certificates checked, at most
// `maxRedirects` redirects, at most `maxBodyBytes` of body, and the whole exchange within
// `timeoutSeconds` of wall time whatever the server does (a body that never ends included).
// The internet probe, the remote configuration and the image downloads all go through it.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace dh::http {

struct Request {
  std::string method = "GET";        // GET or POST
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;                  // sent with POST
  double timeoutSeconds = 10;        // wall-clock s for the whole request [Limit: > 0, at most 120]
  size_t maxBodyBytes = 4u << 20;    // a larger body ends the request with an error
  long maxRedirects = 5;             // 0: a redirect is the answer
  bool headOnly = false;             // HEAD: the status without the body (whatever length the
                                     // answer announces: maxBodyBytes limits only a body read)
  bool freshConnection = false;      // a new connection and a fresh name lookup, nothing reused
};

struct Response {
  bool answered = false;  // a whole HTTP answer arrived (any status)
  long status = 0;        // its HTTP status
  std::string body;
  std::string error;  // when !ok(): why ("HTTP 404", curl's reason, "the body is over N bytes")
  bool ok() const { return answered && status >= 200 && status < 300; }
};

/// Runs on the worker thread once the transfer has ended (for work best kept off the main
/// thread, such as decoding a picture). It must not touch the scene or the log.
using AfterTransfer = std::function<void(Response&)>;

/// Sends `request`; `done` runs once on the main thread at the end of a later frame. An address
/// that is not http(s) with a host answers (at the end of the frame) with an error. Without a
/// running client `done` runs at once with an error.
void Send(Request request, std::function<void(Response)> done, AfterTransfer afterTransfer = {});

/// True when `url` is an http or https address with a host; else false with the reason.
bool CheckAddress(const std::string& url, std::string& why);

/// Puts the client into `engine`'s loop (its worker running) / takes it out (requests still out
/// are cancelled and their callbacks dropped).
void AttachService(Engine& engine);
void DetachService(Engine& engine);

/// Limits of the image downloads (settings, so tests can shorten them).
struct ImageLimits {
  double timeoutSeconds = 10;
};
void SetImageLimits(const ImageLimits& limits);
ImageLimits GetImageLimits();

/// For tests: blocks for at most `limitSeconds` of wall time until every request out has its
/// answer ready for the end of the next frame. True when they all have.
bool WaitForIdle(double limitSeconds);
/// Requests out (sent, not yet handed to their callbacks).
int Outstanding();

}  // namespace dh::http
