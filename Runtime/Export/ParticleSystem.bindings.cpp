/*
 * Carries particle module values and emit requests between managed scripts and the native particle
 * system. Module calls resolve the system, fetch the native value through ParticleModuleServices,
 * and convert it with the MinMax functions below. Setters finish the system's pending job before
 * writing and report the change afterwards; emit calls wait for all particle work first. The mode
 * number in each value decides which fields are converted, so both directions must agree on its
 * meaning.
 */
#include "Runtime/Export/ParticleSystem.bindings.h"

#include <cstring>

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingPointerHolder.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// A null managed reference and a managed object without a native system raise the same message, so
// callers can use the result without testing it.
Object* ModuleSystem(ScriptingObjectPtr system)
{
    Object* native = system != nullptr ? GetCachedNativePointer(system) : nullptr;
    if (native == nullptr)
        RaiseNullReferenceException("Do not create your own module instances, get them from a ParticleSystem instance");
    return native;
}

[[noreturn]] void RaiseModuleMessage()
{
    RaiseNullReferenceException("Do not create your own module instances, get them from a ParticleSystem instance");
}

void CurveFromManaged(ScriptingObjectPtr managedCurve, AnimationCurve& storage)
{
    const AnimationCurve* source = reinterpret_cast<const AnimationCurve*>(ReadPointerHolderField(managedCurve));
    if (source != nullptr)
    {
        // A managed curve may point at the very curve being written; copying is skipped then,
        // since SetKeys would be reading the keys it replaces. The count test avoids taking key 0
        // of an empty curve.
        if (source != &storage)
            storage.SetKeys(source->GetKeyCount() > 0 ? &source->GetKey(0) : nullptr, static_cast<size_t>(source->GetKeyCount()));
        return;
    }
    // With no native curve behind the managed one, the target gets a single key at time 0 with
    // value 1, so the multiplier alone sets the result.
    const Keyframe one(0.0f, 1.0f);
    storage.SetKeys(&one, 1);
    storage.RemoveInvalidKeys();
}

void GradientFromManaged(ScriptingObjectPtr managedGradient, Gradient& storage)
{
    const Gradient* source = reinterpret_cast<const Gradient*>(ReadPointerHolderField(managedGradient));
    // Assigns the whole gradient by value, so later script edits to the managed gradient do not
    // reach the module. A missing native gradient gives the default one.
    storage = source != nullptr ? *source : Gradient();
}

managed::Ref<managed::Object> NewManagedGradient(const Gradient& source)
{
    // The managed object is made first, so a failure here returns null with no native copy left to
    // free.
    ScriptingObjectRef gradient = NewScriptingObject(GetCoreScriptingClasses().gradient);
    if (gradient.Get() == nullptr)
        return nullptr;
    // The managed object owns the copy; its Cleanup frees it.
    Gradient* copy = Gradient::Create();
    *copy = source;
    const intptr_t address = reinterpret_cast<intptr_t>(copy);
    std::memcpy(reinterpret_cast<unsigned char*>(gradient.Get()) + kPointerHolderFieldOffset, &address, sizeof(address));
    return gradient;
}
} // namespace

// Mode 0 takes one constant, 1 one curve, 2 two curves, and any other value two constants. For
// example, mode 1 with multiplier 5 copies curveMax and sets scalar to 5, while mode 3 with
// constants 2 and 8 sets minScalar to 2 and scalar to 8. Target fields the mode does not use keep
// their old contents.
void MinMaxCurveFromManaged(const ManagedMinMaxCurve& source, MinMaxCurve& target)
{
    target.minMaxState = static_cast<uint16_t>(source.mode);
    switch (source.mode)
    {
    case 0:
        target.scalar = source.constantMax;
        break;
    case 1:
        CurveFromManaged(source.curveMax.Get(), target.EditMaxCurve());
        target.scalar = source.curveMultiplier;
        break;
    case 2:
        CurveFromManaged(source.curveMin.Get(), target.EditMinCurve());
        CurveFromManaged(source.curveMax.Get(), target.EditMaxCurve());
        target.scalar = source.curveMultiplier;
        break;
    default:
        target.minScalar = source.constantMin;
        target.scalar = source.constantMax;
        break;
    }
    // Must come last, because it works from the curves and scalar just written.
    target.RebuildPolynomialCurves();
}

