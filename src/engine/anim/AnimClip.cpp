/*
 * Stores keyframed animation as per-bone rotation and position tracks, named float curves and
 * timed events, and samples them at a given time. Keys may be added in any order, because each
 * insertion keeps its time list sorted and its values at matching indices. Sampling rests on that
 * order: a binary search finds the key and a fraction towards the next, and the value is blended
 * from the two. Times outside the keys hold the first or last value; looping is not applied here.
 */
#include "engine/anim/AnimClip.h"

#include <algorithm>

#include "engine/anim/Bones.h"

namespace engine {

namespace {
// Inserts (time, value) keeping times sorted; a key at an existing time replaces it.
template <class T>
void insertKey(std::vector<float>& times, std::vector<T>& values, float time, const T& v) {
  auto it = std::lower_bound(times.begin(), times.end(), time);
  // The index is taken before inserting, since the insertion into times invalidates the iterator.
  size_t i = static_cast<size_t>(it - times.begin());
  if (it != times.end() && *it == time) {
    values[i] = v;
    return;
  }
  times.insert(it, time);
  values.insert(values.begin() + static_cast<std::ptrdiff_t>(i), v);
}

// Index of the key at or before time and the blend factor towards the next key.
bool segment(const std::vector<float>& times, float time, size_t& i, float& f) {
  if (times.empty()) return false;
  // With keys at 0, 0.5 and 1, time 0.75 finds the key at 1, so i is 1 and f is 0.25 / 0.5 = 0.5.
  auto it = std::upper_bound(times.begin(), times.end(), time);
  if (it == times.begin()) {
    i = 0;
    f = 0.0f;
    return true;
  }
  i = static_cast<size_t>(it - times.begin()) - 1;
  // At or past the last key f is 0, so a caller may read key i + 1 only when f is above 0.
  if (i + 1 >= times.size()) {
    f = 0.0f;
    return true;
  }
  float span = times[i + 1] - times[i];
  f = span > 0.0f ? (time - times[i]) / span : 0.0f;
  return true;
}
}  // namespace

// A zero or negative length becomes 0.0001 s, so the length is always positive.
AnimClip::AnimClip(std::string n, float lengthSeconds, bool loop) : length_(std::max(lengthSeconds, 1e-4f)), loop_(loop) {
  name = std::move(n);
}

BoneTrack& AnimClip::trackFor(std::string_view bone) {
  for (auto& t : tracks_)
    if (t.bone == bone) return t;
  tracks_.push_back({});
  BoneTrack& t = tracks_.back();
  t.bone = std::string(bone);
  if (auto b = boneFromName(bone)) t.humanBone = static_cast<int>(*b);
  return t;
}

void AnimClip::addRotationKey(std::string_view bone, float time, const Quaternion& q) {
  // A new key can break or restore the match between tracks, so the cached answer is dropped.
  // Curve keys leave it alone because only bone tracks are compared.
  sharedKeys_ = -1;
  BoneTrack& t = trackFor(bone);
  insertKey(t.rotationTimes, t.rotations, time, q.normalized());
}

void AnimClip::addPositionKey(std::string_view bone, float time, const Vector3& p) {
  sharedKeys_ = -1;
  BoneTrack& t = trackFor(bone);
  insertKey(t.positionTimes, t.positions, time, p);
}

void AnimClip::addCurveKey(std::string_view curve, float time, float value) {
  CurveTrack* c = nullptr;
  for (auto& x : curves_)
    if (x.name == curve) c = &x;
  if (!c) {
    curves_.push_back({});
    c = &curves_.back();
    c->name = std::string(curve);
  }
  insertKey(c->times, c->values, time, value);
}

void AnimClip::addEvent(float time, std::string method, Arg arg) {
  AnimEvent e{std::clamp(time, 0.0f, length_), std::move(method), std::move(arg)};
  // The upper bound places an event after those already at its time, so simultaneous events keep
  // the order they were added in.
  auto it = std::upper_bound(events_.begin(), events_.end(), e.time,
                             [](float t, const AnimEvent& x) { return t < x.time; });
  events_.insert(it, std::move(e));
}

const BoneTrack* AnimClip::track(std::string_view bone) const {
  for (auto& t : tracks_)
    if (t.bone == bone) return &t;
  return nullptr;
}

bool AnimClip::hasEvent(std::string_view method) const {
  for (auto& e : events_)
    if (e.method == method) return true;
  return false;
}

// Returns false and leaves out untouched when the track has no rotation keys.
bool AnimClip::sampleRotation(const BoneTrack& t, float time, Quaternion& out) {
  size_t i;
  float f;
  if (!segment(t.rotationTimes, time, i, f)) return false;
  if (f <= 0.0f) {
    out = t.rotations[i];
    return true;
  }
  // Keys are dense, so a normalised lerp is as good as a slerp here and cheaper.
  const Quaternion& a = t.rotations[i];
  Quaternion b = t.rotations[i + 1];
  // q and -q are the same rotation; flipping b when the dot product is negative makes the blend
  // take the shorter way round.
  if (Quaternion::dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
  out = Quaternion{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, a.w + (b.w - a.w) * f}
            .normalized();
  return true;
}

bool AnimClip::sampleRotationForBlend(const BoneTrack& t, float time, Quaternion& out) {
  size_t i;
  float f;
  if (!segment(t.rotationTimes, time, i, f)) return false;
  rotationAtKey(t, i, f, out);
  return true;
}

bool AnimClip::samplePosition(const BoneTrack& t, float time, Vector3& out) {
  size_t i;
  float f;
  if (!segment(t.positionTimes, time, i, f)) return false;
  positionAtKey(t, i, f, out);
  return true;
}

bool AnimClip::findKey(const std::vector<float>& times, float time, size_t& key, float& fraction) {
  return segment(times, time, key, fraction);
}

// Returns the one time list that every non-empty rotation and position channel matches exactly, or
// null, so a single findKey result can serve all of them. The pointer refers to a track's own
// vector and may dangle once keys are added.
const std::vector<float>* AnimClip::sharedKeyTimes() const {
  const std::vector<float>* first = nullptr;
  for (const BoneTrack& t : tracks_) {
    first = !t.rotationTimes.empty() ? &t.rotationTimes : !t.positionTimes.empty() ? &t.positionTimes : nullptr;
    if (first) break;
  }
  if (!first) return nullptr;
  // Only the comparison is cached: -1 means not yet checked, 0 differing, 1 shared.
  if (sharedKeys_ < 0) {
    sharedKeys_ = 1;
    for (const BoneTrack& t : tracks_)
      if ((!t.rotationTimes.empty() && t.rotationTimes != *first) || (!t.positionTimes.empty() && t.positionTimes != *first))
        sharedKeys_ = 0;
  }
  return sharedKeys_ == 1 ? first : nullptr;
}

float AnimClip::sampleCurve(const CurveTrack& c, float time) {
  size_t i;
  float f;
  // A curve without keys reads as 0.
  if (!segment(c.times, time, i, f)) return 0.0f;
  return f <= 0.0f ? c.values[i] : c.values[i] + (c.values[i + 1] - c.values[i]) * f;
}

}  // namespace engine
