#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/New.h"
#include "Runtime/Export/Animation.bindings.h"
#include "Runtime/Export/ParticleSystem.bindings.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "ScriptingApi/Core/Curves.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using apitest::CallAndCatch;
using managed::Ref;
namespace ve = VeltoEngine;

constexpr const char* kModuleMessage =
    "System.NullReferenceException: Do not create your own module instances, get them from a ParticleSystem instance";

// Particle systems keyed by their native object: a start colour and a rate.
class ParticleDouble : public ParticleModuleServices
{
public:
    struct System
    {
        MinMaxGradient startColor{kMemDefault};
        MinMaxCurve rate{kMemDefault, kMinMaxCurveScalar, 0.0f};
    };
    MinMaxGradient* StartColor(Object* system) override
    {
        auto found = systems.find(system);
        return found != systems.end() ? &found->second.startColor : nullptr;
    }
    MinMaxCurve* RateOverTime(Object* system) override
    {
        auto found = systems.find(system);
        return found != systems.end() ? &found->second.rate : nullptr;
    }
    void SyncJobs(Object*, bool waitForAll) override { syncs.push_back(waitForAll); }
    void SetChangedByScript(Object*) override { ++changes; }
    void Emit(Object*, int32_t count) override { emits.push_back({count, nullptr}); }
    void EmitWithParams(Object*, const void* emitParams, int32_t count) override { emits.push_back({count, emitParams}); }
    struct Emitted
    {
        int32_t count;
        const void* emitParams;
    };
    std::map<Object*, System> systems;
    std::vector<bool> syncs;
    std::vector<Emitted> emits;
    int changes = 0;
};

// One component with states of the given lengths; the managed state of a
// state is made once, a managed record holding the state's address in its
// first field (a Gradient stands in for the AnimationState class here).
class AnimationDouble : public LegacyAnimationServices
{
public:
    struct State
    {
        float length = 0.0f, time = 0.0f;
    };
    int32_t StateCount(Object*) override { return static_cast<int32_t>(states.size()); }
    void* StateAt(Object*, int32_t index) override { return &states[static_cast<size_t>(index)]; }
    ScriptingObjectRef ManagedState(void* state) override
    {
        ScriptingObjectRef& made = managedStates[state];
        if (made.Get() == nullptr)
        {
            made = NewScriptingObject(GetCoreScriptingClasses().gradient);
            const intptr_t address = reinterpret_cast<intptr_t>(state);
            std::memcpy(reinterpret_cast<unsigned char*>(made.Get()) + 16, &address, sizeof(address));
        }
        return made;
    }
    float StateLength(void* state) override { return static_cast<State*>(state)->length; }
    void SetStateTime(void* state, float time) override { static_cast<State*>(state)->time = time; }
    std::vector<State> states;
    std::map<void*, ScriptingObjectRef> managedStates;
};

class ParticleAndAnimationCallsTest : public apitest::ScriptingApiTest
{
protected:
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        m_Native = &MakeGameObject("system");
        m_System = ShellOf(m_Native);
    }
    void TearDown() override
    {
        // The managed states hold the doubles' addresses, not gradients.
        for (auto& [state, managedState] : m_Animations.managedStates)
            std::memset(reinterpret_cast<unsigned char*>(managedState.Get()) + 16, 0, sizeof(intptr_t));
        ScriptingApiTest::TearDown();
    }
    ScriptingObjectPtr System() { return reinterpret_cast<ScriptingObjectPtr>(m_System.Get()); }
    static ManagedMinMaxCurve Constants(int32_t mode, float low, float high)
    {
        ManagedMinMaxCurve value{};
        value.mode = mode;
        value.constantMin = low;
        value.constantMax = high;
        return value;
    }

    ParticleDouble m_Particles;
    Seam<ParticleModuleServices>::ScopedOverride m_ParticleSeam{&m_Particles};
    AnimationDouble m_Animations;
    Seam<LegacyAnimationServices>::ScopedOverride m_AnimationSeam{&m_Animations};
    Object* m_Native = nullptr;
    Ref<ve::Object> m_System;
};

TEST_F(ParticleAndAnimationCallsTest, TheRateOverTimeIsClampedToTheEmissionRange)
{
    const struct
    {
        int32_t mode;
        float low, high;
        float storedMin, stored;
    } cases[] = {
        {0, 0.0f, -5.0f, 0.0f, 0.0f},
        {0, 0.0f, 20000000.0f, 0.0f, 10000000.0f},
        {3, -3.0f, 20000000.0f, 0.0f, 10000000.0f},
        {3, 12.0f, 40.0f, 12.0f, 40.0f},
    };
    ParticleDouble::System& system = m_Particles.systems[m_Native];
    for (const auto& c : cases)
    {
        ManagedMinMaxCurve value = Constants(c.mode, c.low, c.high);
        ParticleSystem_EmissionModule_SetRateOverTime(System(), &value);
        EXPECT_EQ(system.rate.minMaxState, c.mode);
        EXPECT_EQ(system.rate.scalar, c.stored) << c.mode << " " << c.high;
        EXPECT_EQ(system.rate.minScalar, c.storedMin) << c.mode << " " << c.low;
    }
    // Each set completes the pending update before and after storing, then
    // tells the update that script changed the system.
    EXPECT_EQ(m_Particles.syncs, std::vector<bool>(8, false));
    EXPECT_EQ(m_Particles.changes, 4);
}

