#pragma once
// The smaller levels of a texture's mipmap chain, built on the CPU: each level half the one
// above (rounded down, at least 1 pixel), each pixel the mean of the 2 x 2 pixels it covers
// (of the 1 or 2 where the level above is 1 pixel wide or high). The renderer uploads them with
// the picture, so no driver builds them on the GPU (which can mean compiling a shader on the
// first draw).
#include <cstdint>
#include <vector>

namespace dh::render {

struct MipLevel {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

/// The level below a `width` x `height` RGBA picture (each side halved, rounded down, at least 1).
MipLevel HalveRgba(int width, int height, const std::vector<uint8_t>& rgba);

/// Levels 1.. down to 1 x 1 of the RGBA picture `rgba` (width * height * 4 bytes); empty for
/// a 1 x 1 picture or one whose size does not match.
std::vector<MipLevel> BuildMipChain(int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace dh::render
