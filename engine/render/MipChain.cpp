/*
 * Shrinks an RGBA picture level by level to 1 x 1, averaging each level from the one before it,
 * not from the full picture.
 */
#include "engine/render/MipChain.h"

#include <algorithm>

namespace dh::render {

MipLevel HalveRgba(int w, int h, const std::vector<uint8_t>& src) {
  MipLevel level;
  level.width = std::max(1, w / 2);
  level.height = std::max(1, h / 2);
  level.rgba.resize(size_t(level.width) * size_t(level.height) * 4);
  for (int y = 0; y < level.height; ++y) {
    // The clamp matters only when h is 1, where both rows become row 0; an h of 5 gives 2 rows
    // from 0..3, dropping row 4.
    int y0 = std::min(y * 2, h - 1), y1 = std::min(y * 2 + 1, h - 1);
    for (int x = 0; x < level.width; ++x) {
      int x0 = std::min(x * 2, w - 1), x1 = std::min(x * 2 + 1, w - 1);
      const uint8_t* p[4] = {&src[(size_t(y0) * size_t(w) + size_t(x0)) * 4], &src[(size_t(y0) * size_t(w) + size_t(x1)) * 4],
                             &src[(size_t(y1) * size_t(w) + size_t(x0)) * 4], &src[(size_t(y1) * size_t(w) + size_t(x1)) * 4]};
      uint8_t* out = &level.rgba[(size_t(y) * size_t(level.width) + size_t(x)) * 4];
      // Adding 2 rounds to nearest: 0, 0, 1, 1 gives 4 / 4 = 1, not 0.
      for (int c = 0; c < 4; ++c) out[c] = uint8_t((p[0][c] + p[1][c] + p[2][c] + p[3][c] + 2) / 4);
    }
  }
  return level;
}

std::vector<MipLevel> BuildMipChain(int width, int height, const std::vector<uint8_t>& rgba) {
  std::vector<MipLevel> chain;
  if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) return chain;
  const std::vector<uint8_t>* above = &rgba;
  int w = width, h = height;
  while (w > 1 || h > 1) {
    chain.push_back(HalveRgba(w, h, *above));
    // Set anew after each push_back, which may reallocate the chain and leave the old pointer
    // dangling.
    above = &chain.back().rgba;
    w = chain.back().width;
    h = chain.back().height;
  }
  return chain;
}

}  // namespace dh::render
