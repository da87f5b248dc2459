/*
 * Collects the wind zones and force fields that may act on a particle system into
 * updateData.externalForces, then turns those records into velocity changes. CollectForces fills
 * the list, Update walks it for a range of particles and ReleaseForces empties it, so they belong
 * in that order. A force-field record holds a counted reference to the field's settings, which
 * keeps them readable during the update even if the component gets another block meanwhile.
 * Transforms are copied into the records, so Update needs no game object.
 */
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/ParticleSystem/Modules/ForceFieldParameters.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Wind/WindManager.h"

ExternalForcesModule::ExternalForcesModule(MemLabelId label) : influenceList(label)
{
    enabled = false;
    ResetDefaults();
}

void ExternalForcesModule::ResetDefaults()
{
    enabled = false;
    multiplier = 1.0f;
    influenceFilter = kInfluenceByLayer;
    influenceMask.m_Bits = 0xFFFFFFFFu;
    influenceList.clear();
}

namespace
{
// Taken when the component has a game object that is active in the
// hierarchy and the component is enabled.
GameObject* ActiveForceFieldObject(ParticleForceFieldComponents& components, ParticleSystemForceField& field)
{
    GameObject* gameObject = components.GetGameObject(field);
    if (gameObject == nullptr || !gameObject->IsActive() || !components.GetEnabled(field))
        return nullptr;
    return gameObject;
}

// The layer picks one bit: with mask 0x21, layers 0 and 5 pass and layer 3 does not. The & 31
// keeps the shift below the width of the type, as a larger shift is undefined.
bool InMask(const GameObject& gameObject, uint32_t mask)
{
    return ((1u << (gameObject.GetLayer() & 31)) & mask) != 0;
}

void AddWindZones(const ExternalForcesModule& module, ParticleSystemUpdateData& updateData)
{
    IWind* wind = GetWindManager();
    if (wind == nullptr)
        return;
    for (ListNode<IWindZone>& node : wind->GetWindZones())
    {
        IWindZone& zone = *node.GetData();
        GameObject* gameObject = zone.gameObject;
        if (gameObject == nullptr || !gameObject->IsActive() || !InMask(*gameObject, module.influenceMask.m_Bits))
            continue;
        // At frequency 1 theta grows by pi per second, so the first cosine repeats every 2 seconds
        // and the other two more slowly. At time 0 all three are 1, and a magnitude of 1 gives a
        // pulse of 1 + 0.333 * 3 = 1.999.
        const float theta = updateData.windTime * 3.1415927f * zone.windPulseFrequency;
        const float pulse =
            1.0f + 0.333f * (std::cos(theta) + std::cos(0.375f * theta) + std::cos(0.05f * theta)) * zone.windPulseMagnitude;
        ExternalForceRecord record;
        record.localToWorld = gameObject->GetTransform().GetLocalToWorldMatrix();
        record.kind = kExternalForceWind;
        record.windMode = static_cast<uint16_t>(zone.GetMode());
        record.windRadius = zone.radius;
        record.windStrength = pulse * zone.windMain;
        record.parameters = nullptr;
        updateData.externalForces.push_back(record);
    }
}
} // namespace

void ExternalForcesModule::CollectForces(ParticleSystemUpdateData& updateData) const
{
    const TimeManager* time = GetTimeManager();
    // Must be set before AddWindZones, which reads it for the pulse. Without a time manager it is
    // 0 and the pulse stays at its time-0 value.
    updateData.windTime = time != nullptr ? static_cast<float>(time->GetTimeSinceLevelLoad()) : 0.0f;
    if (updateData.externalForces.capacity() < influenceList.size())
        updateData.externalForces.reserve(influenceList.size());
    ParticleForceFieldComponents& components = GetParticleForceFieldComponents();

    // Wind zones are gathered in this branch alone, so the by-list filter takes no wind. An empty
    // mask skips the search because no layer could pass.
    if (influenceFilter != kInfluenceByList && influenceMask.m_Bits != 0)
    {
        AddWindZones(*this, updateData);
        if (const ParticleForceFieldList* fields = ParticleForceFields::Get())
            for (ParticleSystemForceField* field : *fields)
            {
                GameObject* gameObject = field != nullptr ? ActiveForceFieldObject(components, *field) : nullptr;
                if (gameObject != nullptr && InMask(*gameObject, influenceMask.m_Bits))
                    AddForceField(*field, updateData);
            }
    }
    if (influenceFilter == kInfluenceByLayer)
        return;

    // A field listed twice acts once.
    dynamic_array<ParticleSystemForceField*> listed(kMemTempAlloc);
    for (const ParticleSystemForceFieldReference& reference : influenceList)
    {
        ParticleSystemForceField* field = reference.IsNull() ? nullptr : components.Resolve(reference.GetInstanceID());
        GameObject* gameObject = field != nullptr ? ActiveForceFieldObject(components, *field) : nullptr;
        if (gameObject == nullptr)
            continue;
        // A field on a masked layer belongs to the layer pass above, and taking it here as well
        // would apply it twice. With mask 0x1 and listed fields on layers 0 and 3, only the one on
        // layer 3 goes on.
        if (influenceFilter == kInfluenceByLayerAndList && InMask(*gameObject, influenceMask.m_Bits))
            continue;
        if (std::find(listed.begin(), listed.end(), field) == listed.end())
            listed.push_back(field);
    }
    // These records follow those of the layer pass. Update applies records in list order, and
    // terms such as swirl and drag work on the velocity left by earlier records, so the order
    // affects the result.
    for (ParticleSystemForceField* field : listed)
        AddForceField(*field, updateData);
}

