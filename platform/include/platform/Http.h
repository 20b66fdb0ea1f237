#pragma once
// Pictures fetched over HTTP: an HTTP GET for an image, run off the main thread.
//
//   Routine LoadIcon(std::string url) {
//     const Http::ImageResponse& r = co_await Http::GetImage(url);
//     if (!r.succeeded) { Log::Error("no icon: " + r.error); co_return; }
//     if (!r.texture) { Log::Error("not a picture: " + r.imageProblem); co_return; }
//     ...
//   }
//
// Only http and https addresses are fetched; certificates are checked; at most 5 redirects are
// followed (to http or https only); the body may hold at most kMaxImageBytes; the whole request
// ends within its time limit (10 s unless the engine is told otherwise), whatever the server
// does. The answer comes once, on the main thread, at the end of a later frame; a sequence
// awaiting it goes on in the next frame's sequence phase. Without a running engine the request
// answers at once with an error.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/Render.h"
#include "platform/Routine.h"

namespace dh::Http {

/// The largest image body taken, in bytes; a larger one ends the request with an error.
constexpr size_t kMaxImageBytes = 4u << 20;
/// The largest picture taken, in pixels a side; a larger one gives no texture.
constexpr int kMaxImageSide = 4096;

struct ImageResponse {
  bool succeeded = false;  // false: a network error, an HTTP error, a refused address, the limits
  long status = 0;         // the HTTP status (0 when no server answered)
  std::string error;       // when !succeeded: what went wrong, for the log ("HTTP 404", "Timeout ...")
  std::shared_ptr<Texture> texture;  // the decoded picture; null when the body is not one
  std::string imageProblem;          // when succeeded but no texture: why not
};

/// The side, in pixels, a downloaded picture is brought down to by default: a larger one arrives
/// halved (averaging 2 x 2 pixels) until both sides fit, on the worker thread, so a huge icon
/// costs the frame no more than one drawn at its size.
constexpr int kImageFitSide = 512;

/// Sends an HTTP GET for the image at `url`; the picture arrives at most `fitSide` pixels a side
/// [Limit: >= 1].
AsyncOp<ImageResponse> GetImage(const std::string& url, int fitSide = kImageFitSide);

}  // namespace dh::Http
