#include "engine/anim/AnimController.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animation.h"
#include "engine/anim/LimbSolver.h"
#include "engine/core/Deliver.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

BR_DESCRIBE(AnimController) {
  d.field("speed", &AnimController::speed);
  d.field("applyRootMotion", &AnimController::applyRootMotion);
  d.field("updateMode", &AnimController::updateMode);
  d.field("rig", &AnimController::rig);
}

namespace {
bool isKeep(float t) { return std::isinf(t) && t < 0.0f; }

float clipTime(const AnimClip& c, float normalized) {
  return (c.loop() ? mathf::repeat(normalized, 1.0f) : mathf::clamp01(normalized)) * c.length();
}

Node* findBelow(const Node& root, std::string_view name) {
  for (Node* ch : root.children()) {
    if (ch->name == name) return ch;
    if (Node* n = findBelow(*ch, name)) return n;
  }
  return nullptr;
}

Quaternion nlerp(const Quaternion& a, Quaternion b, float t) {
  if (Quaternion::dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
  return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
      .normalized();
}

}  // namespace

// ---- StateInfo ----
bool StateInfo::isName(std::string_view n) const {
  if (!valid) return false;
  std::uint32_t h = AnimGraph::hash(n);
  return h == nameHash || h == fullPathHash;
}
bool StateInfo::isTag(std::string_view t) const { return valid && AnimGraph::hash(t) == tagHash; }

// ---- life ----
AnimController::AnimController(const AnimController& o)
    : Component(o),
      speed(o.speed),
      applyRootMotion(o.applyRootMotion),
      updateMode(o.updateMode),
      rig(o.rig),
      graph_(o.graph_),
      overrides_(o.overrides_) {
  // A copy starts from the defaults and binds to its own nodes on its first update.
  resetRuntime();
}

AnimController::~AnimController() = default;

void AnimController::onCreate() { owner_ = &node(); }

void AnimController::onEnable() {
  world().service<Animation>().add(this);
  registered_ = true;
  // Coming back (a pooled enemy reactivated) starts over from the default states and values.
  if (everEnabled_) resetRuntime();
  everEnabled_ = true;
}

void AnimController::onDisable() {
  if (registered_) world().service<Animation>().remove(this);
  registered_ = false;
}

void AnimController::onDestroy() { onDisable(); }

void AnimController::setGraph(GraphRef graph) {
  graph_ = std::move(graph);
  overrides_.reset();
  bound_ = false;
  resetRuntime();
}

void AnimController::setGraph(OverridesRef overrides) {
  overrides_ = std::move(overrides);
  graph_ = overrides_ ? overrides_->base() : nullptr;
  bound_ = false;
  resetRuntime();
}

void AnimController::rebind() {
  bound_ = false;
  resetRuntime();
}

const ClipRef& AnimController::clipAt(int i) const {
  return overrides_ ? overrides_->resolve(i) : graph_->clips()[static_cast<size_t>(i)];
}

void AnimController::resetRuntime() {
  params_.clear();
  layers_.clear();
  pending_.clear();
  rootLocalDelta_ = {};
  rootTurn_ = 0.0f;
  deltaPosition_ = {};
  deltaRotation_ = Quaternion::identity();
  if (!graph_) return;
  for (const ParamDef& d : graph_->params()) {
    ParamValue v;
    v.f = d.defaultFloat;
    v.i = d.defaultInt;
    v.b = d.defaultBool;
    params_.push_back(v);
  }
  layers_.resize(static_cast<size_t>(graph_->layerCount()));
  for (int l = 0; l < graph_->layerCount(); ++l) {
    LayerRun& lr = layers_[static_cast<size_t>(l)];
    const LayerDef& ld = graph_->layer(l);
    lr.weight = l == 0 ? 1.0f : ld.weight;
    if (!ld.states.empty()) enter(lr.current, l, ld.defaultState, 0.0f);
  }
}

// ---- binding ----
bool AnimController::ensureBound() {
  if (!graph_ || !owner_) return false;
  if (!bound_ || boundGraph_ != graph_.get() || (overrides_ && overrides_->version() != boundOverridesVersion_)) bind();
  return true;
}

void AnimController::bind() {
  std::vector<Slot> old = std::move(slots_);
  slots_.clear();
  Node* self = &node();
  auto slotFor = [&](Node* n, int bone) -> int {
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].node.get() == n) {
        if (bone >= 0) slots_[i].bone = bone;
        return static_cast<int>(i);
      }
    Slot s;
    s.node = n;
    s.t = &n->transform();
    s.bone = bone;
    s.bindPos = n->transform().localPosition();
    s.bindRot = n->transform().localRotation();
    // A node bound before keeps its rest pose: its transform now holds an animated one.
    for (const Slot& o : old)
      if (o.node.get() == n) {
        s.bindPos = o.bindPos;
        s.bindRot = o.bindRot;
        break;
      }
    slots_.push_back(s);
    return static_cast<int>(slots_.size()) - 1;
  };

  // Humanoid bones are always written, so that bends added in the IK pass never pile up.
  boneSlot_.assign(static_cast<size_t>(kBoneCount), -1);
  for (size_t b = 0; b < rig.size() && b < static_cast<size_t>(kBoneCount); ++b)
    if (Node* n = rig[b].get(); n && n != self) boneSlot_[b] = slotFor(n, static_cast<int>(b));

  const auto& params = graph_->params();
  clips_.resize(graph_->clips().size());
  for (size_t i = 0; i < clips_.size(); ++i) {
    ClipBinding& cb = clips_[i];
    cb.clip = clipAt(static_cast<int>(i));
    const auto& tracks = cb.clip->tracks();
    cb.trackSlot.assign(tracks.size(), -1);
    for (size_t k = 0; k < tracks.size(); ++k) {
      Node* n = nullptr;
      if (auto bone = boneFromName(tracks[k].bone); bone && static_cast<size_t>(*bone) < rig.size())
        n = rig[static_cast<size_t>(*bone)].get();
      if (!n) n = findBelow(*self, tracks[k].bone);
      if (n && n != self) cb.trackSlot[k] = slotFor(n, -1);
    }
    const auto& curves = cb.clip->curves();
    cb.curveParam.assign(curves.size(), -1);
    for (size_t k = 0; k < curves.size(); ++k) {
      int p = graph_->paramIndex(curves[k].name);
      if (p >= 0 && params[static_cast<size_t>(p)].kind == ParamKind::Float) cb.curveParam[k] = p;
    }
  }

  curveDriven_.assign(params.size(), 0);
  for (const ClipBinding& cb : clips_)
    for (int p : cb.curveParam)
      if (p >= 0) curveDriven_[static_cast<size_t>(p)] = 1;
  curveAcc_.assign(params.size(), 0.0f);
  curveWeight_.assign(params.size(), 0.0f);
  curveValue_.assign(params.size(), 0.0f);

  // Layer masks: a slot belongs to a masked layer when it or a node above it is named in the mask.
  auto boneOf = [&](const Node* n) -> int {
    for (size_t b = 0; b < rig.size(); ++b)
      if (rig[b].get() == n) return static_cast<int>(b);
    return -1;
  };
  for (Slot& s : slots_) {
    s.layerMask = 0;
    for (int l = 0; l < graph_->layerCount() && l < 32; ++l) {
      const auto& mask = graph_->layer(l).mask;
      bool in = mask.empty();
      for (const Node* n = s.node.get(); !in && n && n != self; n = n->parent()) {
        int b = boneOf(n);
        for (const std::string& m : mask)
          if (m == n->name || (b >= 0 && m == boneName(static_cast<Bone>(b)))) {
            in = true;
            break;
          }
      }
      if (in) s.layerMask |= 1u << l;
    }
    s.pos = s.bindPos;
    s.rot = s.bindRot;
  }

  bound_ = true;
  boundGraph_ = graph_.get();
  boundOverridesVersion_ = overrides_ ? overrides_->version() : 0;
}

