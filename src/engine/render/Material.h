#pragma once
// A material: the shader it is drawn with and the named values that shader reads.
// Materials are shared between renderers; a renderer's own copy is made on request.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Math.h"

namespace engine {

class Texture;

// The shader names our renderer knows; any other name draws as "Standard".
namespace shaders {
inline constexpr const char* kStandard = "Standard";        // lit, blend state from properties
inline constexpr const char* kUnlit = "Unlit";              // colour times texture, no light
inline constexpr const char* kTransparent = "Transparent";  // unlit, alpha blended
inline constexpr const char* kSprite = "Sprite";            // alpha-blended quads, UI images in the world
inline constexpr const char* kSkybox = "Skybox";            // vertical gradient sky from two colours
inline constexpr const char* kParticles = "Particles";      // additive or blended billboards
inline constexpr const char* kLine = "Line";                // lines and trails
inline constexpr const char* kDecal = "Decal";              // projected onto what lies below
// The queue a shader draws in when the material does not say (-1).
int defaultQueue(std::string_view shader);
}  // namespace shaders

// Render queues: lower draws first.
namespace queues {
constexpr int kBackground = 1000;
constexpr int kGeometry = 2000;
constexpr int kAlphaTest = 2450;
constexpr int kTransparent = 3000;
constexpr int kOverlay = 4000;
}  // namespace queues

class Material : public Asset {
 public:
  explicit Material(std::string shader = shaders::kStandard);
  Material(const Material&) = default;
  Material& operator=(const Material&) = default;

  const std::string& shader() const { return shader_; }
  void setShader(std::string s);

  // "_Color" and "_MainTex" under their common names.
  Color color() const { return getColor("_Color"); }
  void setColor(const Color& c) { setColor("_Color", c); }
  const std::shared_ptr<Texture>& mainTexture() const { return mainTexture_; }
  void setMainTexture(std::shared_ptr<Texture> t);
  Vector2 mainTextureOffset, mainTextureScale{1, 1};

  // -1 means the shader's own queue; renderQueue() resolves it.
  int renderQueueSetting() const { return renderQueue_; }
  int renderQueue() const { return renderQueue_ >= 0 ? renderQueue_ : shaders::defaultQueue(shader_); }
  void setRenderQueue(int q);

  // Named properties. Reading a missing one gives the default (0, black, zero vector, null).
  bool hasProperty(std::string_view name) const;
  void setFloat(std::string_view name, float v);
  float getFloat(std::string_view name) const;
  void setInt(std::string_view name, int v);
  int getInt(std::string_view name) const;
  void setColor(std::string_view name, const Color& c);
  Color getColor(std::string_view name) const;
  void setVector(std::string_view name, const Vector4& v);
  Vector4 getVector(std::string_view name) const;
  void setTexture(std::string_view name, std::shared_ptr<Texture> t);
  std::shared_ptr<Texture> getTexture(std::string_view name) const;

  void enableKeyword(std::string_view k);
  void disableKeyword(std::string_view k);
  bool isKeywordEnabled(std::string_view k) const;
  const std::vector<std::string>& keywords() const { return keywords_; }

  // Bumped on every change, so renderers can cache what they derive from a material.
  std::uint64_t revision() const { return revision_; }

  // Read-only views for renderers that walk every property.
  const std::vector<std::pair<std::string, float>>& floats() const { return floats_; }
  const std::vector<std::pair<std::string, int>>& ints() const { return ints_; }
  const std::vector<std::pair<std::string, Color>>& colors() const { return colors_; }
  const std::vector<std::pair<std::string, Vector4>>& vectors() const { return vectors_; }
  const std::vector<std::pair<std::string, std::shared_ptr<Texture>>>& textures() const { return textures_; }

 private:
  void changed() { ++revision_; }

  std::string shader_;
  std::shared_ptr<Texture> mainTexture_;
  int renderQueue_ = -1;
  std::vector<std::pair<std::string, float>> floats_;
  std::vector<std::pair<std::string, int>> ints_;
  std::vector<std::pair<std::string, Color>> colors_;
  std::vector<std::pair<std::string, Vector4>> vectors_;
  std::vector<std::pair<std::string, std::shared_ptr<Texture>>> textures_;
  std::vector<std::string> keywords_;
  std::uint64_t revision_ = 1;
};

// The console's form of a material: its name, its shader and its colours, for example
// "Boss Face (Instance) [Standard] _Color=RGBA(0.424, 0.424, 0.424, 1)"; "none" for no material.
std::string describeMaterial(const Material* m);

// Material-valued fields read on the console with their colours; set by a registered name.
template <>
struct FieldTraits<std::shared_ptr<Material>> {
  static constexpr bool supported = true;
  static std::string format(const std::shared_ptr<Material>& m) { return describeMaterial(m.get()); }
  static bool parse(std::shared_ptr<Material>& m, std::string_view text) {
    if (text == "null" || text == "none" || text.empty()) {
      m.reset();
      return true;
    }
    auto found = std::dynamic_pointer_cast<Material>(loadAssetText(text));
    if (!found) return false;
    m = std::move(found);
    return true;
  }
};

}  // namespace engine
