// The internet-availability probe on the real engine, against HTTP servers on 127.0.0.1: what
// each kind of server is answered as, that answers come on the main thread at the end of a
// frame, and that frames go on while a request is out.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/InternetProbe.h"
#include "platform/Probe.h"
#include "support/LocalHttpServer.h"
#include "support/Sim.h"

using namespace dh;
using dh::Internet::ProbeResult;
using dh::test::LocalHttpServer;
using dh::test::Sim;

namespace {

// Fixture for the tests that need a running engine. Probes are started and frames are run from the
// test's own thread, and callbacks fire inside a frame, so `answers` needs no lock.
class ProbeTest : public ::testing::Test {
 protected:
  // A scene with no objects is enough, since frames alone deliver answers. A failed ASSERT here
  // keeps the test body from running.
  void SetUp() override { ASSERT_TRUE(sim.Load(R"({"objects": []})")) << sim.lastError(); }
  // Probe settings live outside the Sim, so an address or timeout set by one test would otherwise
  // carry over into the next.
  void TearDown() override { Internet::ConfigureProbe({}); }

  // Affects probes started afterwards; one already out keeps the address it was started with,
  // which ProbesOutTogetherAreEachAnsweredOnce relies on.
  void Aim(const std::string& url, float timeout = 2) { Internet::ConfigureProbe({url, timeout}); }

  /// Starts a probe whose answer lands in `answers`.
  void Start() {
    Internet::Probe([this](ProbeResult r) { answers.push_back(r); });
  }

  /// Runs frames until `count` answers have come (a wall-clock guard of 10 s); the frames run.
  int FramesUntilAnswered(size_t count = 1) {
    // Running out of time is not reported as a failure here, so callers check `answers.size()`
    // themselves. If enough answers are already present, no frame runs and the result is 0.
    int frames = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (answers.size() < count && std::chrono::steady_clock::now() < end) {
      sim.Frame();
      ++frames;
      // Lets real time pass for the worker and the server. With a 0.3 s timeout this allows at
      // most about 300 frames before the answer.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return frames;
  }

  // Members are destroyed in reverse order, so `answers` goes before the engine. A probe still out
  // at that point must be dropped without its callback running, which ProbeLifetime checks.
  Sim sim;
  std::vector<ProbeResult> answers;
};

TEST_F(ProbeTest, EachKindOfServerGetsItsAnswer) {
  struct Case {
    const char* what;
    LocalHttpServer::Reply reply;
    float timeout;
    ProbeResult expected;
  };
  // Only the slow case shortens the timeout: its reply takes 3 s against 0.3 s allowed, so the
  // probe gives up long before the status arrives.
  const Case cases[] = {
      {"a server that answers 200", {200}, 2, ProbeResult::Working},
      {"a server that answers 204", {204}, 2, ProbeResult::Working},
      {"a redirect", {302}, 2, ProbeResult::Working},
      {"HTTP 404", {404}, 2, ProbeResult::Unreachable},
      {"HTTP 500", {500}, 2, ProbeResult::Unreachable},
      {"a server slower than the timeout", {200, 3.0}, 0.3f, ProbeResult::Unreachable},
  };
  LocalHttpServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An answer left from the previous case would make FramesUntilAnswered return at once and the
    // old result would be checked.
    answers.clear();
    server.SetReply(c.reply);
    Aim(server.url("/check"), c.timeout);
    Start();
    FramesUntilAnswered();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], c.expected);
  }

  // Nothing listening: refused on the loopback interface, which is never "adapter disabled".
  answers.clear();
  Aim(test::ClosedPortUrl());
  Start();
  FramesUntilAnswered();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], ProbeResult::Unreachable);
  // Six cases from the table plus the closed port make 7, all asked of the same engine.
  EXPECT_EQ(Internet::GetProbeCounters().requested, 7);
  EXPECT_EQ(Internet::GetProbeCounters().answered, 7);
  EXPECT_GE(sim.log().Count("internet probe of"), 7) << "every answer is logged";
}

TEST_F(ProbeTest, TheStatusDecidesHoweverLargeABodyTheServerAnnounces) {
  // The probe asks for the status only: the body a server announces (or would send) is never
  // read, so its length cannot make a working connection look like none.
  struct Case {
    const char* what;
    int status;
    size_t announced;
    ProbeResult expected;
  };
  // The first size is 4,194,305 bytes. The 8 GB sizes are shifted as `size_t` because 8 << 30 does
  // not fit in 32 bits.
  const Case cases[] = {
      {"200 announcing just over 4 MB", 200, (4u << 20) + 1, ProbeResult::Working},
      {"200 announcing 8 GB", 200, size_t{8} << 30, ProbeResult::Working},
      {"a redirect announcing 8 GB", 302, size_t{8} << 30, ProbeResult::Working},
      {"404 announcing 8 GB", 404, size_t{8} << 30, ProbeResult::Unreachable},
  };
  LocalHttpServer server;
  Aim(server.url("/check"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    answers.clear();
    // Two cases share status 200, so without clearing, the second would count the first one's line
    // as well.
    sim.log().Clear();
    server.SetReply({c.status, 0, false, c.announced});
    Start();
    FramesUntilAnswered();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], c.expected);
    EXPECT_EQ(sim.log().Count("(HTTP " + std::to_string(c.status) + ")"), 1) << "the answer names the status";
    EXPECT_FALSE(sim.log().Contains("bytes")) << "no body limit was involved";
  }
  EXPECT_EQ(server.requests(), 4);
}

