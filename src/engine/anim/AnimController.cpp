/*
 * Keeps the running values of an animation graph on one object and ties the graph's clips to the
 * nodes they move. Assigning a graph refills the parameters and layers from its defaults and marks
 * the bindings stale; ensureBound later has bind make one slot for each moved node and map clip
 * tracks and curves to slots and parameters. classifySlots then splits the slots into those posed
 * at every update and those that may wait. For the waiting ones, poseChanged queues the controller
 * once with the Animation service, and settlePose blends them when called back. owner_ must be set
 * by onCreate before anything binds or queues.
 */
#include "engine/anim/AnimController.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animation.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"

namespace engine {

// The copy constructor lists these same five fields by hand, so a field added here has to be added
// there too, or copies lose it.
BR_DESCRIBE(AnimController) {
  d.field("speed", &AnimController::speed);
  d.field("applyRootMotion", &AnimController::applyRootMotion);
  d.field("poseOnDemand", &AnimController::poseOnDemand);
  d.field("updateMode", &AnimController::updateMode);
  d.field("rig", &AnimController::rig);
}

namespace {
// The first node of that name anywhere below root (a rig mapped by bone names).
Node* findBelow(const Node& root, std::string_view name) {
  // Depth first: a child's whole subtree is searched before its next sibling. With children A and
  // B, a match deep under A wins over B itself.
  for (Node* ch : root.children()) {
    if (ch->name == name) return ch;
    if (Node* n = findBelow(*ch, name)) return n;
  }
  return nullptr;
}
}  // namespace

// ---- StateInfo ----
bool StateInfo::isName(std::string_view n) const {
  // An invalid info has hashes of 0, which must not be compared as if they named a state.
  if (!valid) return false;
  std::uint32_t h = AnimGraph::hash(n);
  return h == nameHash || h == fullPathHash;
}
bool StateInfo::isTag(std::string_view t) const { return valid && AnimGraph::hash(t) == tagHash; }

// ---- life ----
AnimController::AnimController(const AnimController& o)
    : Component(o),
      speed(o.speed),
      poseOnDemand(o.poseOnDemand),
      applyRootMotion(o.applyRootMotion),
      updateMode(o.updateMode),
      rig(o.rig),
      graph_(o.graph_),
      overrides_(o.overrides_) {
  // A copy starts from the defaults and binds to its own nodes on its first update.
  resetRuntime();
}

AnimController::~AnimController() {
  // Goes through owner_ and findService, as the controller may never have been created and the
  // service may already be gone. After onDestroy the flag is clear and nothing is left to forget.
  if (posePending_ && owner_)
    if (Animation* a = owner_->world().findService<Animation>()) a->forget(this);
}

void AnimController::onCreate() { owner_ = &node(); }

void AnimController::onEnable() {
  // On the first enabling nothing is reset, so parameters and states set between assigning the
  // graph and enabling are kept.
  world().service<Animation>().add(this);
  registered_ = true;
  // Coming back (a pooled enemy reactivated) starts over from the default states and values.
  if (everEnabled_) resetRuntime();
  everEnabled_ = true;
}

void AnimController::onDisable() {
  // onDestroy calls this again after an ordinary disable; the flag keeps the second call from
  // removing the controller twice.
  if (registered_) world().service<Animation>().remove(this);
  registered_ = false;
}

void AnimController::onDestroy() {
  onDisable();
  if (posePending_) {
    posePending_ = false;
    if (Animation* a = world().findService<Animation>()) a->forget(this);
  }
}

void AnimController::setGraph(GraphRef graph) {
  graph_ = std::move(graph);
  // clipAt prefers an override table to the graph, so an old table must go or its clips would play
  // in the new graph.
  overrides_.reset();
  bound_ = false;
  resetRuntime();
}

void AnimController::setGraph(OverridesRef overrides) {
  overrides_ = std::move(overrides);
  // Read from the member, since the argument has just been moved from. A null table leaves the
  // controller without a graph.
  graph_ = overrides_ ? overrides_->base() : nullptr;
  bound_ = false;
  resetRuntime();
}

void AnimController::rebind() {
  // The next bind looks the nodes up afresh, but nodes that already had a slot keep their recorded
  // rest pose.
  bound_ = false;
  resetRuntime();
}

const ClipRef& AnimController::clipAt(int i) const {
  return overrides_ ? overrides_->resolve(i) : graph_->clips()[static_cast<size_t>(i)];
}

void AnimController::resetRuntime() {
  // Only the playing state is reset here; slots and clip bindings stay, and callers that change
  // the graph clear bound_ themselves. Without a graph, params_ and layers_ end up empty, which
  // the layer methods rely on.
  poseChanged();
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
    // The base layer gets full weight whatever the graph says. A layer without states is never
    // entered and keeps state -1.
    lr.weight = l == 0 ? 1.0f : ld.weight;
    if (!ld.states.empty()) enter(lr.current, l, ld.defaultState, 0.0f);
  }
}

