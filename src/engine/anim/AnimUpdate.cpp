// An animation controller's frame: advancing the states, root motion, events, sampling and
// blending the clips into the pose.
#include "engine/anim/AnimController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Deliver.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {
float clipTime(const AnimClip& c, float normalized) {
  return (c.loop() ? mathf::repeat(normalized, 1.0f) : mathf::clamp01(normalized)) * c.length();
}

Quaternion nlerp(const Quaternion& a, Quaternion b, float t) {
  if (Quaternion::dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
  return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
      .normalized();
}
}  // namespace

// ---- the update ----
float AnimController::frameDelta() const {
  const Time& t = world().time();
  float d = updateMode == AnimUpdateMode::UnscaledTime ? std::min(t.unscaledDelta, Time::kMaxFrameTime) : t.frameDelta;
  return d * speed;
}

void AnimController::step(float dt) {
  advance(dt);
  deliverRootMotion();
  fireEvents();
  runIK();
}

void AnimController::advance(float dt) {
  pending_.clear();
  rootLocalDelta_ = {};
  rootTurn_ = 0.0f;
  deltaPosition_ = {};
  deltaRotation_ = Quaternion::identity();
  if (!ensureBound()) return;
  // Something joined or left the tree: a bone may have gained a collider or a script.
  if ((poseOnDemand || anyOnDemand_) && world().treeVersion() != classifiedAt_) classifySlots();
  // At time scale 0 nothing moves and nothing fires; the pose is still written, so a state
  // played while time stands still shows at once.
  bool moving = dt != 0.0f;
  for (int l = 0; l < layerCount(); ++l) {
    LayerRun& lr = layers_[static_cast<size_t>(l)];
    if (!moving) continue;
    stepPlaying(l, lr.current, dt);
    if (lr.inTransition) {
      stepPlaying(l, lr.next, dt);
      lr.transitionTime += std::fabs(dt);
    }
    // Layers that show nothing raise no events (the base layer always shows).
    if (l == 0 || lr.weight > 0.0f) {
      collectEvents(l, lr.current);
      if (lr.inTransition) collectEvents(l, lr.next);
    }
    if (l == 0) {
      if (lr.inTransition) {
        float t = mathf::clamp01(lr.transitionTime / lr.transitionDuration);
        addRootMotion(lr.current, 1.0f - t);
        addRootMotion(lr.next, t);
      } else {
        addRootMotion(lr.current, 1.0f);
      }
    }
    if (lr.inTransition) {
      if (lr.transitionTime >= lr.transitionDuration) {
        std::swap(lr.current, lr.next);
        lr.next.state = -1;
        lr.inTransition = false;
      }
    } else {
      checkTransitions(l);
    }
  }
  evaluatePose(false);
  poseChanged();
  Quaternion r = transform().rotation();
  deltaPosition_ = r * rootLocalDelta_;
  if (rootTurn_ != 0.0f) deltaRotation_ = (r * Quaternion::angleAxis(rootTurn_, Vector3::up()) * Quaternion::inverse(r)).normalized();
}

void AnimController::addRootMotion(const Playing& p, float weight) {
  if (weight <= 0.0f || p.state < 0) return;
  const StateDef& s = stateDef(0, p.state);
  auto add = [&](int clip, float w) {
    const AnimClip& c = *clips_[static_cast<size_t>(clip)].clip;
    if (c.rootVelocity.sqrMagnitude() == 0.0f && c.rootTurnSpeed == 0.0f) return;
    // Clip seconds played this update; a clip that does not loop stops moving at its end.
    float d = c.loop() ? (p.time - p.prevTime) : (mathf::clamp01(p.time) - mathf::clamp01(p.prevTime));
    d *= c.length() * w;
    rootLocalDelta_ += c.rootVelocity * d;
    rootTurn_ += c.rootTurnSpeed * d;
  };
  if (s.kind == MotionKind::Clip) {
    add(s.clip, weight);
  } else if (s.kind != MotionKind::None) {
    for (size_t i = 0; i < s.children.size(); ++i)
      if (p.weights[i] > 1e-4f) add(s.children[i].clip, weight * p.weights[i]);
  }
}

