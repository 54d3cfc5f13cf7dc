#pragma once
// Type descriptions: every component, settings asset and nested record names its fields (and a
// component its methods) once, and that one description serves delayed calls, messages,
// animation events, button wiring, the console's get/set and copying templates.
//
// A record is a plain struct held by value (speeds, camera parameters, attacks, slots). It is
// described like a component, with field lines; its console form, its copying (plain C++
// copies) and the remapping of the references it holds all come from those lines:
//
//   // CharacterHelper.h
//   struct Kit {
//     BR_RECORD(Kit)
//     int AddedValue = 0;
//     std::string ammoType;
//   };
//   struct Weapon {
//     BR_RECORD(Weapon)
//     engine::Ref<engine::Node> weapon;
//     bool fistAttack = false;
//     std::vector<Kit> WeaponAmmoKits;   // a list of described records
//   };
//   // CharacterHelper.cpp
//   BR_DESCRIBE_RECORD(Kit) {
//     d.field("AddedValue", &Self::AddedValue);
//     d.field("ammoType", &Self::ammoType);
//   }
//   BR_DESCRIBE_RECORD(Weapon) {
//     d.field("weapon", &Self::weapon);              // remapped when the holder is copied
//     d.field("fistAttack", &Self::fistAttack);
//     d.field("WeaponAmmoKits", &Self::WeaponAmmoKits);
//   }
//   // Controller.cpp: a field of record type is one more field line; overloads name their form.
//   BR_DESCRIBE(Controller) {
//     d.field("TPSpeed", &Self::TPSpeed);
//     d.method<void()>("ChangeCameraType", &Self::ChangeCameraType);
//     d.method<void(int)>("ChangeCameraType", &Self::ChangeCameraType);
//   }
//
// The console then reads and writes `TPSpeed.JumpHeight` or `slots[0].weaponSlotInGame[0].weapon`.
// Leaf values with a text form of their own (numbers, vectors, curves) have a FieldTraits
// specialisation: format and parse, and visitRefs/target when they hold references.
#include <array>
#include <concepts>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/math/Rect.h"

