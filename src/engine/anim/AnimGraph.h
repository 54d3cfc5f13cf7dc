#pragma once
// The shared description of how an object animates: parameters with defaults, layers, and on each
// layer a state machine of named states (a clip, or a blend of clips on one or two float
// parameters) joined by transitions with conditions, exit times and durations. Built in code,
// then shared read-only by every controller that plays it.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/anim/AnimClip.h"
#include "engine/math/Math.h"

namespace engine {

enum class ParamKind { Float, Int, Bool, Trigger };

struct ParamDef {
  std::string name;
  ParamKind kind = ParamKind::Float;
  float defaultFloat = 0.0f;
  int defaultInt = 0;
  bool defaultBool = false;
};

enum class Cond { If, IfNot, Greater, Less, Equals, NotEqual };

struct Condition {
  int param = -1;
  Cond mode = Cond::If;
  float threshold = 0.0f;
};

struct TransitionDef {
  int from = -1;  // -1: from any state
  int to = -1;
  std::vector<Condition> conditions;
  bool hasExitTime = false;
  float exitTime = 1.0f;        // normalised time of the source state
  bool fixedDuration = true;    // duration in seconds, else a fraction of the source state's length
  float duration = 0.1f;
  float offset = 0.0f;          // normalised start time of the destination
  bool canTransitionToSelf = false;  // any-state transitions only
};

enum class MotionKind { None, Clip, Blend1D, Blend2D };

struct BlendChild {
  int clip = -1;          // index into AnimGraph::clips()
  float threshold = 0.0f; // 1-D position
  Vector2 position;       // 2-D position
};

struct StateDef {
  std::string name;
  std::string tag;
  std::uint32_t nameHash = 0, fullPathHash = 0, tagHash = 0;
  MotionKind kind = MotionKind::None;
  int clip = -1;
  int paramX = -1, paramY = -1;
  std::vector<BlendChild> children;
  float speed = 1.0f;
  int speedParam = -1;  // a float parameter that multiplies the speed, or -1
  std::vector<int> transitions;  // indices into LayerDef::transitions, in priority order
};

struct LayerDef {
  std::string name;
  float weight = 1.0f;
  // Nodes named here, and everything below them, are what the layer animates; empty: everything.
  std::vector<std::string> mask;
  bool ikPass = false;
  int defaultState = 0;
  std::vector<StateDef> states;
  std::vector<TransitionDef> transitions;
  std::vector<int> anyStateTransitions;
};

class AnimGraph;

// Fills in a transition just added to a graph: g.addTransition(0, "Idle", "Run").when("Move").duration(0.2f)
class TransitionBuilder {
 public:
  TransitionBuilder(AnimGraph& g, int layer, int index) : g_(g), layer_(layer), index_(index) {}
  // Bool and trigger: If / IfNot; float: Greater / Less; int: all four comparisons.
  TransitionBuilder& when(std::string_view param, Cond mode = Cond::If, float threshold = 0.0f);
  TransitionBuilder& whenNot(std::string_view param) { return when(param, Cond::IfNot); }
  TransitionBuilder& exitTime(float normalized);
  TransitionBuilder& duration(float seconds);
  TransitionBuilder& normalizedDuration(float fraction);
  TransitionBuilder& offset(float normalized);
  TransitionBuilder& toSelf(bool allowed = true);

 private:
  TransitionDef* def();
  AnimGraph& g_;
  int layer_, index_;
};

class AnimGraph {
 public:
  explicit AnimGraph(std::string name);

  const std::string& name() const { return name_; }

  // ---- building ----
  int addFloat(std::string name, float defaultValue = 0.0f);
  int addInt(std::string name, int defaultValue = 0);
  int addBool(std::string name, bool defaultValue = false);
  int addTrigger(std::string name);