void AnimController::collectEvents(int layer, Playing& p) {
  if (p.state < 0) return;
  const StateDef& s = stateDef(layer, p.state);
  int clip = -1;
  if (s.kind == MotionKind::Clip) {
    clip = s.clip;
  } else if (s.kind != MotionKind::None && !s.children.empty()) {
    // In a blend only the leading clip speaks, so blended walk cycles do not step twice.
    size_t best = 0;
    for (size_t i = 1; i < s.children.size(); ++i)
      if (p.weights[i] > p.weights[best]) best = i;
    clip = s.children[best].clip;
  }
  bool fresh = p.fresh;
  p.fresh = false;
  if (clip < 0) return;
  const ClipRef& c = clips_[static_cast<size_t>(clip)].clip;
  const auto& events = c->events();
  if (events.empty() || p.time <= p.prevTime) return;
  double len = c->length();
  if (c->loop()) {
    double a = static_cast<double>(p.prevTime) * len, b = static_cast<double>(p.time) * len;
    for (size_t i = 0; i < events.size(); ++i) {
      double e = events[i].time;
      // Every pass over the event time in (a, b] (in [a, b] at the state's start), loops included.
      double kMin = fresh ? std::ceil((a - e) / len) : std::floor((a - e) / len) + 1.0;
      double kMax = std::floor((b - e) / len);
      int n = static_cast<int>(std::min(kMax - kMin + 1.0, 64.0));
      for (int k = 0; k < n; ++k) pending_.push_back({c, static_cast<int>(i)});
    }
  } else {
    double a = mathf::clamp01(p.prevTime) * len, b = mathf::clamp01(p.time) * len;
    for (size_t i = 0; i < events.size(); ++i) {
      double e = events[i].time;
      if ((fresh ? a <= e : a < e) && e <= b) pending_.push_back({c, static_cast<int>(i)});
    }
  }
}

void AnimController::addCurves(const ClipBinding& cb, float t, float w) {
  if (onDemand_) return;
  const auto& curves = cb.clip->curves();
  for (size_t k = 0; k < curves.size(); ++k) {
    int pi = cb.curveParam[k];
    if (pi < 0) continue;
    auto i = static_cast<size_t>(pi);
    if (curveWeight_[i] <= 0.0f) touchedCurves_.push_back(pi);
    curveAcc_[i] += AnimClip::sampleCurve(curves[k], t) * w;
    curveWeight_[i] += w;
  }
}

void AnimController::accumulate(int layer, const Playing& p, float weight) {
  if (weight <= 0.0f || p.state < 0) return;
  const StateDef& s = stateDef(layer, p.state);
  std::uint32_t bit = 1u << layer;
  auto add = [&](int clip, float w) {
    ClipBinding& cb = clips_[static_cast<size_t>(clip)];
    const AnimClip& c = *cb.clip;
    float t = clipTime(c, p.time);
    const auto& tracks = c.tracks();
    // Tracks that share their key times share the place among them, found once.
    const std::vector<float>* shared = c.sharedKeyTimes();
    size_t key = cb.lastKey;
    float fraction = 0.0f;
    if (shared) AnimClip::findKeyFrom(*shared, t, key, fraction);
    cb.lastKey = key;
    for (size_t k = 0; k < tracks.size(); ++k) {
      int si = cb.trackSlot[k];
      if (si < 0) continue;
      Slot& sl = slots_[static_cast<size_t>(si)];
      if (!(sl.layerMask & bit) || sl.onDemand != onDemand_) continue;
      const BoneTrack& track = tracks[k];
      // The first contribution of this layer puts the slot on the list the layer blends.
      if (sl.wRot <= 0.0f && sl.wPos <= 0.0f) touched_.push_back(si);
      Quaternion q;
      bool hasRot = shared ? !track.rotationTimes.empty() : AnimClip::sampleRotationForBlend(track, t, q);
      if (hasRot) {
        if (shared) AnimClip::rotationAtKey(track, key, fraction, q);
        // Keep every contribution on the same side as the pose so the sum does not cancel.
        float side = Quaternion::dot(q, sl.rot) < 0.0f ? -w : w;
        sl.accRot[0] += q.x * side;
        sl.accRot[1] += q.y * side;
        sl.accRot[2] += q.z * side;
        sl.accRot[3] += q.w * side;
        sl.wRot += w;
      }
      Vector3 v;
      bool hasPos = shared ? !track.positionTimes.empty() : AnimClip::samplePosition(track, t, v);
      if (hasPos) {
        if (shared) AnimClip::positionAtKey(track, key, fraction, v);
        sl.accPos += v * w;
        sl.wPos += w;
      }
    }
    addCurves(cb, t, w);
  };
  if (s.kind == MotionKind::Clip) {
    add(s.clip, weight);
  } else if (s.kind != MotionKind::None) {
    for (size_t i = 0; i < s.children.size(); ++i)
      if (p.weights[i] > 1e-4f) add(s.children[i].clip, weight * p.weights[i]);
  }
}

