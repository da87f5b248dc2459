#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Random.h"

inline constexpr float kShapeTwoPi = 6.28318530718f;
inline constexpr float kShapeHalfPi = 1.57079632679f;
inline constexpr float kShapeDegreesToRadians = 0.01745329252f;

// Where the new particles of one emission call lie in the update step:
// particle k of the call at t_k = clamp(step * (offset + k), 0, 1), 0 being
// the step's end and 1 its start.
struct EmissionTiming
{
    float step = 0.0f;
    float offset = 0.0f;

    float At(uint32_t k) const;
};

// Positions or directions of one group of four particles, lane i for the
// group's particle i.
struct ParticleGroup
{
    float x[4];
    float y[4];
    float z[4];
};

// Flags of ShapeModule::FinishParticleGroup.
enum ShapeFinishFlags : uint32_t
{
    kShapeFinishAlignToDirection = 1u << 0,
    kShapeFinishRotationAxis = 1u << 8,
};

// One draw of all four lanes as uniform values in [0, 1]: the low 23 bits of
// each lane's result times the float just above 2^-23 (1.0 only when all 23
// bits are set). The raw results go to `raw` when given.
void DrawUniform4(Rand4& random, float out[4], uint32_t raw[4] = nullptr);

// The three randomisation amounts of the common step.
struct ShapeRandomization
{
    float direction = 0.0f;
    float spherical = 0.0f;
    float position = 0.0f;
};
