// Damaged, hostile or odd files never take the game down: each is one message that says what is
// wrong and where, and the load fails (a scene: exit code 2) or falls back (a material).
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/TestAccess.h"
#include "engine/setup/EngineSetup.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "support/Nesting.h"
#include "support/Command.h"
#include "support/Sim.h"

using namespace dh;

namespace {

namespace fs = std::filesystem;

using test::Nest;

// Scene text that must be refused, and what the one message must say.
struct Refused {
  const char* name;
  std::string text;
  // Matched as a substring of the message, so a case may give just the telling part and leave out
  // the file name before it.
  std::string says;
};

// Each case must fail the load, leave the expected text in the last error and log that text
// exactly once, so an error reported both where it is found and again by a caller fails the test.
TEST(BadSceneText, IsRefusedWithOneMessageNamingFileObjectPathAndField) {
  // The deep cases sit on exact limits. With 64 objects named n, the leaf would be level 65, so
  // the message names the 64th object's children: 63 times "n/" and a final "n". For arrays, the
  // root object, the objects list and the object take depths 1 to 3 and position is depth 4; 197
  // steps of [0] further in is depth 201, the first past 200.
  const std::vector<Refused> cases = {
      {"a number too large in a field",
       R"({"objects": [{"name": "House", "children": [{"name": "Door", "components": [
           {"type": "TouchButton", "key": 9e944}]}]}]})",
       "test.json: not valid JSON: object 'House/Door': components[0] (TouchButton).key: the number 9e944 is "
       "out of range"},
      {"a number too large in a position",
       R"({"objects": [{"name": "Crate", "position": [0, 1e400, 0]}]})",
       "test.json: not valid JSON: object 'Crate': position[1]: the number 1e400 is out of range"},
      {"a number too large in a template",
       R"({"templates": [{"name": "Spark", "scale": [-1e999, 1, 1]}], "objects": []})",
       "template object 'Spark': scale[0]: the number -1e999 is out of range"},
      {"a number too large in the settings",
       R"({"settings": {"fog": {"density": 1e400}}, "objects": []})",
       "test.json: not valid JSON: settings.fog.density: the number 1e400 is out of range"},
      {"a number fine for JSON but too large for a float",
       R"({"objects": [{"name": "Crate", "position": [0, 0, 1e300]}]})",
       "test.json: object 'Crate': position: element [2]: 1e+300 is out of range for a number"},
      {"objects nested thousands deep",
       R"({"objects": [)" + Nest(R"({"name": "n", "children": [)", R"({"name": "leaf"})", "]}", 5000) + "]}",
       "arrays and objects nested more than 200 deep"},
      {"objects nested one past the object limit",
       R"({"objects": [)" + Nest(R"({"name": "n", "children": [)", R"({"name": "leaf"})", "]}", 64) + "]}",
       "object '" + Nest("n/", "", "", 63) + "n': children: objects nested more than 64 deep"},
      {"objects nested past the object limit",
       R"({"objects": [)" + Nest(R"({"name": "n", "children": [)", R"({"name": "leaf"})", "]}", 80) + "]}",
       "objects nested more than 64 deep"},
      {"arrays nested thousands deep",
       R"({"objects": [{"name": "A", "position": )" + Nest("[", "0", "]", 100000) + "}]}",
       "object 'A': position" + Nest("[0]", "", "", 197) + ": arrays and objects nested more than 200 deep"},
      {"a name that is not a string",
       R"({"objects": [{"name": "Room", "children": [{"name": 42}]}]})",
       "object 'Room/?': name: the name must be a string, found a number"},
      {"an element of the wrong type",
       R"({"objects": [{"name": "Crate", "position": [0, "up", 0]}]})",
       "object 'Crate': position: element [1]: expected a number, found a string"},
      {"a list element of the wrong type",
       R"({"objects": [{"name": "Guard", "components": [{"type": "NavAgent"},
           {"type": "WaypointPatrol", "waypoints": [null, {"ref": "Guard"}, 7]}]}]})",
       "object 'Guard': WaypointPatrol.waypoints: element [2]: expected {\"ref\": path} or null, found a number"},
      {"a type that is not a string", R"({"objects": [{"name": "Lamp", "components": [{"type": ["Light"]}]}]})",
       "object 'Lamp': components[0].type: the type must be a string, found an array"},
      {"a component that is not an object", R"({"objects": [{"name": "Lamp", "components": ["Light"]}]})",
       "object 'Lamp': components[0]: each component must be a JSON object, found a string"},
      {"a child that is not an object",
       R"({"objects": [{"name": "Room", "children": [{"name": "Chair"}, "Table"]}]})",
       "object 'Room': children[1]: each object must be a JSON object, found a string"},
      {"a root that is not an object", R"({"objects": [{"name": "Room"}, 3]})",
       "test.json: objects[1]: each object must be a JSON object, found a number"},
      {"a hook argument too large",
       R"({"objects": [{"name": "A", "components": [{"type": "Slider"}, {"type": "Button", "clicked": [
           {"target": "A", "component": "Slider", "method": "SetValue", "arg": 1e39}]}]}]})",
       "object 'A': Button.clicked[0]: arg: 1e+39 is out of range for a number"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Sim for each case, so the last error and the log counts cannot carry over from the
    // case before.
    test::Sim sim;
    EXPECT_FALSE(sim.Load(c.text));
    EXPECT_NE(sim.lastError().find(c.says), std::string::npos) << sim.lastError();
    EXPECT_EQ(sim.log().Count("", true), 1);
    EXPECT_EQ(sim.log().Count(c.says, true), 1);
  }
}

