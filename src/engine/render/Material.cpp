/*
 * Stores a material's named values in one list per type and picks the render queue for a shader.
 * Setters write through put and getters read through findIn, both scanning by exact name. Setters
 * then bump the revision that renderers compare to spot stale cached data. The main texture lives
 * in its own field, which the name "_MainTex" is routed to.
 */
#include "engine/render/Material.h"

#include <algorithm>

#include "engine/render/Texture.h"

namespace engine {

int shaders::defaultQueue(std::string_view shader) {
  if (shader == kSkybox) return queues::kBackground;
  if (shader == kTransparent || shader == kSprite || shader == kParticles || shader == kLine) return queues::kTransparent;
  // Comes to 2500: after alpha-tested surfaces at 2450 and before transparent ones at 3000.
  if (shader == kDecal) return queues::kAlphaTest + 50;
  return queues::kGeometry;
}

namespace {
// The pointer leads into the vector itself, so it must not be kept across an insertion.
template <class V>
V* findIn(std::vector<std::pair<std::string, V>>& list, std::string_view name) {
  for (auto& [k, v] : list)
    if (k == name) return &v;
  return nullptr;
}
template <class V>
const V* findIn(const std::vector<std::pair<std::string, V>>& list, std::string_view name) {
  for (const auto& [k, v] : list)
    if (k == name) return &v;
  return nullptr;
}
// Overwrites in place, so a name occurs once per list and keeps its position.
template <class V>
void put(std::vector<std::pair<std::string, V>>& list, std::string_view name, V value) {
  if (V* v = findIn(list, name)) *v = std::move(value);
  else list.emplace_back(std::string(name), std::move(value));
}
}  // namespace

Material::Material(std::string shader) : shader_(std::move(shader)) {
  // Reads the member because the parameter has been moved from.
  name = shader_;
  // Without this entry color() would give the missing-property value, which has zero alpha.
  colors_.emplace_back("_Color", Color::white());
}

void Material::setShader(std::string s) {
  shader_ = std::move(s);
  changed();
}

void Material::setMainTexture(std::shared_ptr<Texture> t) {
  mainTexture_ = std::move(t);
  changed();
}

void Material::setRenderQueue(int q) {
  // Any negative value is stored as -1, the shader's own queue, while 0 counts as a real queue.
  renderQueue_ = q < 0 ? -1 : q;
  changed();
}

bool Material::hasProperty(std::string_view n) const {
  // True even while the main texture is null.
  if (n == "_MainTex") return true;
  return findIn(floats_, n) || findIn(ints_, n) || findIn(colors_, n) || findIn(vectors_, n) || findIn(textures_, n);
}

void Material::setFloat(std::string_view n, float v) {
  put(floats_, n, v);
  changed();
}
// Floats and ints are separate lists and the matching type wins. After setInt to 3 and setFloat to
// 2.5 under one name, getFloat gives 2.5 and getInt still gives 3.
float Material::getFloat(std::string_view n) const {
  if (const float* v = findIn(floats_, n)) return *v;
  if (const int* i = findIn(ints_, n)) return static_cast<float>(*i);
  return 0.0f;
}
void Material::setInt(std::string_view n, int v) {
  put(ints_, n, v);
  changed();
}
int Material::getInt(std::string_view n) const {
  if (const int* v = findIn(ints_, n)) return *v;
  // The cast drops the fraction towards zero: 2.7 gives 2 and -2.7 gives -2.
  if (const float* f = findIn(floats_, n)) return static_cast<int>(*f);
  return 0;
}
void Material::setColor(std::string_view n, const Color& c) {
  put(colors_, n, c);
  changed();
}
Color Material::getColor(std::string_view n) const {
  if (const Color* v = findIn(colors_, n)) return *v;
  return Color(0, 0, 0, 0);
}
void Material::setVector(std::string_view n, const Vector4& v) {
  put(vectors_, n, v);
  changed();
}
Vector4 Material::getVector(std::string_view n) const {
  if (const Vector4* v = findIn(vectors_, n)) return *v;
  return {};
}
void Material::setTexture(std::string_view n, std::shared_ptr<Texture> t) {
  if (n == "_MainTex") {
    // setMainTexture bumps the revision itself, so returning here avoids a second bump.
    setMainTexture(std::move(t));
    return;
  }
  put(textures_, n, std::move(t));
  changed();
}
std::shared_ptr<Texture> Material::getTexture(std::string_view n) const {
  if (n == "_MainTex") return mainTexture_;
  if (const auto* v = findIn(textures_, n)) return *v;
  return nullptr;
}

void Material::enableKeyword(std::string_view k) {
  // Keeps keywords unique, which lets disableKeyword stop after erasing one match, and leaves the
  // revision alone when nothing changes.
  if (isKeywordEnabled(k)) return;
  keywords_.emplace_back(k);
  changed();
}
void Material::disableKeyword(std::string_view k) {
  auto it = std::find(keywords_.begin(), keywords_.end(), k);
  if (it == keywords_.end()) return;
  keywords_.erase(it);
  changed();
}
bool Material::isKeywordEnabled(std::string_view k) const {
  return std::find(keywords_.begin(), keywords_.end(), k) != keywords_.end();
}

}  // namespace engine

namespace engine {

std::string describeMaterial(const Material* m) {
  if (!m) return "none";
  std::string s = (m->name.empty() ? std::string("(unnamed)") : m->name) + " [" + m->shader() + "]";
  for (const auto& [name, c] : m->colors()) s += " " + name + "=" + toString(c);
  return s;
}

}  // namespace engine
