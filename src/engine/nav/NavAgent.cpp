// Navigation agents: the component's calls, and the service's step that places them on a mesh,
// feeds their settings to the crowd, lets the crowd move them and writes the result back.
#include "engine/nav/NavAgent.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/NavInternal.h"
#include "engine/nav/NavLink.h"
#include "engine/nav/NavService.h"
#include "engine/nav/NavSurface.h"

namespace engine {

using namespace nav_detail;

namespace {

// How far a destination or a placement may be from the mesh.
constexpr float kDestinationReach = 4.0f;

}  // namespace

// Publishes the settings and calls under these string names. The destination setter is the wrapper
// that drops setDestination's result, so a refused target is not reported through the property.
BR_DESCRIBE(NavAgent) {
  d.field("agentTypeID", &NavAgent::agentTypeID);
  d.field("speed", &NavAgent::speed);
  d.field("angularSpeed", &NavAgent::angularSpeed);
  d.field("acceleration", &NavAgent::acceleration);
  d.field("stoppingDistance", &NavAgent::stoppingDistance);
  d.field("autoBraking", &NavAgent::autoBraking);
  d.field("radius", &NavAgent::radius);
  d.field("height", &NavAgent::height);
  d.field("baseOffset", &NavAgent::baseOffset);
  d.field("areaMask", &NavAgent::areaMask);
  d.field("obstacleAvoidanceType", &NavAgent::obstacleAvoidanceType);
  d.field("autoTraverseOffMeshLink", &NavAgent::autoTraverseOffMeshLink);
  d.field("updatePosition", &NavAgent::updatePosition);
  d.field("updateRotation", &NavAgent::updateRotation);
  d.property("destination", &NavAgent::destination, &NavAgent::setDestinationValue);
  d.property("isStopped", &NavAgent::isStopped, &NavAgent::setStopped);
  d.property("isOnNavMesh", &NavAgent::isOnNavMesh);
  d.property("hasPath", &NavAgent::hasPath);
  d.property("pathPending", &NavAgent::pathPending);
  // The unary plus turns the lambda into a plain function pointer; the status is published as
  // text.
  d.property<std::string>("pathStatus", +[](const NavAgent& a) { return std::string(toString(a.pathStatus())); });
  d.property("remainingDistance", &NavAgent::remainingDistance);
  d.property("steeringTarget", &NavAgent::steeringTarget);
  d.property("isOnOffMeshLink", &NavAgent::isOnOffMeshLink);
  d.property("nextPosition", &NavAgent::nextPosition);
  d.property("velocity", &NavAgent::velocity);
  d.method("ResetPath", &NavAgent::resetPath);
  d.method("CompleteOffMeshLink", &NavAgent::completeOffMeshLink);
}

NavService* NavAgent::service() const { return world().findService<NavService>(); }

void NavAgent::onEnable() {
  NavService& svc = world().service<NavService>();
  // Has to precede placeAgent, which turns away an agent that is not registered. A failed
  // placement is not an error here, since stepAgents tries again.
  svc.add(this);
  // Onto a mesh that already exists at once, as a copy spawned into a level expects; meshes
  // not built yet are built when first asked (isOnNavMesh, a destination) or at the next step.
  svc.placeAgent(*this, transform().position() - Vector3::up() * baseOffset);
}

// Called from const queries, hence the const_cast: asking a question may build meshes, enter the
// agent into a crowd and move its node. An agent holding a link is left alone, because code is
// moving it.
void NavAgent::ensurePlaced() const {
  if (rt_.surface || rt_.holdingLink || !rt_.registered) return;
  if (NavService* svc = service()) {
    auto& self = const_cast<NavAgent&>(*this);
    svc->ensureBuilt();
    svc->placeAgent(self, transform().position() - Vector3::up() * baseOffset);
  }
}
void NavAgent::onDisable() {
  if (NavService* s = service()) s->remove(this);
}
void NavAgent::onDestroy() { onDisable(); }

namespace {

SurfaceState* surfaceOf(const NavAgent::Runtime& rt) { return rt.surface ? rt.surface->state() : nullptr; }

// The one test of whether an agent is live in a crowd. A non-null result also proves that
// surfaceOf(rt) and its crowd exist, which callers rely on. The pointer belongs to the crowd, so
// fetch it again after anything that places, removes or grows.
const dtCrowdAgent* crowdAgent(const NavAgent::Runtime& rt) {
  SurfaceState* st = surfaceOf(rt);
  if (!st || !st->crowd || rt.crowdIndex < 0) return nullptr;
  const dtCrowdAgent* ag = st->crowd->getAgent(rt.crowdIndex);
  return ag && ag->active ? ag : nullptr;
}

// The speed is a parameter rather than read from the agent, so that callers can pass 0 for a
// stopped agent or an adjusted value near the end of a path.
dtCrowdAgentParams paramsFor(NavAgent& a, SurfaceState& st, NavService& svc, float maxSpeed) {
  dtCrowdAgentParams p{};
  p.radius = std::max(a.radius, 0.05f);
  p.height = std::max(a.height, 0.1f);
  p.maxAcceleration = std::max(a.acceleration, 0.0f);
  p.maxSpeed = std::max(maxSpeed, 0.0f);
  // Both ranges follow the floored radius: 0.5 gives 6 and 15.
  p.collisionQueryRange = p.radius * 12.0f;
  p.pathOptimizationRange = p.radius * 30.0f;
  p.separationWeight = 0.0f;
  // Type 0 switches avoidance off through the flags; 1 to 3 select the crowd's settings 0 to 2.
  // Out-of-range values are clamped first.
  int q = std::clamp(a.obstacleAvoidanceType, 0, 3);
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  (q > 0 ? DT_CROWD_OBSTACLE_AVOIDANCE : 0);
  p.obstacleAvoidanceType = static_cast<unsigned char>(std::max(q - 1, 0));
  // The slot comes from this surface's state, so parameters built for one surface must not be
  // reused for another.
  p.queryFilterType = static_cast<unsigned char>(st.filterSlot(a.areaMask, svc));
  p.userData = &a;
  return p;
}

void writeNode(NavAgent& a) {
  auto& rt = a.runtime();
  if (!a.updatePosition) return;
  a.transform().setPosition(rt.position + Vector3::up() * a.baseOffset);
  // Read back from the transform rather than copied from the sum above, so rounding inside the
  // transform is not later mistaken for someone else moving the node.
  rt.lastWritten = a.transform().position();
  rt.wroteNode = true;
}

}  // namespace

// ---- the component's calls ----

void NavAgent::setDestinationValue(Vector3 target) { setDestination(target); }

// True means accepted, not reachable: the request may still be waiting for a mesh or a path. False
// means a non-finite target, which leaves the earlier destination as it was, or no mesh near the
// target.
bool NavAgent::setDestination(const Vector3& target) {
  if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) {
    Log::error("navigation agent " + node().path() + ": destination " + toString(target) +
               " is not a finite position; refused");
    return false;
  }
  rt_.destination = target;
  rt_.hasDestination = true;
  rt_.arrived = false;
  rt_.targetFailed = false;
  rt_.distanceFrame = -1;
  // The new destination is stored before this call because placement sends any pending request at
  // once, using whatever rt_.destination holds.
  ensurePlaced();
  NavService* svc = service();
  if (!svc || !crowdAgent(rt_)) {
    // Not on a mesh yet (or crossing a link by code): asked for once it is.
    rt_.requestPending = true;
    return true;
  }
  return svc->requestTarget(*this);
}

