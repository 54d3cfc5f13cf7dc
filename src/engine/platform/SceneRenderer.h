#pragma once
// Our forward renderer: draws the world's cameras into a frame buffer.
#include <string>

#include "engine/platform/Gl.h"

namespace engine {

class World;
class Window;
class SdlInput;

class SceneRenderer {
 public:
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  bool init(std::string& error);
  // Draws every active camera into the frame buffer of width x height pixels.
  void render(World& world, GLuint framebuffer, int width, int height);
  // Screen size, vertical sync, window mode and cursor from the world's display settings.
  void applyDisplaySettings(World& world, Window& window, SdlInput& input);
};

}  // namespace engine
