// An animation controller's state machines: entering states, transitions and their conditions,
// play and cross-fade by name, what a layer is playing.
#include "engine/anim/AnimController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

namespace {
// A "keep the current time" offset of a cross-fade.
bool isKeep(float t) { return std::isinf(t) && t < 0.0f; }
}  // namespace

// ---- states ----
bool AnimController::motionLoops(const StateDef& s) const {
  // A blend loops or not as its first child does; an empty blend or a state without motion counts
  // as not looping.
  switch (s.kind) {
    case MotionKind::Clip: return clipAt(s.clip)->loop();
    case MotionKind::Blend1D:
    case MotionKind::Blend2D: return !s.children.empty() && clipAt(s.children.front().clip)->loop();
    case MotionKind::None: break;
  }
  return false;
}

float AnimController::stateSpeed(const StateDef& s) const {
  // The parameter scales the state's own speed: 2 with a parameter of 0.5 gives 1. A negative
  // index means no parameter.
  float v = s.speed;
  if (s.speedParam >= 0 && static_cast<size_t>(s.speedParam) < params_.size())
    v *= params_[static_cast<size_t>(s.speedParam)].f;
  return v;
}

void AnimController::updateWeights(const StateDef& s, Playing& p) {
  size_t n = s.children.size();
  // Sized to the children even when all are zero, because other methods index the weights by
  // child.
  p.weights.assign(n, 0.0f);
  if (n == 0) return;
  if (s.kind == MotionKind::Blend1D) {
    float x = params_[static_cast<size_t>(s.paramX)].f;
    // Outside the range of thresholds the end child plays alone instead of being extrapolated.
    if (x <= s.children.front().threshold) {
      p.weights.front() = 1.0f;
      return;
    }
    if (x >= s.children.back().threshold) {
      p.weights.back() = 1.0f;
      return;
    }
    for (size_t i = 0; i + 1 < n; ++i) {
      float a = s.children[i].threshold, b = s.children[i + 1].threshold;
      if (x >= a && x < b) {
        // With thresholds 0 and 2 and x at 0.5, f is 0.25, so the lower child gets 0.75 and the
        // upper 0.25.
        float f = b > a ? (x - a) / (b - a) : 1.0f;
        p.weights[i] = 1.0f - f;
        p.weights[i + 1] = f;
        return;
      }
    }
    // A NaN parameter fails every comparison above and lands here, on the last child.
    p.weights.back() = 1.0f;
    return;
  }
  if (s.kind != MotionKind::Blend2D) return;
  // Gradient bands: each child's weight falls off towards every other child's position.
  Vector2 at{params_[static_cast<size_t>(s.paramX)].f, params_[static_cast<size_t>(s.paramY)].f};
  float sum = 0.0f;
  for (size_t i = 0; i < n; ++i) {
    Vector2 pi = s.children[i].position;
    float w = 1.0f;
    for (size_t j = 0; j < n && w > 0.0f; ++j) {
      if (j == i) continue;
      Vector2 pij = s.children[j].position - pi;
      float d = pij.sqrMagnitude();
      // Children at the same position would divide by zero; such a pair does not limit each other.
      if (d < 1e-12f) continue;
      // The term is 1 at this child's position and 0 at the other's, and the smallest term over
      // all others wins. For children at (0,0) and (1,0) and a point at (0.25,0) the weights come
      // out as 0.75 and 0.25.
      w = std::min(w, 1.0f - Vector2::dot(at - pi, pij) / d);
    }
    p.weights[i] = std::max(w, 0.0f);
    sum += p.weights[i];
  }
  // The raw weights need not add up to 1, so they are scaled to do so; a sum near zero cannot be
  // scaled and goes on to the nearest child.
  if (sum > 1e-6f) {
    for (float& w : p.weights) w /= sum;
    return;
  }
  size_t best = 0;
  for (size_t i = 1; i < n; ++i)
    if ((s.children[i].position - at).sqrMagnitude() < (s.children[best].position - at).sqrMagnitude()) best = i;
  p.weights[best] = 1.0f;
}

