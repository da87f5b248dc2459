#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "ScriptingApi/Core/Curves.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/Core/Vector.h"

// "VeltoEngine.ParticleSystemModule.dll": the particle system as scripts
// use it here: emission calls, the legacy emission-rate and start-colour
// setters over the main and emission modules, and the renderer. Values
// travel to the engine by reference in the layouts below.
namespace VeltoEngine
{
inline constexpr const char* kParticleSystemModuleAssembly = "VeltoEngine.ParticleSystemModule.dll";
extern const managed::AssemblyRegistration kParticleSystemModuleRegistration;

class ParticleSystem;

// A value that is a constant, a curve, two curves or two constants; 32
// bytes. Made from one float: all zero but the constant.
struct MinMaxCurve
{
    MANAGED_STRUCT(MinMaxCurve)

    MinMaxCurve() = default;
    explicit MinMaxCurve(float constant) : m_ValueHigh(constant) {}
    void Construct(float constant) { *this = MinMaxCurve(constant); }
    static MinMaxCurve op_Implicit(float constant) { return MinMaxCurve(constant); }

    int32_t m_Mode = 0;
    float m_CurveScale = 0.0f;
    managed::Ref<AnimationCurve> m_CurveLow;
    managed::Ref<AnimationCurve> m_CurveHigh;
    float m_ValueLow = 0.0f;
    float m_ValueHigh = 0.0f;
};
static_assert(sizeof(MinMaxCurve) == 32, "the engine reads 32-byte curves");

// A colour, a gradient, two of either or a random colour of a gradient; 56
// bytes. Made from one colour: mode 0, black below, the colour above.
struct MinMaxGradient
{
    MANAGED_STRUCT(MinMaxGradient)

    MinMaxGradient() = default;
    explicit MinMaxGradient(Color color) : m_ColorLow(Color::get_black()), m_ColorHigh(color) {}
    void Construct(Color color) { *this = MinMaxGradient(color); }
    static MinMaxGradient op_Implicit(Color color) { return MinMaxGradient(color); }
    Color get_color() const { return m_ColorHigh; }

    int32_t m_Mode = 0;
    int32_t m_Alignment = 0;
    managed::Ref<Gradient> m_GradientLow;
    managed::Ref<Gradient> m_GradientHigh;
    Color m_ColorLow{0.0f, 0.0f, 0.0f, 0.0f};
    Color m_ColorHigh{0.0f, 0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(MinMaxGradient) == 56, "the engine reads 56-byte gradients");

// One particle as the engine takes it: 124 bytes.
struct Particle
{
    MANAGED_STRUCT(Particle)

    static constexpr uint32_t kSize3D = 1;
    static constexpr uint32_t kRotation3D = 2;
    static constexpr float kDegreesToRadians = 0.017453292f;

    void set_position(Vector3 value) { m_Position = value; }
    void set_velocity(Vector3 value) { m_Velocity = value; }
    void set_lifetime(float value) { m_RemainingLifetime = value; }
    void set_remainingLifetime(float value) { m_RemainingLifetime = value; }
    void set_startLifetime(float value) { m_InitialLifetime = value; }
    void set_startColor(Color32 value) { m_StartColor = value; }
    void set_randomSeed(uint32_t value) { m_Seed = value; }
    void set_startSize(float value) { m_InitialSize = Vector3{value, value, value}; }
    void set_rotation3D(Vector3 degrees);
    void set_angularVelocity3D(Vector3 degrees);

    Vector3 m_Position{0.0f, 0.0f, 0.0f};
    Vector3 m_Velocity{0.0f, 0.0f, 0.0f};
    Vector3 m_AnimVelocity{0.0f, 0.0f, 0.0f};
    Vector3 m_BaseVelocity{0.0f, 0.0f, 0.0f};
    Vector3 m_SpinAxis{0.0f, 0.0f, 0.0f};
    Vector3 m_Rotation{0.0f, 0.0f, 0.0f};
    Vector3 m_Spin{0.0f, 0.0f, 0.0f};
    Vector3 m_InitialSize{0.0f, 0.0f, 0.0f};
    Color32 m_StartColor{0, 0, 0, 0};
    uint32_t m_Seed = 0;
    float m_RemainingLifetime = 0.0f;
    float m_InitialLifetime = 0.0f;
    float m_EmitCarryA = 0.0f;
    float m_EmitCarryB = 0.0f;
    uint32_t m_Flags = 0;
};
static_assert(sizeof(Particle) == 124, "the engine takes 124-byte particles");

// A particle and which of its properties the emission takes from it.
struct EmitParams
{
    MANAGED_STRUCT(EmitParams)

    Particle m_Particle;
    bool m_PositionSet = false;
    bool m_VelocitySet = false;
    bool m_AxisOfRotationSet = false;
    bool m_RotationSet = false;
    bool m_AngularVelocitySet = false;
    bool m_StartSizeSet = false;
    bool m_StartColorSet = false;
    bool m_RandomSeedSet = false;
    bool m_StartLifetimeSet = false;
    bool m_ApplyShapeToPosition = false;
};

// Module values: the system they belong to, null when made by hand (their
// calls then raise System.NullReferenceException).
struct EmissionModule
{
    MANAGED_STRUCT(EmissionModule)
    void Construct(ParticleSystem* system);
    void set_rateOverTime(MinMaxCurve value);
    static void SetRateOverTime(ParticleSystem* system, MinMaxCurve& curve);

    managed::Ref<ParticleSystem> m_OwnerSystem;
};

struct MainModule
{
    MANAGED_STRUCT(MainModule)
    void Construct(ParticleSystem* system);
    void set_startColor(MinMaxGradient value);
    MinMaxGradient get_startColor();
    static void SetStartColor(ParticleSystem* system, MinMaxGradient& gradient);
    static void GetStartColor(ParticleSystem* system, MinMaxGradient& gradient);

    managed::Ref<ParticleSystem> m_OwnerSystem;
};

class ParticleSystem final : public Component
{
    MANAGED_CLASS(ParticleSystem, Component)

public:
    void Emit(int32_t count);
    void EmitWithParams(EmitParams emitParams, int32_t count);
    void EmitParticle(Particle particle);
    void EmitAt(Vector3 position, Vector3 velocity, float size, float lifetime, Color32 color);
    MainModule get_main();
    EmissionModule get_emission();
    void set_emissionRate(float value);
    Color get_startColor();
    void set_startColor(Color value);

    static void Internal_EmitOld(ParticleSystem* self, Particle& particle);
    static void Emit_Internal(ParticleSystem* self, int32_t count);
    static void Emit_Injected(ParticleSystem* self, EmitParams& emitParams, int32_t count);
};

class ParticleSystemRenderer final : public Renderer
{
    MANAGED_CLASS(ParticleSystemRenderer, Renderer)

public:
    int32_t get_meshCount();
};
} // namespace VeltoEngine