namespace engine {

class Asset;
class Component;
class Node;
struct TypeInfo;

// The argument of a method called by name: none, int, float or string.
using Arg = std::variant<std::monostate, int, float, std::string>;
enum class ArgKind { None, Int, Float, String };
std::string argToString(const Arg& a);

using RefVisitor = std::function<void(RefBase&)>;

// Text form of values for the console: shortest decimals, references as paths.
std::string nodePathOrNone(const Object* o);
// Resolves a console path to a node (used when setting reference fields from text).
Node* resolveNodeText(std::string_view text);
// Loads a named asset of the live world (setting asset fields from text); nullptr when unknown.
std::shared_ptr<Asset> loadAssetText(std::string_view name);
std::string assetNameOrNone(const Asset* a);

// Leaf values: those with a text form of their own.
template <class T, class Enable = void>
struct FieldTraits {
  static constexpr bool supported = false;
};

#define BR_SIMPLE_TRAITS(T)                        \
  template <>                                      \
  struct FieldTraits<T> {                          \
    static constexpr bool supported = true;        \
    static std::string format(const T& v);         \
    static bool parse(T& v, std::string_view text); \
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
BR_SIMPLE_TRAITS(Rect)  // "x y w h", "x,y,w,h" or "(x, y, w, h)"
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
};

template <class T>
struct FieldTraits<Ref<T>> {
  static constexpr bool supported = true;
  static std::string format(const Ref<T>& v) { return nodePathOrNone(v.object()); }
  static bool parse(Ref<T>& v, std::string_view text);
  static void visitRefs(Ref<T>& v, const RefVisitor& f) { f(v); }
  static Object* target(const Ref<T>& v) { return v.object(); }
};

// Shared assets (textures, clips, materials, settings) by their registered name.
template <class A>
struct FieldTraits<std::shared_ptr<A>, std::enable_if_t<std::is_base_of_v<Asset, A>>> {
  static constexpr bool supported = true;
  static std::string format(const std::shared_ptr<A>& v) { return assetNameOrNone(v.get()); }
  static bool parse(std::shared_ptr<A>& v, std::string_view text) {
    if (text == "null" || text == "none" || text.empty()) {
      v = nullptr;
      return true;
    }
    auto a = std::dynamic_pointer_cast<A>(loadAssetText(text));
    if (!a) return false;
    v = std::move(a);
    return true;
  }
};

// A struct described with BR_RECORD / BR_DESCRIBE_RECORD.
template <class T>
concept DescribedRecord = !std::is_base_of_v<Component, T> && !std::is_base_of_v<Asset, T> && requires {
  { T::staticType() } -> std::same_as<const TypeInfo&>;
};

// How a field's value is read, written, walked into and remapped, whatever its C++ type.
struct ValueType {
  std::string (*format)(const void* v) = nullptr;
  bool (*parse)(void* v, std::string_view text) = nullptr;  // nullptr: not settable from text
  void (*visitRefs)(void* v, const RefVisitor& f) = nullptr;  // nullptr: holds no references
  Object* (*target)(const void* v) = nullptr;                 // references: what they point at
  const TypeInfo* (*record)() = nullptr;                      // described records: their fields
  const ValueType* element = nullptr;                         // lists: the element type, size, item
  size_t (*size)(const void* list) = nullptr;
  void* (*at)(void* list, size_t index) = nullptr;
};

template <class T>
const ValueType& valueType();

namespace detail {
// Lists: vectors and fixed arrays.
template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {
  using Element = E;
};
template <class E, size_t N>
struct IsVector<std::array<E, N>> : std::true_type {
  using Element = E;
};
// First-in first-out queues (pools) read like lists; the game fills them, nobody types them in.
template <class E, class A>
struct IsVector<std::deque<E, A>> : std::true_type {
  using Element = E;
};
}  // namespace detail

// A leaf, a described record, or a list of those.
template <class T>
constexpr bool describable() {
  if constexpr (FieldTraits<T>::supported || DescribedRecord<T>) return true;
  else if constexpr (detail::IsVector<T>::value) return describable<typename detail::IsVector<T>::Element>();
  else return false;
}
template <class T>
concept Describable = describable<T>();

std::string formatRecord(const TypeInfo& t, const void* self);
void visitRecordRefs(const TypeInfo& t, void* self, const RefVisitor& f);

template <class T>
const ValueType& valueType() {
  static const ValueType vt = [] {
    ValueType v;
    if constexpr (DescribedRecord<T>) {
      v.format = +[](const void* p) { return formatRecord(T::staticType(), p); };
      v.visitRefs = +[](void* p, const RefVisitor& f) { visitRecordRefs(T::staticType(), p, f); };
      v.record = +[]() { return &T::staticType(); };
    } else if constexpr (detail::IsVector<T>::value) {
      using E = typename detail::IsVector<T>::Element;
      static_assert(Describable<E>, "describe the list's element type");
      v.element = &valueType<E>();
      v.format = +[](const void* p) {
        const auto& list = *static_cast<const T*>(p);
        std::string s = "[";
        for (size_t i = 0; i < list.size(); ++i) {
          if (i) s += ", ";
          s += valueType<E>().format(&list[i]);
        }
        return s + "]";
      };
      if (valueType<E>().visitRefs)
        v.visitRefs = +[](void* p, const RefVisitor& f) {
          for (auto& e : *static_cast<T*>(p)) valueType<E>().visitRefs(&e, f);
        };
      v.size = +[](const void* p) { return static_cast<const T*>(p)->size(); };
      v.at = +[](void* p, size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
    } else {
      static_assert(FieldTraits<T>::supported, "describe this field type: a record, a list or a FieldTraits leaf");
      using Tr = FieldTraits<T>;
      v.format = +[](const void* p) { return Tr::format(*static_cast<const T*>(p)); };
      v.parse = +[](void* p, std::string_view text) { return Tr::parse(*static_cast<T*>(p), text); };
      if constexpr (requires(T& x, const RefVisitor& f) { Tr::visitRefs(x, f); })
        v.visitRefs = +[](void* p, const RefVisitor& f) { Tr::visitRefs(*static_cast<T*>(p), f); };
      if constexpr (requires(const T& x) { Tr::target(x); })
        v.target = +[](const void* p) -> Object* { return Tr::target(*static_cast<const T*>(p)); };
    }
    return v;
  }();
  return vt;
}

// One described field. Its owner is the object seen as its described root class: the
// Component for components, the Asset for assets, the struct itself for records.
struct FieldInfo {
  std::string name;
  const ValueType* type = nullptr;
  // Where the value lives in its owner; empty for properties made of a getter and a setter.
  std::function<void*(void* owner)> address;
  // Properties only.
  std::function<std::string(const void* owner)> getter;
  std::function<bool(void* owner, std::string_view text)> setter;

  std::string getAt(const void* owner) const;
  // False when the text does not fit, or the field cannot be set from text.
  bool setAt(void* owner, std::string_view text) const;
  bool settable() const;
  void visitRefsAt(void* owner, const RefVisitor& f) const;
  // The object a reference field points at, for console paths that follow fields.
  Object* targetAt(const void* owner) const;

  // The same on a component's own fields.
  std::string get(const Component& c) const;
  bool set(Component& c, std::string_view text) const;
  void visitRefs(Component& c, const RefVisitor& f) const;
  Object* target(const Component& c) const;
};

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const Arg&)> call;
};