TEST_F(ParticleAndAnimationCallsTest, ACurveRateWithoutACurveIsTheSingleKeyOfOne)
{
    ParticleDouble::System& system = m_Particles.systems[m_Native];
    ManagedMinMaxCurve value{};
    value.mode = 1;
    value.curveMultiplier = 7.0f;
    ParticleSystem_EmissionModule_SetRateOverTime(System(), &value);
    ASSERT_NE(system.rate.GetMaxStorage(), nullptr);
    ASSERT_EQ(system.rate.GetMaxStorage()->curve.GetKeyCount(), 1);
    EXPECT_EQ(system.rate.GetMaxStorage()->curve.GetKey(0).time, 0.0f);
    EXPECT_EQ(system.rate.GetMaxStorage()->curve.GetKey(0).value, 1.0f);
    EXPECT_EQ(system.rate.scalar, 7.0f);

    // A managed curve is copied, key by key.
    Ref<ve::AnimationCurve> curve = managed::New<ve::AnimationCurve>();
    const Keyframe keys[] = {Keyframe(0.0f, 2.0f), Keyframe(1.0f, 3.0f)};
    curve->m_Ptr = reinterpret_cast<intptr_t>(::AnimationCurve::Create(keys, 2));
    value.mode = 2;
    value.curveMin = curve;
    value.curveMax = curve;
    ParticleSystem_EmissionModule_SetRateOverTime(System(), &value);
    ASSERT_NE(system.rate.GetMinStorage(), nullptr);
    EXPECT_EQ(system.rate.GetMinStorage()->curve.GetKeyCount(), 2);
    EXPECT_EQ(system.rate.GetMaxStorage()->curve.GetKey(1).value, 3.0f);
}

TEST_F(ParticleAndAnimationCallsTest, AGradientStartColourIsCopiedBothWays)
{
    ParticleDouble::System& system = m_Particles.systems[m_Native];
    ManagedMinMaxGradient value{};
    value.mode = 1;
    ParticleSystem_MainModule_SetStartColor(System(), &value);
    ASSERT_NE(system.startColor.GetMaxGradient(), nullptr);
    const Gradient& stored = *system.startColor.GetMaxGradient();
    EXPECT_TRUE(stored == Gradient());
    EXPECT_EQ(stored.m_NumColorKeys, 2);
    EXPECT_EQ(stored.m_AlphaTimes[0], 0);
    EXPECT_EQ(stored.m_AlphaTimes[1], 65535);
    EXPECT_EQ(stored.m_Keys[0].r, 1.0f);
    EXPECT_EQ(stored.m_Keys[1].b, 1.0f);

    ManagedMinMaxGradient read{};
    ParticleSystem_MainModule_GetStartColor(System(), &read);
    EXPECT_EQ(read.mode, 1);
    ASSERT_NE(read.gradientMax.Get(), nullptr);
    EXPECT_EQ(read.gradientMax->GetClass(), GetCoreScriptingClasses().gradient);
    Gradient* copy = reinterpret_cast<Gradient*>(static_cast<ve::Gradient*>(read.gradientMax.Get())->m_Ptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, &stored);
    copy->m_Mode = Gradient::kModeFixed;
    EXPECT_EQ(stored.m_Mode, Gradient::kModeBlend);

    // Mode 0 carries the colour and leaves the managed gradients alone.
    ManagedMinMaxGradient colour{};
    colour.mode = 0;
    colour.colorMax = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    ParticleSystem_MainModule_SetStartColor(System(), &colour);
    Ref<ve::Gradient> untouched = ve::Gradient::Create();
    ManagedMinMaxGradient back{};
    back.gradientMax = untouched;
    ParticleSystem_MainModule_GetStartColor(System(), &back);
    EXPECT_EQ(back.mode, 0);
    EXPECT_EQ(back.colorMax.g, 0.5f);
    EXPECT_EQ(back.gradientMax.Get(), untouched.Get());
    EXPECT_EQ(back.gradientMin.Get(), nullptr);
}

TEST_F(ParticleAndAnimationCallsTest, AModuleWithoutItsSystemRaisesTheModuleMessage)
{
    ManagedMinMaxCurve rate = Constants(0, 0.0f, 5.0f);
    ManagedMinMaxGradient colour{};
    ScriptingObjectRef unbound = NewScriptingObject(GetCoreScriptingClasses().object);
    // A system whose native object is gone, none at all, and (with the null
    // default) an object that is no particle system.
    for (ScriptingObjectPtr system : {unbound.Get(), static_cast<ScriptingObjectPtr>(nullptr), System()})
    {
        EXPECT_EQ(CallAndCatch([&] { ParticleSystem_EmissionModule_SetRateOverTime(system, &rate); }), kModuleMessage);
        EXPECT_EQ(CallAndCatch([&] { ParticleSystem_MainModule_SetStartColor(system, &colour); }), kModuleMessage);
        EXPECT_EQ(CallAndCatch([&] { ParticleSystem_MainModule_GetStartColor(system, &colour); }), kModuleMessage);
    }
    EXPECT_TRUE(m_Particles.syncs.empty());
    EXPECT_EQ(CallAndCatch([&] { ParticleSystemRenderer_Internal_GetMeshCount(unbound.Get()); }), "System.NullReferenceException: ");
}

