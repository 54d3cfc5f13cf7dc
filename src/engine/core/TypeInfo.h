#pragma once
// Type descriptions: every component type names its fields and its methods once, here, and the
// same description serves delayed calls, messages, animation events, button wiring, the
// console's get/set and copying templates.
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {

class Component;
class Node;

// The argument of a method called by name: none, int, float or string.
using Arg = std::variant<std::monostate, int, float, std::string>;
enum class ArgKind { None, Int, Float, String };
std::string argToString(const Arg& a);

// Text form of values for the console: shortest decimals, references as paths.
std::string nodePathOrNone(const Object* o);
// Resolves a console path to a node (used when setting reference fields from text).
Node* resolveNodeText(std::string_view text);

template <class T, class Enable = void>
struct FieldTraits {
  static constexpr bool supported = false;
};

#define BR_SIMPLE_TRAITS(T)                                        \
  template <>                                                      \
  struct FieldTraits<T> {                                          \
    static constexpr bool supported = true;                        \
    static std::string format(const T& v);                         \
    static bool parse(T& v, std::string_view text);                \
    static void visitRefs(T&, const std::function<void(RefBase&)>&) {} \
    static Object* target(const T&) { return nullptr; }            \
  };
BR_SIMPLE_TRAITS(bool)
BR_SIMPLE_TRAITS(int)
BR_SIMPLE_TRAITS(float)
BR_SIMPLE_TRAITS(double)
BR_SIMPLE_TRAITS(std::string)
BR_SIMPLE_TRAITS(Vector2)
BR_SIMPLE_TRAITS(Vector3)
BR_SIMPLE_TRAITS(Quaternion)
BR_SIMPLE_TRAITS(Color)
#undef BR_SIMPLE_TRAITS

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr bool supported = true;
  static std::string format(const E& v) { return std::to_string(static_cast<long long>(v)); }
  static bool parse(E& v, std::string_view text) {
    int i = 0;
    if (!FieldTraits<int>::parse(i, text)) return false;
    v = static_cast<E>(i);
    return true;
  }
  static void visitRefs(E&, const std::function<void(RefBase&)>&) {}
  static Object* target(const E&) { return nullptr; }
};

template <class T>
struct FieldTraits<Ref<T>> {
  static constexpr bool supported = true;
  static std::string format(const Ref<T>& v) { return nodePathOrNone(v.object()); }
  static bool parse(Ref<T>& v, std::string_view text);
  static void visitRefs(Ref<T>& v, const std::function<void(RefBase&)>& f) { f(v); }
  static Object* target(const Ref<T>& v) { return v.object(); }
};

template <class T>
struct FieldTraits<std::vector<T>> {
  static constexpr bool supported = FieldTraits<T>::supported;
  static std::string format(const std::vector<T>& v) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) s += ", ";
      s += FieldTraits<T>::format(v[i]);
    }
    return s + "]";
  }
  static bool parse(std::vector<T>&, std::string_view) { return false; }
  static void visitRefs(std::vector<T>& v, const std::function<void(RefBase&)>& f) {
    for (auto& e : v) FieldTraits<T>::visitRefs(e, f);
  }
  static Object* target(const std::vector<T>&) { return nullptr; }
};

struct FieldInfo {
  std::string name;
  std::function<std::string(const Component&)> get;
  // Returns false when the text does not fit the field.
  std::function<bool(Component&, std::string_view)> set;
  // Visits every reference held by the field (copies remap them).
  std::function<void(Component&, const std::function<void(RefBase&)>&)> visitRefs;
  // The object a reference field points at, for console paths that follow fields.
  std::function<Object*(const Component&)> target;
};

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const Arg&)> call;
};

struct TypeInfo {
  std::string name;
  const TypeInfo* base = nullptr;
  std::function<Component*()> create;
  // nullptr for types that cannot be copied; copies then start from a fresh component.
  std::function<Component*(const Component&)> copy;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;

  const FieldInfo* findField(std::string_view n) const;
  const MethodInfo* findMethod(std::string_view n) const;
  bool isA(const TypeInfo& other) const;
  // Visits the reference fields of this type and its bases.
  void visitRefs(Component& c, const std::function<void(RefBase&)>& f) const;

  static const TypeInfo* find(std::string_view name);
  static const std::vector<const TypeInfo*>& all();

