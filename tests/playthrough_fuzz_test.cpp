// Random play-throughs: short seeded input scripts (keys, holds, joystick, look, clicks on the
// scene's own objects, odd values) over every scene, each run as the real program, a few at a
// time. Any crash, sanitizer report, hang or non-zero exit fails, naming the seed and keeping the
// script. DREADHOUSE_PLAYTHROUGHS sets the scripts per scene (default 75).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/Sim.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

/// Names of the objects of a scene and its parts (the things a script can click).
std::vector<std::string> ObjectNames(const std::string& scene) {
  const fs::path scenes = fs::path(dh::test::Sim::RepoRoot()) / "scenes";
  std::set<std::string> names;
  std::vector<fs::path> files = {scenes / (scene + ".json")};
  static const std::regex name(R"re("name"\s*:\s*"([A-Za-z0-9_]+)")re");
  static const std::regex include(R"re("include"\s*:\s*\[([^\]]*)\])re");
  static const std::regex quoted(R"re("([^"]+)")re");
  for (size_t i = 0; i < files.size() && i < 16; ++i) {
    std::string text = ReadText(files[i]);
    for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it) names.insert((*it)[1]);
    std::smatch inc;
    if (std::regex_search(text, inc, include)) {
      std::string list = inc[1];
      for (std::sregex_iterator it(list.begin(), list.end(), quoted), end; it != end; ++it)
        files.push_back(scenes / (*it)[1].str());
    }
  }
  return {names.begin(), names.end()};
}

/// A script of a few seconds: mostly plausible play, now and then an odd value.
std::string RandomScript(std::mt19937& rng, const std::vector<std::string>& names, float seconds) {
  static const char* keys[] = {"e", "c", "q", "f", "i", "o", "k", "l", "w", "a", "s", "d", "escape", "1", "z"};
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto odd = [&](float usual) {
    static const float oddities[] = {0.0f, -1.0f, 1e6f, -1e30f, 3.4e38f, 1e-30f};
    return pick(12) == 0 ? oddities[pick(6)] : usual;
  };
  std::ostringstream s;
  int commands = 4 + pick(16);
  for (int i = 0; i < commands; ++i) {
    s << "at " << real(0, seconds) << " ";
    switch (pick(8)) {
      case 0: s << "key " << keys[pick(15)]; break;
      case 1: s << "hold " << keys[pick(15)] << " for " << std::abs(odd(real(0, 2))); break;
      case 2: s << "move " << odd(real(-1, 1)) << " " << odd(real(-1, 1)) << " for " << real(0, 3); break;
      case 3: s << "look " << odd(real(-90, 90)) << " " << odd(real(-360, 360)); break;
      case 4: s << "turn " << odd(real(-200, 200)) << " " << odd(real(-200, 200)); break;
      case 5:
      case 6: s << "click " << (names.empty() ? "Nothing" : names[pick(static_cast<int>(names.size()))]); break;
      default: s << (pick(10) == 0 ? "quit" : "key e"); break;
    }
    s << "\n";
  }
  return s.str();
}

struct Outcome {
  int code = -1;  // exit code, or -1 for a signal
  int signal = 0;
  std::string output;
};

Outcome RunGame(const std::string& args) {
  Outcome r;
  // A hang is a fault too: `timeout` ends a run that goes far past its few seconds of play.
  std::string cmd = "timeout -s KILL 60 '" + dh::test::Sim::BinaryDir() + "/dreadhouse' " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
  int status = pclose(p);
  if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  if (r.code == 137) r.signal = 9;  // timeout's report of the kill
  return r;
}

int ScriptsPerScene() {
  const char* v = std::getenv("DREADHOUSE_PLAYTHROUGHS");
  int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 75;
}

class RandomPlaythrough : public ::testing::TestWithParam<std::string> {};

TEST_P(RandomPlaythrough, NeverCrashesHangsOrFails) {
  const std::string scene = GetParam();
  const std::vector<std::string> names = ObjectNames(scene);
  ASSERT_FALSE(names.empty());
  dh::test::TempDir work;
  const unsigned base = std::random_device{}();
  const int scripts = ScriptsPerScene();
  const int atOnce = 2;
  for (int first = 0; first < scripts; first += atOnce) {
    std::vector<std::future<std::pair<unsigned, Outcome>>> runs;
    for (int k = first; k < std::min(scripts, first + atOnce); ++k) {
      unsigned seed = base + static_cast<unsigned>(k);
      std::mt19937 rng(seed);
      float seconds = std::uniform_real_distribution<float>(1, 4)(rng);
      const std::string dir = work.path() + "/" + std::to_string(k);
      fs::create_directories(dir + "/data");
      std::ofstream(dir + "/script.txt") << RandomScript(rng, names, seconds);
      std::string args = "--headless --scene " + scene + " --seconds " + std::to_string(seconds) + " --script '" +
                         dir + "/script.txt' --data-dir '" + dir + "/data' --root '" + dh::test::Sim::RepoRoot() + "'";
      runs.push_back(std::async(std::launch::async, [seed, args] { return std::make_pair(seed, RunGame(args)); }));
    }
    for (auto& f : runs) {
      auto [seed, r] = f.get();
      if (r.code == 0 && r.signal == 0 && r.output.find("runtime error:") == std::string::npos &&
          r.output.find("ERROR: AddressSanitizer") == std::string::npos)
        continue;
      // Keep the script where a person can replay it.
      const std::string kept = (fs::temp_directory_path() / ("dreadhouse-playthrough-" + scene + "-" +
                                                              std::to_string(seed) + ".txt")).string();
      fs::copy_file(work.path() + "/" + std::to_string(seed - base) + "/script.txt", kept,
                    fs::copy_options::overwrite_existing);
      ADD_FAILURE() << scene << " seed " << seed << ": exit " << r.code << ", signal " << r.signal
                    << "; script kept as " << kept << "\n"
                    << r.output.substr(r.output.size() > 4000 ? r.output.size() - 4000 : 0);
    }
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryScene, RandomPlaythrough,
                         ::testing::Values("MainMenu", "CoreTest", "NavTest", "GameScene", "WorldTest", "MoreGamesTest",
                                           "FiguresTest", "FiguresPoses", "FiguresCapture"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(RandomPlaythroughScenes, CoverEveryScene) {
  // A new scene joins the list above.
  std::set<std::string> found;
  for (const auto& e : fs::directory_iterator(fs::path(dh::test::Sim::RepoRoot()) / "scenes"))
    if (e.path().extension() == ".json") found.insert(e.path().stem().string());
  EXPECT_EQ(found, (std::set<std::string>{"MainMenu", "CoreTest", "NavTest", "GameScene", "WorldTest", "MoreGamesTest",
                                         "FiguresTest", "FiguresPoses", "FiguresCapture"}));
}

}  // namespace
