// The clip's sampling calls, for code outside the engine (the steps are in ClipSampling.h).
#include "engine/anim/ClipSampling.h"

namespace dh {

Vec3 AnimClip::SampleVec(const std::vector<AnimKey>& keys, float time) { return sampling::Vec(keys, time); }

Quat AnimClip::SampleRot(const std::vector<AnimKey>& keys, float time) { return sampling::Rot(keys, time); }

}  // namespace dh
