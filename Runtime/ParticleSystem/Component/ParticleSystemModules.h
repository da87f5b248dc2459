/*
 * Gathers the modules of a particle system in one aligned block and holds them by value, so that
 * they share an allocation and a lifetime. Code that has the block reaches a module through its
 * member, as the property tables and the procedural prewarm do. The constructor passes its memory
 * label on to the modules.
 */
#pragma once

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/CustomDataModule.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/LightsModule.h"
#include "Runtime/ParticleSystem/Modules/NoiseModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include "Runtime/ParticleSystem/Modules/TriggerModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/Shape/ShapeModule.h"

// The 22 modules of one system, in their stored order, the main module first.
// Shared with in-flight geometry work through the particle storage's
// reference count: whoever drops that count to zero frees this block too.
struct alignas(16) ParticleSystemModules
{
    // Matches the number of module members below, so adding or removing a member means changing it
    // as well.
    static constexpr int kModuleCount = 22;

    // Being explicit keeps a bare memory label from turning into a whole block by implicit
    // conversion.
    explicit ParticleSystemModules(MemLabelId label);

    // Members are constructed in the order they stand here, whatever the order of the initializer
    // list, and destroyed in reverse.
    InitialModule initial;
    ShapeModule shape;
    EmissionModule emission;
    SizeModule size;
    RotationModule rotation;
    ColorModule color;
    UVModule uv;
    VelocityModule velocity;
    InheritVelocityModule inheritVelocity;
    ForceModule force;
    ExternalForcesModule externalForces;
    ClampVelocityModule clampVelocity;
    NoiseModule noise;
    SizeBySpeedModule sizeBySpeed;
    RotationBySpeedModule rotationBySpeed;
    ColorBySpeedModule colorBySpeed;
    CollisionModule collision;
    TriggerModule trigger;
    SubModule sub;
    LightsModule lights;
    TrailModule trails;
    CustomDataModule customData;
};
