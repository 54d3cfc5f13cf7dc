#include "engine/platform/SceneRenderer.h"

#include "engine/core/World.h"

namespace engine {

SceneRenderer::SceneRenderer() = default;
SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::init(std::string&) { return true; }

void SceneRenderer::render(World&, GLuint framebuffer, int width, int height) {
  gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  gl::Viewport(0, 0, width, height);
  gl::ClearColor(0.19f, 0.30f, 0.47f, 1.0f);
  gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void SceneRenderer::applyDisplaySettings(World&, Window&, SdlInput&) {}

}  // namespace engine
