// The remote-configuration service, the HTTP client under it, the picture downloads, the data
// files and the address opener: real libcurl against a web server on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/services/HttpClient.h"
#include "engine/services/RemoteConfigService.h"
#include "engine/services/UrlOpener.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Json.h"
#include "platform/RemoteConfig.h"
#include "platform/Stores.h"
#include "platform/Urls.h"
#include "support/Command.h"
#include "support/LocalHttpServer.h"
#include "support/Sim.h"
#include "support/TestWebServer.h"

using namespace dh;
using dh::test::Sim;
using dh::test::TestWebServer;
using dh::test::WebRoute;

namespace {

// Gives each test its own web server and simulated engine. Time moves only when a test runs
// frames, so a fetch is seen to end only through the pumping helpers below. Settings made through
// free functions outlive the simulation, which is why SetUp clears the kept files and TearDown
// puts the settings back.
class RemoteConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A cached document from an earlier test would otherwise be taken up by InitializeServices.
    // Removing a file that is not there is no error, so the first run passes too.
    std::filesystem::remove(remoteconfig::CacheFilePath());
    // Clears the keys RemoteConfigInstallation0 to RemoteConfigInstallation3, so that no test
    // starts with the installation id of the one before.
    for (int i = 0; i < 4; ++i) Preferences::Remove("RemoteConfigInstallation" + std::to_string(i));
    http::SetImageLimits({1});
    ASSERT_TRUE(sim.Load(R"({"objects": []})"));
  }
  void TearDown() override {
    // An empty configuration takes the address away again. The address survives even a detach and
    // attach of the service, so without this the next test would begin already aimed at this
    // test's server.
    remoteconfig::Configure({});
    http::SetImageLimits({});
    urls::SetOpenerForTests({});
  }
  void Aim(const std::string& path, float timeout = 5) { remoteconfig::Configure({web.url(path), timeout}); }

  /// Runs frames, letting every request out finish before each, until `done` or `frames` ran.
  template <class F>
  bool PumpUntil(F done, int frames = 30) {
    // The condition is tested before each frame, so an already finished operation costs no frame,
    // and once more at the end, because the last frame may have been the one that finished it. It
    // can run up to frames + 1 times and must therefore have no side effects.
    for (int i = 0; i < frames && !done(); ++i) {
      http::WaitForIdle(10);
      sim.Frame();
    }
    return done();
  }
  /// One fetch from request to notification; returns what the listener heard.
  RemoteConfig::FetchResponse Fetch(const RemoteConfig::Attributes& user = {}, const RemoteConfig::Attributes& app = {}) {
    RemoteConfig::FetchResponse heard;
    bool called = false;
    // The listener is added before the fetch starts, so even a fetch that completes at once, as
    // one without an address may, is heard.
    auto id = RemoteConfig::AddFetchCompletedListener([&](const RemoteConfig::FetchResponse& r) {
      heard = r;
      called = true;
    });
    RemoteConfig::FetchConfigs(user, app);
    EXPECT_TRUE(PumpUntil([&] { return called; }));
    // The listener holds references to two locals of this method, so it must be gone before the
    // return; a later notification would write into a dead stack frame.
    RemoteConfig::RemoveFetchCompletedListener(id);
    return heard;
  }
  bool Await(AsyncOp<bool> op) {
    EXPECT_TRUE(PumpUntil([&] { return op.done(); }));
    // The value is read only from a finished operation. One that never finishes gives false here,
    // on top of the failure recorded by the line above.
    return op.done() && op.value();
  }
  /// The service as a later start of the game finds it.
  void Restart() {
    // Detaching and attaching drops what the service holds in memory: the keys, their origin and
    // the sign-in. The cache file, the preferences and the configured address stay, which is what
    // a new run of the game would find.
    remoteconfig::DetachService(sim.engine());
    remoteconfig::AttachService(sim.engine());
  }

  // Members are destroyed in reverse order, so the simulation goes first and the server is still
  // there while the engine shuts down.
  TestWebServer web;
  Sim sim;
};

