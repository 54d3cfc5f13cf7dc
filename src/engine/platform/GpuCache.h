#pragma once
// The GPU side of textures, render targets and meshes, kept on the assets themselves
// (backendData) and refreshed when their revision moves on.
#include <cstdint>

#include "engine/platform/Gl.h"

namespace engine {

class Texture;
class Texture2D;
class RenderTexture;
class Mesh;

namespace gpu {

// The GL texture to sample for any texture (a render texture's colour buffer); 0 for null.
GLuint texture(const Texture* t);

struct Target {
  GLuint framebuffer = 0;
  GLuint color = 0;
  GLuint depth = 0;
  int width = 0, height = 0;
};
// The frame buffer a camera draws into for a render texture.
const Target* renderTarget(const RenderTexture& t);

struct MeshBuffers {
  GLuint vao = 0, vbo = 0, ebo = 0;
  GLsizei indexCount = 0;
};
// Interleaved position, normal, uv; attributes 0, 1, 2. Instance attributes are the caller's.
const MeshBuffers* mesh(const Mesh& m);

}  // namespace gpu
}  // namespace engine
