// The remote-configuration service, the HTTP client under it, the picture downloads, the data
// files and the address opener: real libcurl against a web server on 127.0.0.1.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/services/HttpClient.h"
#include "engine/services/RemoteConfigService.h"
#include "engine/services/UrlOpener.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Json.h"
#include "platform/RemoteConfig.h"
#include "platform/Stores.h"
#include "platform/Urls.h"
#include "support/Nesting.h"
#include "support/Command.h"
#include "support/LocalHttpServer.h"
#include "support/Sim.h"
#include "support/TestWebServer.h"

using namespace dh;
using dh::test::Sim;
using dh::test::TestWebServer;
using dh::test::WebRoute;

namespace {

namespace fs = std::filesystem;

using test::Nest;

/// The copies of the kept document moved out of the way, in the data folder.
std::vector<fs::path> MovedAside() {
  // The paths are gathered first and returned, so callers can delete the files without changing a
  // folder that is still being listed. The iterator throws if the data folder does not exist.
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(Files::PersistentDataPath()))
    if (e.path().filename().string().starts_with("remote-config.json.corrupt-")) out.push_back(e.path());
  return out;
}

// Each test gets a web server and an engine of its own, but the kept document, the preferences and
// the configured address outlive a test. SetUp removes the stored parts, and TearDown puts the
// process-wide settings back. A test serves a route, aims the service at it, and then runs frames
// until the answer has been delivered.
class RemoteConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove(remoteconfig::CacheFilePath());
    for (const fs::path& p : MovedAside()) fs::remove(p);
    // Clears the keys RemoteConfigInstallation0 to RemoteConfigInstallation3, so no test inherits
    // the installation id of an earlier one.
    for (int i = 0; i < 4; ++i) Preferences::Remove("RemoteConfigInstallation" + std::to_string(i));
    http::SetImageLimits({1});
    ASSERT_TRUE(sim.Load(R"({"objects": []})"));
  }
  // These three settings belong to the process and not to the fixture. An address left behind
  // would spoil the test that expects none to be configured.
  void TearDown() override {
    remoteconfig::Configure({});
    http::SetImageLimits({});
    urls::SetOpenerForTests({});
  }
  // Sets the address and the time limit only; nothing is requested until a fetch is started.
  void Aim(const std::string& path, float timeout = 5) { remoteconfig::Configure({web.url(path), timeout}); }

  /// Runs frames, letting every request out finish before each, until `done` or `frames` ran.
  template <class F>
  bool PumpUntil(F done, int frames = 30) {
    // Waiting alone is not enough: a finished request is reported to the game during a frame, so
    // each round waits and then runs one. If done() already holds, no frame runs. The bound turns
    // an answer that never comes into a failed test instead of a hang.
    for (int i = 0; i < frames && !done(); ++i) {
      http::WaitForIdle(10);
      sim.Frame();
    }
    return done();
  }
  /// One fetch from request to notification; returns what the listener heard.
  RemoteConfig::FetchResponse Fetch(const RemoteConfig::Attributes& user = {}, const RemoteConfig::Attributes& app = {}) {
    RemoteConfig::FetchResponse heard;
    // Kept apart from the response, because a response with its initial values would look the same
    // as one never received.
    bool called = false;
    // Added before the fetch starts, so the notification cannot be missed. It refers to locals of
    // this method and therefore has to be removed before returning; the check in between is an
    // EXPECT, so a failure does not skip that.
    auto id = RemoteConfig::AddFetchCompletedListener([&](const RemoteConfig::FetchResponse& r) {
      heard = r;
      called = true;
    });
    RemoteConfig::FetchConfigs(user, app);
    EXPECT_TRUE(PumpUntil([&] { return called; }));
    RemoteConfig::RemoveFetchCompletedListener(id);
    return heard;
  }
  // False means either that the operation did not finish, which also fails the test, or that it
  // finished with false. The value is read only once it is there.
  bool Await(AsyncOp<bool> op) {
    EXPECT_TRUE(PumpUntil([&] { return op.done(); }));
    return op.done() && op.value();
  }
  /// The service as a later start of the game finds it.
  void Restart() {
    // Only the service is replaced. What it held in memory is lost, such as the sign-in and the
    // keys, while the files, the preferences and the configured address stay, as the tests of the
    // kept document rely on.
    remoteconfig::DetachService(sim.engine());
    remoteconfig::AttachService(sim.engine());
  }

  // Declared before sim, so the engine and its service are destroyed first and the server is still
  // there while they shut down.
  TestWebServer web;
  Sim sim;
};

