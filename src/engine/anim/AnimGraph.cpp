/*
 * Builds an animation graph by appending parameters, layers, states, clips and transitions to
 * vectors and using their positions as references. Nothing here removes or reorders those entries,
 * so an index handed out once keeps its meaning. Names are resolved at the call that mentions
 * them, which sets the build order: parameters and layers first, then states, then transitions. A
 * state or transition call that names something missing logs an error and gives back -1 or a
 * builder aimed at a spare transition, so chained building code keeps running.
 */
#include "engine/anim/AnimGraph.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

// ---- TransitionBuilder ----
TransitionDef* TransitionBuilder::def() {
  // A builder made with index -1 writes to the graph's spare transition, so chained calls after a
  // failed addTransition change no real one.
  if (index_ < 0 || layer_ < 0 || layer_ >= g_.layerCount()) return &g_.scratch_;
  // Looked up again on each call from layer and index, because a stored pointer would dangle once
  // a later push_back moved the vector.
  return &g_.layers_[static_cast<size_t>(layer_)].transitions[static_cast<size_t>(index_)];
}

// Each call appends one more condition. The name is resolved to an index now, so the parameter has
// to be declared before the transition that tests it.
TransitionBuilder& TransitionBuilder::when(std::string_view param, Cond mode, float threshold) {
  int p = g_.paramIndex(param);
  // A missing parameter drops just this condition; the transition stays in the graph with whatever
  // else it was given.
  if (p < 0) {
    Log::error("Animation graph " + g_.name() + ": a transition names the missing parameter " + std::string(param) + ".");
    return *this;
  }
  def()->conditions.push_back({p, mode, threshold});
  return *this;
}
// Giving a time also switches the exit-time test on, which is off by default.
TransitionBuilder& TransitionBuilder::exitTime(float normalized) {
  def()->hasExitTime = true;
  def()->exitTime = normalized;
  return *this;
}
// Shares one field with normalizedDuration, and fixedDuration tells which unit it holds, so the
// last of the two calls wins. A negative length becomes 0.
TransitionBuilder& TransitionBuilder::duration(float seconds) {
  def()->fixedDuration = true;
  def()->duration = std::max(0.0f, seconds);
  return *this;
}
// The length is relative to the source state: 0.25 on a state lasting 2 seconds means half a
// second.
TransitionBuilder& TransitionBuilder::normalizedDuration(float fraction) {
  def()->fixedDuration = false;
  def()->duration = std::max(0.0f, fraction);
  return *this;
}
TransitionBuilder& TransitionBuilder::offset(float normalized) {
  def()->offset = normalized;
  return *this;
}
TransitionBuilder& TransitionBuilder::toSelf(bool allowed) {
  def()->canTransitionToSelf = allowed;
  return *this;
}

// ---- AnimGraph ----
AnimGraph::AnimGraph(std::string name) : name_(std::move(name)) {}

