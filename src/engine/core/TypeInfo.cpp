/*
 * Keeps the registry of described types and turns field values and call arguments into text and
 * back. Descriptions register themselves during static initialisation and are then looked up by
 * name or walked from derived type to base. A field works on an untyped owner pointer: its address
 * function finds the value, and its ValueType formats, parses or visits it, which leads back here
 * for nested records and leaf traits. By-name calls choose an overload by testing the same
 * argument conversions that later feed the method.
 */
#include "engine/core/TypeInfo.h"

#include <charconv>
#include <cstdlib>
#include <map>

#include "engine/core/Component.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// The registries are function-local statics because descriptions in other source files register
// during static initialisation, in no fixed order between files. The first call builds the
// container, so it exists whichever file comes first.
std::vector<const TypeInfo*>& typeList() {
  static std::vector<const TypeInfo*> v;
  return v;
}
std::vector<const TypeInfo*>& recordList() {
  static std::vector<const TypeInfo*> v;
  return v;
}
// The transparent comparator lets find() look up a string_view without building a std::string.
std::map<std::string, const TypeInfo*, std::less<>>& typeMap() {
  static std::map<std::string, const TypeInfo*, std::less<>> m;
  return m;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Succeeds only if the whole trimmed text is one number, so `1.5x` fails. The plus sign is
// stripped by hand because from_chars does not accept one.
bool parseFloat(std::string_view s, float& out) {
  s = trim(s);
  if (s.empty()) return false;
  if (s.front() == '+') s.remove_prefix(1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// "x y z", "x,y,z" or "(x, y, z)".
bool parseFloats(std::string_view s, float* out, int n) {
  // Punctuation becomes spaces, so `(1, 2, 3)` is read as three space-separated pieces. Exactly n
  // numbers must be present: too few fail inside the loop, and leftovers fail at the final check.
  // `out` may be partly filled on failure, which is why callers pass a local array.
  std::string t(s);
  for (char& ch : t)
    if (ch == '(' || ch == ')' || ch == ',') ch = ' ';
  std::string_view v = t;
  int i = 0;
  while (i < n) {
    v = trim(v);
    if (v.empty()) return false;
    size_t sp = v.find(' ');
    if (!parseFloat(v.substr(0, sp), out[i])) return false;
    ++i;
    v = sp == std::string_view::npos ? std::string_view{} : v.substr(sp);
  }
  return trim(v).empty();
}
}  // namespace

// Records go to their own list and never into the name map, so find() cannot return one. If two
// other types share a name, the later one takes the map entry while both stay in the list.
void TypeInfo::registerType(const TypeInfo* t) {
  if (t->kind == TypeKind::Record) {
    recordList().push_back(t);
    return;
  }
  typeList().push_back(t);
  typeMap()[t->name] = t;
}
const TypeInfo* TypeInfo::find(std::string_view name) {
  auto& m = typeMap();
  auto it = m.find(name);
  return it == m.end() ? nullptr : it->second;
}
const std::vector<const TypeInfo*>& TypeInfo::all() { return typeList(); }
const std::vector<const TypeInfo*>& TypeInfo::records() { return recordList(); }

// The search runs from the derived type to its bases, so a derived field hides a base field of the
// same name.
const FieldInfo* TypeInfo::findField(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const auto& f : t->fields)
      if (f.name == n) return &f;
  return nullptr;
}
const MethodInfo* TypeInfo::findMethod(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const auto& m : t->methods)
      if (m.name == n) return &m;
  return nullptr;
}

