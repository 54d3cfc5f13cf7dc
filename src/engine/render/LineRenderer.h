#pragma once
// Lines through a list of points, and trails that a moving node leaves behind.
#include <vector>

#include "engine/render/Curve.h"
#include "engine/render/Renderer.h"

namespace engine {

// How the texture runs along a line.
enum class LineTextureMode { Stretch, Tile, DistributePerSegment, RepeatPerSegment };

class LineRenderer : public Renderer {
  BR_COMPONENT(LineRenderer)
 public:
  LineRenderer();

  bool useWorldSpace = true;  // else positions are in the node's space
  bool loop = false;
  float widthMultiplier = 1.0f;
  Curve widthCurve;  // over the line's length, 0..1
  ColorRange colors;
  LineTextureMode textureMode = LineTextureMode::Stretch;
  int numCornerVertices = 0;
  int numCapVertices = 0;

  int positionCount() const { return static_cast<int>(positions_.size()); }
  // Growing adds points at the origin; shrinking drops points from the end.
  void setPositionCount(int n);
  void setPosition(int index, const Vector3& p);  // out of range: ignored
  Vector3 getPosition(int index) const;           // out of range: zero
  void setPositions(std::vector<Vector3> points) { positions_ = std::move(points); }
  const std::vector<Vector3>& positions() const { return positions_; }
  // World-space point i, whichever space the line is kept in.
  Vector3 worldPosition(int index) const;
  // Width at a fraction 0..1 of the line.
  float widthAt(float t) const { return widthCurve.evaluate(t) * widthMultiplier; }

  Bounds worldBounds() const override;

 private:
  std::vector<Vector3> positions_;
};

class TrailRenderer : public Renderer {
  BR_COMPONENT(TrailRenderer)
 public:
  TrailRenderer();

  struct Point {
    Vector3 position;  // world space
    float age = 0;     // seconds since recorded
  };

  float time = 5.0f;  // seconds a point lives
  float minVertexDistance = 0.1f;
  bool emitting = true;
  bool autodestruct = false;  // destroys the node once it stops emitting and the trail is gone
  float widthMultiplier = 1.0f;
  Curve widthCurve;  // 0 at the head, 1 at the tail
  ColorRange colors;
  LineTextureMode textureMode = LineTextureMode::Stretch;

  // Oldest first; the newest is where the node was when it last moved minVertexDistance.
  const std::vector<Point>& points() const { return points_; }
  int positionCount() const { return static_cast<int>(points_.size()); }
  void clear() { points_.clear(); }
  // Ages the points by dt, drops the expired ones and records the node's position. The render
  // service calls it every frame with the scaled frame time.
  void step(float dt);

  Bounds worldBounds() const override;

 private:
  std::vector<Point> points_;
};

}  // namespace engine