enum class TypeKind { Component, Asset, Record, Other };

struct TypeInfo {
  std::string name;
  TypeKind kind = TypeKind::Other;
  const TypeInfo* base = nullptr;
  std::function<Component*()> create;
  // nullptr for types that cannot be copied; copies then start from a fresh component.
  std::function<Component*(const Component&)> copy;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  // The type (or a class between it and Component) has its own onFixedStep: only such
  // components are visited in fixed steps, which run many times a frame. The same for the
  // every-frame and after-frame callbacks: most components (renderers, colliders) have neither.
  bool fixedStep = true;
  bool frame = true;
  bool afterFrame = true;
  // Whether a component is of this class by the language's own cast: lookups go by isA, and a
  // test holds the two to the same answer for every described class.
  bool (*castsTo)(const Component&) = nullptr;

  const FieldInfo* findField(std::string_view n) const;
  // The first method of that name (with overloads: the first described).
  const MethodInfo* findMethod(std::string_view n) const;
  // The overload of that name that fits the argument best; nullptr when none takes it (why
  // says what it takes).
  const MethodInfo* findMethod(std::string_view n, const Arg& arg, std::string* why = nullptr) const;
  // In the header: component lookups by class ask it for every component they pass.
  bool isA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
      if (t == &other) return true;
    return false;
  }
  // Visits the reference fields of this type and its bases.
  void visitRefs(Component& c, const RefVisitor& f) const;

  // Components and assets by name.
  static const TypeInfo* find(std::string_view name);
  static const std::vector<const TypeInfo*>& all();
  // Every described record.
  static const std::vector<const TypeInfo*>& records();

  template <class T>
  static TypeInfo* make(const char* name, const TypeInfo* base);

  static void registerType(const TypeInfo* t);
};

// The described root classes: what every component and every asset description builds on.
const TypeInfo& componentRootType();
const TypeInfo& assetRootType();

template <class T>
TypeInfo* TypeInfo::make(const char* name, const TypeInfo* base) {
  auto* t = new TypeInfo;  // lives for the program; type data is static
  t->name = name;
  t->base = base;
  if constexpr (std::is_base_of_v<Component, T>) {
    t->kind = TypeKind::Component;
    if (!t->base) t->base = &componentRootType();
    if constexpr (requires { &T::onFixedStep; })
      t->fixedStep = !std::is_same_v<decltype(&T::onFixedStep), void (Component::*)()>;
    if constexpr (requires { &T::onFrame; }) t->frame = !std::is_same_v<decltype(&T::onFrame), void (Component::*)()>;
    if constexpr (requires { &T::onAfterFrame; })
      t->afterFrame = !std::is_same_v<decltype(&T::onAfterFrame), void (Component::*)()>;
    t->castsTo = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) t->create = [] { return new T(); };
    if constexpr (std::is_copy_constructible_v<T> && !std::is_abstract_v<T>)
      t->copy = [](const Component& c) { return new T(static_cast<const T&>(c)); };
  } else if constexpr (std::is_base_of_v<Asset, T>) {
    t->kind = TypeKind::Asset;
    if (!t->base) t->base = &assetRootType();
  } else {
    t->kind = TypeKind::Record;
  }
  registerType(t);
  return t;
}

