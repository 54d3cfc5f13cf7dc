#pragma once
// A navigation agent: walks its node over the navigation mesh of its agent type to a
// destination, steering around other agents (the crowd) and across off-mesh links. The node
// follows the agent, or (updatePosition off) the owner moves the node itself, from root motion
// for instance, and tells the agent where it went through setNextPosition.
#include "engine/core/Component.h"
#include "engine/nav/NavTypes.h"

namespace engine {

class NavSurface;
class NavService;

class NavAgent : public Component {
  BR_COMPONENT(NavAgent)
 public:
  int agentTypeID = 0;
  float speed = 3.5f;           // metres per second
  float angularSpeed = 120.0f;  // degrees per second, when the agent turns its node
  float acceleration = 8.0f;
  float stoppingDistance = 0.0f;
  // Off: the agent goes full speed to the very end instead of easing into it.
  bool autoBraking = true;
  float radius = 0.5f;
  float height = 2.0f;
  // The node stands this high above the agent's point on the mesh.
  float baseOffset = 0.0f;
  int areaMask = navarea::kAllAreas;
  // 0 none, 1 low, 2 medium, 3 good: how hard the agent works to avoid others.
  int obstacleAvoidanceType = 3;
  bool autoTraverseOffMeshLink = true;
  bool updatePosition = true;  // the node follows the agent
  bool updateRotation = true;  // the node turns toward where the agent goes

  // A destination off the mesh is replaced by the nearest mesh point within 4 m (the agent's
  // search extent); false (and an invalid path) when there is none or the position is not finite.
  // Asked for before the agent stands on a mesh, it is kept until it does.
  bool setDestination(const Vector3& target);
  void setDestinationValue(Vector3 target);  // for the console
  Vector3 destination() const;
  void resetPath();
  bool isStopped() const;
  void setStopped(bool stopped);
  // Moves the agent to a point on the mesh at once (nearest within its search extent).
  bool warp(const Vector3& position);

  // An agent not on a mesh yet tries to get onto one here (building meshes not yet built).
  bool isOnNavMesh() const;
  bool hasPath() const;
  bool pathPending() const;
  NavPathStatus pathStatus() const;
  // Along the path from the agent to its destination; infinite while the path is pending.
  float remainingDistance() const;
  // The corner the agent is heading for now.
  Vector3 steeringTarget() const;
  Vector3 velocity() const;
  Vector3 desiredVelocity() const;
  // The agent's own position on the mesh (the node's, less baseOffset, when it follows).
  Vector3 nextPosition() const;
  // The owner moved the node itself: the agent moves there along the mesh.
  void setNextPosition(const Vector3& p);

  bool isOnOffMeshLink() const;
  const NavLinkInfo& currentOffMeshLinkData() const;
  // Ends a link crossed by code (autoTraverseOffMeshLink off): the agent goes on from the
  // link's end point.
  void completeOffMeshLink();

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // Run-time state, kept by the navigation service.
  struct Runtime {
    Runtime() = default;
    Runtime(const Runtime&) {}
    Runtime& operator=(const Runtime&) { return *this; }

    NavSurface* surface = nullptr;  // the mesh it stands on; null when off every mesh
    int crowdIndex = -1;
    bool registered = false;
    bool hasDestination = false;   // a destination was asked for and not reset
    bool requestPending = false;   // asked for before the agent stood on a mesh
    bool targetFailed = false;
    bool stopped = false;
    bool arrived = false;
    bool warnedOffMesh = false;
    Vector3 destination;
    Vector3 position;       // on the mesh
    Vector3 lastWritten;    // node position we last set, to see moves made by others
    bool wroteNode = false;
    // Off-mesh links
    NavLinkInfo link;
    bool onLink = false;       // crossing, by the crowd or by code
    bool holdingLink = false;  // crossing by code: out of the crowd until completed
    unsigned linkCandidate = 0;  // the link polygon the agent was heading for
    Vector3 linkCandidateStart;
    // Cached remaining distance
    mutable long long distanceFrame = -1;
    mutable float distance = 0;
  };
  Runtime& runtime() { return rt_; }
  const Runtime& runtime() const { return rt_; }

 private:
  NavService* service() const;
  void ensurePlaced() const;
  Runtime rt_;
};

}  // namespace engine