// ---- binding ----
bool AnimController::ensureBound() {
  if (!graph_ || !owner_) return false;
  // A changed override version rebinds without resetRuntime, so the states and parameters carry on
  // with the exchanged clips.
  if (!bound_ || boundGraph_ != graph_.get() || (overrides_ && overrides_->version() != boundOverridesVersion_)) bind();
  return true;
}

void AnimController::bind() {
  // The old slots are kept until the end of the bind, because slotFor takes rest poses from them.
  std::vector<Slot> old = std::move(slots_);
  slots_.clear();
  Node* self = &node();
  // Gives each node a single slot, however many tracks and bones lead to it. Asking again with
  // bone -1 leaves the bone already noted; asking with another bone replaces it.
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
  // The object's own node gets no slot, here or for the tracks below, so a clip never poses the
  // object itself.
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
      int bone = tracks[k].humanBone;
      // A bone of the rig already has its slot.
      if (bone >= 0 && boneSlot_[static_cast<size_t>(bone)] >= 0) {
        cb.trackSlot[k] = boneSlot_[static_cast<size_t>(bone)];
        continue;
      }
      // A rig bone gets this far in two cases: its entry is empty, and the name is searched for
      // below the object, or the entry is the object itself, and the track stays at -1.
      Node* n = bone >= 0 && static_cast<size_t>(bone) < rig.size() ? rig[static_cast<size_t>(bone)].get() : nullptr;
      if (!n) n = findBelow(*self, tracks[k].bone);
      if (n && n != self) cb.trackSlot[k] = slotFor(n, -1);
    }
    const auto& curves = cb.clip->curves();
    cb.curveParam.assign(curves.size(), -1);
    for (size_t k = 0; k < curves.size(); ++k) {
      int p = graph_->paramIndex(curves[k].name);
      // Only float parameters can be driven; a curve named like a parameter of another kind stays
      // unmapped.
      if (p >= 0 && params[static_cast<size_t>(p)].kind == ParamKind::Float) cb.curveParam[k] = p;
    }
  }

  // Plans are made again as the states play.
  if (++planVersion_ == 0) ++planVersion_;
  // Each state has two plans, one for each kind of slot. With layers of 3 and 2 states, the first
  // plans are 0 and 3 and there are 10 plans; state 1 of layer 1, posed on demand, has plan (3 +
  // 1) * 2 + 1 = 9.
  layerFirstPlan_.clear();
  size_t statesSoFar = 0;
  for (int l = 0; l < graph_->layerCount(); ++l) {
    layerFirstPlan_.push_back(static_cast<int>(statesSoFar));
    statesSoFar += graph_->layer(l).states.size();
  }
  plans_.clear();
  plans_.resize(statesSoFar * 2);

  // Marking first and listing afterwards puts a parameter into drivenParams_ once, even when
  // several clips have a curve for it.
  curveDriven_.assign(params.size(), 0);
  for (const ClipBinding& cb : clips_)
    for (int p : cb.curveParam)
      if (p >= 0) curveDriven_[static_cast<size_t>(p)] = 1;
  drivenParams_.clear();
  for (size_t p = 0; p < params.size(); ++p)
    if (curveDriven_[p]) drivenParams_.push_back(static_cast<int>(p));
  curveAcc_.assign(params.size(), 0.0f);
  curveWeight_.assign(params.size(), 0.0f);
  curveValue_.assign(params.size(), 0.0f);

  // Layer masks: a slot belongs to a masked layer when it or a node above it is named in the
  // mask, by its own name or by the bone it is in the rig.
  std::vector<const Node*> maskBones;
  for (Slot& s : slots_) s.layerMask = 0;
  // layerMask has one bit a layer, and a shift by 32 or more is undefined, so the loop stops at 32
  // layers.
  for (int l = 0; l < graph_->layerCount() && l < 32; ++l) {
    const auto& mask = graph_->layer(l).mask;
    if (mask.empty()) {
      for (Slot& s : slots_) s.layerMask |= 1u << l;
      continue;
    }
    maskBones.clear();
    // A node the rig holds under two bones goes by the first.
    for (const std::string& m : mask)
      if (auto b = boneFromName(m); b && static_cast<size_t>(*b) < rig.size())
        if (const Node* n = rig[static_cast<size_t>(*b)].get()) {
          // Finds the lowest bone index holding this node. If bones 3 and 7 share it, a mask
          // naming bone 3 selects it through the rig and one naming bone 7 does not. The search
          // ends at the latest at the bone itself.
          size_t first = 0;
          while (rig[first].get() != n) ++first;
          if (first == static_cast<size_t>(*b)) maskBones.push_back(n);
        }
    for (Slot& s : slots_) {
      bool in = false;
      // Climbs from the slot's node to just below the object, so a mask of "Spine" also takes in a
      // hand beneath it. A node from elsewhere ends the climb at its topmost parent.
      for (const Node* n = s.node.get(); !in && n && n != self; n = n->parent()) {
        in = std::find(maskBones.begin(), maskBones.end(), n) != maskBones.end();
        for (size_t k = 0; !in && k < mask.size(); ++k) in = mask[k] == n->name;
      }
      if (in) s.layerMask |= 1u << l;
    }
  }
  for (Slot& s : slots_) {
    s.pos = s.bindPos;
    s.rot = s.bindRot;
  }
  // An open table of the slots by node, at most half full.
  size_t size = 8;
  while (size < 2 * slots_.size()) size *= 2;
  // The size must be a power of two, as the hash is cut down with a bit mask, and the empty
  // entries are what end a probe in slotOf. Five slots give a table of 16.
  slotTable_.assign(size, {nullptr, -1});
  for (size_t i = 0; i < slots_.size(); ++i) {
    const Node* n = slots_[i].node.get();
    size_t at = slotHash(n);
    while (slotTable_[at].first) at = (at + 1) & (size - 1);
    slotTable_[at] = {n, static_cast<int>(i)};
  }
  // Needs the finished table, since markLooksOnly finds its slots through slotOf.
  classifySlots();

  bound_ = true;
  boundGraph_ = graph_.get();
  boundOverridesVersion_ = overrides_ ? overrides_->version() : 0;
}

