/*
 * Keeps the points of lines and trails and works out the world boxes around them. A line's points
 * are set by its caller and pass through worldPosition, which applies the node's transform when
 * they are local. A trail collects its own world-space points through step, which has to run
 * regularly for them to age and expire. With no points, both fall back to the base renderer's
 * bounds.
 */
#include "engine/render/LineRenderer.h"

#include "engine/core/World.h"

namespace engine {

BR_DESCRIBE_DERIVED(LineRenderer, Renderer) {
  d.field("useWorldSpace", &LineRenderer::useWorldSpace);
  d.field("loop", &LineRenderer::loop);
  d.field("widthMultiplier", &LineRenderer::widthMultiplier);
  d.field("widthCurve", &LineRenderer::widthCurve);
  d.field("textureMode", &LineRenderer::textureMode);
  d.field("numCornerVertices", &LineRenderer::numCornerVertices);
  d.field("numCapVertices", &LineRenderer::numCapVertices);
  d.property("positionCount", &LineRenderer::positionCount, &LineRenderer::setPositionCount);
}

BR_DESCRIBE_DERIVED(TrailRenderer, Renderer) {
  d.field("time", &TrailRenderer::time);
  d.field("minVertexDistance", &TrailRenderer::minVertexDistance);
  d.field("emitting", &TrailRenderer::emitting);
  d.field("autodestruct", &TrailRenderer::autodestruct);
  d.field("widthMultiplier", &TrailRenderer::widthMultiplier);
  d.field("widthCurve", &TrailRenderer::widthCurve);
  d.field("textureMode", &TrailRenderer::textureMode);
  d.method("Clear", &TrailRenderer::clear);
}

LineRenderer::LineRenderer() : widthCurve(Curve::constant(1.0f)), positions_(2) {}

// A negative count empties the list.
void LineRenderer::setPositionCount(int n) { positions_.resize(static_cast<size_t>(n < 0 ? 0 : n)); }

void LineRenderer::setPosition(int index, const Vector3& p) {
  if (index >= 0 && index < positionCount()) positions_[static_cast<size_t>(index)] = p;
}

Vector3 LineRenderer::getPosition(int index) const {
  return index >= 0 && index < positionCount() ? positions_[static_cast<size_t>(index)] : Vector3::zero();
}

Vector3 LineRenderer::worldPosition(int index) const {
  Vector3 p = getPosition(index);
  return useWorldSpace ? p : transform().transformPoint(p);
}

Bounds LineRenderer::worldBounds() const {
  if (positions_.empty()) return Renderer::worldBounds();
  Bounds b(worldPosition(0), Vector3::zero());
  float maxWidth = 0;
  for (const Keyframe& k : widthCurve.keys) maxWidth = std::max(maxWidth, k.value);
  for (int i = 1; i < positionCount(); ++i) b.encapsulate(worldPosition(i));
  // expand adds half its amount to each side, so a greatest width of 0.2 pads the box by 0.1 all
  // round.
  b.expand(maxWidth * widthMultiplier);
  return b;
}

TrailRenderer::TrailRenderer() : widthCurve(Curve::constant(1.0f)) { shadowCasting = ShadowCasting::Off; }

void TrailRenderer::step(float dt) {
  for (Point& p : points_) p.age += dt;
  // All points age by the same dt and new ones join at the back with age 0, so the expired ones
  // sit together at the front. With time 5, ages 5.2, 4.9 and 0.3 lose just the first.
  size_t expired = 0;
  while (expired < points_.size() && points_[expired].age >= time) ++expired;
  points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(expired));

  if (emitting) {
    Vector3 here = transform().position();
    // A node at rest adds nothing until its last point expires; the list is then empty, so a fresh
    // point is recorded in the same step.
    if (points_.empty() || Vector3::distance(points_.back().position, here) >= minVertexDistance)
      points_.push_back({here, 0.0f});
  }
  // A trail that stopped emitting and has faded out goes away with its node when asked to.
  if (autodestruct && !emitting && points_.empty() && !node().isDestroyed()) world().destroy(&node());
}

Bounds TrailRenderer::worldBounds() const {
  if (points_.empty()) return Renderer::worldBounds();
  Bounds b(points_[0].position, Vector3::zero());
  // Trail points are already in world space, so the node's transform must not be applied again.
  for (const Point& p : points_) b.encapsulate(p.position);
  b.expand(widthMultiplier);
  return b;
}

}  // namespace engine
