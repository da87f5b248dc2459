/*
 * Carries script calls on particle systems to the engine and describes the types involved to the
 * managed runtime. Public methods build or take a value, pass it by reference to a static
 * function, and that function hands its address to an internal call slot declared at the top. The
 * old rate and colour members on the system and the setters on its modules meet in the same static
 * module functions, so both routes reach the engine through one slot. The Describe functions give
 * the managed names, fields, methods and obsolete marks, and the registration at the end ties the
 * classes to their assembly. Slot signatures, described names and struct layouts must therefore
 * change together.
 */
#include "ScriptingApi/ParticleSystem/ParticleSystem.h"

#include "Host/ManagedRuntime/ClassLibrary/Obsolete.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"

namespace VeltoEngine
{
using managed::InternalCallSlot;
using ShellPtr = managed::Object*;

namespace
{
// The text lists the managed parameters only: the receiver is the first argument of the C++ type
// but does not appear in the parentheses. A managed by-reference parameter, written with &, is a
// pointer on this side.
InternalCallSlot<void(ShellPtr, Particle*)>
    s_InternalEmitOld("VeltoEngine.ParticleSystem::Internal_EmitOld(VeltoEngine.ParticleSystem/Particle&)");
InternalCallSlot<void(ShellPtr, int32_t)> s_EmitInternal("VeltoEngine.ParticleSystem::Emit_Internal(System.Int32)");
InternalCallSlot<void(ShellPtr, EmitParams*, int32_t)>
    s_EmitInjected("VeltoEngine.ParticleSystem::Emit_Injected(VeltoEngine.ParticleSystem/EmitParams&,System.Int32)");
// For the module calls the system is an ordinary parameter, so it is spelled out in the text,
// unlike the receiver of the emission calls above.
InternalCallSlot<void(ShellPtr, MinMaxCurve*)> s_SetRateOverTime(
    "VeltoEngine.ParticleSystem/EmissionModule::SetRateOverTime(VeltoEngine.ParticleSystem,VeltoEngine.ParticleSystem/MinMaxCurve&)");
InternalCallSlot<void(ShellPtr, MinMaxGradient*)> s_SetStartColor(
    "VeltoEngine.ParticleSystem/MainModule::SetStartColor(VeltoEngine.ParticleSystem,VeltoEngine.ParticleSystem/MinMaxGradient&)");
// Has the same shape as the setter's slot, but here the gradient pointer is where the result is
// written.
InternalCallSlot<void(ShellPtr, MinMaxGradient*)> s_GetStartColor(
    "VeltoEngine.ParticleSystem/MainModule::GetStartColor(VeltoEngine.ParticleSystem,VeltoEngine.ParticleSystem/MinMaxGradient&)");
InternalCallSlot<int32_t(ShellPtr)> s_GetMeshCount("VeltoEngine.ParticleSystemRenderer::Internal_GetMeshCount()");

// Shared by the getter's and the setter's obsolete mark so that the two texts cannot drift apart;
// the tests compare them word for word.
constexpr const char* kStartColorObsolete = "startColor property is deprecated. Use main.startColor instead.";

Vector3 Scaled(Vector3 degrees, float factor)
{
    return Vector3{degrees.x * factor, degrees.y * factor, degrees.z * factor};
}
} // namespace

// ---- Particle ----

void Particle::set_rotation3D(Vector3 degrees)
{
    // Scripts speak degrees while the field holds radians: 180 degrees times 0.017453292 is stored
    // as about 3.1415927.
    m_Rotation = Scaled(degrees, kDegreesToRadians);
    // Or-ing keeps bits that are already set, so flags of 1 become 3. The bit is set even for a
    // zero rotation, which EmitAt relies on.
    m_Flags |= kRotation3D;
}

void Particle::set_angularVelocity3D(Vector3 degrees)
{
    // Spin is converted like the rotation and raises the same flag, so calling either setter is
    // enough to mark the particle.
    m_Spin = Scaled(degrees, kDegreesToRadians);
    m_Flags |= kRotation3D;
}

// ---- Modules ----

void EmissionModule::Construct(ParticleSystem* system)
{
    // A null system is stored as it is; the setters then pass null on to the slot, and nothing is
    // checked here.
    m_OwnerSystem = system;
}

void EmissionModule::set_rateOverTime(MinMaxCurve value)
{
    // The parameter is this method's own copy, so it can be bound to the non-const reference below
    // without exposing the caller's curve.
    SetRateOverTime(m_OwnerSystem.Get(), value);
}

void EmissionModule::SetRateOverTime(ParticleSystem* system, MinMaxCurve& curve)
{
    // The pointer refers to storage owned by a caller further up the stack, so it is good only
    // until this call returns.
    s_SetRateOverTime(system, &curve);
}

void MainModule::Construct(ParticleSystem* system)
{
    m_OwnerSystem = system;
}

void MainModule::set_startColor(MinMaxGradient value)
{
    SetStartColor(m_OwnerSystem.Get(), value);
}

MinMaxGradient MainModule::get_startColor()
{
    // Starts from the default gradient, which the call fills in place. The caller gets a copy:
    // changing it does not alter the system until it is passed to set_startColor.
    MinMaxGradient gradient;
    GetStartColor(m_OwnerSystem.Get(), gradient);
    return gradient;
}

void MainModule::SetStartColor(ParticleSystem* system, MinMaxGradient& gradient)
{
    s_SetStartColor(system, &gradient);
}

void MainModule::GetStartColor(ParticleSystem* system, MinMaxGradient& gradient)
{
    s_GetStartColor(system, &gradient);
}

// ---- ParticleSystem ----

void ParticleSystem::Emit(int32_t count)
{
    // The static functions take the system explicitly, so the receiver is passed on as their first
    // argument.
    Emit_Internal(this, count);
}

void ParticleSystem::EmitWithParams(EmitParams emitParams, int32_t count)
{
    // The address sent on is that of the by-value copy, so whatever happens to it during the call
    // stays out of the caller's structure.
    Emit_Injected(this, emitParams, count);
}

void ParticleSystem::EmitParticle(Particle particle)
{
    Internal_EmitOld(this, particle);
}

// Builds a whole particle from loose arguments and sends it down the same path as EmitParticle.
// Fields without a setter call here keep their zero defaults.
void ParticleSystem::EmitAt(Vector3 position, Vector3 velocity, float size, float lifetime, Color32 color)
{
    Particle particle;
    particle.set_position(position);
    particle.set_velocity(velocity);
    // Both lifetimes get the same value, so nothing has elapsed yet: a lifetime of 3 gives 3
    // remaining out of 3. Setting just one would leave the other at 0.
    particle.set_lifetime(lifetime);
    particle.set_startLifetime(lifetime);
    // Writes the one size to all three axes and leaves kSize3D unset.
    particle.set_startSize(size);
    // The zero vectors change no field value, but the setters raise kRotation3D, so the particle
    // leaves with m_Flags equal to 2 instead of 0.
    particle.set_rotation3D(Vector3{0.0f, 0.0f, 0.0f});
    particle.set_angularVelocity3D(Vector3{0.0f, 0.0f, 0.0f});
    particle.set_startColor(color);
    // The seed is a constant, so two calls with equal arguments send identical particles.
    particle.set_randomSeed(5);
    Internal_EmitOld(this, particle);
}

MainModule ParticleSystem::get_main()
{
    // The module is a small value that refers back to this system and holds no settings of its
    // own. A fresh one is made per call, and setters on a copy still reach the same system.
    MainModule module;
    module.Construct(this);
    return module;
}

EmissionModule ParticleSystem::get_emission()
{
    EmissionModule module;
    module.Construct(this);
    return module;
}

void ParticleSystem::set_emissionRate(float value)
{
    // A rate of 12 becomes a curve with mode 0, m_ValueHigh 12 and zero or null elsewhere, the
    // scale included. It goes straight to the static function, with no module value needed.
    MinMaxCurve curve(value);
    EmissionModule::SetRateOverTime(this, curve);
}

Color ParticleSystem::get_startColor()
{
    MinMaxGradient gradient;
    MainModule::GetStartColor(this, gradient);
    // The mode is not consulted: whatever kind of gradient comes back, the result is its upper
    // colour, the same member that MinMaxGradient::get_color returns.
    return gradient.m_ColorHigh;
}

void ParticleSystem::set_startColor(Color value)
{
    // Sends a complete gradient, not just a colour: mode 0, opaque black as the lower colour, the
    // given colour as the upper one and no gradient references.
    MinMaxGradient gradient(value);
    MainModule::SetStartColor(this, gradient);
}

void ParticleSystem::Internal_EmitOld(ParticleSystem* self, Particle& particle)
{
    s_InternalEmitOld(self, &particle);
}

void ParticleSystem::Emit_Internal(ParticleSystem* self, int32_t count)
{
    s_EmitInternal(self, count);
}

void ParticleSystem::Emit_Injected(ParticleSystem* self, EmitParams& emitParams, int32_t count)
{
    s_EmitInjected(self, &emitParams, count);
}

int32_t ParticleSystemRenderer::get_meshCount()
{
    return s_GetMeshCount(this);
}

// ---- Descriptions ----

void MinMaxCurve::Describe(managed::ClassBuilder<MinMaxCurve>& d)
{
    using namespace managed;
    // The slash marks a type nested in ParticleSystem, in the same spelling that the slot
    // signatures use.
    d.Name("VeltoEngine", "ParticleSystem/MinMaxCurve", kParticleSystemModuleAssembly);
    d.Field("m_Mode", &MinMaxCurve::m_Mode, kFieldPrivate);
    d.Field("m_CurveScale", &MinMaxCurve::m_CurveScale, kFieldPrivate);
    d.Field("m_CurveLow", &MinMaxCurve::m_CurveLow, kFieldPrivate);
    d.Field("m_CurveHigh", &MinMaxCurve::m_CurveHigh, kFieldPrivate);
    d.Field("m_ValueLow", &MinMaxCurve::m_ValueLow, kFieldPrivate);
    d.Field("m_ValueHigh", &MinMaxCurve::m_ValueHigh, kFieldPrivate);
    // A C++ constructor has no address to bind, so Construct stands in for it. It assigns the
    // whole struct, which resets the remaining fields to their defaults.
    d.Method<&MinMaxCurve::Construct>(".ctor", kMethodPublic).Params({"constant"});
    // op_Implicit is the .NET name for an implicit conversion, which lets a script assign a plain
    // float where a curve is wanted.
    d.Method<&MinMaxCurve::op_Implicit>("op_Implicit", kMethodPublic | kMethodStatic).Params({"constant"});
}
MANAGED_CLASS_DEFINE(MinMaxCurve)

void MinMaxGradient::Describe(managed::ClassBuilder<MinMaxGradient>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "ParticleSystem/MinMaxGradient", kParticleSystemModuleAssembly);
    d.Field("m_Mode", &MinMaxGradient::m_Mode, kFieldPrivate);
    d.Field("m_Alignment", &MinMaxGradient::m_Alignment, kFieldPrivate);
    d.Field("m_GradientLow", &MinMaxGradient::m_GradientLow, kFieldPrivate);
    d.Field("m_GradientHigh", &MinMaxGradient::m_GradientHigh, kFieldPrivate);
    d.Field("m_ColorLow", &MinMaxGradient::m_ColorLow, kFieldPrivate);
    d.Field("m_ColorHigh", &MinMaxGradient::m_ColorHigh, kFieldPrivate);
    d.Method<&MinMaxGradient::Construct>(".ctor", kMethodPublic).Params({"color"});
    d.Method<&MinMaxGradient::op_Implicit>("op_Implicit", kMethodPublic | kMethodStatic).Params({"color"});
    // Only a getter is bound; a colour goes in through the constructor or the conversion.
    d.Property<&MinMaxGradient::get_color>("color");
}
MANAGED_CLASS_DEFINE(MinMaxGradient)

