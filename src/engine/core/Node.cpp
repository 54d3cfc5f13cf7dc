/*
 * Implements the scene tree: object identity, transforms, activation, parenting and the components
 * of a node. World placement is cached per transform and worked out on demand from the parent, so
 * a change marks the subtree stale and the next read refreshes the ancestors first. setParent ties
 * the parts together: it moves the node between child or root lists, updates the cached root and
 * depth, can restore the world placement and then passes activation down. The World is told of
 * parent changes, activation changes and new components.
 */
#include "engine/core/Node.h"

#include <algorithm>
#include <atomic>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

// ---- Object ----
namespace {
int nextInstanceId() {
  static int next = 0;
  return ++next;
}
}  // namespace

// The handle is shared and may outlive the object; the destructor clears its pointer, so a holder
// can see that the object is gone.
Object::Object() : id_(nextInstanceId()), handle_(std::make_shared<ObjectHandle>()) { handle_->object = this; }
// A copy is a new object with its own id and handle; with a shared handle, either destructor would
// clear it for both.
Object::Object(const Object&) : Object() {}
Object::~Object() { handle_->object = nullptr; }

// ---- Transform ----
Transform* Transform::parent() const { return node_.parent_ ? &node_.parent_->transform_ : nullptr; }

void Transform::setParent(Transform* p, bool keepWorld) { node_.setParent(p ? &p->node_ : nullptr, keepWorld); }

int Transform::childCount() const { return static_cast<int>(node_.childList_.size()); }

Transform* Transform::child(int i) const {
  if (i < 0 || i >= childCount()) return nullptr;
  return &node_.childList_[i]->transform_;
}