// ---- files: includes, folders, the program's exit code ----

using Result = test::CommandResult;

// The arguments travel as one command line string, so callers must quote paths themselves.
Result RunGame(const std::string& args) { return test::RunCommand(test::ProgramLine(args)); }

// GoogleTest builds a new fixture for each test, so each starts with two fresh folders and sees no
// files written by another. Tests write their scenes first, then start the real program on them.
class BadSceneFiles : public ::testing::Test {
 protected:
  void Write(const std::string& rel, const std::string& text) {
    fs::path p = fs::path(root.path()) / rel;
    // An ofstream does not create missing folders, so without this the write would fail silently
    // and the program would report a missing file instead of the damage under test.
    fs::create_directories(p.parent_path());
    // Binary mode keeps the bytes as given, control characters included. The stream is a
    // temporary, so it is flushed and closed at the end of this statement, before a program is
    // started to read the file.
    std::ofstream(p, std::ios::binary) << text;
  }
  // The scene is a bare name such as Huge, for scenes/Huge.json. It goes in unquoted and last, so
  // it must be a single plain word. The one second limit keeps the run short should a scene load
  // after all.
  Result Run(const std::string& scene) {
    return RunGame("--headless --seconds 1 --root '" + root.path() + "' --data-dir '" + data.path() +
                   "' --scene " + scene);
  }
  test::TempDir root, data;
};

TEST_F(BadSceneFiles, TheProgramSaysWhatIsWrongOnceAndExitsTwo) {
  Write("scenes/Huge.json", R"({"objects": [{"name": "Lamp", "components": [{"type": "TouchButton", "key": 1e400}]}]})");
  Write("scenes/parts/Big.json", R"({"objects": [{"name": "Shelf", "position": [9e944, 0, 0]}]})");
  // The scene itself is well formed; the error is in its part, and the message must name the
  // part's file, not the scene that includes it.
  Write("scenes/WithPart.json", R"({"include": ["parts/Big.json"], "objects": []})");
  Write("scenes/parts/Fine.json", R"({"objects": [{"name": "Fine"}]})");
  // The first include is good, so the expected include[1] shows that the index counts from zero
  // over the whole list. As the missing part cannot be read, it is the including file that the
  // message starts with.
  Write("scenes/WithoutPart.json", R"({"include": ["parts/Fine.json", "parts/Gone.json"], "objects": []})");
  // A folder with a scene file's name. On Linux a folder can be opened for reading and fails only
  // when read, so it needs a message of its own.
  fs::create_directories(fs::path(root.path()) / "scenes" / "Folder.json");
  struct Case {
    const char* scene;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"Huge", "Huge.json: not valid JSON: object 'Lamp': components[0] (TouchButton).key: the number 1e400 is out of range"},
      {"WithPart", "parts/Big.json: not valid JSON: object 'Shelf': position[0]: the number 9e944 is out of range"},
      {"WithoutPart", "WithoutPart.json: include[1]: cannot read the part 'parts/Gone.json'"},
      {"Folder", "Folder.json: is a folder, not a scene file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    Result r = Run(c.scene);
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    size_t errors = 0;
    // Counts the error marks over the whole output, stepping one character past each find so that
    // the search moves on. The exit code and the text alone would not notice a second error line.
    for (size_t at = r.output.find("[E]"); at != std::string::npos; at = r.output.find("[E]", at + 1)) ++errors;
    EXPECT_EQ(errors, 1u) << r.output;
  }
}

