// PNG and JPEG decoding within limits (see PictureDecode.h), on stb_image.
#include "engine/render/PictureDecode.h"

#include <stb_image.h>

#include <climits>
#include <cstring>

namespace dh::render {
namespace {

bool Begins(const uint8_t* data, size_t size, const char* magic, size_t n) {
  return size >= n && std::memcmp(data, magic, n) == 0;
}

bool IsPng(const uint8_t* d, size_t n) { return Begins(d, n, "\x89PNG\r\n\x1a\n", 8); }
bool IsJpeg(const uint8_t* d, size_t n) { return Begins(d, n, "\xff\xd8\xff", 3); }

bool Within(int64_t w, int64_t h, const PictureLimits& limits, std::string& why) {
  const std::string size = std::to_string(w) + "x" + std::to_string(h) + " pixels";
  if (w <= 0 || h <= 0) {
    why = "it claims " + size;
    return false;
  }
  if (w > limits.maxSide || h > limits.maxSide) {
    why = "it is " + size + ", more than " + std::to_string(limits.maxSide) + " a side";
    return false;
  }
  if (w * h > limits.maxPixels) {
    why = "it is " + size + ", more than " + std::to_string(limits.maxPixels) + " in all";
    return false;
  }
  return true;
}

// A scan header: every Huffman table the scan decodes with must have been defined before it
// (the DC tables when the scan starts at coefficient 0, the AC tables when it goes past it).
bool ScanTablesDefined(const uint8_t* h, size_t n, const bool (&defined)[2][4], std::string& why) {
  const size_t components = n > 0 ? h[0] : 0;
  if (components == 0 || n < 1 + 2 * components + 3) {
    why = "its JPEG scan header is broken";
    return false;
  }
  const uint8_t first = h[1 + 2 * components], last = h[2 + 2 * components];
  for (size_t c = 0; c < components; ++c) {
    const uint8_t tables = h[2 + 2 * c];
    const int dc = tables >> 4, ac = tables & 15;
    if ((first == 0 && (dc > 3 || !defined[0][dc])) || (last > 0 && (ac > 3 || !defined[1][ac]))) {
      why = "its JPEG scan uses a Huffman table it never defines";
      return false;
    }
  }
  return true;
}

// The system's stb_image (2.27) trusts the Huffman tables of a JPEG: a table claiming more than
// 256 codes writes past the decoder's own arrays, and a scan that uses a table never defined
// reads through garbage. Every table and scan of the file (progressive files define tables
// between scans too) is checked here before decoding.
bool JpegTablesFit(const uint8_t* d, size_t n, std::string& why) {
  size_t at = 2;  // after the start-of-image marker
  bool inScan = false;
  bool defined[2][4] = {};  // [DC, AC][table] seen so far
  while (at + 1 < n) {
    if (d[at] != 0xff) {
      if (!inScan) {
        why = "its JPEG structure is broken (a byte outside any segment)";
        return false;
      }
      ++at;  // entropy-coded data
      continue;
    }
    const uint8_t m = d[at + 1];
    if (m == 0xff) {  // fill byte
      ++at;
      continue;
    }
    if (m == 0x00 || (m >= 0xd0 && m <= 0xd7) || m == 0x01) {  // stuffed byte, restart, TEM
      at += 2;
      continue;
    }
    if (m == 0xd9) return true;  // end of image
    const size_t length = at + 4 <= n ? size_t(d[at + 2]) << 8 | d[at + 3] : 0;
    if (length < 2 || at + 2 + length > n) {
      why = "its JPEG structure is cut short (a segment runs past the end of the file)";
      return false;
    }
    const size_t end = at + 2 + length;
    if (m == 0xda && !ScanTablesDefined(d + at + 4, end - (at + 4), defined, why)) return false;
    if (m == 0xc4) {  // define Huffman tables
      size_t t = at + 4;
      while (t < end) {
        if (t + 17 > end) {
          why = "its JPEG Huffman table is cut short";
          return false;
        }
        size_t codes = 0;
        for (size_t i = 1; i <= 16; ++i) codes += d[t + i];
        if (codes > 256 || t + 17 + codes > end) {
          why = "its JPEG Huffman table claims " + std::to_string(codes) + " codes";
          return false;
        }
        defined[(d[t] >> 4) & 1][d[t] & 3] = true;
        t += 17 + codes;
      }
    }
    inScan = m == 0xda;  // start of scan: its data follows the header
    at += 2 + length;
  }
  return true;  // scan data cut short is the decoder's to handle
}

}  // namespace

const char* PictureKind(const uint8_t* d, size_t n) {
  if (IsPng(d, n)) return "a PNG";
  if (IsJpeg(d, n)) return "a JPEG";
  if (Begins(d, n, "GIF8", 4)) return "a GIF";
  if (Begins(d, n, "BM", 2)) return "a BMP";
  if (Begins(d, n, "8BPS", 4)) return "a PSD";
  if (Begins(d, n, "#?RADIANCE", 10) || Begins(d, n, "#?RGBE", 6)) return "an HDR";
  if (n >= 2 && d[0] == 'P' && d[1] >= '1' && d[1] <= '7') return "a PNM";
  return "not a picture";
}

bool DecodePicture(const uint8_t* data, size_t size, const PictureLimits& limits, Picture& out, std::string& why) {
  if (size == 0) {
    why = "it is empty";
    return false;
  }
  if (size > limits.maxBytes || size > size_t(INT_MAX)) {
    why = "it is " + std::to_string(size) + " bytes, more than " + std::to_string(limits.maxBytes);
    return false;
  }
  const bool png = IsPng(data, size);
  if (!png && !IsJpeg(data, size)) {
    const std::string kind = PictureKind(data, size);
    why = kind == "not a picture" ? "it is not a PNG or JPEG picture" : "it is " + kind + ", not a PNG or JPEG picture";
    return false;
  }
  // A PNG names its size in its first chunk; stb_image refuses a very large one without saying
  // how large, so that size is checked here first.
  if (png && size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
    auto be32 = [&](size_t at) {
      return int64_t(data[at]) << 24 | int64_t(data[at + 1]) << 16 | int64_t(data[at + 2]) << 8 | int64_t(data[at + 3]);
    };
    if (!Within(be32(16), be32(20), limits, why)) return false;
  }
  if (!png && !JpegTablesFit(data, size, why)) return false;
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, int(size), &w, &h, &channels)) {
    const char* reason = stbi_failure_reason();
    why = std::string("its ") + (png ? "PNG" : "JPEG") + " header cannot be read (" + (reason ? reason : "unknown") + ")";
    return false;
  }
  if (!Within(w, h, limits, why)) return false;
  int dw = 0, dh = 0;
  stbi_uc* px = stbi_load_from_memory(data, int(size), &dw, &dh, &channels, 4);
  if (!px) {
    const char* reason = stbi_failure_reason();
    why = std::string("it does not decode (") + (reason ? reason : "unknown") + ")";
    return false;
  }
  if (dw != w || dh != h) {  // the header said one size and the decoder found another
    stbi_image_free(px);
    why = "it does not decode (its size changed while decoding)";
    return false;
  }
  out.width = w;
  out.height = h;
  out.png = png;
  out.rgba.assign(px, px + size_t(w) * size_t(h) * 4);
  stbi_image_free(px);
  return true;
}

}  // namespace dh::render
