#pragma once

#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Utilities/Seam.h"

class Object;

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
    virtual MinMaxGradient* StartColor(Object* system)
    {
        (void)system;
        return nullptr;
    }
    virtual MinMaxCurve* RateOverTime(Object* system)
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
    // Emits the one particle the managed particle record (the bytes the
    // managed call passes by reference) describes.
    virtual void EmitOne(Object* system, const void* managedParticle)
    {
        (void)system;
        (void)managedParticle;
    }
    // Emits the count of particles at once, as the system's modules define
    // them (the count is above 0).
    virtual void Emit(Object* system, int32_t count)
    {
        (void)system;
        (void)count;
    }
    // The same, each property whose flag is set in the managed emit
    // parameters (the bytes the managed call passes by reference) taken from
    // them.
    virtual void EmitWithParams(Object* system, const void* managedEmitParams, int32_t count)
    {
        (void)system;
        (void)managedEmitParams;
        (void)count;
    }
    // How many of the renderer's four mesh references resolve to a loaded
    // mesh.
    virtual int32_t LoadedMeshCount(Object* renderer)
    {
        (void)renderer;
        return 0;
    }
};
VELTO_SEAM(ParticleModuleServices, GetParticleModuleServices, "VeltoParticleSystemRenderer")