TEST_F(RemoteConfigTest, WithNoAddressAFetchCompletesWithNothingAndEveryKeyTakesItsDefault) {
  ASSERT_TRUE(Await(RemoteConfig::InitializeServices()));
  RemoteConfig::FetchResponse r = Fetch();
  // A missing address is not a failure: initialising succeeds, the listener is still called, and
  // the status tells this case apart from a fetch that went wrong.
  EXPECT_EQ(r.status, RemoteConfig::FetchStatus::NotConfigured);
  EXPECT_EQ(r.origin, RemoteConfig::ConfigOrigin::Default);
  EXPECT_FLOAT_EQ(RemoteConfig::GetFloat("timeToShowAds", 60), 60);
  EXPECT_FALSE(RemoteConfig::GetBool("isPassedReview", false));
  EXPECT_EQ(RemoteConfig::GetString("JsonText", "none"), "none");
  EXPECT_EQ(web.totalHits(), 0);
}

TEST_F(RemoteConfigTest, AFetchPostsBothAttributeRecordsAndTheInstallationIdAsJsonAndReadsTypedKeys) {
  // JsonText is a string that itself contains JSON. Its escaped quotes are undone once by parsing,
  // so GetString later gives {"Items": []} as plain text. The key count holds a string on purpose,
  // for the wrong-kind check at the end.
  web.Serve("/config.json", WebRoute::Json(R"({"isPassedReview": true, "JsonText": "{\"Items\": []}", "timeToShowAds": 120,
                                              "count": "seven"})"));
  Aim("/config.json");
  ASSERT_TRUE(Await(RemoteConfig::InitializeServices()));
  EXPECT_FALSE(RemoteConfig::IsSignedIn());
  ASSERT_TRUE(Await(RemoteConfig::SignInAnonymously()));
  EXPECT_TRUE(RemoteConfig::IsSignedIn());
  RemoteConfig::FetchResponse r = Fetch(RemoteConfig::Attributes().Set("score", int32_t{10}), {});
  EXPECT_EQ(r.status, RemoteConfig::FetchStatus::Success);
  EXPECT_EQ(r.origin, RemoteConfig::ConfigOrigin::Remote);

  JsonValue sent = JsonValue::Parse(web.lastPostBody("/config.json"));
  ASSERT_TRUE(sent.isObject()) << web.lastPostBody("/config.json");
  // Comparing the dumped text also fixes the number's form: an int32_t of 10 must go out as 10,
  // not 10.0. The record without attributes is sent as an empty object rather than left out.
  EXPECT_EQ(sent.member("userAttributes").Dump(), R"({"score":10})");
  EXPECT_EQ(sent.member("appAttributes").Dump(), "{}");
  EXPECT_EQ(sent.member("installationId").asString(), RemoteConfig::InstallationId());
  EXPECT_EQ(RemoteConfig::InstallationId().size(), 32u);

  EXPECT_TRUE(RemoteConfig::GetBool("isPassedReview", false));
  EXPECT_FALSE(RemoteConfig::GetBool("IsShowMoreGames", false)) << "absent: the default";
  EXPECT_FLOAT_EQ(RemoteConfig::GetFloat("timeToShowAds", 60), 120);
  EXPECT_EQ(RemoteConfig::GetString("JsonText"), R"({"Items": []})");
  // Emptying the log first makes the count below cover just this one read.
  sim.log().Clear();
  EXPECT_FLOAT_EQ(RemoteConfig::GetFloat("count", 3), 3) << "a key of another kind reads as its default";
  EXPECT_EQ(sim.log().Count("\"count\" holds a string, not a number", true), 1);
}

TEST_F(RemoteConfigTest, TheInstallationIdIsKeptInThePreferenceStoreAcrossStarts) {
  ASSERT_TRUE(Await(RemoteConfig::SignInAnonymously()));
  std::string first = RemoteConfig::InstallationId();
  ASSERT_EQ(first.size(), 32u);
  // The stores are closed between the two sign-ins, so the id has to survive that as well as the
  // restart of the service.
  Stores::Close();
  Restart();
  EXPECT_FALSE(RemoteConfig::IsSignedIn()) << "a new run signs in again";
  ASSERT_TRUE(Await(RemoteConfig::SignInAnonymously()));
  EXPECT_EQ(RemoteConfig::InstallationId(), first);
}

// Faulty answers: the fetch fails with one log line naming the fault, and the keys stay as they were.
TEST_F(RemoteConfigTest, AFaultyAnswerFailsTheFetchWithOneLineAndLeavesTheKeysAsTheyWere) {
  struct Case {
    const char* name;
    WebRoute route;
    const char* logged;
  };
  // Each answer is wrong in one way. The HTTP 500 carries a body that parses as an empty object,
  // so its status alone must fail the fetch, and the last body is a single byte longer than the
  // limit.
  const Case cases[] = {
      {"not JSON", WebRoute::Json("{\"timeToShowAds\": 1"), "does not parse"},
      {"not an object", WebRoute::Json("[1, 2]"), "an array, not an object of keys"},
      {"an HTTP error", WebRoute::Json("{}", 500), "HTTP 500"},
      {"a body over the limit", WebRoute::HugeBody(remoteconfig::kMaxDocumentBytes + 1), "the body is over"},
  };
  // A good document comes first and sets the key to 45. The reads below pass 60 as the default, so
  // 45 proves that the old document was kept, while 60 would mean that the failure had emptied it.
  web.Serve("/good.json", WebRoute::Json(R"({"timeToShowAds": 45})"));
  Aim("/good.json");
  ASSERT_TRUE(Await(RemoteConfig::InitializeServices()));
  ASSERT_EQ(Fetch().status, RemoteConfig::FetchStatus::Success);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    web.Serve("/bad.json", c.route);
    Aim("/bad.json");
    sim.log().Clear();
    RemoteConfig::FetchResponse r = Fetch();
    EXPECT_EQ(r.status, RemoteConfig::FetchStatus::Failed);
    // The two counts work together: one line in all speaks of the remote configuration, and the
    // fault's own words appear in one line as well.
    EXPECT_EQ(sim.log().Count("remote config", true), 1);
    EXPECT_EQ(sim.log().Count(c.logged, true), 1);
    EXPECT_FLOAT_EQ(RemoteConfig::GetFloat("timeToShowAds", 60), 45) << "the last good document stays";
  }
}