// Converts a by-name argument to what a method takes; false when it cannot.
bool argAsInt(const Arg& a, int& out);
bool argAsFloat(const Arg& a, float& out);
bool argAsString(const Arg& a, std::string& out);
ArgKind argKind(const Arg& a);

namespace detail {
// The parameter list of a member function type, whatever its qualifiers.
template <class Sig>
struct Params;
template <class R, class... A>
struct Params<R(A...)> {
  using Tuple = std::tuple<A...>;
};
template <class R, class... A>
struct Params<R(A...) const> : Params<R(A...)> {};
template <class R, class... A>
struct Params<R(A...) noexcept> : Params<R(A...)> {};
template <class R, class... A>
struct Params<R(A...) const noexcept> : Params<R(A...)> {};

template <class P>
constexpr ArgKind argKindOf() {
  using V = std::remove_cvref_t<P>;
  if constexpr (std::is_same_v<V, int> || std::is_same_v<V, bool>) return ArgKind::Int;
  else if constexpr (std::is_same_v<V, float> || std::is_same_v<V, double>) return ArgKind::Float;
  else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view>) return ArgKind::String;
  else static_assert(sizeof(V) == 0, "methods called by name take no argument, or one int, bool, float or string");
}

template <class P>
auto argValue(const Arg& a) {
  using V = std::remove_cvref_t<P>;
  if constexpr (std::is_same_v<V, int> || std::is_same_v<V, bool>) {
    int v = 0;
    argAsInt(a, v);
    return static_cast<V>(v);
  } else if constexpr (std::is_same_v<V, float> || std::is_same_v<V, double>) {
    float v = 0;
    argAsFloat(a, v);
    return static_cast<V>(v);
  } else {
    std::string v;
    argAsString(a, v);
    return v;
  }
}
}  // namespace detail

// The class whose pointer a description's field accessors receive.
template <class T>
using DescribedRoot =
    std::conditional_t<std::is_base_of_v<Component, T>, Component, std::conditional_t<std::is_base_of_v<Asset, T>, Asset, T>>;

template <class T>
class Describer {
 public:
  explicit Describer(TypeInfo& t) : t_(t) {}

  template <class M>
  Describer& field(const char* name, M T::*member) {
    static_assert(!std::is_function_v<M>, "methods are described with method()");
    static_assert(Describable<M>, "describe this field type: a record, a list or a FieldTraits leaf");
    FieldInfo f;
    f.name = name;
    f.type = &valueType<M>();
    f.address = [member](void* owner) -> void* { return &(self(owner)->*member); };
    t_.fields.push_back(std::move(f));
    return *this;
  }

  // A property made of a getter and a setter (values kept elsewhere); without a setter it is
  // read-only.
  template <class G, class S>
  Describer& property(const char* name, G (T::*getter)() const, void (T::*setter)(S)) {
    using V = std::remove_cvref_t<S>;
    property(name, getter);
    t_.fields.back().setter = [setter](void* owner, std::string_view text) {
      V v{};
      if (!valueType<V>().parse || !valueType<V>().parse(&v, text)) return false;
      (self(owner)->*setter)(v);
      return true;
    };
    return *this;
  }
  template <class G>
  Describer& property(const char* name, G (T::*getter)() const) {
    using V = std::remove_cvref_t<G>;
    FieldInfo f;
    f.name = name;
    f.type = &valueType<V>();
    f.getter = [getter](const void* owner) {
      const V v = (self(const_cast<void*>(owner))->*getter)();
      return valueType<V>().format(&v);
    };
    t_.fields.push_back(std::move(f));
    return *this;
  }

