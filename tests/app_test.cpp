// The dreadhouse program's headless runner, run as a separate process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Scripts/UIManager.h"
#include "platform/Character.h"
#include "platform/Stores.h"
#include "support/Command.h"
#include "support/LocalHttpServer.h"
#include "support/Sim.h"

namespace {

namespace fs = std::filesystem;

using Result = dh::test::CommandResult;

// Gives only the path. RunUntilThenTerminate needs it because it forks the process itself, while
// RunGame builds its command line through ProgramLine.
std::string Binary() { return dh::test::Sim::BinaryDir() + "/dreadhouse"; }

// `args` goes in as command-line text, so callers put single quotes around paths and URLs. The
// result holds the exit code beside the output, which is why this suits only runs that end by
// themselves.
Result RunGame(const std::string& args) { return dh::test::RunCommand(dh::test::ProgramLine(args)); }

// Starts the program with `args`, reads its output until a line holds `marker`, then ends it
// with SIGTERM at once (as a desktop's session manager or `kill` would). The output so far.
std::string RunUntilThenTerminate(const std::string& args, const std::string& marker) {
  // `exec` makes the shell turn into the program instead of starting it as a child, so `pid` is
  // the program itself and SIGTERM and waitpid below act on it. `2>&1` lets the marker be found on
  // either stream.
  std::string cmd = "exec '" + Binary() + "' " + args + " 2>&1";
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  pid_t pid = fork();
  if (pid == 0) {
    // After this, descriptor 1 is the pipe's write end, so both original numbers can be closed.
    // The program then inherits the pipe as its ordinary standard output.
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    // Reached only if the shell could not be started. `_exit` ends the forked copy without running
    // the test process's exit handlers or flushing its buffered output a second time.
    _exit(127);
  }
  // The parent has to give up its own write end. While it is open, `read` cannot report end of
  // file, and a program that quits without printing the marker would leave the loop below waiting
  // for good.
  close(out[1]);
  // The marker is looked for in all the text gathered so far, not in the newest chunk, so one
  // split across two reads is still found. The loop also stops at end of file or a read error, so
  // the caller has to check that the marker is really there.
  std::string output;
  char buf[4096];
  ssize_t n;
  while (output.find(marker) == std::string::npos && (n = read(out[0], buf, sizeof buf)) > 0) output.append(buf, size_t(n));
  // The signal goes out as soon as the marker is seen, with no pause in which the program could
  // save at leisure. Waiting afterwards means its files are final when the caller opens them. The
  // read end is closed only after that, so a last message during shutdown still has a reader.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  return output;
}

// Gives each test its own scene root and data directory, so neither scenes nor stored settings
// carry over between tests. Tests that play the program's own scenes leave out `--root` and pass
// the data directory alone.
class AppTest : public ::testing::Test {
 protected:
  // An ofstream does not create directories, so without this Scene() would write nothing and
  // report nothing.
  void SetUp() override { fs::create_directories(fs::path(root.path()) / "scenes"); }
  // `name` is what `--scene` takes; the extension is added here. The stream is a temporary that
  // closes at the end of the statement, so the file is complete before the program is started.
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
  // An unusable address is reported but is not fatal: the run still exits 0, unlike the bad
  // options tested further down, which exit 2.
  Result r = RunGame(Common() + " --scene Empty --seconds 0.1 --probe-url 'file:///etc/passwd'");
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("probe address 'file:///etc/passwd' cannot be used"), std::string::npos) << r.output;
  // Nothing needs to answer at this address. The scene has no component that probes, so only the
  // check of the address at start matters here.
  r = RunGame(Common() + " --scene Empty --seconds 0.1 --probe-url 'http://127.0.0.1:9/'");
  EXPECT_EQ(r.output.find("cannot be used"), std::string::npos) << r.output;
}

TEST_F(AppTest, AHeadlessRunProbesOnlyTheAddressItIsGiven) {
  // A connectivity watch probes in its first frame: without --probe-url a headless run asks no
  // address at all (its outcome must not depend on the machine's network); with one it probes.
  Scene("Watch", R"({"objects": [{"name": "Watch", "components": [{"type": "NetworkCheck"}]}]})");
  Result r = RunGame(Common() + " --scene Watch --seconds 0.5");
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("internet probe: off"), std::string::npos) << r.output;
  // The two messages differ by one word: "probe: off" says that probing is disabled, "probe of"
  // would name an address being asked.
  EXPECT_EQ(r.output.find("internet probe of"), std::string::npos) << r.output;
  dh::test::LocalHttpServer failing({503});
  r = RunGame(Common() + " --scene Watch --seconds 0.5 --probe-url '" + failing.url() + "'");
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("internet probe: off"), std::string::npos) << r.output;
}

