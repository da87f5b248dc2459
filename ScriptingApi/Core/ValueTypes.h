#pragma once

#include "Host/ManagedRuntime/Object.h"

// The value types the object shell passes to the engine by address. Only
// their fields are here; their members belong to the math API.
namespace VeltoEngine
{
struct Vector3
{
    MANAGED_STRUCT(Vector3)
    float x, y, z;
};
static_assert(sizeof(Vector3) == 12);

struct Quaternion
{
    MANAGED_STRUCT(Quaternion)
    float x, y, z, w;
};
static_assert(sizeof(Quaternion) == 16);
} // namespace VeltoEngine
