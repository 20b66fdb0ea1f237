// Files in the persistent data folder (platform/Files.h), with atomic replacement.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Stores.h"

namespace dh::Files {
namespace {

namespace fs = std::filesystem;

// Reads errno at the moment of the call, so call it before anything else that can change errno.
std::string Errno() { return std::strerror(errno); }

/// Writes all of `data` to `fd`; false on the first error.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      // A signal came before any byte was taken; the same bytes are tried again.
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take only part: of 10 bytes it takes 4, and the next round offers the other 6.
    data += n;
    size -= size_t(n);
  }
  return true;
}

// Writes a temporary file beside the target and renames it over the target, so a reader finds the
// old content or the whole new one. Sharing the folder keeps the rename within one file system.
bool Replace(const std::string& path, const uint8_t* data, size_t size) {
  static std::atomic<unsigned> counter{0};
  fs::path target(path);
  // For "a/save.json" in process 42 the first name is "a/.save.json.tmp-42-0"; the pid separates
  // processes, the counter separates calls.
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                                                 std::to_string(counter++)))
                         .string();
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log::Error("file '" + path + "' cannot be written: " + Errno());
    return false;
  }
  // The bytes must reach the disk before the rename, or a crash could leave the final name on
  // incomplete content.
  bool ok = WriteAll(fd, data, size) && ::fsync(fd) == 0;
  std::string why = ok ? "" : Errno();
  // The descriptor is closed in either case, but a close error counts only when nothing failed
  // earlier, so the first reason is the one logged.
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = Errno();
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    why = Errno();
  }
  if (!ok) {
    ::unlink(temp.c_str());
    Log::Error("file '" + path + "' cannot be written: " + why + "; the earlier file, if any, is kept");
    return false;
  }
  // The rename itself reaches the disk with the folder.
  int dir = ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened does not turn the result into a failure: the new file is
  // already in place.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace

std::string PersistentDataPath() {
  std::string p = DataFolder::Path();
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// An empty file gives an empty vector, not nullopt. `why` may be null and is written only on
// failure.
std::optional<std::vector<uint8_t>> ReadAllBytes(const std::string& path, std::string* why) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    if (why) *why = "there is no such file";
    return std::nullopt;
  }
  auto size = fs::file_size(path, ec);
  if (ec || size > kMaxReadBytes) {
    if (why) *why = ec ? ec.message() : "the file is larger than " + std::to_string(kMaxReadBytes) + " bytes";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (why) *why = "the file cannot be opened";
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  // Keeps what was really read: if the file shrank from 100 to 60 bytes after the size was taken,
  // 60 remain.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

bool WriteAllBytes(const std::string& path, const std::vector<uint8_t>& bytes) { return Replace(path, bytes.data(), bytes.size()); }

bool WriteAllText(const std::string& path, const std::string& text) {
  return Replace(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace dh::Files