void ExternalForcesModule::AddForceField(ParticleSystemForceField& forceField, ParticleSystemUpdateData& updateData)
{
    ParticleForceFieldComponents& components = GetParticleForceFieldComponents();
    // The address of the component's pointer is needed, not just the block, because a copy made
    // below has to take the block's place there.
    ForceFieldParameters** slot = components.GetParametersSlot(forceField);
    GameObject* gameObject = components.GetGameObject(forceField);
    if (slot == nullptr || *slot == nullptr || gameObject == nullptr)
        return;
    if ((*slot)->cachedTextureID != (*slot)->vectorTexture)
    {
        // Updates that hold the block keep it as it is.
        if ((*slot)->GetReferenceCount() != 1)
        {
            // The copy arrives with one reference, which becomes the component's. Release gives up
            // the component's hold on the old block, which lives on until the updates holding it
            // let go.
            ForceFieldParameters* copy = ForceFieldParameters::Copy(**slot);
            (*slot)->Release();
            *slot = copy;
        }
        ForceFieldParameters& parameters = **slot;
        // Noted before the read is tried, so a texture that gives no texels is not asked again at
        // each update, only once the reference changes.
        parameters.cachedTextureID = parameters.vectorTexture;
        parameters.vectorPixels.clear();
        parameters.vectorWidth = parameters.vectorHeight = parameters.vectorDepth = 0;
        ParticleVectorFieldTextures& textures = GetParticleVectorFieldTextures();
        int32_t width = 0, height = 0, depth = 0;
        if (parameters.vectorTexture != kInstanceIDNone && textures.GetSize(parameters.vectorTexture, width, height, depth) && width > 0 &&
            height > 0 && depth > 0)
        {
            // Multiplied as size_t because the product can exceed 32 bits: 2048 texels a side make
            // 8589934592.
            parameters.vectorPixels.resize_uninitialized(static_cast<size_t>(width) * static_cast<size_t>(height) *
                                                         static_cast<size_t>(depth));
            // The sizes are set only once the texels are in. On failure the uninitialized texels
            // are dropped and the sizes stay 0, which turns the vector field term off.
            if (textures.GetPixels(parameters.vectorTexture, parameters.vectorPixels.data()))
            {
                parameters.vectorWidth = width;
                parameters.vectorHeight = height;
                parameters.vectorDepth = depth;
            }
            else
                parameters.vectorPixels.clear();
        }
    }
    ExternalForceRecord record;
    record.localToWorld = gameObject->GetTransform().GetLocalToWorldMatrix();
    record.kind = static_cast<uint16_t>((*slot)->shape & 0xFFFF);
    record.windMode = 0;
    record.windStrength = 0.0f;
    record.windRadius = 0.0f;
    record.parameters = *slot;
    // This reference belongs to the record and is given back by ReleaseForces. Without it,
    // replacing the block in the slot could destroy settings that Update still reads.
    record.parameters->AddReference();
    updateData.externalForces.push_back(record);
}

void ExternalForcesModule::ReleaseForces(ParticleSystemUpdateData& updateData)
{
    // Wind records carry no settings, so they have nothing to give back. The list is cleared
    // afterwards, so a second call finds no record to release again.
    for (ExternalForceRecord& record : updateData.externalForces)
        if (record.kind != kExternalForceWind && record.parameters != nullptr)
            record.parameters->Release();
    updateData.externalForces.clear_dealloc();
}