namespace {
// What a layer's sums for one slot make of it: the layer covers what lies below it by its
// weight and by how much of the layer's motion animates the bone at all (a fade into a state
// that leaves the bone alone hands it back gradually).
inline void blendSlot(Quaternion& rot, Vector3& pos, const float acc[4], float wRot, const Vector3& accPos, float wPos,
                      float layerWeight) {
  if (wRot > 0.0f) {
    float n2 = acc[0] * acc[0] + acc[1] * acc[1] + acc[2] * acc[2] + acc[3] * acc[3];
    float inv = n2 > 1e-12f ? 1.0f / std::sqrt(n2) : 0.0f;
    Quaternion q = inv > 0.0f ? Quaternion{acc[0] * inv, acc[1] * inv, acc[2] * inv, acc[3] * inv} : rot;
    float c = std::min(wRot, 1.0f) * layerWeight;
    rot = c >= 0.9999f ? q : nlerp(rot, q, c);
  }
  if (wPos > 0.0f) {
    Vector3 v = accPos / wPos;
    float c = std::min(wPos, 1.0f) * layerWeight;
    pos = c >= 0.9999f ? v : Vector3::lerpUnclamped(pos, v, c);
  }
}
}  // namespace

void AnimController::blendTouched(float lw) {
  // Only the slots the layer's clips reached took anything; each is left clear for the next.
  for (int si : touched_) {
    Slot& s = slots_[static_cast<size_t>(si)];
    blendSlot(s.rot, s.pos, s.accRot, s.wRot, s.accPos, s.wPos, lw);
    s.accPos = {};
    s.accRot[0] = s.accRot[1] = s.accRot[2] = s.accRot[3] = 0.0f;
    s.wPos = s.wRot = 0.0f;
  }
  for (int pi : touchedCurves_) {
    auto i = static_cast<size_t>(pi);
    float c = std::min(curveWeight_[i], 1.0f) * lw;
    curveValue_[i] += (curveAcc_[i] / curveWeight_[i] - curveValue_[i]) * c;
    curveAcc_[i] = curveWeight_[i] = 0.0f;
  }
}

const AnimController::StatePlan& AnimController::planFor(int layer, int state) {
  StatePlan& plan = plans_[static_cast<size_t>(layerFirstPlan_[static_cast<size_t>(layer)] + state) * 2 + (onDemand_ ? 1 : 0)];
  if (plan.madeFor == planVersion_) return plan;
  plan.madeFor = planVersion_;
  plan.usable = true;
  plan.slots.clear();
  plan.tracks.clear();
  const StateDef& s = stateDef(layer, state);
  plan.clips = s.kind == MotionKind::Clip ? 1 : static_cast<int>(s.children.size());
  const std::uint32_t bit = 1u << layer;
  planRow_.assign(slots_.size(), -1);
  for (int c = 0; c < plan.clips; ++c) {
    const ClipBinding& cb = clips_[static_cast<size_t>(s.kind == MotionKind::Clip ? s.clip : s.children[static_cast<size_t>(c)].clip)];
    const size_t n = std::min(cb.trackSlot.size(), cb.clip->tracks().size());
    for (size_t k = 0; k < n; ++k) {
      int si = cb.trackSlot[k];
      if (si < 0) continue;
      const Slot& sl = slots_[static_cast<size_t>(si)];
      if (!(sl.layerMask & bit) || sl.onDemand != onDemand_) continue;
      int& row = planRow_[static_cast<size_t>(si)];
      if (row < 0) {
        row = static_cast<int>(plan.slots.size());
        plan.slots.push_back(si);
        plan.tracks.resize(plan.tracks.size() + static_cast<size_t>(plan.clips), -1);
      }
      int& track = plan.tracks[static_cast<size_t>(row * plan.clips + c)];
      if (track >= 0) plan.usable = false;
      track = static_cast<int>(k);
    }
  }
  return plan;
}