TEST_F(BadSceneFiles, ControlCharactersFromAFileReachTheTerminalEscaped) {
  // A type name carrying a terminal escape sequence (clear the screen) and a bell.
  Write("scenes/Escapes.json", "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Evil\\u001b[2J\\u0007\"}]}]}");
  Write("scenes/RawBytes.json", std::string("{\"objects\": [{\"name\": \"B\x1b[31m\", \"tag\": 5}]}"));
  for (const char* scene : {"Escapes", "RawBytes"}) {
    SCOPED_TRACE(scene);
    Result r = Run(scene);
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find('\x07'), std::string::npos) << r.output;
  }
  // The loop would also pass if the characters were simply dropped. This run checks that they are
  // shown in readable form, as a backslash, an x and two hex digits.
  Result r = Run("Escapes");
  EXPECT_NE(r.output.find("unknown component type 'Evil\\x1b[2J\\x07'"), std::string::npos) << r.output;
}

TEST_F(BadSceneFiles, IncludesFanningOutAreBoundedAndASharedPartIsReadOnceAndComesInAtEachPlace) {
  // Eight files on each of eight levels, each including all eight of the level below: 8^8
  // inclusions if nothing bounded them.
  auto name = [](int level, int i) { return "parts/L" + std::to_string(level) + "_" + std::to_string(i) + ".json"; };
  // This makes 8 x 8 = 64 different parts, no more than the limit itself, so it is the repeated
  // inclusions of the same parts that take the load past it. The last level includes nothing and
  // gets an empty list.
  for (int level = 1; level <= 8; ++level)
    for (int i = 0; i < 8; ++i) {
      std::string inc;
      if (level < 8)
        for (int j = 0; j < 8; ++j) inc += (j ? ", \"" : "\"") + name(level + 1, j) + "\"";
      Write("scenes/" + name(level, i),
            "{\"include\": [" + inc + "], \"objects\": [{\"name\": \"O" + std::to_string(level) + "\"}]}");
    }
  std::string top;
  for (int j = 0; j < 8; ++j) top += (j ? ", \"" : "\"") + name(1, j) + "\"";
  Write("scenes/Fan.json", "{\"include\": [" + top + "], \"objects\": []}");
  // The time covers the whole run of the program, start and exit included, so the limit below is
  // generous: it is there to catch growth toward 8^8 = 16,777,216 inclusions, not to measure
  // speed.
  auto start = std::chrono::steady_clock::now();
  Result r = Run("Fan");
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("more than 64 included files in one load"), std::string::npos) << r.output;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));  // no 8^8 reads

  // A part included from several places (read once, from the load's cache) is brought in at
  // each place; a file including itself through another is named.
  Write("scenes/parts/Shared.json", R"({"objects": [{"name": "Shared"}]})");
  Write("scenes/parts/Left.json", R"({"include": ["parts/Shared.json"], "objects": [{"name": "Left"}]})");
  Write("scenes/parts/Right.json", R"({"include": ["parts/Shared.json"], "objects": [{"name": "Right"}]})");
  Write("scenes/Diamond.json", R"({"include": ["parts/Left.json", "parts/Right.json"], "objects": []})");
  Write("scenes/parts/Ping.json", R"({"include": ["parts/Pong.json"], "objects": []})");
  Write("scenes/parts/Pong.json", R"({"include": ["parts/Ping.json"], "objects": []})");
  Write("scenes/Cycle.json", R"({"include": ["parts/Ping.json"], "objects": []})");
  // From here the engine runs inside the test, because the checks need its live objects and its
  // last error, which the program's output does not give.
  Engine engine(EngineConfig{root.path(), true});
  // The kernel tells every open of a file in parts/.
  int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, (fs::path(root.path()) / "scenes/parts").c_str(), IN_OPEN), 0);
  EXPECT_TRUE(engine.OpenScene("Diamond")) << engine.lastLoadError();
  std::map<std::string, int> opens;
  // The kernel fills this buffer with event records that are read in place, so it needs their
  // alignment.
  alignas(inotify_event) char events[8192];
  // One read can return several events of different lengths. Each is a fixed header followed by
  // len bytes of padded name, so the next begins at header size plus len. An event on the watched
  // folder itself has no name and a len of 0, and is not counted.
  for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
    for (char* at = events; at < events + n;) {
      auto* e = reinterpret_cast<inotify_event*>(at);
      if (e->len) ++opens[e->name];
      at += sizeof(inotify_event) + e->len;
    }
  close(watch);
  // The whole map is compared, so an open of any other part fails too. Diamond.json is absent
  // because it lies in scenes, outside the watched folder.
  EXPECT_EQ(opens, (std::map<std::string, int>{{"Left.json", 1}, {"Right.json", 1}, {"Shared.json", 1}}));
  std::vector<std::string> names;
  for (SceneObject* g : TestAccess::LiveObjects(false)) names.push_back(g->name);
  // Included objects come before the file's own, at each level: Left brings Shared and then
  // itself, Right does the same. Shared therefore stands twice although its file was opened once.
  EXPECT_EQ(names, (std::vector<std::string>{"Shared", "Left", "Shared", "Right"}));
  // Cycle includes Ping, Ping includes Pong, and Pong's include leads back to Ping. The message
  // therefore names Pong, the file whose entry closes the ring, rather than the scene that was
  // asked for.
  EXPECT_FALSE(engine.OpenScene("Cycle"));
  EXPECT_NE(engine.lastLoadError().find("parts/Pong.json: include[0]: 'parts/Ping.json' includes itself"),
            std::string::npos)
      << engine.lastLoadError();
}

