#include "engine/window/RenderScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace dh::window {

RenderScale::RenderScale(float fixed)
    : automatic_(!(fixed > 0)), scale_(automatic_ ? 1.0f : std::clamp(fixed, kMinScale, 1.0f)) {
  samples_.reserve(kWindow);
}

bool RenderScale::Parse(const std::string& text, float& value, std::string& error) {
  if (text == "auto") {
    value = 0;
    return true;
  }
  char* end = nullptr;
  float v = std::strtof(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v) || v <= 0 || v > 1) {
    error = "the render scale must be 'auto' or a number in (0, 1], not '" + text + "'";
    return false;
  }
  value = std::max(v, kMinScale);
  return true;
}

bool RenderScale::Record(double drawMs) {
  if (!automatic_ || !std::isfinite(drawMs)) return false;
  samples_.push_back(drawMs);
  const int stretch = opening_ ? kOpening : kWindow;
  if (int(samples_.size()) < stretch) return false;
  std::sort(samples_.begin(), samples_.end());
  double slow = samples_[size_t(stretch * 9 / 10)], typical = samples_[size_t(stretch / 2)];
  samples_.clear();
  float before = scale_;
  if (opening_) {
    // Only the typical frame counts here. Part of its cost does not go with the pixels (the
    // widgets, presenting), so the notch found is at or above the one that fits; the
    // stretches after it go on down from there.
    opening_ = false;
    if (typical > kBudgetMs)
      scale_ = std::max(kMinScale, std::floor(scale_ * float(std::sqrt(kBudgetMs / typical)) / kStep) * kStep);
  } else if (slow > kBudgetMs) {
    scale_ = std::max(kMinScale, scale_ - kStep);
  } else if (scale_ < 1.0f) {
    // The cost goes with the pixels drawn; step up only when the next notch would still fit
    // with a fifth of the budget to spare (so that it does not go up and down every stretch).
    float next = std::min(1.0f, scale_ + kStep);
    double ratio = double(next * next) / double(scale_ * scale_);
    if (slow * ratio < kBudgetMs * 0.8) scale_ = next;
  }
  return scale_ != before;
}

}  // namespace dh::window
