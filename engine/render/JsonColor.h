#pragma once
// A colour as the render files write it: [r, g, b] or [r, g, b, a], each 0..1.
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/Math.h"

namespace dh::render {

inline bool ReadColor(const nlohmann::json& v, Color& out) {
  if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return false;
  float c[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number()) return false;
    double d = v[i].get<double>();
    if (!(std::fabs(d) <= 3.4e38)) return false;  // beyond the range of a float
    c[i] = static_cast<float>(d);
  }
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

}  // namespace dh::render
