/*
 * Implements the engine's scalar helpers, vectors, quaternions, colours and 4x4 matrices, plus
 * their text form. The functions depend only on their arguments; smoothing keeps its state in a
 * velocity that the caller stores and passes back each step. Angles go in and out in degrees,
 * except the step of Vector3::rotateTowards, which is in radians. Matrices act on column vectors,
 * so in a product the right-hand factor applies first. Degenerate input such as zero-length
 * vectors is mostly caught by small thresholds that return a zero, identity or default value.
 */
#include "engine/math/Math.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace engine {

namespace mathf {

// Wraps by subtracting whole lengths with floor, so negative values wrap upwards as well:
// repeat(-30, 360) takes off -1 lengths and gives 330. A plain fmod would give -30.
float repeat(float t, float length) {
  if (length == 0.0f) return 0.0f;
  float r = t - std::floor(t / length) * length;
  // Float rounding can land exactly on length; keep the result in [0, length).
  if (r >= length) r -= length;
  if (r < 0.0f) r = 0.0f;
  return r;
}

// Folds a sawtooth of twice the length into a triangle wave. With length 3, t = 4 gives 3 - |4 -
// 3| = 2, and t = -1 wraps to 5 and gives 1.
float pingPong(float t, float length) {
  t = repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}

// The shortest signed turn, in (-180, 180]. From 350 to 10 the difference of -340 wraps to 20;
// from 10 to 350 it wraps to 340 and becomes -20. A half turn stays at +180.
float deltaAngle(float current, float target) {
  float d = repeat(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

// The result is not wrapped: halfway from 350 to 10 is 360, not 0.
float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

// Returns target itself once it is within reach, so repeated steps end on the exact value. A
// negative maxDelta moves away from the target.
float moveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + sign(target - current) * maxDelta;
}

// Steps along the shorter way round. From 350 towards 10 by 5, d is 20 and the result 355. Within
// reach it returns target as given, so the value can jump by a whole turn, here to 10 and not 370.
float moveTowardsAngle(float current, float target, float maxDelta) {
  float d = deltaAngle(current, target);
  if (-maxDelta < d && d < maxDelta) return target;
  return moveTowards(current, current + d, maxDelta);
}

// The tolerance grows with the larger magnitude, and the kEpsilon term keeps it from shrinking to
// nothing near zero.
bool approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), kEpsilon * 8.0f);
}

// Moves current towards target like a critically damped spring. The caller keeps velocity between
// calls. From 0 to 10 at rest, with smoothTime 0.5, dt 0.1 and a large maxSpeed, omega is 4, decay
// about 0.67, the result about 0.62 and velocity about 10.7.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  // No time has passed, so velocity stays untouched; the division by dt further down also needs dt
  // above 0.
  if (dt <= 0.0f) return current;
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  // Limiting the distance to maxSpeed * smoothTime limits the speed. The target is then moved to
  // match the shortened distance, which is why the real one is kept in originalTo.
  change = clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  // Never overshoot the target.
  if ((originalTo - current > 0.0f) == (output > originalTo)) {
    // With output equal to originalTo the next line makes velocity 0, so the following call starts
    // at rest.
    output = originalTo;
    velocity = (output - originalTo) / dt;
  }
  return output;
}

float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed) {
  // Moves the target to within half a turn of current, so the smoothing takes the short way. The
  // result can therefore lie outside 0 to 360.
  target = current + deltaAngle(current, target);
  return smoothDamp(current, target, velocity, smoothTime, dt, maxSpeed);
}

// Eases with 3t² - 2t³, whose slope is 0 at both ends. From 0 to 10 at t = 0.25 the weight is
// 0.15625 and the result 1.5625.
float smoothStep(float from, float to, float t) {
  t = clamp01(t);
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

}  // namespace mathf

