// The catalogue controllers and the review flags on the real engine, the real remote
// configuration service and real downloads, against a web server on 127.0.0.1 that serves the
// configuration and the icons. The list is the menu's scene part (parts/MoreGames.json).
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "MyConfigRemote/MyRemoteConfiguration.h"
#include "MyMoreGamesManager.h"
#include "NetworkCheck.h"
#include "RemoteConfig/MoreGames/Scripts/GamePrefab.h"
#include "RemoteConfig/MoreGames/Scripts/JsonHelper.h"
#include "RemoteConfig/MoreGames/Scripts/MoreGamesManager.h"
#include "Scripts/AdsController.h"
#include "engine/core/TestAccess.h"
#include "engine/services/HttpClient.h"
#include "engine/services/RemoteConfigService.h"
#include "engine/services/UrlOpener.h"
#include "engine/services/InternetProbe.h"
#include "platform/Ads.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Json.h"
#include "platform/ListLayout.h"
#include "platform/Probe.h"
#include "platform/Stores.h"
#include "platform/UI.h"
#include "support/LocalHttpServer.h"
#include "support/Sim.h"
#include "support/TestWebServer.h"

using namespace dh;
using dh::test::Sim;
using dh::test::TestWebServer;
using dh::test::WebRoute;

namespace {

// Writes `open` n times and then `close` n times, so Nest("[", "]", 2) gives "[[]]". The opening
// and closing halves balance, which leaves the depth as the only thing a parser can object to.
std::string Nest(const std::string& open, const std::string& close, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += open;
  for (int i = 0; i < n; ++i) s += close;
  return s;
}

// A PNG file whose header claims `w` x `h` pixels.
std::string PngClaiming(uint32_t w, uint32_t h) {
  // A PNG starts with an 8-byte signature, then the header chunk's 4-byte length and 4-byte type,
  // so the width sits at bytes 16 to 19 and the height at 20 to 23, high byte first. 20000 is
  // 0x4E20 and is written as 00 00 4E 20. Only these eight bytes change; the pixel data stays that
  // of the 1x1 picture.
  std::vector<uint8_t> png = Texture::Create(1, 1)->EncodePng();
  for (int i = 0; i < 4; ++i) png[16 + i] = uint8_t(w >> (24 - 8 * i)), png[20 + i] = uint8_t(h >> (24 - 8 * i));
  return std::string(png.begin(), png.end());
}

// Only the body is set; status and headers stay at the defaults of WebRoute.
WebRoute Body(std::string bytes) {
  WebRoute r;
  r.body = std::move(bytes);
  return r;
}

// Has to match the controllers' own file name character for character, blank included: SetUp
// deletes by this path, and a mismatch would leave icons of an earlier test on disk.
std::string IconFile(int index) { return Files::PersistentDataPath() + "/ Icon" + std::to_string(index) + ".jpg"; }

// A test serves its icons and configuration first, then loads the scene, then pumps frames and
// looks at the outcome. The order matters because loading the scene starts the fetch from whatever
// address is configured at that moment.
class MoreGamesTest : public ::testing::Test {
 protected:
  // Resets what outlives a scene: statics, files, the PASSED preference and the opener. Tests with
  // a table of cases call it again for each case; it does not touch the members, so routes,
  // recorded requests and opened addresses carry over from case to case.
  void SetUp() override {
    // 30, 60 and 10 differ on purpose from the 60, 30 and 0.1 that a start-up without remote
    // values hands over. That lets a test tell "nothing was handed over" from "the defaults were
    // handed over".
    AdsController::AdsIntervalTime = 30;
    AdsController::TimeWhenLastAdsShown = -30;
    AdsController::Adsincrement = 1;
    NetworkCheck::NetworkCheckTime = 60;
    NetworkCheck::RetryTime = 10;
    MoreGamesManager::JsonText.clear();
    MyMoreGamesManager::JsonText.clear();
    // Covers indices 0 to 9. A test with a catalogue of more than ten games would need a higher
    // bound here.
    for (int i = 0; i < 10; ++i) std::filesystem::remove(IconFile(i));
    // A configuration kept by an earlier test would otherwise serve as the offline copy of the
    // next one.
    std::filesystem::remove(remoteconfig::CacheFilePath());
    Preferences::Remove("PASSED");
    http::SetImageLimits({1});
    // Records addresses instead of opening them. The lambda holds a pointer to this fixture, so
    // TearDown has to replace it before the fixture goes away.
    urls::SetOpenerForTests([this](const std::string& a) { opened.push_back(a); });
  }
  // Puts the process-wide services back to their default settings, so that no later test talks to
  // this fixture's web server or calls its opener.
  void TearDown() override {
    remoteconfig::Configure({});
    Internet::ConfigureProbe({});
    http::SetImageLimits({});
    urls::SetOpenerForTests({});
  }