TEST_F(AppTest, AGoodSceneRunsForItsSecondsAndExitsZero) {
  Scene("Empty", R"({"objects": [{"name": "Nothing"}]})");
  Result r = RunGame(Common() + " --scene Empty --seconds 2 --fps 30");
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("scene 'Empty' loaded"), std::string::npos) << r.output;
}

TEST_F(AppTest, TheEngineTestScenePatrolsForThirtySeconds) {
  // No `--root` here, so the scene comes from the program's own files and not from the empty
  // temporary root. Reaching both rooms within the 30 seconds shows that the walker turns round
  // and does not stop at its first goal.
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
  // The script itself is well formed, so with it or without it the error has to come from the
  // scene.
  std::ofstream(script) << "at 0.5 key e\n";
  // Three ways to fail: no such file, valid JSON with an unknown component type, and text that is
  // not JSON. Each runs with and without the script, six runs in all, and the message has to name
  // the cause.
  for (Case c : {Case{"Missing", "Missing.json"}, Case{"Broken", "NoSuchType"}, Case{"NotJson", "not valid JSON"}}) {
    for (const std::string& extra : {std::string(), " --script '" + script + "'"}) {  // the script is let go of as well
      Result r = RunGame(Common() + " --scene " + c.scene + " --seconds 1" + extra);
      EXPECT_EQ(r.code, 2) << c.scene << extra << ": " << r.output;
      EXPECT_NE(r.output.find(c.mentions), std::string::npos) << c.scene << extra << ": " << r.output;
    }
  }
}

TEST_F(AppTest, TheVersionIsOneLineAndExitsZero) {
  Result r = RunGame("--version");
  EXPECT_EQ(r.code, 0);
  // Compares the whole output, so a single extra log line before or after the version fails the
  // test.
  EXPECT_EQ(r.output, std::string("dreadhouse ") + DREADHOUSE_VERSION + "\n");
}

TEST_F(AppTest, EveryBadInputExitsTwoWithOneLine) {
  Scene("Empty", R"({"objects": [{"name": "Nothing"}]})");
  std::string bad = (fs::path(root.path()) / "bad.txt").string();
  // "soon" is not a time, so the script fails on its first line; the case below expects that
  // position as "bad.txt:1".
  std::ofstream(bad) << "at soon key e\n";
  struct Case { std::string args, mentions; };
  for (const Case& c : std::vector<Case>{
           {" --fps 0", "--fps"},
           {" --seconds -3", "--seconds"},
           {" --no-such-option", "--no-such-option"},
           {" --width", "--width"},
           {" --scene Empty --script '" + root.path() + "/missing.txt'", "missing.txt"},
           {" --scene Empty --script '" + bad + "'", "bad.txt:1"},
           {" --scene Missing", "Missing.json"},
       }) {
    // The case's arguments come last on the command line, so in the " --width" case the option has
    // no value after it.
    Result r = RunGame(Common() + c.args);
    EXPECT_EQ(r.code, 2) << c.args << ": " << r.output;
    // One newline means one finished line: a usage text or a second log line after the error would
    // raise the count.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << c.args << ": " << r.output;
    EXPECT_NE(r.output.find(c.mentions), std::string::npos) << c.args << ": " << r.output;
  }
}

TEST_F(AppTest, AfterAScriptedQuitTheLastLineGivesTheGameTimeRun) {
  Scene("Empty", R"({"objects": [{"name": "Nothing"}]})");
  std::string script = (fs::path(root.path()) / "quit.txt").string();
  std::ofstream(script) << "at 1.5 quit\n";
  Result r = RunGame(Common() + " --scene Empty --seconds 30 --script '" + script + "'");
  ASSERT_EQ(r.code, 0) << r.output;
  // The search starts at size - 2 to step over the newline that ends the output. For "a\nb\n" it
  // starts at index 2, finds the newline at 1 and takes "b\n" from 2. With a single line rfind
  // gives npos, and adding 1 wraps to 0, so the whole line is taken.
  std::string last = r.output.substr(r.output.rfind('\n', r.output.size() - 2) + 1);
  EXPECT_NE(last.find("ended after 1.5"), std::string::npos) << last;
  EXPECT_EQ(last.find("30"), std::string::npos) << "not the seconds asked for: " << last;
}