// Unlike a scene, a bad material must not stop the load: the scene opens and its three objects
// each get a usable material.
TEST(BadMaterialFile, FallsBackToPlainWhiteWithOneMessage) {
  test::TempDir root;
  fs::create_directories(fs::path(root.path()) / "assets" / "Materials");
  std::ofstream(fs::path(root.path()) / "assets/Materials/Huge.json") << R"({"color": [1, 1e400, 1]})";
  std::ofstream(fs::path(root.path()) / "assets/Materials/Deep.json") << R"({"color": )" + Nest("[", "1", "]", 5000) + "}";
  std::ofstream(fs::path(root.path()) / "assets/Materials/Float.json") << R"({"color": [1, 1e300, 1], "transparent": true})";
  // Created before the engine and so destroyed after it, the capture is in place for the engine's
  // whole life.
  LogCapture log;
  Engine engine(EngineConfig{root.path(), true});
  EngineServices services(engine);
  ASSERT_TRUE(engine.LoadSceneText(R"({"objects": [
      {"name": "A", "components": [{"type": "MeshView", "material": "Materials/Huge.json"}]},
      {"name": "B", "components": [{"type": "MeshView", "material": "Materials/Deep.json"}]},
      {"name": "C", "components": [{"type": "MeshView", "material": "Materials/Float.json"}]}]})",
                                   "test.json"))
      << engine.lastLoadError();
  for (const char* obj : {"A", "B", "C"}) {
    auto* r = FindObject(obj)->Get<MeshView>();
    // This stops the test on a null material, because the next line reads through the pointer.
    ASSERT_NE(r->material, nullptr) << obj;
    EXPECT_EQ(r->material->color, Color(1, 1, 1, 1)) << obj;
  }
  // Float.json is valid JSON: 1e300 fits a double but not a float, whose largest value is about
  // 3.4e38. So just the colour is refused, while the other two files fail as a whole.
  EXPECT_TRUE(FindObject("C")->Get<MeshView>()->material->transparent);  // the good keys still count
  EXPECT_EQ(log.Count("Huge.json': not valid JSON (color[1]: the number 1e400 is out of range); it shows as plain white",
                      true),
            1);
  // The root object is depth 1 and the colour array depth 2, so 199 steps of [0] further in reach
  // depth 201, the first one refused.
  EXPECT_EQ(log.Count("Deep.json': not valid JSON (color" + Nest("[0]", "", "", 199) +
                          ": arrays and objects nested more than 200 deep)",
                      true),
            1);
  EXPECT_EQ(log.Count("Float.json': 'color' has a value of the wrong type", true), 1);
  EXPECT_EQ(log.Count("", true), 3);
}