// Once a request has gone through, this is the point snapped to the mesh, which can differ from
// the one passed in. Without a destination it is the agent's own position.
Vector3 NavAgent::destination() const { return rt_.hasDestination ? rt_.destination : nextPosition(); }

void NavAgent::resetPath() {
  rt_.hasDestination = false;
  rt_.requestPending = false;
  rt_.targetFailed = false;
  rt_.arrived = false;
  if (crowdAgent(rt_)) surfaceOf(rt_)->crowd->resetMoveTarget(rt_.crowdIndex);
}

bool NavAgent::isStopped() const { return rt_.stopped; }

void NavAgent::setStopped(bool stopped) {
  rt_.stopped = stopped;
  if (stopped && crowdAgent(rt_)) {
    dtCrowdAgent* ag = surfaceOf(rt_)->crowd->getEditableAgent(rt_.crowdIndex);
    // Clearing all three stops the agent at once instead of letting it slow down within its
    // acceleration, and makes velocity() and desiredVelocity() read zero immediately. The
    // destination stays, so clearing the flag lets the agent go on.
    for (float* v : {ag->vel, ag->nvel, ag->dvel}) v[0] = v[1] = v[2] = 0;
  }
}

bool NavAgent::warp(const Vector3& position) {
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
    Log::error("navigation agent " + node().path() + ": warp to " + toString(position) +
               " is not a finite position; refused");
    return false;
  }
  NavService* svc = service();
  if (!svc) return false;
  // Leaves the old crowd entry first, since placeAgent adds a new one without looking for an old
  // one. If no mesh is near the position, the node stays put and the next step tries again from
  // there.
  svc->unplace(*this);
  rt_.hasDestination = rt_.requestPending = false;
  rt_.onLink = rt_.holdingLink = false;
  rt_.link = {};
  return svc->placeAgent(*this, position);
}