std::uint32_t AnimGraph::hash(std::string_view text) {
  // FNV-1a: stable across runs and platforms, so hashes can be stored and compared.
  std::uint32_t h = 2166136261u;
  // Bytes are read as unsigned so that characters above 127 give the same hash whether plain char
  // is signed or not. The product wraps at 32 bits, as the hash expects.
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

int AnimGraph::addParam(ParamDef p) {
  // Declaring a name again replaces the definition in place and returns the old index, so
  // conditions and blends that already hold that index still point at this name.
  if (auto it = paramLookup_.find(p.name); it != paramLookup_.end()) {
    Log::warning("Animation graph " + name_ + ": parameter " + p.name + " is declared twice.");
    params_[static_cast<size_t>(it->second)] = p;
    return it->second;
  }
  int i = static_cast<int>(params_.size());
  // The name is copied into the lookup before p is moved away on the next line.
  paramLookup_.emplace(p.name, i);
  params_.push_back(std::move(p));
  return i;
}

int AnimGraph::addFloat(std::string n, float d) {
  ParamDef p;
  p.name = std::move(n);
  p.kind = ParamKind::Float;
  p.defaultFloat = d;
  return addParam(std::move(p));
}
int AnimGraph::addInt(std::string n, int d) {
  ParamDef p;
  p.name = std::move(n);
  p.kind = ParamKind::Int;
  p.defaultInt = d;
  return addParam(std::move(p));
}
int AnimGraph::addBool(std::string n, bool d) {
  ParamDef p;
  p.name = std::move(n);
  p.kind = ParamKind::Bool;
  p.defaultBool = d;
  return addParam(std::move(p));
}
int AnimGraph::addTrigger(std::string n) {
  ParamDef p;
  p.name = std::move(n);
  p.kind = ParamKind::Trigger;
  return addParam(std::move(p));
}

// The slow path of paramIndex: finds the name by its text, then remembers the answer under the
// address of the asked characters. A missing name is not remembered, so asking for it again comes
// back here.
int AnimGraph::lookUpParam(std::string_view n) const {
  auto it = paramLookup_.find(n);
  if (it == paramLookup_.end()) return -1;
  ParamMemo* first = &paramMemo_[memoSlot(n.data())];
  // The second place is the next slot along. For the last slot, 255, that is entry 256, which is
  // why the table has one extra element.
  ParamMemo* second = first + 1;
  // An empty place is filled first; with both taken, the first is overwritten and the second kept.
  ParamMemo& m = !first->at ? *first : !second->at ? *second : *first;
  m.at = n.data();
  m.index = it->second;
  return it->second;
}

int AnimGraph::addLayer(std::string n, float weight, std::vector<std::string> mask, bool ikPass) {
  LayerDef l;
  l.name = std::move(n);
  // A weight outside 0 to 1 is pulled to the nearer end, so 1.5 is stored as 1.
  l.weight = mathf::clamp01(weight);
  l.mask = std::move(mask);
  l.ikPass = ikPass;
  layers_.push_back(std::move(l));
  return static_cast<int>(layers_.size()) - 1;
}

// Names are not checked for repeats when layers are added; with two alike, the lower index is
// returned.
int AnimGraph::layerIndex(std::string_view n) const {
  for (size_t i = 0; i < layers_.size(); ++i)
    if (layers_[i].name == n) return static_cast<int>(i);
  return -1;
}

// Guards the indexing into layers_: with two layers, 0 and 1 pass, while -1 and 2 are logged and
// refused.
bool AnimGraph::checkLayer(int layer, std::string_view what) const {
  if (layer >= 0 && layer < layerCount()) return true;
  Log::error("Animation graph " + name_ + ": " + std::string(what) + " on missing layer " + std::to_string(layer) + ".");
  return false;
}

// Keeps one slot per distinct clip, so two states playing the same clip share an index. A null
// clip gets -1 and takes no slot.
int AnimGraph::addClip(const ClipRef& c) {
  if (!c) return -1;
  for (size_t i = 0; i < clips_.size(); ++i)
    if (clips_[i] == c) return static_cast<int>(i);
  clips_.push_back(c);
  return static_cast<int>(clips_.size()) - 1;
}

// Compares by identity, not content. A null pointer gives -1, since addClip never stores a null
// clip.
int AnimGraph::clipIndex(const AnimClip* clip) const {
  for (size_t i = 0; i < clips_.size(); ++i)
    if (clips_[i].get() == clip) return static_cast<int>(i);
  return -1;
}

// Common start of the state-adding methods: checks the layer, refuses a name already used on it,
// then fills in names and hashes. The returned pointer is good only until another state is added
// to the layer, as the vector may then move.
StateDef* AnimGraph::newState(int layer, std::string n, std::string tag) {
  if (!checkLayer(layer, "state " + n)) return nullptr;
  LayerDef& l = layers_[static_cast<size_t>(layer)];
  if (stateIndex(layer, n) >= 0) {
    Log::error("Animation graph " + name_ + ": layer " + l.name + " already has a state " + n + ".");
    return nullptr;
  }
  StateDef s;
  // Hashes are taken before the strings are moved from. The full path joins layer and state, so
  // "Idle" on "Base Layer" hashes "Base Layer.Idle" and differs in text from an "Idle" elsewhere.
  s.nameHash = hash(n);
  s.fullPathHash = hash(l.name + "." + n);
  s.tagHash = hash(tag);
  s.name = std::move(n);
  s.tag = std::move(tag);
  l.states.push_back(std::move(s));
  return &l.states.back();
}

int AnimGraph::addState(int layer, std::string n, ClipRef clip, std::string tag) {
  StateDef* s = newState(layer, std::move(n), std::move(tag));
  if (!s) return -1;
  s->clip = addClip(clip);
  // A null clip came back as -1, which makes this a state with no motion rather than an error.
  s->kind = s->clip >= 0 ? MotionKind::Clip : MotionKind::None;
  return static_cast<int>(layers_[static_cast<size_t>(layer)].states.size()) - 1;
}

int AnimGraph::addBlend1D(int layer, std::string n, std::string_view param,
                          const std::vector<std::pair<ClipRef, float>>& children, std::string tag) {
  // The parameter is checked before newState, so a refused blend leaves no half-made state behind.
  int p = paramIndex(param);
  if (p < 0 || params_[static_cast<size_t>(p)].kind != ParamKind::Float) {
    Log::error("Animation graph " + name_ + ": blend " + n + " needs the float parameter " + std::string(param) + ".");
    return -1;
  }
  StateDef* s = newState(layer, std::move(n), std::move(tag));
  if (!s) return -1;
  s->kind = MotionKind::Blend1D;
  s->paramX = p;
  for (auto& [clip, threshold] : children) {
    int c = addClip(clip);
    // Children with a null clip are left out. Thresholds given as 5, 0, 2 end up as 0, 2, 5 after
    // the sort below, and equal ones keep their given order.
    if (c >= 0) s->children.push_back({c, threshold, {}});
  }
  // Kept sorted so that the weights are a walk along the line.
  std::stable_sort(s->children.begin(), s->children.end(),
                   [](const BlendChild& a, const BlendChild& b) { return a.threshold < b.threshold; });
  return static_cast<int>(layers_[static_cast<size_t>(layer)].states.size()) - 1;
}

int AnimGraph::addBlend2D(int layer, std::string n, std::string_view px, std::string_view py,
                          const std::vector<std::pair<ClipRef, Vector2>>& children, std::string tag) {
  int x = paramIndex(px), y = paramIndex(py);
  if (x < 0 || y < 0 || params_[static_cast<size_t>(x)].kind != ParamKind::Float ||
      params_[static_cast<size_t>(y)].kind != ParamKind::Float) {
    Log::error("Animation graph " + name_ + ": blend " + n + " needs the float parameters " + std::string(px) + " and " +
               std::string(py) + ".");
    return -1;
  }
  StateDef* s = newState(layer, std::move(n), std::move(tag));
  if (!s) return -1;
  s->kind = MotionKind::Blend2D;
  s->paramX = x;
  s->paramY = y;
  for (auto& [clip, pos] : children) {
    int c = addClip(clip);
    // Children stay in the order given, as positions on a plane have no single order to sort by;
    // the 1-D threshold is just filled with 0.
    if (c >= 0) s->children.push_back({c, 0.0f, pos});
  }
  return static_cast<int>(layers_[static_cast<size_t>(layer)].states.size()) - 1;
}

// Returns -1 for a bad layer as well as a missing name, which lets callers test the result once
// and then index layers_ without another check.
int AnimGraph::stateIndex(int layer, std::string_view n) const {
  if (layer < 0 || layer >= layerCount()) return -1;
  const auto& states = layers_[static_cast<size_t>(layer)].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == n) return static_cast<int>(i);
  return -1;
}

