#include "PhysicsFixture.h"

namespace physics_test {
BR_DESCRIBE(EventLog) {}
}  // namespace physics_test
