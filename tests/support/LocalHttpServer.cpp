/*
 * Runs an httplib server on a background thread and lets the test steer it through one
 * mutex-guarded state block. The request handler counts an arrival, takes the current reply, waits
 * if told to, then answers. One condition variable serves both directions: arrivals wake a waiting
 * test, while releases and shutdown wake waiting handlers. A separate helper yields an address
 * with no listener.
 */
#include "support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace dh::test {

struct LocalHttpServer::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  Reply reply;
  int requests = 0;
  long releases = 0;
  bool stopping = false;
};

LocalHttpServer::LocalHttpServer(Reply reply) : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  s.reply = reply;
  auto handler = [&s](const httplib::Request&, httplib::Response& res) {
    std::unique_lock lock(s.mutex);
    ++s.requests;
    s.changed.notify_all();
    // Copied under the lock, so a request already waiting keeps the reply it arrived under and
    // SetReply affects only later ones.
    Reply r = s.reply;
    // Remembering the count makes a hold end only on a later Release(): a request that arrives at
    // 2 goes on at 3, and earlier releases do not let it through.
    long releases = s.releases;
    if (r.hold) s.changed.wait(lock, [&] { return s.stopping || s.releases != releases; });
    if (r.delaySeconds > 0)
      s.changed.wait_for(lock, std::chrono::duration<double>(r.delaySeconds), [&] { return s.stopping; });
    res.status = r.status;
    if (r.announcedBodyBytes == 0) {
      res.set_content("probe reply", "text/plain");
      return;
    }
    res.set_content_provider(r.announcedBodyBytes, "application/octet-stream",
                             [](size_t, size_t length, httplib::DataSink& sink) {
                               // Each call sends at most 64 KiB, so a 100000-byte body goes out as
                               // 65536 and then 34464 bytes.
                               static const std::string zeros(64 * 1024, '\0');
                               return sink.write(zeros.data(), std::min(length, zeros.size()));
                             });
  };
  s.server.Get(".*", handler);
  s.port = s.server.bind_to_any_port("127.0.0.1");
  if (s.port <= 0) throw std::runtime_error("LocalHttpServer: cannot bind 127.0.0.1");
  s.thread = std::thread([&s] { s.server.listen_after_bind(); });
  // Only a running server can be stopped: a server stopped before its thread began listening
  // would listen for ever, and its destructor would wait for it.
  while (!s.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LocalHttpServer::~LocalHttpServer() {
  {
    // Must come before the join: the server's thread finishes only after its running handlers
    // return, and a held one returns only once it sees this flag.
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->changed.notify_all();
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

void LocalHttpServer::SetReply(Reply reply) {
  std::lock_guard lock(impl_->mutex);
  impl_->reply = reply;
}

void LocalHttpServer::Release() {
  {
    std::lock_guard lock(impl_->mutex);
    ++impl_->releases;
  }
  impl_->changed.notify_all();
}

std::string LocalHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + path;
}

int LocalHttpServer::port() const { return impl_->port; }

int LocalHttpServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

bool LocalHttpServer::WaitForRequests(int count, double limitSeconds) const {
  std::unique_lock lock(impl_->mutex);
  // The count is tested before sleeping, so requests that arrived earlier satisfy the call at
  // once.
  return impl_->changed.wait_for(lock, std::chrono::duration<double>(limitSeconds),
                                 [&] { return impl_->requests >= count; });
}

std::string ClosedPortUrl() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname then reads back.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error("ClosedPortUrl: cannot reserve a port");
  }
  int port = ntohs(addr.sin_port);
  close(fd);  // bound but never listening: nothing answers there now
  return "http://127.0.0.1:" + std::to_string(port) + "/";
}

}  // namespace dh::test
