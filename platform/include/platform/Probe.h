#pragma once
// The internet-availability probe: is the internet there for the game's online features?
//
// Probe() sends one small HTTP request (HEAD) to the probe address and calls back with what it
// found. The request runs on a thread of the service, never on the main thread: the call
// returns at once and no frame ever waits for the network. The answer is delivered once, on the
// main thread, at the end of a frame (never inside the call that asked), over later frames as
// the network allows. Several probes may be out at once; each is answered on its own.
//
// How the three answers are told apart:
//   Working          an HTTP answer with a status below 400 (2xx, or a redirect: a server
//                    answered, which is all the probe asks);
//   Unreachable      an HTTP error status (400 and above), no answer within the timeout, a
//                    refused connection or a name that does not resolve while a network
//                    adapter is up, or a probe address that is not an http(s) address;
//   AdapterDisabled  the request failed without an HTTP answer and no network interface other
//                    than loopback is up (an address on the loopback interface never counts as
//                    this: the loopback interface is always there for it).
// Without a running service (no engine) a probe is logged and dropped: no answer comes. With
// the probe switched off (ProbeSettings::off) no request is sent and no answer comes either.
//
// The latest answer is also kept as what the game knows of the connection (Offline()): the
// services that need the internet (the adverts) and the offers built on them read it.
#include <functional>
#include <string>

namespace dh::Internet {

/// What a probe found. The numbers are part of the contract: 0 is the only good answer.
enum class ProbeResult : int {
  Working = 0,          // the probe address answered
  AdapterDisabled = 1,  // no network interface is up
  Unreachable = 2,      // an interface is up, but the probe address did not answer well
};

/// "working", "adapter disabled" or "unreachable" (for logs).
const char* ToString(ProbeResult result);

/// Starts one probe; `onAnswer` runs once, on the main thread at the end of a later frame.
/// It may be empty: the answer then only brings Offline() up to date.
void Probe(std::function<void(ProbeResult)> onAnswer);

/// True from a probe's failing answer until the next working one: the game is playing without
/// the internet. False before the first answer of a run (a connection is assumed until a probe
/// says otherwise). With several probes out, the answer delivered last decides.
bool Offline();

struct ProbeSettings {
  std::string url = "http://connectivity-check.ubuntu.com/";  // http or https only
  float timeoutSeconds = 3;  // wall-clock s for the whole request [Limit: > 0, at most 60]
  bool off = false;  // nothing is sent and nothing answered: the connection is taken as working
                     // (a headless run without --probe-url: a simulation asks no outside address)
};

/// The settings in force. They belong to the process, not to an engine: the command line's
/// --probe-url sets them before the first engine starts and they stay for the whole run.
ProbeSettings GetProbeSettings();
/// New settings, for probes begun from now on. A timeout that is not a number of seconds in
/// (0, 60] is logged and the default is used; the address is checked when a probe is made.
void ConfigureProbe(const ProbeSettings& settings);

/// Counts since the service began (for tests and the log).
struct ProbeCounters {
  int requested = 0;  // Probe() calls taken by a running service
  int answered = 0;   // answers delivered
};
ProbeCounters GetProbeCounters();

}  // namespace dh::Internet