namespace {
// How well a method's parameter takes the argument: higher is better, 0 not at all.
int fit(ArgKind param, const Arg& a) {
  ArgKind given = argKind(a);
  // An int argument 3 scores 4 for an int parameter, 3 for float, 2 for string and 1 for a method
  // without parameters. With no argument, only the parameterless form scores above 0.
  if (param == given) return 4;
  switch (param) {
    case ArgKind::None: return 1;  // the argument is dropped
    case ArgKind::Int: {
      // The conversion is tried and its result thrown away, since a string's fit depends on its
      // content: `12` suits an int parameter, `abc` does not.
      int v;
      return given != ArgKind::None && argAsInt(a, v) ? 3 : 0;
    }
    case ArgKind::Float: {
      float v;
      return given != ArgKind::None && argAsFloat(a, v) ? 3 : 0;
    }
    case ArgKind::String: return given != ArgKind::None ? 2 : 0;
  }
  return 0;
}
const char* kindText(ArgKind k) {
  switch (k) {
    case ArgKind::Int: return "an int";
    case ArgKind::Float: return "a float";
    case ArgKind::String: return "a string";
    default: return "no argument";
  }
}
}  // namespace

const MethodInfo* TypeInfo::findMethod(std::string_view n, const Arg& arg, std::string* why) const {
  // The most derived type that describes the name hides its bases' methods of that name.
  for (const TypeInfo* t = this; t; t = t->base) {
    const MethodInfo* best = nullptr;
    // `first` records that this level has the name at all, even when no overload takes the
    // argument. That separates "look in the base" from "stop here and fail".
    const MethodInfo* first = nullptr;
    int bestFit = 0;
    for (const auto& m : t->methods) {
      if (m.name != n) continue;
      if (!first) first = &m;
      int f = fit(m.arg, arg);
      // The strict comparison keeps the overload described first when two score the same, and a
      // score of 0 is never chosen.
      if (f > bestFit) {
        best = &m;
        bestFit = f;
      }
    }
    if (!first) continue;
    // `why` is written only on failure, so a caller must not read it after a successful lookup.
    if (!best && why) {
      std::string takes;
      for (const auto& m : t->methods)
        if (m.name == n) takes += std::string(takes.empty() ? "" : " or ") + kindText(m.arg);
      *why = name + "." + std::string(n) + " takes " + takes + ", got " +
             (argKind(arg) == ArgKind::None ? std::string("none") : "'" + argToString(arg) + "'");
    }
    return best;
  }
  if (why) *why = name + " has no method " + std::string(n);
  return nullptr;
}

// The void pointer has to be made from a Component pointer, because the field accessors cast it
// back to that root before reaching the derived class. A pointer to the derived class could have a
// different address.
void TypeInfo::visitRefs(Component& c, const RefVisitor& f) const {
  visitRecordRefs(*this, static_cast<void*>(&c), f);
}

// ---- fields ----
std::string FieldInfo::getAt(const void* owner) const {
  // A property has a getter and no address, so the getter is asked first. For stored fields the
  // const_cast only satisfies the address signature; format takes the value as const.
  if (getter) return getter(owner);
  if (!address || !type || !type->format) return "?";
  return type->format(address(const_cast<void*>(owner)));
}
bool FieldInfo::settable() const { return setter || (address && type && type->parse); }
// A property without a setter has no address either, so it ends in the false return, as do lists
// and records, whose ValueType has no parse.
bool FieldInfo::setAt(void* owner, std::string_view text) const {
  if (setter) return setter(owner, text);
  if (!address || !type || !type->parse) return false;
  return type->parse(address(owner), text);
}
void FieldInfo::visitRefsAt(void* owner, const RefVisitor& f) const {
  // Properties have no address and are skipped here: only references held in described member
  // fields reach the visitor.
  if (address && type && type->visitRefs) type->visitRefs(address(owner), f);
}
Object* FieldInfo::targetAt(const void* owner) const {
  if (!address || !type || !type->target) return nullptr;
  return type->target(address(const_cast<void*>(owner)));
}
std::string FieldInfo::get(const Component& c) const { return getAt(static_cast<const void*>(&c)); }
bool FieldInfo::set(Component& c, std::string_view text) const { return setAt(static_cast<void*>(&c), text); }
void FieldInfo::visitRefs(Component& c, const RefVisitor& f) const { visitRefsAt(static_cast<void*>(&c), f); }
Object* FieldInfo::target(const Component& c) const { return targetAt(static_cast<const void*>(&c)); }