TEST_F(ProbeTest, FramesGoOnWhileAServerHoldsTheRequestAndTheAnswerComesAtAFramesEnd) {
  LocalHttpServer server({200, 0, /*hold=*/true});
  // The timeout is far longer than 120 frames should take, so the silence below comes from the
  // held reply and not from a probe that gave up.
  Aim(server.url(), 10);
  Start();
  EXPECT_TRUE(answers.empty()) << "never inside the call that asked";
  // Without this wait the frames could all run before the request was even sent, and would prove
  // nothing about a request in progress.
  ASSERT_TRUE(server.WaitForRequests(1)) << "the request reached the server";

  // The server sits on the request: frames still run, one after another, and nothing arrives.
  for (int i = 0; i < 120; ++i) sim.Frame();
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(server.requests(), 1);

  server.Release();
  // Waits for the worker without running a frame, so the next check can tell an answer that has
  // arrived from one that has been delivered.
  ASSERT_TRUE(probe::WaitForAnswers(10)) << "the worker got the answer";
  EXPECT_TRUE(answers.empty()) << "it waits for the end of a frame";
  sim.Frame();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], ProbeResult::Working);
}

TEST_F(ProbeTest, ASlowServerIsAnsweredAsUnreachableOnceItsTimeoutPassesAndFramesRanMeanwhile) {
  LocalHttpServer server({200, 5.0});
  Aim(server.url(), 0.3f);
  Start();
  int frames = FramesUntilAnswered();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], ProbeResult::Unreachable);
  EXPECT_GT(frames, 1) << "the frames went on while the probe waited";
  // A refused connection gives the same ProbeResult, so the log line is what shows that the
  // timeout ended this probe.
  EXPECT_EQ(sim.log().Count("Timeout was reached"), 1);
}

TEST_F(ProbeTest, ProbesOutTogetherAreEachAnsweredOnce) {
  LocalHttpServer up;
  LocalHttpServer failing({500});
  Aim(up.url());
  Start();
  Aim(failing.url());
  Start();
  Aim(test::ClosedPortUrl());
  Start();
  FramesUntilAnswered(3);
  // Extra frames give a duplicate answer the chance to show up before the count is checked.
  sim.Frames(5);
  ASSERT_EQ(answers.size(), 3u);
  // Answers may arrive in any order. Sorting puts Working (0) ahead of Unreachable (2), whichever
  // server replied first.
  std::sort(answers.begin(), answers.end());
  EXPECT_EQ(answers, (std::vector<ProbeResult>{ProbeResult::Working, ProbeResult::Unreachable, ProbeResult::Unreachable}));
  EXPECT_EQ(up.requests(), 1);
  EXPECT_EQ(failing.requests(), 1);
}

TEST_F(ProbeTest, AnAddressThatIsNotHttpIsLoggedAndAnsweredAsUnreachableWithoutANetworkRequest) {
  for (const char* url : {"ftp://127.0.0.1/", "file:///etc/passwd", "not an address at all", ""}) {
    SCOPED_TRACE(url);
    answers.clear();
    Aim(url);
    EXPECT_EQ(sim.log().Count("cannot be used", true), 1) << "named when it is set";
    Start();
    // Even an address refused on the spot is not answered inside the call; the callback still
    // waits for the frame.
    EXPECT_TRUE(answers.empty());
    sim.Frame();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], ProbeResult::Unreachable);
    sim.log().Clear();
  }
}