// Texture and skin files are pictures from outside too: only PNG and JPEG, sized from their
// header before anything is decoded. A bad one is one message and a plain white texture.
TEST(BadTextureFile, IsOneMessageAndAPlainWhiteTexture) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string says;
  };
  std::string bomb;  // a PNG header claiming 40000 x 40000 pixels (6.4 GB decoded)
  {
    // Starts from a real picture, so that everything but the size is well formed. In a PNG the
    // width stands at byte 16 and the height at byte 20, high byte first: 40000 is 0x9C40 and
    // becomes 00 00 9C 40. The header's checksum is left as it was, yet the size is what must be
    // reported.
    std::vector<uint8_t> png = Texture::Create(1, 1)->EncodePng();
    for (size_t at : {16u, 20u})
      for (int i = 0; i < 4; ++i) png[at + i] = uint8_t(40000u >> (24 - 8 * i));
    bomb.assign(png.begin(), png.end());
  }
  std::string cut, undefined;
  std::string codes;  // a JPEG whose first Huffman table claims 255 codes more than it has
  {
    std::vector<uint8_t> rgb(8 * 8 * 3, 90);
    // The JPEG writer hands over its output in pieces, so each call has to append. The lambda
    // captures nothing, which lets it pass as a plain function pointer; the string arrives through
    // the context argument.
    auto put = [](void* out, void* data, int size) { static_cast<std::string*>(out)->append(static_cast<const char*>(data), size_t(size)); };
    ASSERT_TRUE(stbi_write_jpg_to_func(put, &codes, 8, 8, 3, rgb.data(), 90));
    // Shows that the undamaged picture is accepted, so the refusals below come from the edits and
    // not from the picture.
    ASSERT_TRUE(Texture::Create(1, 1)->Decode(std::vector<uint8_t>(codes.begin(), codes.end()))) << "as written, it decodes";
    const size_t dht = codes.find("\xff\xc4");
    ASSERT_NE(dht, std::string::npos);
    // Two bytes of marker, two of length, one of table id and sixteen counts make 21, so the cut
    // at 30 falls among the first table's symbols. This copy and the next must be taken before the
    // count in codes is overwritten below.
    cut = codes.substr(0, dht + 30);  // its Huffman tables cut off
    undefined = codes;                // its scan decoding with tables 3, never defined
    const size_t sos = undefined.find("\xff\xda");
    ASSERT_NE(sos, std::string::npos);
    // After the scan marker come two bytes of length, one for the number of components and the
    // first component's id, so byte 6 holds its table choice: the high half picks the DC table,
    // the low half the AC table, and 0x33 asks for number 3 in both.
    undefined[sos + 6] = char(0x33);
    codes[dht + 4 + 16] = char(255);  // the count of 16-bit codes of its first table
  }
  // All are saved with a .png name, so the kind must be told from the content. The truncated PNG
  // keeps 20 bytes, which ends after the width and before the height. The last case is one byte
  // over 16 x 1024 x 1024 = 16777216.
  const Case cases[] = {
      {"a 16-bit PNM of 19 bytes", "P5 4096 4096 65535\n", "it is a PNM, not a PNG or JPEG picture"},
      {"a JPEG whose Huffman table claims too many codes", codes, "its JPEG Huffman table claims"},
      {"a JPEG cut off in its tables", cut, "its JPEG structure is cut short"},
      {"a JPEG scan using a table never defined", undefined, "its JPEG scan uses a Huffman table it never defines"},
      {"a PNM of 14 bytes claiming a billion pixels", "P6 32000 32000", "it is a PNM, not a PNG or JPEG picture"},
      {"a PNG header claiming 40000x40000", bomb, "it is 40000x40000 pixels, more than 4096 a side"},
      {"a truncated PNG", bomb.substr(0, 20), "its PNG header cannot be read"},
      {"an empty file", "", "it is empty"},
      {"a file larger than a picture may be", std::string((16u << 20) + 1, '\xff'), "it is 16777217 bytes, more than 16777216"},
  };
  test::TempDir root;
  fs::create_directories(fs::path(root.path()) / "assets" / "Textures");
  LogCapture log;
  Engine engine(EngineConfig{root.path(), true});
  EngineServices services(engine);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string file = "Textures/Bad" + std::to_string(i) + ".png";
    std::ofstream(fs::path(root.path()) / "assets" / file, std::ios::binary) << c.bytes;
    // Drops the messages of the cases before, so the counts below belong to this file alone.
    log.Clear();
    std::shared_ptr<Texture> t = Texture::Load(file);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width(), 1);
    EXPECT_EQ(t->PixelAt(0, 0), Color(1, 1, 1, 1));
    EXPECT_EQ(log.Count("", true), 1);
    EXPECT_EQ(log.Count("Bad" + std::to_string(i) + ".png': " + c.says, true), 1);
    // The same bytes given straight to Decode must be refused with the texture left alone. It
    // starts 3 wide, unlike the 1 wide fallback, so a replaced picture would show.
    auto decoded = Texture::Create(3, 3);
    EXPECT_FALSE(decoded->Decode(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end())));
    EXPECT_EQ(decoded->width(), 3) << "unchanged";
  }
}

