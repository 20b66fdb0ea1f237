#pragma once
// The internet-availability probe (platform/Probe.h) as an engine service: each probe is one
// HEAD request of the engine's HTTP client (HttpClient.h), whose worker thread runs it with
// libcurl; the answers wait for the end of a frame and are handed to the game there, on the
// main thread.
#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "platform/Probe.h"

namespace dh::probe {

/// Puts the service into `engine`'s loop (fresh counters); the HTTP client runs its requests.
void AttachService(Engine& engine);
/// Takes it out again: requests still out are cancelled and their answers dropped.
void DetachService(Engine& engine);

/// What one request came to, as the worker saw it.
struct Outcome {
  bool httpAnswer = false;  // a server answered with an HTTP status
  long httpStatus = 0;      // that status (when httpAnswer)
  bool loopbackTarget = false;  // the probe address is on this machine (localhost, 127.x, ::1)
  bool adapterUp = true;        // a network interface other than loopback is up and running
};
/// The rule of platform/Probe.h that turns an outcome into an answer.
Internet::ProbeResult Classify(const Outcome& outcome);

/// True when `url` is an http or https address with a host; `loopback` tells whether that host
/// is this machine. False (with `why`) for anything else.
bool CheckProbeAddress(const std::string& url, bool& loopback, std::string& why);

/// Replaying a recorded session: no probe asks the network; each waits for the recording's
/// answer (Answer). Set once the service is attached; the next attach ends it.
void ReplayAnswers();
/// Delivers the recorded answer to the run's `number`th probe (from 1), as the network once did;
/// a number that is not out is logged and changes nothing.
void Answer(int number, Internet::ProbeResult result);
/// Told of every answer delivered (recording a session): the probe's number and the answer.
void SetAnswerObserver(std::function<void(int number, Internet::ProbeResult result)> observer);

/// For tests: blocks the calling (main) thread for at most `limitSeconds` of wall time until
/// every probe out has its answer ready for the end of the next frame. True when they all have.
bool WaitForAnswers(double limitSeconds);

}  // namespace dh::probe