bool NavAgent::isOnNavMesh() const {
  ensurePlaced();
  // An agent crossing a link by code has no crowd entry but keeps its surface, and still counts as
  // on the mesh.
  return rt_.surface && (rt_.holdingLink || crowdAgent(rt_));
}

bool NavAgent::pathPending() const {
  // Covers a request not yet handed to a crowd; the states below cover one that the crowd is still
  // working on.
  if (rt_.requestPending) return true;
  const dtCrowdAgent* ag = crowdAgent(rt_);
  if (!ag || !rt_.hasDestination) return false;
  return ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
         ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

bool NavAgent::hasPath() const {
  if (!rt_.hasDestination) return false;
  if (rt_.holdingLink) return true;
  const dtCrowdAgent* ag = crowdAgent(rt_);
  return ag && ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getPathCount() > 0;
}

NavPathStatus NavAgent::pathStatus() const {
  // Tested first because a failed request also clears hasDestination. Complete is the fallback,
  // returned even with no destination or while a path is pending, so read it together with hasPath
  // and pathPending.
  if (rt_.targetFailed) return NavPathStatus::Invalid;
  const dtCrowdAgent* ag = crowdAgent(rt_);
  if (ag && rt_.hasDestination) {
    if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) return NavPathStatus::Invalid;
    if (ag->partial) return NavPathStatus::Partial;
  }
  return NavPathStatus::Complete;
}

// Gives 0 without a destination, infinity while a path is pending and the direct distance when
// outside a crowd. Otherwise it adds up the corners of the path, once per frame; stepAgents drops
// the cached value after moving the agent.
float NavAgent::remainingDistance() const {
  if (!rt_.hasDestination) return 0.0f;
  if (pathPending()) return INFINITY;
  const dtCrowdAgent* ag = crowdAgent(rt_);
  if (!ag) return Vector3::distance(nextPosition(), rt_.destination);
  long long frame = world().time().frameCount;
  if (rt_.distanceFrame == frame) return rt_.distance;
  NavService* svc = service();
  SurfaceState* st = surfaceOf(rt_);
  ServiceState& ss = svc->state();
  int n = 0;
  // The corner buffers belong to the service and are shared by its agents, so the results have to
  // be used before the next query overwrites them.
  st->mesh->query->findStraightPath(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(), ag->corridor.getPathCount(),
                                    ss.corners.data(), ss.cornerFlags.data(), ss.cornerRefs.data(), &n, kMaxCorners, 0);
  float d = 0;
  Vector3 prev = fromDt(ag->npos);
  // The path begins at the agent itself, so the first corner adds about nothing: corners (0, 0,
  // 0), (3, 0, 0), (3, 0, 4) give 0 + 3 + 4 = 7.
  for (int i = 0; i < n; ++i) {
    Vector3 c = fromDt(&ss.corners[static_cast<size_t>(i) * 3]);
    d += Vector3::distance(prev, c);
    prev = c;
  }
  // A full buffer may have cut the path short. The rest is estimated as a straight line, so the
  // result can be too small; if the last corner was the target, this adds zero.
  if (n == kMaxCorners) d += Vector3::distance(prev, fromDt(ag->corridor.getTarget()));
  rt_.distanceFrame = frame;
  rt_.distance = d;
  return d;
}

