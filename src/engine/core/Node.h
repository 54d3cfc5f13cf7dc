#pragma once
// A scene node: name, tag, layer, activation, a place in the tree, a transform and components.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {

class Component;
class Node;
class World;
struct TypeInfo;

enum class Space { Self, World };

// Position, rotation and scale of a node relative to its parent, with world-space views.
// A component as T, or nullptr. A class that describes itself (BR_COMPONENT in its own body)
// is recognised by its description, which names its base like the class does (a test holds every
// description to the classes' own casts); a plain dynamic_cast costs far more, and the frame asks
// nodes for their components all the time.
template <class T>
concept SelfDescribed = requires { &T::typeInfo; T::staticType(); } &&
                        std::is_same_v<decltype(&T::typeInfo), const TypeInfo& (T::*)() const>;
template <class T, class C>
T* componentAs(C* c) {
  if constexpr (SelfDescribed<T>)
    return c->typeInfo().isA(T::staticType()) ? static_cast<T*>(c) : nullptr;
  else
    return dynamic_cast<T*>(c);
}

class Transform {
 public:
  explicit Transform(Node& node) : node_(node) {}
  // Position, rotation and scale as the console reads and writes them.
  static const TypeInfo& staticType();
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  Node& node() const { return node_; }
  Transform* parent() const;
  void setParent(Transform* parent, bool keepWorldPosition = true);
  Transform* root() const;
  int childCount() const;
  Transform* child(int index) const;
  // Child by slash-separated path of names ("Hips/Spine"); nullptr when missing.
  Transform* find(std::string_view path) const;
  bool isChildOf(const Transform& other) const;
  int siblingIndex() const;
  void setSiblingIndex(int index);

  const Vector3& localPosition() const { return localPosition_; }
  const Quaternion& localRotation() const { return localRotation_; }
  const Vector3& localScale() const { return localScale_; }
  void setLocalPosition(const Vector3& p) {
    localPosition_ = p;
    touch();
  }
  void setLocalRotation(const Quaternion& r) {
    localRotation_ = r.normalized();
    touch();
  }
  void setLocalScale(const Vector3& s) {
    localScale_ = s;
    touch();
  }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalEulerAngles(const Vector3& e) {
    localRotation_ = Quaternion::euler(e);
    touch();
  }

  Vector3 position() const;
  void setPosition(const Vector3& p);
  Quaternion rotation() const;
  void setRotation(const Quaternion& r);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(const Vector3& e) { setRotation(Quaternion::euler(e)); }
  Vector3 lossyScale() const;
  // The world position and rotation together.
  void worldPose(Vector3& position, Quaternion& rotation) const;
  void setPositionAndRotation(const Vector3& p, const Quaternion& r);

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  void setForward(const Vector3& f) { setRotation(Quaternion::lookRotation(f)); }

  void lookAt(const Vector3& target, const Vector3& worldUp = Vector3::up());
  void lookAt(const Transform& target, const Vector3& worldUp = Vector3::up()) { lookAt(target.position(), worldUp); }
  void translate(const Vector3& d, Space space = Space::Self);
  void rotate(const Vector3& eulerDegrees, Space space = Space::Self);
  void rotate(const Vector3& axis, float degrees, Space space = Space::Self);
  void rotateAround(const Vector3& point, const Vector3& axis, float degrees);

  Vector3 transformPoint(const Vector3& p) const;
  Vector3 inverseTransformPoint(const Vector3& p) const;
  Vector3 transformDirection(const Vector3& d) const { return rotation() * d; }
  Vector3 inverseTransformDirection(const Vector3& d) const { return Quaternion::inverse(rotation()) * d; }
  Vector3 transformVector(const Vector3& v) const;
  Vector3 inverseTransformVector(const Vector3& v) const;
  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

  // Every change of a local placement or of a parent is stamped from one running count, so
  // whoever keeps the count can tell whether a world placement may have changed since (the
  // physics sync: most bones stand still most steps). Nodes are only moved and read on the main
  // thread (the world placements below are a cache filled on reading).
  static std::uint64_t changeCount() { return changes_; }
  // This node or one above it was moved, turned, scaled or re-parented after the count was read.
  bool changedSince(std::uint64_t count) const;

 private:
  friend class Node;
  friend class World;
  void world(Vector3* position, Quaternion* rotation, Vector3* scale) const;
  // Every change of a local placement or a parent goes through here: it stamps the change and
  // marks this world placement and every one below it as stale. A stale node's children are
  // stale already (a placement is only refreshed after its parent's), so marking stops there:
  // a chain of bones moved each frame costs one visit per bone, not one per bone and level.
  void touch();
  void invalidateWorld();
  // Recomputes the world placement from the parent's (refreshed first when stale).
  void refreshWorld() const;
  inline static std::uint64_t changes_ = 1;
  Node& node_;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_{1, 1, 1};
  std::uint64_t stamp_ = ++changes_;
  // The cache of world placements; valid while !worldStale_.
  mutable Vector3 worldPosition_;
  mutable Quaternion worldRotation_;
  mutable Vector3 worldScale_{1, 1, 1};
  // The latest stamp from this node up to its root.
  mutable std::uint64_t chainStamp_ = 0;
  mutable bool worldStale_ = true;
  mutable bool worldTurned_ = false;  // worldRotation_ is not the identity
  mutable bool worldScaled_ = false;  // worldScale_ is not (1, 1, 1)
  // The world matrix is worldRotation_ times the scale worldScale_, with no shear: true unless a
  // turned node sits under an unevenly scaled one. Children place through the cache only then.
  mutable bool worldUnsheared_ = true;
};

