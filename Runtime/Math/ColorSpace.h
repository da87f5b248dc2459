#pragma once

#include <atomic>
#include <cstdint>

// The colour space shading works in and the per-channel conversions between
// gamma-encoded and linear values.
enum ColorSpace : int32_t
{
    kGammaColorSpace = 0,
    kLinearColorSpace = 1,
};

// Where SetActiveColorSpace stores it (relaxed: a value read on its own).
extern std::atomic<int32_t> g_ActiveColorSpace;

// The active colour space of the player settings. Gamma until the settings (or
// a test) set another; read on any thread at each colour conversion (inline:
// every colour write of a sheet asks).
inline ColorSpace GetActiveColorSpace()
{
    return static_cast<ColorSpace>(g_ActiveColorSpace.load(std::memory_order_relaxed));
}
void SetActiveColorSpace(ColorSpace colorSpace);

// Gamma to linear: v <= 0.04045 (negative values included) gives v / 12.92,
// v < 1 the sRGB curve, 1 stays 1, above 1 v^2.2.
float GammaToLinearSpace(float value);
// Linear to gamma: v <= 0 gives 0, v <= 0.0031308 gives v * 12.92, v < 1 the
// inverse sRGB curve, 1 stays 1, above 1 v^(1/2.2).
float LinearToGammaSpace(float value);