  template <class T>
  static TypeInfo* make(const char* name, const TypeInfo* base) {
    auto* t = new TypeInfo;  // lives for the program; type data is static
    t->name = name;
    t->base = base;
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) t->create = [] { return new T(); };
    if constexpr (std::is_copy_constructible_v<T> && !std::is_abstract_v<T>)
      t->copy = [](const Component& c) { return new T(static_cast<const T&>(c)); };
    registerType(t);
    return t;
  }

 private:
  static void registerType(const TypeInfo* t);
};

// Converts a by-name argument to what a method takes; false when it cannot.
bool argAsInt(const Arg& a, int& out);
bool argAsFloat(const Arg& a, float& out);
bool argAsString(const Arg& a, std::string& out);
ArgKind argKind(const Arg& a);

template <class T>
class Describer {
 public:
  explicit Describer(TypeInfo& t) : t_(t) {}

  template <class M>
  Describer& field(const char* name, M T::*member) {
    static_assert(FieldTraits<M>::supported, "describe this field type with a FieldTraits specialisation");
    FieldInfo f;
    f.name = name;
    f.get = [member](const Component& c) { return FieldTraits<M>::format(static_cast<const T&>(c).*member); };
    f.set = [member](Component& c, std::string_view text) {
      return FieldTraits<M>::parse(static_cast<T&>(c).*member, text);
    };
    f.visitRefs = [member](Component& c, const std::function<void(RefBase&)>& v) {
      FieldTraits<M>::visitRefs(static_cast<T&>(c).*member, v);
    };
    f.target = [member](const Component& c) { return FieldTraits<M>::target(static_cast<const T&>(c).*member); };
    t_.fields.push_back(std::move(f));
    return *this;
  }

  // A read-write property made of a getter and a setter (for values kept elsewhere).
  template <class V>
  Describer& property(const char* name, V (T::*getter)() const, void (T::*setter)(V)) {
    FieldInfo f;
    f.name = name;
    f.get = [getter](const Component& c) { return FieldTraits<V>::format((static_cast<const T&>(c).*getter)()); };
    f.set = [setter](Component& c, std::string_view text) {
      V v{};
      if (!FieldTraits<V>::parse(v, text)) return false;
      (static_cast<T&>(c).*setter)(v);
      return true;
    };
    t_.fields.push_back(std::move(f));
    return *this;
  }

  Describer& method(const char* name, void (T::*m)()) {
    t_.methods.push_back({name, ArgKind::None, [m](Component& c, const Arg&) { (static_cast<T&>(c).*m)(); }});
    return *this;
  }
  Describer& method(const char* name, void (T::*m)(int)) {
    t_.methods.push_back({name, ArgKind::Int, [m](Component& c, const Arg& a) {
                            int v = 0;
                            argAsInt(a, v);
                            (static_cast<T&>(c).*m)(v);
                          }});
    return *this;
  }
  Describer& method(const char* name, void (T::*m)(float)) {
    t_.methods.push_back({name, ArgKind::Float, [m](Component& c, const Arg& a) {
                            float v = 0;
                            argAsFloat(a, v);
                            (static_cast<T&>(c).*m)(v);
                          }});
    return *this;
  }
  Describer& method(const char* name, void (T::*m)(std::string)) {
    t_.methods.push_back({name, ArgKind::String, [m](Component& c, const Arg& a) {
                            std::string v;
                            argAsString(a, v);
                            (static_cast<T&>(c).*m)(v);
                          }});
    return *this;
  }
  Describer& method(const char* name, void (T::*m)(const std::string&)) {
    t_.methods.push_back({name, ArgKind::String, [m](Component& c, const Arg& a) {
                            std::string v;
                            argAsString(a, v);
                            (static_cast<T&>(c).*m)(v);
                          }});
    return *this;
  }
  // Methods that return a value can be called by name too; the value is dropped.
  template <class R>
  Describer& method(const char* name, R (T::*m)()) {
    t_.methods.push_back({name, ArgKind::None, [m](Component& c, const Arg&) { (void)(static_cast<T&>(c).*m)(); }});
    return *this;
  }

  TypeInfo& info() { return t_; }

 private:
  TypeInfo& t_;
};

}  // namespace engine

#include "engine/core/TypeInfoRef.inl"
