#pragma once

#include <cstdint>

#include "Runtime/Camera/Culling/ReflectionProbeTables.h"
#include "Runtime/Math/AABB.h"

// One reflection probe of the cull's scenes as a camera's cull keeps it:
// copies of its records from the manager's tables, its index in them, and
// whether its box passed the camera's frustum. Probes outside the frustum
// are kept too (visible 0): a renderer inside the frustum may still reach
// into them.
struct VisibleReflectionProbe
{
    ReflectionProbeDataRecord data;
    AABB bounds{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
    int64_t tableIndex = -1;
    uint8_t visible = 0;
};