// ---- parameters ----
void AnimController::warnOnce(std::string_view what) const {
  for (const auto& w : warned_)
    if (w == what) return;
  warned_.emplace_back(what);
  Log::warning("Animation controller on " + (owner_ ? owner_->name : std::string("a new object")) + ": " + std::string(what));
}

int AnimController::findParam(std::string_view n, ParamKind kind, bool anyBoolish) const {
  int i = graph_ ? graph_->paramIndex(n) : -1;
  if (i < 0 || static_cast<size_t>(i) >= params_.size()) {
    warnOnce("parameter '" + std::string(n) + "' does not exist.");
    return -1;
  }
  ParamKind k = graph_->params()[static_cast<size_t>(i)].kind;
  bool boolish = k == ParamKind::Bool || k == ParamKind::Trigger;
  if (k != kind && !(anyBoolish && boolish)) {
    warnOnce("parameter '" + std::string(n) + "' is of another kind.");
    return -1;
  }
  return i;
}

bool AnimController::hasParameter(std::string_view n) const { return graph_ && graph_->paramIndex(n) >= 0; }
int AnimController::parameterCount() const { return graph_ ? static_cast<int>(graph_->params().size()) : 0; }
const ParamDef* AnimController::parameter(int i) const {
  if (!graph_ || i < 0 || i >= parameterCount()) return nullptr;
  return &graph_->params()[static_cast<size_t>(i)];
}