// ---- Vector2 ----
Vector2 Vector2::normalized() const {
  // Vectors no longer than 1e-5 give a default vector instead of a division by almost nothing.
  float m = magnitude();
  return m > 1e-5f ? *this / m : Vector2{};
}
Vector2 Vector2::lerp(Vector2 a, Vector2 b, float t) { t = mathf::clamp01(t); return a + (b - a) * t; }
Vector2 Vector2::moveTowards(Vector2 a, Vector2 b, float maxDelta) {
  Vector2 d = b - a;
  float m = d.magnitude();
  // The zero test keeps d / m from dividing by 0 when the points coincide and maxDelta is
  // negative.
  if (m <= maxDelta || m == 0.0f) return b;
  return a + d / m * maxDelta;
}
float Vector2::angle(Vector2 a, Vector2 b) {
  float denom = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
  if (denom < 1e-15f) return 0.0f;
  // Rounding can push the cosine slightly past 1, where acos returns NaN, hence the clamp.
  return std::acos(mathf::clamp(dot(a, b) / denom, -1.0f, 1.0f)) * kRad2Deg;
}
float Vector2::signedAngle(Vector2 a, Vector2 b) {
  // The sign comes from the z part of the cross product, so counter-clockwise is positive with y
  // up: from (1, 0) to (0, 1) it is 1 and the angle +90.
  float s = mathf::sign(a.x * b.y - a.y * b.x);
  return angle(a, b) * s;
}

// ---- Vector3 ----
Vector3 Vector3::normalized() const {
  float m = magnitude();
  return m > 1e-5f ? *this / m : Vector3{};
}
Vector3 Vector3::lerp(const Vector3& a, const Vector3& b, float t) { return lerpUnclamped(a, b, mathf::clamp01(t)); }
Vector3 Vector3::lerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }

// Turns the direction and blends the length separately. From (2, 0, 0) to (0, 4, 0) at t = 0.5 the
// direction is at 45 degrees and the length 3. Vectors close to zero have no usable direction and
// are blended in a straight line.
Vector3 Vector3::slerp(const Vector3& a, const Vector3& b, float t) {
  t = mathf::clamp01(t);
  float ma = a.magnitude(), mb = b.magnitude();
  if (ma < 1e-6f || mb < 1e-6f) return lerp(a, b, t);
  Vector3 na = a / ma, nb = b / mb;
  float d = mathf::clamp(dot(na, nb), -1.0f, 1.0f);
  float theta = std::acos(d) * t;
  // The part of nb at right angles to na. Together they span the plane of the turn, so cos and sin
  // of theta place the result on the arc.
  Vector3 rel = nb - na * d;
  if (rel.sqrMagnitude() < 1e-12f) {
    // Parallel or opposite: pick any perpendicular axis.
    Vector3 axis = std::fabs(na.x) < 0.9f ? cross(na, right()) : cross(na, up());
    rel = axis;
  }
  rel = rel.normalized();
  float mag = mathf::lerpUnclamped(ma, mb, t);
  return (na * std::cos(theta) + rel * std::sin(theta)) * mag;
}

// Turns by at most maxRadians and changes the length by at most maxMag, each on its own. A
// direction within reach is taken from target directly, so the turn finishes exactly.
Vector3 Vector3::rotateTowards(const Vector3& current, const Vector3& target, float maxRadians, float maxMag) {
  float mc = current.magnitude(), mt = target.magnitude();
  if (mc < 1e-6f || mt < 1e-6f) return moveTowards(current, target, maxMag);
  Vector3 nc = current / mc, nt = target / mt;
  float ang = std::acos(mathf::clamp(dot(nc, nt), -1.0f, 1.0f));
  float newMag = mathf::moveTowards(mc, mt, maxMag);
  if (ang <= maxRadians) return nt * newMag;
  Vector3 axis = cross(nc, nt);
  // Parallel vectors have no cross product to turn about, so any perpendicular axis serves;
  // right() is avoided when nc nearly lies along x.
  if (axis.sqrMagnitude() < 1e-12f) axis = std::fabs(nc.x) < 0.9f ? cross(nc, right()) : cross(nc, up());
  Quaternion q = Quaternion::angleAxis(maxRadians * kRad2Deg, axis.normalized());
  return (q * nc) * newMag;
}

// The vector form of mathf::smoothDamp. The speed limit applies to the length of the whole offset
// and not to each component, so limiting does not bend the path.
Vector3 Vector3::smoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity, float smoothTime,
                            float dt, float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  if (dt <= 0.0f) return current;
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vector3 change = current - target;
  Vector3 originalTo = target;
  change = clampMagnitude(change, maxSpeed * smoothTime);
  Vector3 tgt = current - change;
  Vector3 temp = (velocity + change * omega) * dt;
  velocity = (velocity - temp * omega) * decay;
  Vector3 output = tgt + (change + temp) * decay;
  // A positive dot product means output lies beyond the target as seen from current. It then snaps
  // to the target and velocity becomes 0.
  if (dot(originalTo - current, output - originalTo) > 0.0f) {
    output = originalTo;
    velocity = (output - originalTo) / dt;
  }
  return output;
}