// Names are matched level by level and the first match is final: if two children are called "A"
// and only the second has "B", "A/B" gives null. Empty parts are skipped, so "A//B" equals "A/B",
// and an empty path gives this transform.
Transform* Transform::find(std::string_view path) const {
  const Node* cur = &node_;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const Node* next = nullptr;
    for (Node* c : cur->childList_)
      if (c->name == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Transform*>(&cur->transform_);
}

int Transform::siblingIndex() const {
  const auto& list = node_.parent_ ? node_.parent_->childList_
                     : node_.rootKind_ == Node::kPersistentRoot ? node_.world_.persistentRoots()
                                                                 : node_.world_.sceneRoots();
  auto it = std::find(list.begin(), list.end(), &node_);
  return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

void Transform::setSiblingIndex(int index) {
  if (!node_.parent_) return;  // root order is creation order
  auto& list = node_.parent_->childList_;
  list.erase(std::find(list.begin(), list.end(), &node_));
  // Clamped after the removal. Of three children, moving the first to 5 leaves two, so it goes in
  // at 2, the end.
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, &node_);
}

void Transform::invalidateWorld() {
  worldStale_ = true;
  // A stale child can be skipped because its subtree is stale already: refreshing a node refreshes
  // its ancestors first, so nothing fresh sits below a stale node.
  for (Node* c : node_.childList_)
    if (!c->transform_.worldStale_) c->transform_.invalidateWorld();
}

// Down from the parent's world placement. Group nodes are mostly unturned and unscaled: turning
// by the identity or scaling by one changes nothing, so those steps are left out.
void Transform::refreshWorld() const {
  const Node* up = node_.parent_;
  if (!up) {
    worldPosition_ = localPosition_;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
    worldUnsheared_ = true;
    chainStamp_ = stamp_;
  } else {
    const Transform& pt = up->transform_;
    // The parent comes first, as the steps below read its world values; the recursion ends at a
    // fresh ancestor or the root.
    if (pt.worldStale_) pt.refreshWorld();
    worldRotation_ = pt.worldTurned_ ? pt.worldRotation_ * localRotation_ : localRotation_;
    worldScale_ = pt.worldScaled_ ? Vector3::scale(pt.worldScale_, localScale_) : localScale_;
    if (pt.worldUnsheared_) {
      // Scale, then turn, then shift. With parent scale 2, no turn and position (10, 0, 0), a
      // local (3, 0, 0) lands at (16, 0, 0).
      Vector3 p = localPosition_;
      if (pt.worldScaled_) p = Vector3::scale(pt.worldScale_, p);
      if (pt.worldTurned_) p = pt.worldRotation_ * p;
      worldPosition_ = p + pt.worldPosition_;
    } else {
      // Sheared above (a turned node under an unevenly scaled one): each level's matrix in turn.
      Vector3 p = localPosition_;
      for (const Node* n = up; n; n = n->parent_) {
        const Transform& t = n->transform_;
        p = t.localRotation_ * Vector3::scale(t.localScale_, p) + t.localPosition_;
      }
      worldPosition_ = p;
    }
    const Vector3& ps = pt.worldScale_;
    const bool evenAbove = ps.x == ps.y && ps.y == ps.z;
    // Shear begins when a turned node sits under uneven scale, such as (2, 1, 1), and is inherited
    // from there down. The flag set here is for the children; this node's own position above
    // depended on the parent's flag alone.
    worldUnsheared_ = pt.worldUnsheared_ && (evenAbove || localRotation_.isIdentity());
    chainStamp_ = std::max(stamp_, pt.chainStamp_);
  }
  worldTurned_ = !worldRotation_.isIdentity();
  worldScaled_ = worldScale_.x != 1.0f || worldScale_.y != 1.0f || worldScale_.z != 1.0f;
  worldStale_ = false;
}

void Transform::world(Vector3* position, Quaternion* rotation, Vector3* scale) const {
  if (worldStale_) refreshWorld();
  if (position) *position = worldPosition_;
  if (rotation) *rotation = worldRotation_;
  if (scale) *scale = worldScale_;
}

void Transform::setPosition(const Vector3& p) {
  Transform* par = parent();
  localPosition_ = par ? par->inverseTransformPoint(p) : p;
  touch();
}

void Transform::setRotation(const Quaternion& r) {
  Transform* par = parent();
  localRotation_ = (par ? Quaternion::inverse(par->rotation()) * r : r).normalized();
  touch();
}

void Transform::setPositionAndRotation(const Vector3& p, const Quaternion& r) {
  setPosition(p);
  setRotation(r);
}

void Transform::lookAt(const Vector3& target, const Vector3& worldUp) {
  Vector3 d = target - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation stays.
  if (d.sqrMagnitude() < 1e-12f) return;
  setRotation(Quaternion::lookRotation(d, worldUp));
}

void Transform::translate(const Vector3& d, Space space) {
  // Self turns the offset by the world rotation but does not scale it, so a step keeps its length
  // under a scaled parent.
  if (space == Space::Self)
    setPosition(position() + rotation() * d);
  else
    setPosition(position() + d);
}

void Transform::rotate(const Vector3& e, Space space) {
  Quaternion q = Quaternion::euler(e);
  if (space == Space::Self) {
    // Multiplying on the right turns about the node's own axes, so the parent is not needed; the
    // world case multiplies on the left.
    localRotation_ = (localRotation_ * q).normalized();
    touch();
  } else
    setRotation(q * rotation());
}

void Transform::rotate(const Vector3& axis, float degrees, Space space) {
  if (space == Space::Self) {
    localRotation_ = (localRotation_ * Quaternion::angleAxis(degrees, axis)).normalized();
    touch();
  } else
    setRotation(Quaternion::angleAxis(degrees, axis) * rotation());
}

void Transform::rotateAround(const Vector3& point, const Vector3& axis, float degrees) {
  Quaternion q = Quaternion::angleAxis(degrees, axis);
  setPosition(point + q * (position() - point));
  setRotation(q * rotation());
}

static Vector3 safeDivide(const Vector3& v, const Vector3& s) {
  // A zero scale cannot be undone, so that axis gives 0 in place of infinity or NaN: (6, 4, 2) by
  // (2, 0, 1) is (3, 0, 2).
  auto d = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
  return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}

Vector3 Transform::transformPoint(const Vector3& p) const {
  if (worldStale_) refreshWorld();
  Vector3 v = worldScaled_ ? Vector3::scale(worldScale_, p) : p;
  if (worldTurned_) v = worldRotation_ * v;
  return v + worldPosition_;
}
Vector3 Transform::inverseTransformPoint(const Vector3& p) const {
  if (worldStale_) refreshWorld();
  // Unturned and unscaled (a group node): only the shift.
  Vector3 v = p - worldPosition_;
  if (worldTurned_) v = Quaternion::inverse(worldRotation_) * v;
  return worldScaled_ ? safeDivide(v, worldScale_) : v;
}
Vector3 Transform::transformVector(const Vector3& v) const {
  if (worldStale_) refreshWorld();
  return worldRotation_ * Vector3::scale(worldScale_, v);
}
Vector3 Transform::inverseTransformVector(const Vector3& v) const {
  if (worldStale_) refreshWorld();
  return safeDivide(Quaternion::inverse(worldRotation_) * v, worldScale_);
}
Matrix4x4 Transform::localToWorldMatrix() const {
  Vector3 at, s;
  Quaternion r;
  world(&at, &r, &s);
  return Matrix4x4::trs(at, r, s);
}

const TypeInfo& Transform::staticType() {
  static const TypeInfo& t = describeByHand<Transform>("Transform", TypeKind::Other, false, [](Describer<Transform>& d) {
    d.property("position", &Transform::position, &Transform::setPosition);
    d.property("rotation", &Transform::rotation, &Transform::setRotation);
    d.property("eulerAngles", &Transform::eulerAngles, &Transform::setEulerAngles);
    d.property("localPosition", &Transform::localPosition, &Transform::setLocalPosition);
    d.property("localRotation", &Transform::localRotation, &Transform::setLocalRotation);
    d.property("localEulerAngles", &Transform::localEulerAngles, &Transform::setLocalEulerAngles);
    d.property("localScale", &Transform::localScale, &Transform::setLocalScale);
    d.property("lossyScale", &Transform::lossyScale);
    d.property("forward", &Transform::forward);
  });
  return t;
}

const TypeInfo& Node::staticType() {
  static const TypeInfo& t = describeByHand<Node>("Node", TypeKind::Other, false, [](Describer<Node>& d) {
    d.field("name", &Node::name);
    d.property<std::string>(
        "tag", +[](const Node& n) { return n.tag(); },
        +[](Node& n, const std::string& tag) {
          // Checked here as well because setTag reports an unknown tag only in the log; the false
          // tells the setter's caller.
          if (!tags::isKnown(tag)) return false;
          n.setTag(tag);
          return true;
        });
    d.property<int>(
        "layer", +[](const Node& n) { return n.layer; },
        +[](Node& n, const int& layer) {
          if (layer < 0 || layer >= layers::kCount) return false;
          n.layer = layer;
          return true;
        });
    d.property("activeSelf", &Node::activeSelf, &Node::setActive);
    d.property("activeInHierarchy", &Node::activeInHierarchy);
    d.property("hiddenInHierarchy", &Node::hiddenInHierarchy, &Node::setHiddenInHierarchy);
  });
  return t;
}

// ---- Node ----
Node::Node(World& world, std::string n) : name(std::move(n)), world_(world), transform_(*this) {}
Node::~Node() = default;

void Node::setTag(std::string_view t) {
  if (!tags::isKnown(t)) {
    Log::error("Tag: " + std::string(t) + " is not defined.");
    return;
  }
  tag_ = std::string(t);
}

bool Node::survivesLoads() const { return treeRoot_->rootKind_ == kPersistentRoot; }

bool Node::isTemplate() const { return treeRoot_->rootKind_ == kTemplateRoot; }

void Node::takePlaceInTree() {
  // A child reads its parent's fresh values, so the node is updated before its children.
  treeRoot_ = parent_ ? parent_->treeRoot_ : this;
  depth_ = parent_ ? parent_->depth_ + 1 : 0;
  for (Node* c : childList_) c->takePlaceInTree();
}

void Node::setActive(bool active) {
  if (activeSelf_ == active || destroyed_) return;
  activeSelf_ = active;
  updateActiveInHierarchy();
}

void Node::updateActiveInHierarchy() {
  bool parentActive = parent_ ? parent_->activeInHierarchy_ : rootKind_ != kTemplateRoot;
  bool now = activeSelf_ && parentActive && !destroyed_;
  // Children depend on this node only through activeInHierarchy_, so when it does not change the
  // subtree needs no visit.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  world_.onNodeActivationChanged(*this, now);
  // By index with the size read each turn, so a child list that changes during these calls leaves
  // no dangling iterator.
  for (size_t i = 0; i < childList_.size(); ++i) childList_[i]->updateActiveInHierarchy();
}

void Node::setParent(Node* p, bool keepWorld) {
  if (p == parent_) return;
  world_.treeChanged();
  for (Node* q = p; q; q = q->parent_)
    if (q == this) {
      Log::error("Cannot make " + name + " a child of its own descendant.");
      return;
    }
  Vector3 wp, ws;
  Quaternion wr;
  // Read while the old parent is still in place; after the move these values would be lost.
  transform_.world(&wp, &wr, &ws);
  if (parent_) {
    auto& l = parent_->childList_;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
  } else {
    world_.removeFromRoots(*this);
  }
  parent_ = p;
  takePlaceInTree();
  transform_.touch();
  if (p)
    p->childList_.push_back(this);
  else
    world_.addRoot(*this, kSceneRoot);
  if (keepWorld) {
    // The setters convert through the new parent, so parent_ has to be set by now. A world scale
    // of 2 under a parent of 4 becomes a local 0.5.
    transform_.setPosition(wp);
    transform_.setRotation(wr);
    Vector3 ps = p ? p->transform_.lossyScale() : Vector3::one();
    transform_.localScale_ = safeDivide(ws, ps);
    transform_.touch();
  }
  // Comes last, so the World hears of an activation change when links, lists and placement are
  // settled.
  updateActiveInHierarchy();
}

std::string Node::path() const {
  std::string p = name;
  for (const Node* n = parent_; n; n = n->parent_) p = n->name + "/" + p;
  return p;
}

void Node::attach(std::unique_ptr<Component> c) {
  world_.treeChanged();
  Component* raw = c.get();
  // Owner and list entry are set before the World hears of the component, which can then find its
  // node.
  raw->node_ = this;
  components_.push_back(std::move(c));
  world_.registerComponent(raw);
}

bool Node::isRemoved(const Component* c) const { return c->removed_; }

Component* Node::addByTypeName(std::string_view typeName) {
  const TypeInfo* t = TypeInfo::find(typeName);
  if (!t || !t->create) return nullptr;
  std::unique_ptr<Component> c(t->create());
  Component* raw = c.get();
  attach(std::move(c));
  return raw;
}

Component* Node::getByTypeName(std::string_view typeName) const {
  const TypeInfo* want = TypeInfo::find(typeName);
  if (!want) return nullptr;
  // Goes in order of attachment; a derived type counts as a match, and components marked removed
  // are passed over.
  for (auto& c : components_)
    if (!c->removed_ && c->typeInfo().isA(*want)) return c.get();
  return nullptr;
}

}  // namespace engine