void Particle::Describe(managed::ClassBuilder<Particle>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "ParticleSystem/Particle", kParticleSystemModuleAssembly);
    d.Field("m_Position", &Particle::m_Position, kFieldPrivate);
    d.Field("m_Velocity", &Particle::m_Velocity, kFieldPrivate);
    // Fields that no setter here touches are described as well, because they take up room in the
    // 124 bytes.
    d.Field("m_AnimVelocity", &Particle::m_AnimVelocity, kFieldPrivate);
    d.Field("m_BaseVelocity", &Particle::m_BaseVelocity, kFieldPrivate);
    d.Field("m_SpinAxis", &Particle::m_SpinAxis, kFieldPrivate);
    d.Field("m_Rotation", &Particle::m_Rotation, kFieldPrivate);
    d.Field("m_Spin", &Particle::m_Spin, kFieldPrivate);
    d.Field("m_InitialSize", &Particle::m_InitialSize, kFieldPrivate);
    d.Field("m_StartColor", &Particle::m_StartColor, kFieldPrivate);
    d.Field("m_Seed", &Particle::m_Seed, kFieldPrivate);
    d.Field("m_RemainingLifetime", &Particle::m_RemainingLifetime, kFieldPrivate);
    d.Field("m_InitialLifetime", &Particle::m_InitialLifetime, kFieldPrivate);
    d.Field("m_EmitCarryA", &Particle::m_EmitCarryA, kFieldPrivate);
    d.Field("m_EmitCarryB", &Particle::m_EmitCarryB, kFieldPrivate);
    d.Field("m_Flags", &Particle::m_Flags, kFieldPrivate);
    d.Method<&Particle::set_position>("set_position").Params({"value"});
    d.Method<&Particle::set_velocity>("set_velocity").Params({"value"});
    // Writes the same field as set_remainingLifetime, so the two are interchangeable at run time;
    // this one differs by its obsolete mark.
    d.Method<&Particle::set_lifetime>("set_lifetime")
        .Params({"value"})
        .Attribute<ObsoleteAttribute>(
            "Please use Particle.remainingLifetime instead. (VeltoUpgradable) -> VeltoEngine.ParticleSystem/Particle.remainingLifetime");
    d.Method<&Particle::set_remainingLifetime>("set_remainingLifetime").Params({"value"});
    d.Method<&Particle::set_startLifetime>("set_startLifetime").Params({"value"});
    d.Method<&Particle::set_startColor>("set_startColor").Params({"value"});
    d.Method<&Particle::set_randomSeed>("set_randomSeed").Params({"value"});
    d.Method<&Particle::set_startSize>("set_startSize").Params({"value"});
    d.Method<&Particle::set_rotation3D>("set_rotation3D").Params({"value"});
    d.Method<&Particle::set_angularVelocity3D>("set_angularVelocity3D").Params({"value"});
}
MANAGED_CLASS_DEFINE(Particle)