// Dividing by the squared length means n need not be a unit vector. An n close to zero gives zero,
// and projectOnPlane then returns v unchanged.
Vector3 Vector3::project(const Vector3& v, const Vector3& n) {
  float sq = n.sqrMagnitude();
  if (sq < kEpsilon) return zero();
  return n * (dot(v, n) / sq);
}
Vector3 Vector3::projectOnPlane(const Vector3& v, const Vector3& n) { return v - project(v, n); }
// Here n has to be a unit vector, since nothing divides by its length. (1, -1, 0) off (0, 1, 0)
// has a dot of -1 and gives (1, 1, 0).
Vector3 Vector3::reflect(const Vector3& d, const Vector3& n) { return d - n * (2.0f * dot(d, n)); }
Vector3 Vector3::clampMagnitude(const Vector3& v, float maxLength) {
  float sq = v.sqrMagnitude();
  // Comparing squares saves the square root for vectors that are already short enough.
  if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
  return v;
}
Vector3 Vector3::min(const Vector3& a, const Vector3& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
Vector3 Vector3::max(const Vector3& a, const Vector3& b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}
float Vector3::angle(const Vector3& a, const Vector3& b) {
  float denom = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
  if (denom < 1e-15f) return 0.0f;
  return std::acos(mathf::clamp(dot(a, b) / denom, -1.0f, 1.0f)) * kRad2Deg;
}
float Vector3::signedAngle(const Vector3& a, const Vector3& b, const Vector3& axis) {
  // Positive when the turn from a to b is counter-clockwise about axis by the right-hand rule of
  // the cross product; only the side axis points to matters, not its length.
  float s = mathf::sign(dot(axis, cross(a, b)));
  return angle(a, b) * s;
}

Vector4 Vector4::lerp(const Vector4& a, const Vector4& b, float t) { return a + (b - a) * mathf::clamp01(t); }

// ---- Quaternion ----
Quaternion Quaternion::euler(float px, float py, float pz) {
  float hx = px * kDeg2Rad * 0.5f, hy = py * kDeg2Rad * 0.5f, hz = pz * kDeg2Rad * 0.5f;
  Quaternion qx{std::sin(hx), 0, 0, std::cos(hx)};
  Quaternion qy{0, std::sin(hy), 0, std::cos(hy)};
  Quaternion qz{0, 0, std::sin(hz), std::cos(hz)};
  // Applied to a vector this turns about z first, then x, then y. eulerAngles undoes exactly this
  // order, so the two have to change together.
  return qy * qx * qz;
}

Quaternion Quaternion::angleAxis(float degrees, const Vector3& axis) {
  Vector3 n = axis.normalized();
  if (n.sqrMagnitude() == 0.0f) return identity();
  float h = degrees * kDeg2Rad * 0.5f;
  float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

// Expects unit axes at right angles to each other. Each branch takes the root for a component that
// is not small, which keeps the divisions by s accurate. The identity has trace 3, so s = 4 and w
// = 1; a half turn about x has trace -1, takes the second branch and gives x = 1, w = 0.
static Quaternion fromBasis(const Vector3& xa, const Vector3& ya, const Vector3& za) {
  // Matrix with columns xa, ya, za.
  float m00 = xa.x, m01 = ya.x, m02 = za.x;
  float m10 = xa.y, m11 = ya.y, m12 = za.y;
  float m20 = xa.z, m21 = ya.z, m22 = za.z;
  Quaternion q;
  float tr = m00 + m11 + m22;
  if (tr > 0.0f) {
    float s = std::sqrt(tr + 1.0f) * 2.0f;
    q.w = 0.25f * s;
    q.x = (m21 - m12) / s;
    q.y = (m02 - m20) / s;
    q.z = (m10 - m01) / s;
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q.w = (m21 - m12) / s;
    q.x = 0.25f * s;
    q.y = (m01 + m10) / s;
    q.z = (m02 + m20) / s;
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q.w = (m02 - m20) / s;
    q.x = (m01 + m10) / s;
    q.y = 0.25f * s;
    q.z = (m12 + m21) / s;
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q.w = (m10 - m01) / s;
    q.x = (m02 + m20) / s;
    q.y = (m12 + m21) / s;
    q.z = 0.25f * s;
  }
  return q.normalized();
}

// Turns +z onto forward and keeps +y as near to up as it can. x is built from up first, then y
// from z and x, so the three axes are at right angles even when up is not perpendicular to
// forward.
Quaternion Quaternion::lookRotation(const Vector3& forward, const Vector3& up) {
  Vector3 z = forward.normalized();
  if (z.sqrMagnitude() == 0.0f) return identity();
  Vector3 x = Vector3::cross(up, z);
  if (x.sqrMagnitude() < 1e-12f) {
    // Forward parallel to up: turn from +z straight onto forward.
    return fromToRotation(Vector3::forward(), z);
  }
  x = x.normalized();
  Vector3 y = Vector3::cross(z, x);
  return fromBasis(x, y, z);
}

Quaternion Quaternion::fromToRotation(const Vector3& from, const Vector3& to) {
  Vector3 a = from.normalized(), b = to.normalized();
  if (a.sqrMagnitude() == 0.0f || b.sqrMagnitude() == 0.0f) return identity();
  float d = Vector3::dot(a, b);
  if (d >= 1.0f - 1e-6f) return identity();
  if (d <= -1.0f + 1e-6f) {
    // Opposite vectors leave the axis open, so any one perpendicular to a will do; up() steps in
    // when a lies along x.
    Vector3 axis = Vector3::cross(Vector3::right(), a);
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::cross(Vector3::up(), a);
    return angleAxis(180.0f, axis.normalized());
  }
  Vector3 c = Vector3::cross(a, b);
  // The cross product has length sin and w is 1 + cos, a ratio of tan(angle / 2), so normalizing
  // gives the half angle without trigonometry. At 90 degrees both are 1 and become 0.7071.
  Quaternion q{c.x, c.y, c.z, 1.0f + d};
  return q.normalized();
}

Quaternion Quaternion::slerpUnclamped(const Quaternion& a, const Quaternion& b0, float t) {
  Quaternion b = b0;
  float d = dot(a, b);
  // q and -q are the same rotation. Flipping b when the dot product is negative takes the shorter
  // of the two arcs.
  if (d < 0.0f) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
  // Nearly equal rotations make sin(theta0) almost 0, so they are blended linearly and normalized
  // instead of divided by it.
  if (d > 0.9995f) {
    Quaternion r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    return r.normalized();
  }
  float theta0 = std::acos(d);
  float theta = theta0 * t;
  float s0 = std::cos(theta) - d * std::sin(theta) / std::sin(theta0);
  float s1 = std::sin(theta) / std::sin(theta0);
  return Quaternion{a.x * s0 + b.x * s1, a.y * s0 + b.y * s1, a.z * s0 + b.z * s1, a.w * s0 + b.w * s1}.normalized();
}
Quaternion Quaternion::slerp(const Quaternion& a, const Quaternion& b, float t) {
  return slerpUnclamped(a, b, mathf::clamp01(t));
}
Quaternion Quaternion::lerp(const Quaternion& a, const Quaternion& b0, float t) {
  t = mathf::clamp01(t);
  Quaternion b = b0;
  if (dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
  return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
      .normalized();
}
Quaternion Quaternion::rotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
  float ang = angle(from, to);
  if (ang == 0.0f) return to;
  // Turns the step into a fraction of the whole arc: 30 of 90 degrees is t = 1/3. The cap at 1
  // stops at the target.
  return slerpUnclamped(from, to, std::min(1.0f, maxDegrees / ang));
}
Quaternion Quaternion::inverse(const Quaternion& q) {
  float n = dot(q, q);
  if (n <= 0.0f) return identity();
  // Dividing by the squared length keeps this correct for quaternions that are not of unit length.
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}
float Quaternion::angle(const Quaternion& a, const Quaternion& b) {
  float d = std::min(std::fabs(dot(a, b)), 1.0f);
  // The absolute value treats q and -q as equal. Differences below about 0.16 degrees count as 0,
  // and rotateTowards then returns its target.
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

Quaternion Quaternion::normalized() const {
  float n = std::sqrt(dot(*this, *this));
  if (n < 1e-12f) return identity();
  return {x / n, y / n, z / n, w / n};
}

static float wrap360(float deg) {
  float r = mathf::repeat(deg, 360.0f);
  // Tiny negative values round to 360; fold them to 0.
  if (r >= 360.0f - 1e-4f) r = 0.0f;
  return r;
}

// Reads the angles from the entries of the rotation matrix that euler's y, x, z product makes,
// each wrapped to [0, 360). An x angle of -30 therefore comes back as 330.
Vector3 Quaternion::eulerAngles() const {
  Quaternion q = normalized();
  float r02 = 2.0f * (q.x * q.z + q.w * q.y);
  float r12 = 2.0f * (q.y * q.z - q.w * q.x);
  float r22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
  float r10 = 2.0f * (q.x * q.y + q.w * q.z);
  float r11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
  float r00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
  float r20 = 2.0f * (q.x * q.z - q.w * q.y);
  float sx = mathf::clamp(-r12, -1.0f, 1.0f);
  float ex, ey, ez;
  ex = std::asin(sx);
  if (std::fabs(sx) < 0.99999f) {
    ey = std::atan2(r02, r22);
    ez = std::atan2(r10, r11);
  } else {
    // Looking straight up or down, y and z turn about the same line and only their combination is
    // known. All of it goes to y and z is set to 0.
    ey = std::atan2(-r20, r00);
    ez = 0.0f;
  }
  return {wrap360(ex * kRad2Deg), wrap360(ey * kRad2Deg), wrap360(ez * kRad2Deg)};
}

void Quaternion::toAngleAxis(float& degrees, Vector3& axis) const {
  Quaternion q = normalized();
  // Flipping to a positive w keeps the angle within 0 to 180 degrees.
  if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
  degrees = 2.0f * std::acos(mathf::clamp(q.w, -1.0f, 1.0f)) * kRad2Deg;
  float s = std::sqrt(std::max(0.0f, 1.0f - q.w * q.w));
  // s is the sine of the half angle. With almost no rotation the axis is arbitrary, so right()
  // stands in and the division by nearly 0 is avoided.
  axis = s < 1e-6f ? Vector3::right() : Vector3{q.x / s, q.y / s, q.z / s};
}

// ---- Color ----
Color Color::lerp(const Color& a, const Color& b, float t) {
  t = mathf::clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Color32 Color::to32() const {
  // Channels outside 0 to 1 are clamped before scaling, so they cannot wrap in a byte. Rounding is
  // to nearest: 0.5 gives 127.5 and becomes 128.
  auto c = [](float v) { return static_cast<std::uint8_t>(std::lround(mathf::clamp01(v) * 255.0f)); };
  return {c(r), c(g), c(b), c(a)};
}

// ---- Matrix4x4 ----
Matrix4x4 Matrix4x4::trs(const Vector3& t, const Quaternion& r, const Vector3& s) {
  Matrix4x4 out;
  // The columns are the rotated axes, each stretched by its scale, so a point is scaled, then
  // rotated, then moved. The bottom row is not written and keeps its default values.
  Vector3 xa = r * Vector3::right() * s.x, ya = r * Vector3::up() * s.y, za = r * Vector3::forward() * s.z;
  out.at(0, 0) = xa.x; out.at(1, 0) = xa.y; out.at(2, 0) = xa.z;
  out.at(0, 1) = ya.x; out.at(1, 1) = ya.y; out.at(2, 1) = ya.z;
  out.at(0, 2) = za.x; out.at(1, 2) = za.y; out.at(2, 2) = za.z;
  out.at(0, 3) = t.x; out.at(1, 3) = t.y; out.at(2, 3) = t.z;
  return out;
}

Matrix4x4 Matrix4x4::perspective(float fovY, float aspect, float n, float f) {
  // Left-handed view space (+z forward) mapped to clip space with z in [-1, 1].
  Matrix4x4 p;
  float t = 1.0f / std::tan(fovY * kDeg2Rad * 0.5f);
  // A default matrix is not all zeros, and at(3, 3) in particular has to be 0 here so that w
  // becomes the view depth.
  for (float& v : p.m) v = 0.0f;
  p.at(0, 0) = t / aspect;
  p.at(1, 1) = t;
  // With n = 1 and f = 3 these two entries are 2 and -3. Depth 1 gives -1 / 1 = -1 and depth 3
  // gives 3 / 3 = 1 after the division by w.
  p.at(2, 2) = (f + n) / (f - n);
  p.at(2, 3) = -2.0f * f * n / (f - n);
  p.at(3, 2) = 1.0f;
  return p;
}

// Maps the box l..r, b..t, n..f to -1..1 on each axis. Each pair of bounds must differ, since
// their difference is a divisor.
Matrix4x4 Matrix4x4::orthographic(float l, float r, float b, float t, float n, float f) {
  Matrix4x4 p;
  p.at(0, 0) = 2.0f / (r - l);
  p.at(1, 1) = 2.0f / (t - b);
  p.at(2, 2) = 2.0f / (f - n);
  p.at(0, 3) = -(r + l) / (r - l);
  p.at(1, 3) = -(t + b) / (t - b);
  p.at(2, 3) = -(f + n) / (f - n);
  return p;
}

Matrix4x4 Matrix4x4::view(const Vector3& eye, const Quaternion& rotation) {
  Quaternion inv = Quaternion::inverse(rotation);
  // The inverse of the camera's placement: the world is first moved so that eye is at the origin,
  // then turned back by the camera's rotation.
  return trs(Vector3::zero(), inv, Vector3::one()) * trs(-eye, Quaternion::identity(), Vector3::one());
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  Matrix4x4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += at(i, k) * o.at(k, j);
      r.at(i, j) = s;
    }
  return r;
}

Vector4 Matrix4x4::operator*(const Vector4& v) const {
  return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
          at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
          at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
          at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
}

Vector3 Matrix4x4::multiplyPoint(const Vector3& p) const {
  Vector4 r = *this * Vector4(p, 1.0f);
  // Divides by w for projection matrices. A w of 1 needs no division, and a w of 0 would divide by
  // zero, so x, y and z are returned as they are.
  if (r.w != 0.0f && r.w != 1.0f) return {r.x / r.w, r.y / r.w, r.z / r.w};
  return r.xyz();
}
Vector3 Matrix4x4::multiplyPoint3x4(const Vector3& p) const { return (*this * Vector4(p, 1.0f)).xyz(); }
// With w = 0 the translation column drops out, as suits directions and offsets.
Vector3 Matrix4x4::multiplyVector(const Vector3& v) const { return (*this * Vector4(v, 0.0f)).xyz(); }

Matrix4x4 Matrix4x4::inverse() const {
  // Cofactor expansion; fine for the handful of inversions a frame needs.
  const float* a = m;
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Reuses the four cofactors already in inv. The expansion gives the same inverse whether m is
  // stored by rows or by columns, because inverting and transposing can be swapped.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Matrix4x4 r;
  // A matrix that cannot be inverted gives a default-constructed one. The limit is on the
  // determinant, which goes with the cube of a uniform scale: a scale of 1e-7 gives 1e-21 and
  // falls under it.
  if (std::fabs(det) < 1e-20f) return r;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
  return r;
}

// ---- text ----
std::string formatFloat(float f) {
  char buf[32];
  // Without a precision to_chars writes the shortest digits that read back as the same float, so
  // 0.1f prints as 0.1. It adds no terminator, so the string is built up to res.ptr.
  auto res = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, res.ptr);
}
std::string toString(const Vector2& v) { return "(" + formatFloat(v.x) + ", " + formatFloat(v.y) + ")"; }
std::string toString(const Vector3& v) {
  return "(" + formatFloat(v.x) + ", " + formatFloat(v.y) + ", " + formatFloat(v.z) + ")";
}
std::string toString(const Quaternion& q) {
  return "(" + formatFloat(q.x) + ", " + formatFloat(q.y) + ", " + formatFloat(q.z) + ", " + formatFloat(q.w) + ")";
}
std::string toString(const Color& c) {
  return "RGBA(" + formatFloat(c.r) + ", " + formatFloat(c.g) + ", " + formatFloat(c.b) + ", " + formatFloat(c.a) +
         ")";
}

}  // namespace engine
