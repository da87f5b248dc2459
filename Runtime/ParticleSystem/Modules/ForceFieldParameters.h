#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Utilities/dynamic_array.h"

class ParticleSystemParticles;

enum ForceFieldShape : int32_t
{
    kForceFieldSphere = 0,
    kForceFieldHemisphere = 1,
    kForceFieldCylinder = 2,
    kForceFieldBox = 3,
};

// The settings of one force field, shared by its component and every update
// that gathered it (reference counted; a holder that must change it while
// others hold it copies it first). Curves are evaluated over the particle's
// normalized distance between rangeStart and rangeEnd.
class ForceFieldParameters
{
public:
    // A new block with one reference.
    static ForceFieldParameters* Create(MemLabelId label);
    // A copy of every field and the texels, with one reference.
    static ForceFieldParameters* Copy(const ForceFieldParameters& other);
    void AddReference() { m_ReferenceCount.fetch_add(1, std::memory_order_relaxed); }
    // Gives up one reference; the last destroys the block.
    void Release();
    int GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_relaxed); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    int32_t shape = kForceFieldSphere;
    float rangeStart = 0.0f;
    float rangeEnd = 1.0f;
    float cylinderLength = 1.0f;
    float gravityPivot = 0.0f;
    // Largest per-particle random turn about local x and z, in turns.
    float randomTiltX = 0.0f;
    float randomTiltZ = 0.0f;
    MinMaxCurve forceX;
    MinMaxCurve forceY;
    MinMaxCurve forceZ;
    MinMaxCurve gravityStrength;
    MinMaxCurve swirlSpeed;
    MinMaxCurve swirlAttraction;
    MinMaxCurve dragStrength;
    bool dragBySize = false;
    bool dragBySpeed = false;
    InstanceID vectorTexture = kInstanceIDNone;
    MinMaxCurve vectorSpeed;
    MinMaxCurve vectorAttraction;
    // The texture whose texels vectorPixels holds (x fastest, then y, then z).
    InstanceID cachedTextureID = kInstanceIDNone;
    dynamic_array<ColorRGBAf> vectorPixels;
    int32_t vectorWidth = 0;
    int32_t vectorHeight = 0;
    int32_t vectorDepth = 0;

private:
    explicit ForceFieldParameters(MemLabelId label);
    ForceFieldParameters(const ForceFieldParameters& other);
    ~ForceFieldParameters() = default;

    MemLabelId m_Label;
    std::atomic<int32_t> m_ReferenceCount{1};
};

// The field's terms over [first, end) in groups of four: `toField` takes
// simulation positions into the field's local space, the upper 3x3 of
// `toSimulation` takes field vectors into the simulation space (scale
// included); deltaTime per lane. Changes `velocity` only; nothing when
// rangeEnd or multiplier is 0.
void ApplyForceFieldToParticles(ParticleSystemParticles& particles, size_t first, size_t end, const Matrix4x4f& toField,
                                const Matrix4x4f& toSimulation, const ForceFieldParameters& parameters, const float deltaTime[4],
                                float multiplier);