void EmitParams::Describe(managed::ClassBuilder<EmitParams>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "ParticleSystem/EmitParams", kParticleSystemModuleAssembly);
    d.Field("m_Particle", &EmitParams::m_Particle, kFieldAssembly);
    // The string is the managed name and need not match the C++ member: m_PositionSet is
    // positionSet here, and m_AngularVelocitySet is rotationalSpeedSet.
    d.Field("positionSet", &EmitParams::m_PositionSet, kFieldAssembly);
    d.Field("velocitySet", &EmitParams::m_VelocitySet, kFieldAssembly);
    d.Field("axisOfRotationSet", &EmitParams::m_AxisOfRotationSet, kFieldAssembly);
    d.Field("rotationSet", &EmitParams::m_RotationSet, kFieldAssembly);
    d.Field("rotationalSpeedSet", &EmitParams::m_AngularVelocitySet, kFieldAssembly);
    d.Field("startSizeSet", &EmitParams::m_StartSizeSet, kFieldAssembly);
    d.Field("startColorSet", &EmitParams::m_StartColorSet, kFieldAssembly);
    d.Field("randomSeedSet", &EmitParams::m_RandomSeedSet, kFieldAssembly);
    d.Field("startLifetimeSet", &EmitParams::m_StartLifetimeSet, kFieldAssembly);
    d.Field("applyShapeToPosition", &EmitParams::m_ApplyShapeToPosition, kFieldAssembly);
}
MANAGED_CLASS_DEFINE(EmitParams)

