#pragma once
// An obstacle on the navigation mesh. Agents steer around it; with carving on it also cuts its
// outline (grown by the agents' radius) out of the mesh, so paths go round it. By default it
// carves only once it has stood still for a moment: a moving obstacle would rebuild tiles every
// frame.
#include <vector>

#include "engine/core/Component.h"
#include "engine/nav/NavTypes.h"

namespace engine {

class NavSurface;

enum class NavObstacleShape { Box, Capsule };

class NavObstacle : public Component {
  BR_COMPONENT(NavObstacle)
 public:
  NavObstacleShape shape = NavObstacleShape::Box;
  // In the node's space; a capsule stands along the node's up axis.
  Vector3 center;
  Vector3 size{1, 1, 1};
  float radius = 0.5f;
  float height = 2.0f;
  bool carving = false;
  bool carveOnlyStationary = true;
  // Moving more than this (metres) counts as moving.
  float carvingMoveThreshold = 0.1f;
  // Standing still this long (seconds) counts as stationary.
  float carvingTimeToStationary = 0.5f;

  // Whether its cut is in the meshes now (or on its way in).
  bool isCarved() const { return rt_.carved; }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  struct Runtime {
    Runtime() = default;
    Runtime(const Runtime&) {}
    Runtime& operator=(const Runtime&) { return *this; }
    bool registered = false;
    bool carved = false;
    Vector3 carvedPosition;
    Quaternion carvedRotation;
    Vector3 anchor;  // where it last stood still
    bool anchored = false;
    float stillTime = 0.0f;
    // One cut and one steering stand-in per surface.
    int carveVersion = 0;  // grows each time the cut must move
    struct Cut {
      NavSurface* surface;
      unsigned ref;
      int version;
      Vector3 bmin, bmax;
    };
    std::vector<Cut> cuts;
    struct StandIn {
      NavSurface* surface;
      int crowdIndex;
    };
    std::vector<StandIn> standIns;
  };
  Runtime& runtime() { return rt_; }

 private:
  Runtime rt_;
};

}  // namespace engine