TEST_F(RemoteConfigTest, TheLastGoodDocumentIsReadOnALaterStartWithoutANetwork) {
  web.Serve("/config.json", WebRoute::Json(R"({"timeToShowAds": 75, "IsShowMoreGames": true})"));
  Aim("/config.json");
  ASSERT_TRUE(Await(RemoteConfig::InitializeServices()));
  ASSERT_EQ(Fetch().status, RemoteConfig::FetchStatus::Success);
  ASSERT_TRUE(Files::Exists(remoteconfig::CacheFilePath()));

  web.Serve("/config.json", WebRoute::Json("{}", 503));  // the server is down on the next start
  Restart();
  // Attaching the service does not read the cache file; InitializeServices does. Until then the
  // key gives its default of 60, and afterwards the cached 75.
  EXPECT_FLOAT_EQ(RemoteConfig::GetFloat("timeToShowAds", 60), 60) << "nothing held before initialising";
  ASSERT_TRUE(Await(RemoteConfig::InitializeServices()));
  EXPECT_EQ(RemoteConfig::CurrentOrigin(), RemoteConfig::ConfigOrigin::Cached);
  // The failed fetch must not disturb the cached document, so both keys are read again after it.
  EXPECT_EQ(Fetch().status, RemoteConfig::FetchStatus::Failed);
  EXPECT_FLOAT_EQ(RemoteConfig::GetFloat("timeToShowAds", 60), 75);
  EXPECT_TRUE(RemoteConfig::GetBool("IsShowMoreGames"));

  // A document kept for another address is not used; a damaged one is reported and not used.
  Restart();
  // The cached document belongs to the address it was fetched from. With /other.json configured
  // the file is still on disk, but the origin stays Default.
  remoteconfig::Configure({web.url("/other.json"), 5});
  ASSERT_TRUE(Await(RemoteConfig::InitializeServices()));
  EXPECT_EQ(RemoteConfig::CurrentOrigin(), RemoteConfig::ConfigOrigin::Default);
  ASSERT_TRUE(Files::WriteAllText(remoteconfig::CacheFilePath(), "{\"address\": "));
  Restart();
  // Goes back to the address the document was first kept for, so that a differing address cannot
  // be the reason why the cut-off file is passed over.
  Aim("/config.json");
  sim.log().Clear();
  ASSERT_TRUE(Await(RemoteConfig::InitializeServices()));
  EXPECT_EQ(RemoteConfig::CurrentOrigin(), RemoteConfig::ConfigOrigin::Default);
  EXPECT_EQ(sim.log().Count("is damaged", true), 1);
}

