#pragma once
// A behaviour attached to a node. The world calls its callbacks at fixed moments of the frame:
// created -> enabled -> first frame -> frames -> disabled -> destroyed.
#include <exception>
#include <string>
#include <string_view>

#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeInfo.h"

namespace engine {

class Collider;
struct Contact;

class Component : public Object {
 public:
  Component() = default;
  // Copies keep settings but not the attachment or the lifecycle state.
  Component(const Component& o) : Object(o), enabled_(o.enabled_) {}
  Component& operator=(const Component&) = delete;
  ~Component() override = default;

  virtual const TypeInfo& typeInfo() const = 0;

  Node& node() const { return *node_; }
  Transform& transform() const { return node_->transform(); }
  World& world() const { return node_->world(); }
  const std::string& name() const { return node_->name; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const { return node_ && enabled_ && node_->activeInHierarchy(); }
  bool started() const { return started_; }

  // Calls a described method by name after a delay of game time. Later calls do not replace earlier ones.
  void invoke(std::string_view method, float delaySeconds);
  void invokeRepeating(std::string_view method, float delaySeconds, float repeatSeconds);
  void cancelInvoke();
  void cancelInvoke(std::string_view method);
  bool isInvoking(std::string_view method) const;

  // Starts a resumable routine owned by this component; it runs to its first wait at once.
  RoutineId startRoutine(Routine routine);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();

  // Calls a described method by name with an optional argument (see deliver). Returns false
  // (with a reason) when the method is not described or the argument does not fit.
  bool callMethod(std::string_view method, const Arg& arg = {}, std::string* error = nullptr);

  // Lifecycle callbacks.
  virtual void onCreate() {}
  virtual void onEnable() {}
  virtual void onFirstFrame() {}
  virtual void onFrame() {}
  virtual void onFixedStep() {}
  virtual void onAfterFrame() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

  // Physics notifications (delivered to the collider's node and to its body's node).
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerStay(Collider&) {}
  virtual void onTriggerExit(Collider&) {}
  virtual void onContactEnter(const Contact&) {}
  virtual void onContactStay(const Contact&) {}
  virtual void onContactExit(const Contact&) {}

  // Animation: a component that answers true receives the frame's root motion instead of the
  // node being moved; onIK runs once a frame in the IK pass of its node's animation controller
  // when a layer asks for one, with the first such layer's index.
  virtual bool wantsRootMotion() const { return false; }
  virtual void onRootMotion() {}
  virtual void onIK(int layerIndex) {}

 private:
  friend class Node;
  friend class World;
  Node* node_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool removed_ = false;
  bool enabledCalled_ = false;
  bool awaitingStart_ = false;  // on the world's list of those that may get their first frame
  size_t worldSlot_ = 0;  // place in the world's list of components
};

// Runs a callback of a component: an exception that escapes is logged with the object and the
// callback, and the caller goes on. Every engine module that calls into components uses this.
void logCallbackException(const Component& c, const char* what, const std::exception* e);
template <class F>
void guarded(Component& c, const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    logCallbackException(c, what, &e);
  } catch (...) {
    logCallbackException(c, what, nullptr);
  }
}

}  // namespace engine

// Declares the type description hooks of a component (or asset) class. Put it in the class body.
#define BR_COMPONENT(Type)                                     \
 public:                                                       \
  static const ::engine::TypeInfo& staticType();               \
  const ::engine::TypeInfo& typeInfo() const override { return staticType(); }

// Defines the description of a component class in its .cpp, followed by a body that names its
// fields and methods; Self names the class:
//   BR_DESCRIBE(BossMgr) { d.field("Bosshealth", &Self::Bosshealth); d.method("Fire", &Self::Fire); }
// See TypeInfo.h for records, overloads and properties.
#define BR_DESCRIBE(Type) BR_DESCRIBE_IMPL(Type, #Type, nullptr, brDescribe_##Type)
#define BR_DESCRIBE_DERIVED(Type, Base) BR_DESCRIBE_IMPL(Type, #Type, &Base::staticType(), brDescribe_##Type)
