// `cmake --install` into a temporary prefix: the program, its data and the desktop's files land
// in their places, and the installed program runs a scene from there without the source tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Render.h"
#include "support/Command.h"
#include "support/Sim.h"

namespace {

namespace fs = std::filesystem;

using Result = dh::test::CommandResult;

Result Shell(const std::string& cmd) { return dh::test::RunCommand(cmd); }

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Install, TheInstalledProgramRunsASceneFromItsPrefix) {
  dh::test::TempDir prefix, data, elsewhere;
  Result install = Shell("'" DREADHOUSE_CMAKE "' --install '" + dh::test::Sim::BinaryDir() + "' --prefix '" + prefix.path() + "'");
  ASSERT_EQ(install.code, 0) << install.output;

  fs::path p = prefix.path();
  const std::string id = DREADHOUSE_APP_ID;
  ASSERT_TRUE(fs::exists(p / "bin/dreadhouse"));
  EXPECT_TRUE(fs::exists(p / "share/dreadhouse/scenes/MainMenu.json"));
  EXPECT_TRUE(fs::is_directory(p / "share/dreadhouse/assets/Sounds"));
  std::string desktop = Read(p / "share/applications" / (id + ".desktop"));
  EXPECT_NE(desktop.find("Exec=dreadhouse\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("Icon=" + id + "\n"), std::string::npos) << desktop;
  std::string meta = Read(p / "share/metainfo" / (id + ".metainfo.xml"));
  EXPECT_NE(meta.find("<id>" + id + "</id>"), std::string::npos);
  EXPECT_NE(meta.find(std::string("version=\"") + DREADHOUSE_VERSION + "\""), std::string::npos);
  std::string png = Read(p / "share/icons/hicolor/256x256/apps" / (id + ".png"));
  dh::Texture icon;
  ASSERT_TRUE(icon.Decode(std::vector<uint8_t>(png.begin(), png.end()))) << "the icon is not a PNG";
  EXPECT_EQ(icon.width(), 256);
  EXPECT_EQ(icon.height(), 256);

  // A scene that only the installed copy has shows the data comes from the prefix, and the
  // run starts in another folder with no root named anywhere.
  std::ofstream(p / "share/dreadhouse/scenes/OnlyInstalled.json") << R"({"objects": [{"name": "Here"}]})";
  std::string run = "cd '" + elsewhere.path() + "' && env -u DREADHOUSE_ROOT '" + (p / "bin/dreadhouse").string() +
                    "' --headless --seconds 1 --data-dir '" + data.path() + "' --scene ";
  Result own = Shell(run + "OnlyInstalled");
  EXPECT_EQ(own.code, 0) << own.output;
  EXPECT_NE(own.output.find("scene 'OnlyInstalled' loaded"), std::string::npos) << own.output;
  Result nav = Shell(run + "NavTest");
  EXPECT_EQ(nav.code, 0) << nav.output;
  EXPECT_NE(nav.output.find("navigation mesh baked"), std::string::npos) << nav.output;
}

}  // namespace