// ---- parameters ----
void AnimController::warnOnce(std::string_view what) const {
  // The whole text is the key, so a parameter that is missing and later found to be of the wrong
  // kind logs once for each.
  for (const auto& w : warned_)
    if (w == what) return;
  warned_.emplace_back(what);
  Log::warning("Animation controller on " + (owner_ ? owner_->name : std::string("a new object")) + ": " + std::string(what));
}

int AnimController::missingParam(std::string_view n, ParamKind, bool) const {
  // Repeats the lookup of findParam only to choose the wording. An index beyond params_ counts as
  // missing too.
  int i = graph_ ? graph_->paramIndex(n) : -1;
  if (i < 0 || static_cast<size_t>(i) >= params_.size())
    warnOnce("parameter '" + std::string(n) + "' does not exist.");
  else
    warnOnce("parameter '" + std::string(n) + "' is of another kind.");
  return -1;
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
  // A value set outright drops the damping speed, so a later damped call starts from rest.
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
  // The velocity is carried in the parameter from call to call, so each call moves the value one
  // step of deltaTime towards v.
  p.f = mathf::smoothDamp(p.f, v, p.velocity, dampTime, deltaTime);
}

float AnimController::getFloat(std::string_view n) const {
  int i = findParam(n, ParamKind::Float, false);
  // An unknown name or another kind reads as 0 after the warning; getInt and getBool answer 0 and
  // false likewise.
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
  // The true lets bools and triggers share these calls: setBool on a trigger raises or clears it,
  // and resetTrigger on a bool makes it false.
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
std::string_view AnimController::layerName(int l) const {
  // graph_ needs no check of its own, since layers_ has entries only while a graph is set.
  return l >= 0 && l < layerCount() ? std::string_view(graph_->layer(l).name) : std::string_view{};
}
int AnimController::layerIndex(std::string_view n) const { return graph_ ? graph_->layerIndex(n) : -1; }
float AnimController::layerWeight(int l) const {
  return l >= 0 && l < layerCount() ? layers_[static_cast<size_t>(l)].weight : 0.0f;
}
void AnimController::setLayerWeight(int l, float w) {
  if (l <= 0 || l >= layerCount()) {
    // Layer 0 is ignored silently because its weight is fixed; any other index out of range warns.
    if (l != 0) warnOnce("layer " + std::to_string(l) + " does not exist.");
    return;
  }
  layers_[static_cast<size_t>(l)].weight = mathf::clamp01(w);
  poseChanged();
}

// ---- poses on demand ----
namespace {
// Whether anything but looks sits on the node itself.
bool carriesMoreThanLooksItself(const Node& n) {
  // A component already marked as removed no longer counts.
  for (const auto& c : n.components())
    if (!componentAs<MeshRenderer>(c.get()) && !n.isRemoved(c.get())) return true;
  return false;
}

// Whether anything but looks sits on the node or below it.
bool carriesMoreThanLooks(const Node& n) {
  if (carriesMoreThanLooksItself(n)) return true;
  for (const Node* ch : n.children())
    if (carriesMoreThanLooks(*ch)) return true;
  return false;
}
}  // namespace

bool AnimController::markLooksOnly(const Node& n) {
  // Every node below is visited (the answer of each slot needs its whole subtree), once.
  bool carries = carriesMoreThanLooksItself(n);
  // The recursive call must stand left of the ||. The other way round, once carries is true the
  // remaining subtrees would be skipped and their slots left unclassified.
  for (const Node* ch : n.children()) carries = markLooksOnly(*ch) || carries;
  if (int si = slotOf(&n); si >= 0) {
    Slot& s = slots_[static_cast<size_t>(si)];
    s.onDemand = !carries;
    s.classified = true;
  }
  return carries;
}

size_t AnimController::slotHash(const Node* n) const {
  // Node addresses are aligned, so their low bits hardly differ. The multiplication spreads the
  // differences upwards, and the index is taken from bit 40 on. The table must not be empty.
  auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(n)) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h >> 40) & (slotTable_.size() - 1);
}

