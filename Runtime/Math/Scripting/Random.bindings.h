#pragma once

#include <cstdint>

#include "Runtime/Math/Vector3.h"

// The internal calls of VeltoEngine.Random, all on the engine's one global
// generator. A float is the low 23 bits of a word times 1.1920930e-7, so both
// 0 and exactly 1 can come.
// Integer ranges go through RandomRangeIntFromGenerator.

float Random_get_value();
// f * min + (1 - f) * max for the next float f: both ends included.
float Random_Range(float min, float max);
// min included, max excluded when min < max; min without a draw when equal.
int32_t Random_RandomRangeInt(int32_t min, int32_t max);
void Random_get_insideUnitSphere_Injected(Vector3f* result);
void Random_get_onUnitSphere_Injected(Vector3f* result);

// The float the next word gives.
float RandomWordToFloat(uint32_t word);