void EmissionModule::Describe(managed::ClassBuilder<EmissionModule>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "ParticleSystem/EmissionModule", kParticleSystemModuleAssembly);
    d.Field("m_OwnerSystem", &EmissionModule::m_OwnerSystem, kFieldAssembly);
    // Assembly visibility keeps the constructor from scripts in other assemblies, which get their
    // modules from the system's main and emission properties.
    d.Method<&EmissionModule::Construct>(".ctor", kMethodAssembly).Params({"particleSystem"});
    d.Method<&EmissionModule::set_rateOverTime>("set_rateOverTime").Params({"value"});
    // The class and method names described here are the ones that the slot's signature spells out,
    // so renaming one means renaming the other.
    d.Method<&EmissionModule::SetRateOverTime>("SetRateOverTime", kMethodPrivate | kMethodStatic).Params({"system", "curve"});
}
MANAGED_CLASS_DEFINE(EmissionModule)

void MainModule::Describe(managed::ClassBuilder<MainModule>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "ParticleSystem/MainModule", kParticleSystemModuleAssembly);
    d.Field("m_OwnerSystem", &MainModule::m_OwnerSystem, kFieldAssembly);
    d.Method<&MainModule::Construct>(".ctor", kMethodAssembly).Params({"particleSystem"});
    d.Method<&MainModule::set_startColor>("set_startColor").Params({"value"});
    d.Method<&MainModule::get_startColor>("get_startColor");
    d.Method<&MainModule::SetStartColor>("SetStartColor", kMethodPrivate | kMethodStatic).Params({"system", "gradient"});
    d.Method<&MainModule::GetStartColor>("GetStartColor", kMethodPrivate | kMethodStatic).Params({"system", "gradient"});
}
MANAGED_CLASS_DEFINE(MainModule)

