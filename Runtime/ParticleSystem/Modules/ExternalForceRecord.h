#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"

class ForceFieldParameters;

// One influence gathered for an update: a wind zone (kind kExternalForceWind)
// or a force field (kind its shape) with a counted reference to its settings.
struct ExternalForceRecord
{
    Matrix4x4f localToWorld;
    uint16_t kind;
    uint16_t windMode;
    float windStrength;
    float windRadius;
    ForceFieldParameters* parameters;
};
inline constexpr uint16_t kExternalForceWind = 0xFFFF;
