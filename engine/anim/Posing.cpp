// Posing: the current state's clip sampled at the state's time and written to the transforms
// its tracks name, faded in over a transition's blend, and left alone once a held end pose
// has been written.
#include <algorithm>
#include <cmath>

#include "engine/anim/AnimatorRun.h"
#include "engine/anim/ClipSampling.h"

namespace dh {

void AnimatorRun::WritePose() {
  const AnimState& s = self.controller.states[size_t(state)];
  const std::shared_ptr<const AnimClip>& clip = s.motion;
  if (boundEntered != entered || boundClip != clip) BindClip(s);
  if (!clip || settled) return;
  double t = time;
  if (s.loop) t = std::fmod(t, double(s.length));
  float at = float(std::min(t, double(clip->length)));
  // A blend fades the clip in from the pose found on entry, over the first `blend` seconds.
  float w = blend > 0 ? float(std::min(1.0, time / double(blend))) : 1.0f;
  WriteTracks(*clip, at, w);
  // Past the end of a clip that does not loop the pose holds: written once, then left alone.
  if (!s.loop && t >= double(clip->length) && w >= 1) settled = true;
}

// A new state (or the same one entered again): the transforms its clip moves, the pose each
// stands in (a blend starts from it) and, for a relative clip, the pose each rests in.
void AnimatorRun::BindClip(const AnimState& s) {
  const std::shared_ptr<const AnimClip>& clip = s.motion;
  boundEntered = entered;
  boundClip = clip;
  settled = false;
  blend = pendingBlend;
  pendingBlend = 0;
  bound.clear();
  if (!clip) return;
  Transform* root = self.transform();
  for (const AnimTrack& t : clip->tracks) {
    Transform* target = t.path.empty() ? root : root->Find(t.path);
    if (!target) {
      Warn("clip " + clip->name + " " + t.path,
           "clip '" + clip->name + "' of state '" + s.name + "': no object at path '" + t.path + "'; its track is skipped");
      continue;
    }
    Bound b;
    b.transform = Ref<Transform>(target);
    b.track = &t;
    b.from = {target->localPosition(), target->localScale(), target->localRotation()};
    if (clip->relative) b.rest = RestOf(target);
    bound.push_back(b);
  }
}

const AnimatorRun::Pose& AnimatorRun::RestOf(Transform* target) {
  for (const Rest& r : rest)
    if (r.transform.get() == target) return r.pose;
  rest.push_back({Ref<Transform>(target), {target->localPosition(), target->localScale(), target->localRotation()}});
  return rest.back().pose;
}

void AnimatorRun::WriteTracks(const AnimClip& clip, float at, float w) {
  const bool rel = clip.relative;
  for (const Bound& b : bound) {
    Transform* tr = b.transform.get();
    if (!tr) continue;
    const AnimTrack& k = *b.track;
    if (!k.position.empty()) {
      Vec3 p = sampling::Vec(k.position, at);
      if (rel) p = b.rest.position + p;
      if (w < 1) p = Lerp(b.from.position, p, w);
      if (!(p == tr->localPosition())) tr->SetLocalPosition(p);
    }
    if (!k.rotation.empty()) {
      Quat q = sampling::Rot(k.rotation, at);
      if (rel) q = b.rest.rotation * q;
      if (w < 1) q = Slerp(b.from.rotation, q, w);
      if (!(q == tr->localRotation())) tr->SetLocalRotation(q);
    }
    if (!k.scale.empty()) {
      Vec3 sc = sampling::Vec(k.scale, at);
      if (rel) sc = {b.rest.scale.x * sc.x, b.rest.scale.y * sc.y, b.rest.scale.z * sc.z};
      if (w < 1) sc = Lerp(b.from.scale, sc, w);
      if (!(sc == tr->localScale())) tr->SetLocalScale(sc);
    }
  }
}

}  // namespace dh