TEST(ProbeAddress, OnlyHttpAndHttpsAddressesWithAHostAreProbedAndLoopbackHostsAreKnown) {
  struct Case {
    const char* url;
    bool ok;
    bool loopback;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/check", true, true},  {"http://localhost/", true, true},
      {"https://[::1]:9/", true, true},             {"http://127.8.0.1/", true, true},
      {"https://example.org/generate", true, false}, {"http://192.0.2.7/", true, false},
      {"http://localhost.example.org/", true, false}, {"ftp://example.org/", false, false},
      {"file:///etc/passwd", false, false},          {"gopher://127.0.0.1/", false, false},
      {"example.org", false, false},                  {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Starts as the opposite of the expected value, so a check that never sets it fails.
    bool loopback = !c.loopback;
    std::string why;
    EXPECT_EQ(probe::CheckProbeAddress(c.url, loopback, why), c.ok) << why;
    if (c.ok) {
      EXPECT_EQ(loopback, c.loopback);
    } else {
      EXPECT_FALSE(why.empty());
    }
  }
}

TEST(ProbeClassify, AnHttpErrorIsUnreachableAndAFailureWithNoAdapterUpIsAdapterDisabled) {
  struct Case {
    probe::Outcome outcome;
    ProbeResult expected;
  };
  // 399 and 400 pin the border between working and failing statuses. AdapterDisabled needs three
  // things at once: no HTTP answer, a target that is not loopback, and no adapter up.
  const Case cases[] = {
      {{true, 200, false, true}, ProbeResult::Working},
      {{true, 399, false, true}, ProbeResult::Working},
      {{true, 400, false, true}, ProbeResult::Unreachable},
      {{true, 503, false, true}, ProbeResult::Unreachable},
      {{true, 503, false, false}, ProbeResult::Unreachable},  // something answered: not the adapter
      {{false, 0, false, true}, ProbeResult::Unreachable},    // refused, timed out, no such name
      {{false, 0, false, false}, ProbeResult::AdapterDisabled},
      {{false, 0, true, false}, ProbeResult::Unreachable},    // loopback needs no adapter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "answer " << c.outcome.httpAnswer << " status " << c.outcome.httpStatus
                                    << " loopback " << c.outcome.loopbackTarget << " adapter " << c.outcome.adapterUp);
    EXPECT_EQ(probe::Classify(c.outcome), c.expected);
  }
  // Pins the numeric values, so reordering the enum fails here.
  EXPECT_EQ(static_cast<int>(ProbeResult::Working), 0);
  EXPECT_EQ(static_cast<int>(ProbeResult::AdapterDisabled), 1);
  EXPECT_EQ(static_cast<int>(ProbeResult::Unreachable), 2);
}

TEST(ProbeSettings, ATimeoutThatIsNotASpanOfSecondsIsLoggedAndTheDefaultIsUsed) {
  LogCapture log;
  // NaN compares false with everything, so a range check written only as "too small or too large"
  // would let it through.
  for (float bad : {0.0f, -1.0f, 61.0f, std::numeric_limits<float>::quiet_NaN()}) {
    Internet::ConfigureProbe({"http://127.0.0.1/", bad});
    EXPECT_EQ(Internet::GetProbeSettings().timeoutSeconds, Internet::ProbeSettings{}.timeoutSeconds);
  }
  // One line for each of the four bad values.
  EXPECT_EQ(log.Count("timeout of", true), 4);
  Internet::ConfigureProbe({"http://127.0.0.1/", 0.5f});
  EXPECT_EQ(Internet::GetProbeSettings().timeoutSeconds, 0.5f);
  // There is no fixture here to restore the defaults.
  Internet::ConfigureProbe({});
}

TEST(ProbeLifetime, AProbeOutWhenTheEngineEndsIsDroppedAndTheNextEngineStartsFresh) {
  // Declared outside the engine's block, so the server outlives the first engine and still holds
  // its request when that engine ends.
  LocalHttpServer server({200, 0, /*hold=*/true});
  Internet::ConfigureProbe({server.url(), 10});
  int answered = 0;
  {
    Sim sim;
    ASSERT_TRUE(sim.Load(R"({"objects": []})"));
    Internet::Probe([&](ProbeResult) { ++answered; });
    // Makes sure the request is really out when the engine ends, not still waiting to be sent.
    ASSERT_TRUE(server.WaitForRequests(1));
    sim.Frame();
  }  // ends while the server still holds the request; the worker is cancelled, not waited for
  EXPECT_EQ(answered, 0);
  {
    LogCapture log;
    Internet::Probe([&](ProbeResult) { ++answered; });  // no engine: logged and dropped
    EXPECT_EQ(log.Count("no probe service running", true), 1);
  }
  // The reply is let go only after the first engine is gone; the last check on `answered` shows it
  // reached neither dropped callback.
  server.Release();
  Sim sim;
  ASSERT_TRUE(sim.Load(R"({"objects": []})"));
  // Neither the first engine's probe nor the one asked with no engine running is carried over.
  EXPECT_EQ(Internet::GetProbeCounters().requested, 0);
  server.SetReply({200});
  // Empty until the callback runs, so a missing answer cannot pass for Working, whose value is 0.
  std::optional<ProbeResult> got;
  Internet::Probe([&](ProbeResult r) { got = r; });
  ASSERT_TRUE(probe::WaitForAnswers(10));
  sim.Frame();
  EXPECT_EQ(got, ProbeResult::Working);
  EXPECT_EQ(answered, 0);
  Internet::ConfigureProbe({});
}

}  // namespace