  /// The catalogue document of `count` games; game i's icon is /icons/i.png.
  std::string Catalogue(int count) {
    JsonValue items = JsonValue::Array();
    for (int i = 0; i < count; ++i) {
      JsonValue g = JsonValue::Object();
      g.Set("GameName", JsonValue::Of("Game " + std::to_string(i)));
      g.Set("GameUrl", JsonValue::Of("https://example.org/games/" + std::to_string(i)));
      g.Set("GameIconUrl", JsonValue::Of(web.url("/icons/" + std::to_string(i) + ".png")));
      items.Push(g);
    }
    // Tests edit this text by searching for exact pieces such as "GameName":"Game 1", with its
    // trailing comma, so they depend on the compact form and on GameName not being the last
    // member.
    return JsonValue::Object().Set("Items", items).Dump();
  }
  // Indices in `failing` still get a route, one that answers 404, so their requests show up in the
  // server's request order like the others.
  void ServeIcons(int count, std::set<int> failing = {}) {
    for (int i = 0; i < count; ++i)
      web.Serve("/icons/" + std::to_string(i) + ".png", failing.count(i) ? WebRoute::Text("gone", 404) : WebRoute::Png(8, 8));
  }
  /// Serves a configuration; `keys` is a JSON object of keys.
  void ServeConfig(const std::string& keys, double delay = 0) {
    web.Serve("/config.json", WebRoute::Json(keys).Delayed(delay));
    // Call before LoadMenu for the start-up to see it. Calling it again later swaps the document
    // for the next fetch, which the review flag tests use.
    remoteconfig::Configure({web.url("/config.json"), 5});
  }
  // `jsonText` goes in as a string value, a JSON document inside a JSON document. A broken
  // catalogue therefore leaves the configuration around it readable.
  static std::string Keys(bool show, const std::string& jsonText, const std::string& more = "") {
    JsonValue k = JsonValue::Object();
    k.Set("IsShowMoreGames", JsonValue::Of(show)).Set("JsonText", JsonValue::Of(jsonText));
    std::string text = k.Dump();
    // `more` is raw members without braces: the closing brace is cut off, the members are appended
    // and the brace is put back. Keys(false, "", "\"a\": 1") ends in ,"a": 1}.
    if (!more.empty()) text = text.substr(0, text.size() - 1) + "," + more + "}";
    return text;
  }

  // Can be called repeatedly in one test; each call replaces the scene, so panel and entries are
  // looked up afresh and older object pointers must not be used. A failed ASSERT in here ends only
  // this helper, not the test that called it.
  void LoadMenu() {
    ASSERT_TRUE(sim.Load(R"({"include": ["parts/MoreGames.json"],
      "objects": [{"name": "AdsController", "components": [{"type": "AdsController"}]}]})"))
        << sim.lastError();
    panel = Find("MoreGamesPanel");
    entries = Find("Entries");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(entries, nullptr);
  }
  // Returns the first live object of that name, or null. Hidden objects are found too, which
  // LoadMenu needs since the panel starts out closed.
  static SceneObject* Find(const std::string& name) {
    for (SceneObject* g : TestAccess::LiveObjects(true))
      if (g->name == name) return g;
    return nullptr;
  }
  /// Runs `frames` frames, letting every request out finish before each.
  void Pump(int frames = 90) {
    for (int i = 0; i < frames; ++i) {
      http::WaitForIdle(10);
      // Sampled after the wait but before the frame that can start the next request;
      // IconsAreFetchedOneAtATime expects the highest value seen to be exactly 1.
      maxOutstanding = std::max(maxOutstanding, http::Outstanding());
      sim.Frame();
    }
  }
  // Looks at the direct children only, in child order, and skips those without a GamePrefab.
  // Entries on a page that is not showing are included, so the size is that of the whole list. A
  // position here is not the game's index once an icon has failed.
  std::vector<GamePrefab*> Entries() const {
    std::vector<GamePrefab*> out;
    for (Transform* child : entries->transform()->children())
      if (auto* g = child->sceneObject()->Get<GamePrefab>()) out.push_back(g);
    return out;
  }
  std::vector<int> EntryIndices() const {
    std::vector<int> out;
    for (GamePrefab* g : Entries()) out.push_back(g->index);
    return out;
  }
  // Reads the panel's own switch, whatever its parents are set to. The button tests use
  // activeInTree instead, because they care about what the player can see.
  bool Shown() const { return panel->activeOwn(); }
  // Covers everything the server was asked since the fixture was made, in order of arrival. SetUp
  // does not clear it.
  std::vector<std::string> IconRequests() const {
    std::vector<std::string> out;
    for (const std::string& p : web.requestOrder())
      if (p.starts_with("/icons/")) out.push_back(p);
    return out;
  }