Vector3 NavAgent::steeringTarget() const {
  if (rt_.holdingLink) return rt_.link.end;
  const dtCrowdAgent* ag = crowdAgent(rt_);
  if (ag && ag->ncorners > 0) return fromDt(ag->cornerVerts);
  return nextPosition();
}

Vector3 NavAgent::velocity() const {
  const dtCrowdAgent* ag = crowdAgent(rt_);
  return ag ? fromDt(ag->vel) : Vector3{};
}

Vector3 NavAgent::desiredVelocity() const {
  const dtCrowdAgent* ag = crowdAgent(rt_);
  return ag ? fromDt(ag->dvel) : Vector3{};
}

Vector3 NavAgent::nextPosition() const {
  // The crowd's position is at ground level, without baseOffset, and advances even with
  // updatePosition off, so code moving the node itself can follow it. During a held link the node
  // is the only position there is.
  if (rt_.surface && !rt_.holdingLink) return rt_.position;
  return node().transform().position() - Vector3::up() * baseOffset;
}

void NavAgent::setNextPosition(const Vector3& p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
    Log::error("navigation agent " + node().path() + ": next position " + toString(p) + " is not a finite position; refused");
    return;
  }
  if (!crowdAgent(rt_)) return;
  SurfaceState* st = surfaceOf(rt_);
  dtCrowdAgent* ag = st->crowd->getEditableAgent(rt_.crowdIndex);
  float q[3] = {p.x, p.y, p.z};
  // The move slides along the mesh, so the agent may end up short of p. The result has to be
  // copied to npos as well, because the crowd's next update starts from there. The node follows at
  // the next step.
  ag->corridor.movePosition(q, st->mesh->query, st->crowd->getFilter(ag->params.queryFilterType));
  const float* now = ag->corridor.getPos();
  ag->npos[0] = now[0];
  ag->npos[1] = now[1];
  ag->npos[2] = now[2];
  rt_.position = fromDt(now);
}

bool NavAgent::isOnOffMeshLink() const { return rt_.onLink; }
const NavLinkInfo& NavAgent::currentOffMeshLinkData() const { return rt_.link; }

void NavAgent::completeOffMeshLink() {
  if (!rt_.onLink) return;
  NavService* svc = service();
  if (!svc) return;
  // Copied before the link data is cleared below.
  Vector3 end = rt_.link.end;
  svc->unplace(*this);
  rt_.onLink = rt_.holdingLink = false;
  rt_.link = {};
  // The new crowd entry knows nothing of the old target. Setting this before placeAgent makes it
  // request the destination again; if placement fails, the request waits for a later one.
  rt_.requestPending = rt_.hasDestination;
  svc->placeAgent(*this, end);
}

// ---- the service's side ----

void NavService::unplace(NavAgent& a) {
  auto& rt = a.runtime();
  if (SurfaceState* st = surfaceOf(rt); st && st->crowd && rt.crowdIndex >= 0) {
    st->crowd->removeAgent(rt.crowdIndex);
    if (rt.crowdIndex < static_cast<int>(st->crowdAgents.size())) st->crowdAgents[static_cast<size_t>(rt.crowdIndex)] = nullptr;
  }
  // Only crowd membership is undone. Destination and link flags stay, so a caller that wants the
  // agent to walk on sets requestPending from hasDestination.
  rt.surface = nullptr;
  rt.crowdIndex = -1;
}