TEST_F(RemoteConfigTest, WithNoAddressAFetchCompletesWithNothingAndEveryKeyTakesItsDefault) {
  // Initialising succeeds without an address; an unusable address is what makes it fail.
  ASSERT_TRUE(Await(RemoteConfig::InitializeServices()));
  RemoteConfig::FetchResponse r = Fetch();
  EXPECT_EQ(r.status, RemoteConfig::FetchStatus::NotConfigured);
  EXPECT_EQ(r.origin, RemoteConfig::ConfigOrigin::Default);
  EXPECT_FLOAT_EQ(RemoteConfig::GetFloat("timeToShowAds", 60), 60);
  EXPECT_FALSE(RemoteConfig::GetBool("isPassedReview", false));
  EXPECT_EQ(RemoteConfig::GetString("JsonText", "none"), "none");
  // Shows that no request went out at all, rather than one that failed.
  EXPECT_EQ(web.totalHits(), 0);
}

TEST_F(RemoteConfigTest, AFetchPostsBothAttributeRecordsAndTheInstallationIdAsJsonAndReadsTypedKeys) {
  // "count" holds a string on purpose, to be read as a number further down. "JsonText" is a string
  // that itself contains JSON.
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

  // Looks at what the server actually received, so the test covers the body sent and not only the
  // service's own view of it.
  JsonValue sent = JsonValue::Parse(web.lastPostBody("/config.json"));
  ASSERT_TRUE(sent.isObject()) << web.lastPostBody("/config.json");
  EXPECT_EQ(sent.member("userAttributes").Dump(), R"({"score":10})");
  // An empty record is still sent, as an empty object, so the server finds both members in every
  // case.
  EXPECT_EQ(sent.member("appAttributes").Dump(), "{}");
  EXPECT_EQ(sent.member("installationId").asString(), RemoteConfig::InstallationId());
  EXPECT_EQ(RemoteConfig::InstallationId().size(), 32u);

  EXPECT_TRUE(RemoteConfig::GetBool("isPassedReview", false));
  EXPECT_FALSE(RemoteConfig::GetBool("IsShowMoreGames", false)) << "absent: the default";
  EXPECT_FLOAT_EQ(RemoteConfig::GetFloat("timeToShowAds", 60), 120);
  // The outer document's escapes are undone once and the text inside is handed over unparsed.
  EXPECT_EQ(RemoteConfig::GetString("JsonText"), R"({"Items": []})");
  // Cleared so that the count below covers this one read.
  sim.log().Clear();
  EXPECT_FLOAT_EQ(RemoteConfig::GetFloat("count", 3), 3) << "a key of another kind reads as its default";
  EXPECT_EQ(sim.log().Count("\"count\" holds a string, not a number", true), 1);
}

TEST_F(RemoteConfigTest, TheInstallationIdIsKeptInThePreferenceStoreAcrossStarts) {
  ASSERT_TRUE(Await(RemoteConfig::SignInAnonymously()));
  std::string first = RemoteConfig::InstallationId();
  ASSERT_EQ(first.size(), 32u);
  // The store is closed between the two runs, so the id has to come back from what was saved.
  Stores::Close();
  Restart();
  EXPECT_FALSE(RemoteConfig::IsSignedIn()) << "a new run signs in again";
  ASSERT_TRUE(Await(RemoteConfig::SignInAnonymously()));
  EXPECT_EQ(RemoteConfig::InstallationId(), first);
}

