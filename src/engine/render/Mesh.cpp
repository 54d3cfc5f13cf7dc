/*
 * Builds the primitive meshes and recomputes bounds and normals for any mesh. Each generator fills
 * vertices, normals, uvs and indices, then passes the mesh to finish, which corrects the winding,
 * computes the bounds and bumps the revision. Spheres and capsules share sweep, which joins a list
 * of rings into a surface. Because finish turns triangles to match the normals, generators must
 * supply correct outward normals but may list corners in either direction.
 */
#include "engine/render/Mesh.h"

#include <algorithm>

namespace engine {

void Mesh::recalculateBounds() {
  if (vertices.empty()) {
    bounds_ = Bounds();
    return;
  }
  // Starting from a real vertex rather than zero keeps the origin out of the box when the mesh
  // lies away from it.
  Vector3 lo = vertices[0], hi = vertices[0];
  for (const Vector3& v : vertices) {
    lo = Vector3::min(lo, v);
    hi = Vector3::max(hi, v);
  }
  bounds_ = Bounds::fromMinMax(lo, hi);
}

void Mesh::recalculateNormals() {
  normals.assign(vertices.size(), Vector3::zero());
  // Adding 2 on the left avoids unsigned wrap-around on an empty list and skips an incomplete last
  // triangle: 7 indices give two triangles.
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const Vector3& a = vertices[indices[i]];
    const Vector3& b = vertices[indices[i + 1]];
    const Vector3& c = vertices[indices[i + 2]];
    Vector3 n = Vector3::cross(b - a, c - a);  // area-weighted
    // Smoothing follows shared indices, not positions, so vertices duplicated at a hard edge keep
    // separate normals.
    for (size_t k = 0; k < 3; ++k) normals[indices[i + k]] += n;
  }
  for (Vector3& n : normals) n = n.normalized();
  markChanged();
}

namespace {

// Faces of our primitives must wind clockwise seen from outside. Rather than get the order right
// by hand in every generator, each triangle is turned to agree with its vertices' normals.
void orientToNormals(Mesh& m) {
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    std::uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
    Vector3 face = Vector3::cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
    Vector3 n = m.normals[a] + m.normals[b] + m.normals[c];
    // Swapping two corners reverses the winding. A triangle with no area gives a dot product of 0
    // and is left as it is.
    if (Vector3::dot(face, n) < 0.0f) std::swap(m.indices[i + 1], m.indices[i + 2]);
  }
}

std::shared_ptr<Mesh> finish(std::shared_ptr<Mesh> m, const char* name) {
  m->name = name;
  // Reads the vertices, normals and indices together, so all three must be filled by now.
  orientToNormals(*m);
  m->recalculateBounds();
  m->markChanged();
  return m;
}