bool NavService::placeAgent(NavAgent& a, const Vector3& at) {
  auto& rt = a.runtime();
  if (!rt.registered) return false;
  const dtQueryFilter& f = queryFilterFor(a.areaMask);
  // Half extents of the search box: radius 0.5 and height 2 reach 1 m sideways and 2 m up and
  // down; radius 0.8 reaches 1.6 m sideways.
  float r = std::max(1.0f, a.radius * 2.0f), h = std::max(2.0f, a.height);
  const float c[3] = {at.x, at.y, at.z}, ext[3] = {r, h, r};
  NavSurface* best = nullptr;
  float bestD = INFINITY, bestPt[3] = {at.x, at.y, at.z};
  for (NavSurface* s : surfaces_) {
    if (s->agentTypeID != a.agentTypeID) continue;
    SurfaceState* st = s->state();
    if (!st || !st->mesh) continue;
    dtPolyRef ref = 0;
    float p[3];
    st->mesh->query->findNearestPoly(c, ext, &f, &ref, p);
    // The query can find nothing without failing; a zero reference is the sign of it.
    if (!ref) continue;
    float d = Vector3::distance(at, fromDt(p));
    if (d < bestD) {
      bestD = d;
      best = s;
      std::copy(p, p + 3, bestPt);
    }
  }
  if (!best) return false;
  SurfaceState& st = *best->state();
  if (!st.ensureCrowd(std::max(64, st.crowdCapacity))) return false;
  dtCrowdAgentParams p = paramsFor(a, st, *this, rt.stopped ? 0.0f : a.speed);
  int idx = st.crowd->addAgent(bestPt, &p);
  // The crowd is full. Growing re-places its agents, so the parameters are built again for the
  // crowd that exists afterwards, which may be null if it could not be created.
  if (idx < 0) {
    growCrowd(*best);
    p = paramsFor(a, st, *this, rt.stopped ? 0.0f : a.speed);
    idx = st.crowd ? st.crowd->addAgent(bestPt, &p) : -1;
    if (idx < 0) return false;
  }
  rt.surface = best;
  rt.crowdIndex = idx;
  st.crowdAgents[static_cast<size_t>(idx)] = &a;
  rt.position = fromDt(st.crowd->getAgent(idx)->npos);
  rt.warnedOffMesh = false;
  rt.distanceFrame = -1;
  // Comes after surface and crowdIndex are set, since requestTarget finds the crowd entry through
  // them. A failed request does not undo the placement.
  if (rt.requestPending) requestTarget(a);
  writeNode(a);
  return true;
}

void NavService::growCrowd(NavSurface& s) {
  SurfaceState& st = *s.state();
  // Doubles from the present capacity, for example 64 to 128, so repeated spawning seldom has to
  // rebuild.
  int capacity = std::max(64, st.crowdCapacity * 2);
  std::vector<NavAgent*> moved;
  // Gathered before detachAgents, so the list does not depend on what that call leaves in each
  // agent's surface.
  for (NavAgent* a : agents_)
    if (a->runtime().surface == &s) moved.push_back(a);
  detachAgents(s);
  if (!st.ensureCrowd(capacity)) return;
  // Uses the last crowd position rather than the node's, which may differ when updatePosition is
  // off.
  for (NavAgent* a : moved) placeAgent(*a, a->runtime().position);
}

