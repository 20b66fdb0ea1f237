// The window's frame budget without a window: the render scale's choice (a fixed share, or
// auto following the time frames take to draw) and the mipmap levels built on the CPU.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/MipChain.h"
#include "engine/window/RenderScale.h"

namespace dh {
namespace {

using window::RenderScale;

TEST(RenderScale, ParsesAutoOrAShareOfTheWindowAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  };
  for (Case c : {Case{"auto", true, 0}, Case{"1", true, 1}, Case{"0.5", true, 0.5f}, Case{"0.1", true, RenderScale::kMinScale},
                 Case{"0", false, 0}, Case{"-0.5", false, 0}, Case{"1.01", false, 0}, Case{"nan", false, 0},
                 Case{"", false, 0}, Case{"0.5 ", false, 0}, Case{"Auto", false, 0}}) {
    float v = -1;
    std::string error;
    EXPECT_EQ(RenderScale::Parse(c.text, v, error), c.ok) << "'" << c.text << "'";
    if (c.ok) {
      EXPECT_FLOAT_EQ(v, c.value) << c.text;
    } else {
      EXPECT_NE(error.find(std::string("'") + c.text + "'"), std::string::npos) << error;
    }
  }
}

// Feeds `stretches` stretches of frames whose drawing costs `costAtFull` ms at full scale,
// the cost going with the pixels drawn.
void Feed(RenderScale& s, double costAtFull, int stretches) {
  for (int i = 0; i < stretches * RenderScale::kWindow; ++i) s.Record(costAtFull * s.scale() * s.scale());
}

TEST(RenderScale, AFixedScaleNeverMoves) {
  RenderScale s(0.75f);
  EXPECT_FALSE(s.automatic());
  Feed(s, 100, 5);
  EXPECT_FLOAT_EQ(s.scale(), 0.75f);
  EXPECT_FLOAT_EQ(RenderScale(3).scale(), 1.0f);
}

TEST(RenderScale, AutoSettlesOnTheLargestScaleWithinBudgetAndStaysThere) {
  struct Case {
    double costAtFull;  // in budgets
    float settles;
  };
  // 0.4 budgets fit at full scale; 1.6 need 0.75 (0.9 budgets; 0.875 would take 1.23); 3.6 need
  // 0.5 (0.9; 0.625 would take 1.41); a frame too dear at any scale stops at the smallest.
  for (Case c : {Case{0.4, 1.0f}, Case{1.6, 0.75f}, Case{3.6, 0.5f}, Case{200.0, RenderScale::kMinScale}}) {
    double cost = c.costAtFull * RenderScale::kBudgetMs;
    RenderScale s(0);
    ASSERT_TRUE(s.automatic());
    EXPECT_FLOAT_EQ(s.scale(), 1.0f);
    Feed(s, cost, 20);
    EXPECT_FLOAT_EQ(s.scale(), c.settles) << c.costAtFull << " budgets at full scale";
    int changes = 0;
    for (int i = 0; i < 20 * RenderScale::kWindow; ++i) changes += s.Record(cost * s.scale() * s.scale()) ? 1 : 0;
    EXPECT_EQ(changes, 0) << "it does not go up and down at a steady cost";
  }
}

TEST(RenderScale, AutoComesBackUpWhenTheSceneGetsCheaperAndIgnoresRareSpikes) {
  const double budget = RenderScale::kBudgetMs;
  RenderScale s(0);
  Feed(s, 3.6 * budget, 20);
  ASSERT_FLOAT_EQ(s.scale(), 0.5f);
  Feed(s, 0.4 * budget, 20);
  EXPECT_FLOAT_EQ(s.scale(), 1.0f);
  // Two slow frames in a stretch of thirty stay under its 90th percentile.
  for (int i = 0; i < 5 * RenderScale::kWindow; ++i) s.Record(i % RenderScale::kWindow < 2 ? 20 * budget : 0.4 * budget);
  EXPECT_FLOAT_EQ(s.scale(), 1.0f);
}

// A slow machine spends the opening stretch at full scale, not one stretch a notch: the first
// decision lands on the notch where the opening's typical frame fits (0.5 for 3.6 budgets),
// and a few slow first draws (the drivers compiling shaders) neither move it nor push it on.
TEST(RenderScale, TheOpeningGoesStraightToTheNotchItsTypicalFrameFitsAndIgnoresFirstDraws) {
  const double budget = RenderScale::kBudgetMs;
  struct Case {
    const char* what;
    double costAtFull;  // in budgets
    int slowFirstDraws;  // of kOpening, at 30 budgets each
    float after;
  };
  for (Case c : {Case{"3.6 budgets", 3.6, 0, 0.5f}, Case{"3.6 budgets after three compiles", 3.6, 3, 0.5f},
                 Case{"fits at full scale, three compiles", 0.4, 3, 1.0f}, Case{"far too dear", 200, 0, RenderScale::kMinScale}}) {
    RenderScale s(0);
    int changes = 0;
    for (int i = 0; i < RenderScale::kOpening; ++i)
      changes += s.Record(i < c.slowFirstDraws ? 30 * budget : c.costAtFull * budget * s.scale() * s.scale()) ? 1 : 0;
    EXPECT_FLOAT_EQ(s.scale(), c.after) << c.what;
    EXPECT_EQ(changes, c.after < 1.0f ? 1 : 0) << c.what;
    Feed(s, c.costAtFull * budget, 10);
    EXPECT_FLOAT_EQ(s.scale(), c.after) << c.what << ": and it stays";
  }
}

std::vector<uint8_t> Rgba(std::initializer_list<int> v) { return std::vector<uint8_t>(v.begin(), v.end()); }

TEST(MipChain, EachLevelHalvesTheOneAboveDownToOnePixelAveragingWhatItCovers) {
  // 4 x 2: red, red, white, black / red, red, black, white (one channel shown per pixel, all four alike)
  std::vector<uint8_t> px;
  for (int v : {200, 200, 255, 0, 200, 200, 0, 255})
    for (int c = 0; c < 4; ++c) px.push_back(uint8_t(v));
  std::vector<render::MipLevel> chain = render::BuildMipChain(4, 2, px);
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0].width, 2);
  EXPECT_EQ(chain[0].height, 1);
  EXPECT_EQ(chain[0].rgba, Rgba({200, 200, 200, 200, 128, 128, 128, 128}));
  EXPECT_EQ(chain[1].width, 1);
  EXPECT_EQ(chain[1].height, 1);
  EXPECT_EQ(chain[1].rgba, Rgba({164, 164, 164, 164}));
}

