#pragma once
// An animation clip: keyed local rotations and positions of named bones, named float curves,
// the root motion it carries, and events that call a method by name at a time of the clip.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Math.h"

namespace engine {

// The keys of one bone. The bone is a humanoid bone name ("LeftHand") or the name of a node
// under the animated object.
struct BoneTrack {
  std::string bone;
  int humanBone = -1;  // the Bone the name stands for, or -1: worked out once, when the track is made
  std::vector<float> rotationTimes;
  std::vector<Quaternion> rotations;  // local rotations
  std::vector<float> positionTimes;
  std::vector<Vector3> positions;     // local positions
};

// A float curve that plays into the float parameter of the same name.
struct CurveTrack {
  std::string name;
  std::vector<float> times;
  std::vector<float> values;
};

struct AnimEvent {
  float time = 0.0f;
  std::string method;
  Arg arg;
};

class AnimClip : public Asset {
 public:
  AnimClip(std::string name, float lengthSeconds, bool loop);

  float length() const { return length_; }
  bool loop() const { return loop_; }

  // Root motion as constant rates in clip time: metres per second in the object's own frame,
  // and degrees per second about its up axis.
  Vector3 rootVelocity;
  float rootTurnSpeed = 0.0f;

  // Keys may come in any order; they are kept sorted by time.
  void addRotationKey(std::string_view bone, float time, const Quaternion& localRotation);
  void addPositionKey(std::string_view bone, float time, const Vector3& localPosition);
  void addCurveKey(std::string_view curve, float time, float value);
  void addEvent(float time, std::string method, Arg arg = {});

  const std::vector<BoneTrack>& tracks() const { return tracks_; }
  const std::vector<CurveTrack>& curves() const { return curves_; }
  const std::vector<AnimEvent>& events() const { return events_; }
  const BoneTrack* track(std::string_view bone) const;
  bool hasEvent(std::string_view method) const;

  // Values at a time of the clip (clamped to the keys). False when the track has no such keys.
  static bool sampleRotation(const BoneTrack& t, float time, Quaternion& out);
  // The same, left unnormalised between keys: for sums that are normalised at the end.
  static bool sampleRotationForBlend(const BoneTrack& t, float time, Quaternion& out);
  static bool samplePosition(const BoneTrack& t, float time, Vector3& out);
  static float sampleCurve(const CurveTrack& c, float time);

  // The key times that every bone track with keys uses, when they all use the same ones (a
  // clip sampled from a pose at even steps): a sum over the tracks then finds its place among
  // the keys once instead of once a track. Null when the tracks differ.
  const std::vector<float>* sharedKeyTimes() const;
  // Where a time falls among keys: the key at or before it and the fraction to the next.
  static bool findKey(const std::vector<float>& times, float time, size_t& key, float& fraction);
  // The same, starting from the key found last time (key in and out): a clip that plays on
  // stays at that key or moves to the next, so the search is rarely needed.
  static bool findKeyFrom(const std::vector<float>& times, float time, size_t& key, float& fraction) {
    const size_t n = times.size();
    const size_t k = key;
    if (k < n && times[k] <= time) {
      if (k + 1 >= n) {
        fraction = 0.0f;
        return true;
      }
      if (time < times[k + 1]) {
        const float span = times[k + 1] - times[k];
        fraction = span > 0.0f ? (time - times[k]) / span : 0.0f;
        return true;
      }
      if (k + 2 < n && time < times[k + 2]) {
        key = k + 1;
        const float span = times[k + 2] - times[k + 1];
        fraction = span > 0.0f ? (time - times[k + 1]) / span : 0.0f;
        return true;
      }
    }
    return findKey(times, time, key, fraction);
  }
  // The track's value at a place found by findKey over its own key times; the rotation is
  // left unnormalised between keys, as sampleRotationForBlend leaves it. Inline: a pose sums
  // them for every bone of every clip it blends.
  static void rotationAtKey(const BoneTrack& t, size_t key, float fraction, Quaternion& out) {
    const Quaternion& a = t.rotations[key];
    if (fraction <= 0.0f) {
      out = a;
      return;
    }
    Quaternion b = t.rotations[key + 1];
    if (Quaternion::dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
    const float f = fraction;
    out = Quaternion{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, a.w + (b.w - a.w) * f};
  }
  static void positionAtKey(const BoneTrack& t, size_t key, float fraction, Vector3& out) {
    out = fraction <= 0.0f ? t.positions[key] : Vector3::lerpUnclamped(t.positions[key], t.positions[key + 1], fraction);
  }

 private:
  BoneTrack& trackFor(std::string_view bone);
  mutable int sharedKeys_ = -1;  // -1: not worked out since keys were last added
  float length_;
  bool loop_;
  std::vector<BoneTrack> tracks_;
  std::vector<CurveTrack> curves_;
  std::vector<AnimEvent> events_;
};

using ClipRef = std::shared_ptr<const AnimClip>;

}  // namespace engine