bool NavService::requestTarget(NavAgent& a) {
  auto& rt = a.runtime();
  const dtCrowdAgent* ag = crowdAgent(rt);
  if (!ag) {
    rt.requestPending = true;
    return true;
  }
  SurfaceState& st = *surfaceOf(rt);
  rt.requestPending = false;
  const dtQueryFilter* f = st.crowd->getFilter(ag->params.queryFilterType);
  const float c[3] = {rt.destination.x, rt.destination.y, rt.destination.z};
  const float ext[3] = {kDestinationReach, kDestinationReach, kDestinationReach};
  dtPolyRef ref = 0;
  float p[3];
  // Searches 4 m each way using the agent's own filter, so areas outside its mask are not matched.
  // A target 3 m above a flat floor snaps down to it; one 6 m above finds nothing.
  st.mesh->query->findNearestPoly(c, ext, f, &ref, p);
  if (!ref) {
    rt.targetFailed = true;
    rt.hasDestination = false;
    // Without this the agent would keep walking to its earlier target.
    st.crowd->resetMoveTarget(rt.crowdIndex);
    return false;
  }
  st.crowd->requestMoveTarget(rt.crowdIndex, ref, p);
  rt.destination = fromDt(p);
  rt.targetFailed = false;
  rt.hasDestination = true;
  rt.arrived = false;
  rt.distanceFrame = -1;
  return true;
}

