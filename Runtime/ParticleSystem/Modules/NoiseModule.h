#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
class ParticleSystemReadOnlyState;

// The text logged when `quality` is not 0, 1 or 2.
extern const char kParticleNoiseDimensionsMessage[];

// Turbulence: each step every particle is pushed along the curl of gradient
// noise sampled at its position (ParticleNoiseKernels.cpp), scaled by the
// strength curves over its life and added to `animatedVelocity`, to its
// rotation and, through the size step, to its working size.
class NoiseModule : public ParticleSystemModule
{
public:
    static constexpr uint32_t kStrengthRandomOffset = 0x3EDCBA94u;
    static constexpr uint32_t kPositionRandomOffset = 0xB77CE39Au;
    static constexpr uint32_t kRotationRandomOffset = 0xA92BEDCBu;
    static constexpr uint32_t kSizeRandomOffset = 0x38683AAFu;

    explicit NoiseModule(MemLabelId label);
    void ResetDefaults() override;

    // One step over [first, end): on the main pass (mainStep) the scroll
    // moves on by the first step time times `scrollSpeed` at the cycle's
    // progress, then the kernel chosen by `quality` and `octaves` runs over
    // the range in jobs of up to 500 particles and is waited for. A `quality`
    // outside 0..2 logs the message and applies nothing.
    void Update(const ParticleSystemReadOnlyState& readOnlyState, ParticleSystemParticles& particles, size_t first, size_t end,
                const float deltaTime[4], bool mainStep, float time);
    // The size step: the working size (`noiseSize`) of each axis (x only
    // without 3D sizes) = base * max(0, 1 + 0.5 a n), base the working size
    // when sizesDone, else `size`; n the current noise. Nothing while the
    // `sizeAmount` scalar is 0 or the storage keeps no current noise.
    void UpdateSize(ParticleSystemParticles& particles, bool sizesDone, size_t first, size_t end) const;
    void ResetScroll() { scrollOffset = 0.0f; }

    static const char* GetTypeString() { return "NoiseModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurve(transfer, strength, "strength", MinMaxCurveClamp::kSigned);
        TransferMinMaxCurve(transfer, strengthY, "strengthY", MinMaxCurveClamp::kSigned);
        TransferMinMaxCurve(transfer, strengthZ, "strengthZ", MinMaxCurveClamp::kSigned);
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
        TransferFloat(transfer, frequency, "frequency", FloatClamp::kTenThousandthTo100000);
        transfer.Transfer(damping, "damping");
        transfer.Align();
        TransferInt(transfer, octaves, "octaves", IntClamp::kOneToFour);
        TransferFloat(transfer, octaveMultiplier, "octaveMultiplier", FloatClamp::kUnit);
        TransferFloat(transfer, octaveScale, "octaveScale", FloatClamp::kOneToFour);
        TransferInt(transfer, quality, "quality", IntClamp::kZeroToTwo);
        TransferMinMaxCurve(transfer, scrollSpeed, "scrollSpeed", MinMaxCurveClamp::kSigned);
        TransferMinMaxCurve(transfer, remap, "remap", MinMaxCurveClamp::kSigned);
        TransferMinMaxCurve(transfer, remapY, "remapY", MinMaxCurveClamp::kSigned);
        TransferMinMaxCurve(transfer, remapZ, "remapZ", MinMaxCurveClamp::kSigned);
        transfer.Transfer(remapEnabled, "remapEnabled");
        transfer.Align();
        TransferMinMaxCurve(transfer, positionAmount, "positionAmount");
        TransferMinMaxCurve(transfer, rotationAmount, "rotationAmount");
        TransferMinMaxCurve(transfer, sizeAmount, "sizeAmount");
    }

    MinMaxCurve strength;
    MinMaxCurve strengthY;
    MinMaxCurve strengthZ;
    float frequency;
    bool separateAxes;
    bool damping;
    int32_t octaves;
    float octaveMultiplier;
    float octaveScale;
    int32_t quality;
    MinMaxCurve scrollSpeed;
    MinMaxCurve remap;
    MinMaxCurve remapY;
    MinMaxCurve remapZ;
    bool remapEnabled;
    MinMaxCurve positionAmount;
    MinMaxCurve rotationAmount;
    MinMaxCurve sizeAmount;
    // The integral of `scrollSpeed` over the main steps; never stored.
    float scrollOffset;
};
