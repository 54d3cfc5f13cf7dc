#pragma once
// The world's render state: every camera, renderer, light, decal and volume that is enabled,
// the scene's sky and ambient light, and the shared primitive meshes and default material.
// The GL renderer walks these lists; headless nothing draws but particles and trails still step.
#include <array>
#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/math/Math.h"

namespace engine {

class Camera;
class DecalProjector;
class Light;
class Material;
class Mesh;
class ParticleSystem;
class PostProcessVolume;
class Renderer;
class TrailRenderer;
enum class PrimitiveType;

enum class FogMode { Linear, Exponential, ExponentialSquared };

// Scene-wide look: reset to the defaults when a new scene is built.
struct RenderSettings {
  std::shared_ptr<Material> skybox;  // a "Skybox" material; null draws the camera's clear colour
  Color ambientColor{0.21f, 0.23f, 0.26f, 1.0f};
  float ambientIntensity = 1.0f;
  bool fog = false;
  FogMode fogMode = FogMode::ExponentialSquared;
  Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  float fogDensity = 0.01f;
  float fogStart = 0.0f, fogEnd = 300.0f;
  // The directional light that lights the sky; null picks the brightest directional light.
  Ref<Light> sun;
};

class RenderService : public WorldService {
 public:
  explicit RenderService(World& world);
  ~RenderService() override;

  RenderSettings settings;
  void onSceneUnloaded() override;

  // Enabled components on active nodes, in the order they were enabled.
  const std::vector<Camera*>& cameras() const { return cameras_; }
  const std::vector<Renderer*>& renderers() const;
  const std::vector<Light*>& lights() const { return lights_; }
  const std::vector<DecalProjector*>& decals() const { return decals_; }
  const std::vector<PostProcessVolume*>& volumes() const { return volumes_; }
  // Cameras sorted by depth, ties in enabling order (draw order).
  std::vector<Camera*> camerasByDepth() const;
  // The sun of the settings, else the brightest enabled directional light; may be null.
  Light* sun() const;

  // One shared mesh per primitive type for this world.
  const std::shared_ptr<Mesh>& primitiveMesh(PrimitiveType type);
  // The grey "Standard" material new primitives get.
  const std::shared_ptr<Material>& defaultMaterial();

  // Steps particle systems and trails by the frame's scaled time (called from the world's
  // render phase).
  void stepEffects(float dt);

  // Registration, called by the components as they are enabled and disabled.
  void add(Camera* c);
  void remove(Camera* c);
  void add(Renderer* r);
  void remove(Renderer* r);
  void add(Light* l);
  void remove(Light* l);
  void add(DecalProjector* d);
  void remove(DecalProjector* d);
  void add(PostProcessVolume* v);
  void remove(PostProcessVolume* v);

 private:
  World& world_;
  int hook_ = 0;
  std::vector<Camera*> cameras_;
  // Pooled pursuers come and go many times a second and each brings a score of renderers:
  // a renderer leaves a hole that is closed up when the list is next read or has many holes.
  mutable std::vector<Renderer*> renderers_;
  mutable size_t rendererHoles_ = 0;
  void closeRendererHoles() const;
  std::vector<ParticleSystem*> particles_;
  std::vector<TrailRenderer*> trails_;
  std::vector<Light*> lights_;
  std::vector<DecalProjector*> decals_;
  std::vector<PostProcessVolume*> volumes_;
  std::vector<ParticleSystem*> stepList_;  // reused each frame
  std::vector<TrailRenderer*> trailStepList_;
  // While the effects step, what left their lists (and did not come back): a copy's entry is
  // stepped when it is not among these, instead of being looked up in a list of thousands.
  bool steppingEffects_ = false;
  std::vector<const Renderer*> leftWhileStepping_;
  bool stillListed(const Renderer* r) const;
  std::array<std::shared_ptr<Mesh>, 6> primitives_;
  std::shared_ptr<Material> defaultMaterial_;
};

}  // namespace engine