// Faulty answers: the fetch fails with one log line naming the fault, and the keys stay as they were.
TEST_F(RemoteConfigTest, AFaultyAnswerFailsTheFetchWithOneLineAndLeavesTheKeysAsTheyWere) {
  // Each case pairs an answer with a piece of the log line that must name its fault.
  struct Case {
    const char* name;
    WebRoute route;
    std::string logged;
  };
  // The over-limit body is one byte too long. In the nested case the document itself is level 1,
  // the value of "a" is level 2, and each "[0]" goes one deeper, so "a" with 199 of them is level
  // 201, the first beyond 200.
  const Case cases[] = {
      {"not JSON", WebRoute::Json("{\"timeToShowAds\": 1"), "does not parse"},
      {"not an object", WebRoute::Json("[1, 2]"), "an array, not an object of keys"},
      {"an HTTP error", WebRoute::Json("{}", 500), "HTTP 500"},
      {"a body over the limit", WebRoute::HugeBody(remoteconfig::kMaxDocumentBytes + 1), "the body is over"},
      {"arrays nested 50,000 deep", WebRoute::Json(R"({"timeToShowAds": 5, "a": )" + Nest("[", "", "]", 50000) + "}"),
       "a" + Nest("[0]", "", "", 199) + ": arrays and objects nested more than 200 deep"},
  };
  // A good fetch comes first and gives 45. The fallback used below is 60, so a failed fetch that
  // dropped the keys would show.
  web.Serve("/good.json", WebRoute::Json(R"({"timeToShowAds": 45})"));
  Aim("/good.json");
  ASSERT_TRUE(Await(RemoteConfig::InitializeServices()));
  ASSERT_EQ(Fetch().status, RemoteConfig::FetchStatus::Success);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    web.Serve("/bad.json", c.route);
    // The address changes here as well, and the keys fetched from the earlier one stay in use
    // until a fetch succeeds.
    Aim("/bad.json");
    sim.log().Clear();
    RemoteConfig::FetchResponse r = Fetch();
    EXPECT_EQ(r.status, RemoteConfig::FetchStatus::Failed);
    // Exactly one line about the remote configuration, and exactly one naming the fault, so
    // neither silence nor a repeated complaint passes.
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

  // Answers with an error from now on, so the value 75 below can only come from the kept copy.
  web.Serve("/config.json", WebRoute::Json("{}", 503));  // the server is down on the next start
  Restart();
  EXPECT_FLOAT_EQ(RemoteConfig::GetFloat("timeToShowAds", 60), 60) << "nothing held before initialising";
  ASSERT_TRUE(Await(RemoteConfig::InitializeServices()));
  EXPECT_EQ(RemoteConfig::CurrentOrigin(), RemoteConfig::ConfigOrigin::Cached);
  // A failed fetch after a cached start leaves the cached keys in place.
  EXPECT_EQ(Fetch().status, RemoteConfig::FetchStatus::Failed);
  EXPECT_FLOAT_EQ(RemoteConfig::GetFloat("timeToShowAds", 60), 75);
  EXPECT_TRUE(RemoteConfig::GetBool("IsShowMoreGames"));

  // A document kept for another address is not used; a damaged one is reported and not used.
  Restart();
  // The kept copy records the address it came from, and this one differs, so the service starts
  // with the defaults.
  remoteconfig::Configure({web.url("/other.json"), 5});
  ASSERT_TRUE(Await(RemoteConfig::InitializeServices()));
  EXPECT_EQ(RemoteConfig::CurrentOrigin(), RemoteConfig::ConfigOrigin::Default);
  // Cut off in the middle of the first member, so the kept copy no longer parses.
  ASSERT_TRUE(Files::WriteAllText(remoteconfig::CacheFilePath(), "{\"address\": "));
  Restart();
  // Back to the address the document was kept for, so the damage is the only reason left for not
  // using it.
  Aim("/config.json");
  sim.log().Clear();
  ASSERT_TRUE(Await(RemoteConfig::InitializeServices()));
  EXPECT_EQ(RemoteConfig::CurrentOrigin(), RemoteConfig::ConfigOrigin::Default);
  EXPECT_EQ(sim.log().Count("is damaged", true), 1);
}

