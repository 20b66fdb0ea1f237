// A process writing the store is killed (SIGKILL) at random moments, from before it opens the
// file to the middle of a burst of writes; every value it reported written must read back.
// DREADHOUSE_CRASH_TRIALS sets the number of kills (default 200).
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Stores.h"

namespace dh {
namespace {

namespace fs = std::filesystem;

constexpr int kSlots = 16;  // keys written over and over

int Trials() {
  const char* v = std::getenv("DREADHOUSE_CRASH_TRIALS");
  int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 200;
}

/// The writer: for i = 1, 2, ... it sets preference "slot<i % 16>" to i, saves "seq<i>" = i and
/// the list "list<i % 16>" of i % 40 entries, then reports i on `fd`.
[[noreturn]] void Writer(const std::string& dir, int fd) {
  DataFolder::Set(dir);
  for (int32_t i = 1;; ++i) {
    Preferences::SetInt("slot" + std::to_string(i % kSlots), i);
    SaveFile::Save("seq" + std::to_string(i), i);
    SaveFile::Save("list" + std::to_string(i % kSlots), std::vector<bool>(static_cast<size_t>(i % 40), i % 2 == 0));
    if (write(fd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(2);
  }
}

TEST(StoreCrash, EveryValueReportedWrittenReadsBackAfterAKill) {
  std::string pattern = (fs::temp_directory_path() / "dh_crash_XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string root = pattern;
  std::random_device seed;
  const unsigned runSeed = seed();
  std::mt19937 rng(runSeed);
  SCOPED_TRACE("seed " + std::to_string(runSeed));
  const int trials = Trials();
  int killedMidWrite = 0;
  int firstReportUs = 20000;  // how long the writer takes to its first report, as last seen

  for (int trial = 0; trial < trials; ++trial) {
    const std::string dir = root + "/t" + std::to_string(trial);
    // One kill in four lands anywhere from the very start (no file yet) to the first report;
    // the others come up to 8 ms into the writes.
    const bool early = trial % 4 == 3;
    int delayUs = early ? std::uniform_int_distribution<int>(0, std::max(firstReportUs, 1))(rng)
                        : std::uniform_int_distribution<int>(0, 8000)(rng);
    SCOPED_TRACE("trial " + std::to_string(trial) + ", killed " + std::to_string(delayUs) + " us after " +
                 (early ? "the start" : "the first report"));

    Stores::Close();
    int reports[2];
    ASSERT_EQ(pipe(reports), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(reports[0]);
      Writer(dir, reports[1]);
    }
    close(reports[1]);
    int32_t reported = 0;  // the last i the writer said it had written
    if (!early) {
      auto start = std::chrono::steady_clock::now();
      ASSERT_EQ(read(reports[0], &reported, sizeof reported), static_cast<ssize_t>(sizeof reported));
      auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
      firstReportUs = static_cast<int>(took.count());
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended on its own";

    for (int32_t i; read(reports[0], &i, sizeof i) == static_cast<ssize_t>(sizeof i);) reported = i;
    close(reports[0]);
    if (reported > 0) ++killedMidWrite;

    LogCapture log;
    DataFolder::Set(dir);
    for (int32_t i = 1; i <= reported; ++i) ASSERT_EQ(SaveFile::LoadInt("seq" + std::to_string(i), -1), i);
    // One beyond may have landed or not; nothing further can have.
    int32_t next = SaveFile::LoadInt("seq" + std::to_string(reported + 1), -1);
    EXPECT_TRUE(next == -1 || next == reported + 1) << next;
    EXPECT_FALSE(SaveFile::Exists("seq" + std::to_string(reported + 2)));
    for (int s = 0; s < kSlots; ++s) {
      // The newest reported write to this slot, or the one in flight after it.
      int32_t last = reported - ((reported - s) % kSlots + kSlots) % kSlots;
      int32_t v = Preferences::GetInt("slot" + std::to_string(s), -1);
      if (last <= 0) {
        EXPECT_TRUE(v == -1 || v == s || v == kSlots + s) << "slot " << s << " = " << v;
      } else {
        EXPECT_TRUE(v == last || v == last + kSlots) << "slot " << s << " = " << v << ", last reported " << last;
        std::vector<bool> list = SaveFile::LoadBoolList("list" + std::to_string(s));
        int32_t from = static_cast<int32_t>(list.size()) == last % 40 ? last : last + kSlots;
        EXPECT_EQ(list, std::vector<bool>(static_cast<size_t>(from % 40), from % 2 == 0)) << "slot " << s;
      }
    }
    EXPECT_EQ(log.Count("", true), 0);  // a killed writer leaves no damage to report
    Stores::Close();
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (HasFailure()) break;
  }
  // The kills must have met the writer at work, not only before it began.
  EXPECT_GT(killedMidWrite, trials / 2);
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
}  // namespace dh
