/*
 * Turns engine textures, render textures and meshes into GL objects on demand and keeps them in an
 * entry hung on the asset's backendData. The three public functions share one path: entryOf finds
 * or replaces the entry, its revision is compared with the asset's, and a mismatch triggers an
 * upload before the GL names are handed out. An entry belongs to one context generation, so the
 * first request after a new context rebuilds it. Calls need a current context and may change GL's
 * bindings.
 */
#include "engine/platform/GpuCache.h"

#include <memory>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine::gpu {

namespace {

// Every cached object remembers the context it was made in: objects of a closed context are
// neither used nor freed.
struct TextureEntry {
  unsigned generation = 0;
  std::uint64_t revision = 0;
  GLuint texture = 0;
  Target target;  // render textures only
  // target.color holds the same name as texture, so it is not deleted separately.
  ~TextureEntry() {
    if (!gl::loaded() || generation != gl::contextGeneration()) return;
    if (target.framebuffer) gl::DeleteFramebuffers(1, &target.framebuffer);
    if (target.depth) gl::DeleteRenderbuffers(1, &target.depth);
    if (texture) gl::DeleteTextures(1, &texture);
  }
};

struct MeshEntry {
  unsigned generation = 0;
  std::uint64_t revision = 0;
  MeshBuffers buffers;
  ~MeshEntry() {
    if (!gl::loaded() || generation != gl::contextGeneration()) return;
    gl::DeleteVertexArrays(1, &buffers.vao);
    GLuint b[] = {buffers.vbo, buffers.ebo};
    gl::DeleteBuffers(2, b);
  }
};

GLint wrapOf(WrapMode w) {
  switch (w) {
    case WrapMode::Clamp: return GL_CLAMP_TO_EDGE;
    case WrapMode::Mirror: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
  }
}

// Acts on the texture currently bound to GL_TEXTURE_2D, so callers bind first. Pass mipmaps as
// true only if the levels get generated: a mipmapping filter on a texture without them leaves it
// incomplete.
void applySampling(const Texture& t, bool mipmaps) {
  GLint mag = t.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  GLint min = t.filterMode == FilterMode::Point ? GL_NEAREST : (mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapOf(t.wrapMode));
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapOf(t.wrapMode));
}

// The cast is unchecked, so an asset type must always be used with the same Entry type. Replacing
// a stale entry drops this reference to it, and its destructor then skips deletion because the
// generations differ. The returned reference lives as long as the asset keeps its backendData.
template <class Entry, class Asset>
Entry& entryOf(const Asset& a, bool& fresh) {
  auto e = std::static_pointer_cast<Entry>(a.backendData);
  fresh = !e || e->generation != gl::contextGeneration();
  if (fresh) {
    e = std::make_shared<Entry>();
    e->generation = gl::contextGeneration();
    a.backendData = e;
  }
  return *e;
}

void uploadTexture2D(const Texture2D& t, TextureEntry& e) {
  if (!e.texture) gl::GenTextures(1, &e.texture);
  gl::BindTexture(GL_TEXTURE_2D, e.texture);
  bool mips = t.filterMode == FilterMode::Trilinear;
  applySampling(t, mips);
  gl::PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Rows are stored bottom-up, as GL wants them.
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t.pixels().data());
  if (mips) gl::GenerateMipmap(GL_TEXTURE_2D);
}

void makeTarget(const RenderTexture& t, TextureEntry& e) {
  Target& g = e.target;
  if (!e.texture) gl::GenTextures(1, &e.texture);
  if (!g.framebuffer) gl::GenFramebuffers(1, &g.framebuffer);
  gl::BindTexture(GL_TEXTURE_2D, e.texture);
  applySampling(t, false);
  // The null pointer allocates storage without filling it; the pixels come from drawing.
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gl::BindFramebuffer(GL_FRAMEBUFFER, g.framebuffer);
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, e.texture, 0);
  if (t.depthBits() > 0) {
    if (!g.depth) gl::GenRenderbuffers(1, &g.depth);
    gl::BindRenderbuffer(GL_RENDERBUFFER, g.depth);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, t.width(), t.height());
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g.depth);
  }
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  g.color = e.texture;
  g.width = t.width();
  g.height = t.height();
}

}  // namespace

GLuint texture(const Texture* t) {
  if (!t || !gl::loaded()) return 0;
  if (const auto* rt = dynamic_cast<const RenderTexture*>(t)) {
    // Goes through renderTarget so that a render texture's colour buffer exists even if it is
    // sampled before a camera has drawn into it.
    const Target* g = renderTarget(*rt);
    return g ? g->color : 0;
  }
  const auto* t2 = dynamic_cast<const Texture2D*>(t);
  if (!t2) return 0;
  bool fresh = false;
  TextureEntry& e = entryOf<TextureEntry>(*t2, fresh);
  if (fresh || e.revision != t2->revision()) {
    uploadTexture2D(*t2, e);
    e.revision = t2->revision();
  }
  return e.texture;
}

const Target* renderTarget(const RenderTexture& t) {
  if (!gl::loaded()) return nullptr;
  bool fresh = false;
  TextureEntry& e = entryOf<TextureEntry>(t, fresh);
  if (fresh || e.revision != t.revision()) {
    makeTarget(t, e);
    e.revision = t.revision();
  }
  return &e.target;
}

const MeshBuffers* mesh(const Mesh& m) {
  // A mesh without vertices or indices gives null and gets no entry, so callers must handle null.
  if (!gl::loaded() || m.vertices.empty() || m.indices.empty()) return nullptr;
  bool fresh = false;
  MeshEntry& e = entryOf<MeshEntry>(m, fresh);
  if (!fresh && e.revision == m.revision()) return &e.buffers;
  MeshBuffers& b = e.buffers;
  if (!b.vao) {
    gl::GenVertexArrays(1, &b.vao);
    gl::GenBuffers(1, &b.vbo);
    gl::GenBuffers(1, &b.ebo);
  }
  std::vector<float> data;
  data.reserve(m.vertices.size() * 8);
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    Vector3 p = m.vertices[i];
    // Normals and uvs may be shorter than the vertex list; the gaps get an upward normal and a
    // zero uv.
    Vector3 n = i < m.normals.size() ? m.normals[i] : Vector3::up();
    Vector2 uv = i < m.uvs.size() ? m.uvs[i] : Vector2{};
    data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
  }
  gl::BindVertexArray(b.vao);
  gl::BindBuffer(GL_ARRAY_BUFFER, b.vbo);
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  // The element buffer binding is stored in the vertex array, so b.vao must already be bound here
  // and be unbound before any other index buffer is bound.
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ebo);
  gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)),
                 m.indices.data(), GL_STATIC_DRAW);
  const GLsizei stride = 8 * sizeof(float);
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  gl::EnableVertexAttribArray(1);
  // Eight floats make a stride of 32 bytes: position at 0, normal at 12, uv at 24.
  gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  gl::EnableVertexAttribArray(2);
  gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  gl::BindVertexArray(0);
  b.indexCount = static_cast<GLsizei>(m.indices.size());
  // Recorded after the upload, so the next call with an unchanged mesh returns early.
  e.revision = m.revision();
  return &b;
}

}  // namespace engine::gpu