  // A property computed by plain functions (a setter that returns false refuses the value):
  //   d.property<std::string>("tag", +[](const Node& n) { return n.tag(); },
  //                           +[](Node& n, const std::string& t) { n.setTag(t); return true; });
  template <class V>
  Describer& property(const char* name, V (*get)(const T&), bool (*set)(T&, const V&) = nullptr) {
    FieldInfo f;
    f.name = name;
    f.type = &valueType<V>();
    f.getter = [get](const void* owner) {
      const V v = get(*self(const_cast<void*>(owner)));
      return valueType<V>().format(&v);
    };
    if (set)
      f.setter = [set](void* owner, std::string_view text) {
        V v{};
        if (!valueType<V>().parse || !valueType<V>().parse(&v, text)) return false;
        return set(*self(owner), v);
      };
    t_.fields.push_back(std::move(f));
    return *this;
  }

  // A method called by name: no argument, or one int, bool, float or string; a returned value
  // is dropped. Name the form of an overloaded method: method<void(int)>("Fire", &Self::Fire).
  template <class Sig>
  Describer& method(const char* name, Sig T::*m) {
    static_assert(std::is_function_v<Sig>, "fields are described with field()");
    static_assert(std::is_base_of_v<Component, T>, "only components have methods called by name");
    using P = typename detail::Params<Sig>::Tuple;
    static_assert(std::tuple_size_v<P> <= 1, "methods called by name take at most one argument");
    MethodInfo info;
    info.name = name;
    if constexpr (std::tuple_size_v<P> == 0) {
      info.arg = ArgKind::None;
      info.call = [m](Component& c, const Arg&) { (void)(static_cast<T&>(c).*m)(); };
    } else {
      using A = std::tuple_element_t<0, P>;
      info.arg = detail::argKindOf<A>();
      info.call = [m](Component& c, const Arg& a) { (void)(static_cast<T&>(c).*m)(detail::argValue<A>(a)); };
    }
    t_.methods.push_back(std::move(info));
    return *this;
  }

  TypeInfo& info() { return t_; }

 private:
  static T* self(void* owner) { return static_cast<T*>(static_cast<DescribedRoot<T>*>(owner)); }
  TypeInfo& t_;
};

// A description built by hand rather than by the macros: the root classes (Component, Asset)
// and the scene's own Transform and Node. findable: TypeInfo::find knows it by name.
template <class T, class F>
const TypeInfo& describeByHand(const char* name, TypeKind kind, bool findable, F describe) {
  auto* t = new TypeInfo;  // lives for the program, like every description
  t->name = name;
  t->kind = kind;
  Describer<T> d(*t);
  describe(d);
  if (findable) TypeInfo::registerType(t);
  return *t;
}

}  // namespace engine

#include "engine/core/TypeInfoRef.inl"

#define BR_CAT_(a, b) a##b
#define BR_CAT(a, b) BR_CAT_(a, b)

// Declares a described record. Put it in the struct's body; the struct stays an aggregate.
#define BR_RECORD(Type) \
 public:                \
  static const ::engine::TypeInfo& staticType();

// Defines a record's description in a .cpp, followed by its field lines; Self names the record:
// BR_DESCRIBE_RECORD(CharacterHelper::Kit) { d.field("AddedValue", &Self::AddedValue); }
#define BR_DESCRIBE_RECORD(Type) BR_DESCRIBE_IMPL(Type, #Type, nullptr, BR_CAT(brDescribe_, __LINE__))

#define BR_DESCRIBE_IMPL(Type, NameText, BasePtr, Unique)                                   \
  namespace {                                                                               \
  struct Unique {                                                                           \
    using Self = Type;                                                                      \
    static void describe(::engine::Describer<Type>& d);                                     \
  };                                                                                        \
  }                                                                                         \
  const ::engine::TypeInfo& Type::staticType() {                                            \
    static ::engine::TypeInfo* info = [] {                                                  \
      auto* t = ::engine::TypeInfo::make<Type>(NameText, BasePtr);                          \
      ::engine::Describer<Type> d(*t);                                                      \
      Unique::describe(d);                                                                  \
      return t;                                                                             \
    }();                                                                                    \
    return *info;                                                                           \
  }                                                                                         \
  [[maybe_unused]] static const ::engine::TypeInfo& BR_CAT(Unique, _registered) = Type::staticType(); \
  void Unique::describe([[maybe_unused]] ::engine::Describer<Type>& d)
