#pragma once
// Inside the physics module only: the Bullet objects behind colliders, bodies and joints.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/ShapeCasts.h"

namespace engine::physics_detail {

struct BodyState;
struct ColliderState;

inline btVector3 toBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform toBt(const Vector3& p, const Quaternion& r) { return btTransform(toBt(r), toBt(p)); }

// Exact comparisons: a pose pushed into Bullet is refreshed only when it really changed.
inline bool same(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool same(const Quaternion& a, const Quaternion& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// Friction of every collider (the game gives them no materials of their own).
constexpr float kFriction = 0.6f;

// Hung on every Bullet object we make: what it stands for.
struct ObjectTag {
  ColliderState* collider = nullptr;  // objects of one collider
  BodyState* body = nullptr;          // a body's compound, or the body a lone object follows
  int layerBits = 0;                  // layers of the colliders inside
  bool trigger = false;
  bool dynamic = false;  // a non-kinematic body's compound
  bool moving = false;   // anything but a static collider
  bool passive = false;  // set by the broadphase: see Broadphase
};

struct ColliderState {
  Impl* impl = nullptr;
  Collider* owner = nullptr;
  size_t slot = 0;  // index in Impl::colliders

  std::unique_ptr<btCollisionShape> shape;
  std::shared_ptr<const MeshData> meshKeep;  // keeps a shared mesh alive while the shape uses it
  bool solidInCompound = false;    // part of the body's compound (else a lone object)
  BodyState* body = nullptr;
  std::unique_ptr<btCollisionObject> object;  // lone object
  bool inWorld = false;
  ObjectTag tag;

  // What the shape was built from.
  Collider::ShapeKey key;
  Vector3 center;
  Vector3 scale{1, 1, 1};
  bool trigger = false;
  int layer = 0;
  // Node pose last pushed into Bullet.
  Vector3 lastPos;
  Quaternion lastRot;
  // Transform::changeCount() when the sync last compared the node's pose and scale (0: never).
  std::uint64_t poseCheckedAt = 0;
  // Pose in the body's node frame (compound children).
  Vector3 relPos;
  Quaternion relRot;
  // The nodes from the collider's node up to its body's node (or the root) when bound.
  std::vector<Node*> chain;
  bool removed = false;
  bool mover = false;  // the character mover (a collider's kind never changes)
  ColliderKind kind = ColliderKind::Box;

  bool isMover() const { return mover; }
};

struct BodyState {
  Impl* impl = nullptr;
  RigidBody* owner = nullptr;
  size_t slot = 0;
  std::unique_ptr<btRigidBody> rigid;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderState*> children;  // compound children, by child index
  std::vector<ColliderState*> lone;      // triggers and meshes that follow the body
  ObjectTag tag;
  bool inWorld = false;
  // In Bullet's world too: a body of no solid collider and no joint stays out (nothing there
  // could meet it; a kinematic one's velocities are worked out all the same, a dynamic one is
  // stepped by stepFreeBodies).
  bool inBullet = false;
  bool compoundDirty = true;
  bool rebuildQueued = false;  // in Impl::rebuildQueue
  int generation = 0;
  int depth = 0;
  Vector3 com;  // centre of mass in the node's frame, world units
  btVector3 unitInertia{0.1f, 0.1f, 0.1f};  // for a mass of 1
  Vector3 lastPos;
  Quaternion lastRot;
  // Transform::changeCount() when the sync last compared the node's pose (0: never).
  std::uint64_t poseCheckedAt = 0;
  Vector3 preStepVelocity;
  // Outside Bullet's world: what one step's damping keeps of the speeds, as Bullet works it out
  // (a power), for the dampings and step length it was worked out for.
  float keepLinear = 1, keepAngular = 1;
  float keptFor[3] = {-1, -1, -1};  // linear damping, angular damping, step
  bool kinematicQueued = false;  // in Impl::kinematicMoved
  // A kinematic body turned over the last step, its angular velocity not yet worked out from the
  // turn: that waits until something reads it (see DynamicsWorld::saveKinematicState).
  bool angularPending = false;
  btMatrix3x3 turnFrom, turnTo;
  btScalar turnStep = 0;
  // Settings last applied.
  float mass = -1, drag = -1, angularDrag = -1;
  bool useGravity = true, kinematic = false, continuous = true;
  BodyConstraints constraints = BodyConstraints::None;
};

struct JointState {
  Joint* owner = nullptr;
  std::unique_ptr<btTypedConstraint> constraint;
  BodyState* a = nullptr;
  BodyState* b = nullptr;
  int genA = -1, genB = -1;
  // The body on the joint's own node, as last looked up: it can only change when a body comes
  // to that node or goes from it, which forgets it (Impl::forgetOwnBodies).
  BodyState* own = nullptr;
  bool ownKnown = false;
  // The constraint is in Bullet's world: only while a side is dynamic (between kinematic bodies,
  // a live player's ragdoll, it holds nothing and would only cost the solver).
  bool inBullet = false;
};

// Collider pair touching in a step.
struct PairRec {
  ColliderState* a = nullptr;
  ColliderState* b = nullptr;
  unsigned long long key = 0;
  bool trigger = false;
  int pointCount = 0;
  ContactPoint points[Contact::kMaxPoints];  // as seen from a
  float impulse = 0;
};

enum class EventKind { Enter, Stay, Exit };
struct PairEvent {
  EventKind kind;
  PairRec pair;
  // The bodies' nodes when the event was made (a leaving collider has lost its body by then).
  Node* aBody = nullptr;
  Node* bBody = nullptr;
};

// Bullet's tree broadphase, with one kind of object kept out of the search for pairs. An object
// that is neither a dynamic body nor a trigger but moves (a kinematic body, a collider that
// follows one, the character mover) makes pairs only with dynamic bodies and triggers: the
// filter turns down everything else. Crowds of such objects (a pack of pursuers) overlap one
// another, and every time one of them was re-sorted the broadphase visited all the others only
// for the filter to turn them down. Their leaves stay in Bullet's trees (queries and the others'
// searches find them as before), but their own searches run over a small second tree that
// holds only the dynamic bodies and triggers, at the same bounds as in Bullet's trees.
class Broadphase : public btDbvtBroadphase {
 public:
  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                 int group, int mask, btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;
  // The dynamic bodies and triggers whose leaves meet the box, into out.
  void seekersIn(const btVector3& aabbMin, const btVector3& aabbMax, std::vector<const btCollisionObject*>& out);
  // Moves on whenever a leaf may have come, gone or changed its box (queries keep a list of the
  // leaves taken at one count); the second only when a leaf came or went.
  std::uint64_t changes() const { return changes_; }
  std::uint64_t comings() const { return comings_; }

 private:
  std::uint64_t changes_ = 0, comings_ = 0;
  // The pairs of a passive object's leaf with every seeker it overlaps.
  void findSeekers(btDbvtProxy* proxy);
  // Brings a seeker's leaf in the second tree to its bounds in Bullet's trees.
  void syncSeeker(size_t index);
  // A leaf in Bullet's tree of moving leaves whose new box lies inside it: takes the box and
  // moves the leaf to the current stage, as Bullet's setAabb does when it keeps a leaf.
  void keepLeaf(btDbvtProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax);

  btDbvt seekers_;
  // Seekers in the order they came (so the second tree is built the same way each run).
  std::vector<std::pair<btDbvtProxy*, btDbvtNode*>> seekerList_;
  std::unordered_map<const btBroadphaseProxy*, size_t> seekerIndex_;
};

class OverlapFilter : public btOverlapFilterCallback {
 public:
  explicit OverlapFilter(Impl& impl) : impl_(impl) {}
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;

 private:
  Impl& impl_;
};

// A query's filter: layers, triggers and objects to leave out.
struct QueryFilter {
  int mask = -1;
  bool triggers = true;
  const Impl* impl = nullptr;
  const btCollisionObject* ignore = nullptr;
  const Node* ignoreSubtree = nullptr;  // the character mover's own node and children
  bool acceptObject(const btCollisionObject* o) const;
  // The collider hit in an object (child index for compounds), or nullptr when filtered out.
  Collider* accept(const btCollisionObject* o, int childIndex) const;
};

// Bullet's world with two passes of its step trimmed. The bounding boxes of what code moves
// (kinematic bodies, lone colliders, the character mover) are refreshed as they are moved, so
// the step refreshes only the bodies it moves itself (and none that nothing can find: a body of
// no colliders); and only the kinematic bodies that moved since the last step, or the step
// before, have their velocities worked out: the angular ones only when the solver or code reads
// them (most turning bodies are bone-borne hit boxes that push nothing).
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void updateAabbs() override;
  Impl* impl = nullptr;
  // Works out the angular velocity of a kinematic body that turned over the last step, if it
  // waits (before anything reads it).
  static void resolveAngular(BodyState& b);

 protected:
  void saveKinematicState(btScalar timeStep) override;
  void solveConstraints(btContactSolverInfo& info) override;
  // Only bodies swept against tunnelling can make predictive contacts: Bullet's own pass
  // predicts the motion of every awake body to find them.
  void createPredictiveContacts(btScalar timeStep) override;
  // With no dynamic body and no constraint in the world (kinematic bodies and lone colliders
  // only) there are no islands to build and nothing to solve.
  void calculateSimulationIslands() override;

 private:
  btAlignedObjectArray<btRigidBody*> swept_;  // createPredictiveContacts' list, reused
  bool nothingToSolve() const;
};

struct RawHit {
  Collider* collider;
  float fraction;
  btVector3 normal;
  btVector3 point;
  int triangle;
};

struct Impl {
  explicit Impl(World& w);
  ~Impl();

  World& world;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  Broadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  DynamicsWorld dyn;
  OverlapFilter filter;
  Vector3 gravity{0, -9.81f, 0};
  unsigned rows[32];

  std::vector<std::unique_ptr<ColliderState>> colliders;
  std::vector<std::unique_ptr<BodyState>> bodies;
  std::vector<std::unique_ptr<JointState>> joints;
  // The dynamic bodies in the world, parents before children, for writing poses back.
  std::vector<BodyState*> bodyOrder;
  bool orderDirty = true;
  // Something waits in flush(); queries skip it entirely otherwise.
  bool dirty = true;
  bool jointsDirty = false;
  bool readdAll = false;
  std::vector<ColliderState*> unbound;  // colliders waiting to find their body
  // Bodies whose compound is to be laid out again (or that are not in Bullet's world yet), so
  // finding them does not mean looking at every body; and the list being worked through.
  std::vector<BodyState*> rebuildQueue, rebuilding;
  // Kinematic bodies moved (or put in the world) since the last step, and those that moved in it:
  // the ones whose velocity the next step works out (the others' is zero already).
  std::vector<BodyState*> kinematicMoved;
  void queueKinematic(BodyState& b);

  // Contacts and triggers.
  std::vector<PairRec> prevPairs, curPairs;
  // Trigger pairs found touching in the step's narrow phase (see touchTriggers), for collectPairs.
  std::vector<std::pair<ColliderState*, ColliderState*>> triggerTouches;
  std::vector<PairEvent> events;
  bool delivering = false;
  std::vector<std::unique_ptr<ColliderState>> graveyard;  // freed after delivery

  // Reused query storage.
  std::vector<RawHit> rawHits;
  std::vector<Collider*> overlapScratch;
  btAlignedObjectArray<const btDbvtNode*> nodeStack;
  std::vector<const btCollisionObject*> candidates;
  std::vector<const btCollisionObject*> moverCandidates;  // what one move of the mover may touch
  LeafList leafList;
  btSphereShape querySphere{1.0f};
  btBoxShape queryBox{btVector3(1, 1, 1)};
  btCollisionObject queryObject;

  bool collides(int a, int b) const { return (rows[a & 31] >> (b & 31)) & 1u; }
  int collisionMaskOf(int layer) const { return static_cast<int>(rows[layer & 31]); }
  bool masksCollide(int bitsA, int bitsB) const;

  // Registration (from component callbacks).
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void addBody(RigidBody& b);
  void removeBody(RigidBody& b);
  void addJoint(Joint& j);
  void removeJoint(Joint& j);
  // A body came to the node or went from it: its joints look their own body up again.
  void forgetOwnBodies(const Node& node);

  // Makes every registered thing ready for a query or a step.
  void flush();
  void bind(ColliderState& cs);
  void unbind(ColliderState& cs);
  void rebindSubtree(Node& node);
  BodyState* findBody(ColliderState& cs, std::vector<Node*>& chain) const;
  bool buildShape(ColliderState& cs);
  // Rebuilds the shape when the collider's settings or scale changed; true when it did (a lone
  // ball's new radius is taken in place, which counts as not).
  // mayHaveMoved false: the node's chain is unchanged since the last look, so is its scale.
  bool checkShape(ColliderState& cs, bool mayHaveMoved = true);
  void rebuildShape(ColliderState& cs);
  // What Bullet's updateSingleAabb does for an object it does not move itself (a kinematic
  // body, a lone collider): the shape's box, widened by the contact threshold, to the broadphase.
  void refreshBox(btCollisionObject& o);
  void makeLoneObject(ColliderState& cs);
  void addLone(ColliderState& cs);
  void removeLone(ColliderState& cs);
  void rebuildCompound(BodyState& b);
  // Marks the body's compound for laying out again.
  void markCompoundDirty(BodyState& b);
  // Lays out the marked compounds (and, with notInWorld, puts in the bodies still out of
  // Bullet's world), in the order of the bodies list.
  void rebuildMarked(bool notInWorld);
  void applyBodySettings(BodyState& b, bool force);
  void addBodyToWorld(BodyState& b);
  void removeBodyFromWorld(BodyState& b);
  void enterBullet(BodyState& b);
  void refreshTag(ColliderState& cs);
  void refreshBodyTag(BodyState& b);
  void updateJoints();
  void destroyJointConstraint(JointState& j);
  void makeJointConstraint(JointState& j, BodyState* a, BodyState* b);
  void sortBodies();

  // Poses.
  btTransform colliderWorld(const ColliderState& cs) const;
  // The same from the node's world pose and scale, when the caller has them.
  btTransform colliderWorld(const ColliderState& cs, const Vector3& position, Quaternion rotation, const Vector3& scale) const;
  btTransform bodyWorld(const BodyState& b) const;  // centre-of-mass frame from the node
  void syncTransforms();
  // One body's part of syncTransforms: its settings and, when code moved its node, its pose.
  void syncBody(BodyState& b);
  // Its pose part, for a body whose node (or one above it) moved since the last look.
  void syncBodyPose(BodyState& b);
  // And one collider's: its binding, shape and, when code moved its node, its pose.
  void syncCollider(ColliderState& cs);
  // Steps the dynamic bodies kept out of Bullet's world as its step would.
  void stepFreeBodies(float dt);
  void writeBack();

  // Events.
  // A pair with a trigger needs only to know whether the two touch, not how deep: tests it here
  // instead of Bullet's contact generation. False when a shape is not convex (Bullet's way then).
  bool touchTriggers(btBroadphasePair& pair);
  void collectPairs();
  void diffPairs();
  void deliverEvents();
  void deliver(const PairEvent& e);
  // A collider leaves: its pairs end now. bodyNode is the node of the body it had.
  void dropPairsOf(ColliderState& cs, Node* bodyNode);

  // Queries.
  float clampLength(float d) const;
  bool rayClosest(const btVector3& from, const btVector3& to, const QueryFilter& f, RaycastHit& hit);
  // The nearest hit distance of the rays from one point to each end (ends equal to the start
  // left out), -1 when none hits: one walk of the broadphase over the box around them all.
  float nearestOfFan(const btVector3& from, const btVector3* to, size_t n, const QueryFilter& f);
  int rayAll(const btVector3& from, const btVector3& to, const QueryFilter& f);  // into rawHits, sorted
  bool sweepClosest(const btConvexShape& shape, const btTransform& from, const btTransform& to, const QueryFilter& f,
                    RaycastHit& hit);
  int sweepAll(const btConvexShape& shape, const btTransform& from, const btTransform& to, const QueryFilter& f);
  // Colliders overlapping the query object (already shaped and placed) into overlapScratch.
  int overlap(const QueryFilter& f);
  // The broadphase's leaves, taken again when it changed since they were last taken.
  const LeafList& leaves();
  // The objects whose leaves meet the box into candidates, from the list of leaves, leaving out
  // what the filter turns down at once.
  void gatherNear(const btVector3& aabbMin, const btVector3& aabbMax, const QueryFilter& f);
  RaycastHit toHit(const RawHit& h, float length) const;
  QueryFilter filterFor(int mask, QueryTriggers t, bool hitTriggersByDefault) const;
  Vector3 closestPoint(const ColliderState& cs, const Vector3& point);
};

inline ObjectTag* tagOf(const btCollisionObject* o) { return o ? static_cast<ObjectTag*>(o->getUserPointer()) : nullptr; }

// Collider of a Bullet object (the child for compounds).
Collider* colliderOf(const btCollisionObject* o, int childIndex);
ColliderState* stateOf(const btCollisionObject* o, int childIndex);

}  // namespace engine::physics_detail