TEST_F(RemoteConfigTest, AnAddressThatIsNotHttpMakesInitialisingFail) {
  // Unlike an empty address, which lets initialising succeed, an address with another scheme makes
  // it end with false. The operation still has to finish, since Await records a failure if it does
  // not.
  remoteconfig::Configure({"file:///etc/passwd", 5});
  EXPECT_FALSE(Await(RemoteConfig::InitializeServices()));
}

TEST_F(RemoteConfigTest, ASlowServerNeverHoldsAFrameAndAFetchEndsInItsTimeLimit) {
  web.Serve("/slow.json", WebRoute::Json("{}").Delayed(30));
  Aim("/slow.json", 0.5f);
  bool called = false;
  RemoteConfig::FetchResponse heard;
  RemoteConfig::AddFetchCompletedListener([&](const RemoteConfig::FetchResponse& r) { heard = r, called = true; });
  RemoteConfig::FetchConfigs({}, {});
  sim.RunFor(1);  // 60 frames run while the server sits on the request
  // A simulated second has gone by, more than the limit of 0.5, yet the fetch is still open:
  // libcurl measures its limit in real time, and the frames ran without waiting for the transfer.
  EXPECT_FALSE(called);
  ASSERT_TRUE(PumpUntil([&] { return called; }, 10));
  EXPECT_EQ(heard.status, RemoteConfig::FetchStatus::Failed);
  // The detail carries libcurl's own wording for an expired limit, "Timeout was reached", so the
  // fetch ended by its limit and not by the delayed answer.
  EXPECT_NE(heard.detail.find("Timeout"), std::string::npos) << heard.detail;
}

// ---- picture downloads ----

class ImageDownloadTest : public RemoteConfigTest {
 protected:
  Http::ImageResponse Get(const std::string& url) {
    AsyncOp<Http::ImageResponse> op = Http::GetImage(url);
    EXPECT_TRUE(PumpUntil([&] { return op.done(); }, 20));
    // An operation that is not done after 20 frames gives an empty response, so the caller's
    // checks can go on without reading a missing value.
    return op.done() ? op.value() : Http::ImageResponse{};
  }
};

TEST_F(ImageDownloadTest, APngIsDecodedIntoATextureOfItsOwnSize) {
  web.Serve("/a.png", WebRoute::Png(24, 12));
  Http::ImageResponse r = Get(web.url("/a.png"));
  ASSERT_TRUE(r.succeeded) << r.error;
  ASSERT_NE(r.texture, nullptr);
  EXPECT_EQ(r.texture->width(), 24);
  EXPECT_EQ(r.texture->height(), 12);
  EXPECT_NEAR(r.texture->PixelAt(3, 3).r, 0.8f, 0.01f);
}

