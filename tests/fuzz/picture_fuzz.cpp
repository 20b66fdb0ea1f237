// Pictures from outside (downloaded icons, texture and skin files): any bytes must decode as a
// PNG or JPEG within the limits or be refused with a reason, never read past their end, and a
// picture that decodes has exactly the pixels its size says.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/render/PictureDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The limits of a download, lowered so a claimed size can be met within the fuzzer's memory.
  const dh::render::PictureLimits limits{4u << 20, 2048, 2048 * 1024};
  // A copy of just the input, so any read past its end is caught.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  dh::render::Picture picture;
  std::string why;
  bool ok = dh::render::DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), limits, picture, why);
  if (ok != why.empty() || (ok && (picture.width < 1 || picture.height < 1 || picture.width > limits.maxSide ||
                                   picture.height > limits.maxSide ||
                                   picture.rgba.size() != size_t(picture.width) * size_t(picture.height) * 4))) {
    std::fprintf(stderr, "picture fuzz: decoded %dx%d with %zu bytes (%s)\n", picture.width, picture.height,
                 picture.rgba.size(), why.c_str());
    std::abort();
  }
  return 0;
}
