// Pictures over HTTP (platform/Http.h): the request goes through the engine's HTTP client and
// the picture is decoded on its worker thread; the texture is made on the main thread.
#include <stb_image.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/services/HttpClient.h"
#include "platform/Http.h"

namespace dh::Http {
namespace {

struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  std::string problem;  // why there is no picture
};

void Decode(const std::string& body, Decoded& out) {
  if (body.empty()) {
    out.problem = "the body is empty";
    return;
  }
  auto* data = reinterpret_cast<const stbi_uc*>(body.data());
  int w = 0, h = 0, channels = 0;
  // A PNG names its size in its first chunk: a picture too large to take is refused from that,
  // before anything is decoded (a few bytes can claim gigabytes of pixels).
  static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (body.size() >= 24 && std::memcmp(data, kPngSignature, 8) == 0) {
    auto be32 = [&](size_t at) { return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3]; };
    uint32_t pw = be32(16), ph = be32(20);
    if (pw > uint32_t(kMaxImageSide) || ph > uint32_t(kMaxImageSide)) {
      out.problem = "the picture is " + std::to_string(pw) + "x" + std::to_string(ph) + " pixels, more than " +
                    std::to_string(kMaxImageSide) + " a side";
      return;
    }
  }
  if (!stbi_info_from_memory(data, int(body.size()), &w, &h, &channels)) {
    const char* reason = stbi_failure_reason();
    out.problem = "the body (" + std::to_string(body.size()) + " bytes) is not a PNG or JPEG picture that can be decoded (" +
                  (reason ? reason : "unknown") + ")";
    return;
  }
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
    out.problem = "the picture is " + std::to_string(w) + "x" + std::to_string(h) + " pixels, more than " +
                  std::to_string(kMaxImageSide) + " a side";
    return;
  }
  stbi_uc* px = stbi_load_from_memory(data, int(body.size()), &w, &h, &channels, 4);
  if (!px) {
    out.problem = "the picture does not decode";
    return;
  }
  out.width = w;
  out.height = h;
  out.rgba.assign(px, px + size_t(w) * size_t(h) * 4);
  stbi_image_free(px);
}

}  // namespace

AsyncOp<ImageResponse> GetImage(const std::string& url) {
  AsyncOp<ImageResponse> op;
  http::Request request;
  request.url = url;
  request.timeoutSeconds = http::GetImageLimits().timeoutSeconds;
  request.maxBodyBytes = kMaxImageBytes;
  request.headers = {"Accept: image/png, image/jpeg;q=0.9, image/*;q=0.5"};
  auto decoded = std::make_shared<Decoded>();
  http::Send(
      std::move(request),
      [op, decoded](http::Response r) mutable {
        ImageResponse out;
        out.status = r.status;
        out.succeeded = r.ok();
        if (!out.succeeded) {
          out.error = r.error;
        } else if (!decoded->problem.empty()) {
          out.imageProblem = decoded->problem;
        } else {
          auto texture = Texture::Create(1, 1);
          if (texture->SetRgba(decoded->width, decoded->height, std::move(decoded->rgba))) out.texture = texture;
          else out.imageProblem = "the picture does not decode";
        }
        op.Complete(std::move(out));
      },
      [decoded](http::Response& r) {
        if (r.ok()) Decode(r.body, *decoded);
      });
  return op;
}

}  // namespace dh::Http