void ExternalForcesModule::ApplyDirectionalWind(ParticleSystemParticles& particles, size_t first, size_t end, const Vector3f& direction,
                                                const float scale[4])
{
    for (size_t i = first; i < end; ++i)
    {
        // Lanes count from first, not from 0: with first = 8, particle 13 uses scale[1].
        const float s = scale[(i - first) & 3];
        particles.velocity.x[i] += direction.x * s;
        particles.velocity.y[i] += direction.y * s;
        particles.velocity.z[i] += direction.z * s;
    }
}

void ExternalForcesModule::ApplySphericalWind(ParticleSystemParticles& particles, size_t first, size_t end, const Vector3f& center,
                                              float radius, const float scale[4])
{
    const float inverseRadius = 1.0f / radius;
    for (size_t i = first; i < end; ++i)
    {
        const Vector3f d(particles.position.x[i] - center.x, particles.position.y[i] - center.y, particles.position.z[i] - center.z);
        const float lengthSquared = SqrMagnitude(d);
        // A particle at the center has no direction to be pushed in. The negated test also skips a
        // distance that is not a number.
        if (!(lengthSquared > 1e-30f))
            continue;
        const float length = std::sqrt(lengthSquared);
        const float f = std::min(std::max(length * inverseRadius, 0.0f), 1.0f);
        // The push fades with the square of the distance and is 0 from the radius outwards: at
        // distance 5 of radius 10, f is 0.5 and a scale of 2 adds 2 * 0.75 = 1.5 away from the
        // center. Dividing by length here makes d a unit vector.
        const float push = scale[(i - first) & 3] * (1.0f - f * f) / length;
        particles.velocity.x[i] += d.x * push;
        particles.velocity.y[i] += d.y * push;
        particles.velocity.z[i] += d.z * push;
    }
}

void ExternalForcesModule::Update(ParticleSystemUpdateData& updateData, ParticleSystemParticles& particles, size_t first, size_t end,
                                  const float deltaTime[4], const AABB& worldBounds) const
{
    // Written as a negated test so that a multiplier that is not a number also ends here.
    if (!(multiplier > 0.0f) || first == end)
        return;
    const bool world = updateData.readOnlyState.moveWithTransform == kParticleSpaceWorld;
    // Particles simulated in world space need no conversion; otherwise positions are relative to
    // the system and go through its transform.
    const Matrix4x4f toWorld = world ? Matrix4x4f::identity : updateData.state.localToWorld;
    const Matrix4x4f toSimulation = world ? Matrix4x4f::identity : updateData.state.worldToLocal;
    for (const ExternalForceRecord& record : updateData.externalForces)
    {
        const Vector3f worldPosition = record.localToWorld.GetPosition();
        if (record.kind == kExternalForceWind)
        {
            float scale[4];
            // Velocity change for each lane's time step: 0.02 s, strength 5 and multiplier 2 give
            // 0.2.
            for (int lane = 0; lane < 4; ++lane)
                scale[lane] = deltaTime[lane] * record.windStrength * multiplier;
            // Directional wind depends on the zone's z axis alone, so it has no bounds test;
            // spherical wind is skipped when its sphere misses the particles.
            if (record.windMode == IWindZone::kDirectional)
                ApplyDirectionalWind(particles, first, end, toSimulation.MultiplyVector3(record.localToWorld.GetAxisZ()), scale);
            else if (record.windMode == IWindZone::kSpherical && IntersectSphereAABB(worldPosition, record.windRadius, worldBounds))
                ApplySphericalWind(particles, first, end, toSimulation.MultiplyPoint3(worldPosition), record.windRadius, scale);
            continue;
        }
        if (record.kind > kForceFieldBox || record.parameters == nullptr)
            continue;
        const Vector3f scale = record.localToWorld.GetLossyScale();
        // The largest axis scale counts, by absolute value so that mirrored axes work: rangeEnd 2
        // with scale (1, -3, 2) gives a reach of 6.
        const float reach = record.parameters->rangeEnd * std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
        if (!IntersectSphereAABB(worldPosition, reach, worldBounds))
            continue;
        Matrix4x4f fieldToWorldInverse;
        Matrix4x4f::InvertAffine(record.localToWorld, fieldToWorldInverse);
        // Products apply from right to left: simulation to world to field here, and field to world
        // to simulation in the next matrix.
        const Matrix4x4f toField = fieldToWorldInverse * toWorld;
        const Matrix4x4f fieldToSimulation = toSimulation * record.localToWorld;
        // deltaTime and multiplier are passed separately because the field's terms do not all use
        // both.
        ApplyForceFieldToParticles(particles, first, end, toField, fieldToSimulation, *record.parameters, deltaTime, multiplier);
    }
}
