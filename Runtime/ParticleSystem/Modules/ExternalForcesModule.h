#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/Modules/ExternalForceRecord.h"
#include "Runtime/ParticleSystem/Modules/ParticleForceFields.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Utilities/Seam.h"

class ForceFieldParameters;
class GameObject;
class ParticleSystemForceField;
class ParticleSystemParticles;
class ParticleSystemUpdateData;

// What the external forces module needs of the force-field components (which
// a later component provides): a component by instance id, its game object,
// whether it is enabled, and the slot of its shared settings (the module
// replaces the block there when it must copy it). The null default knows no
// component. Main thread.
class ParticleForceFieldComponents
{
public:
    virtual ~ParticleForceFieldComponents() = default;
    virtual ParticleSystemForceField* Resolve(InstanceID) { return nullptr; }
    virtual GameObject* GetGameObject(ParticleSystemForceField&) { return nullptr; }
    virtual bool GetEnabled(ParticleSystemForceField&) { return false; }
    virtual ForceFieldParameters** GetParametersSlot(ParticleSystemForceField&) { return nullptr; }
};
VELTO_SEAM(ParticleForceFieldComponents, GetParticleForceFieldComponents, "VeltoForceField")

// What a force field's vector field needs of a 3D texture: its size and its
// float texels of mip 0 (x fastest, then y, then z). The null default knows no
// 3D texture. Main thread.
class ParticleVectorFieldTextures
{
public:
    virtual ~ParticleVectorFieldTextures() = default;
    // False when the id names no 3D texture.
    virtual bool GetSize(InstanceID, int32_t& /*width*/, int32_t& /*height*/, int32_t& /*depth*/) { return false; }
    // False (having logged why) when the texture cannot give its texels.
    virtual bool GetPixels(InstanceID, ColorRGBAf* /*out*/) { return false; }
};
VELTO_SEAM(ParticleVectorFieldTextures, GetParticleVectorFieldTextures, "VeltoTexture3D")

// A reference to a force-field component, stored as
// "PPtr<ParticleSystemForceField>".
class ParticleSystemForceFieldReference : public PPtr<Object>
{
public:
    static const char* GetTypeString() { return "PPtr<ParticleSystemForceField>"; }
};

enum InfluenceFilter : int32_t
{
    kInfluenceByLayer = 0,
    kInfluenceByList = 1,
    kInfluenceByLayerAndList = 2,
};

// Wind zones and force fields pushing the particles, chosen by layer, by list
// or both. Gathered once per update on the main thread, applied every step.
class ExternalForcesModule : public ParticleSystemModule
{
public:
    explicit ExternalForcesModule(MemLabelId label);
    void ResetDefaults() override;

    // Main thread, while the update is prepared: windTime and the records.
    void CollectForces(ParticleSystemUpdateData& updateData) const;
    // Appends the record of one force field (its vector field read first when
    // the texture reference changed).
    static void AddForceField(ParticleSystemForceField& forceField, ParticleSystemUpdateData& updateData);
    // Gives back the records' references and frees the list.
    static void ReleaseForces(ParticleSystemUpdateData& updateData);

    // Every record over [first, end); worldBounds are the system's particles'
    // bounds in world space. Nothing when multiplier is 0 or below.
    void Update(ParticleSystemUpdateData& updateData, ParticleSystemParticles& particles, size_t first, size_t end,
                const float deltaTime[4], const AABB& worldBounds) const;
    static void ApplyDirectionalWind(ParticleSystemParticles& particles, size_t first, size_t end, const Vector3f& direction,
                                     const float scale[4]);
    static void ApplySphericalWind(ParticleSystemParticles& particles, size_t first, size_t end, const Vector3f& center, float radius,
                                   const float scale[4]);

    static const char* GetTypeString() { return "ExternalForcesModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(multiplier, "multiplier");
        TransferInt(transfer, influenceFilter, "influenceFilter", IntClamp::kZeroToTwo);
        TransferBitField(transfer, influenceMask, "influenceMask");
        if constexpr (std::is_same_v<TransferFunction, SafeReader>)
            TransferSafeReadInfluenceList(transfer, influenceList);
        else
            transfer.Transfer(influenceList, "influenceList");
        transfer.Align();
    }

    float multiplier;
    int32_t influenceFilter;
    BitField influenceMask;
    dynamic_array<ParticleSystemForceFieldReference> influenceList;
};
