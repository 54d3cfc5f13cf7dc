#pragma once
// The animation controller on an object: plays an AnimGraph (or an override table over one),
// keeps the parameter values, runs each layer's state machine, writes the blended pose to the
// bones, hands root motion to the object, raises clip events and runs the IK pass.
//
// The world's animation phase (see Animation.h) drives every enabled controller in four passes:
// state machines and pose, root motion, events, then IK.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/anim/AnimGraph.h"
#include "engine/anim/AnimOverrides.h"
#include "engine/anim/Bones.h"
#include "engine/core/Component.h"

namespace engine {

enum class AnimUpdateMode { Normal, UnscaledTime };

// What a layer is playing: a state's name and tag hashes, where it is and how long it lasts.
struct StateInfo {
  std::uint32_t nameHash = 0;      // AnimGraph::hash("Idle")
  std::uint32_t fullPathHash = 0;  // AnimGraph::hash("Base Layer.Idle")
  std::uint32_t tagHash = 0;
  float normalizedTime = 0.0f;     // whole part: loops done; fraction: place in the current loop
  float length = 0.0f;             // seconds at the current speed
  float speed = 1.0f;
  bool loop = false;
  bool valid = false;

  // True for the state's own name or its "Layer.State" path.
  bool isName(std::string_view name) const;
  bool isTag(std::string_view tag) const;
};

class AnimController : public Component {
  BR_COMPONENT(AnimController)
 public:
  AnimController() = default;
  AnimController(const AnimController& o);
  ~AnimController() override;

  // ---- what to play ----
  // Assigning a graph (or an override table) starts it from its default states and parameter values.
  void setGraph(GraphRef graph);
  void setGraph(OverridesRef overrides);
  const AnimGraph* graph() const { return graph_.get(); }
  const GraphRef& graphRef() const { return graph_; }
  const OverridesRef& overrides() const { return overrides_; }
  // Looks the bones up again and starts over from the defaults.
  void rebind();