  int addLayer(std::string name, float weight = 1.0f, std::vector<std::string> mask = {}, bool ikPass = false);
  // A state that plays one clip (or nothing, with a null clip). The first state of a layer is its default.
  int addState(int layer, std::string name, ClipRef clip, std::string tag = {});
  int addBlend1D(int layer, std::string name, std::string_view param, const std::vector<std::pair<ClipRef, float>>& children,
                 std::string tag = {});
  // Children placed on the plane of two float parameters; weights by gradient bands, so any
  // layout works (eight directions around a centre, a grid, a line).
  int addBlend2D(int layer, std::string name, std::string_view paramX, std::string_view paramY,
                 const std::vector<std::pair<ClipRef, Vector2>>& children, std::string tag = {});
  // Playback speed of a state, optionally multiplied by a float parameter.
  void setStateSpeed(int layer, std::string_view state, float speed, std::string_view speedParam = {});
  void setDefaultState(int layer, std::string_view state);
  TransitionBuilder addTransition(int layer, std::string_view from, std::string_view to);
  TransitionBuilder addAnyTransition(int layer, std::string_view to);

  // ---- reading ----
  const std::vector<ParamDef>& params() const { return params_; }
  // Inline: the character sets a few dozen parameters by name every frame.
  int paramIndex(std::string_view name) const {
    const ParamMemo* m = &paramMemo_[memoSlot(name.data())];
    if (memoHolds(m[0], name)) return m[0].index;
    if (memoHolds(m[1], name)) return m[1].index;
    return lookUpParam(name);
  }
  int layerCount() const { return static_cast<int>(layers_.size()); }
  const LayerDef& layer(int i) const { return layers_[static_cast<size_t>(i)]; }
  int layerIndex(std::string_view name) const;
  int stateIndex(int layer, std::string_view name) const;  // -1 when missing
  // Every distinct clip the states use, in first-use order: the slots an override table fills.
  const std::vector<ClipRef>& clips() const { return clips_; }
  int clipIndex(const AnimClip* clip) const;

  // The hash used for state names and tags ("Idle", or "Base Layer.Idle" for the full path).
  static std::uint32_t hash(std::string_view text);

 private:
  friend class TransitionBuilder;
  int addParam(ParamDef p);
  int addClip(const ClipRef& c);
  StateDef* newState(int layer, std::string name, std::string tag);
  StateDef* findState(int layer, std::string_view name);
  bool checkLayer(int layer, std::string_view what) const;

  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::string name_;
  std::vector<ParamDef> params_;
  std::unordered_map<std::string, int, NameHash, std::equal_to<>> paramLookup_;
  // Callers ask by the same literals every frame: a small table keyed by where the asked name
  // lives remembers its answer, checked against the parameter's own name before it is trusted.
  // Two places per key, so that the few dozen names a frame asks for rarely push each other out.
  struct ParamMemo {
    const char* at = nullptr;
    int index = -1;
  };
  static constexpr size_t kParamMemoSize = 256;
  mutable std::array<ParamMemo, kParamMemoSize + 1> paramMemo_{};
  // Literals sit a few bytes apart: a multiplicative hash spreads them over the table.
  static size_t memoSlot(const char* at) {
    return static_cast<size_t>((static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(at)) * 0x9E3779B97F4A7C15ull) >> 56) %
           kParamMemoSize;
  }
  bool memoHolds(const ParamMemo& m, std::string_view name) const {
    if (m.at != name.data() || m.index < 0 || static_cast<size_t>(m.index) >= params_.size()) return false;
    const std::string& own = params_[static_cast<size_t>(m.index)].name;
    return own.size() == name.size() && std::memcmp(own.data(), name.data(), name.size()) == 0;
  }
  int lookUpParam(std::string_view name) const;
  std::vector<LayerDef> layers_;
  std::vector<ClipRef> clips_;
  TransitionDef scratch_;  // target of builders whose transition could not be made
};

using GraphRef = std::shared_ptr<const AnimGraph>;

}  // namespace engine
