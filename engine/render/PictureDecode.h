#pragma once
// Decoding pictures that come from outside the program (downloaded icons, texture and skin files
// a player may have replaced). Only PNG and JPEG are taken, told by their first bytes: the other
// formats stb_image reads are not ones the game ships or serves, and their readers are where
// short hostile files do harm. The size a picture claims is read from its header and checked
// against the limits before anything is decoded, since a few bytes can claim gigabytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dh::render {

struct PictureLimits {
  size_t maxBytes = 16u << 20;        // bytes of the encoded file [Limit: < 2 GiB]
  int maxSide = 4096;                 // pixels a side
  int64_t maxPixels = 4096 * 4096;    // width * height
};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows from the top
  bool png = false;           // the file was a PNG (else a JPEG)
};

/// Decodes the PNG or JPEG picture in `data` into `out`. False, with `why` saying what is wrong
/// ("it is a GIF, not a PNG or JPEG picture", "it is 20000x20000 pixels, more than ..."), when
/// it is not one or is over a limit; never reads past `size` bytes.
bool DecodePicture(const uint8_t* data, size_t size, const PictureLimits& limits, Picture& out, std::string& why);

/// The kind of picture `data` begins like: "a PNG", "a JPEG", "a GIF", ... or "not a picture".
const char* PictureKind(const uint8_t* data, size_t size);

}  // namespace dh::render