  // ---- parameters (by name; a missing name logs one warning per controller and name) ----
  bool hasParameter(std::string_view name) const;
  int parameterCount() const;
  const ParamDef* parameter(int index) const;
  void setFloat(std::string_view name, float value);
  // Follows value with the engine's smooth damp over dampTime seconds, one step of deltaTime.
  void setFloat(std::string_view name, float value, float dampTime, float deltaTime);
  float getFloat(std::string_view name) const;
  void setInt(std::string_view name, int value);
  int getInt(std::string_view name) const;
  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name) const;
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);

  // ---- layers ----
  int layerCount() const { return static_cast<int>(layers_.size()); }
  std::string_view layerName(int layer) const;
  int layerIndex(std::string_view name) const;  // -1 when missing
  float layerWeight(int layer) const;
  // The base layer always plays at full weight.
  void setLayerWeight(int layer, float weight);

  // ---- states ----
  // play's time meaning "from the start, unless the state already plays".
  static constexpr float kKeepTime = -INFINITY;
  bool hasState(int layer, std::string_view state) const;
  // Layer -1: the first layer that has the state.
  void play(std::string_view state, int layer = -1, float normalizedTime = kKeepTime);
  void crossFade(std::string_view state, float normalizedDuration, int layer = -1, float normalizedOffset = 0.0f);
  void crossFadeInFixedTime(std::string_view state, float seconds, int layer = -1, float normalizedOffset = 0.0f);
  StateInfo currentState(int layer) const;
  // The destination of the running transition; invalid when none runs.
  StateInfo nextState(int layer) const;
  bool isInTransition(int layer) const;

  float speed = 1.0f;
  // Bones that carry nothing but looks (meshes, and bones of the same kind below them) are
  // posed when the scene is drawn or read as a whole (World::settle), not at every update;
  // bones with anything else on or below them (a collider, a script, a sound) are posed at
  // every update as always. For creatures whose bones nothing reads; not with a humanoid rig
  // or an IK pass, which work on the pose.
  bool poseOnDemand = false;
  // Without a component that takes root motion, move the object by it.
  bool applyRootMotion = false;
  AnimUpdateMode updateMode = AnimUpdateMode::Normal;

  // ---- root motion of the last update ----
  const Vector3& deltaPosition() const { return deltaPosition_; }
  const Quaternion& deltaRotation() const { return deltaRotation_; }
  // Where the object would be after this update's root motion.
  Vector3 rootPosition() const;
  Quaternion rootRotation() const;
  // The hips' world position (the object's position without a rig).
  Vector3 bodyPosition() const;

  // ---- humanoid rig ----
  // Nodes by Bone index; empty or partly empty for creatures that are not humanoid.
  std::vector<Ref<Node>> rig;
  void setBone(Bone bone, Node* node);
  // Fills the rig with the nodes under this object named like the bones.
  void mapRigByName();
  bool isHuman() const;
  Transform* boneTransform(Bone bone) const;

  // ---- the IK pass, once a frame: set these from onIK(layer); they start over at every pass ----
  void setIKPosition(Limb limb, const Vector3& position);
  void setIKRotation(Limb limb, const Quaternion& rotation);
  void setIKPositionWeight(Limb limb, float weight);
  void setIKRotationWeight(Limb limb, float weight);
  // Until set in this pass: where the animation put the hand or foot.
  Vector3 ikPosition(Limb limb) const;
  Quaternion ikRotation(Limb limb) const;
  float ikPositionWeight(Limb limb) const;
  float ikRotationWeight(Limb limb) const;
  void setIKHintPosition(IKHint hint, const Vector3& position);
  void setIKHintWeight(IKHint hint, float weight);
  Vector3 ikHintPosition(IKHint hint) const;
  float ikHintWeight(IKHint hint) const;
  void setLookAtPosition(const Vector3& point);
  // clamp: 0 turns freely, 0.5 at most 90 degrees, 1 not at all.
  void setLookAtWeight(float weight, float body = 0.0f, float head = 1.0f, float eyes = 0.0f, float clamp = 0.5f);
  // A local rotation written to the bone after this pass's IK (finger bends).
  void setBoneLocalRotation(Bone bone, const Quaternion& localRotation);
  // The local rotation the animation gave the bone this frame, before IK and anything code
  // wrote since (a bend built on it is the same however often it is built). A bone the
  // controller does not animate answers its current local rotation.
  Quaternion animatedLocalRotation(Bone bone) const;

  // ---- the passes, in frame order (the animation phase calls them; tests may too) ----
  void advance(float dt);
  void deliverRootMotion();
  void fireEvents();
  void runIK();
  // All four at once.
  void step(float dt);
  // Seconds this controller advances in the current frame of its world.
  float frameDelta() const;

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  struct ParamValue {
    float f = 0.0f;
    int i = 0;
    bool b = false;
    float velocity = 0.0f;  // damping state
  };
  struct Playing {
    int state = -1;
    float time = 0.0f, prevTime = 0.0f;  // normalised, not wrapped
    float length = 1.0f;                 // seconds of the motion at speed 1
    float speed = 1.0f;
    bool fresh = true;                   // its first window of events includes its start
    std::vector<float> weights;          // blend children
  };
  struct LayerRun {
    Playing current, next;
    bool inTransition = false;
    float transitionTime = 0.0f, transitionDuration = 0.0f;
    float weight = 1.0f;
  };
  struct Slot {
    Ref<Node> node;
    Transform* t = nullptr;
    int bone = -1;
    std::uint32_t layerMask = ~0u;
    Vector3 bindPos;
    Quaternion bindRot;
    Vector3 pos;
    Quaternion rot;
    Vector3 accPos;
    float accRot[4] = {0, 0, 0, 0};
    float wPos = 0.0f, wRot = 0.0f;
    bool onDemand = false;  // posed when settled, not at every update
    bool classified = false;  // answered during the current sorting
  };
  struct ClipBinding {
    ClipRef clip;
    std::vector<int> trackSlot;
    std::vector<int> curveParam;
    size_t lastKey = 0;  // where the clip was last sampled among its shared key times
  };
  // How the clips of a state reach the slots of one layer, for the slots of one kind (posed at
  // every update or on demand): a row for each slot, with the track of each of the state's
  // clips that moves it. Made when the state first plays after the bindings or the kinds of
  // the slots changed.
  struct StatePlan {
    std::uint32_t madeFor = 0;  // planVersion_ it was made for; 0: never
    bool usable = false;        // false: a clip moves a slot twice, summed one track at a time
    int clips = 0;
    std::vector<int> slots;
    std::vector<int> tracks;  // slots.size() rows of clips entries, -1 where a clip leaves the slot alone
  };
  // One clip of a state as it plays this update.
  struct PlanPart {
    const ClipBinding* binding;
    int index;  // among the state's clips
    float weight, time, fraction;
    size_t key;
    bool shared;
  };
  struct PendingEvent {
    ClipRef clip;
    int index;
  };
  // Until a pass sets them, goals and hints stand where the animation put the bones; that is
  // looked up only when asked, since most passes never ask.
  struct Goal {
    Vector3 position;
    Quaternion rotation;
    float positionWeight = 0.0f, rotationWeight = 0.0f;
    bool positionSet = false, rotationSet = false;
  };
  struct Hint {
    Vector3 position;
    float weight = 0.0f;
    bool positionSet = false;
  };

  void resetRuntime();
  const ClipRef& clipAt(int index) const;
  float motionLength(const StateDef& s, const Playing& p) const;
  // The same, read from the bindings: only once they are made for this update.
  float boundMotionLength(const StateDef& s, const Playing& p) const;
  bool boundMotionLoops(const StateDef& s) const;
  float stateSpeed(const StateDef& s) const;
  void resetGoals();
  bool ensureBound();
  void bind();
  // A parameter of the kind (bools and triggers answer each other's calls where anyBoolish),
  // or -1 after a warning. Inline: the character sets and reads some thirty parameters by
  // name every frame, nearly all found at once.
  int findParam(std::string_view name, ParamKind kind, bool anyBoolish) const {
    if (graph_) {
      const int i = graph_->paramIndex(name);
      if (i >= 0 && static_cast<size_t>(i) < params_.size()) {
        const ParamKind k = graph_->params()[static_cast<size_t>(i)].kind;
        if (k == kind || (anyBoolish && (k == ParamKind::Bool || k == ParamKind::Trigger))) return i;
      }
    }
    return missingParam(name, kind, anyBoolish);
  }
  // Says why a parameter was not found, once per name; -1.
  int missingParam(std::string_view name, ParamKind kind, bool anyBoolish) const;
  void warnOnce(std::string_view what) const;
  const StateDef& stateDef(int layer, int state) const { return graph_->layer(layer).states[static_cast<size_t>(state)]; }
  void enter(Playing& p, int layer, int state, float normalizedTime);
  void updateWeights(const StateDef& s, Playing& p);
  void stepPlaying(int layer, Playing& p, float dt);
  bool conditionsHold(const TransitionDef& t) const;
  void startTransition(int layer, int toState, float seconds, float offset);
  void checkTransitions(int layer);
  int resolveLayer(std::string_view state, int layer, int& stateIndex) const;
  bool motionLoops(const StateDef& s) const;
  void accumulate(int layer, const Playing& p, float weight);
  // Sums a clip's curves at time t with weight w into the parameters they play into (not
  // while posing on demand: curves are the update's).
  void addCurves(const ClipBinding& cb, float t, float w);
  // Blends the touched slots and curves of a layer summed by accumulate.
  void blendTouched(float layerWeight);
  // Poses a layer that plays one state (no fade) row by row from its plan; false when the
  // state's clips move a slot twice, which accumulate handles.
  bool posePlanned(int layer, const Playing& p, float layerWeight);
  const StatePlan& planFor(int layer, int state);
  void collectEvents(int layer, Playing& p);
  void addRootMotion(const Playing& p, float weight);
  // The blended pose of the slots posed at every update (and the curves), or of those posed
  // on demand.
  void evaluatePose(bool onDemand);
  // Which slots may wait to be posed until the scene is looked at.
  void classifySlots();
  // Sorts the slots at and below n; true when anything but looks sits there.
  bool markLooksOnly(const Node& n);
  // The slot that poses n, or -1.
  int slotOf(const Node* n) const;
  size_t slotHash(const Node* n) const;
  // The state changed: the slots posed on demand no longer match it.
  void poseChanged();
  // Poses the slots that wait (the animation service's settle calls it).
  void settlePose();
  StateInfo info(int layer, const Playing& p) const;
  void solveIK();

  GraphRef graph_;
  OverridesRef overrides_;
  std::vector<ParamValue> params_;
  std::vector<LayerRun> layers_;
  mutable std::vector<std::string> warned_;

  // Bindings of the clips to this object's nodes, rebuilt when the graph or the overrides change.
  bool bound_ = false;
  const AnimGraph* boundGraph_ = nullptr;
  std::uint32_t boundOverridesVersion_ = 0;
  std::vector<Slot> slots_;
  std::vector<int> boneSlot_;  // slot of each humanoid bone, -1 for bones the rig lacks
  std::vector<std::pair<const Node*, int>> slotTable_;  // slots by their node (slotOf)
  std::vector<ClipBinding> clips_;
  std::vector<float> curveAcc_, curveWeight_, curveValue_;
  std::vector<char> curveDriven_;
  std::vector<int> drivenParams_;  // the parameters a curve plays into
  std::vector<int> kindSlots_[2];  // the slots posed at every update, and those posed on demand
  std::vector<int> touched_, touchedCurves_;  // what the layer being blended reached
  std::vector<StatePlan> plans_;  // by (layerFirstPlan_[layer] + state) * 2 + posed on demand
  std::vector<int> layerFirstPlan_;
  std::uint32_t planVersion_ = 1;
  std::vector<int> planRow_;  // scratch of planFor: each slot's row
  std::vector<PlanPart> parts_;
  std::vector<char> wasOnDemand_;  // scratch of classifySlots
  bool onDemand_ = false;                      // which slots the pose being blended is for

  std::vector<PendingEvent> pending_;
  Vector3 rootLocalDelta_;
  float rootTurn_ = 0.0f;
  Vector3 deltaPosition_;
  Quaternion deltaRotation_;

  Goal goals_[kLimbCount];
  Hint hints_[kLimbCount];
  Vector3 lookAtPoint_;
  float lookAtWeight_ = 0.0f, lookAtBody_ = 0.0f, lookAtHead_ = 1.0f, lookAtEyes_ = 0.0f, lookAtClamp_ = 0.5f;
  std::vector<std::pair<int, Quaternion>> boneOverrides_;

  bool anyOnDemand_ = false;
  bool posePending_ = false;
  std::uint64_t classifiedAt_ = 0;  // the world's tree version the slots were sorted at

  Node* owner_ = nullptr;  // set once created; the node outlives the component
  bool registered_ = false;
  bool everEnabled_ = false;
  friend class Animation;
};

}  // namespace engine
