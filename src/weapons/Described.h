#pragma once
// A component of another part of the framework, filled in through its type description by
// field and method names, for the few places where the weapons hand an object on to a part
// they do not otherwise know (projectile flight, pickups). Where that type is not registered,
// nothing is added and every call does nothing.
#include <string>

#include "engine/math/Math.h"

namespace engine {
class Component;
class Node;
class Object;
}  // namespace engine

namespace Brantwell::QFX::Scripts {

class Described {
 public:
  // The node's component of the type; with add, one is added when the node has none.
  Described(engine::Node& node, const char* typeName, bool add);
  bool present() const { return component_ != nullptr; }
  engine::Component* component() const { return component_; }

  void set(const char* field, float value);
  void set(const char* field, bool value);
  void set(const char* field, int value);
  void set(const char* field, const engine::Vector3& value);
  void set(const char* field, const std::string& value);
  // A reference field.
  void ref(const char* field, const engine::Object* target);
  // An operation or routine, by name.
  void call(const char* method);

 private:
  void setText(const char* field, const std::string& text);
  engine::Component* component_ = nullptr;
};

// The flying projectile of a launched rocket, shell or bullet.
class ProjectileSetup : public Described {
 public:
  static constexpr const char* kTypeName = "FlyingProjectile";
  explicit ProjectileSetup(engine::Node& node) : Described(node, kTypeName, true) {}
  void start(const char* routine) { call(routine); }
};

}  // namespace Brantwell::QFX::Scripts
