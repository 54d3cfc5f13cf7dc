#pragma once
// Primitives that take part in physics: the drawn primitive of the renderer with its usual
// collider, sized to its mesh (a box for cubes, a sphere, a capsule; the mesh itself for planes
// and quads, and its convex hull for cylinders).
#include <string>

#include "engine/render/Mesh.h"

namespace engine {

class Collider;
class Node;
class World;

// The primitive's usual collider on a node that carries the primitive's mesh.
Collider* addPrimitiveCollider(Node& node, PrimitiveType type);
// createPrimitive with its usual collider.
Node* createSolidPrimitive(World& world, PrimitiveType type, std::string name, Node* parent = nullptr);

}  // namespace engine
