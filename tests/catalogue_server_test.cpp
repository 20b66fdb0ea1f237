// scripts/catalogue-server.py: the sample configuration and catalogue it serves are what the
// game's services and the catalogue reader take (real libcurl, real decoding).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "RemoteConfig/MoreGames/Scripts/GameData.h"
#include "RemoteConfig/MoreGames/Scripts/JsonHelper.h"
#include "engine/services/HttpClient.h"
#include "engine/services/RemoteConfigService.h"
#include "platform/Http.h"
#include "platform/RemoteConfig.h"
#include "support/Sim.h"

using namespace dh;

namespace {

/// The script on a free port, as a child process; stopped by the destructor.
class CatalogueServer {
 public:
  // Starts the script with its output going into a pipe and takes the address from the first line
  // it prints. Port 0 lets the system choose a free port, so the address can't be known
  // beforehand. If a step fails, url_ stays empty, and the test asserts on that.
  CatalogueServer() {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::string script = test::Sim::RepoRoot() + "/scripts/catalogue-server.py";
      // execlp returns only on failure. The child then leaves through _exit, so it doesn't run the
      // exit handlers or flush the stdio buffers it copied from the test process.
      execlp("python3", "python3", script.c_str(), "--port", "0", static_cast<char*>(nullptr));
      _exit(127);
    }
    // The parent must give up its copy of the write end; otherwise a child that dies without
    // printing would never cause end of file, and fgets would block forever.
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[256] = {};
    if (f && fgets(line, sizeof line, f)) {
      std::string l = line;
      if (auto at = l.find("http://"); at != std::string::npos) url_ = l.substr(at, l.find_first_of("\r\n", at) - at);
    }
    if (f) fclose(f);
  }
  ~CatalogueServer() {
    // The guard matters: pid_ is -1 when the pipe or the fork failed, and kill with -1 would
    // signal every process the user may signal. Waiting afterwards reaps the child, so no zombie
    // is left.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& url() const { return url_; }

 private:
  pid_t pid_ = -1;
  std::string url_;
};

TEST(CatalogueServerTest, ServesAConfigurationWhoseCatalogueAndIconsTheGameTakes) {
  CatalogueServer server;
  ASSERT_FALSE(server.url().empty()) << "the script did not say where it listens";
  test::Sim sim;
  ASSERT_TRUE(sim.Load(R"({"objects": []})"));
  remoteconfig::Configure({server.url(), 5});
  bool done = false;
  RemoteConfig::FetchResponse heard;
  RemoteConfig::AddFetchCompletedListener([&](const RemoteConfig::FetchResponse& r) { heard = r, done = true; });
  RemoteConfig::FetchConfigs(RemoteConfig::Attributes().Set("score", int32_t{10}), {});
  // Alternates waiting for the network with a frame, until the listener has been called. The limit
  // of 20 rounds turns a server that never answers into a failed assertion instead of a hang.
  for (int i = 0; i < 20 && !done; ++i) {
    http::WaitForIdle(10);
    sim.Frame();
  }
  // Takes the local server's address out of the service before the first assertion that could end
  // the test early.
  remoteconfig::Configure({});
  ASSERT_EQ(heard.status, RemoteConfig::FetchStatus::Success) << heard.detail;
  EXPECT_TRUE(RemoteConfig::GetBool("IsShowMoreGames"));
  EXPECT_TRUE(RemoteConfig::GetBool("isPassedReview"));
  // The fallback 9 is far from the expected 0.1, so a missing key can't pass for a served value.
  EXPECT_FLOAT_EQ(RemoteConfig::GetFloat("timeTowaitInRetry", 9), 0.1f);

  // Cleared so that the count below covers only what reading the catalogue logs, not the fetch
  // before it.
  sim.log().Clear();
  std::vector<GameData> games = JsonHelper::FromJson<GameData>(RemoteConfig::GetString("JsonText"));
  EXPECT_EQ(sim.log().Count("", true), 0);
  ASSERT_EQ(games.size(), 8u);
  for (const GameData& g : games) {
    EXPECT_FALSE(g.GameName.empty());
    EXPECT_TRUE(g.GameUrl.starts_with("https://"));
  }
  // Index 7 is the last of the eight entries asserted above. The icon request is driven by the
  // same bounded loop as the fetch.
  AsyncOp<Http::ImageResponse> icon = Http::GetImage(games[7].GameIconUrl);
  for (int i = 0; i < 20 && !icon.done(); ++i) {
    http::WaitForIdle(10);
    sim.Frame();
  }
  ASSERT_TRUE(icon.done());
  ASSERT_TRUE(icon.value().succeeded) << icon.value().error;
  ASSERT_NE(icon.value().texture, nullptr) << icon.value().imageProblem;
  EXPECT_EQ(icon.value().texture->width(), 128);
}

}  // namespace
