/*
 * Small value types for vectors, rotations, colours, matrices and rays, with the scalar helpers
 * they share. Short operations are inline, while the longer ones are declared here and defined
 * elsewhere. Binary operators return new values, and compound assignments and normalize change the
 * object in place. Equality on the float vectors, on rotations and on Color allows a small error,
 * so equal values can still differ in their bits; Color32 compares exactly. No state is kept
 * between calls: damping helpers take the caller's velocity by reference. Rotation by a quaternion
 * assumes unit length, which the operators do not check.
 */
#pragma once
// Vectors, rotations, colours and the scalar helpers used everywhere.
// Left-handed, y up, z forward, x right; metres; angles in degrees at every interface.
#include <cmath>
#include <cstdint>
#include <string>

namespace engine {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;
constexpr float kEpsilon = 1.17549435e-38f;

namespace mathf {
// NaN fails both comparisons and comes back unchanged, so this does not clean up bad input. The
// bounds must be ordered: with lo above hi, a value below lo returns lo even though that exceeds
// hi.
inline float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }
// Clamping t keeps the result between the ends: lerp(10, 20, 1.5) gives 20, where lerpUnclamped
// gives 25. Passing a fixed t each step closes a fraction of the remaining gap, so it slows down
// near b.
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// The test for equal ends avoids a division by zero and yields 0. Ends in falling order work too,
// since both differences change sign: inverseLerp(10, 0, 2.5) is -7.5 / -10 = 0.75.
inline float inverseLerp(float a, float b, float v) { return a != b ? clamp01((v - a) / (b - a)) : 0.0f; }
// Zero counts as positive, so the result is 1 or -1 and can be used as a factor without wiping out
// the other operand.
inline float sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
// t - floor(t / length) * length, clamped so the result lies in [0, length).
float repeat(float t, float length);
float pingPong(float t, float length);
// Shortest signed difference from current to target, in (-180, 180].
float deltaAngle(float current, float target);
float lerpAngle(float a, float b, float t);
float moveTowards(float current, float target, float maxDelta);
float moveTowardsAngle(float current, float target, float maxDelta);
bool approximately(float a, float b);
// Critically damped spring; currentVelocity is kept by the caller between calls.
float smoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                 float deltaTime, float maxSpeed = INFINITY);
float smoothDampAngle(float current, float target, float& currentVelocity, float smoothTime,
                      float deltaTime, float maxSpeed = INFINITY);
