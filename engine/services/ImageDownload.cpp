// Pictures over HTTP (platform/Http.h): the request goes through the engine's HTTP client; the
// picture is checked and decoded on its worker thread, together with the PNG file of it (the
// body itself when it is a PNG), so the main thread only hands the pixels to a texture.
#include <stb_image_write.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/MipChain.h"
#include "engine/render/PictureDecode.h"
#include "engine/services/HttpClient.h"
#include "platform/Http.h"

namespace dh::Http {
namespace {

constexpr render::PictureLimits kDownloadLimits{kMaxImageBytes, kMaxImageSide, int64_t(kMaxImageSide) * kMaxImageSide};

struct Decoded {
  render::Picture picture;
  std::vector<uint8_t> png;  // the picture as a PNG file
  std::string problem;       // why there is no picture
};

void Collect(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

// On the worker thread: a picture larger than `fitSide` a side is halved until it fits.
void Shrink(render::Picture& p, int fitSide) {
  while (p.width > fitSide || p.height > fitSide) {
    render::MipLevel half = render::HalveRgba(p.width, p.height, p.rgba);
    p.width = half.width;
    p.height = half.height;
    p.rgba = std::move(half.rgba);
    p.png = false;  // no longer the pixels of the body
  }
}

// On the worker thread.
void Decode(const std::string& body, int fitSide, Decoded& out) {
  const auto* data = reinterpret_cast<const uint8_t*>(body.data());
  std::string why;
  if (!render::DecodePicture(data, body.size(), kDownloadLimits, out.picture, why)) {
    out.problem = "the body (" + std::to_string(body.size()) + " bytes): " + why;
    return;
  }
  Shrink(out.picture, std::max(1, fitSide));
  const render::Picture& p = out.picture;
  if (p.png) {
    out.png.assign(data, data + body.size());  // decodes to exactly these pixels
  } else {
    stbi_write_png_to_func(Collect, &out.png, p.width, p.height, 4, p.rgba.data(), p.width * 4);
  }
}

}  // namespace

AsyncOp<ImageResponse> GetImage(const std::string& url, int fitSide) {
  AsyncOp<ImageResponse> op;
  http::Request request;
  request.url = url;
  request.timeoutSeconds = http::GetImageLimits().timeoutSeconds;
  request.maxBodyBytes = kMaxImageBytes;
  request.headers = {"Accept: image/png, image/jpeg;q=0.9"};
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
          render::Picture& p = decoded->picture;
          auto texture = std::make_shared<Texture>();
          if (texture->SetRgba(p.width, p.height, std::move(p.rgba), std::move(decoded->png))) out.texture = texture;
          else out.imageProblem = "the picture does not decode";
        }
        op.Complete(std::move(out));
      },
      [decoded, fitSide](http::Response& r) {
        if (r.ok()) Decode(r.body, fitSide, *decoded);
        r.body.clear();  // the pixels are what is handed on
        r.body.shrink_to_fit();
      });
  return op;
}

}  // namespace dh::Http