StateDef* AnimGraph::findState(int layer, std::string_view n) {
  int i = stateIndex(layer, n);
  if (i < 0) {
    Log::error("Animation graph " + name_ + ": no state " + std::string(n) + " on layer " + std::to_string(layer) + ".");
    return nullptr;
  }
  return &layers_[static_cast<size_t>(layer)].states[static_cast<size_t>(i)];
}

void AnimGraph::setStateSpeed(int layer, std::string_view state, float speed, std::string_view speedParam) {
  StateDef* s = findState(layer, state);
  if (!s) return;
  s->speed = speed;
  // Cleared first, so leaving out the parameter removes an earlier one, and a bad name leaves the
  // plain speed in force.
  s->speedParam = -1;
  if (!speedParam.empty()) {
    int p = paramIndex(speedParam);
    if (p < 0 || params_[static_cast<size_t>(p)].kind != ParamKind::Float)
      Log::error("Animation graph " + name_ + ": speed of " + std::string(state) + " needs the float parameter " +
                 std::string(speedParam) + ".");
    else
      s->speedParam = p;
  }
}

// Needed only when the default is not the first state added, since defaultState starts at 0. On a
// missing name the previous choice stands.
void AnimGraph::setDefaultState(int layer, std::string_view state) {
  int i = stateIndex(layer, state);
  if (i < 0) {
    Log::error("Animation graph " + name_ + ": no default state " + std::string(state) + ".");
    return;
  }
  layers_[static_cast<size_t>(layer)].defaultState = i;
}

// The definition goes into the layer's list and the source state keeps its index. Both ends must
// already exist. The order of calls for one source state becomes its priority order.
TransitionBuilder AnimGraph::addTransition(int layer, std::string_view from, std::string_view to) {
  int f = stateIndex(layer, from), t = stateIndex(layer, to);
  if (f < 0 || t < 0) {
    Log::error("Animation graph " + name_ + ": transition " + std::string(from) + " -> " + std::string(to) +
               " names a missing state.");
    return TransitionBuilder(*this, layer, -1);
  }
  LayerDef& l = layers_[static_cast<size_t>(layer)];
  TransitionDef d;
  d.from = f;
  d.to = t;
  l.transitions.push_back(d);
  int index = static_cast<int>(l.transitions.size()) - 1;
  l.states[static_cast<size_t>(f)].transitions.push_back(index);
  return TransitionBuilder(*this, layer, index);
}

TransitionBuilder AnimGraph::addAnyTransition(int layer, std::string_view to) {
  int t = stateIndex(layer, to);
  if (t < 0) {
    Log::error("Animation graph " + name_ + ": transition from any state to missing state " + std::string(to) + ".");
    return TransitionBuilder(*this, layer, -1);
  }
  LayerDef& l = layers_[static_cast<size_t>(layer)];
  TransitionDef d;
  d.from = -1;
  d.to = t;
  l.transitions.push_back(d);
  int index = static_cast<int>(l.transitions.size()) - 1;
  // Recorded on the layer instead of a state, since it has no single source; the order of calls is
  // kept here too.
  l.anyStateTransitions.push_back(index);
  return TransitionBuilder(*this, layer, index);
}

}  // namespace engine