// Agents are visited twice, since one crowd update moves all agents of a surface together:
// settings must be in before it and results are read after it.
void NavService::stepAgents(float dt) {
  // Where agents are, what they want, and how fast they may go.
  for (size_t i = 0; i < agents_.size(); ++i) {
    NavAgent& a = *agents_[i];
    auto& rt = a.runtime();
    if (rt.holdingLink) continue;
    Vector3 nodeAt = a.transform().position() - Vector3::up() * a.baseOffset;
    if (!crowdAgent(rt)) {
      rt.surface = nullptr;
      // Warns once for each spell off the mesh, as placeAgent resets the flag on success. A newly
      // placed agent already has its parameters and still joins this step's update.
      if (!placeAgent(a, nodeAt) && !rt.warnedOffMesh) {
        Log::warning("navigation agent " + a.node().path() + " is not on a navigation mesh");
        rt.warnedOffMesh = true;
      }
      continue;
    }
    // The limit is squared, so shifts up to 1 mm are ignored. With updatePosition off the node is
    // expected to go its own way and is not checked.
    bool moved = a.updatePosition && rt.wroteNode && (a.transform().position() - rt.lastWritten).sqrMagnitude() > 1e-6f;
    if (moved || rt.surface->agentTypeID != a.agentTypeID) {
      // Someone else moved the node (or gave the agent another type): the agent goes there,
      // keeping its destination.
      unplace(a);
      rt.requestPending = rt.hasDestination;
      if (!placeAgent(a, nodeAt)) continue;
    }
    SurfaceState& st = *surfaceOf(rt);
    dtCrowdAgent* ag = st.crowd->getEditableAgent(rt.crowdIndex);
    // Noted before the update, because once the agent is on the link that corner is no longer
    // ahead of it. The second pass uses it to tell which link was entered and where it starts.
    rt.linkCandidate = 0;
    if (ag->state == DT_CROWDAGENT_STATE_WALKING && ag->ncorners > 0 &&
        (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_OFFMESH_CONNECTION)) {
      rt.linkCandidate = ag->cornerPolys[ag->ncorners - 1];
      rt.linkCandidateStart = fromDt(&ag->cornerVerts[(ag->ncorners - 1) * 3]);
    }
    float speed = std::max(a.speed, 0.0f);
    if (rt.stopped || rt.arrived) {
      speed = 0;
      for (float* v : {ag->vel, ag->nvel, ag->dvel}) v[0] = v[1] = v[2] = 0;
    } else if (!a.autoBraking && dt > 0 && ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
      // The crowd eases into the last two radii; without braking the agent keeps its speed
      // there, only never stepping past the end.
      const float* end = &ag->cornerVerts[(ag->ncorners - 1) * 3];
      float dist = std::hypot(end[0] - ag->npos[0], end[2] - ag->npos[2]);
      float slow = std::max(a.radius, 0.05f) * 2.0f;
      // The crowd scales speed by dist / slow, and this factor cancels that. With radius 0.5,
      // speed 3.5 and dist 0.25, 3.5 * 1 / 0.25 = 14, which the crowd eases back to 3.5. At dist
      // 0.05 and dt 0.02 the cap is 2.5, which covers exactly the 0.05 left.
      if (dist < slow) speed = std::min(speed, dist / dt) * slow / std::max(dist, 1e-4f);
    }
    dtCrowdAgentParams p = paramsFor(a, st, *this, speed);
    // Sent every step, so changes to the component's settings take effect without further calls.
    st.crowd->updateAgentParameters(rt.crowdIndex, &p);
  }

  // With a zero dt nothing moves, but placement and the settings above are still handled.
  if (dt > 0)
    for (NavSurface* s : surfaces_)
      if (SurfaceState* st = s->state(); st && st->crowd && st->mesh) st->crowd->update(dt, nullptr);

  // What the crowd did.
  for (size_t i = 0; i < agents_.size(); ++i) {
    NavAgent& a = *agents_[i];
    auto& rt = a.runtime();
    const dtCrowdAgent* ag = crowdAgent(rt);
    if (!ag) continue;
    SurfaceState& st = *surfaceOf(rt);
    if (ag->state == DT_CROWDAGENT_STATE_INVALID) {
      // Its ground went (a rebuild took it away): it looks for a mesh again next step.
      unplace(a);
      rt.requestPending = rt.hasDestination;
      continue;
    }
    rt.position = fromDt(ag->npos);
    rt.distanceFrame = -1;
    if (ag->state == DT_CROWDAGENT_STATE_OFFMESH) {
      // Filled in once on entry and kept for the whole crossing.
      if (!rt.onLink) {
        rt.onLink = true;
        rt.link = {};
        rt.link.valid = true;
        // The corridor has already been advanced over the link, so its position is the far end
        // while the agent is still at the near one.
        rt.link.end = fromDt(ag->corridor.getPos());
        rt.link.start = rt.linkCandidate ? rt.linkCandidateStart : rt.position;
        const dtOffMeshConnection* con = rt.linkCandidate ? st.mesh->nav->getOffMeshConnectionByRef(rt.linkCandidate) : nullptr;
        for (NavLink* l : links_)
          if (con && l->runtime().id == con->userId) {
            rt.link.link = l;
            rt.link.area = l->runtime().builtArea;
            rt.link.activated = l->runtime().builtActivated;
          }
      }
      if (!a.autoTraverseOffMeshLink) {
        // Crossed by code: out of the crowd until completeOffMeshLink.
        NavSurface* s = rt.surface;
        unplace(a);
        rt.surface = s;
        rt.holdingLink = true;
        continue;
      }
    } else if (rt.onLink) {
      rt.onLink = false;
      rt.link = {};
    }
    if (rt.hasDestination && !rt.arrived && !rt.onLink && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
        ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
      const float* end = &ag->cornerVerts[(ag->ncorners - 1) * 3];
      // Measured on the ground plane, ignoring height. With more than one corner left the path
      // still bends, so a short direct distance, perhaps through a wall, must not count as
      // arrival.
      float dist = ag->ncorners == 1 ? std::hypot(end[0] - ag->npos[0], end[2] - ag->npos[2]) : INFINITY;
      if (dist <= std::max(a.stoppingDistance, 0.05f)) rt.arrived = true;
    }
    writeNode(a);
    if (a.updateRotation && dt > 0) {
      Vector3 v{ag->vel[0], 0, ag->vel[2]};
      // Below 0.1 m/s the heading is too unsteady to follow, so the agent keeps facing as it was.
      if (v.sqrMagnitude() > 0.01f) {
        // Taking x before z puts 0 degrees at +z and 90 at +x, matching yaw about y.
        float target = std::atan2(v.x, v.z) * kRad2Deg;
        // At 120 degrees per second and a dt of 0.02 the turn is at most 2.4 degrees a step. Pitch
        // and roll are set to zero below.
        float yaw = mathf::moveTowardsAngle(a.transform().eulerAngles().y, target, std::max(a.angularSpeed, 0.0f) * dt);
        a.transform().setRotation(Quaternion::euler(0, yaw, 0));
      }
    }
  }
}

}  // namespace engine