TEST_F(AppTest, ASensitivityChangedInThePausePanelSurvivesSigtermAtOnce) {
  dh::test::Sim sim;  // reads the store back as the next start would
  std::string script = (fs::path(root.path()) / "pause.txt").string();
  // The value is set at 4.5 s and the marker logged at 4.6 s, so the program gets its SIGTERM
  // about a tenth of a second of script time after the change.
  std::ofstream(script) << "at 4 click PauseBtn\nat 4.2 click SettingsBtn\nat 4.5 set SensitivitySlider 3.5\nat 4.6 log changed\n";
  // The run is far too long to end by itself, so it is the signal that ends it and not a normal
  // finish that might save on its way out.
  std::string out = RunUntilThenTerminate("--headless --scene CoreTest --seconds 100000 --data-dir '" + sim.dataDir() +
                                              "' --script '" + script + "'",
                                          "script: changed");
  ASSERT_NE(out.find("script: changed"), std::string::npos) << out;
  // Rules out a click that missed its button, which would mean the settings panel was not opened
  // as intended.
  EXPECT_EQ(out.find("nothing to click"), std::string::npos) << out;
  // The program wrote to this data directory from another process. Closing the stores first keeps
  // the reads below from resting on anything this process opened before that.
  dh::Stores::Close();
  ASSERT_TRUE(sim.OpenScene("CoreTest")) << sim.lastError();
  sim.Frame();
  // The value is checked at three stages: as stored, as the UI took it over, and as the camera
  // uses it.
  EXPECT_FLOAT_EQ(dh::Preferences::GetFloat("Sensitivity"), 3.5f);
  EXPECT_FLOAT_EQ(dh::UIManager::Sensitivity, 3.5f);
  EXPECT_FLOAT_EQ(dh::CameraController::LookSensitivity(), 3.5f);
}

TEST_F(AppTest, ASeedFixesTheSharedRandomGeneratorAndSoTheWholeRun) {
  // Cuts out the text from "end state: " to the end of its line, or gives an empty string if there
  // is none. The check for empty below is needed because two runs without that line would compare
  // equal.
  auto endOf = [](const std::string& output) {
    size_t at = output.find("end state: ");
    return at == std::string::npos ? std::string() : output.substr(at, output.find('\n', at) - at);
  };
  std::string run = "--headless --scene CoreTest --seconds 4 --data-dir '" + data.path() + "' --seed ";
  Result a = RunGame(run + "12345"), b = RunGame(run + "12345");
  ASSERT_EQ(a.code, 0) << a.output;
  EXPECT_NE(a.output.find("random: seed 12345"), std::string::npos) << a.output;
  ASSERT_FALSE(endOf(a.output).empty()) << a.output;
  EXPECT_EQ(endOf(a.output), endOf(b.output));
  // One below the range; the run has to be refused with code 2 and not wrap round to a large seed.
  EXPECT_EQ(RunGame(run + "-1").code, 2) << "a seed is 0 to 4294967295";
  EXPECT_EQ(RunGame("--headless --record x.txt").code, 2) << "a recording is of a window session";
}

// A scene opened directly plays at the level given: at 0 (the default) the enemies stay away.
TEST_F(AppTest, DifficultySetsTheLevelOfASceneOpenedDirectly) {
  std::string run = "--headless --scene GameScene --seconds 1 --data-dir '" + data.path() + "'";
  // The two runs differ in `--difficulty` alone, so the level in the output can only come from the
  // option or its default.
  Result dflt = RunGame(run), one = RunGame(run + " --difficulty 1");
  ASSERT_EQ(dflt.code, 0) << dflt.output;
  ASSERT_EQ(one.code, 0) << one.output;
  EXPECT_NE(dflt.output.find("play settings: level 0"), std::string::npos) << dflt.output;
  EXPECT_NE(one.output.find("play settings: level 1"), std::string::npos) << one.output;
  EXPECT_EQ(RunGame(run + " --difficulty 3").code, 2) << "levels are 0, 1 and 2";
}

TEST_F(AppTest, ThePausePanelsQuitButtonEndsTheGame) {
  std::string script = (fs::path(root.path()) / "quit.txt").string();
  // The first click pauses the game at 4 s and the second comes at 4.5 s on the script's clock,
  // which has to run on during the pause or the quit would not be reached.
  std::ofstream(script) << "at 4 click PauseBtn\nat 4.5 click QuitBtn\n";
  Result r = RunGame("--headless --scene CoreTest --seconds 60 --data-dir '" + data.path() + "' --script '" + script + "'");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("the player quits the game"), std::string::npos) << r.output;
  // Game time stands at 4.00 while the clock in brackets has moved on to 4.5; the text stops there
  // so that further digits do not matter.
  EXPECT_NE(r.output.find("run ended after 4.00 s of game time (4.5"), std::string::npos) << "paused at 4 s, quit at 4.5 s: " << r.output;
}

}  // namespace