  // Declared before sim, so it is destroyed after it: the server is still there while the engine
  // shuts down.
  TestWebServer web;
  Sim sim;
  SceneObject* panel = nullptr;
  SceneObject* entries = nullptr;
  std::vector<std::string> opened;
  int maxOutstanding = 0;
};

// Entries keep their catalogue index, so the failure of game 1 leaves 0 and 2 and not 0 and 1. The
// panel opens because game 2, the last one, got its icon.
TEST_F(MoreGamesTest, ThreeGamesWhoseSecondIconFailsGetEntriesZeroAndTwoAndTheListShowsWithTheLast) {
  ServeIcons(3, {1});
  ServeConfig(Keys(true, Catalogue(3)));
  LoadMenu();
  EXPECT_FALSE(Shown());
  Pump();
  EXPECT_EQ(EntryIndices(), (std::vector<int>{0, 2}));
  EXPECT_TRUE(Shown());
  EXPECT_EQ(IconRequests(), (std::vector<std::string>{"/icons/0.png", "/icons/1.png", "/icons/2.png"})) << "in array order";
  EXPECT_EQ(sim.log().Count("Could not download image HTTP 404", true), 1);
  EXPECT_EQ(sim.log().Count("Called"), 1);

  // Each entry shows its own game, with the icon read back from its file.
  std::vector<GamePrefab*> e = Entries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[1]->Title->text, "Game 2");
  EXPECT_EQ(e[1]->GameUrl, "https://example.org/games/2");
  ASSERT_NE(e[1]->IconImage->sprite, nullptr);
  // ServeIcons serves 8x8 pictures, so a width of 8 shows that the sprite came from the served
  // icon.
  EXPECT_EQ(Sprites::TextureOf(e[1]->IconImage->sprite.get())->width(), 8);

  // The icon files: a blank before "Icon", PNG inside although the name ends in .jpg.
  EXPECT_TRUE(std::filesystem::exists(Files::PersistentDataPath() + "/ Icon0.jpg"));
  EXPECT_FALSE(Files::Exists(IconFile(1)));
  auto bytes = Files::ReadAllBytes(IconFile(2));
  ASSERT_TRUE(bytes);
  ASSERT_GE(bytes->size(), 8u);
  // Bytes 1 to 3 of the PNG signature spell its name; byte 0 is not a letter and is left out of
  // the check.
  EXPECT_EQ((*bytes)[1], 'P');
  EXPECT_EQ((*bytes)[2], 'N');
  EXPECT_EQ((*bytes)[3], 'G');
}

