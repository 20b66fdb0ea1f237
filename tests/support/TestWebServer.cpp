/*
 * Runs an httplib server on its own thread and answers each request from a table of routes that
 * the test can change meanwhile. GET and POST go through one handler, which records the request,
 * copies the route and then replies without holding the mutex. That mutex guards the routes, the
 * records and the stop flag, shared by the test's thread and the server's. The destructor raises
 * the flag before it stops the server, so delayed and streaming replies end early.
 */
#include "support/TestWebServer.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/Render.h"

namespace dh::test {

WebRoute WebRoute::Json(std::string text, int status) {
  WebRoute r;
  r.body = std::move(text);
  r.status = status;
  r.contentType = "application/json";
  return r;
}

WebRoute WebRoute::Png(int width, int height, float red) {
  WebRoute r;
  // The body is encoded by the engine's own Texture; red is the one channel a caller can vary, to
  // tell one picture from another.
  auto t = Texture::Create(width, height, {red, 0.2f, 0.1f, 1});
  std::vector<uint8_t> png = t->EncodePng();
  r.body.assign(png.begin(), png.end());
  r.contentType = "image/png";
  return r;
}

WebRoute WebRoute::Text(std::string text, int status) {
  WebRoute r;
  r.body = std::move(text);
  r.status = status;
  r.contentType = "text/plain";
  return r;
}

WebRoute WebRoute::RedirectTo(std::string path) {
  WebRoute r;
  r.kind = Kind::Redirect;
  r.redirectTo = std::move(path);
  return r;
}

WebRoute WebRoute::Endless() {
  WebRoute r;
  r.kind = Kind::NeverEnds;
  return r;
}

WebRoute WebRoute::HugeBody(size_t bytes) {
  WebRoute r;
  r.kind = Kind::Huge;
  r.hugeBytes = bytes;
  return r;
}

struct TestWebServer::Impl {
  httplib::Server server;
  std::thread thread;
  // Set before the thread starts and not changed after, so it is read without the mutex.
  int port = 0;
  mutable std::mutex mutex;
  std::condition_variable stopped;
  bool stopping = false;
  std::map<std::string, WebRoute> routes;
  std::map<std::string, int> hits;
  std::map<std::string, std::string> posts;
  int total = 0;
  std::vector<std::string> order;

  // Takes the mutex itself, so a caller that already holds it would deadlock; the body providers
  // call it after Handle has let go.
  bool Stopping() {
    std::lock_guard lock(mutex);
    return stopping;
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    WebRoute route;
    bool found = false;
    {
      std::unique_lock lock(mutex);
      // Counted before the route is looked up and before any delay, so a path that answers 404
      // counts too.
      ++hits[req.path];
      ++total;
      order.push_back(req.path);
      if (req.method == "POST") posts[req.path] = req.body;
      auto it = routes.find(req.path);
      if (it != routes.end()) {
        // A copy, because Serve may replace the route while this request is still waiting or
        // replying.
        route = it->second;
        found = true;
      }
      // The wait releases the mutex while it sleeps, so other requests and the test go on; the
      // stop flag ends it early.
      if (found && route.delaySeconds > 0)
        stopped.wait_for(lock, std::chrono::duration<double>(route.delaySeconds), [&] { return stopping; });
    }
    if (!found) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    switch (route.kind) {
      case WebRoute::Kind::Body:
        res.status = route.status;
        res.set_content(route.body, route.contentType);
        break;
      case WebRoute::Kind::Redirect:
        res.set_redirect("http://127.0.0.1:" + std::to_string(port) + route.redirectTo);
        break;
      case WebRoute::Kind::NeverEnds:
        // A trickle of bytes that never ends: only the client's time limit stops it.
        res.set_chunked_content_provider("image/png", [this](size_t, httplib::DataSink& sink) {
          // Returning false drops the connection, which lets the server thread finish when the
          // test ends.
          if (Stopping()) return false;
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          return sink.write("x", 1);
        });
        break;
      case WebRoute::Kind::Huge: {
        size_t total = route.hugeBytes;
        res.set_content_provider(total, "image/png", [this](size_t offset, size_t length, httplib::DataSink& sink) {
          if (Stopping()) return false;
          static const std::string block(64 * 1024, '\x89');
          (void)offset;
          // httplib calls again with what remains until the total is sent: a body of 100000 bytes
          // goes out as 65536 and then 34464.
          return sink.write(block.data(), std::min(length, block.size()));
        });
        break;
      }
    }
  }
};

TestWebServer::TestWebServer() : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  auto handler = [&s](const httplib::Request& req, httplib::Response& res) { s.Handle(req, res); };
  s.server.Get(".*", handler);
  s.server.Post(".*", handler);
  s.port = s.server.bind_to_any_port("127.0.0.1");
  if (s.port <= 0) throw std::runtime_error("TestWebServer: cannot bind 127.0.0.1");
  s.thread = std::thread([&s] { s.server.listen_after_bind(); });
  // Stopping a server that has not begun to listen would leave it listening for ever.
  while (!s.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestWebServer::~TestWebServer() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->stopped.notify_all();
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

void TestWebServer::Serve(const std::string& path, WebRoute route) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes[path] = std::move(route);
}

std::string TestWebServer::url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(impl_->port) + path; }

int TestWebServer::hits(const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->hits.find(path);
  return it == impl_->hits.end() ? 0 : it->second;
}

int TestWebServer::totalHits() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->total;
}

std::vector<std::string> TestWebServer::requestOrder() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->order;
}

std::string TestWebServer::lastPostBody(const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->posts.find(path);
  return it == impl_->posts.end() ? "" : it->second;
}

}  // namespace dh::test