void AnimController::setFloat(std::string_view n, float v) {
  int i = findParam(n, ParamKind::Float, false);
  if (i < 0) return;
  params_[static_cast<size_t>(i)].f = v;
  params_[static_cast<size_t>(i)].velocity = 0.0f;
}

void AnimController::setFloat(std::string_view n, float v, float dampTime, float deltaTime) {
  int i = findParam(n, ParamKind::Float, false);
  if (i < 0) return;
  ParamValue& p = params_[static_cast<size_t>(i)];
  if (dampTime <= 0.0f) {
    p.f = v;
    p.velocity = 0.0f;
    return;
  }
  p.f = mathf::smoothDamp(p.f, v, p.velocity, dampTime, deltaTime);
}

float AnimController::getFloat(std::string_view n) const {
  int i = findParam(n, ParamKind::Float, false);
  return i < 0 ? 0.0f : params_[static_cast<size_t>(i)].f;
}
void AnimController::setInt(std::string_view n, int v) {
  int i = findParam(n, ParamKind::Int, false);
  if (i >= 0) params_[static_cast<size_t>(i)].i = v;
}
int AnimController::getInt(std::string_view n) const {
  int i = findParam(n, ParamKind::Int, false);
  return i < 0 ? 0 : params_[static_cast<size_t>(i)].i;
}
void AnimController::setBool(std::string_view n, bool v) {
  int i = findParam(n, ParamKind::Bool, true);
  if (i >= 0) params_[static_cast<size_t>(i)].b = v;
}
bool AnimController::getBool(std::string_view n) const {
  int i = findParam(n, ParamKind::Bool, true);
  return i >= 0 && params_[static_cast<size_t>(i)].b;
}
void AnimController::setTrigger(std::string_view n) {
  int i = findParam(n, ParamKind::Trigger, true);
  if (i >= 0) params_[static_cast<size_t>(i)].b = true;
}
void AnimController::resetTrigger(std::string_view n) {
  int i = findParam(n, ParamKind::Trigger, true);
  if (i >= 0) params_[static_cast<size_t>(i)].b = false;
}