TEST_F(ParticleAndAnimationCallsTest, ImmediateEmitsCompleteAllParticleWorkFirstAndEmitOnlyAPositiveCount)
{
    unsigned char emitParams[132] = {};
    const int32_t counts[] = {3, 0, -2};
    for (int32_t count : counts)
    {
        ParticleSystem_Emit_Internal(System(), count);
        ParticleSystem_Emit_Injected(System(), emitParams, count);
    }
    // Every call completes the pending work with all particle jobs, even
    // when it then emits nothing.
    EXPECT_EQ(m_Particles.syncs, std::vector<bool>(6, true));
    ASSERT_EQ(m_Particles.emits.size(), 2u);
    EXPECT_EQ(m_Particles.emits[0].count, 3);
    EXPECT_EQ(m_Particles.emits[0].emitParams, nullptr);
    EXPECT_EQ(m_Particles.emits[1].count, 3);
    EXPECT_EQ(m_Particles.emits[1].emitParams, emitParams);

    ScriptingObjectRef unbound = NewScriptingObject(GetCoreScriptingClasses().object);
    for (ScriptingObjectPtr system : {unbound.Get(), static_cast<ScriptingObjectPtr>(nullptr)})
    {
        EXPECT_EQ(CallAndCatch([&] { ParticleSystem_Emit_Internal(system, 1); }), "System.NullReferenceException: ");
        EXPECT_EQ(CallAndCatch([&] { ParticleSystem_Emit_Injected(system, emitParams, 1); }), "System.NullReferenceException: ");
    }
    EXPECT_EQ(m_Particles.syncs.size(), 6u);
    EXPECT_EQ(m_Particles.emits.size(), 2u);
}

TEST_F(ParticleAndAnimationCallsTest, StatesOutsideTheListRaiseAndNormalizedTimeScalesByLength)
{
    m_Animations.states = {{2.0f, 0.0f}, {4.0f, 0.0f}};
    const char* outOfBounds = "VeltoEngine.VeltoException: Animation State out of bounds!";
    EXPECT_EQ(CallAndCatch([&] { Animation_GetStateAtIndex(System(), -1); }), outOfBounds);
    EXPECT_EQ(CallAndCatch([&] { Animation_GetStateAtIndex(System(), 2); }), outOfBounds);
    EXPECT_EQ(Animation_GetStateCount(System()), 2);

    ScriptingObjectRef first = Animation_GetStateAtIndex(System(), 0);
    ASSERT_NE(first.Get(), nullptr);
    EXPECT_EQ(Animation_GetStateAtIndex(System(), 0).Get(), first.Get());
    AnimationState_set_normalizedTime(first.Get(), 0.5f);
    EXPECT_EQ(m_Animations.states[0].time, 1.0f);

    ScriptingObjectRef stateless = NewScriptingObject(GetCoreScriptingClasses().gradient);
    EXPECT_EQ(CallAndCatch([&] { AnimationState_set_speed(stateless.Get(), 1.0f); }), "System.NullReferenceException: GetRef");
}

TEST_F(ParticleAndAnimationCallsTest, TheNullDefaultsAnswerWithoutCrashing)
{
    Seam<ParticleModuleServices>::ScopedOverride particles(nullptr);
    Seam<LegacyAnimationServices>::ScopedOverride animations(nullptr);
    EXPECT_EQ(Animation_GetStateCount(System()), 0);
    EXPECT_EQ(Animation_GetState(System(), NewScriptingStringFromUTF8("Walk").Get()).Get(), nullptr);
    EXPECT_EQ(CallAndCatch([&] { Animation_GetStateAtIndex(System(), 0); }), "VeltoEngine.VeltoException: Animation State out of bounds!");
    EXPECT_FALSE(Animation_PlayDefaultAnimation(System(), 0));
    EXPECT_TRUE(Animation_Play(System(), NewScriptingStringFromUTF8("Walk").Get(), 1));
    EXPECT_FALSE(Animation_get_animatePhysics(System()));
    EXPECT_EQ(ParticleSystemRenderer_Internal_GetMeshCount(System()), 0);
    ParticleSystem_Internal_EmitOld(System(), nullptr);
    ParticleSystem_Emit_Internal(System(), 4);
    ParticleSystem_Emit_Injected(System(), nullptr, 4);
    EXPECT_EQ(CallAndCatch([&] { Animation_Play(nullptr, nullptr, 1); }), "System.NullReferenceException: ");
}
} // namespace
