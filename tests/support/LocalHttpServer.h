#pragma once
// A small HTTP server on 127.0.0.1 for tests: it answers every GET and HEAD with the reply it is
// set to (a status, optionally after a delay, or held until the test lets it go, optionally
// announcing a body of any length).
//
//   LocalHttpServer server;                 // 200 at once
//   server.SetReply({500});                 // from now on: HTTP 500
//   Internet::ConfigureProbe({server.url(), 1});
#include <cstddef>
#include <memory>
#include <string>

namespace dh::test {

/// What the server answers.
struct HttpReply {
  int status = 200;
  double delaySeconds = 0;  // wall-clock s before answering
  bool hold = false;        // answer only after Release() (or when the server stops)
  size_t announcedBodyBytes = 0;  // > 0: the answer announces a body this long (Content-Length)
                                  // and a GET streams zeros until it ends or the client hangs up
};

class LocalHttpServer {
 public:
  using Reply = HttpReply;

  explicit LocalHttpServer(Reply reply = {});
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  void SetReply(Reply reply);
  /// Lets every held request answer.
  void Release();
  /// http://127.0.0.1:<port><path>
  std::string url(const std::string& path = "/") const;
  int port() const;
  /// Requests received so far (counted as they arrive, before any delay).
  int requests() const;
  /// Blocks for at most `limitSeconds` until `count` requests have arrived; true when they have.
  bool WaitForRequests(int count, double limitSeconds = 10) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// An http address on 127.0.0.1 where nothing listens (a port just freed).
std::string ClosedPortUrl();

}  // namespace dh::test