// The kept copy is written compact, and a document whose copy would be larger than what a
// fetch takes is used but not kept.
TEST_F(RemoteConfigTest, TheKeptCopyIsCompactAndNeverLargerThanADocumentTaken) {
  struct Case {
    const char* name;
    std::string document;
    bool kept;
  };
  // Each piece is 150 + 1 + 150 = 301 characters, with a comma between pieces. The loop stops
  // after 332 pieces, at 100,263 characters.
  std::string deep;  // 100 KB of arrays 150 deep: written indented they would take 30 MB
  while (deep.size() < 100000) deep += (deep.empty() ? "" : ",") + Nest("[", "0", "]", 150);
  std::string numbers;  // 960 KB of 1e9, which writes out as 1000000000.0
  // Sent, this is 240,000 times 3 characters plus 239,999 commas, 959,999 in all. Written out,
  // each number takes 12 characters, which makes 3,119,999.
  for (int i = 0; i < 240000; ++i) numbers += i ? ",1e9" : "1e9";
  const Case cases[] = {
      {"arrays 150 deep", R"({"timeToShowAds": 75, "a": [)" + deep + "]}", true},
      {"numbers that write out three times longer", R"({"timeToShowAds": 75, "a": [)" + numbers + "]}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Guards the test itself: a document over this limit would fail in the fetch and never get as
    // far as the decision to keep it.
    ASSERT_LE(c.document.size(), remoteconfig::kMaxDocumentBytes);
    // Removed for each case, so whether the file exists afterwards speaks for this case alone.
    fs::remove(remoteconfig::CacheFilePath());
    web.Serve("/config.json", WebRoute::Json(c.document));
    Aim("/config.json");
    Restart();
    ASSERT_TRUE(Await(RemoteConfig::InitializeServices()));
    sim.log().Clear();
    ASSERT_EQ(Fetch().status, RemoteConfig::FetchStatus::Success);
    EXPECT_FLOAT_EQ(RemoteConfig::GetFloat("timeToShowAds", 60), 75);
    ASSERT_EQ(Files::Exists(remoteconfig::CacheFilePath()), c.kept);
    EXPECT_EQ(sim.log().Count("is not kept for a later start", true), c.kept ? 0 : 1);
    if (!c.kept) continue;
    auto text = Files::ReadAllBytes(remoteconfig::CacheFilePath());
    ASSERT_TRUE(text);
    // The 64 bytes leave room for the address and the wrapping around the document. Indented
    // output of the deep case would go far beyond that.
    EXPECT_LE(text->size(), c.document.size() + 64) << "the document and its address";
    EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 0) << "compact";
    Restart();
    ASSERT_TRUE(Await(RemoteConfig::InitializeServices()));
    // Whatever was written has to be accepted again by the next start, nesting and size included.
    EXPECT_EQ(RemoteConfig::CurrentOrigin(), RemoteConfig::ConfigOrigin::Cached);
  }
}

