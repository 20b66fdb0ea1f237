#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <locale>
#include <string>
#include <vector>

#include "platform/Random.h"
#include "platform/Text.h"

namespace {

using namespace dh;

std::vector<int32_t> Draws(int32_t seed, int count, int32_t lo, int32_t hi) {
  Random::Seed(seed);
  std::vector<int32_t> out;
  for (int i = 0; i < count; ++i) out.push_back(Random::Between(lo, hi));
  return out;
}

// ---- Random ---------------------------------------------------------------------------------

TEST(Random, SameSeedGivesSameSequenceOfIntsAndFloats) {
  for (int32_t seed : {0, 1, -1, 123456789, INT32_MIN, INT32_MAX}) {
    Random::Seed(seed);
    std::vector<int32_t> ints;
    std::vector<float> floats;
    for (int i = 0; i < 200; ++i) {
      ints.push_back(Random::Between(INT32_MIN, INT32_MAX));
      floats.push_back(Random::Between(-10.0f, 10.0f));
    }
    Random::Seed(seed);
    for (int i = 0; i < 200; ++i) {
      ASSERT_EQ(Random::Between(INT32_MIN, INT32_MAX), ints[i]) << "seed " << seed << " draw " << i;
      ASSERT_EQ(Random::Between(-10.0f, 10.0f), floats[i]) << "seed " << seed << " draw " << i;
    }
  }
}

TEST(Random, DifferentSeedsGiveDifferentSequences) {
  const std::array<int32_t, 5> seeds{0, 1, 2, -1, 0x23456789};
  for (size_t a = 0; a < seeds.size(); ++a)
    for (size_t b = a + 1; b < seeds.size(); ++b)
      EXPECT_NE(Draws(seeds[a], 16, 0, 1 << 30), Draws(seeds[b], 16, 0, 1 << 30))
          << seeds[a] << " vs " << seeds[b];
}

// The sequence for a seed must be the same on every platform and compiler; these values come from
// an independent implementation of the same generator, so a change here breaks reproducible runs.
TEST(Random, SequenceForASeedIsPinned) {
  EXPECT_EQ(Draws(12345, 10, 0, 1000), (std::vector<int32_t>{538, 581, 478, 941, 295, 117, 336, 802, 667, 569}));
  EXPECT_EQ(Draws(-7, 10, 0, 1000), (std::vector<int32_t>{393, 353, 118, 380, 392, 493, 886, 598, 79, 986}));
  Random::Seed(2024);
  EXPECT_FLOAT_EQ(Random::Fraction(), 0.12948977947235107f);
  EXPECT_FLOAT_EQ(Random::Fraction(), 0.3196282386779785f);
  EXPECT_FLOAT_EQ(Random::Fraction(), 0.7847239971160889f);
}

TEST(Random, SmallRangeIsUniformAndExcludesUpperBound) {
  Random::Seed(7);
  constexpr int kDraws = 30000;
  std::array<int, 3> hits{};
  for (int i = 0; i < kDraws; ++i) {
    const int32_t v = Random::Between(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    ++hits[v];
  }
  for (int bucket = 0; bucket < 3; ++bucket) {
    EXPECT_GE(hits[bucket], kDraws * 30 / 100) << "bucket " << bucket;
    EXPECT_LE(hits[bucket], kDraws * 36 / 100) << "bucket " << bucket;
  }
}

TEST(Random, RangesStayInsideTheirBounds) {
  struct Case {
    int32_t lo, hi;
  };
  const Case cases[] = {{-5, -2}, {-3, 3}, {10, 11}, {INT32_MIN, INT32_MIN + 2},
                        {INT32_MAX - 2, INT32_MAX}, {INT32_MIN, INT32_MAX}, {0, INT32_MAX}};
  Random::Seed(99);
  for (const Case& c : cases) {
    int32_t seenMin = INT32_MAX, seenMax = INT32_MIN;
    for (int i = 0; i < 5000; ++i) {
      const int32_t v = Random::Between(c.lo, c.hi);
      ASSERT_GE(v, c.lo) << "[" << c.lo << ", " << c.hi << ")";
      ASSERT_LT(v, c.hi) << "[" << c.lo << ", " << c.hi << ")";
      seenMin = std::min(seenMin, v);
      seenMax = std::max(seenMax, v);
    }
    // Small ranges must reach both ends; one-wide ranges give their only value.
    if (static_cast<int64_t>(c.hi) - c.lo <= 6) {
      EXPECT_EQ(seenMin, c.lo);
      EXPECT_EQ(seenMax, c.hi - 1);
    }
  }
}

TEST(Random, EmptyOrInvertedRangeGivesMinimum) {
  Random::Seed(3);
  EXPECT_EQ(Random::Between(5, 5), 5);
  EXPECT_EQ(Random::Between(7, 3), 7);
  EXPECT_EQ(Random::Between(-1, -4), -1);
  EXPECT_EQ(Random::Between(INT32_MAX, INT32_MIN), INT32_MAX);
  EXPECT_EQ(Random::Between(INT32_MIN, INT32_MIN), INT32_MIN);
}

TEST(Random, FloatRangesAreInclusiveAndSpread) {
  Random::Seed(11);
  struct Case {
    float lo, hi;
  };
  const Case cases[] = {{0.0f, 1.0f}, {-2.5f, 4.0f}, {100.0f, 100.5f}, {3.0f, -1.0f}};
  for (const Case& c : cases) {
    const float lo = std::min(c.lo, c.hi), hi = std::max(c.lo, c.hi);
    double sum = 0;
    constexpr int kDraws = 20000;
    for (int i = 0; i < kDraws; ++i) {
      const float v = Random::Between(c.lo, c.hi);
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
      sum += v;
    }
    EXPECT_NEAR(sum / kDraws, (lo + hi) / 2.0, (hi - lo) * 0.02) << c.lo << ".." << c.hi;
  }
  EXPECT_EQ(Random::Between(2.0f, 2.0f), 2.0f);
  for (int i = 0; i < 1000; ++i) {
    const float v = Random::Fraction();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
  }
}

// ---- Clock ----------------------------------------------------------------------------------

TEST(Clock, FixedTicksAndSeedTruncation) {
  struct Case {
    int64_t ticks;
    int32_t seed;
  };
  const Case cases[] = {
      {0x1'2345'6789LL, 0x23456789},
      {0x7'8000'0001LL, INT32_MIN + 1},       // high bit of the low word set: negative seed
      {0x0'FFFF'FFFFLL, -1},
      {0x5'0000'0000LL, 0},
      {638'700'000'000'000'000LL, static_cast<int32_t>(638'700'000'000'000'000LL & 0xFFFFFFFF) },
  };
  for (const Case& c : cases) {
    LocalClock::SetFixedTicks(c.ticks);
    EXPECT_EQ(LocalClock::NowTicks(), c.ticks);
    EXPECT_EQ(LocalClock::SeedFromNow(), c.seed) << std::hex << c.ticks;
  }
  // A fixed seed gives the same draws as seeding by hand.
  LocalClock::SetFixedTicks(0x1'2345'6789LL);
  Random::Seed(LocalClock::SeedFromNow());
  const int32_t first = Random::Between(0, 1 << 30);
  Random::Seed(0x23456789);
  EXPECT_EQ(Random::Between(0, 1 << 30), first);
  LocalClock::ClearFixedTicks();
  EXPECT_NE(LocalClock::NowTicks(), 0x1'2345'6789LL);
}

TEST(Clock, NowTicksIsNearNow) {
  LocalClock::ClearFixedTicks();
  const int64_t a = LocalClock::NowTicks();
  EXPECT_GT(a, 630'000'000'000'000'000LL);
  EXPECT_LT(a, 650'000'000'000'000'000LL);
  const int64_t b = LocalClock::NowTicks();
  EXPECT_GE(b, a);
  EXPECT_LT(b - a, 10'000'000LL);  // well under a second apart
}

// Days from 0001-01-01 to y-m-d in the proleptic Gregorian calendar.
int64_t DaysFromYearOne(int64_t y, int64_t m, int64_t d) {
  static const int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int64_t py = y - 1;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return py * 365 + py / 4 - py / 100 + py / 400 + kBefore[m - 1] + (leap && m > 2 ? 1 : 0) + (d - 1);
}

// Ticks are local time: under a zone nine hours east of UTC they run nine hours ahead of the UTC
// calendar date and time.
TEST(Clock, NowTicksFollowsTheLocalZone) {
  LocalClock::ClearFixedTicks();
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  for (const char* zone : {"UTC0", "JST-9", "EST5"}) {
    setenv("TZ", zone, 1);
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::tm local{};
    localtime_r(&now, &local);
    const int64_t expectedLocalSeconds =
        DaysFromYearOne(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday) * 86400 + utc.tm_hour * 3600 +
        utc.tm_min * 60 + utc.tm_sec + local.tm_gmtoff;
    const int64_t ticks = LocalClock::NowTicks();
    EXPECT_NEAR(static_cast<double>(ticks / 10'000'000), static_cast<double>(expectedLocalSeconds), 2.0) << zone;
  }
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
  // Cross-check the calendar arithmetic against the well-known tick count of the Unix epoch.
  EXPECT_EQ(DaysFromYearOne(1970, 1, 1) * 86400 * 10'000'000, 621'355'968'000'000'000LL);
}

// ---- Text -----------------------------------------------------------------------------------

TEST(Text, PromptText) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"HelicopterManual", "Helicopter Manual"},
      {"CrowBar", "Crow Bar"},
      {"APieceOfPicture", "A Piece Of Picture"},
      {"PieceOfAPicture", "Piece Of A Picture"},
      {"Fuse", "Fuse"},
      {"ABC", "A B C"},
      {"lowercase", "lowercase"},
      {"", ""},
      {"  Key  ", "Key"},                // surrounding white space goes, inner spaces stay doubled
      {"Red Key", "Red  Key"},
      {"Item2Key", "Item2 Key"},
      {"\tX\n", "X"},
      {"\xC3\x89tage", "\xC3\x89tage"},  // only ASCII capitals get a space
  };
  for (const Case& c : cases) EXPECT_EQ(Strings::PromptText(c.in), c.out) << "input \"" << c.in << "\"";
}

TEST(Text, GroupDigits) {
  struct Case {
    int32_t in;
    const char* out;
  };
  const Case cases[] = {
      {0, ""},          {1, "1"},           {250, "250"},
      {999, "999"},     {1000, "1,000"},    {1500, "1,500"},
      {-1500, "-1,500"}, {-7, "-7"},        {123456, "123,456"},
      {1234567, "1,234,567"}, {INT32_MAX, "2,147,483,647"}, {INT32_MIN, "-2,147,483,648"},
  };
  for (const Case& c : cases) EXPECT_EQ(Strings::GroupDigits(c.in), c.out) << c.in;
}

// A locale that groups by twos with dots: the price labels must not follow it.
struct DottedPairs : std::numpunct<char> {
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\2"; }
  char do_decimal_point() const override { return ','; }
};

TEST(Text, GroupDigitsIgnoresTheLocale) {
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new DottedPairs));
  EXPECT_EQ(Strings::GroupDigits(1234567), "1,234,567");
  EXPECT_EQ(Strings::GroupDigits(-1500), "-1,500");
  try {
    std::locale::global(std::locale("de_DE.UTF-8"));
    EXPECT_EQ(Strings::GroupDigits(1234567), "1,234,567");
  } catch (const std::runtime_error&) {
    // de_DE is not installed here; the custom locale above already covers the case.
  }
  std::locale::global(previous);
}

TEST(Text, FirstInteger) {
  struct Case {
    const char* in;
    int32_t out;
  };
  constexpr int32_t kFallback = 1000;
  const Case cases[] = {
      {"Skin12", 12},
      {"Skin_2500", 2500},
      {"a7b99", 7},
      {"007", 7},
      {"none", kFallback},
      {"Classic", kFallback},
      {"", kFallback},
      {"0", 0},
      {"x-5", 5},                        // a sign is not part of the run
      {"2147483647", INT32_MAX},
      {"2147483648", kFallback},         // one past the largest 32-bit value
      {"99999999999", kFallback},
      {"big99999999999small3", kFallback},  // the first run decides, even when it overflows
      {"00000000000000000042", 42},      // leading zeros are not an overflow
      {"1.5", 1},
      {"\xD9\xA3" "8", 8},               // non-ASCII digits are not digits
  };
  for (const Case& c : cases) EXPECT_EQ(Strings::FirstInteger(c.in, kFallback), c.out) << "input \"" << c.in << "\"";
  EXPECT_EQ(Strings::FirstInteger("none", -3), -3);
}

}  // namespace