// ---- layers ----
int AnimController::layerCount() const { return static_cast<int>(layers_.size()); }
std::string_view AnimController::layerName(int l) const {
  return l >= 0 && l < layerCount() ? std::string_view(graph_->layer(l).name) : std::string_view{};
}
int AnimController::layerIndex(std::string_view n) const { return graph_ ? graph_->layerIndex(n) : -1; }
float AnimController::layerWeight(int l) const {
  return l >= 0 && l < layerCount() ? layers_[static_cast<size_t>(l)].weight : 0.0f;
}
void AnimController::setLayerWeight(int l, float w) {
  if (l <= 0 || l >= layerCount()) {
    if (l != 0) warnOnce("layer " + std::to_string(l) + " does not exist.");
    return;
  }
  layers_[static_cast<size_t>(l)].weight = mathf::clamp01(w);
}

// ---- states ----
const StateDef& AnimController::stateDef(int layer, int state) const {
  return graph_->layer(layer).states[static_cast<size_t>(state)];
}

bool AnimController::motionLoops(const StateDef& s) const {
  switch (s.kind) {
    case MotionKind::Clip: return clipAt(s.clip)->loop();
    case MotionKind::Blend1D:
    case MotionKind::Blend2D: return !s.children.empty() && clipAt(s.children.front().clip)->loop();
    case MotionKind::None: break;
  }
  return false;
}

float AnimController::stateSpeed(const StateDef& s) const {
  float v = s.speed;
  if (s.speedParam >= 0 && static_cast<size_t>(s.speedParam) < params_.size())
    v *= params_[static_cast<size_t>(s.speedParam)].f;
  return v;
}

void AnimController::updateWeights(const StateDef& s, Playing& p) {
  size_t n = s.children.size();
  p.weights.assign(n, 0.0f);
  if (n == 0) return;
  if (s.kind == MotionKind::Blend1D) {
    float x = params_[static_cast<size_t>(s.paramX)].f;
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
        float f = b > a ? (x - a) / (b - a) : 1.0f;
        p.weights[i] = 1.0f - f;
        p.weights[i + 1] = f;
        return;
      }
    }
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
      if (d < 1e-12f) continue;
      w = std::min(w, 1.0f - Vector2::dot(at - pi, pij) / d);
    }
    p.weights[i] = std::max(w, 0.0f);
    sum += p.weights[i];
  }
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
      return len > 1e-4f ? len : 1.0f;
    }
    case MotionKind::None: break;
  }
  return 1.0f;
}

void AnimController::enter(Playing& p, int layer, int state, float normalizedTime) {
  p.state = state;
  p.time = p.prevTime = isKeep(normalizedTime) ? 0.0f : normalizedTime;
  p.fresh = true;
  const StateDef& s = stateDef(layer, state);
  updateWeights(s, p);
  p.length = motionLength(s, p);
  p.speed = stateSpeed(s);
}

void AnimController::stepPlaying(int layer, Playing& p, float dt) {
  if (p.state < 0) return;
  const StateDef& s = stateDef(layer, p.state);
  updateWeights(s, p);
  p.length = motionLength(s, p);
  p.speed = stateSpeed(s);
  // Very long loops drop whole turns so that the time keeps its precision.
  if (p.time > 4096.0f && motionLoops(s)) p.time -= 4096.0f;
  p.prevTime = p.time;
  p.time += dt * p.speed / p.length;
}