float smoothStep(float from, float to, float t);
}  // namespace mathf

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  Vector2 operator-() const { return {-x, -y}; }
  Vector2 operator*(float s) const { return {x * s, y * s}; }
  // No guard for zero: the components become infinite or NaN. Callers dividing by a length have to
  // rule out zero first.
  Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
  // The limit is on the squared distance, so points closer than 1e-5 are equal. Such equality is
  // not transitive: a can equal b and b equal c while a and c differ, which makes it unfit for
  // hash keys or sorted lookups.
  bool operator==(Vector2 o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
  bool operator!=(Vector2 o) const { return !(*this == o); }
  float sqrMagnitude() const { return x * x + y * y; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  Vector2 normalized() const;
  static float dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
  static Vector2 lerp(Vector2 a, Vector2 b, float t);
  static Vector2 moveTowards(Vector2 a, Vector2 b, float maxDelta);
  // Unsigned angle in degrees.
  static float angle(Vector2 a, Vector2 b);
  static float signedAngle(Vector2 a, Vector2 b);
  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }
};
inline Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  // Deliberately implicit, so a Vector2 can be passed where a Vector3 is expected and lands on the
  // z = 0 plane. The way back is explicit because it loses z.
  constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}
  Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vector3 operator-() const { return {-x, -y, -z}; }
  Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
  // Equal within the engine's vector-equality tolerance (squared distance below 1e-10).
  bool operator==(const Vector3& o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
  bool operator!=(const Vector3& o) const { return !(*this == o); }
  // Any index other than 0 or 1 reads z; there is no range check. The writable overload below
  // follows the same rule, so a wrong index would overwrite z.
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  // Cheaper than magnitude because it skips the root; compare it with a squared limit. Components
  // beyond about 1e19 overflow the float to infinity here, and very small ones underflow to 0.
  float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  Vector3 normalized() const;
  void normalize() { *this = normalized(); }
  explicit operator Vector2() const { return {x, y}; }

  static float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // With these axes right x up = forward and up x forward = right. Swapping the arguments flips
  // the sign, and parallel or zero inputs give the zero vector, which has no direction to
  // normalize.
  static Vector3 cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static Vector3 scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
  static Vector3 lerp(const Vector3& a, const Vector3& b, float t);
  static Vector3 lerpUnclamped(const Vector3& a, const Vector3& b, float t);
  static Vector3 slerp(const Vector3& a, const Vector3& b, float t);
  static Vector3 moveTowards(const Vector3& current, const Vector3& target, float maxDelta);
  static Vector3 rotateTowards(const Vector3& current, const Vector3& target, float maxRadiansDelta,
                               float maxMagnitudeDelta);
  static Vector3 smoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                            float smoothTime, float deltaTime, float maxSpeed = INFINITY);
  static Vector3 project(const Vector3& v, const Vector3& onNormal);
  static Vector3 projectOnPlane(const Vector3& v, const Vector3& planeNormal);
  static Vector3 reflect(const Vector3& dir, const Vector3& normal);
  static Vector3 clampMagnitude(const Vector3& v, float maxLength);
  static Vector3 min(const Vector3& a, const Vector3& b);
  static Vector3 max(const Vector3& a, const Vector3& b);
  // Unsigned angle between two directions, degrees in [0, 180].
  static float angle(const Vector3& a, const Vector3& b);
  // Angle from a to b around axis, degrees in (-180, 180].
  static float signedAngle(const Vector3& a, const Vector3& b, const Vector3& axis);

  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 down() { return {0, -1, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 back() { return {0, 0, -1}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 left() { return {-1, 0, 0}; }
};
inline Vector3 operator*(float s, const Vector3& v) { return v * s; }
// In the header: every pursuer homes in with it every step, and a call keeps its result waiting
// on the square root and the divisions.
inline Vector3 Vector3::moveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
  Vector3 d = target - current;
  float sq = d.sqrMagnitude();
  // Comparing squares skips the root when the step reaches the target, and returning target itself
  // prevents overshoot and rounding drift. The zero test stops 0 / 0 below when maxDelta is
  // negative. The sign test matters because squaring hides it: with -5 and a distance of 3, 9 <=
  // 25 would jump to the target instead of moving away.
  if (sq == 0.0f || (maxDelta >= 0.0f && sq <= maxDelta * maxDelta)) return target;
  float m = std::sqrt(sq);
  // From (0, 0, 0) to (3, 0, 4) with maxDelta 2: sq is 25, m is 5, and the result is (1.2, 0,
  // 1.6). A negative maxDelta runs the same line backwards, moving directly away from the target.
  return current + d / m * maxDelta;
}

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  // In homogeneous coordinates, w = 1 makes v a point that a matrix translates and w = 0 a
  // direction that it does not.
  constexpr Vector4(const Vector3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
  Vector4 operator+(const Vector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  Vector4 operator-(const Vector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  bool operator==(const Vector4& o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
  bool operator!=(const Vector4& o) const { return !(*this == o); }
  float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  static float dot(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static Vector4 lerp(const Vector4& a, const Vector4& b, float t);
  // Drops w without dividing by it, so a projected vector needs its own divide before or after.
  Vector3 xyz() const { return {x, y, z}; }
};

struct Quaternion {
  // The default is the identity rotation, not all zeros, so a default-constructed value leaves
  // vectors unchanged.
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
  // Roll (z) first, then pitch (x), then yaw (y); degrees.
  static Quaternion euler(float pitchX, float yawY, float rollZ);
  static Quaternion euler(const Vector3& e) { return euler(e.x, e.y, e.z); }
  static Quaternion angleAxis(float degrees, const Vector3& axis);
  static Quaternion lookRotation(const Vector3& forward, const Vector3& up = Vector3::up());
  static Quaternion fromToRotation(const Vector3& from, const Vector3& to);
  static Quaternion slerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion slerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion lerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion rotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
  static Quaternion inverse(const Quaternion& q);
  // Angle in degrees between two rotations, [0, 180].
  static float angle(const Quaternion& a, const Quaternion& b);
  static float dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

  // Euler angles in degrees, each in [0, 360).
  Vector3 eulerAngles() const;
  Quaternion normalized() const;
  void toAngleAxis(float& degrees, Vector3& axis) const;

  // Hamilton product: a * b applies b first and then a, so (a * b) * v matches a * (b * v) for
  // unit quaternions. The order matters, and a parent rotation goes on the left of its child's.
  // Long chains of products drift from unit length through rounding.
  Quaternion operator*(const Quaternion& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
            w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  // Inline: the transform walks do this at every level of every node, many times a step.
  Vector3 operator*(const Vector3& v) const {
    // v' = v + 2w(q x v) + 2 q x (q x v)
    const Vector3 q{x, y, z};
    // Holds for unit quaternions only; another length distorts the result. For 90 degrees about y,
    // q = (0, 0.7071, 0) and w = 0.7071. With v = (0, 0, 1), t is (1.4142, 0, 0), t * w is (1, 0,
    // 0) and q x t is (0, 0, -1). The sum is (1, 0, 0), so a positive yaw turns forward towards
    // right.
    const Vector3 t = Vector3::cross(q, v) * 2.0f;
    return v + t * w + Vector3::cross(q, t);
  }
  // An exact test, unlike ==. It is false for (0, 0, 0, -1), which is the same rotation, and for
  // an identity carrying rounding error, so it suits shortcuts rather than deciding whether
  // something has turned.
  bool isIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }
  // Same rotation (q and -q are the same rotation).
  bool operator==(const Quaternion& o) const { return std::fabs(dot(*this, o)) > 1.0f - 1e-6f; }
  // For unit quaternions the dot product is the cosine of half the angle between them, so the
  // limit in == treats rotations less than about 0.16 degrees apart as equal. Slow turning
  // compared step by step can therefore go unnoticed.
  bool operator!=(const Quaternion& o) const { return !(*this == o); }
};

// Declared early because Color::to32 returns it by value; the full type is needed only where to32
// is defined or called.
struct Color32;
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  // Channels are not clamped and alpha takes part like the rest: adding two opaque colours gives
  // alpha 2, and multiplying by 0.5 halves the opacity as well as the brightness.
  Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  bool operator==(const Color& o) const {
    return std::fabs(r - o.r) < 1e-5f && std::fabs(g - o.g) < 1e-5f && std::fabs(b - o.b) < 1e-5f &&
           std::fabs(a - o.a) < 1e-5f;
  }
  bool operator!=(const Color& o) const { return !(*this == o); }
  static Color lerp(const Color& a, const Color& b, float t);
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  // Not the pure (1, 1, 0), so comparing it with a hand-written yellow fails.
  static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  Color32 to32() const;
};

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  constexpr Color32() = default;
  constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_ = 255)
      : r(r_), g(g_), b(b_), a(a_) {}
  bool operator==(const Color32& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  // Dividing by 255 maps the ends exactly, 0 to 0 and 255 to 1. A value of 128 becomes about
  // 0.502, not 0.5.
  Color toColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

// Column-major 4x4 matrix for transforms and projections.
struct Matrix4x4 {
  // Defaults to the identity, which is what lets identity() return an empty initializer.
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Columns are contiguous: at(0, 3) is m[12], while at(3, 0) is m[3]. Swapping the arguments
  // silently reads the transposed cell, and indices are not checked.
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  static Matrix4x4 identity() { return {}; }
  static Matrix4x4 trs(const Vector3& t, const Quaternion& r, const Vector3& s);
  static Matrix4x4 perspective(float fovYDegrees, float aspect, float zNear, float zFar);
  static Matrix4x4 orthographic(float left, float right, float bottom, float top, float zNear, float zFar);
  // View matrix for a camera at eye with the given rotation (looks along its +z).
  static Matrix4x4 view(const Vector3& eye, const Quaternion& rotation);
  Matrix4x4 operator*(const Matrix4x4& o) const;
  Vector4 operator*(const Vector4& v) const;
  Vector3 multiplyPoint(const Vector3& p) const;   // with perspective divide
  Vector3 multiplyPoint3x4(const Vector3& p) const;
  Vector3 multiplyVector(const Vector3& v) const;
  Matrix4x4 inverse() const;
};

// A half-line: physics casts and camera picking share it. The direction is kept unit length.
struct Ray {
  Vector3 origin;
  // The constructor normalizes what it is given, but the field is public: code that assigns it has
  // to keep it unit length, or distances passed to getPoint stop being metres.
  Vector3 direction{0, 0, 1};
  Ray() = default;
  Ray(const Vector3& o, const Vector3& d) : origin(o), direction(d.normalized()) {}
  Vector3 getPoint(float distance) const { return origin + direction * distance; }
};

std::string toString(const Vector2& v);
std::string toString(const Vector3& v);
std::string toString(const Quaternion& q);
std::string toString(const Color& c);
// Shortest decimal text that reads back as the same float ("1.5", "0.3", "400").
std::string formatFloat(float f);

}  // namespace engine