float AnimController::motionLength(const StateDef& s, const Playing& p) const {
  switch (s.kind) {
    case MotionKind::Clip: return clipAt(s.clip)->length();
    case MotionKind::Blend1D:
    case MotionKind::Blend2D: {
      float len = 0.0f;
      for (size_t i = 0; i < s.children.size() && i < p.weights.size(); ++i)
        len += p.weights[i] * clipAt(s.children[i].clip)->length();
      // The length is a divisor in stepPlaying, so a blend with next to no length counts as one
      // second. Weights 0.75 and 0.25 over clips of 1 s and 2 s give 1.25 s.
      return len > 1e-4f ? len : 1.0f;
    }
    case MotionKind::None: break;
  }
  return 1.0f;
}

void AnimController::enter(Playing& p, int layer, int state, float normalizedTime) {
  poseChanged();
  p.state = state;
  // Both times start equal, so the jump to the start time counts neither as root motion nor as a
  // span of events.
  p.time = p.prevTime = isKeep(normalizedTime) ? 0.0f : normalizedTime;
  // Lets the first event pass include an event that lies exactly at the start time.
  p.fresh = true;
  const StateDef& s = stateDef(layer, state);
  // The weights come first: the length of a blend is summed from them.
  updateWeights(s, p);
  p.length = motionLength(s, p);
  p.speed = stateSpeed(s);
}

float AnimController::boundMotionLength(const StateDef& s, const Playing& p) const {
  // The same sum as motionLength's over the clips the bindings hold; children without weight
  // add nothing to it.
  switch (s.kind) {
    // Reads the bound clips directly, so the bindings must exist; advance makes sure of them
    // before it steps a state.
    case MotionKind::Clip: return clips_[static_cast<size_t>(s.clip)].clip->length();
    case MotionKind::Blend1D:
    case MotionKind::Blend2D: {
      float len = 0.0f;
      for (size_t i = 0; i < s.children.size() && i < p.weights.size(); ++i)
        if (p.weights[i] != 0.0f) len += p.weights[i] * clips_[static_cast<size_t>(s.children[i].clip)].clip->length();
      return len > 1e-4f ? len : 1.0f;
    }
    case MotionKind::None: break;
  }
  return 1.0f;
}

bool AnimController::boundMotionLoops(const StateDef& s) const {
  switch (s.kind) {
    case MotionKind::Clip: return clips_[static_cast<size_t>(s.clip)].clip->loop();
    case MotionKind::Blend1D:
    case MotionKind::Blend2D: return !s.children.empty() && clips_[static_cast<size_t>(s.children.front().clip)].clip->loop();
    case MotionKind::None: break;
  }
  return false;
}

void AnimController::stepPlaying(int layer, Playing& p, float dt) {
  if (p.state < 0) return;
  const StateDef& s = stateDef(layer, p.state);
  // Parameters may have changed since the last step, so weights, length and speed are worked out
  // anew before time moves.
  updateWeights(s, p);
  p.length = boundMotionLength(s, p);
  p.speed = stateSpeed(s);
  // Very long loops drop whole turns so that the time keeps its precision.
  if (p.time > 4096.0f && boundMotionLoops(s)) p.time -= 4096.0f;
  p.prevTime = p.time;
  // Time counts in lengths of the motion, not seconds: 0.1 s at speed 2 over a 0.5 s clip adds
  // 0.4.
  p.time += dt * p.speed / p.length;
}

bool AnimController::conditionsHold(const TransitionDef& t) const {
  const auto& defs = graph_->params();
  // Every condition has to hold, so an empty list passes.
  for (const Condition& c : t.conditions) {
    const ParamValue& v = params_[static_cast<size_t>(c.param)];
    switch (defs[static_cast<size_t>(c.param)].kind) {
      case ParamKind::Bool:
      case ParamKind::Trigger:
        // IfNot fails on true, and any other mode fails on false. Triggers are only read here;
        // checkTransitions clears them when a transition fires.
        if ((c.mode == Cond::IfNot) == v.b) return false;
        break;
      case ParamKind::Float:
        // The comparisons are negated so that a NaN value fails Greater, Less and Equals.
        if (c.mode == Cond::Greater && !(v.f > c.threshold)) return false;
        if (c.mode == Cond::Less && !(v.f < c.threshold)) return false;
        if (c.mode == Cond::Equals && !(v.f == c.threshold)) return false;
        if (c.mode == Cond::NotEqual && !(v.f != c.threshold)) return false;
        break;
      case ParamKind::Int: {
        float i = static_cast<float>(v.i);
        if (c.mode == Cond::Greater && !(i > c.threshold)) return false;
        if (c.mode == Cond::Less && !(i < c.threshold)) return false;
        if (c.mode == Cond::Equals && !(i == c.threshold)) return false;
        if (c.mode == Cond::NotEqual && !(i != c.threshold)) return false;
        break;
      }
    }
  }
  return true;
}

