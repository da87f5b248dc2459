// The consistency check, the reset to defaults and the small accessors the
// modules and the renderer use.

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/TypeRegistryFunctions.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Used both to look the type up and to add the component, so it must match the name the class is
// registered under.
const char kParticleRendererClassName[] = "ParticleSystemRenderer";
} // namespace

void ParticleSystem::CheckConsistency()
{
    Super::CheckConsistency();
    // Comes before the emission module, whose check takes the cycle length that may have been
    // corrected here.
    m_ReadOnlyState->CheckConsistency();
    m_Modules->shape.CheckConsistency();
    m_Modules->emission.CheckConsistency(m_ReadOnlyState->lengthInSec);
    m_Modules->uv.CheckConsistency();
}

// Adds a renderer only if the game object has none, so repeated calls do not add a second. Without
// a game object it does nothing. If the type is not registered, the search is skipped and the
// attempt to add it supplies the error that is logged.
void ParticleSystem::EnsureRenderer()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    const Type* type = FindTypeByName(kParticleRendererClassName);
    if (type != nullptr && gameObject->QueryComponentByType(type) != nullptr)
        return;
    core::string error;
    if (AddComponentByName(*gameObject, kParticleRendererClassName, &error) == nullptr)
        LogString(Format("%s", error.c_str()).c_str());
}

// Waits for the jobs first, as they work with the settings rewritten here. Each module is reset by
// name, so a new module has to be added to the list as well.
void ParticleSystem::ResetToDefaults()
{
    SyncJobs(true);
    EnsureRenderer();
    m_ReadOnlyState->ResetDefaults();
    // Drawn after the reset, which would otherwise overwrite it. Without a manager the seed from
    // the defaults stays.
    if (ParticleSystemManager* manager = GetParticleSystemManager())
        m_ReadOnlyState->randomSeed = manager->random.Next();
    ParticleSystemModules& modules = *m_Modules;
    modules.initial.ResetDefaults();
    modules.shape.ResetDefaults();
    modules.emission.ResetDefaults();
    modules.size.ResetDefaults();
    modules.rotation.ResetDefaults();
    modules.color.ResetDefaults();
    modules.uv.ResetDefaults();
    modules.velocity.ResetDefaults();
    modules.inheritVelocity.ResetDefaults();
    modules.force.ResetDefaults();
    modules.externalForces.ResetDefaults();
    modules.clampVelocity.ResetDefaults();
    modules.noise.ResetDefaults();
    modules.sizeBySpeed.ResetDefaults();
    modules.rotationBySpeed.ResetDefaults();
    modules.colorBySpeed.ResetDefaults();
    modules.collision.ResetDefaults();
    modules.trigger.ResetDefaults();
    modules.sub.ResetDefaults();
    modules.lights.ResetDefaults();
    modules.trails.ResetDefaults();
    modules.customData.ResetDefaults();
}

void ParticleSystem::EnsureAxisOfRotation()
{
    if (!m_Particles->usesAxisOfRotation)
        m_Particles->AddAxisOfRotation();
}

// Only the scalar of the curve; GetStartDelay returns the whole of it.
float ParticleSystem::GetStartDelayScalar() const
{
    return m_ReadOnlyState->startDelay.scalar;
}

// The polynomial form is derived from the scalar and has to be rebuilt before the delay is
// evaluated again; otherwise the old value would live on in it.
void ParticleSystem::SetStartDelayScalar(float value)
{
    m_ReadOnlyState->startDelay.scalar = value;
    m_ReadOnlyState->startDelay.RebuildPolynomialCurves();
    EvaluateStartDelay();
}

const MinMaxCurve& ParticleSystem::GetStartDelay() const
{
    return m_ReadOnlyState->startDelay;
}

float ParticleSystem::GetSimulationSpeed() const
{
    return m_ReadOnlyState->simulationSpeed;
}

// Limits the speed to the range 0 to 100: 250 becomes 100 and -1 becomes 0.
void ParticleSystem::SetSimulationSpeed(float value)
{
    // A value that is not a number keeps the speed.
    if (value == value)
        m_ReadOnlyState->simulationSpeed = std::clamp(value, 0.0f, 100.0f);
}

bool ParticleSystem::GetLooping() const
{
    return m_ReadOnlyState->looping;
}

void ParticleSystem::SetLooping(bool looping)
{
    m_ReadOnlyState->looping = looping;
}

float ParticleSystem::GetDuration() const
{
    return m_ReadOnlyState->lengthInSec;
}

// A disabled module counts as one tile by one, the whole texture, whatever numbers it has stored.
void ParticleSystem::GetTextureSheetTiles(int32_t& tilesX, int32_t& tilesY) const
{
    const UVModule& uv = m_Modules->uv;
    tilesX = uv.enabled ? uv.tilesX : 1;
    tilesY = uv.enabled ? uv.tilesY : 1;
}

// Turns the corners into a centre and half extents: from -1 to 3 on an axis gives centre 1 and
// extent 2. Bounds in any space but world are taken as local and moved by the system's matrix.
AABB ParticleSystem::GetWorldBounds(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state)
{
    const AABB box((state.boundsMin + state.boundsMax) * 0.5f, (state.boundsMax - state.boundsMin) * 0.5f);
    if (settings.moveWithTransform == kParticleSpaceWorld)
        return box;
    return TransformAABB(box, state.localToWorld);
}

// Besides a play state of 0, a culled system counts as stopped once no particle could be alive at
// the current time. One that is not culled is not stopped merely because it has no particles.
// Without a time manager the test uses time 0.
bool ParticleSystem::IsStopped() const
{
    const ParticleSystemState& state = *m_State;
    if (state.playState == 0)
        return true;
    const TimeManager* time = GetTimeManager();
    return state.culled && !CouldHaveParticlesAt(time != nullptr ? time->GetCurTime() : 0.0);
}