// A kept copy that cannot be used (whoever wrote it) is moved aside once with one line, and the
// start goes on with the defaults; the next start finds nothing to complain about.
TEST_F(RemoteConfigTest, AKeptCopyThatCannotBeUsedIsMovedAsideOnceAndTheDefaultsAreUsed) {
  Aim("/config.json");
  // Dumped as JSON, so it carries its own quotes and can be set straight into the texts below. It
  // has to match the configured address, or a case could be passed over for its address and not
  // for its fault.
  const std::string address = JsonValue::Of(web.url("/config.json")).Dump();
  struct Case {
    const char* name;
    std::string text;
    std::string logged;
  };
  // The last text has kMaxKeptBytes of filler alone, so with the wrapping around it the file is
  // certainly over the limit.
  const Case cases[] = {
      {"damaged", R"({"address": )", "is damaged (address: parse error"},
      {"not the layout", "[1, 2]", "is damaged (not the expected layout)"},
      {"a document nested 50,000 deep",
       R"({"address": )" + address + R"(, "document": {"timeToShowAds": 5, "a": )" + Nest("[", "", "]", 50000) + "}}",
       "nested more than 200 deep"},
      {"larger than a kept copy may be",
       R"({"address": )" + address + R"(, "document": {"a": ")" + std::string(remoteconfig::kMaxKeptBytes, 'x') + "\"}}",
       "bytes, more than " + std::to_string(remoteconfig::kMaxKeptBytes)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Leaves the folder without copies from the case before, so exactly one is expected below.
    for (const fs::path& p : MovedAside()) fs::remove(p);
    // Written before the restart, because initialising is the step that reads it.
    ASSERT_TRUE(Files::WriteAllText(remoteconfig::CacheFilePath(), c.text));
    Restart();
    sim.log().Clear();
    ASSERT_TRUE(Await(RemoteConfig::InitializeServices()));
    EXPECT_EQ(RemoteConfig::CurrentOrigin(), RemoteConfig::ConfigOrigin::Default);
    EXPECT_FLOAT_EQ(RemoteConfig::GetFloat("timeToShowAds", 60), 60);
    // One line in all, and the two checks after it show that this line gives both the fault and
    // the place the file went to.
    EXPECT_EQ(sim.log().Count("", true), 1);
    EXPECT_EQ(sim.log().Count(c.logged, true), 1);
    EXPECT_EQ(sim.log().Count("is moved to " + remoteconfig::CacheFilePath() + ".corrupt-", true), 1);
    EXPECT_FALSE(Files::Exists(remoteconfig::CacheFilePath()));
    std::vector<fs::path> aside = MovedAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fs::file_size(aside[0]), c.text.size()) << "kept as it was, for a look";

    // The file is no longer under its old name, so this start is like one that never had a copy.
    Restart();
    sim.log().Clear();
    ASSERT_TRUE(Await(RemoteConfig::InitializeServices()));
    EXPECT_EQ(sim.log().Count("", true), 0) << "moved once";
  }
}

TEST_F(RemoteConfigTest, AnAddressThatIsNotHttpMakesInitialisingFail) {
  // Initialising does finish, which Await checks as well, and its result is false.
  remoteconfig::Configure({"file:///etc/passwd", 5});
  EXPECT_FALSE(Await(RemoteConfig::InitializeServices()));
}

TEST_F(RemoteConfigTest, ASlowServerNeverHoldsAFrameAndAFetchEndsInItsTimeLimit) {
  // The server would answer after 30 seconds, far beyond the limit of 0.5 set below, so the fetch
  // has to end by its own limit.
  web.Serve("/slow.json", WebRoute::Json("{}").Delayed(30));
  Aim("/slow.json", 0.5f);
  bool called = false;
  RemoteConfig::FetchResponse heard;
  RemoteConfig::AddFetchCompletedListener([&](const RemoteConfig::FetchResponse& r) { heard = r, called = true; });
  RemoteConfig::FetchConfigs({}, {});
  // No waiting for requests here. The simulated second has to pass in less real time than the 0.5
  // second limit, which it does only if no frame waits for the server.
  sim.RunFor(1);  // 60 frames run while the server sits on the request
  EXPECT_FALSE(called);
  // Now each round waits for the request, which gives the limit the real time it needs to run out.
  ASSERT_TRUE(PumpUntil([&] { return called; }, 10));
  EXPECT_EQ(heard.status, RemoteConfig::FetchStatus::Failed);
  EXPECT_NE(heard.detail.find("Timeout"), std::string::npos) << heard.detail;
}

