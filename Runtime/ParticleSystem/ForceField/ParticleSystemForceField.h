#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/ParticleSystem/Modules/ForceFieldParameters.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ModuleRegistration;

// A reference to the volume texture of a force field's vector field, stored
// as "PPtr<Texture3D>" (the volume class lives in a module above this one).
class ForceFieldVectorTextureReference : public PPtr<Object>
{
public:
    static const char* GetTypeString() { return "PPtr<Texture3D>"; }
};

// A force field in the scene: a shape around its transform (sphere,
// hemisphere, cylinder or box) between two distances, inside which the
// particle systems whose external forces take it (by its game object's layer
// or by name in their list) feel a constant force, a gravity toward a pivot
// distance, a swirl about its local y axis, a vector field read from a 3D
// texture and a drag. Its settings live in a shared, counted parameter block
// that every update gathering the field holds; a change made while an update
// holds the block goes to a private copy, so a running update keeps what it
// gathered.
//
// While it is enabled and its game object is active in the hierarchy it is
// in the engine's force-field list (ParticleForceFields), which the external
// forces walk by layer. Main thread only.
class ParticleSystemForceField : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(ParticleSystemForceField, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int32_t kPersistentTypeID = 311;

    ParticleSystemForceField(MemLabelId label, ObjectCreationMode mode);
    ~ParticleSystemForceField() override;

    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The block as it stands (what the next update gathers).
    const ForceFieldParameters& GetParameters() const { return *m_Parameters; }
    // The block for a change: copied first when an update still holds it.
    ForceFieldParameters& EditParameters();
    // Where the external forces find and replace the block.
    ForceFieldParameters** GetParametersSlot() { return &m_Parameters; }

    void SetVectorTexture(InstanceID texture) { EditParameters().vectorTexture = texture; }
    InstanceID GetVectorTexture() const { return m_Parameters->vectorTexture; }

private:
    ForceFieldParameters* m_Parameters;
};

void RegisterClass_ParticleSystemForceField(const char* moduleName);
// The module's start-up parts (its descriptor's STARTUP): the class, under
// the engine module "ParticleSystem", and the external forces' view of the
// components (ParticleForceFieldComponents).
void RegisterForceFieldModule(ModuleRegistration& registration);

// Stored as version 1: the behaviour's fields, then "m_Shape" (int),
// "m_RangeStart", "m_RangeEnd", "m_CylinderLength", "m_GravityPivot",
// "m_RandomTiltX", "m_RandomTiltZ" (floats; the tilts in turns), the curves
// "m_ForceX", "m_ForceY", "m_ForceZ", "m_GravityStrength", "m_SwirlSpeed",
// "m_SwirlAttraction", "m_DragStrength", the flags "m_DragBySize" and
// "m_DragBySpeed" (one byte each) and an alignment point, "m_VectorTexture"
// ("PPtr<Texture3D>"), and the curves "m_VectorSpeed" and
// "m_VectorAttraction". The values are kept as stored: a shape outside 0-3
// or a start beyond the end makes a field that moves no particle.
template <class TransferFunction> void ParticleSystemForceField::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    ForceFieldParameters& parameters = TransferFunction::kIsWriting ? *m_Parameters : EditParameters();
    transfer.Transfer(parameters.shape, "m_Shape");
    transfer.Transfer(parameters.rangeStart, "m_RangeStart");
    transfer.Transfer(parameters.rangeEnd, "m_RangeEnd");
    transfer.Transfer(parameters.cylinderLength, "m_CylinderLength");
    transfer.Transfer(parameters.gravityPivot, "m_GravityPivot");
    transfer.Transfer(parameters.randomTiltX, "m_RandomTiltX");
    transfer.Transfer(parameters.randomTiltZ, "m_RandomTiltZ");
    TransferMinMaxCurve(transfer, parameters.forceX, "m_ForceX");
    TransferMinMaxCurve(transfer, parameters.forceY, "m_ForceY");
    TransferMinMaxCurve(transfer, parameters.forceZ, "m_ForceZ");
    TransferMinMaxCurve(transfer, parameters.gravityStrength, "m_GravityStrength");
    TransferMinMaxCurve(transfer, parameters.swirlSpeed, "m_SwirlSpeed");
    TransferMinMaxCurve(transfer, parameters.swirlAttraction, "m_SwirlAttraction");
    TransferMinMaxCurve(transfer, parameters.dragStrength, "m_DragStrength");
    transfer.Transfer(parameters.dragBySize, "m_DragBySize");
    transfer.Transfer(parameters.dragBySpeed, "m_DragBySpeed");
    transfer.Align();
    ForceFieldVectorTextureReference texture;
    texture.SetInstanceID(parameters.vectorTexture);
    transfer.Transfer(texture, "m_VectorTexture");
    if constexpr (!TransferFunction::kIsWriting)
        parameters.vectorTexture = texture.GetInstanceID();
    TransferMinMaxCurve(transfer, parameters.vectorSpeed, "m_VectorSpeed");
    TransferMinMaxCurve(transfer, parameters.vectorAttraction, "m_VectorAttraction");
}