bool AnimController::posePlanned(int layer, const Playing& p, float lw) {
  if (p.state < 0) return true;
  const StateDef& s = stateDef(layer, p.state);
  if (s.kind == MotionKind::None) return true;
  const StatePlan& plan = planFor(layer, p.state);
  if (!plan.usable) return false;
  // The clips that play, each placed among its keys once; curves are summed as accumulate sums them.
  parts_.clear();
  touchedCurves_.clear();
  auto add = [&](int index, int clip, float w) {
    ClipBinding& cb = clips_[static_cast<size_t>(clip)];
    const AnimClip& c = *cb.clip;
    PlanPart part{&cb, index, w, clipTime(c, p.time), 0.0f, cb.lastKey, false};
    if (const std::vector<float>* shared = c.sharedKeyTimes()) {
      part.shared = true;
      AnimClip::findKeyFrom(*shared, part.time, part.key, part.fraction);
      cb.lastKey = part.key;
    }
    parts_.push_back(part);
    addCurves(cb, part.time, w);
  };
  if (s.kind == MotionKind::Clip) {
    add(0, s.clip, 1.0f);
  } else {
    for (size_t i = 0; i < s.children.size(); ++i)
      if (p.weights[i] > 1e-4f) add(static_cast<int>(i), s.children[i].clip, 1.0f * p.weights[i]);
  }
  // Most often one clip plays alone at full weight, over a layer at full weight, keyed at
  // shared times: the same sums as below with one term each, and the layer's pose is theirs.
  if (parts_.size() == 1 && parts_[0].shared && parts_[0].weight == 1.0f && lw >= 0.9999f) {
    const PlanPart& part = parts_[0];
    const BoneTrack* tracks = part.binding->clip->tracks().data();
    const size_t key = part.key;
    const float fraction = part.fraction;
    const int* trackOf = plan.tracks.data() + part.index;
    const int* slotOf = plan.slots.data();
    for (size_t row = 0, rows = plan.slots.size(); row < rows; ++row, trackOf += plan.clips) {
      if (*trackOf < 0) continue;
      Slot& sl = slots_[static_cast<size_t>(slotOf[row])];
      const BoneTrack& track = tracks[*trackOf];
      if (!track.rotationTimes.empty()) {
        Quaternion q;
        AnimClip::rotationAtKey(track, key, fraction, q);
        const float side = Quaternion::dot(q, sl.rot) < 0.0f ? -1.0f : 1.0f;
        const float a[4] = {0.0f + q.x * side, 0.0f + q.y * side, 0.0f + q.z * side, 0.0f + q.w * side};
        const float n2 = a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + a[3] * a[3];
        if (n2 > 1e-12f) {
          const float inv = 1.0f / std::sqrt(n2);
          if (inv > 0.0f) sl.rot = Quaternion{a[0] * inv, a[1] * inv, a[2] * inv, a[3] * inv};
        }
      }
      if (!track.positionTimes.empty()) {
        Vector3 v;
        AnimClip::positionAtKey(track, key, fraction, v);
        sl.pos = (Vector3{} + v * 1.0f) / 1.0f;
      }
    }
    touched_.clear();
    blendTouched(lw);
    return true;
  }
  // Each slot's sums stay in hand: the same sums, in the same order, as accumulate's.
  const int* tracks = plan.tracks.data();
  for (size_t row = 0; row < plan.slots.size(); ++row, tracks += plan.clips) {
    Slot& sl = slots_[static_cast<size_t>(plan.slots[row])];
    float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float wRot = 0.0f, wPos = 0.0f;
    Vector3 accPos;
    for (const PlanPart& part : parts_) {
      int k = tracks[part.index];
      if (k < 0) continue;
      const BoneTrack& track = part.binding->clip->tracks()[static_cast<size_t>(k)];
      const float w = part.weight;
      Quaternion q;
      bool hasRot = part.shared ? !track.rotationTimes.empty() : AnimClip::sampleRotationForBlend(track, part.time, q);
      if (hasRot) {
        if (part.shared) AnimClip::rotationAtKey(track, part.key, part.fraction, q);
        float side = Quaternion::dot(q, sl.rot) < 0.0f ? -w : w;
        acc[0] += q.x * side;
        acc[1] += q.y * side;
        acc[2] += q.z * side;
        acc[3] += q.w * side;
        wRot += w;
      }
      Vector3 v;
      bool hasPos = part.shared ? !track.positionTimes.empty() : AnimClip::samplePosition(track, part.time, v);
      if (hasPos) {
        if (part.shared) AnimClip::positionAtKey(track, part.key, part.fraction, v);
        accPos += v * w;
        wPos += w;
      }
    }
    blendSlot(sl.rot, sl.pos, acc, wRot, accPos, wPos, lw);
  }
  touched_.clear();
  blendTouched(lw);
  return true;
}

