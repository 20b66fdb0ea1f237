#include "platform/Random.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>

namespace dh {

namespace {

// xoshiro128** (Blackman & Vigna): small, fast and identical on every platform, unlike the
// standard library's distributions. The 32-bit seed is spread over the 128-bit state by
// splitmix64.
struct Xoshiro128 {
  uint32_t s[4];

  static uint64_t SplitMix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  static uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

  void Seed(int32_t seed) {
    uint64_t sm = static_cast<uint32_t>(seed);
    const uint64_t a = SplitMix64(sm);
    const uint64_t b = SplitMix64(sm);
    s[0] = static_cast<uint32_t>(a);
    s[1] = static_cast<uint32_t>(a >> 32);
    s[2] = static_cast<uint32_t>(b);
    s[3] = static_cast<uint32_t>(b >> 32);
    // The all-zero state is the one state xoshiro never leaves.
    if ((s[0] | s[1] | s[2] | s[3]) == 0) s[0] = 1;
  }

  uint32_t Next() {
    const uint32_t result = Rotl(s[1] * 5, 7) * 9;
    const uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 11);
    return result;
  }

  // Uniform in [0, bound), bound > 0, without modulo bias (Lemire's multiply-and-reject).
  uint32_t Below(uint32_t bound) {
    uint64_t m = static_cast<uint64_t>(Next()) * bound;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < bound) {
      const uint32_t threshold = (0u - bound) % bound;
      while (low < threshold) {
        m = static_cast<uint64_t>(Next()) * bound;
        low = static_cast<uint32_t>(m);
      }
    }
    return static_cast<uint32_t>(m >> 32);
  }
};

// The one shared generator. Until someone calls Seed it starts from the clock.
// The engine runs on one thread, so there is no locking.
Xoshiro128& Generator() {
  static Xoshiro128 gen = [] {
    Xoshiro128 g{};
    g.Seed(LocalClock::SeedFromNow());
    return g;
  }();
  return gen;
}

std::optional<int64_t> g_fixedTicks;

// Ticks from 0001-01-01 00:00 to 1970-01-01 00:00.
constexpr int64_t kTicksAtUnixEpoch = 621355968000000000;
constexpr int64_t kTicksPerSecond = 10000000;
using Ticks = std::chrono::duration<int64_t, std::ratio<1, kTicksPerSecond>>;

}  // namespace

namespace Random {

void Seed(int32_t seed) { Generator().Seed(seed); }

int32_t Between(int32_t minInclusive, int32_t maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  return static_cast<int32_t>(static_cast<int64_t>(minInclusive) + Generator().Below(span));
}

float Fraction() {
  // 2^24 + 1 equally likely steps so that both 0 and 1 can come out; every step is exact in a float.
  constexpr uint32_t kSteps = 1u << 24;
  return static_cast<float>(Generator().Below(kSteps + 1)) / static_cast<float>(kSteps);
}

float Between(float minInclusive, float maxInclusive) {
  const float t = Fraction();
  const float v = std::lerp(minInclusive, maxInclusive, t);
  // lerp is exact at both ends; the clamp only guards against rounding in between.
  return std::clamp(v, std::min(minInclusive, maxInclusive), std::max(minInclusive, maxInclusive));
}

}  // namespace Random

namespace LocalClock {

int64_t NowTicks() {
  if (g_fixedTicks) return *g_fixedTicks;
  const auto now = std::chrono::system_clock::now();
  const int64_t unixTicks = std::chrono::floor<Ticks>(now.time_since_epoch()).count();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  int64_t offsetSeconds = 0;
  if (localtime_r(&seconds, &local) != nullptr) offsetSeconds = local.tm_gmtoff;
  return kTicksAtUnixEpoch + unixTicks + offsetSeconds * kTicksPerSecond;
}

void SetFixedTicks(int64_t ticks) { g_fixedTicks = ticks; }

void ClearFixedTicks() { g_fixedTicks.reset(); }

int32_t SeedFromNow() { return static_cast<int32_t>(static_cast<uint32_t>(NowTicks())); }

}  // namespace LocalClock

}  // namespace dh