// Mode 0 copies the maximum colour, 2 both colours, 1 and 4 the maximum gradient, and 3 or
// anything above 4 both gradients. The other colours and gradients of the source are not read.
void MinMaxGradientFromManaged(const ManagedMinMaxGradient& source, MinMaxGradient& target)
{
    const int32_t mode = source.mode;
    target.minMaxState = static_cast<uint16_t>(mode);
    if (mode == 1 || mode == 3 || mode == 4)
        target.EditMaxGradient();
    if (mode == 3)
        target.EditMinGradient();
    if (mode == 0)
        target.maxColor = source.colorMax;
    else if (mode == 2)
    {
        target.minColor = source.colorMin;
        target.maxColor = source.colorMax;
    }
    else if (mode == 1 || mode == 4)
        GradientFromManaged(source.gradientMax.Get(), target.EditMaxGradient());
    else if (mode == 3 || mode > 4)
    {
        GradientFromManaged(source.gradientMin.Get(), target.EditMinGradient());
        GradientFromManaged(source.gradientMax.Get(), target.EditMaxGradient());
    }
}

// Mirrors the mode choices of MinMaxGradientFromManaged. Gradients go out as new managed objects
// holding copies, so a script that edits the returned gradient must set it back to change the
// system. Fields outside the mode are left as the caller passed them.
void MinMaxGradientToManaged(MinMaxGradient& source, ManagedMinMaxGradient& target)
{
    const int32_t mode = source.minMaxState;
    target.mode = mode;
    if (mode == 0)
        target.colorMax = source.maxColor;
    else if (mode == 2)
    {
        target.colorMin = source.minColor;
        target.colorMax = source.maxColor;
    }
    else if (mode == 1 || mode == 4)
        target.gradientMax = NewManagedGradient(source.EditMaxGradient());
    else if (mode == 3 || mode > 4)
    {
        target.gradientMin = NewManagedGradient(source.EditMinGradient());
        target.gradientMax = NewManagedGradient(source.EditMaxGradient());
    }
}

void ParticleSystem_MainModule_SetStartColor(ScriptingObjectPtr system, ManagedMinMaxGradient* value)
{
    Object* native = ModuleSystem(system);
    ParticleModuleServices& particles = GetParticleModuleServices();
    MinMaxGradient* startColor = particles.StartColor(native);
    // Tested before the sync and the write, so a missing module raises with nothing changed.
    if (startColor == nullptr)
        RaiseModuleMessage();
    particles.SyncJobs(native, false);
    MinMaxGradientFromManaged(*value, *startColor);
    particles.SetChangedByScript(native);
}

void ParticleSystem_MainModule_GetStartColor(ScriptingObjectPtr system, ManagedMinMaxGradient* value)
{
    Object* native = ModuleSystem(system);
    MinMaxGradient* startColor = GetParticleModuleServices().StartColor(native);
    if (startColor == nullptr)
        RaiseModuleMessage();
    MinMaxGradientToManaged(*startColor, *value);
}

void ParticleSystem_EmissionModule_SetRateOverTime(ScriptingObjectPtr system, ManagedMinMaxCurve* value)
{
    Object* native = ModuleSystem(system);
    ParticleModuleServices& particles = GetParticleModuleServices();
    MinMaxCurve* rate = particles.RateOverTime(native);
    if (rate == nullptr)
        RaiseModuleMessage();
    // The system's pending job is completed first, so it does not work on the curve while it is
    // being rewritten.
    particles.SyncJobs(native, false);
    MinMaxCurveFromManaged(*value, *rate);
    particles.SyncJobs(native, false);
    // Limits the values after conversion, because MinMaxCurveFromManaged copies a script's numbers
    // unchecked.
    ClampScalars(*rate, MinMaxCurveClamp::kRate);
    particles.SetChangedByScript(native);
}

void ParticleSystem_Internal_EmitOld(ScriptingObjectPtr self, void* particle)
{
    Object* native = ScriptingObjectToNativeOrThrow(&self);
    ParticleModuleServices& particles = GetParticleModuleServices();
    particles.SyncJobs(native, true);
    particles.EmitOne(native, particle);
}

void ParticleSystem_Emit_Internal(ScriptingObjectPtr self, int32_t count)
{
    Object* native = ScriptingObjectToNativeOrThrow(&self);
    ParticleModuleServices& particles = GetParticleModuleServices();
    particles.SyncJobs(native, true);
    // Keeps the service's rule that the count is above 0. A count of 0 or less emits nothing, yet
    // the wait above has still taken place.
    if (count > 0)
        particles.Emit(native, count);
}

void ParticleSystem_Emit_Injected(ScriptingObjectPtr self, void* emitParams, int32_t count)
{
    Object* native = ScriptingObjectToNativeOrThrow(&self);
    ParticleModuleServices& particles = GetParticleModuleServices();
    particles.SyncJobs(native, true);
    if (count > 0)
        particles.EmitWithParams(native, emitParams, count);
}

int32_t ParticleSystemRenderer_Internal_GetMeshCount(ScriptingObjectPtr self)
{
    return GetParticleModuleServices().LoadedMeshCount(ScriptingObjectToNativeOrThrow(&self));
}
