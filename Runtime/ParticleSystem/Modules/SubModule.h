#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class EmissionModule;
class ParticleSystem;
class ParticleSystemParticles;
class ParticleSystemReadOnlyState;
class ParticleSystemUpdateData;

enum SubEmitterType : int32_t
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2,
    kSubEmitterTrigger = 3,
    kSubEmitterManual = 4, // stored and listed; nothing here fires it
};

// The bits of SubEmitterData::properties: what the child's particles take
// from the parent particle.
enum SubEmitterInherit : int32_t
{
    kSubEmitterInheritColor = 1,
    kSubEmitterInheritSize = 2,
    kSubEmitterInheritRotation = 4,
    kSubEmitterInheritLifetime = 8,
    kSubEmitterInheritDuration = 16,
};

// What the sub-emitter module needs of the particle systems it refers to,
// which the particle system component provides: its systems by instance id,
// whether a system's game object is active by its own flag, and the settings
// the birth step reads. Read from update jobs too.
class ParticleSubEmitterSystems
{
public:
    virtual ~ParticleSubEmitterSystems() = default;
    // The particle system of the id (loaded when needed, main thread), or null.
    virtual ParticleSystem* Resolve(InstanceID instanceID) = 0;
    virtual bool IsGameObjectActiveSelf(const ParticleSystem& system) = 0;
    virtual const ParticleSystemReadOnlyState& GetMainSettings(const ParticleSystem& system) = 0;
    virtual const EmissionModule& GetEmission(const ParticleSystem& system) = 0;
};
VELTO_SEAM_OPTIONAL(ParticleSubEmitterSystems, GetParticleSubEmitterSystems, "VeltoParticleSystemComponent")

// A reference to a particle system, stored as "PPtr<ParticleSystem>".
class ParticleSystemReference : public PPtr<Object>
{
public:
    static const char* GetTypeString() { return "PPtr<ParticleSystem>"; }
};

// One sub-emitter entry.
struct SubEmitterData
{
    ParticleSystemReference emitter;
    int32_t type = kSubEmitterBirth;
    int32_t properties = 0;
    float emitProbability = 1.0f;

    bool operator==(const SubEmitterData& other) const
    {
        return emitter.GetInstanceID() == other.emitter.GetInstanceID() && type == other.type && properties == other.properties &&
               emitProbability == other.emitProbability;
    }

    static const char* GetTypeString() { return "SubEmitterData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(emitter, "emitter");
        TransferInt(transfer, type, "type", IntClamp::kZeroToFour);
        transfer.Transfer(properties, "properties");
        TransferFloat(transfer, emitProbability, "emitProbability", FloatClamp::kUnit);
        // The lifetime bit came with version 2, the duration bit with 3.
        if (transfer.IsStoredVersionAtMost(1))
            properties &= ~kSubEmitterInheritLifetime;
        if (transfer.IsStoredVersionAtMost(2))
            properties &= ~kSubEmitterInheritDuration;
    }
};

// The systems that emit at this system's particles: at birth (over the
// particle's life), collision, death and trigger.
class SubModule : public ParticleSystemModule
{
public:
    explicit SubModule(MemLabelId label);
    // Disabled, no entries (storage kept).
    void ResetDefaults() override;

    // The valid entries (their system resolves and its game object is active
    // by its own flag), sorted by type then instance id, duplicates of child
    // and type once: systems[k] and, when given, properties[k] and
    // probabilities[k]; counts per type. 0 when disabled. Main thread.
    int GetSubEmitters(ParticleSystem** systems, int32_t* properties, float* probabilities, int32_t counts[kSubEmitterManual + 1]) const;
    // The number of entries, 0 for one entry whose system does not resolve.
    int GetSubEmittersCount() const;

    // The birth step over [first, end): each birth sub-emitter emits over the
    // window of this step of each particle's life past the child's delay.
    void Update(ParticleSystemUpdateData& updateData, ParticleSystemParticles& particles, size_t first, size_t end,
                const float deltaTime[4]) const;

    static const char* GetTypeString() { return "SubModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    dynamic_array<SubEmitterData> subEmitters;

private:
    template <class TransferFunction> void TransferOldPair(TransferFunction& transfer, const char* first, const char* second, int32_t type);
};

template <class TransferFunction>
void SubModule::TransferOldPair(TransferFunction& transfer, const char* first, const char* second, int32_t type)
{
    ParticleSystemReference references[2];
    transfer.Transfer(references[0], first);
    transfer.Transfer(references[1], second);
    for (const ParticleSystemReference& reference : references)
        if (!reference.IsNull())
        {
            SubEmitterData entry;
            entry.emitter = reference;
            entry.type = type;
            subEmitters.push_back(entry);
        }
}

template <class TransferFunction> void SubModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TransferEnabled(transfer);
    if constexpr (TransferFunction::kIsReading)
    {
        // Version 1 held two fixed references per type.
        if (transfer.IsStoredVersionAtMost(1))
        {
            subEmitters.clear();
            TransferOldPair(transfer, "subEmitterBirth", "subEmitterBirth1", kSubEmitterBirth);
            TransferOldPair(transfer, "subEmitterCollision", "subEmitterCollision1", kSubEmitterCollision);
            TransferOldPair(transfer, "subEmitterDeath", "subEmitterDeath1", kSubEmitterDeath);
            if (subEmitters.empty())
                subEmitters.push_back(SubEmitterData());
            return;
        }
    }
    transfer.Transfer(subEmitters, "subEmitters");
    transfer.Align();
}
