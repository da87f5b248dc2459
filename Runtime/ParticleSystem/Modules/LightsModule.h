#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Math/Random.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class ColorBySpeedModule;
class ColorModule;
class LightRenderData;
class ParticleSystemParticles;
class ParticleSystemUpdateData;
struct AdditionalLights;
struct CullResults;

// A share of the particles shining as real-time lights: each marked particle
// gets a pooled copy of the template light's render data, placed, turned,
// coloured and ranged after it, which reaches the cameras through the
// light-culling hook (at most maxLights per system and pass).
class LightsModule : public ParticleSystemModule
{
public:
    explicit LightsModule(MemLabelId label);
    ~LightsModule() override;
    LightsModule(const LightsModule&) = delete;
    LightsModule& operator=(const LightsModule&) = delete;

    // The defaults; the template reference and every copy released (the
    // template light and the generator stay).
    void ResetDefaults() override;
    // The selection generator from the seed, the even-choice carry 0.
    void SeedSelection(uint32_t seed);
    // Marks the newborn particles from first on (lightBits).
    void SelectParticles(ParticleSystemParticles& particles, size_t first, size_t newCount);
    // Main thread, at every update's preparation: the template light's render
    // data (every copy released when the light object changed).
    void UpdateTemplate();
    // The template as UpdateTemplate takes it: a reference to the light's
    // render data (none: no template, the copies kept); copies of another
    // light object are released.
    void UseTemplate(LightRenderData* data, InstanceID lightInstanceID);
    // Recycles, then places one copy per marked particle of [first, end).
    // The colour modules (null: off) tint the particle colour; meshRendering
    // tells whether the system's renderer draws meshes (the 3D size factor).
    void Update(ParticleSystemUpdateData& updateData, ParticleSystemParticles& particles, size_t first, size_t end,
                const ColorModule* colorModule, const ColorBySpeedModule* colorBySpeedModule, bool meshRendering);
    // Copies only the module holds go back to the spare list.
    void RecycleLights();
    // The template reference and every copy of both lists released.
    void ReleaseLights();
    // The light-culling hook of one pass of the type: the first maxLights
    // placed copies with a range and intensity, as visible-light records.
    void SubmitVisibleLights(int lightType, AdditionalLights& lights) const;

    const dynamic_array<LightRenderData*>& GetActiveLights() const { return activeLights; }
    const dynamic_array<LightRenderData*>& GetFreeLights() const { return freeLights; }
    const LightRenderData* GetTemplateLightData() const { return templateLightData; }

    static const char* GetTypeString() { return "LightsModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferFloat(transfer, ratio, "ratio", FloatClamp::kUnit);
        transfer.Transfer(light, "light");
        transfer.Transfer(randomDistribution, "randomDistribution");
        transfer.Transfer(useParticleColor, "color");
        transfer.Transfer(sizeAffectsRange, "range");
        transfer.Transfer(alphaAffectsIntensity, "intensity");
        TransferMinMaxCurve(transfer, rangeCurve, "rangeCurve", MinMaxCurveClamp::kNonNegative);
        TransferMinMaxCurve(transfer, intensityCurve, "intensityCurve", MinMaxCurveClamp::kNonNegative);
        TransferInt(transfer, maxLights, "maxLights", IntClamp::kNonNegative);
    }

    PPtr<Light> light;
    float ratio;
    bool randomDistribution;
    bool useParticleColor;
    bool sizeAffectsRange;
    bool alphaAffectsIntensity;
    MinMaxCurve rangeCurve;
    MinMaxCurve intensityCurve;
    int32_t maxLights;
    // Run time, never saved.
    XorShift128State selectionRandom{0u, 1u, 1812433254u, 1900727103u};
    float selectionCarry = 0.0f;

private:
    void ReleaseCopies();

    // Copies placed since the last recycling, and spares ("Particles").
    dynamic_array<LightRenderData*> activeLights;
    dynamic_array<LightRenderData*> freeLights;
    LightRenderData* templateLightData = nullptr;
    InstanceID templateInstanceID = kInstanceIDNone;
};

// What the light-culling hook needs of the particle system component: the
// lights modules of the systems whose renderers the cull found visible. The
// null default knows none.
class ParticleLightsModules
{
public:
    virtual ~ParticleLightsModules() = default;
    virtual void VisitVisibleLightsModules(const CullResults&, void (*)(const LightsModule&, void*), void*) {}
};
VELTO_SEAM(ParticleLightsModules, GetParticleLightsModules, "VeltoParticleSystemComponent")

// The hook in the engine's light-culling list: each visible system's module
// submits its copies.
void ParticleLightsCullingCallback(int lightType, AdditionalLights& lights);
// Adds the hook to the light-culling list unless it is there (main thread).
void RegisterParticleLightsCullingCallback();
