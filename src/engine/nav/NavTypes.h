#pragma once
// Values of the navigation service: area numbers and masks, query results, agent types and the
// data of an off-mesh link an agent is crossing.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {

class NavLink;

// Up to 32 area types. A polygon belongs to one area; queries take a mask of areas (bit n is
// area n), so -1 means every area.
namespace navarea {
constexpr int kWalkable = 0;
constexpr int kNotWalkable = 1;  // geometry of this area blocks and is never walked on
constexpr int kJump = 2;         // the default area of off-mesh links
constexpr int kCount = 32;
constexpr int kAllAreas = -1;
inline int maskOf(int area) { return area >= 0 && area < kCount ? static_cast<int>(1u << area) : 0; }
}  // namespace navarea

// A point found on the mesh (sampling) or where a ray along the mesh stopped.
struct NavHit {
  bool hit = false;
  Vector3 position;
  Vector3 normal;        // a ray: the normal of the edge it stopped at; sampling: up
  float distance = 0.0f;  // from the query's point (sampling) or start (a ray)
  int mask = 0;          // area mask of the polygon there (1 << its area)
};

enum class NavPathStatus { Complete, Partial, Invalid };
const char* toString(NavPathStatus s);

// A straight path: its corners from the start to the end (or to the nearest reachable point).
// Keep one and pass it to every query: its buffer is reused, so steady queries allocate nothing.
struct NavPath {
  NavPathStatus status = NavPathStatus::Invalid;
  std::vector<Vector3> corners;
  float length() const;
  void clear() {
    status = NavPathStatus::Invalid;
    corners.clear();
  }
};

// The size and reach of one kind of agent; surfaces build their mesh for one type.
struct NavAgentType {
  std::string name = "Humanoid";
  float radius = 0.5f;
  float height = 2.0f;
  float climb = 0.4f;  // highest step walked up
  float slope = 45.0f;  // steepest walkable slope, degrees
};

// An off-mesh link as an agent meets it.
struct NavLinkInfo {
  bool valid = false;
  Vector3 start, end;  // where the agent leaves the mesh and where it lands
  int area = navarea::kJump;
  bool activated = true;
  Ref<NavLink> link;  // the component, null for links that no longer exist
};

// Run-time state a copied component starts without (copies share settings, never state).
template <class T>
class FreshOnCopy {
 public:
  FreshOnCopy() = default;
  FreshOnCopy(const FreshOnCopy&) {}
  FreshOnCopy& operator=(const FreshOnCopy&) { return *this; }
  std::unique_ptr<T> p;
};

}  // namespace engine
