// The dreadhouse program's headless runner, run as a separate process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/Sim.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int code = -1;
  std::string output;  // stdout and stderr together
};

std::string Binary() { return dh::test::Sim::BinaryDir() + "/dreadhouse"; }

Result RunGame(const std::string& args) {
  Result r;
  std::string cmd = "'" + Binary() + "' " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(fs::path(root.path()) / "scenes"); }
  void Scene(const std::string& name, const std::string& text) {
    std::ofstream(fs::path(root.path()) / "scenes" / (name + ".json")) << text;
  }
  std::string Common() { return "--headless --root '" + root.path() + "' --data-dir '" + data.path() + "'"; }
  dh::test::TempDir root, data;
};

TEST_F(AppTest, HelpListsEveryOption) {
  Result r = RunGame("--help");
  EXPECT_EQ(r.code, 0);
  for (const char* opt : {"--headless", "--scene", "--seconds", "--fps", "--data-dir", "--root", "--probe-url", "--probe-timeout"})
    EXPECT_NE(r.output.find(opt), std::string::npos) << opt;
}

TEST_F(AppTest, TheProbeAddressComesFromTheCommandLineAndOneThatIsNotHttpIsNamedAtStart) {
  Scene("Empty", R"({"objects": []})");
  Result r = RunGame(Common() + " --scene Empty --seconds 0.1 --probe-url 'file:///etc/passwd'");
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("probe address 'file:///etc/passwd' cannot be used"), std::string::npos) << r.output;
  r = RunGame(Common() + " --scene Empty --seconds 0.1 --probe-url 'http://127.0.0.1:9/'");
  EXPECT_EQ(r.output.find("cannot be used"), std::string::npos) << r.output;
}

TEST_F(AppTest, AGoodSceneRunsForItsSecondsAndExitsZero) {
  Scene("Empty", R"({"objects": [{"name": "Nothing"}]})");
  Result r = RunGame(Common() + " --scene Empty --seconds 2 --fps 30");
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("scene 'Empty' loaded"), std::string::npos) << r.output;
}

TEST_F(AppTest, TheEngineTestScenePatrolsForThirtySeconds) {
  Result r = RunGame("--headless --scene NavTest --seconds 30 --data-dir '" + data.path() + "'");
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("patrol: Walker reached InRoomB"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("patrol: Walker reached InRoomA"), std::string::npos) << r.output;
}

TEST_F(AppTest, AMissingOrBrokenSceneIsOneMessageAndExitCodeTwo) {
  Scene("Broken", R"({"objects": [{"name": "Thing", "components": [{"type": "NoSuchType"}]}]})");
  Scene("NotJson", "{ this is not json");
  struct Case { const char* scene; const char* mentions; };
  std::string script = (fs::path(root.path()) / "inputs.txt").string();
  std::ofstream(script) << "at 0.5 key e\n";
  for (Case c : {Case{"Missing", "Missing.json"}, Case{"Broken", "NoSuchType"}, Case{"NotJson", "not valid JSON"}}) {
    for (const std::string& extra : {std::string(), " --script '" + script + "'"}) {  // the script is let go of as well
      Result r = RunGame(Common() + " --scene " + c.scene + " --seconds 1" + extra);
      EXPECT_EQ(r.code, 2) << c.scene << extra << ": " << r.output;
      EXPECT_NE(r.output.find(c.mentions), std::string::npos) << c.scene << extra << ": " << r.output;
    }
  }
}

TEST_F(AppTest, BadOptionsAreRefused) {
  EXPECT_NE(RunGame(Common() + " --fps 0").code, 0);
  EXPECT_NE(RunGame(Common() + " --seconds -3").code, 0);
  EXPECT_NE(RunGame("--no-such-option").code, 0);
}

}  // namespace
