#include "engine/core/TypeInfo.h"

#include <charconv>
#include <cstdlib>
#include <map>

#include "engine/core/Component.h"
#include "engine/core/World.h"

namespace engine {

namespace {
std::vector<const TypeInfo*>& typeList() {
  static std::vector<const TypeInfo*> v;
  return v;
}
std::map<std::string, const TypeInfo*, std::less<>>& typeMap() {
  static std::map<std::string, const TypeInfo*, std::less<>> m;
  return m;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool parseFloat(std::string_view s, float& out) {
  s = trim(s);
  if (s.empty()) return false;
  if (s.front() == '+') s.remove_prefix(1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// "x y z", "x,y,z" or "(x, y, z)".
bool parseFloats(std::string_view s, float* out, int n) {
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

void TypeInfo::registerType(const TypeInfo* t) {
  typeList().push_back(t);
  typeMap()[t->name] = t;
}
const TypeInfo* TypeInfo::find(std::string_view name) {
  auto& m = typeMap();
  auto it = m.find(name);
  return it == m.end() ? nullptr : it->second;
}
const std::vector<const TypeInfo*>& TypeInfo::all() { return typeList(); }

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
bool TypeInfo::isA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}
void TypeInfo::visitRefs(Component& c, const std::function<void(RefBase&)>& f) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const auto& fi : t->fields)
      if (fi.visitRefs) fi.visitRefs(c, f);
}

std::string argToString(const Arg& a) {
  switch (a.index()) {
    case 1: return std::to_string(std::get<int>(a));
    case 2: return formatFloat(std::get<float>(a));
    case 3: return std::get<std::string>(a);
    default: return "";
  }
}
ArgKind argKind(const Arg& a) { return static_cast<ArgKind>(a.index()); }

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
bool argAsString(const Arg& a, std::string& out) {
  if (std::holds_alternative<std::monostate>(a)) return false;
  out = argToString(a);
  return true;
}

std::string nodePathOrNone(const Object* o) {
  if (!o) return "null";
  if (auto* n = dynamic_cast<const Node*>(o)) return n->path();
  if (auto* c = dynamic_cast<const Component*>(o)) return c->node().path();
  return "?";
}

Node* resolveNodeText(std::string_view text) {
  if (!World::exists()) return nullptr;
  return World::current().findAny(text);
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
bool FieldTraits<int>::parse(int& v, std::string_view t) {
  t = trim(t);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}
std::string FieldTraits<float>::format(const float& v) { return formatFloat(v); }
bool FieldTraits<float>::parse(float& v, std::string_view t) { return parseFloat(t, v); }
std::string FieldTraits<double>::format(const double& v) { return formatFloat(static_cast<float>(v)); }
bool FieldTraits<double>::parse(double& v, std::string_view t) {
  float f;
  if (!parseFloat(t, f)) return false;
  v = f;
  return true;
}
std::string FieldTraits<std::string>::format(const std::string& v) { return v; }
bool FieldTraits<std::string>::parse(std::string& v, std::string_view t) {
  v = std::string(t);
  return true;
}
std::string FieldTraits<Vector2>::format(const Vector2& v) { return toString(v); }
bool FieldTraits<Vector2>::parse(Vector2& v, std::string_view t) {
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
  v = Quaternion{f[0], f[1], f[2], f[3]}.normalized();
  return true;
}
std::string FieldTraits<Color>::format(const Color& v) { return toString(v); }
bool FieldTraits<Color>::parse(Color& v, std::string_view t) {
  if (t.substr(0, 4) == "RGBA") t.remove_prefix(4);
  float f[4];
  if (parseFloats(t, f, 4)) {
    v = {f[0], f[1], f[2], f[3]};
    return true;
  }
  if (parseFloats(t, f, 3)) {
    v = {f[0], f[1], f[2], 1.0f};
    return true;
  }
  return false;
}

}  // namespace engine
