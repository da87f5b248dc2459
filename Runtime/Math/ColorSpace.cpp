/*
 * Holds the process-wide colour space in one relaxed atomic and converts single channel values by
 * piecewise curves, picked by testing rising thresholds in order.
 */
#include "Runtime/Math/ColorSpace.h"

#include <atomic>
#include <cmath>

// constinit sets the value before dynamic initialisers run, so static constructors already read
// gamma.
constinit std::atomic<int32_t> g_ActiveColorSpace{kGammaColorSpace};

void SetActiveColorSpace(ColorSpace colorSpace)
{
    g_ActiveColorSpace.store(colorSpace, std::memory_order_relaxed);
}

float GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return powf((value + 0.055f) / 1.055f, 2.4f);
    if (value == 1.0f)
        return 1.0f;
    return powf(value, 2.2f);
}

float LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    if (value < 1.0f)
        return 1.055f * powf(value, 0.41666669f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return powf(value, 0.45454547f);
}
