#pragma once
// A small web server on 127.0.0.1 for tests of the remote configuration and the downloads:
// each path answers as the test sets it (a body, a status, a delay, a redirect, a body that
// never ends or a very large one). GET and POST are both answered; the last POST body of each
// path is kept.
//
//   TestWebServer web;
//   web.Serve("/config.json", WebRoute::Json(R"({"timeToShowAds": 120})"));
//   web.Serve("/icons/0.png", WebRoute::Png(16, 16));
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace dh::test {

struct WebRoute {
  enum class Kind { Body, Redirect, NeverEnds, Huge };
  Kind kind = Kind::Body;
  int status = 200;
  std::string body;
  std::string contentType = "application/octet-stream";
  double delaySeconds = 0;   // wall-clock s before answering (cut short when the server stops)
  std::string redirectTo;    // Redirect: the path answered with 302
  size_t hugeBytes = 0;      // Huge: the size of the body sent

  static WebRoute Json(std::string text, int status = 200);
  static WebRoute Png(int width, int height, float red = 0.8f);
  static WebRoute Text(std::string text, int status = 200);
  static WebRoute RedirectTo(std::string path);
  static WebRoute Endless();
  static WebRoute HugeBody(size_t bytes);
  WebRoute& Delayed(double seconds) {
    delaySeconds = seconds;
    return *this;
  }
};

class TestWebServer {
 public:
  TestWebServer();
  ~TestWebServer();
  TestWebServer(const TestWebServer&) = delete;
  TestWebServer& operator=(const TestWebServer&) = delete;

  /// Sets what `path` answers from now on (a path not set answers 404).
  void Serve(const std::string& path, WebRoute route);
  /// http://127.0.0.1:<port><path>
  std::string url(const std::string& path) const;
  /// Requests `path` received so far.
  int hits(const std::string& path) const;
  /// Every request received so far.
  int totalHits() const;
  /// The paths requested so far, in the order they arrived.
  std::vector<std::string> requestOrder() const;
  /// The body of the last POST to `path` ("" when none).
  std::string lastPostBody(const std::string& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dh::test
