#pragma once
// Building blocks of our procedural actors: bone nodes, and the primitives drawn on them.
// Shapes hang on child nodes named "<bone> Shape" so that animation never writes them.
#include <memory>
#include <string>

#include "engine/core/World.h"

namespace engine {
class Material;
}

namespace content {

engine::Node* addBone(engine::World& w, engine::Node* parent, std::string name, const engine::Vector3& localPosition);

// One shared material per colour (Standard shader).
std::shared_ptr<engine::Material> paint(const engine::Color& c);

// A capsule from the bone's origin to `to` (in the bone's frame), radius thick.
engine::Node* addLimb(engine::World& w, engine::Node* bone, const engine::Vector3& to, float radius,
                      const std::shared_ptr<engine::Material>& m);
// A box of the given size centred at centre in the bone's frame.
engine::Node* addBlock(engine::World& w, engine::Node* bone, const engine::Vector3& centre, const engine::Vector3& size,
                       const std::shared_ptr<engine::Material>& m,
                       const engine::Quaternion& rotation = engine::Quaternion::identity());
// An ellipsoid (a scaled sphere) of the given diameters centred at centre.
engine::Node* addBall(engine::World& w, engine::Node* bone, const engine::Vector3& centre, const engine::Vector3& size,
                      const std::shared_ptr<engine::Material>& m);
// A cone-like spike (a thin capsule) from `from` to `to` in the bone's frame.
engine::Node* addSpike(engine::World& w, engine::Node* bone, const engine::Vector3& from, const engine::Vector3& to,
                       float radius, const std::shared_ptr<engine::Material>& m);

// A cylinder from `from` to `to` in the bone's frame (barrels, tubes, handles).
engine::Node* addRod(engine::World& w, engine::Node* bone, const engine::Vector3& from, const engine::Vector3& to,
                     float radius, const std::shared_ptr<engine::Material>& m);

}  // namespace content