// ---- repeated errors ----

TEST(RepeatedErrors, AreLoggedOncePerObjectWithACount) {
  test::Sim sim;
  // Two patrolling agents on a scene with no floor, so no navigation mesh: each asks for a
  // destination every frame.
  ASSERT_TRUE(sim.Load(R"({"objects": [
      {"name": "Mark", "position": [5, 0, 0]},
      {"name": "Walker", "components": [{"type": "NavAgent"}, {"type": "WaypointPatrol", "waypoints": [{"ref": "Mark"}]}]},
      {"name": "Runner", "components": [{"type": "NavAgent"}, {"type": "WaypointPatrol", "waypoints": [{"ref": "Mark"}]}]}]})"))
      << sim.lastError();
  sim.RunFor(2.0f);
  // Counted while the scene still runs: one line for each object, though both fail in the same
  // way, so one agent's error does not silence the other's.
  EXPECT_EQ(sim.log().Count("SetDestination on 'Walker': the agent is not on a navigation mesh", true), 1);
  EXPECT_EQ(sim.log().Count("SetDestination on 'Runner': the agent is not on a navigation mesh", true), 1);
  sim.engine().Shutdown();  // the counts are told as the scene goes
  // The open bracket at the end sets the closing line with its count apart from the first message,
  // which has the same words without it.
  EXPECT_EQ(sim.log().Count("SetDestination on 'Walker': the agent is not on a navigation mesh (", true), 1);
  bool counted = false;
  for (const LogLine& l : sim.log().Lines())
    if (l.text.find("'Walker'") != std::string::npos && l.text.find(" more times)") != std::string::npos) {
      // Reading starts after the last bracket and stoi stops at the first character that is not a
      // digit, so "(119 more times)" gives 119. The bound of 100 leaves room below the roughly 120
      // frames of the run.
      int n = std::stoi(l.text.substr(l.text.rfind('(') + 1));
      counted = n >= 100;  // about one a frame for two seconds
    }
  EXPECT_TRUE(counted);
}

TEST(LogEscape, WritesControlCharactersAsEscapes) {
  struct Case {
    std::string raw, escaped;
  };
  // The zero byte case gives its length, 5, because a plain literal would end at the zero. The c1
  // literal is split because a hex escape takes in every hex digit that follows, and the 31 would
  // join the 9b. C2 9B is the UTF-8 form of the control character U+009B and is escaped, while C3
  // A9 is a letter and passes unchanged.
  for (const Case& c : {Case{"plain text", "plain text"}, Case{"a\nb\tc\r", "a\\nb\\tc\\r"},
                        Case{"\x1b[2J\x07", "\\x1b[2J\\x07"}, Case{std::string("nul\0x", 5), "nul\\x00x"},
                        Case{"del\x7f", "del\\x7f"}, Case{"c1 \xc2\x9b" "31m", "c1 \\u009b31m"},
                        Case{"caf\xc3\xa9", "caf\xc3\xa9"}})
    EXPECT_EQ(Log::Escape(c.raw), c.escaped) << c.raw;
}

}  // namespace