void ParticleSystem::Describe(managed::ClassBuilder<ParticleSystem>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "ParticleSystem", kParticleSystemModuleAssembly).Flags(kTypeSealed);
    // Four C++ methods share the managed name Emit. They have distinct C++ names so that each
    // member pointer is unambiguous, while scripts pick one by its parameters.
    d.Method<&ParticleSystem::Emit>("Emit").Params({"count"});
    d.Method<&ParticleSystem::EmitWithParams>("Emit").Params({"emitParams", "count"});
    // This form and the count form both take one parameter, so name and parameter count do not
    // tell them apart; the parameter's type or name does.
    d.Method<&ParticleSystem::EmitParticle>("Emit")
        .Params({"particle"})
        .Attribute<ObsoleteAttribute>("Emit with a single particle structure is deprecated. Pass a ParticleSystem.EmitParams parameter "
                                      "instead, which allows you to override some/all of the emission properties");
    d.Method<&ParticleSystem::EmitAt>("Emit")
        .Params({"position", "velocity", "size", "lifetime", "color"})
        .Attribute<ObsoleteAttribute>("Emit with specific parameters is deprecated. Pass a ParticleSystem.EmitParams parameter instead, "
                                      "which allows you to override some/all of the emission properties");
    d.Property<&ParticleSystem::get_main>("main");
    d.Property<&ParticleSystem::get_emission>("emission");
    d.Method<&ParticleSystem::set_emissionRate>("set_emissionRate")
        .Params({"value"})
        .Attribute<ObsoleteAttribute>("emissionRate property is deprecated. Use emission.rateOverTime, emission.rateOverDistance, "
                                      "emission.rateOverTimeMultiplier or emission.rateOverDistanceMultiplier instead.");
    // Getter and setter are described as separate methods, and each carries the mark itself.
    d.Method<&ParticleSystem::get_startColor>("get_startColor").Attribute<ObsoleteAttribute>(kStartColorObsolete);
    d.Method<&ParticleSystem::set_startColor>("set_startColor").Params({"value"}).Attribute<ObsoleteAttribute>(kStartColorObsolete);
    // Described as static with an explicit self, whereas the slot's signature omits the receiver
    // and lists just the particle.
    d.Method<&ParticleSystem::Internal_EmitOld>("Internal_EmitOld", kMethodPrivate | kMethodStatic).Params({"self", "particle"});
    d.Method<&ParticleSystem::Emit_Internal>("Emit_Internal", kMethodPrivate | kMethodStatic).Params({"self", "count"});
    d.Method<&ParticleSystem::Emit_Injected>("Emit_Injected", kMethodPrivate | kMethodStatic).Params({"self", "emitParams", "count"});
}
MANAGED_CLASS_DEFINE(ParticleSystem)

void ParticleSystemRenderer::Describe(managed::ClassBuilder<ParticleSystemRenderer>& d)
{
    d.Name("VeltoEngine", "ParticleSystemRenderer", kParticleSystemModuleAssembly).Flags(managed::kTypeSealed);
    d.Property<&ParticleSystemRenderer::get_meshCount>("meshCount");
}
MANAGED_CLASS_DEFINE(ParticleSystemRenderer)

namespace
{
// The assembly's classes; a new class joins at the end.
void RegisterParticleSystemModuleClasses(managed::Image& image)
{
    image.Register<ParticleSystem>();
    image.Register<ParticleSystemRenderer>();
    image.Register<MinMaxCurve>();
    image.Register<MinMaxGradient>();
    image.Register<Particle>();
    image.Register<EmitParams>();
    image.Register<EmissionModule>();
    image.Register<MainModule>();
}
} // namespace

// A namespace-level const is private to its source file by default; the extern declaration in the
// header is what lets other files pass this registration to the loader.
const managed::AssemblyRegistration kParticleSystemModuleRegistration = {kParticleSystemModuleAssembly,
                                                                         &RegisterParticleSystemModuleClasses};
} // namespace VeltoEngine
