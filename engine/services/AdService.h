#pragma once
// The desktop ad service (platform/Ads.h) as an engine system: it times the house advert on
// real time and hands its callbacks to the game at the end of a frame, on the main thread.
#include "engine/core/Engine.h"

namespace dh::ads {

/// Puts the service into `engine`'s loop with fresh settings and counters (nothing loaded).
void AttachService(Engine& engine);
/// Takes it out again; an advert still showing is dropped without its callback.
void DetachService(Engine& engine);

}  // namespace dh::ads