// ---- picture downloads ----

class ImageDownloadTest : public RemoteConfigTest {
 protected:
  // Returns an empty response if the download never ends, so a caller can go on with its checks
  // after the failure has been noted.
  Http::ImageResponse Get(const std::string& url) {
    AsyncOp<Http::ImageResponse> op = Http::GetImage(url);
    EXPECT_TRUE(PumpUntil([&] { return op.done(); }, 20));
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
  // One step of an 8-bit channel is about 0.004, so the tolerance allows for rounding but not for
  // another colour.
  EXPECT_NEAR(r.texture->PixelAt(3, 3).r, 0.8f, 0.01f);
}

// A picture larger than it will be shown is brought down on the worker, halving until it fits:
// what the frame uploads is icon-sized whatever the server sends; a fitting one is left as it is.
TEST_F(ImageDownloadTest, ALargePictureArrivesHalvedUntilItFits) {
  struct Case {
    int width, height, fit;
    int wantWidth, wantHeight;
  };
  // 2048x1024 goes to 1024x512 and then 512x256. In the last case the side of 12 gets down to 1
  // before the side of 24 does, and has to stay at 1 instead of going to 0.
  const Case cases[] = {
      {2048, 1024, 512, 512, 256},  // halved twice
      {600, 40, 512, 300, 20},      // once: one side over is enough
      {512, 512, 512, 512, 512},    // exactly fitting: untouched
      {24, 12, 1, 1, 1},            // down to a single pixel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " to " + std::to_string(c.fit));
    web.Serve("/big.png", WebRoute::Png(c.width, c.height));
    AsyncOp<Http::ImageResponse> op = Http::GetImage(web.url("/big.png"), c.fit);
    ASSERT_TRUE(PumpUntil([&] { return op.done(); }, 20));
    const Http::ImageResponse& r = op.value();
    ASSERT_NE(r.texture, nullptr) << r.imageProblem << r.error;
    EXPECT_EQ(r.texture->width(), c.wantWidth);
    EXPECT_EQ(r.texture->height(), c.wantHeight);
    EXPECT_NEAR(r.texture->PixelAt(0, 0).r, 0.8f, 0.01f) << "the mean of a plain picture is its colour";
    // The PNG kept for the icon file is of the pixels that arrived, not of the body.
    auto back = Texture::Create(1, 1);
    // Decoding into a 1x1 texture gives it the size stored in the PNG, so the width below is that
    // of the encoded file.
    ASSERT_TRUE(back->Decode(r.texture->EncodePng()));
    EXPECT_EQ(back->width(), c.wantWidth);
  }
}

TEST_F(ImageDownloadTest, EveryFaultyDownloadEndsWithItsReasonAndNeverHoldsAFrame) {
  struct Case {
    const char* name;
    std::string url;
    bool succeeded;  // the transfer itself went well (only the picture is wrong)
    const char* reason;
  };
  web.Serve("/text.png", WebRoute::Text("<html>not a picture</html>"));
  web.Serve("/missing.png", WebRoute::Text("gone", 404));
  web.Serve("/loop", WebRoute::RedirectTo("/loop"));
  web.Serve("/endless.png", WebRoute::Endless());
  // A little over the limit, so it is the size check that ends this transfer.
  web.Serve("/huge.png", WebRoute::HugeBody(Http::kMaxImageBytes + 4096));
  web.Serve("/to-file", WebRoute::RedirectTo("/never"));
  WebRoute pnm, gif;
  pnm.body = "P5 4096 4096 65535\n";  // 16-bit grey, 32 MB of pixels claimed, none there
  // The length is given because the text contains zero bytes, and a plain C string would end at
  // the first: 6 bytes of signature, 7 of screen description and the closing semicolon make 14.
  gif.body = std::string("GIF89a\x10\x00\x10\x00\x00\x00\x00;", 14);
  web.Serve("/deep.pnm", pnm);
  web.Serve("/a.gif", gif);
  // In the cases marked true the server's answer arrived whole and only its content is unusable;
  // in the others the transfer failed or never began.
  const Case cases[] = {
      {"a 16-bit PNM of 19 bytes", web.url("/deep.pnm"), true, "the body (19 bytes): it is a PNM, not a PNG or JPEG picture"},
      {"a GIF", web.url("/a.gif"), true, "it is a GIF, not a PNG or JPEG picture"},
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
    // The two kinds of failure are reported in different fields, so the one to search depends on
    // whether the transfer succeeded.
    std::string reason = c.succeeded ? r.imageProblem : r.error;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
}

TEST_F(ImageDownloadTest, AHugePictureOfFewBytesIsRefusedBeforeDecoding) {
  // A PNG header claiming 20000 x 20000 pixels: decoding it would take 1.6 GB.
  auto t = Texture::Create(1, 1);
  // Starts from a real 1x1 PNG, so everything but the claimed size is well formed.
  std::vector<uint8_t> png = t->EncodePng();
  // Writes the highest byte first, as PNG stores its numbers: 20000 is 0x4E20 and becomes 00 00 4E
  // 20.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = uint8_t(v >> (24 - 8 * i));
  };
  // The width follows 8 bytes of signature, 4 of chunk length and 4 of chunk type, so it begins at
  // 16; the height is the next 4 bytes.
  put32(16, 20000);
  put32(20, 20000);
  WebRoute route;
  route.body.assign(png.begin(), png.end());
  web.Serve("/bomb.png", route);
  Http::ImageResponse r = Get(web.url("/bomb.png"));
  EXPECT_EQ(r.texture, nullptr);
  EXPECT_NE(r.imageProblem.find("20000x20000"), std::string::npos) << r.imageProblem;
}

// What reaches the main thread is ready: the pixels, and the PNG file of them (the body itself
// when it is a PNG, made on the worker from a JPEG), so keeping the icon encodes nothing there.
TEST_F(ImageDownloadTest, APictureArrivesDecodedWithItsPngFileReady) {
  // The chunk goes in at 33, after the signature (8) and the header chunk (4 + 4 + 13 + 4 = 25).
  // It is 17 bytes: length, type, the 5 bytes "note" with its zero, and a checksum field.
  WebRoute png = WebRoute::Png(24, 12);
  // A comment chunk after the header: the file as it came differs from any fresh encoding.
  png.body.insert(33, std::string("\0\0\0\x05tEXtnote\0\0\0\0\0", 17));
  WebRoute jpeg;
  {
    std::vector<uint8_t> rgba(32 * 16 * 4, 200);
    // Without captures the lambda converts to the plain function pointer that stb expects, so the
    // target string comes in through the context pointer. It appends, since the picture may be
    // delivered in several pieces.
    auto put = [](void* out, void* data, int size) {
      static_cast<std::string*>(out)->append(static_cast<const char*>(data), size_t(size));
    };
    ASSERT_TRUE(stbi_write_jpg_to_func(put, &jpeg.body, 32, 16, 4, rgba.data(), 90));
  }
  web.Serve("/a.png", png);
  web.Serve("/a.jpg", jpeg);
  Http::ImageResponse r = Get(web.url("/a.png"));
  ASSERT_NE(r.texture, nullptr) << r.imageProblem;
  std::vector<uint8_t> kept = r.texture->EncodePng();
  // A picture encoded again from its pixels would lack the added chunk, so equality means that the
  // received bytes were kept.
  EXPECT_EQ(std::string(kept.begin(), kept.end()), png.body) << "the PNG as it came";

  r = Get(web.url("/a.jpg"));
  ASSERT_NE(r.texture, nullptr) << r.imageProblem;
  EXPECT_EQ(r.texture->width(), 32);
  kept = r.texture->EncodePng();
  auto back = Texture::Create(1, 1);
  ASSERT_TRUE(back->Decode(kept));
  // Compared with the decoded picture and not with the values put in, because JPEG does not give
  // those back exactly.
  EXPECT_EQ(back->pixels(), r.texture->pixels()) << "a PNG of exactly the decoded pixels";

  // Once the pixels change, the PNG is made from them again.
  r.texture->SetRgba(2, 2, std::vector<uint8_t>(16, 9));
  ASSERT_TRUE(back->Decode(r.texture->EncodePng()));
  // The old PNG was 32 wide, so a width of 2 shows that it was dropped when the pixels changed.
  EXPECT_EQ(back->width(), 2);
}

// ---- data files and the address opener ----

TEST_F(RemoteConfigTest, WritingAFileReplacesItWholeAndLeavesNoTemporaryFileBehind) {
  std::string path = Files::PersistentDataPath() + "/ Icon9.jpg";
  ASSERT_TRUE(Files::WriteAllBytes(path, {1, 2, 3}));
  // Shorter than the first content, so writing over the old bytes in place would leave the 3 at
  // the end.
  ASSERT_TRUE(Files::WriteAllBytes(path, {4, 5}));
  auto bytes = Files::ReadAllBytes(path);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, (std::vector<uint8_t>{4, 5}));
  for (const auto& e : std::filesystem::directory_iterator(Files::PersistentDataPath()))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
  // A missing folder is not created; the write reports failure by its result.
  EXPECT_FALSE(Files::WriteAllBytes(Files::PersistentDataPath() + "/no-such-folder/x", {1}));
  std::filesystem::remove(path);
}

