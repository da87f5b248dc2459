#pragma once

#include <cstdint>
#include <memory>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Utilities/Seam.h"

class Object;

// A particle value that is a constant, a curve, two curves or two constants
// (mode 0 to 3). The curve storages are made on first use: an empty curve
// under the value's label.
struct ParticleMinMaxCurve
{
    int16_t mode = 0;
    uint8_t flags = 0; // bit 0: polynomial form ready
    float minScalar = 0.0f;
    float scalar = 0.0f;
    std::unique_ptr<AnimationCurve> minCurve;
    std::unique_ptr<AnimationCurve> maxCurve;

    AnimationCurve& MinCurve();
    AnimationCurve& MaxCurve();
};

// A particle colour that is a colour, a gradient, two colours, two gradients
// or a random colour of a gradient (mode 0 to 4). The gradient storages are
// made on first use, default gradients.
struct ParticleMinMaxGradient
{
    std::unique_ptr<Gradient> minGradient;
    std::unique_ptr<Gradient> maxGradient;
    ColorRGBAf minColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    ColorRGBAf maxColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    int16_t mode = 0;

    Gradient& MinGradient();
    Gradient& MaxGradient();
};

// What the internal calls of the particle modules need of the native particle
// system and its renderer: the objects are the managed objects' cached
// pointers. The null default is "no particle system behind any receiver":
// the module values are missing (the module calls raise their message),
// emitting does nothing and a renderer resolves no mesh.
class ParticleModuleServices
{
public:
    virtual ~ParticleModuleServices() = default;

    // The initial module's start colour and the emission module's rate over
    // time of the system; null when the object is no particle system.
    virtual ParticleMinMaxGradient* StartColor(Object* system)
    {
        (void)system;
        return nullptr;
    }
    virtual ParticleMinMaxCurve* RateOverTime(Object* system)
    {
        (void)system;
        return nullptr;
    }
    // Completes the system's pending update job; all particle work too when
    // asked to.
    virtual void SyncJobs(Object* system, bool waitForAllParticleWork)
    {
        (void)system;
        (void)waitForAllParticleWork;
    }
    // Tells the particle update that script changed the system.
    virtual void SetChangedByScript(Object* system) { (void)system; }
    // The polynomial form of the value; false when it has none.
    virtual bool BuildPolynomialCurves(ParticleMinMaxCurve& value)
    {
        (void)value;
        return false;
    }
    // Emits the one particle the managed particle record (the bytes the
    // managed call passes by reference) describes.
    virtual void EmitOne(Object* system, const void* managedParticle)
    {
        (void)system;
        (void)managedParticle;
    }
    // How many of the renderer's four mesh references resolve to a loaded
    // mesh.
    virtual int32_t LoadedMeshCount(Object* renderer)
    {
        (void)renderer;
        return 0;
    }
};
VELTO_SEAM(ParticleModuleServices, GetParticleModuleServices, "the native particle system (Runtime/ParticleSystem)")
