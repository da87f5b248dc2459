/*
 * Carries script calls over to the native particle system and its renderer. Each call first
 * resolves the managed object to its native one, and the setters and emit calls then complete
 * pending jobs before they touch the system. Setters convert the managed value in place into the
 * module's own curve or gradient and mark the procedural state as out of date. Managed curves and
 * gradients hold the address of a native object in a pointer field, which the conversion helpers
 * read and, for gradients going back to script, write.
 */
#include "Runtime/ParticleSystem/Renderer/ParticleSystem.bindings.h"

#include <cstring>

#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSystemRenderer.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingPointerHolder.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// Null and objects of another type both come back as null, so callers need a single check.
ParticleSystem* AsSystem(Object* object)
{
    return object != nullptr && object->IsDerivedFrom<ParticleSystem>() ? static_cast<ParticleSystem*>(object) : nullptr;
}

// The system a module refers to.
ParticleSystem& ModuleSystem(ScriptingObjectPtr system)
{
    ParticleSystem* native = system != nullptr ? AsSystem(GetCachedNativePointer(system)) : nullptr;
    // The null reference, the destroyed system and the object of the wrong type all end here. The
    // dereference below relies on the raise not returning.
    if (native == nullptr)
        RaiseNullReferenceException("Do not create your own module instances, get them from a ParticleSystem instance");
    return *native;
}

// A change by script: the pending update is complete, and a procedural
// system's precomputed course no longer holds.
void MarkChangedByScript(ParticleSystem& system)
{
    system.GetState().invalidateProcedural = true;
}

// Copies the keys behind a managed curve into `storage`, which keeps no link to the managed object
// afterwards.
void CurveFromManaged(ScriptingObjectPtr managedCurve, AnimationCurve& storage)
{
    const AnimationCurve* source = reinterpret_cast<const AnimationCurve*>(ReadPointerHolderField(managedCurve));
    if (source != nullptr)
    {
        // A curve that is its own source is left alone, since setting its keys would read from the
        // array being replaced. An empty source has no key 0 to take the address of, so it passes
        // null with a count of 0.
        if (source != &storage)
            storage.SetKeys(source->GetKeyCount() > 0 ? &source->GetKey(0) : nullptr, static_cast<size_t>(source->GetKeyCount()));
        return;
    }
    // A managed curve without a native one behind it becomes a single key of value 1 at time 0, so
    // the multiplier alone decides the result.
    const Keyframe one(0.0f, 1.0f);
    storage.SetKeys(&one, 1);
    storage.RemoveInvalidKeys();
}

void GradientFromManaged(ScriptingObjectPtr managedGradient, Gradient& storage)
{
    const Gradient* source = reinterpret_cast<const Gradient*>(ReadPointerHolderField(managedGradient));
    // A managed gradient without a native one behind it resets the target to a default gradient
    // instead of keeping its old colours.
    storage = source != nullptr ? *source : Gradient();
}

managed::Ref<managed::Object> NewManagedGradient(const Gradient& source)
{
    ScriptingObjectRef gradient = NewScriptingObject(GetCoreScriptingClasses().gradient);
    // Returning before the native copy is created means that a failed allocation of the managed
    // object leaves nothing to free.
    if (gradient.Get() == nullptr)
        return nullptr;
    // The managed object owns the copy; its Cleanup frees it.
    Gradient* copy = Gradient::Create();
    *copy = source;
    const intptr_t address = reinterpret_cast<intptr_t>(copy);
    // The address is written as raw bytes at the holder's field offset, the same field that
    // ReadPointerHolderField reads in the opposite direction.
    std::memcpy(reinterpret_cast<unsigned char*>(gradient.Get()) + kPointerHolderFieldOffset, &address, sizeof(address));
    return gradient;
}
} // namespace

// Which fields count depends on the mode: `scalar` is the constant, or the upper one of two, in
// the constant modes, and the multiplier in the curve modes. Fields the mode does not use keep
// their former values in `target`.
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
    // Mode 3, two constants, and every value outside 0 to 3 are stored this way.
    default:
        target.minScalar = source.constantMin;
        target.scalar = source.constantMax;
        break;
    }
    // Comes last because the polynomial form is derived from the curves written above; earlier it
    // would describe the old ones.
    target.RebuildPolynomialCurves();
}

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

// Fills in the mode and the fields that mode uses; the others keep what the caller's struct held.
// A gradient field is null if its managed object could not be created.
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
    ParticleSystem& native = ModuleSystem(system);
    // Jobs still running may be using the module data, so they are completed before the gradient
    // is overwritten.
    native.SyncJobs(false);
    MinMaxGradientFromManaged(*value, native.GetModules().initial.startColor);
    MarkChangedByScript(native);
}

void ParticleSystem_MainModule_GetStartColor(ScriptingObjectPtr system, ManagedMinMaxGradient* value)
{
    MinMaxGradientToManaged(ModuleSystem(system).GetModules().initial.startColor, *value);
}

void ParticleSystem_EmissionModule_SetRateOverTime(ScriptingObjectPtr system, ManagedMinMaxCurve* value)
{
    ParticleSystem& native = ModuleSystem(system);
    MinMaxCurve& rate = native.GetModules().emission.EditData().rateOverTime;
    native.SyncJobs(false);
    MinMaxCurveFromManaged(*value, rate);
    native.SyncJobs(false);
    // The conversion overwrites the scalars with the script's numbers, so the clamp has to come
    // after it to have an effect.
    ClampScalars(rate, MinMaxCurveClamp::kRate);
    MarkChangedByScript(native);
}

void ParticleSystem_Internal_EmitOld(ScriptingObjectPtr self, void* particle)
{
    ParticleSystem* native = AsSystem(ScriptingObjectToNativeOrThrow(&self));
    // A null record returns before the sync, so such a call leaves running jobs alone.
    if (native == nullptr || particle == nullptr)
        return;
    native->SyncJobs(true);
    ScriptParticleRecord record;
    // The managed struct is copied byte for byte, so its layout must match ScriptParticleRecord,
    // and the pointer must give access to that many bytes.
    std::memcpy(&record, particle, sizeof(record));
    native->EmitParticleRecord(record);
}

void ParticleSystem_Emit_Internal(ScriptingObjectPtr self, int32_t count)
{
    ParticleSystem* native = AsSystem(ScriptingObjectToNativeOrThrow(&self));
    if (native == nullptr)
        return;
    native->SyncJobs(true);
    if (count > 0)
        native->Emit(count);
}

void ParticleSystem_Emit_Injected(ScriptingObjectPtr self, void* emitParams, int32_t count)
{
    ParticleSystem* native = AsSystem(ScriptingObjectToNativeOrThrow(&self));
    if (native == nullptr)
        return;
    native->SyncJobs(true);
    // Tested after the sync, so a call without parameters still completes the pending work.
    if (count <= 0 || emitParams == nullptr)
        return;
    ParticleSystemEmitParams params;
    // Another plain byte copy: a field added to the managed struct has to be added to
    // ParticleSystemEmitParams at the same place.
    std::memcpy(&params, emitParams, sizeof(params));
    native->EmitParticlesExternal(params, count);
}

int32_t ParticleSystemRenderer_Internal_GetMeshCount(ScriptingObjectPtr self)
{
    Object* native = ScriptingObjectToNativeOrThrow(&self);
    return native->IsDerivedFrom<ParticleSystemRenderer>() ? static_cast<ParticleSystemRenderer*>(native)->GetMeshCount() : 0;
}
