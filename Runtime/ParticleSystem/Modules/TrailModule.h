#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
class ParticleSystemUpdateData;
struct ParticleChannel3;

enum ParticleTrailMode : int32_t
{
    kParticleTrailPerParticle = 0,
    kParticleTrailRibbon = 1,
};

// Trails: in the per-particle mode each step records the chosen particles'
// positions, stamped with the module's clock, into the storage's trail rings
// and drops the points older than their particle's point lifetime; the
// ribbon mode records nothing (the trail geometry joins the particles).
class TrailModule : public ParticleSystemModule
{
public:
    // -1967131808 as a 32-bit offset.
    static constexpr uint32_t kRatioRandomOffset = 0x8ABFF360u;
    static constexpr uint32_t kLifetimeRandomOffset = 0x34BBAB1Bu;

    explicit TrailModule(MemLabelId label);
    void ResetDefaults() override;

    // One step over [first, end), one particle at a time: the trails emptied
    // first when a transfer changed the mode or the space, the clock moved on
    // by the first step time, then per particle the expired points dropped and
    // a new point recorded when the particle is chosen, alive and far enough
    // from its newest point. A full ring doubles every particle's ring.
    void Update(ParticleSystemUpdateData& data, ParticleSystemParticles& particles, size_t first, size_t end, const float deltaTime[4]);
    // The lifetime in seconds of particle index's points: `lifetime` for the
    // particle (times its size with `sizeAffectsLifetime`, the largest axis
    // with 3D sizes) over its `invStartLifetime`.
    float PointLifetime(const ParticleSystemParticles& particles, size_t index, const ParticleChannel3& sizes) const;

    float GetTrailTime() const { return trailTime; }
    bool IsTrailResetPending() const { return trailResetPending; }

    static const char* GetTypeString() { return "TrailModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        const int32_t modeBefore = mode;
        TransferInt(transfer, mode, "mode", IntClamp::kZeroToOne);
        if (mode != modeBefore)
            trailResetPending = true;
        TransferFloat(transfer, ratio, "ratio", FloatClamp::kUnit);
        TransferMinMaxCurve(transfer, lifetime, "lifetime", MinMaxCurveClamp::kShare);
        TransferFloat(transfer, minVertexDistance, "minVertexDistance", FloatClamp::kNonNegative);
        TransferInt(transfer, textureMode, "textureMode", IntClamp::kZeroToThree);
        TransferInt(transfer, ribbonCount, "ribbonCount", IntClamp::kAtLeastOne);
        TransferFloat(transfer, shadowBias, "shadowBias", FloatClamp::kNonNegative);
        if constexpr (!TransferFunction::kIsRemappingPPtrs)
        {
            const bool worldSpaceBefore = worldSpace;
            transfer.Transfer(worldSpace, "worldSpace");
            if (worldSpace != worldSpaceBefore)
                trailResetPending = true;
        }
        transfer.Transfer(dieWithParticles, "dieWithParticles");
        transfer.Transfer(sizeAffectsWidth, "sizeAffectsWidth");
        transfer.Transfer(sizeAffectsLifetime, "sizeAffectsLifetime");
        transfer.Transfer(inheritParticleColor, "inheritParticleColor");
        transfer.Transfer(generateLightingData, "generateLightingData");
        transfer.Transfer(splitSubEmitterRibbons, "splitSubEmitterRibbons");
        transfer.Transfer(attachRibbonsToTransform, "attachRibbonsToTransform");
        transfer.Align();
        TransferMinMaxGradient(transfer, colorOverLifetime, "colorOverLifetime");
        TransferMinMaxCurve(transfer, widthOverTrail, "widthOverTrail", MinMaxCurveClamp::kNonNegative);
        TransferMinMaxGradient(transfer, colorOverTrail, "colorOverTrail");
    }

    int32_t mode;
    float ratio;
    MinMaxCurve lifetime;
    float minVertexDistance;
    int32_t textureMode;
    int32_t ribbonCount;
    float shadowBias;
    bool worldSpace;
    bool dieWithParticles;
    bool sizeAffectsWidth;
    bool sizeAffectsLifetime;
    bool inheritParticleColor;
    bool generateLightingData;
    bool splitSubEmitterRibbons;
    bool attachRibbonsToTransform;
    MinMaxGradient colorOverLifetime;
    MinMaxCurve widthOverTrail;
    MinMaxGradient colorOverTrail;

private:
    bool trailResetPending;
    float trailTime;
};
