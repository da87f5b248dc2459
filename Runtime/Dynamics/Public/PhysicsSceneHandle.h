#pragma once

#include <cstdint>

// A physics scene's number: handed out in increasing order, never reused; 0 is
// the default scene that the class start-up creates, -1 none.
using PhysicsSceneHandle = int32_t;
constexpr PhysicsSceneHandle kInvalidPhysicsSceneHandle = -1;
