/*
 * Wraps the engine's curves and gradients in managed objects built around a native pointer, m_Ptr,
 * and describes them and Keyframe to the runtime. Create makes the managed object and then runs a
 * Construct method, which asks the engine for the native one; the evaluating, key and length
 * methods forward to the engine, and Finalize hands the native object back. Equality tries the
 * cheap answers first and asks the engine last. Hash codes come from m_Ptr alone.
 */
#include "ScriptingApi/Core/Curves.h"

#include <cstdint>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;

// The C++ signature of a slot must agree with the managed one in the string. Calls on an instance
// take the object as an extra first argument, which the string does not show:
// Evaluate(System.Single) is called with the curve and a float, while Internal_Create gets the
// keys alone.
InternalCallSlot<intptr_t(AnimationCurve::KeyArray*)>
    s_AnimationCurveInternalCreate("VeltoEngine.AnimationCurve::Internal_Create(VeltoEngine.Keyframe[])");
InternalCallSlot<void(intptr_t)> s_AnimationCurveInternalDestroy("VeltoEngine.AnimationCurve::Internal_Destroy(System.IntPtr)");
InternalCallSlot<bool(AnimationCurve*, intptr_t)>
    s_AnimationCurveInternalEquals("VeltoEngine.AnimationCurve::Internal_Equals(System.IntPtr)");
InternalCallSlot<float(AnimationCurve*, float)> s_AnimationCurveEvaluate("VeltoEngine.AnimationCurve::Evaluate(System.Single)");
InternalCallSlot<int32_t(AnimationCurve*)> s_AnimationCurveGetLength("VeltoEngine.AnimationCurve::get_length()");
InternalCallSlot<void(AnimationCurve*, AnimationCurve::KeyArray*)>
    s_AnimationCurveSetKeys("VeltoEngine.AnimationCurve::SetKeys(VeltoEngine.Keyframe[])");
InternalCallSlot<Ref<AnimationCurve::KeyArray>(AnimationCurve*)> s_AnimationCurveGetKeys("VeltoEngine.AnimationCurve::GetKeys()");

InternalCallSlot<intptr_t()> s_GradientInit("VeltoEngine.Gradient::Init()");
// Unlike Internal_Destroy above, this takes the gradient and not its pointer, so Finalize clears
// m_Ptr only afterwards.
InternalCallSlot<void(Gradient*)> s_GradientCleanup("VeltoEngine.Gradient::Cleanup()");
InternalCallSlot<bool(Gradient*, intptr_t)> s_GradientInternalEquals("VeltoEngine.Gradient::Internal_Equals(System.IntPtr)");
} // namespace

int32_t HashOfPointer(intptr_t pointer)
{
    const uint64_t value = static_cast<uint64_t>(pointer);
    // Folds the upper half into the lower so that both affect the hash. For 0x0000000200000010 the
    // halves are 2 and 0x10, giving 0x12, or 18; when the upper half is zero the lower one is the
    // hash.
    return static_cast<int32_t>(static_cast<uint32_t>(value ^ (value >> 32)));
}

// ---- Keyframe ----

void Keyframe::Describe(managed::ClassBuilder<Keyframe>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "Keyframe", "VeltoEngine.CoreModule.dll");
    d.Field("m_Time", &Keyframe::m_Time, kFieldPrivate);
    d.Field("m_Value", &Keyframe::m_Value, kFieldPrivate);
    d.Field("m_InTangent", &Keyframe::m_InTangent, kFieldPrivate);
    d.Field("m_OutTangent", &Keyframe::m_OutTangent, kFieldPrivate);
    d.Field("m_WeightedMode", &Keyframe::m_WeightedMode, kFieldPrivate);
    d.Field("m_InWeight", &Keyframe::m_InWeight, kFieldPrivate);
    d.Field("m_OutWeight", &Keyframe::m_OutWeight, kFieldPrivate);
    d.Method<&Keyframe::get_time>("get_time");
    d.Method<&Keyframe::get_value>("get_value");
    d.Method<&Keyframe::get_inTangent>("get_inTangent");
    d.Method<&Keyframe::get_outTangent>("get_outTangent");
    d.Method<&Keyframe::get_weightedMode>("get_weightedMode");
    d.Method<&Keyframe::get_inWeight>("get_inWeight");
    d.Method<&Keyframe::get_outWeight>("get_outWeight");
}
MANAGED_CLASS_DEFINE(Keyframe)

// ---- AnimationCurve ----