TEST_F(RemoteConfigTest, OnlyHttpAndHttpsAddressesAreOpenedAndExactlyAsGiven) {
  std::vector<std::string> opened;
  // Takes the place of the real opener, so no browser starts and the exact text passed on can be
  // compared.
  urls::SetOpenerForTests([&](const std::string& a) { opened.push_back(a); });
  // Covers other schemes, an empty text, a space or line break inside an http address, a text that
  // looks like an option, and a scheme with nothing after it.
  const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "", "ftp://example.org/", "mailto:a@b.c",
                           "https://example.org/a b", "https://example.org/\n; rm -rf ~", "-h", "http://"};
  for (const char* a : refused) EXPECT_FALSE(Urls::Open(a)) << a;
  // The refusal comes before the opener is called at all.
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(Urls::Open("https://example.org/games/1?ref=dread&x=$(id)"));
  // The scheme is recognised in capitals, but the address is handed on without being changed to
  // small letters.
  EXPECT_TRUE(Urls::Open("HTTP://Example.org/"));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/games/1?ref=dread&x=$(id)", "HTTP://Example.org/"}));
}

// ---- the program's options ----

std::string RunProgram(const std::string& args) { return test::RunCommand(test::ProgramLine(args)).output; }

// Runs the built program as a separate process, so it covers the path from the option to the
// service and not the service alone.
TEST(RemoteConfigProgram, TheAddressComesFromTheCommandLineAndAFileAddressIsRefusedWithOneLine) {
  EXPECT_NE(RunProgram("--help").find("--remote-config"), std::string::npos);
  test::TempDir data;
  // The arguments form one command line, so the values are put in single quotes to reach the
  // program whole.
  std::string out = RunProgram("--headless --scene MoreGamesTest --seconds 1 --data-dir '" + data.path() +
                               "' --remote-config 'file:///etc/passwd'");
  EXPECT_NE(out.find("the configuration address cannot be used ('file:///etc/passwd' is not an http or https address)"),
            std::string::npos)
      << out;
  // The refusal is not fatal: the game reports that the services did not start, and the run still
  // reaches its normal end.
  EXPECT_NE(out.find("MoreGamesManager: the online services did not start"), std::string::npos) << out;
  EXPECT_NE(out.find("headless run ended"), std::string::npos) << out;
}

}  // namespace
