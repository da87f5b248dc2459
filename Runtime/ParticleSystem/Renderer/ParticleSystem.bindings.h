#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Ref.h"
#include "Runtime/Math/Color.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of the particle system's main and emission modules, the
// legacy emit and the particle renderer, on the native particle system and
// renderer behind the managed objects (the module's own manifest,
// InternalCalls.txt). A module call receives the ParticleSystem the module
// refers to: when it is null, its system is gone or it is no particle system
// it raises System.NullReferenceException "Do not create your own module
// instances, get them from a ParticleSystem instance" and changes nothing. The
// other calls raise the empty System.NullReferenceException for a missing
// receiver; an emit on an object that is no particle system emits nothing,
// and such a renderer counts no mesh.

// The managed MinMaxCurve, field by field.
struct ManagedMinMaxCurve
{
    int32_t mode; // 0 constant, 1 curve, 2 two curves, 3 two constants
    float curveMultiplier;
    managed::Ref<managed::Object> curveMin; // VeltoEngine.AnimationCurve
    managed::Ref<managed::Object> curveMax;
    float constantMin;
    float constantMax;
};
static_assert(sizeof(ManagedMinMaxCurve) == 32, "mode, multiplier, two curves, two constants");

// The managed MinMaxGradient, field by field.
struct ManagedMinMaxGradient
{
    int32_t mode;                              // 0 colour, 1 gradient, 2 two colours, 3 two gradients, 4 random colour
    managed::Ref<managed::Object> gradientMin; // VeltoEngine.Gradient
    managed::Ref<managed::Object> gradientMax;
    ColorRGBAf colorMin;
    ColorRGBAf colorMax;
};
static_assert(sizeof(ManagedMinMaxGradient) == 56, "mode, two gradients, two colours");

void ParticleSystem_MainModule_SetStartColor(ScriptingObjectPtr system, ManagedMinMaxGradient* value);
void ParticleSystem_MainModule_GetStartColor(ScriptingObjectPtr system, ManagedMinMaxGradient* value);
// Stores the value, then clamps it as an emission rate (ClampScalars).
void ParticleSystem_EmissionModule_SetRateOverTime(ScriptingObjectPtr system, ManagedMinMaxCurve* value);
void ParticleSystem_Internal_EmitOld(ScriptingObjectPtr self, void* particle);
// Both complete the system's pending work (all particle jobs too) first; a
// count of 0 or less then emits nothing.
void ParticleSystem_Emit_Internal(ScriptingObjectPtr self, int32_t count);
void ParticleSystem_Emit_Injected(ScriptingObjectPtr self, void* emitParams, int32_t count);
int32_t ParticleSystemRenderer_Internal_GetMeshCount(ScriptingObjectPtr self);

// The conversions between the managed and native values.
// The curve value's polynomial form is rebuilt (its success in flag bit 0).
void MinMaxCurveFromManaged(const ManagedMinMaxCurve& source, MinMaxCurve& target);
void MinMaxGradientFromManaged(const ManagedMinMaxGradient& source, MinMaxGradient& target);
// Each gradient of the value becomes a new managed Gradient holding a copy.
void MinMaxGradientToManaged(MinMaxGradient& source, ManagedMinMaxGradient& target);
