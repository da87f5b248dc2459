#pragma once

#include <cstdint>

#include "Runtime/Math/Ray.h"
#include "Runtime/Utilities/Seam.h"

class GameObject;

// The 2D physics module's interface as the rest of the engine asks it
// (GetPhysics2DInterface). This build has no 2D physics module: the seam
// stays null and every caller takes its "no 2D physics" path. The module
// that comes installs itself at its class start-up.
//
// Threads: main thread only.
class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
    // The game object of the first collider that the ray (unit direction)
    // meets within the distance in the 2D physics scene of `origin`, against
    // the layer mask; null when none.
    virtual GameObject* Raycast(GameObject& origin, const Ray& ray, float distance, int32_t layerMask) = 0;
};
VELTO_SEAM_OPTIONAL(IPhysics2D, GetPhysics2DInterface, "the 2D physics module")
