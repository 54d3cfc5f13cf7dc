// Apart from ShooterScene.cpp: the physics and animation headers do not go together.
#include "engine/physics/PhysicsWorld.h"
#include "support/framework/ShooterScene.h"

namespace testing_support {

void ShooterTest::syncPhysics() { world.service<engine::PhysicsWorld>().syncTransforms(); }

}  // namespace testing_support