TEST_F(ImageDownloadTest, EveryFaultyDownloadEndsWithItsReasonAndNeverHoldsAFrame) {
  struct Case {
    const char* name;
    std::string url;
    bool succeeded;  // the transfer itself went well (only the picture is wrong)
    const char* reason;
  };
  // The path ends in .png but the bytes are text, so the transfer succeeds and only the decoding
  // is refused.
  web.Serve("/text.png", WebRoute::Text("<html>not a picture</html>"));
  web.Serve("/missing.png", WebRoute::Text("gone", 404));
  web.Serve("/loop", WebRoute::RedirectTo("/loop"));
  web.Serve("/endless.png", WebRoute::Endless());
  web.Serve("/huge.png", WebRoute::HugeBody(Http::kMaxImageBytes + 4096));
  web.Serve("/to-file", WebRoute::RedirectTo("/never"));
  const Case cases[] = {
      {"not a picture", web.url("/text.png"), true, "not a PNG or JPEG picture"},
      {"HTTP 404", web.url("/missing.png"), false, "HTTP 404"},
      {"a redirect loop", web.url("/loop"), false, "redirect"},
      {"a body that never ends", web.url("/endless.png"), false, "Timeout"},
      {"a huge body", web.url("/huge.png"), false, "the body is over"},
      {"a file address", "file:///etc/passwd", false, "not an http or https address"},
      {"no address", "", false, "no address"},
      {"a closed port", test::ClosedPortUrl(), false, "connect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Http::ImageResponse r = Get(c.url);
    EXPECT_EQ(r.succeeded, c.succeeded);
    EXPECT_EQ(r.texture, nullptr);
    // The reason sits in one of two fields: imageProblem when the bytes arrived but are no usable
    // picture, error when the transfer itself failed.
    std::string reason = c.succeeded ? r.imageProblem : r.error;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
}

TEST_F(ImageDownloadTest, AHugePictureOfFewBytesIsRefusedBeforeDecoding) {
  // A PNG header claiming 20000 x 20000 pixels: decoding it would take 1.6 GB.
  auto t = Texture::Create(1, 1);
  std::vector<uint8_t> png = t->EncodePng();
  // Writes a number with its highest byte first, as PNG stores it: 20000 is 0x4E20 and becomes 00
  // 00 4E 20. Width and height lie at offsets 16 and 20, after the 8-byte signature and the length
  // and type of the header chunk.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = uint8_t(v >> (24 - 8 * i));
  };
  put32(16, 20000);
  put32(20, 20000);
  WebRoute route;
  route.body.assign(png.begin(), png.end());
  web.Serve("/bomb.png", route);
  Http::ImageResponse r = Get(web.url("/bomb.png"));
  EXPECT_EQ(r.texture, nullptr);
  // The refusal must quote the claimed size, which shows that the header was read and the size was
  // the reason.
  EXPECT_NE(r.imageProblem.find("20000x20000"), std::string::npos) << r.imageProblem;
}

// ---- data files and the address opener ----

TEST_F(RemoteConfigTest, WritingAFileReplacesItWholeAndLeavesNoTemporaryFileBehind) {
  std::string path = Files::PersistentDataPath() + "/ Icon9.jpg";
  ASSERT_TRUE(Files::WriteAllBytes(path, {1, 2, 3}));
  // The second content is shorter than the first. Writing over the old bytes without replacing the
  // file would leave 4, 5, 3.
  ASSERT_TRUE(Files::WriteAllBytes(path, {4, 5}));
  auto bytes = Files::ReadAllBytes(path);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, (std::vector<uint8_t>{4, 5}));
  for (const auto& e : std::filesystem::directory_iterator(Files::PersistentDataPath()))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
  // A missing folder is not created on the way; the write reports false.
  EXPECT_FALSE(Files::WriteAllBytes(Files::PersistentDataPath() + "/no-such-folder/x", {1}));
  std::filesystem::remove(path);
}

TEST_F(RemoteConfigTest, OnlyHttpAndHttpsAddressesAreOpenedAndExactlyAsGiven) {
  std::vector<std::string> opened;
  // The replacement records addresses instead of starting a browser, so the test can tell both
  // that nothing was opened and what exactly was passed on.
  urls::SetOpenerForTests([&](const std::string& a) { opened.push_back(a); });
  // Covers other schemes, an empty text, a space or line break inside an otherwise good address, a
  // text that looks like a command option, and a scheme with no host after it.
  const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "", "ftp://example.org/", "mailto:a@b.c",
                           "https://example.org/a b", "https://example.org/\n; rm -rf ~", "-h", "http://"};
  for (const char* a : refused) EXPECT_FALSE(Urls::Open(a)) << a;
  EXPECT_TRUE(opened.empty());
  // Characters that mean something to a shell are legal here and must arrive unchanged. The next
  // address shows that the scheme is matched in any letter case but not rewritten in lower case.
  EXPECT_TRUE(Urls::Open("https://example.org/games/1?ref=dread&x=$(id)"));
  EXPECT_TRUE(Urls::Open("HTTP://Example.org/"));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/games/1?ref=dread&x=$(id)", "HTTP://Example.org/"}));
}

// ---- the program's options ----

std::string RunProgram(const std::string& args) { return test::RunCommand(test::ProgramLine(args)).output; }

TEST(RemoteConfigProgram, TheAddressComesFromTheCommandLineAndAFileAddressIsRefusedWithOneLine) {
  EXPECT_NE(RunProgram("--help").find("--remote-config"), std::string::npos);
  test::TempDir data;
  // The single quotes are for the shell that runs the line; they keep a data path with spaces in
  // one piece. The temporary folder keeps the run away from the player's own data.
  std::string out = RunProgram("--headless --scene MoreGamesTest --seconds 1 --data-dir '" + data.path() +
                               "' --remote-config 'file:///etc/passwd'");
  EXPECT_NE(out.find("the configuration address cannot be used ('file:///etc/passwd' is not an http or https address)"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("MoreGamesManager: the online services did not start"), std::string::npos) << out;
  // A refused address does not stop the program: the scene still plays to the end of its one
  // second.
  EXPECT_NE(out.find("headless run ended"), std::string::npos) << out;
}

}  // namespace