class Node : public Object {
 public:
  static constexpr int kSceneRoot = 0, kPersistentRoot = 1, kTemplateRoot = 2;

  // Nodes are made by the world (World::createNode) so that they always belong to one.
  Node(World& world, std::string name);
  ~Node() override;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Name, tag, layer and activation as the console reads and writes them.
  static const TypeInfo& staticType();

  World& world() const { return world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  std::string name;
  const std::string& tag() const { return tag_; }
  // Tags must be in the tag table; an unknown tag is logged and ignored.
  void setTag(std::string_view tag);
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  int layer = 0;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);
  // Kept when a new scene loads (a root of its own).
  bool survivesLoads() const;
  bool isTemplate() const;
  bool isDestroyed() const { return destroyed_; }
  // Left out of object listings (the console's tree) unless they are asked for; copies keep it.
  bool hiddenInHierarchy() const { return hidden_; }
  void setHiddenInHierarchy(bool hidden) { hidden_ = hidden; }

  Node* parent() const { return parent_; }
  const std::vector<Node*>& children() const { return childList_; }
  void setParent(Node* parent, bool keepWorldPosition = true);
  // "Root/Child/Grandchild"
  std::string path() const;

  // Components
  template <class T, class... Args>
  T* add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    attach(std::move(c));
    return raw;
  }
  // Adds a component by its described type name; nullptr when the name is unknown.
  Component* addByTypeName(std::string_view typeName);
  template <class T>
  T* get() const {
    for (auto& c : components_)
      if (auto* t = componentAs<T>(c.get()); t && !isRemoved(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getAll() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = componentAs<T>(c.get()); t && !isRemoved(c.get())) out.push_back(t);
    return out;
  }
  template <class T>
  T* getInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = get<T>()) return t;
    for (Node* ch : childList_)
      if (auto* t = ch->getInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getAllInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* getInParent() const {
    for (const Node* n = this; n; n = n->parent_)
      if (auto* t = n->get<T>()) return t;
    return nullptr;
  }
  Component* getByTypeName(std::string_view typeName) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Internal to the engine.
  void attach(std::unique_ptr<Component> c);
  bool isRemoved(const Component* c) const;

 private:
  friend class World;
  friend class Transform;
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = componentAs<T>(c.get()); t && !isRemoved(c.get())) out.push_back(t);
    for (Node* ch : childList_) ch->collectInChildren<T>(out, includeInactive);
  }
  void updateActiveInHierarchy();
  // Takes the depth and the root of the tree it now hangs in from its parent, and passes them down.
  void takePlaceInTree();

  World& world_;
  Transform transform_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyed_ = false;
  bool hidden_ = false;
  int rootKind_ = 0;  // for roots: kSceneRoot, kPersistentRoot or kTemplateRoot
  size_t worldSlot_ = 0;  // place in the world's list of nodes
  bool lostComponents_ = false;  // a component was removed and is still held
  Node* parent_ = nullptr;
  // Kept with every change of parent: whether one node lies under another is asked for every
  // pair the physics meets and every hit its queries find, and mostly the answer is no.
  Node* treeRoot_ = this;
  int depth_ = 0;  // parents above
  std::vector<Node*> childList_;
  std::vector<std::unique_ptr<Component>> components_;
};

// Inline: pursuers read the player's and their own position every step, and the frame reads
// bones' poses all the time; a placement is recomputed only after something from it up moved.
inline void Transform::touch() {
  stamp_ = ++changes_;
  if (!worldStale_) invalidateWorld();
}

inline Vector3 Transform::position() const {
  if (worldStale_) refreshWorld();
  return worldPosition_;
}

inline Quaternion Transform::rotation() const {
  if (worldStale_) refreshWorld();
  return worldRotation_;
}

inline Vector3 Transform::lossyScale() const {
  if (worldStale_) refreshWorld();
  return worldScale_;
}

inline void Transform::worldPose(Vector3& position, Quaternion& rotation) const {
  if (worldStale_) refreshWorld();
  position = worldPosition_;
  rotation = worldRotation_;
}

inline Transform* Transform::root() const { return &node_.treeRoot_->transform_; }

inline bool Transform::isChildOf(const Transform& other) const {
  const Node* n = &node_;
  const Node* o = &other.node_;
  if (n->treeRoot_ != o->treeRoot_) return false;
  for (int up = n->depth_ - o->depth_; up > 0; --up) n = n->parent_;
  return n == o;
}

inline bool Transform::changedSince(std::uint64_t count) const {
  if (worldStale_) refreshWorld();
  return chainStamp_ > count;
}

}  // namespace engine
