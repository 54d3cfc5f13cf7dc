#include "common/Helper.h"

#include <cmath>
#include <random>

#include "common/Headings.h"
#include "engine/core/Layers.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"

using engine::Node;
using engine::Vector2;
using engine::Vector3;

namespace Brantwell::QFX::Scripts {

namespace {

// The world's generator keeps seeded runs replayable; without a world (tools, early start-up)
// a private generator stands in.
int randomBelow(int count) {
  if (engine::World::exists()) return engine::World::current().random().range(0, count);
  static std::mt19937 fallback{std::random_device{}()};
  if (count <= 0) return 0;
  return std::uniform_int_distribution<int>(0, count - 1)(fallback);
}

float signedAngle(float a) { return a > 180.0f ? a - 360.0f : a; }

// Pitch (x, positive looking down) and yaw (y) in degrees of the orientation that looks along
// the direction with world up as up, read off the direction itself rather than through that
// rotation and back: pitch in [-90, 90], yaw in [-180, 180]. As with that rotation, no direction
// gives zeros and a straight look up or down has no yaw.
Vector2 lookAngles(const Vector3& direction) {
  const Vector3 z = direction.normalized();
  if (z.sqrMagnitude() == 0.0f) return {};
  const float pitch = std::asin(engine::mathf::clamp(-z.y, -1.0f, 1.0f)) * engine::kRad2Deg;
  const float yaw = z.x * z.x + z.z * z.z < 1e-12f ? 0.0f : std::atan2(z.x, z.z) * engine::kRad2Deg;
  return {pitch, yaw};
}

void setLayerTree(Node& node, int layer, int headLayer) {
  // The head keeps its own layer so that head shots still register on it.
  if (headLayer >= 0 && node.layer == headLayer) return;
  node.layer = layer;
  for (Node* child : node.children())
    if (child) setLayerTree(*child, layer, headLayer);
}

}  // namespace

// ---- frame wait ----

void Helper::WaitFor::await_suspend(engine::Routine::Handle h) const {
  // A frame wait is ready once the frame counter has passed `after`, so n frames from now
  // means after = now + n - 1.
  h.promise().wait.what = engine::RoutineWait::Frame{engine::routineFrameCount() + frameCount - 1};
}

namespace {
engine::Routine countFrames(int frameCount) {
  for (int i = 0; i < frameCount; ++i) co_await engine::NextFrame{};
}
}  // namespace

Helper::WaitFor::operator engine::Routine() const { return countFrames(frameCount); }

// ---- angles and numbers ----

float Helper::DeltaAngle(float a, float b) {
  float d = engine::mathf::repeat(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float Helper::ClampAngle(float angle, float min, float max) {
  // Step-wise wrapping never ends for huge values (adding 360 no longer changes them),
  // so those are reduced in one go first.
  if (!(std::fabs(angle) <= 1.0e6f)) angle = std::fmod(angle, 360.0f);
  while (angle < -360.0f || angle > 360.0f) {
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
  }
  return engine::mathf::clamp(angle, min, max);
}

float Helper::ConvertAngle(float angle) {
  if (angle >= 0.0f || std::isnan(angle)) return angle;
  float sum = angle + 360.0f;
  return sum > 310.0f ? 360.0f - sum : sum;
}

namespace {
// The (x, z) whose atan2 is lookAngles' yaw of a direction: its own, or straight ahead for one that
// stands straight up or down.
engine::Vector2 directionHeading(const Vector3& d) {
  const float across = d.x * d.x + d.z * d.z, length2 = d.sqrMagnitude();
  if (length2 == 0.0f || across < 1e-12f * length2) return {0, 1};
  return {d.x, d.z};
}
}  // namespace

float Helper::AngleBetween(const Vector3& direction1, const Vector3& direction2) {
  if (direction1 == Vector3::zero() || direction2 == Vector3::zero()) return 0.0f;
  // DeltaAngle of the two yaws, from one atan2 of both headings instead of one for each.
  return Headings::turnBetween(directionHeading(direction1), directionHeading(direction2));
}

Vector2 Helper::AngleBetween(const Vector3& direction1, const Node* obj) {
  if (!obj) return Vector2::zero();
  return AngleBetween(direction1, obj->transform().rotation());
}

Vector2 Helper::AngleBetween(const Vector3& direction1, const engine::Quaternion& rotation) {
  // The x and y of the rotation's Euler angles, by the same sums and branch, without their z; the
  // yaws' delta angle from one atan2 of both headings.
  const engine::Quaternion q = rotation.normalized();
  const float sx = engine::mathf::clamp(-2.0f * (q.y * q.z - q.w * q.x), -1.0f, 1.0f);
  const float otherPitch = std::asin(sx) * engine::kRad2Deg;
  return {DeltaAngle(lookAngles(direction1).x, otherPitch),
          Headings::turnBetween(directionHeading(direction1), Headings::headingOf(q))};
}

float Helper::AngleBetween(const Vector3& direction1, const Vector3& position1, std::string_view) {
  return DeltaAngle(lookAngles(direction1).y, signedAngle(position1.y));
}

bool Helper::IsBetween(double testValue, double bound1, double bound2) {
  double lo = bound1 < bound2 ? bound1 : bound2;
  double hi = bound1 < bound2 ? bound2 : bound1;
  return testValue >= lo && testValue <= hi;
}

bool Helper::ReachedPositionAndRotation(const Vector3& position1, const Vector3& position2, const Vector3& angles1,
                                        const Vector3& angles2) {
  for (int i = 0; i < 3; ++i) {
    if (!(std::fabs(position1[i] - position2[i]) < 0.2f)) return false;
    if (!(std::fabs(angles1[i] - angles2[i]) < 0.2f)) return false;
  }
  return true;
}

bool Helper::ReachedPositionAndRotation(const Vector3& position1, const Vector3& position2, float positionDelta) {
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(position1[i] - position2[i]) < positionDelta)) return false;
  return true;
}

bool Helper::ReachedPositionAndRotationAccurate(Vector3& position1, const Vector3& position2, Vector3& angles1,
                                                const Vector3& angles2, float rotationError, float positionError) {
  for (int i = 0; i < 3; ++i) {
    if (!(std::fabs(position1[i] - position2[i]) < positionError)) return false;
    float d = std::fabs(angles1[i] - angles2[i]);
    if (d > 180.0f) d -= 360.0f;
    if (!(std::fabs(d) < rotationError)) return false;
  }
  // Close enough: snap, so the mover does not creep towards the target forever.
  position1 = position2;
  angles1 = angles2;
  return true;
}

Vector3 Helper::MoveObjInNewPosition(const Vector3& position, const Vector3& newPosition, float Speed) {
  return Vector3::lerp(position, newPosition, Speed);
}

Vector2 Helper::RadianToVector2(float radian) { return {std::cos(radian), std::sin(radian)}; }

Vector2 Helper::DegreeToVector2(float degree) { return RadianToVector2(degree * 0.017453292f); }

int Helper::GetRandomIndex(int& index, int count) {
  int r = randomBelow(count);
  if (r == index) r = r + 1 > count - 1 ? 0 : r + 1;
  index = r;
  return r;
}

int Helper::Bit(int a, int b) { return static_cast<int>((static_cast<unsigned>(a) >> (b & 31)) & 1u); }

engine::Color Helper::GetAreaColor(int i) {
  if (i == 0) return {0.0f, 0.75f, 1.0f, 0.5f};
  float r = static_cast<float>((Bit(i, 4) + 2 * Bit(i, 1) + 1) * 63) / 255.0f;
  float g = static_cast<float>((Bit(i, 3) + 2 * Bit(i, 2) + 1) * 63) / 255.0f;
  float b = static_cast<float>((Bit(i, 5) + 2 * Bit(i, 0) + 1) * 63) / 255.0f;
  return {r, g, b, 0.5f};
}

std::string Helper::GenerateRandomString(int count) {
  static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  if (count <= 0) return out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out += kAlphabet[static_cast<size_t>(randomBelow(static_cast<int>(kAlphabet.size())))];
  return out;
}

std::string Helper::CorrectName(std::string_view currentName) {
  static constexpr std::string_view kClone = "(Clone)";
  std::string out(currentName);
  for (size_t at = out.find(kClone); at != std::string::npos; at = out.find(kClone, at)) out.erase(at, kClone.size());
  return out;
}

std::vector<bool> Helper::ButtonsStatus(int size) { return std::vector<bool>(static_cast<size_t>(size > 0 ? size : 0), true); }

// ---- layers ----

int Helper::NamedLayers::mask() const {
  if (final_) return mask_;
  int m = 0;
  bool all = true;
  for (std::string_view name : names_) {
    const int layer = engine::layers::nameToLayer(name);
    if (layer >= 0) m |= 1 << layer;
    else all = false;
  }
  mask_ = m;
  final_ = all;
  return m;
}

int Helper::LayerMask() {
  static const NamedLayers ignored{"Character", "Grass", "Head", "Noise Collider", "Smoke"};
  return ~ignored.mask();
}

int Helper::MultiplayerLayerMask(bool isMultiplayerWeapon) {
  if (!isMultiplayerWeapon) return LayerMask();
  static const NamedLayers ignored{"Character", "MultiplayerCharacter", "Grass", "Head", "Noise Collider", "Smoke"};
  return ~ignored.mask();
}

bool Helper::HasLayer(int layerMask, int layer) { return Bit(layerMask, layer) == 1; }

std::array<bool, 32> Helper::HasLayers(int layerMask) {
  std::array<bool, 32> out{};
  for (int n = 0; n < 32; ++n) out[static_cast<size_t>(n)] = HasLayer(layerMask, n);
  return out;
}

void Helper::ChangeLayersRecursively(Node* node, std::string_view name) {
  if (!node) return;
  int layer = engine::layers::nameToLayer(name);
  // An unknown name has no layer to move to; leave the tree as it is.
  if (layer < 0) return;
  int headLayer = name == "Character" ? engine::layers::nameToLayer("Head") : -1;
  setLayerTree(*node, layer, headLayer);
}

// ---- scene objects ----

void Helper::EnableAllParents(Node* childObject) {
  for (Node* n = childObject; n; n = n->parent()) n->setActive(true);
}

void Helper::CopyTransformsRecurse(const Node* src, Node* dst) {
  if (!src || !dst) return;
  dst->transform().setPositionAndRotation(src->transform().position(), src->transform().rotation());
  for (Node* child : dst->children()) {
    if (!child) continue;
    for (Node* counterpart : src->children())
      if (counterpart && counterpart->name == child->name) {
        CopyTransformsRecurse(counterpart, child);
        break;
      }
  }
}

}  // namespace Brantwell::QFX::Scripts