void AnimController::evaluatePose(bool onDemand) {
  // Slots are blended each on its own, so the two kinds may be posed at different moments and
  // each comes out as a whole pose would have it.
  onDemand_ = onDemand;
  const std::vector<int>& kind = kindSlots_[onDemand ? 1 : 0];
  // Nothing of this kind to pose (a creature whose bones all wait, between looks).
  if (kind.empty() && (onDemand || drivenParams_.empty())) return;
  // The sums of every slot and curve are clear between layers and between updates; only the
  // pose starts over from the rest.
  for (int si : kind) {
    Slot& s = slots_[static_cast<size_t>(si)];
    s.pos = s.bindPos;
    s.rot = s.bindRot;
  }
  const auto& defs = graph_->params();
  if (!onDemand)
    for (int i : drivenParams_) curveValue_[static_cast<size_t>(i)] = defs[static_cast<size_t>(i)].defaultFloat;
  for (int l = 0, layers = layerCount(); l < layers; ++l) {
    LayerRun& lr = layers_[static_cast<size_t>(l)];
    float lw = l == 0 ? 1.0f : lr.weight;
    if (lw <= 0.0f) continue;
    if (!lr.inTransition && posePlanned(l, lr.current, lw)) continue;
    touched_.clear();
    touchedCurves_.clear();
    if (lr.inTransition) {
      float t = mathf::clamp01(lr.transitionTime / lr.transitionDuration);
      accumulate(l, lr.current, 1.0f - t);
      accumulate(l, lr.next, t);
    } else {
      accumulate(l, lr.current, 1.0f);
    }
    blendTouched(lw);
  }
  for (int si : kind) {
    Slot& s = slots_[static_cast<size_t>(si)];
    if (!s.node.get()) continue;
    // Most bones of a rig hold still (fingers, toes): leave what already matches alone, so
    // that nothing below them counts as moved.
    const Quaternion& r = s.t->localRotation();
    if (r.x != s.rot.x || r.y != s.rot.y || r.z != s.rot.z || r.w != s.rot.w) s.t->setLocalRotation(s.rot);
    const Vector3& v = s.t->localPosition();
    if (v.x != s.pos.x || v.y != s.pos.y || v.z != s.pos.z) s.t->setLocalPosition(s.pos);
  }
  if (!onDemand)
    for (int i : drivenParams_) params_[static_cast<size_t>(i)].f = curveValue_[static_cast<size_t>(i)];
}

void AnimController::deliverRootMotion() {
  bool taken = false;
  const auto& comps = node().components();
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if (c == this || node().isRemoved(c) || !c->isActiveAndEnabled() || !c->wantsRootMotion()) continue;
    taken = true;
    guarded(*c, "onRootMotion", [&] { c->onRootMotion(); });
  }
  if (taken || !applyRootMotion) return;
  if (deltaPosition_.sqrMagnitude() > 0.0f) transform().setPosition(rootPosition());
  if (rootTurn_ != 0.0f) transform().setRotation(rootRotation());
}

void AnimController::fireEvents() {
  if (pending_.empty()) return;
  // Handlers may play states or fire triggers; they act on the next update, not on this list.
  std::vector<PendingEvent> events;
  events.swap(pending_);
  for (const PendingEvent& p : events) {
    if (!isActiveAndEnabled()) break;
    const AnimEvent& e = p.clip->events()[static_cast<size_t>(p.index)];
    // Like a message to the object, but a clip whose event nobody takes says so once, not at
    // every step of a walk.
    Delivery d = deliver(node(), e.method, e.arg, {.label = "Animation event", .logMissing = false});
    if (d.receivers == 0) warnOnce("animation event '" + e.method + "' of clip " + p.clip->name + " has no receiver.");
  }
  events.clear();
  if (pending_.empty()) pending_.swap(events);
}


}  // namespace engine