void AnimationCurve::Describe(managed::ClassBuilder<AnimationCurve>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "AnimationCurve", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed).Serializable();
    d.Field("m_Ptr", &AnimationCurve::m_Ptr, kFieldAssembly);
    d.Method<&AnimationCurve::Construct>(".ctor", kMethodPublic);
    d.Method<&AnimationCurve::ConstructWithKeys>(".ctor", kMethodPublic).Params({"keys"});
    d.Method<&AnimationCurve::Evaluate>("Evaluate").Params({"time"});
    d.Method<&AnimationCurve::get_keys>("get_keys");
    d.Method<&AnimationCurve::set_keys>("set_keys").Params({"value"});
    d.Method<&AnimationCurve::get_length>("get_length");
    d.Method<&AnimationCurve::EqualsCurve>("Equals").Params({"other"});
}
MANAGED_CLASS_DEFINE(AnimationCurve)

Ref<AnimationCurve> AnimationCurve::Create(KeyArray* keys)
{
    Ref<AnimationCurve> curve = managed::New<AnimationCurve>();
    // The native curve is made only in this step, so the object must not be used before it. Null
    // keys make the same engine call as Construct.
    curve->ConstructWithKeys(keys);
    return curve;
}

void AnimationCurve::Construct()
{
    m_Ptr = s_AnimationCurveInternalCreate(nullptr);
}

void AnimationCurve::ConstructWithKeys(KeyArray* keys)
{
    m_Ptr = s_AnimationCurveInternalCreate(keys);
}

void AnimationCurve::Finalize()
{
    // The engine call takes the pointer by value, so it can be saved and the field cleared before
    // the native curve is destroyed.
    const intptr_t curve = m_Ptr;
    m_Ptr = 0;
    s_AnimationCurveInternalDestroy(curve);
}

float AnimationCurve::Evaluate(float time)
{
    return s_AnimationCurveEvaluate(this, time);
}

Ref<AnimationCurve::KeyArray> AnimationCurve::get_keys()
{
    return s_AnimationCurveGetKeys(this);
}

void AnimationCurve::set_keys(KeyArray* value)
{
    s_AnimationCurveSetKeys(this, value);
}

int32_t AnimationCurve::get_length()
{
    return s_AnimationCurveGetLength(this);
}

bool AnimationCurve::Equals(managed::Object* other)
{
    if (other == nullptr)
        return false;
    if (other == this)
        return true;
    // The class test must come first: the cast is valid only for an AnimationCurve, and && skips
    // it for other classes.
    return other->GetClass() == StaticClass() && EqualsCurve(static_cast<AnimationCurve*>(other));
}

bool AnimationCurve::EqualsCurve(AnimationCurve* other)
{
    if (other == nullptr)
        return false;
    // The same object or the same native pointer counts as equal without asking the engine.
    if (other == this || other->m_Ptr == m_Ptr)
        return true;
    return s_AnimationCurveInternalEquals(this, other->m_Ptr);
}

int32_t AnimationCurve::GetHashCode()
{
    return HashOfPointer(m_Ptr);
}

// ---- Gradient ----

void Gradient::Describe(managed::ClassBuilder<Gradient>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "Gradient", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed).Serializable();
    d.Field("m_Ptr", &Gradient::m_Ptr, kFieldAssembly);
    d.Method<&Gradient::Construct>(".ctor", kMethodPublic);
    d.Method<&Gradient::EqualsGradient>("Equals").Params({"other"});
}
MANAGED_CLASS_DEFINE(Gradient)

Ref<Gradient> Gradient::Create()
{
    Ref<Gradient> gradient = managed::New<Gradient>();
    gradient->Construct();
    return gradient;
}

void Gradient::Construct()
{
    m_Ptr = s_GradientInit();
}

void Gradient::Finalize()
{
    // There is nothing to release if Construct never set the pointer or it was already cleared.
    if (m_Ptr == 0)
        return;
    s_GradientCleanup(this);
    m_Ptr = 0;
}

bool Gradient::Equals(managed::Object* other)
{
    if (other == nullptr)
        return false;
    if (other == this)
        return true;
    return other->GetClass() == StaticClass() && EqualsGradient(static_cast<Gradient*>(other));
}

bool Gradient::EqualsGradient(Gradient* other)
{
    if (other == nullptr)
        return false;
    if (other == this || other->m_Ptr == m_Ptr)
        return true;
    // The other gradient goes over as a raw pointer, while this one is passed as an object.
    return s_GradientInternalEquals(this, other->m_Ptr);
}

int32_t Gradient::GetHashCode()
{
    return HashOfPointer(m_Ptr);
}
} // namespace VeltoEngine