std::string formatRecord(const TypeInfo& t, const void* self) {
  // Base fields first, in the order they were described.
  std::vector<const TypeInfo*> chain;
  // The chain is collected from derived to base and then walked backwards, which puts the root's
  // fields at the front.
  for (const TypeInfo* x = &t; x; x = x->base) chain.push_back(x);
  std::string s = "{";
  bool first = true;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const auto& f : (*it)->fields) {
      if (!first) s += ", ";
      first = false;
      s += f.name;
      s += '=';
      s += f.getAt(self);
    }
  return s + "}";
}

// Recursive through ValueType: a field that is itself a record, or a list of them, comes back here
// with its own type and address.
void visitRecordRefs(const TypeInfo& t, void* self, const RefVisitor& f) {
  for (const TypeInfo* x = &t; x; x = x->base)
    for (const auto& fi : x->fields) fi.visitRefsAt(self, f);
}

std::string argToString(const Arg& a) {
  // The case numbers are positions in the Arg variant, so reordering its alternatives means
  // changing them too.
  switch (a.index()) {
    case 1: return std::to_string(std::get<int>(a));
    case 2: return formatFloat(std::get<float>(a));
    case 3: return std::get<std::string>(a);
    default: return "";
  }
}
// The cast relies on ArgKind listing its values in the same order as the alternatives of Arg.
ArgKind argKind(const Arg& a) { return static_cast<ArgKind>(a.index()); }

// A float is refused rather than truncated, so 1.5 never matches an int parameter. A string must
// parse completely.
bool argAsInt(const Arg& a, int& out) {
  if (auto* i = std::get_if<int>(&a)) { out = *i; return true; }
  if (auto* s = std::get_if<std::string>(&a)) return FieldTraits<int>::parse(out, *s);
  return false;
}
bool argAsFloat(const Arg& a, float& out) {
  if (auto* f = std::get_if<float>(&a)) { out = *f; return true; }
  if (auto* i = std::get_if<int>(&a)) { out = static_cast<float>(*i); return true; }
  if (auto* s = std::get_if<std::string>(&a)) return parseFloat(*s, out);
  return false;
}
// Having no argument counts as a failure, which keeps it distinct from an empty string argument.
bool argAsString(const Arg& a, std::string& out) {
  if (std::holds_alternative<std::monostate>(a)) return false;
  out = argToString(a);
  return true;
}

std::string nodePathOrNone(const Object* o) {
  if (!o) return "null";
  // A component is shown by the path of the node it sits on, so two components of one node print
  // alike.
  if (auto* n = dynamic_cast<const Node*>(o)) return n->path();
  if (auto* c = dynamic_cast<const Component*>(o)) return c->node().path();
  return "?";
}

Node* resolveNodeText(std::string_view text) {
  // Text can be parsed while no world exists, so this is checked before asking for the current
  // one.
  if (!World::exists()) return nullptr;
  return World::current().findAny(text);
}

std::shared_ptr<Asset> loadAssetText(std::string_view name) {
  if (!World::exists()) return nullptr;
  return World::current().resources().loadAsset(std::string(name));
}

std::string assetNameOrNone(const Asset* a) {
  if (!a) return "null";
  return a->name.empty() ? std::string("(unnamed)") : a->name;
}

// ---- field traits ----
std::string FieldTraits<bool>::format(const bool& v) { return v ? "true" : "false"; }
bool FieldTraits<bool>::parse(bool& v, std::string_view t) {
  t = trim(t);
  if (t == "true" || t == "1" || t == "True") { v = true; return true; }
  if (t == "false" || t == "0" || t == "False") { v = false; return true; }
  return false;
}
std::string FieldTraits<int>::format(const int& v) { return std::to_string(v); }
// Numbers outside the int range fail through the error code, and trailing characters fail through
// the end pointer.
bool FieldTraits<int>::parse(int& v, std::string_view t) {
  t = trim(t);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}