int AnimController::slotOf(const Node* n) const {
  if (slotTable_.empty()) return -1;
  for (size_t at = slotHash(n);; at = (at + 1) & (slotTable_.size() - 1)) {
    const auto& [node, slot] = slotTable_[at];
    // The table holds plain pointers, so the slot's own reference has to confirm the node; a stale
    // entry answers -1. n must not be null, as it would match an empty entry.
    if (node == n) return slots_[static_cast<size_t>(slot)].node.get() == n ? slot : -1;
    if (!node) return -1;
  }
}

void AnimController::classifySlots() {
  classifiedAt_ = owner_ ? owner_->world().treeVersion() : 0;
  // A humanoid rig and the IK pass work on the pose; so does whatever sits on the bones.
  bool allowed = poseOnDemand && !isHuman();
  for (int l = 0; allowed && graph_ && l < graph_->layerCount(); ++l)
    if (graph_->layer(l).ikPass) allowed = false;
  // Every change of the tree settles the world first, so a slot that starts to be posed at
  // every update holds the pose the window shows until the update poses it.
  wasOnDemand_.resize(slots_.size());
  for (size_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    wasOnDemand_[i] = s.onDemand;
    s.onDemand = false;
    // Slots marked here are settled as posed at every update: all of them when waiting is not
    // allowed, otherwise those whose node is gone.
    s.classified = !allowed || !s.node.get();
  }
  // One walk below the object answers for every bone under it; a rig may name a node from
  // elsewhere, which is asked on its own.
  if (allowed && owner_)
    for (const Node* ch : owner_->children()) markLooksOnly(*ch);
  anyOnDemand_ = false;
  bool changed = false;
  for (size_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    // Still unanswered after the walk means the node lies outside the object's tree, so its own
    // subtree is searched.
    if (!s.classified) s.onDemand = !carriesMoreThanLooks(*s.node);
    anyOnDemand_ = anyOnDemand_ || s.onDemand;
    changed = changed || s.onDemand != static_cast<bool>(wasOnDemand_[i]);
  }
  // The plans sort the slots by kind.
  if (changed && ++planVersion_ == 0) ++planVersion_;
  kindSlots_[0].clear();
  kindSlots_[1].clear();
  for (size_t i = 0; i < slots_.size(); ++i) kindSlots_[slots_[i].onDemand ? 1 : 0].push_back(static_cast<int>(i));
  // Comes after anyOnDemand_ is known, since poseChanged does nothing while no slot waits.
  poseChanged();
}

