#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Object.h"
#include "ScriptingApi/Core/Vector.h"

namespace VeltoEngine
{
// Random numbers from the engine's one global generator.
class Random final : public managed::Object
{
    MANAGED_CLASS(Random, managed::Object)

public:
    // Between min and max, both ends included.
    static float Range(float min, float max);
    // min included, max excluded when min < max.
    static int32_t RangeInt(int32_t min, int32_t max) { return RandomRangeInt(min, max); }
    // In [0, 1], both ends included.
    static float get_value();
    static Vector3 get_insideUnitSphere();
    static Vector3 get_onUnitSphere();

private:
    Random() = default;
    static int32_t RandomRangeInt(int32_t min, int32_t max);
};
} // namespace VeltoEngine