// Corners must run around the edge of the quad, since it is split along the diagonal from a to c.
void addQuad(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// A grid of latitude rings (each a list of (y offset, polar angle)) swept around the y axis.
void sweep(Mesh& m, float radius, const std::vector<std::pair<float, float>>& rings, int segments) {
  // Indices are offset by what the mesh already holds, so a sweep can be appended to other
  // geometry.
  std::uint32_t base = static_cast<std::uint32_t>(m.vertices.size());
  int rows = static_cast<int>(rings.size());
  // Rings must run from top to bottom, with at least one present. The default capsule has offsets
  // 0.5 and -0.5 and radius 0.5, so the span is 2 and a point at y = 0 gets v = 0.5.
  float totalSpan = rings.front().first + radius - (rings.back().first - radius);
  for (int i = 0; i < rows; ++i) {
    auto [yOff, theta] = rings[static_cast<size_t>(i)];
    // The first column is repeated at the end so that u can reach 1 there while the first stays at
    // 0; 24 segments need 25 vertices per ring.
    for (int j = 0; j <= segments; ++j) {
      float phi = 2.0f * kPi * j / segments;
      // The polar angle is measured from +y: 0 points up, half pi is level and pi points down. The
      // direction has unit length, so it also serves as the normal.
      Vector3 dir(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
      Vector3 p = dir * radius + Vector3(0, yOff, 0);
      m.vertices.push_back(p);
      m.normals.push_back(dir);
      float top = rings.front().first + radius;
      m.uvs.push_back({static_cast<float>(j) / segments, totalSpan > 0 ? (p.y - (top - totalSpan)) / totalSpan : 0.0f});
    }
  }
  std::uint32_t stride = static_cast<std::uint32_t>(segments + 1);
  for (int i = 0; i + 1 < rows; ++i)
    for (int j = 0; j < segments; ++j) {
      // a and b lie on the upper ring, d and c below them on the next.
      std::uint32_t a = base + static_cast<std::uint32_t>(i) * stride + static_cast<std::uint32_t>(j);
      std::uint32_t b = a + 1, d = a + stride, c = d + 1;
      // Skip the slivers at the poles, where one edge has collapsed to a point.
      if (i == 0 && rings.front().second == 0.0f) {
        // a and b coincide at the top pole, so the triangle a, b, c would have no area.
        m.indices.insert(m.indices.end(), {a, c, d});
      } else if (i + 2 == rows && rings.back().second >= kPi - 1e-6f) {
        // Here c and d coincide. The test above allows a small tolerance because the last angle
        // comes from rounded arithmetic, whereas the first is exactly 0.
        m.indices.insert(m.indices.end(), {a, b, d});
      } else {
        addQuad(m, a, b, c, d);
      }
    }
}

}  // namespace

std::shared_ptr<Mesh> Mesh::cube(float size) {
  auto m = std::make_shared<Mesh>();
  float h = size * 0.5f;
  const Vector3 normals[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  // Faces share no vertices, 24 in all, so each keeps its flat normal and its own full set of uvs.
  for (const Vector3& n : normals) {
    // The up vector must not be parallel to the normal, or the cross product would be zero; the
    // top and bottom faces therefore use the z axis.
    Vector3 up = std::fabs(n.y) > 0.5f ? Vector3(0, 0, n.y > 0 ? 1.0f : -1.0f) : Vector3::up();
    Vector3 right = Vector3::cross(up, -n);
    std::uint32_t base = static_cast<std::uint32_t>(m->vertices.size());
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& c : corners) {
      m->vertices.push_back((n + right * c[0] + up * c[1]) * h);
      m->normals.push_back(n);
      m->uvs.push_back({(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
    }
    addQuad(*m, base, base + 1, base + 2, base + 3);
  }
  return finish(m, "Cube");
}

std::shared_ptr<Mesh> Mesh::sphere(float radius, int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  auto m = std::make_shared<Mesh>();
  std::vector<std::pair<float, float>> lat;
  // rings counts the bands between latitudes, so there is one more entry than that, from pole to
  // pole. The defaults give 17 by 25, or 425 vertices.
  for (int i = 0; i <= rings; ++i) lat.emplace_back(0.0f, kPi * i / rings);
  sweep(*m, radius, lat, segments);
  return finish(m, "Sphere");
}

std::shared_ptr<Mesh> Mesh::capsule(float radius, float height, int segments, int ringsPerCap) {
  segments = std::max(segments, 3);
  ringsPerCap = std::max(ringsPerCap, 1);
  auto m = std::make_shared<Mesh>();
  // height includes both caps: 2 m with radius 0.5 leaves centres at 0.5 and -0.5. When height is
  // no more than twice the radius, this is 0 and the shape becomes a sphere.
  float half = std::max(0.0f, height * 0.5f - radius);
  std::vector<std::pair<float, float>> lat;
  for (int i = 0; i <= ringsPerCap; ++i) lat.emplace_back(half, 0.5f * kPi * i / ringsPerCap);
  // The equator is listed again at the lower offset, and the band between the two copies forms the
  // straight side.
  for (int i = 0; i <= ringsPerCap; ++i) lat.emplace_back(-half, 0.5f * kPi + 0.5f * kPi * i / ringsPerCap);
  sweep(*m, radius, lat, segments);
  return finish(m, "Capsule");
}

std::shared_ptr<Mesh> Mesh::cylinder(float radius, float height, int segments) {
  segments = std::max(segments, 3);
  auto m = std::make_shared<Mesh>();
  float h = height * 0.5f;
  std::uint32_t stride = static_cast<std::uint32_t>(segments + 1);
  for (int row = 0; row < 2; ++row)
    for (int j = 0; j <= segments; ++j) {
      float phi = 2.0f * kPi * j / segments;
      Vector3 dir(std::cos(phi), 0, std::sin(phi));
      m->vertices.push_back(dir * radius + Vector3(0, row == 0 ? h : -h, 0));
      m->normals.push_back(dir);
      m->uvs.push_back({static_cast<float>(j) / segments, row == 0 ? 1.0f : 0.0f});
    }
  // These indices count from 0, so the side must be written before the caps.
  for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(segments); ++j) addQuad(*m, j, j + 1, j + 1 + stride, j + stride);
  for (int cap = 0; cap < 2; ++cap) {
    float y = cap == 0 ? h : -h;
    Vector3 n(0, cap == 0 ? 1.0f : -1.0f, 0);
    std::uint32_t centre = static_cast<std::uint32_t>(m->vertices.size());
    // The caps need their own rim vertices because their normals point along y while the side's
    // point outwards.
    m->vertices.push_back({0, y, 0});
    m->normals.push_back(n);
    m->uvs.push_back({0.5f, 0.5f});
    for (int j = 0; j <= segments; ++j) {
      float phi = 2.0f * kPi * j / segments;
      m->vertices.push_back({std::cos(phi) * radius, y, std::sin(phi) * radius});
      m->normals.push_back(n);
      m->uvs.push_back({0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)});
    }
    // The last triangle ends on the repeated rim vertex, so the index need not wrap. Both caps use
    // the same order, and finish turns whichever faces the wrong way.
    for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(segments); ++j)
      m->indices.insert(m->indices.end(), {centre, centre + 1 + j, centre + 2 + j});
  }
  return finish(m, "Cylinder");
}

std::shared_ptr<Mesh> Mesh::plane(float size, int subdivisions) {
  subdivisions = std::max(subdivisions, 1);
  auto m = std::make_shared<Mesh>();
  // Vertices per row, one more than the cells: 10 subdivisions give 11 by 11 vertices and 200
  // triangles.
  std::uint32_t stride = static_cast<std::uint32_t>(subdivisions + 1);
  for (int z = 0; z <= subdivisions; ++z)
    for (int x = 0; x <= subdivisions; ++x) {
      float u = static_cast<float>(x) / subdivisions, v = static_cast<float>(z) / subdivisions;
      m->vertices.push_back({(u - 0.5f) * size, 0, (v - 0.5f) * size});
      m->normals.push_back(Vector3::up());
      m->uvs.push_back({u, v});
    }
  for (std::uint32_t z = 0; z < static_cast<std::uint32_t>(subdivisions); ++z)
    for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(subdivisions); ++x) {
      std::uint32_t a = z * stride + x;
      addQuad(*m, a, a + stride, a + stride + 1, a + 1);
    }
  return finish(m, "Plane");
}

std::shared_ptr<Mesh> Mesh::quad(float size) {
  auto m = std::make_shared<Mesh>();
  float h = size * 0.5f;
  m->vertices = {{-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0}};
  m->normals.assign(4, Vector3::back());
  m->uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  addQuad(*m, 0, 1, 2, 3);
  return finish(m, "Quad");
}

std::shared_ptr<Mesh> Mesh::primitive(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Sphere: return sphere();
    case PrimitiveType::Capsule: return capsule();
    case PrimitiveType::Cylinder: return cylinder();
    case PrimitiveType::Cube: return cube();
    case PrimitiveType::Plane: return plane();
    case PrimitiveType::Quad: return quad();
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return cube();
}

}  // namespace engine
