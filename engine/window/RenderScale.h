#pragma once
// The share of the window's width and height the 3D view is drawn at before it is scaled up
// to the window (the widgets are always drawn at the window's own size).
//
// A fixed scale stays as it is. "auto" starts at full scale and watches how long each frame
// takes to draw (the scene and the widgets, up to the moment the pixels are on the screen, or
// with vsync up to the moment they are finished, without the wait for the display). The
// opening stretch is short (kOpening frames): when its typical frame (the median, so that the
// first draws' shader compiles do not count) went over the budget, the scale goes at once to
// the notch at which that frame would fit if its whole cost went with the pixels drawn, so a
// slow machine spends a few frames at full scale instead of seconds. After that, over every
// stretch of kWindow frames it steps down one notch when the slow end of the stretch (its
// 90th percentile) went over the budget, and up one notch when even the next scale up would
// fit the budget with room to spare. So it settles on the largest scale that keeps the frame
// in budget, and follows the scene as it gets cheaper or dearer.
//
// The setting comes from `--render-scale auto|S` or else the preference store's
// "RenderScale" (a float: 0 for auto, else the scale); it is clamped to [kMinScale, 1].
#include <string>
#include <vector>

namespace dh::window {

class RenderScale {
 public:
  static constexpr float kMinScale = 0.25f;
  static constexpr float kStep = 0.125f;     // one notch
  static constexpr int kWindow = 30;          // frames between decisions
  static constexpr int kOpening = 8;          // frames before the first one
  static constexpr double kBudgetMs = 3.5;    // drawing time aimed at (the rest of a 4 ms frame: the engine's)
  static constexpr const char* kPreferenceKey = "RenderScale";

  /// auto (`fixed` <= 0) or a fixed scale.
  explicit RenderScale(float fixed = 1.0f);

  /// Parses "auto" or a number in (0, 1]; false (with `error`) for anything else.
  static bool Parse(const std::string& text, float& value, std::string& error);

  bool automatic() const { return automatic_; }
  float scale() const { return scale_; }
  /// After a frame: how long it took to draw, in ms. Returns true when the scale changed.
  bool Record(double drawMs);

 private:
  bool automatic_;
  float scale_;
  bool opening_ = true;  // the first decision is still to come
  std::vector<double> samples_;
};

}  // namespace dh::window