void AnimController::startTransition(int layer, int to, float seconds, float offset) {
  LayerRun& lr = layers_[static_cast<size_t>(layer)];
  if (lr.inTransition) {
    // A new fade during a fade starts from whichever side shows more.
    if (lr.transitionDuration > 0.0f && lr.transitionTime >= 0.5f * lr.transitionDuration) std::swap(lr.current, lr.next);
    lr.inTransition = false;
  }
  enter(lr.next, layer, to, offset);
  // No duration means a cut: the entered state becomes current at once, and no fade is left to
  // divide by a zero duration.
  if (seconds <= 0.0f) {
    std::swap(lr.current, lr.next);
    lr.next.state = -1;
    return;
  }
  lr.inTransition = true;
  lr.transitionTime = 0.0f;
  lr.transitionDuration = seconds;
}

void AnimController::checkTransitions(int layer) {
  LayerRun& lr = layers_[static_cast<size_t>(layer)];
  // A running fade is not interrupted by transitions, only by play and the cross-fades.
  if (lr.inTransition || lr.current.state < 0) return;
  const LayerDef& ld = graph_->layer(layer);
  const StateDef& cur = stateDef(layer, lr.current.state);
  int loops = -1;  // looked up when an exit time asks
  auto ready = [&](const TransitionDef& t) {
    // A transition needs something to wait for; one with neither would fire every frame.
    if (t.conditions.empty() && !t.hasExitTime) return false;
    if (t.hasExitTime) {
      const Playing& p = lr.current;
      if (loops < 0) loops = boundMotionLoops(cur) ? 1 : 0;
      // With an exit time of 0.75, a step from 1.7 to 1.8 takes the floor from 0 to 1 and passes;
      // a step from 1.8 to 1.9 does not.
      if (loops && t.exitTime < 1.0f) {
        // Once per loop, when the place in the loop passes the exit time.
        if (!(std::floor(p.time - t.exitTime) > std::floor(p.prevTime - t.exitTime))) return false;
      } else if (p.time < t.exitTime) {
        // For motions that do not loop, or exit times of 1 and more, the exit time is a plain
        // threshold that stays met while the time is past it.
        return false;
      }
    }
    return conditionsHold(t);
  };
  auto fire = [&](const TransitionDef& t) {
    // Only the triggers this transition asked for are used up, and only once it fires; others stay
    // set.
    for (const Condition& c : t.conditions)
      if (graph_->params()[static_cast<size_t>(c.param)].kind == ParamKind::Trigger)
        params_[static_cast<size_t>(c.param)].b = false;
    float seconds = t.duration;
    if (!t.fixedDuration) {
      // A relative duration is a share of the current state's length in played seconds: 0.25 of a
      // 2 s clip at speed 2 is 0.25 s. Near speed 0 the plain length stands in, to avoid the
      // division.
      float sp = std::fabs(lr.current.speed);
      seconds = t.duration * (sp > 1e-4f ? lr.current.length / sp : lr.current.length);
    }
    startTransition(layer, t.to, seconds, t.offset);
  };
  // Any-state transitions go before the state's own, and list order decides within each group. At
  // most one fires per call, since firing changes what is current.
  for (int idx : ld.anyStateTransitions) {
    const TransitionDef& t = ld.transitions[static_cast<size_t>(idx)];
    if (t.to == lr.current.state && !t.canTransitionToSelf) continue;
    if (ready(t)) {
      fire(t);
      return;
    }
  }
  for (int idx : cur.transitions) {
    const TransitionDef& t = ld.transitions[static_cast<size_t>(idx)];
    if (ready(t)) {
      fire(t);
      return;
    }
  }
}