std::string FieldTraits<float>::format(const float& v) { return formatFloat(v); }
bool FieldTraits<float>::parse(float& v, std::string_view t) { return parseFloat(t, v); }
// Doubles pass through float in both directions, so their text form carries only float precision.
std::string FieldTraits<double>::format(const double& v) { return formatFloat(static_cast<float>(v)); }
bool FieldTraits<double>::parse(double& v, std::string_view t) {
  float f;
  if (!parseFloat(t, f)) return false;
  v = f;
  return true;
}
std::string FieldTraits<std::string>::format(const std::string& v) { return v; }
bool FieldTraits<std::string>::parse(std::string& v, std::string_view t) {
  // The text is taken as it is, untrimmed, so surrounding spaces become part of the value.
  v = std::string(t);
  return true;
}
std::string FieldTraits<Vector2>::format(const Vector2& v) { return toString(v); }
bool FieldTraits<Vector2>::parse(Vector2& v, std::string_view t) {
  // Parsing into a local array leaves the vector unchanged when the text does not fit.
  float f[2];
  if (!parseFloats(t, f, 2)) return false;
  v = {f[0], f[1]};
  return true;
}
std::string FieldTraits<Vector3>::format(const Vector3& v) { return toString(v); }
bool FieldTraits<Vector3>::parse(Vector3& v, std::string_view t) {
  float f[3];
  if (!parseFloats(t, f, 3)) return false;
  v = {f[0], f[1], f[2]};
  return true;
}
std::string FieldTraits<Quaternion>::format(const Quaternion& v) { return toString(v); }
bool FieldTraits<Quaternion>::parse(Quaternion& v, std::string_view t) {
  float f[4];
  if (!parseFloats(t, f, 4)) return false;
  // Typed components rarely have length one, so they are normalised before being used as a
  // rotation.
  v = Quaternion{f[0], f[1], f[2], f[3]}.normalized();
  return true;
}
std::string FieldTraits<Color>::format(const Color& v) { return toString(v); }
bool FieldTraits<Color>::parse(Color& v, std::string_view t) {
  // Accepts `RGBA(1, 0, 0, 1)` by dropping the prefix, which must be at the very start. substr
  // clamps to the length, so shorter text is fine.
  if (t.substr(0, 4) == "RGBA") t.remove_prefix(4);
  float f[4];
  if (parseFloats(t, f, 4)) {
    v = {f[0], f[1], f[2], f[3]};
    return true;
  }
  // Three numbers get an alpha of 1. The attempts cannot overlap, because each demands its exact
  // count.
  if (parseFloats(t, f, 3)) {
    v = {f[0], f[1], f[2], 1.0f};
    return true;
  }
  return false;
}

std::string FieldTraits<Rect>::format(const Rect& v) { return toString(v); }
bool FieldTraits<Rect>::parse(Rect& v, std::string_view text) {
  std::string t(text);
  for (char& ch : t)
    if (ch == '(' || ch == ')' || ch == ',') ch = ' ';
  float f[4];
  std::string_view rest = t;
  for (int i = 0; i < 4; ++i) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    size_t sp = rest.find(' ');
    // When the numbers run out the piece is empty and parse refuses it, so `1 2 3` fails on the
    // fourth round. A fifth number is caught after the loop.
    if (!FieldTraits<float>::parse(f[i], rest.substr(0, sp))) return false;
    rest = sp == std::string_view::npos ? std::string_view{} : rest.substr(sp);
  }
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (!rest.empty()) return false;
  v = {f[0], f[1], f[2], f[3]};
  return true;
}

}  // namespace engine