// What opens the panel is the success of the last game, not the number of entries: with game 2 of
// three failing, two entries exist and the panel still stays shut.
TEST_F(MoreGamesTest, TheListStaysHiddenWhenTheLastGamesIconFails) {
  struct Case {
    const char* name;
    int games;
    std::set<int> failing;
    std::vector<int> built;
  };
  const Case cases[] = {
      {"one game, failing", 1, {0}, {}},
      {"the last of three failing", 3, {2}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Run by hand because the framework calls it once per test, not once per case. The scene
    // itself is replaced by LoadMenu below.
    SetUp();
    ServeIcons(c.games, c.failing);
    ServeConfig(Keys(true, Catalogue(c.games)));
    LoadMenu();
    Pump();
    EXPECT_EQ(EntryIndices(), c.built);
    EXPECT_FALSE(Shown());
  }
}

// Button and panel follow different rules: the button needs at least one entry, while the panel
// opens by itself only when the last icon arrives. The second case separates the two, with entries
// 0 and 1 built, the panel shut and the button showing.
TEST_F(MoreGamesTest, TheMoreGamesButtonShowsOnceTheListHasEntriesAndOpensItAgainAfterEveryClose) {
  struct Case {
    const char* name;
    bool on;
    int games;
    std::set<int> failing;
    bool button;
  };
  const Case cases[] = {
      {"three games", true, 3, {}, true},
      {"the last of three failing: the list stays shut but can be opened", true, 3, {2}, true},
      {"one game, failing", true, 1, {0}, false},
      {"the catalogue off", false, 3, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ServeIcons(c.games, c.failing);
    ServeConfig(Keys(c.on, Catalogue(c.games)));
    LoadMenu();
    SceneObject* button = Find("MoreGamesBtn");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->activeInTree()) << "hidden while the icons come";
    Pump();
    EXPECT_EQ(button->activeInTree(), c.button);
    if (!c.button) {
      // Called directly, since the hidden button offers no way to click it.
      Find("MoreGamesManager")->Get<MoreGamesManager>()->OpenMoreGames();
      EXPECT_FALSE(Shown()) << "an empty list does not open";
      continue;
    }
    // Closed and opened again and again, clicks within one frame as well as a frame apart.
    for (int round = 0; round < 4; ++round) {
      // In round 0 the panel may still be shut, as in the case whose last icon failed, and then
      // there is nothing to close. From round 1 on the previous round has left it open.
      if (round > 0 || Shown()) {
        ASSERT_TRUE(UI::Click(Find("CloseBtn"))) << "round " << round;
      }
      EXPECT_FALSE(Shown()) << "round " << round;
      // Odd rounds run a frame after each click; even rounds close and reopen within the same
      // frame. Both must give the same result.
      if (round % 2) sim.Frame();
      ASSERT_TRUE(UI::Click(button)) << "round " << round;
      EXPECT_TRUE(Shown()) << "round " << round;
      if (round % 2) sim.Frame();
    }
    EXPECT_EQ(Entries().size(), c.failing.empty() ? 3u : 2u) << "no entry is built twice";
  }
}

TEST_F(MoreGamesTest, IconsAreFetchedOneAtATime) {
  // The delay keeps each request out long enough for overlapping ones to be counted together; with
  // all three sent at once the maximum would rise above 1.
  for (int i = 0; i < 3; ++i) web.Serve("/icons/" + std::to_string(i) + ".png", WebRoute::Png(4, 4).Delayed(0.05));
  ServeConfig(Keys(true, Catalogue(3)));
  LoadMenu();
  Pump();
  EXPECT_EQ(EntryIndices(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(maxOutstanding, 1);
}

TEST_F(MoreGamesTest, WithTheCatalogueOffNothingIsDownloadedOrWrittenButTheTimingsAreHandedOver) {
  ServeIcons(2);
  // All three timings differ from both SetUp's values and the defaults, so the checks below can
  // pass only if the served numbers arrive although the catalogue is off.
  ServeConfig(Keys(false, Catalogue(2), R"("timeToShowAds": 45, "timeToCheckInternet": 20, "timeTowaitInRetry": 2)"));
  LoadMenu();
  Pump();
  EXPECT_TRUE(IconRequests().empty());
  EXPECT_TRUE(Entries().empty());
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(Files::Exists(IconFile(0)));
  EXPECT_FLOAT_EQ(AdsController::AdsIntervalTime, 45);
  EXPECT_FLOAT_EQ(NetworkCheck::NetworkCheckTime, 20);
  EXPECT_FLOAT_EQ(NetworkCheck::RetryTime, 2);
}

TEST_F(MoreGamesTest, TheServerDownAtStartGivesTheDefaultTimingsAndNoList) {
  // No server answers at this address, so the fetch fails. The start-up still runs to its end and
  // hands over the defaults, replacing SetUp's 30, 60 and 10.
  remoteconfig::Configure({test::ClosedPortUrl() + "config.json", 5});
  LoadMenu();
  Pump(40);
  EXPECT_EQ(sim.log().Count("Called"), 1);
  EXPECT_FLOAT_EQ(AdsController::AdsIntervalTime, 60);
  EXPECT_FLOAT_EQ(NetworkCheck::NetworkCheckTime, 30);
  EXPECT_FLOAT_EQ(NetworkCheck::RetryTime, 0.1f);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(Preferences::GetInt("PASSED", 0), 0);
}

TEST_F(MoreGamesTest, ASlowServerDoesNotHoldTheFramesAndTheKeysAreReadAt0Point3SecondsWithTheirDefaults) {
  ServeConfig(Keys(true, Catalogue(1), R"("timeToShowAds": 120)"), 0.5);
  ServeIcons(1);
  LoadMenu();
  // RunFor and not Pump, because Pump would wait for the fetch before every frame and hide the
  // very situation tested here.
  sim.RunFor(1);  // the fetch is still out: the server sits on it for 0.5 s of wall time
  EXPECT_EQ(sim.log().Count("Called"), 1);
  EXPECT_FLOAT_EQ(AdsController::AdsIntervalTime, 60);
  ASSERT_GE(http::Outstanding(), 1) << "the fetch was still out while the frames ran";
  Pump(10);  // the fetch ends; its keys come too late for this start-up
  // Proves that the served 120 did arrive. Without this check the unchanged 60 below could just
  // mean that the fetch was still out.
  EXPECT_EQ(remoteconfig::GetCounters().fetchesCompleted, 2);
  EXPECT_FLOAT_EQ(AdsController::AdsIntervalTime, 60);
  EXPECT_TRUE(Entries().empty());
}

// The configuration itself is valid in each case; only the catalogue inside JsonText is bad. The
// 50,000 brackets check that depth ends in an ordinary parse error, where unbounded recursion
// could exhaust the stack.
TEST_F(MoreGamesTest, ABadCatalogueIsOneLogLineAndNoList) {
  struct Case {
    const char* name;
    std::string jsonText;
    const char* logged;
  };
  const Case cases[] = {
      {"an empty JsonText", "", "External file url is null or empty"},
      {"a document that does not parse", "{\"Items\": [", "JsonHelper: the document does not parse"},
      {"no Items array", R"({"Games": []})", "JsonHelper: the document has no \"Items\" array"},
      {"a catalogue nested 50,000 deep", "{\"Items\": " + Nest("[", "]", 50000) + "}",
       "JsonHelper: the document does not parse (Items" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ServeConfig(Keys(true, c.jsonText));
    LoadMenu();
    // Cleared after loading, so that only lines written by the start-up's frames are counted.
    sim.log().Clear();
    Pump(40);
    EXPECT_EQ(sim.log().Count(c.logged), 1);
    EXPECT_TRUE(Entries().empty());
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(IconRequests().empty()) << "only the configuration was fetched";
  }
}

// The configuration is kept for the next start, catalogue and all: one that cannot be read is one
// line on this start and on the next one, which runs offline from the kept copy.
TEST_F(MoreGamesTest, ACatalogueNested50000DeepIsOneLineOnThisStartAndOnTheNextOffline) {
  ServeConfig(Keys(true, "{\"Items\": " + Nest("[", "]", 50000) + "}"));
  // SetUp is deliberately not called between the passes: it would delete the kept copy that the
  // second pass lives on.
  for (const char* start : {"online", "offline, from the kept copy"}) {
    SCOPED_TRACE(start);
    LoadMenu();
    sim.log().Clear();
    Pump(40);
    EXPECT_EQ(sim.log().Count("JsonHelper: the document does not parse (Items", true), 1);
    EXPECT_EQ(sim.log().Count("", true), std::string(start) == "online" ? 1 : 2) << "offline: the failed fetch too";
    EXPECT_TRUE(Entries().empty());
    EXPECT_FALSE(Shown());
    ASSERT_TRUE(Files::Exists(remoteconfig::CacheFilePath()));
    web.Serve("/config.json", WebRoute::Json("{}", 503));  // the next start finds the server down
    // Detaching and attaching gives the engine a newly started service, as a new start of the
    // program would. JsonText is static and survives a scene load, so it is cleared to show that
    // the second pass reads the catalogue again.
    remoteconfig::DetachService(sim.engine());
    remoteconfig::AttachService(sim.engine());
    MoreGamesManager::JsonText.clear();
  }
}

// An icon served as a JPEG is shown and kept as a PNG file, like any other.
TEST_F(MoreGamesTest, AJpegIconIsShownAndKeptAsAPngFile) {
  WebRoute jpeg;
  std::vector<uint8_t> rgba(20 * 10 * 4, 120);
  // The encoder hands its output over in pieces, so each call appends to the body.
  auto put = [](void* out, void* data, int size) { static_cast<std::string*>(out)->append(static_cast<const char*>(data), size_t(size)); };
  ASSERT_TRUE(stbi_write_jpg_to_func(put, &jpeg.body, 20, 10, 4, rgba.data(), 90));
  web.Serve("/icons/0.png", jpeg);
  ServeConfig(Keys(true, Catalogue(1)));
  LoadMenu();
  Pump();
  ASSERT_EQ(EntryIndices(), (std::vector<int>{0}));
  ASSERT_NE(Entries()[0]->IconImage->sprite, nullptr);
  auto shown = Sprites::TextureOf(Entries()[0]->IconImage->sprite.get());
  EXPECT_EQ(shown->width(), 20);
  auto bytes = Files::ReadAllBytes(IconFile(0));
  ASSERT_TRUE(bytes);
  auto fromFile = Texture::Create(2, 2);
  ASSERT_TRUE(fromFile->Decode(*bytes));
  EXPECT_EQ((*bytes)[1], 'P');
  // Compared with the shown texture and not with `rgba`, because JPEG is lossy. The PNG in the
  // file is lossless and must match pixel for pixel.
  EXPECT_EQ(fromFile->pixels(), shown->pixels()) << "the entry shows what its file holds";
}

// Game 1 sits in the middle, so entry 2 and the open panel show that the list went on past the
// fault.
TEST_F(MoreGamesTest, AFaultyEntryOrIconIsOneLogLineAndTheRestOfTheListGoesOn) {
  struct Case {
    const char* name;
    WebRoute icon1;         // what game 1's icon answers
    const char* logged;     // the one line about game 1
    bool built;             // game 1 gets an entry anyway
  };
  // The PNM case is a header alone, with no pixels behind it. The oversized body is one byte above
  // the limit, and the redirect leads back to its own address.
  const Case cases[] = {
      {"an icon that is not a picture", WebRoute::Text("<html></html>"), "Texture is null", false},
      {"an icon that is a 16-bit PNM of 19 bytes", Body("P5 4096 4096 65535\n"),
       "Texture is null (the body (19 bytes): it is a PNM, not a PNG or JPEG picture", false},
      {"an icon that claims 20000x20000 pixels", Body(PngClaiming(20000, 20000)),
       "Texture is null (the body (", false},
      {"an icon over the size limit", WebRoute::HugeBody(Http::kMaxImageBytes + 1), "Could not download image the body is over", false},
      {"an icon that never ends", WebRoute::Endless(), "Could not download image Timeout", false},
      {"an icon behind a redirect loop", WebRoute::RedirectTo("/icons/1.png"), "Could not download image Number of redirects", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ServeIcons(3);
    // Has to come after ServeIcons, which puts a good picture at the same address.
    web.Serve("/icons/1.png", c.icon1);
    ServeConfig(Keys(true, Catalogue(3)));
    LoadMenu();
    sim.log().Clear();
    Pump();
    EXPECT_EQ(sim.log().Count(c.logged, true), 1);
    EXPECT_EQ(sim.log().Count("", true), 1) << "one error line in all";
    EXPECT_EQ(EntryIndices(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(Shown());
  }

  // An entry without a member: that member stays empty, one line names it, the list goes on.
  SetUp();
  ServeIcons(3);
  std::string doc = Catalogue(3);
  // Cuts the member and its comma out of the text, which leaves valid JSON with only the name
  // missing.
  doc.replace(doc.find("\"GameName\":\"Game 1\","), std::string("\"GameName\":\"Game 1\",").size(), "");
  ServeConfig(Keys(true, doc));
  LoadMenu();
  sim.log().Clear();
  Pump();
  EXPECT_EQ(sim.log().Count("JsonHelper: item 1: it has no \"GameName\"", true), 1);
  EXPECT_EQ(sim.log().Count("", true), 1);
  // The icon decides whether an entry is built, so game 1 keeps its place with an empty title.
  ASSERT_EQ(EntryIndices(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Entries()[1]->Title->text, "");
}

TEST_F(MoreGamesTest, PressingAnEntryOpensExactlyItsGamesUrlAndAFileOrScriptAddressIsRefused) {
  // With icon 1 failing, positions 0, 1 and 2 in the list are games 0, 2 and 3. The click on
  // position 1 below must therefore open games/2, which shows that the address belongs to the
  // entry and not to its position.
  ServeIcons(4, {1});
  std::string doc = Catalogue(4);
  doc.replace(doc.find("https://example.org/games/3"), std::string("https://example.org/games/3").size(), "javascript:alert(1)");
  ServeConfig(Keys(true, doc));
  LoadMenu();
  Pump();
  ASSERT_EQ(EntryIndices(), (std::vector<int>{0, 2, 3}));
  // The list pages: all three fit on the first page, laid out in two columns.
  ASSERT_TRUE(UI::Click(Entries()[1]->sceneObject()));
  ASSERT_TRUE(UI::Click(Entries()[0]->sceneObject()));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/games/2", "https://example.org/games/0"}));
  sim.log().Clear();
  ASSERT_TRUE(UI::Click(Entries()[2]->sceneObject()));
  EXPECT_EQ(opened.size(), 2u) << "javascript: is not opened";
  EXPECT_EQ(sim.log().Count("open address refused", true), 1);

  // Set on the entry and called without a click, so the refusal is checked for GoToUrl itself and
  // for a second scheme.
  Entries()[0]->GameUrl = "file:///etc/passwd";
  Entries()[0]->GoToUrl();
  EXPECT_EQ(opened.size(), 2u);
}

TEST_F(MoreGamesTest, OfflineAnEntrySaysItNeedsAConnectionAndOpensNothingUntilItComesBack) {
  ServeIcons(2);
  ServeConfig(Keys(true, Catalogue(2)));
  LoadMenu();
  Pump();
  ASSERT_EQ(EntryIndices(), (std::vector<int>{0, 1}));
  test::LocalHttpServer probeServer({503});
  Internet::ConfigureProbe({probeServer.url(), 2});
  // Changes the probe server's reply, starts one probe, waits for its answer and then runs two
  // frames so that the entry can react before anything is checked.
  auto answer = [&](int status) {
    probeServer.SetReply({status});
    Internet::Probe(nullptr);
    ASSERT_TRUE(probe::WaitForAnswers(10));
    sim.Frames(2);
  };
  SceneObject* entry = Entries()[0]->sceneObject();
  auto label = [&](const char* name) { return entry->transform()->Find(name)->sceneObject()->activeInTree(); };

  answer(503);
  EXPECT_FALSE(label("Open"));
  EXPECT_TRUE(label("Offline"));
  EXPECT_EQ(entry->transform()->Find("Offline")->sceneObject()->Get<Text>()->plainText(), "needs a connection");
  // The click itself reports false: while offline the entry takes no press at all.
  EXPECT_FALSE(UI::Click(entry));
  EXPECT_TRUE(opened.empty());

  answer(200);
  EXPECT_TRUE(label("Open"));
  EXPECT_FALSE(label("Offline"));
  EXPECT_TRUE(UI::Click(entry));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/games/0"}));
}

TEST_F(MoreGamesTest, TheListPagesItsEntries) {
  ServeIcons(8);
  ServeConfig(Keys(true, Catalogue(8)));
  LoadMenu();
  // More frames than the default, since eight icons come one after another.
  Pump(120);
  ASSERT_EQ(Entries().size(), 8u);
  auto* layout = entries->Get<ListLayout>();
  ASSERT_NE(layout, nullptr);
  // Entries off the current page are switched off but stay in the list, so the filter is each
  // entry's own switch. Eight entries at six to a page give 0 to 5 and then 6 and 7.
  auto onPage = [&] {
    std::vector<int> out;
    for (GamePrefab* g : Entries())
      if (g->sceneObject()->activeOwn()) out.push_back(g->index);
    return out;
  };
  EXPECT_EQ(onPage(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_FALSE(Find("PrevBtn")->activeOwn());
  ASSERT_TRUE(UI::Click(Find("NextBtn")));
  sim.Frame();
  EXPECT_EQ(onPage(), (std::vector<int>{6, 7}));
  EXPECT_EQ(Find("PageLabel")->Get<Text>()->text, "2 / 2");
  EXPECT_FALSE(Find("NextBtn")->activeOwn());
  ASSERT_TRUE(UI::Click(Find("PrevBtn")));
  sim.Frame();
  EXPECT_EQ(onPage().front(), 0);
}

TEST_F(MoreGamesTest, LeavingTheMenuWhileAnIconIsOnItsWayEndsTheListQuietly) {
  for (int i = 0; i < 2; ++i) web.Serve("/icons/" + std::to_string(i) + ".png", WebRoute::Png(4, 4).Delayed(0.3));
  ServeConfig(Keys(true, Catalogue(2)));
  LoadMenu();
  // Stops as soon as the server has seen the first icon request. The wait of 0.05 is shorter than
  // the icon's delay of 0.3, so the answer is still on its way when the loop ends.
  for (int i = 0; i < 60 && IconRequests().empty(); ++i) {
    http::WaitForIdle(0.05);
    sim.Frame();
  }
  ASSERT_EQ(IconRequests().size(), 1u);
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Elsewhere"}]})"));
  sim.log().Clear();
  // Lets the late answer arrive in the new scene. panel and entries belong to the scene just
  // replaced, so only the server's requests and the log are looked at.
  Pump(20);
  EXPECT_EQ(IconRequests().size(), 1u) << "the second icon is not asked for";
  EXPECT_EQ(sim.log().Count("", true), 0);
}

TEST_F(MoreGamesTest, TheMainMenuTakesTheListPartBesideItsOwnObjects) {
  auto menu = Files::ReadAllBytes(Sim::RepoRoot() + "/scenes/MainMenu.json");
  ASSERT_TRUE(menu);
  JsonValue doc = JsonValue::Parse(std::string(menu->begin(), menu->end()));
  ASSERT_TRUE(doc.isObject());
  JsonValue includes = doc.member("include");
  bool already = false;
  // The part is added only if the menu does not already include it; a second copy would bring a
  // second manager, which the last check of this test rules out.
  for (size_t i = 0; i < includes.size(); ++i) already |= includes.at(i).asString() == "parts/MoreGames.json";
  if (!already) includes.Push(JsonValue::Of(std::string("parts/MoreGames.json")));
  doc.Set("include", includes);
  ServeIcons(2);
  ServeConfig(Keys(true, Catalogue(2)));
  ASSERT_TRUE(sim.Load(doc.Dump(), "MainMenu.json")) << sim.lastError();
  panel = Find("MoreGamesPanel");
  entries = Find("Entries");
  ASSERT_NE(panel, nullptr);
  Pump();
  EXPECT_EQ(EntryIndices(), (std::vector<int>{0, 1}));
  EXPECT_TRUE(Shown());
  EXPECT_EQ(FindAll<MoreGamesManager>().size(), 1u);
}

// ---- the review flag ----

TEST_F(MoreGamesTest, IsPassedReviewLatchesPassedOnceAndNothingSetsItBack) {
  ServeConfig(Keys(false, "", R"("isPassedReview": false)"));
  LoadMenu();
  Pump(40);
  // Has and not GetInt, because a stored 0 would read the same as no value.
  EXPECT_FALSE(Preferences::Has("PASSED")) << "false writes nothing";

  ServeConfig(Keys(false, "", R"("isPassedReview": true)"));
  LoadMenu();  // every load of the scene runs the start-up again
  Pump(40);
  EXPECT_EQ(Preferences::GetInt("PASSED", 0), 1);

  ServeConfig(Keys(false, "", R"("isPassedReview": false)"));
  LoadMenu();
  Pump(40);
  EXPECT_EQ(Preferences::GetInt("PASSED", 0), 1);
}

TEST_F(MoreGamesTest, MyRemoteConfigurationRecordsBothFlagsOnEveryCompletedFetch) {
  ServeConfig(Keys(true, "", R"("isPassedReview": true)"));
  LoadMenu();
  auto* rc = Find("RemoteConfiguration")->Get<MyRemoteConfiguration>();
  ASSERT_NE(rc, nullptr);
  Pump(40);
  EXPECT_TRUE(rc->IsPassedReview);
  EXPECT_TRUE(rc->isShowMoreGames);

  // A configuration without the two keys leaves both false, whoever fetched it.
  ServeConfig("{}");
  // The fetch is started by the other component, yet rc's flags change: it listens to every
  // completed fetch and not just to its own. The scene is not reloaded, so rc stays valid.
  FindAll<MoreGamesManager>()[0]->FetchConfigs();
  Pump(5);
  EXPECT_FALSE(rc->IsPassedReview);
  EXPECT_FALSE(rc->isShowMoreGames);
  EXPECT_EQ(Preferences::GetInt("PASSED", 0), 1) << "MyRemoteConfiguration reads PASSED, never writes it";

  // Destroyed before its fetch completes: the completion calls nothing.
  int listeners = remoteconfig::ListenerCount();
  // The delay keeps the answer away until the object has been removed in the frame below. The
  // fetch still completes and is counted, with one listener fewer.
  web.Serve("/config.json", WebRoute::Json("{}").Delayed(0.2));
  FindAll<MoreGamesManager>()[0]->FetchConfigs();
  RemoveAtFrameEnd(rc->sceneObject());
  sim.Frame();
  EXPECT_EQ(remoteconfig::ListenerCount(), listeners - 1);
  int completed = remoteconfig::GetCounters().fetchesCompleted;
  Pump(5);
  EXPECT_EQ(remoteconfig::GetCounters().fetchesCompleted, completed + 1);
}

// ---- the hand-over to the adverts ----

TEST_F(MoreGamesTest, ARemoteTimeToShowAdsOf120KeepsInterstitialsMoreThan120SecondsApart) {
  ServeConfig(Keys(false, "", R"("timeToShowAds": 120)"));
  LoadMenu();
  Pump(40);
  ASSERT_FLOAT_EQ(AdsController::AdsIntervalTime, 120);
  std::vector<double> shownAt;
  int shown = Ads::GetCounters().interstitialsShown;
  // One request per simulated second. Three adverts 121 seconds apart need two gaps, 242 seconds,
  // so 400 leave room for the three demanded below.
  for (int second = 0; second < 400; ++second) {
    AdsController::Instance()->ShowInterstitialAds();
    sim.RunFor(1);
    // A request may be turned down, so a change in the counter is what marks an advert as shown.
    // The count taken before the loop is the baseline.
    if (Ads::GetCounters().interstitialsShown != shown) {
      shown = Ads::GetCounters().interstitialsShown;
      shownAt.push_back(Clock::RealTime());
    }
  }
  ASSERT_GE(shownAt.size(), 3u);
  for (size_t i = 1; i < shownAt.size(); ++i) EXPECT_GT(shownAt[i] - shownAt[i - 1], 120) << i;
}

// Differs from a server that is down: there the start-up finishes and hands over the defaults,
// here it breaks off before the hand-over and SetUp's 30 and 60 remain.
TEST_F(MoreGamesTest, ServicesThatCannotStartEndTheStartUpAtOnceAndKeepTheTimings) {
  remoteconfig::Configure({"file:///etc/passwd", 5});
  LoadMenu();
  Pump(40);
  EXPECT_EQ(sim.log().Count("Called"), 0);
  EXPECT_EQ(sim.log().Count("MoreGamesManager: the online services did not start", true), 1);
  EXPECT_FLOAT_EQ(AdsController::AdsIntervalTime, 30);
  EXPECT_FLOAT_EQ(NetworkCheck::NetworkCheckTime, 60);
}

// ---- the reduced controller ----

TEST_F(MoreGamesTest, MyMoreGamesManagerBuildsTheSameListButHandsNoTimingsOver) {
  ServeIcons(2);
  ServeConfig(Keys(true, Catalogue(2), R"("timeToShowAds": 99)"));
  // A small scene of its own, since LoadMenu's part uses the full controller. The panel starts
  // inactive, so Shown() can turn true only through the manager.
  ASSERT_TRUE(sim.Load(R"({
    "templates": [{"name": "Entry", "components": [{"type": "Button", "clicked": [{"target": "Entry", "component": "GamePrefab", "method": "GoToUrl"}]},
                                                   {"type": "GamePrefab", "IconImage": {"ref": "Entry/Icon"}, "Title": {"ref": "Entry/Title"}}],
                   "children": [{"name": "Icon", "components": [{"type": "Image"}]}, {"name": "Title", "components": [{"type": "Text"}]}]}],
    "objects": [
      {"name": "Catalogue", "components": [{"type": "MyMoreGamesManager", "GamePrefabObject": {"template": "Entry"},
                                            "allMoreGames": {"ref": "Panel"}, "GamePrefabParent": {"ref": "Panel/List"}}]},
      {"name": "Panel", "active": false, "children": [{"name": "List"}]}]})"))
      << sim.lastError();
  // Set by hand because LoadMenu was not used; Entries() and Shown() need both.
  panel = Find("Panel");
  entries = Find("List");
  Pump();
  EXPECT_EQ(EntryIndices(), (std::vector<int>{0, 1}));
  EXPECT_TRUE(Shown());
  EXPECT_EQ(MyMoreGamesManager::JsonText, Catalogue(2));
  EXPECT_TRUE(MoreGamesManager::JsonText.empty()) << "each variant has its own document";
  EXPECT_FLOAT_EQ(AdsController::AdsIntervalTime, 30);
  EXPECT_FLOAT_EQ(NetworkCheck::RetryTime, 10);

  // An icon file gone by the time an entry is built: the entry shows no icon.
  auto* manager = FindAll<MyMoreGamesManager>()[0];
  std::filesystem::remove(IconFile(1));
  // Builds another entry for game 1 although it already has one, which is why three are expected.
  // Its title still comes from the catalogue.
  manager->initGameUI(1);
  ASSERT_EQ(Entries().size(), 3u);
  EXPECT_EQ(Entries()[2]->IconImage->sprite, nullptr);
  EXPECT_EQ(Entries()[2]->Title->text, "Game 1");
}

TEST(JsonHelperTest, ReadsAndWritesTheItemsArray) {
  // The quotes inside the second name check that writing escapes them and reading restores them;
  // its empty members must survive as well.
  std::vector<GameData> games = {{"A", "https://a.example/", "https://a.example/i.png"}, {"B \"quoted\"", "", ""}};
  std::string compact = JsonHelper::ToJson(games);
  EXPECT_EQ(compact.find('\n'), std::string::npos);
  EXPECT_NE(JsonHelper::ToJson(games, true).find('\n'), std::string::npos);
  std::vector<GameData> back = JsonHelper::FromJson<GameData>(compact);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].GameName, "B \"quoted\"");
  EXPECT_EQ(back[0].GameIconUrl, "https://a.example/i.png");
  // Members are matched exactly; others are ignored; an element that is not an object keeps its place.
  back = JsonHelper::FromJson<GameData>(R"({"Items": [{"gamename": "x", "GameUrl": "u", "Extra": 1}, 5]})");
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].GameName, "");
  EXPECT_EQ(back[0].GameUrl, "u");
}

}  // namespace