int AnimController::resolveLayer(std::string_view state, int layer, int& si) const {
  si = -1;
  if (!graph_) return -1;
  // A given layer is searched alone; a negative one searches all layers from 0 up, and the first
  // with that state wins.
  if (layer >= 0) {
    si = graph_->stateIndex(layer, state);
    return si >= 0 ? layer : -1;
  }
  for (int l = 0; l < graph_->layerCount(); ++l)
    if ((si = graph_->stateIndex(l, state)) >= 0) return l;
  return -1;
}

bool AnimController::hasState(int layer, std::string_view state) const {
  int si;
  return resolveLayer(state, layer, si) >= 0;
}

void AnimController::play(std::string_view state, int layer, float normalizedTime) {
  int si;
  int l = resolveLayer(state, layer, si);
  // A layer without a running entry is refused just like an unknown state.
  if (l < 0 || static_cast<size_t>(l) >= layers_.size()) {
    warnOnce("state '" + std::string(state) + "' could not be found on layer " + std::to_string(layer) + ".");
    return;
  }
  LayerRun& lr = layers_[static_cast<size_t>(l)];
  if (isKeep(normalizedTime)) {
    // Asking to keep the time of the state that already plays alone changes nothing; in any other
    // case "keep" starts from 0.
    if (!lr.inTransition && lr.current.state == si) return;
    normalizedTime = 0.0f;
  }
  // Playing a state drops any running fade at once, including its incoming side.
  lr.inTransition = false;
  lr.next.state = -1;
  enter(lr.current, l, si, normalizedTime);
}

void AnimController::crossFade(std::string_view state, float normalizedDuration, int layer, float offset) {
  int si;
  int l = resolveLayer(state, layer, si);
  if (l < 0 || static_cast<size_t>(l) >= layers_.size()) {
    warnOnce("state '" + std::string(state) + "' could not be found on layer " + std::to_string(layer) + ".");
    return;
  }
  const Playing& cur = layers_[static_cast<size_t>(l)].current;
  float sp = std::fabs(cur.speed);
  // Turns the share into seconds by the current state's length and speed; with nothing playing the
  // length is 0, so startTransition cuts.
  float len = cur.state >= 0 ? (sp > 1e-4f ? cur.length / sp : cur.length) : 0.0f;
  startTransition(l, si, std::max(0.0f, normalizedDuration) * len, isKeep(offset) ? 0.0f : offset);
}

void AnimController::crossFadeInFixedTime(std::string_view state, float seconds, int layer, float offset) {
  int si;
  int l = resolveLayer(state, layer, si);
  if (l < 0 || static_cast<size_t>(l) >= layers_.size()) {
    warnOnce("state '" + std::string(state) + "' could not be found on layer " + std::to_string(layer) + ".");
    return;
  }
  // Seconds are taken as given, whatever the current state's speed; negative ones become 0 and so
  // a cut.
  startTransition(l, si, std::max(0.0f, seconds), isKeep(offset) ? 0.0f : offset);
}

StateInfo AnimController::info(int layer, const Playing& p) const {
  StateInfo i;
  if (p.state < 0) return i;
  const StateDef& s = stateDef(layer, p.state);
  i.nameHash = s.nameHash;
  i.fullPathHash = s.fullPathHash;
  i.tagHash = s.tagHash;
  i.normalizedTime = p.time;
  i.speed = p.speed;
  // The length as played: 2 s at speed -0.5 reports 4 s. Near speed 0 it is the unscaled length.
  i.length = std::fabs(p.speed) > 1e-4f ? p.length / std::fabs(p.speed) : p.length;
  i.loop = motionLoops(s);
  i.valid = true;
  return i;
}

StateInfo AnimController::currentState(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  return info(layer, layers_[static_cast<size_t>(layer)].current);
}

StateInfo AnimController::nextState(int layer) const {
  // The next slot is reported only during a fade; otherwise the caller gets a default StateInfo.
  if (layer < 0 || layer >= layerCount() || !layers_[static_cast<size_t>(layer)].inTransition) return {};
  return info(layer, layers_[static_cast<size_t>(layer)].next);
}

bool AnimController::isInTransition(int layer) const {
  return layer >= 0 && layer < layerCount() && layers_[static_cast<size_t>(layer)].inTransition;
}


}  // namespace engine