bool AnimController::conditionsHold(const TransitionDef& t) const {
  const auto& defs = graph_->params();
  for (const Condition& c : t.conditions) {
    const ParamValue& v = params_[static_cast<size_t>(c.param)];
    switch (defs[static_cast<size_t>(c.param)].kind) {
      case ParamKind::Bool:
      case ParamKind::Trigger:
        if ((c.mode == Cond::IfNot) == v.b) return false;
        break;
      case ParamKind::Float:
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
  if (lr.inTransition || lr.current.state < 0) return;
  const LayerDef& ld = graph_->layer(layer);
  const StateDef& cur = stateDef(layer, lr.current.state);
  bool loops = motionLoops(cur);
  auto ready = [&](const TransitionDef& t) {
    // A transition needs something to wait for; one with neither would fire every frame.
    if (t.conditions.empty() && !t.hasExitTime) return false;
    if (t.hasExitTime) {
      const Playing& p = lr.current;
      if (loops && t.exitTime < 1.0f) {
        // Once per loop, when the place in the loop passes the exit time.
        if (!(std::floor(p.time - t.exitTime) > std::floor(p.prevTime - t.exitTime))) return false;
      } else if (p.time < t.exitTime) {
        return false;
      }
    }
    return conditionsHold(t);
  };
  auto fire = [&](const TransitionDef& t) {
    for (const Condition& c : t.conditions)
      if (graph_->params()[static_cast<size_t>(c.param)].kind == ParamKind::Trigger)
        params_[static_cast<size_t>(c.param)].b = false;
    float seconds = t.duration;
    if (!t.fixedDuration) {
      float sp = std::fabs(lr.current.speed);
      seconds = t.duration * (sp > 1e-4f ? lr.current.length / sp : lr.current.length);
    }
    startTransition(layer, t.to, seconds, t.offset);
  };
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
  if (l < 0 || static_cast<size_t>(l) >= layers_.size()) {
    warnOnce("state '" + std::string(state) + "' could not be found on layer " + std::to_string(layer) + ".");
    return;
  }
  LayerRun& lr = layers_[static_cast<size_t>(l)];
  if (isKeep(normalizedTime)) {
    if (!lr.inTransition && lr.current.state == si) return;
    normalizedTime = 0.0f;
  }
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
  if (layer < 0 || layer >= layerCount() || !layers_[static_cast<size_t>(layer)].inTransition) return {};
  return info(layer, layers_[static_cast<size_t>(layer)].next);
}

bool AnimController::isInTransition(int layer) const {
  return layer >= 0 && layer < layerCount() && layers_[static_cast<size_t>(layer)].inTransition;
}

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
  evaluatePose();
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

void AnimController::accumulate(int layer, const Playing& p, float weight) {
  if (weight <= 0.0f || p.state < 0) return;
  const StateDef& s = stateDef(layer, p.state);
  std::uint32_t bit = 1u << layer;
  auto add = [&](int clip, float w) {
    ClipBinding& cb = clips_[static_cast<size_t>(clip)];
    const AnimClip& c = *cb.clip;
    float t = clipTime(c, p.time);
    const auto& tracks = c.tracks();
    for (size_t k = 0; k < tracks.size(); ++k) {
      int si = cb.trackSlot[k];
      if (si < 0) continue;
      Slot& sl = slots_[static_cast<size_t>(si)];
      if (!(sl.layerMask & bit)) continue;
      Quaternion q;
      if (AnimClip::sampleRotationForBlend(tracks[k], t, q)) {
        // Keep every contribution on the same side as the pose so the sum does not cancel.
        if (Quaternion::dot(q, sl.rot) < 0.0f) q = {-q.x, -q.y, -q.z, -q.w};
        sl.accRot[0] += q.x * w;
        sl.accRot[1] += q.y * w;
        sl.accRot[2] += q.z * w;
        sl.accRot[3] += q.w * w;
        sl.wRot += w;
      }
      Vector3 v;
      if (AnimClip::samplePosition(tracks[k], t, v)) {
        sl.accPos += v * w;
        sl.wPos += w;
      }
    }
    const auto& curves = c.curves();
    for (size_t k = 0; k < curves.size(); ++k) {
      int pi = cb.curveParam[k];
      if (pi < 0) continue;
      curveAcc_[static_cast<size_t>(pi)] += AnimClip::sampleCurve(curves[k], t) * w;
      curveWeight_[static_cast<size_t>(pi)] += w;
    }
  };
  if (s.kind == MotionKind::Clip) {
    add(s.clip, weight);
  } else if (s.kind != MotionKind::None) {
    for (size_t i = 0; i < s.children.size(); ++i)
      if (p.weights[i] > 1e-4f) add(s.children[i].clip, weight * p.weights[i]);
  }
}

void AnimController::evaluatePose() {
  for (Slot& s : slots_) {
    s.pos = s.bindPos;
    s.rot = s.bindRot;
    s.accPos = {};
    s.accRot[0] = s.accRot[1] = s.accRot[2] = s.accRot[3] = 0.0f;
    s.wPos = s.wRot = 0.0f;
  }
  const auto& defs = graph_->params();
  for (size_t i = 0; i < curveValue_.size(); ++i) curveValue_[i] = defs[i].defaultFloat;
  for (int l = 0; l < layerCount(); ++l) {
    LayerRun& lr = layers_[static_cast<size_t>(l)];
    float lw = l == 0 ? 1.0f : lr.weight;
    if (lw <= 0.0f) continue;
    std::fill(curveAcc_.begin(), curveAcc_.end(), 0.0f);
    std::fill(curveWeight_.begin(), curveWeight_.end(), 0.0f);
    if (lr.inTransition) {
      float t = mathf::clamp01(lr.transitionTime / lr.transitionDuration);
      accumulate(l, lr.current, 1.0f - t);
      accumulate(l, lr.next, t);
    } else {
      accumulate(l, lr.current, 1.0f);
    }
    // Only slots in the layer's mask took anything; each is left clear for the next layer.
    std::uint32_t bit = 1u << l;
    for (Slot& s : slots_) {
      if (!(s.layerMask & bit) || (s.wRot <= 0.0f && s.wPos <= 0.0f)) continue;
      // What the layer animates covers what lies below it by its weight and by how much of the
      // layer's motion animates the bone at all (a fade into a state that leaves the bone alone
      // hands it back gradually).
      if (s.wRot > 0.0f) {
        float n2 = s.accRot[0] * s.accRot[0] + s.accRot[1] * s.accRot[1] + s.accRot[2] * s.accRot[2] + s.accRot[3] * s.accRot[3];
        float inv = n2 > 1e-12f ? 1.0f / std::sqrt(n2) : 0.0f;
        Quaternion q = inv > 0.0f ? Quaternion{s.accRot[0] * inv, s.accRot[1] * inv, s.accRot[2] * inv, s.accRot[3] * inv} : s.rot;
        float c = std::min(s.wRot, 1.0f) * lw;
        s.rot = c >= 0.9999f ? q : nlerp(s.rot, q, c);
      }
      if (s.wPos > 0.0f) {
        Vector3 v = s.accPos / s.wPos;
        float c = std::min(s.wPos, 1.0f) * lw;
        s.pos = c >= 0.9999f ? v : Vector3::lerpUnclamped(s.pos, v, c);
      }
      s.accPos = {};
      s.accRot[0] = s.accRot[1] = s.accRot[2] = s.accRot[3] = 0.0f;
      s.wPos = s.wRot = 0.0f;
    }
    for (size_t i = 0; i < curveValue_.size(); ++i) {
      if (curveWeight_[i] <= 0.0f) continue;
      float c = std::min(curveWeight_[i], 1.0f) * lw;
      curveValue_[i] += (curveAcc_[i] / curveWeight_[i] - curveValue_[i]) * c;
    }
  }
  for (Slot& s : slots_) {
    if (!s.node.get()) continue;
    // Most bones of a rig hold still (fingers, toes): leave what already matches alone.
    const Quaternion& r = s.t->localRotation();
    if (r.x != s.rot.x || r.y != s.rot.y || r.z != s.rot.z || r.w != s.rot.w) s.t->setLocalRotation(s.rot);
    s.t->setLocalPosition(s.pos);
  }
  for (size_t i = 0; i < curveValue_.size(); ++i)
    if (curveDriven_[i]) params_[i].f = curveValue_[i];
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

// ---- rig ----
void AnimController::setBone(Bone b, Node* n) {
  if (rig.size() < static_cast<size_t>(kBoneCount)) rig.resize(static_cast<size_t>(kBoneCount));
  rig[static_cast<size_t>(b)] = n;
  bound_ = false;
}

void AnimController::mapRigByName() {
  rig.assign(static_cast<size_t>(kBoneCount), nullptr);
  for (int b = 0; b < kBoneCount; ++b) rig[static_cast<size_t>(b)] = findBelow(node(), boneName(static_cast<Bone>(b)));
  bound_ = false;
}

bool AnimController::isHuman() const { return boneTransform(Bone::Hips) != nullptr; }

Transform* AnimController::boneTransform(Bone b) const {
  size_t i = static_cast<size_t>(b);
  if (i >= rig.size()) return nullptr;
  Node* n = rig[i].get();
  return n ? &n->transform() : nullptr;
}

Vector3 AnimController::rootPosition() const { return transform().position() + deltaPosition_; }
Quaternion AnimController::rootRotation() const { return (deltaRotation_ * transform().rotation()).normalized(); }
Vector3 AnimController::bodyPosition() const {
  Transform* h = boneTransform(Bone::Hips);
  return h ? h->position() : transform().position();
}

// ---- IK ----
void AnimController::setIKPosition(Limb l, const Vector3& p) {
  Goal& g = goals_[static_cast<int>(l)];
  g.position = p;
  g.positionSet = true;
}
void AnimController::setIKRotation(Limb l, const Quaternion& r) {
  Goal& g = goals_[static_cast<int>(l)];
  g.rotation = r.normalized();
  g.rotationSet = true;
}
void AnimController::setIKPositionWeight(Limb l, float w) { goals_[static_cast<int>(l)].positionWeight = mathf::clamp01(w); }
void AnimController::setIKRotationWeight(Limb l, float w) { goals_[static_cast<int>(l)].rotationWeight = mathf::clamp01(w); }
Vector3 AnimController::ikPosition(Limb l) const {
  const Goal& g = goals_[static_cast<int>(l)];
  if (g.positionSet) return g.position;
  Transform* e = boneTransform(limbBones(l).end);
  return e ? e->position() : g.position;
}
Quaternion AnimController::ikRotation(Limb l) const {
  const Goal& g = goals_[static_cast<int>(l)];
  if (g.rotationSet) return g.rotation;
  Transform* e = boneTransform(limbBones(l).end);
  return e ? e->rotation() : g.rotation;
}
float AnimController::ikPositionWeight(Limb l) const { return goals_[static_cast<int>(l)].positionWeight; }
float AnimController::ikRotationWeight(Limb l) const { return goals_[static_cast<int>(l)].rotationWeight; }
void AnimController::setIKHintPosition(IKHint j, const Vector3& p) {
  Hint& h = hints_[static_cast<int>(j)];
  h.position = p;
  h.positionSet = true;
}
void AnimController::setIKHintWeight(IKHint j, float w) { hints_[static_cast<int>(j)].weight = mathf::clamp01(w); }
Vector3 AnimController::ikHintPosition(IKHint j) const {
  const Hint& h = hints_[static_cast<int>(j)];
  if (h.positionSet) return h.position;
  Transform* m = boneTransform(limbBones(static_cast<Limb>(static_cast<int>(j))).middle);
  return m ? m->position() : h.position;
}
float AnimController::ikHintWeight(IKHint j) const { return hints_[static_cast<int>(j)].weight; }
void AnimController::setLookAtPosition(const Vector3& p) { lookAtPoint_ = p; }
void AnimController::setLookAtWeight(float weight, float body, float head, float eyes, float clamp) {
  lookAtWeight_ = mathf::clamp01(weight);
  lookAtBody_ = mathf::clamp01(body);
  lookAtHead_ = mathf::clamp01(head);
  lookAtEyes_ = mathf::clamp01(eyes);
  lookAtClamp_ = mathf::clamp01(clamp);
}
void AnimController::setBoneLocalRotation(Bone b, const Quaternion& q) {
  for (auto& [bone, rot] : boneOverrides_)
    if (bone == static_cast<int>(b)) {
      rot = q;
      return;
    }
  boneOverrides_.emplace_back(static_cast<int>(b), q);
}

void AnimController::resetGoals() {
  for (int i = 0; i < kLimbCount; ++i) {
    Goal& g = goals_[i];
    g.positionWeight = g.rotationWeight = 0.0f;
    g.positionSet = g.rotationSet = false;
    hints_[i].weight = 0.0f;
    hints_[i].positionSet = false;
  }
  lookAtWeight_ = 0.0f;
  boneOverrides_.clear();
}

void AnimController::runIK() {
  if (!graph_ || !bound_ || !isActiveAndEnabled()) return;
  // One pass a frame, however many layers ask for it: a bend that multiplies a bone's current
  // rotation must not be applied once per layer. It carries the first asking layer's index.
  int layer = -1;
  for (int l = 0; l < layerCount() && layer < 0; ++l)
    if (graph_->layer(l).ikPass) layer = l;
  if (layer < 0) return;
  resetGoals();
  const auto& comps = node().components();
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if (c == this || node().isRemoved(c) || !c->isActiveAndEnabled() || !c->started()) continue;
    guarded(*c, "onIK", [&] { c->onIK(layer); });
  }
  if (isHuman()) solveIK();
}

Quaternion AnimController::animatedLocalRotation(Bone b) const {
  auto i = static_cast<size_t>(b);
  if (i < boneSlot_.size() && boneSlot_[i] >= 0) return slots_[static_cast<size_t>(boneSlot_[i])].rot;
  const Transform* t = boneTransform(b);
  return t ? t->localRotation() : Quaternion::identity();
}

void AnimController::solveIK() {
  if (lookAtWeight_ > 0.0f) {
    ik::LookAtBones b;
    b.body[0] = boneTransform(Bone::Spine);
    b.body[1] = boneTransform(Bone::Chest);
    b.body[2] = boneTransform(Bone::UpperChest);
    b.neck = boneTransform(Bone::Neck);
    b.head = boneTransform(Bone::Head);
    ik::lookAt(b, lookAtPoint_, lookAtWeight_, lookAtBody_, lookAtHead_, lookAtClamp_);
  }
  Vector3 right = transform().right();
  for (int i = 0; i < kLimbCount; ++i) {
    const Goal& g = goals_[i];
    if (g.positionWeight <= 0.0f && g.rotationWeight <= 0.0f) continue;
    Limb limb = static_cast<Limb>(i);
    LimbBones lb = limbBones(limb);
    Transform *u = boneTransform(lb.upper), *m = boneTransform(lb.middle), *e = boneTransform(lb.end);
    if (!u || !m || !e) continue;
    // A goal never placed in this pass is where the bone already is: nothing to solve.
    bool solved = false;
    Quaternion middleWorld;
    if (g.positionWeight > 0.0f && g.positionSet) {
      Vector3 target = g.positionWeight >= 1.0f ? g.position : Vector3::lerp(e->position(), g.position, g.positionWeight);
      const Hint& h = hints_[i];
      bool hinted = h.weight > 0.0f && h.positionSet;
      // Knees open backwards, elbows forwards: about the body's right axis, opposite ways.
      bool leg = limb == Limb::LeftFoot || limb == Limb::RightFoot;
      ik::solveTwoBone(*u, *m, *e, target, hinted ? &h.position : nullptr, h.weight, leg ? -right : right, &middleWorld);
      solved = true;
    }
    if (g.rotationWeight > 0.0f && g.rotationSet) {
      if (solved && e->parent() == m) {
        Quaternion endWorld = middleWorld * e->localRotation();
        e->setLocalRotation(Quaternion::inverse(middleWorld) * Quaternion::slerp(endWorld, g.rotation, g.rotationWeight));
      } else {
        e->setRotation(Quaternion::slerp(e->rotation(), g.rotation, g.rotationWeight));
      }
    }
  }
  for (const auto& [bone, rot] : boneOverrides_)
    if (Transform* t = boneTransform(static_cast<Bone>(bone))) t->setLocalRotation(rot);
}

}  // namespace engine