TEST(MipChain, OddAndOneWideSizesAndBadInput) {
  struct Case {
    int w, h;
    std::vector<std::pair<int, int>> sizes;
  };
  for (const Case& c : {Case{5, 3, {{2, 1}, {1, 1}}}, Case{1, 8, {{1, 4}, {1, 2}, {1, 1}}}, Case{64, 64, {{32, 32}, {16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}}},
                        Case{1, 1, {}}}) {
    std::vector<uint8_t> px(size_t(c.w * c.h * 4), 77);
    std::vector<render::MipLevel> chain = render::BuildMipChain(c.w, c.h, px);
    ASSERT_EQ(chain.size(), c.sizes.size()) << c.w << "x" << c.h;
    for (size_t i = 0; i < chain.size(); ++i) {
      EXPECT_EQ(chain[i].width, c.sizes[i].first);
      EXPECT_EQ(chain[i].height, c.sizes[i].second);
      EXPECT_EQ(chain[i].rgba, std::vector<uint8_t>(size_t(chain[i].width * chain[i].height * 4), 77)) << "a flat colour stays flat";
    }
  }
  EXPECT_TRUE(render::BuildMipChain(4, 4, std::vector<uint8_t>(10)).empty());
  EXPECT_TRUE(render::BuildMipChain(0, 4, {}).empty());
}

}  // namespace
}  // namespace dh