void AnimController::poseChanged() {
  // posePending_ keeps the controller from queueing more than once between two settles, however
  // many changes come in.
  if (!anyOnDemand_ || posePending_ || !owner_) return;
  posePending_ = true;
  owner_->world().service<Animation>().waitForSettle(this);
}

void AnimController::settlePose() {
  if (!posePending_) return;
  // Cleared even if nothing is posed below, so that the next change can queue again. With stale
  // bindings the pose is skipped; the next bind queues it anew through classifySlots.
  posePending_ = false;
  if (graph_ && bound_ && boundGraph_ == graph_.get() && !layers_.empty()) evaluatePose(true);
}


// ---- rig ----
void AnimController::setBone(Bone b, Node* n) {
  if (rig.size() < static_cast<size_t>(kBoneCount)) rig.resize(static_cast<size_t>(kBoneCount));
  rig[static_cast<size_t>(b)] = n;
  // The new bone takes effect at the next ensureBound, and the states play on, unlike with rebind.
  bound_ = false;
}

void AnimController::mapRigByName() {
  // Replaces the whole rig, bones given by setBone included; a bone with no node of its name
  // becomes empty.
  rig.assign(static_cast<size_t>(kBoneCount), nullptr);
  for (int b = 0; b < kBoneCount; ++b) rig[static_cast<size_t>(b)] = findBelow(node(), boneName(static_cast<Bone>(b)));
  bound_ = false;
}

// The hips alone decide: a rig filled in everywhere else still counts as not human.
bool AnimController::isHuman() const { return boneTransform(Bone::Hips) != nullptr; }

Transform* AnimController::boneTransform(Bone b) const {
  size_t i = static_cast<size_t>(b);
  if (i >= rig.size()) return nullptr;
  Node* n = rig[i].get();
  return n ? &n->transform() : nullptr;
}

Vector3 AnimController::rootPosition() const { return transform().position() + deltaPosition_; }
// The delta stands on the left, so it turns the object about world axes after its own rotation;
// normalizing removes the rounding drift of the product.
Quaternion AnimController::rootRotation() const { return (deltaRotation_ * transform().rotation()).normalized(); }
Vector3 AnimController::bodyPosition() const {
  Transform* h = boneTransform(Bone::Hips);
  return h ? h->position() : transform().position();
}

}  // namespace engine
