/*
 * Calls the native functions behind the script interface of particle systems and legacy animation,
 * and compares what arrives in the native modules or comes back to the managed side. The fixture
 * offers one stopped particle system and an unrelated game object that serves as a receiver of the
 * wrong kind. Curves and gradients travel in managed records whose mode decides which fields
 * count. Unsuitable receivers meet three outcomes: the module message, a null reference exception
 * with an empty message, or a quiet answer of nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "Host/ManagedRuntime/New.h"
#include "Runtime/Animation/Legacy/Animation.bindings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSystem.bindings.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSystemRenderer.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "ScriptingApi/Core/Curves.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using apitest::CallAndCatch;
using managed::Ref;
namespace ve = VeltoEngine;

// CallAndCatch puts the exception class before the message, so the constant holds both and can be
// compared whole. Calls outside the modules raise the same class with an empty message.
constexpr const char* kModuleMessage =
    "System.NullReferenceException: Do not create your own module instances, get them from a ParticleSystem instance";

class ParticleAndAnimationCallsTest : public apitest::ScriptingApiTest
{
protected:
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        m_Native = &MakeGameObject("system");
        m_System = ShellOf(m_Native);
        // A stopped particle system (with its renderer) on a game object of
        // its own, and its managed object.
        GameObject& sparks = MakeGameObject("sparks");
        m_Particles = static_cast<ParticleSystem*>(AddComponentInternal(sparks, TypeOf<ParticleSystem>(), nullptr));
        ASSERT_NE(m_Particles, nullptr);
        // The reset gives the modules known values, and the stop keeps the system from emitting by
        // itself, so the particles counted later come from explicit emit calls.
        m_Particles->ResetToDefaults();
        m_Particles->Stop(false);
        m_ParticleShell = ShellOf(m_Particles);
    }
    // Despite its name, this hands out the shell of a plain game object, the receiver of the wrong
    // kind; Particles() gives the real system. Both return bare pointers that stay valid because
    // the Ref members hold the shells.
    ScriptingObjectPtr System() { return reinterpret_cast<ScriptingObjectPtr>(m_System.Get()); }
    ScriptingObjectPtr Particles() { return reinterpret_cast<ScriptingObjectPtr>(m_ParticleShell.Get()); }
    // This and StartColor() return references into the live module data, so a test sees what a
    // call has just stored.
    MinMaxCurve& Rate() { return m_Particles->GetModules().emission.EditData().rateOverTime; }
    MinMaxGradient& StartColor() { return m_Particles->GetModules().initial.startColor; }
    // The record starts zeroed, so its curves are null and its multiplier is 0. The low value
    // matters in mode 3 only; mode 0 takes its constant from high.
    static ManagedMinMaxCurve Constants(int32_t mode, float low, float high)
    {
        ManagedMinMaxCurve value{};
        value.mode = mode;
        value.constantMin = low;
        value.constantMax = high;
        return value;
    }

    Object* m_Native = nullptr;
    Ref<ve::Object> m_System;
    ParticleSystem* m_Particles = nullptr;
    Ref<ve::Object> m_ParticleShell;
};

TEST_F(ParticleAndAnimationCallsTest, TheRateOverTimeIsClampedToTheEmissionRange)
{
    // Each end is clamped to 0 through 10000000. In the third row -3 rises to 0 and 20000000 falls
    // to 10000000, while the fourth row lies inside the range and is stored unchanged. In mode 0
    // storedMin is not consulted.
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
    for (const auto& c : cases)
    {
        // Cleared in each round, so that a set flag at the end can come only from this round's
        // call.
        m_Particles->GetState().invalidateProcedural = false;
        // A constant leaves the lower constant as it was.
        const float lowBefore = Rate().minScalar;
        ManagedMinMaxCurve value = Constants(c.mode, c.low, c.high);
        ParticleSystem_EmissionModule_SetRateOverTime(Particles(), &value);
        EXPECT_EQ(Rate().minMaxState, c.mode);
        EXPECT_EQ(Rate().scalar, c.stored) << c.mode << " " << c.high;
        EXPECT_EQ(Rate().minScalar, c.mode == 3 ? c.storedMin : lowBefore) << c.mode << " " << c.low;
        // Script changed the system: a procedural course no longer holds.
        EXPECT_TRUE(m_Particles->GetState().invalidateProcedural);
    }
}

TEST_F(ParticleAndAnimationCallsTest, ACurveRateWithoutACurveIsTheSingleKeyOfOne)
{
    MinMaxCurve& rate = Rate();
    ManagedMinMaxCurve value{};
    // Mode 1 asks for a curve but the record has none. The engine stores a curve with one key at
    // time 0 and value 1, so the multiplier of 7 alone sets the rate.
    value.mode = 1;
    value.curveMultiplier = 7.0f;
    ParticleSystem_EmissionModule_SetRateOverTime(Particles(), &value);
    // An assertion that ends the test, since the lines below read through this pointer.
    ASSERT_NE(rate.GetMaxStorage(), nullptr);
    ASSERT_EQ(rate.GetMaxStorage()->curve.GetKeyCount(), 1);
    EXPECT_EQ(rate.GetMaxStorage()->curve.GetKey(0).time, 0.0f);
    EXPECT_EQ(rate.GetMaxStorage()->curve.GetKey(0).value, 1.0f);
    EXPECT_EQ(rate.scalar, 7.0f);

    // A managed curve is copied, key by key.
    Ref<ve::AnimationCurve> curve = managed::New<ve::AnimationCurve>();
    const Keyframe keys[] = {Keyframe(0.0f, 2.0f), Keyframe(1.0f, 3.0f)};
    curve->m_Ptr = reinterpret_cast<intptr_t>(::AnimationCurve::Create(keys, 2));
    // Mode 2 uses a lower and an upper curve. One managed curve serves as both, and the checks
    // look at the key count of the lower and a key value of the upper.
    value.mode = 2;
    value.curveMin = curve;
    value.curveMax = curve;
    ParticleSystem_EmissionModule_SetRateOverTime(Particles(), &value);
    ASSERT_NE(rate.GetMinStorage(), nullptr);
    EXPECT_EQ(rate.GetMinStorage()->curve.GetKeyCount(), 2);
    EXPECT_EQ(rate.GetMaxStorage()->curve.GetKey(1).value, 3.0f);
}

TEST_F(ParticleAndAnimationCallsTest, AGradientStartColourIsCopiedBothWays)
{
    ManagedMinMaxGradient value{};
    // The record names no gradient, so mode 1 has to store a default one: two colour keys, with
    // alpha times at both ends of the 16-bit range, 0 and 65535.
    value.mode = 1;
    ParticleSystem_MainModule_SetStartColor(Particles(), &value);
    ASSERT_NE(StartColor().GetMaxGradient(), nullptr);
    const Gradient& stored = *StartColor().GetMaxGradient();
    EXPECT_TRUE(stored == Gradient());
    EXPECT_EQ(stored.m_NumColorKeys, 2);
    EXPECT_EQ(stored.m_AlphaTimes[0], 0);
    EXPECT_EQ(stored.m_AlphaTimes[1], 65535);
    EXPECT_EQ(stored.m_Keys[0].r, 1.0f);
    EXPECT_EQ(stored.m_Keys[1].b, 1.0f);

    ManagedMinMaxGradient read{};
    ParticleSystem_MainModule_GetStartColor(Particles(), &read);
    EXPECT_EQ(read.mode, 1);
    ASSERT_NE(read.gradientMax.Get(), nullptr);
    EXPECT_EQ(read.gradientMax->GetClass(), GetCoreScriptingClasses().gradient);
    Gradient* copy = reinterpret_cast<Gradient*>(static_cast<ve::Gradient*>(read.gradientMax.Get())->m_Ptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, &stored);
    // Writing through the managed copy and finding the stored gradient still in blend mode proves
    // that the two share no data. A script may therefore edit what it reads without changing the
    // system.
    copy->m_Mode = Gradient::kModeFixed;
    EXPECT_EQ(stored.m_Mode, Gradient::kModeBlend);

    // Mode 0 carries the colour and leaves the managed gradients alone.
    ManagedMinMaxGradient colour{};
    colour.mode = 0;
    colour.colorMax = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    ParticleSystem_MainModule_SetStartColor(Particles(), &colour);
    EXPECT_EQ(StartColor().maxColor.b, 0.75f);
    // A gradient placed in the record before the call reveals whether mode 0 writes that field.
    // The same object is found there afterwards, and the empty lower field stays null.
    Ref<ve::Gradient> untouched = ve::Gradient::Create();
    ManagedMinMaxGradient back{};
    back.gradientMax = untouched;
    ParticleSystem_MainModule_GetStartColor(Particles(), &back);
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
    // Read before the loop: the refused calls carry a rate of 5, which must not reach the
    // fixture's own system.
    const float storedRate = Rate().scalar;
    // A system whose native object is gone, none at all, and an object that
    // is no particle system (a game object).
    for (ScriptingObjectPtr system : {unbound.Get(), static_cast<ScriptingObjectPtr>(nullptr), System()})
    {
        EXPECT_EQ(CallAndCatch([&] { ParticleSystem_EmissionModule_SetRateOverTime(system, &rate); }), kModuleMessage);
        EXPECT_EQ(CallAndCatch([&] { ParticleSystem_MainModule_SetStartColor(system, &colour); }), kModuleMessage);
        EXPECT_EQ(CallAndCatch([&] { ParticleSystem_MainModule_GetStartColor(system, &colour); }), kModuleMessage);
    }
    EXPECT_EQ(Rate().scalar, storedRate) << "no system changed";
    // This is no module call, so the same unbound object raises the exception with an empty
    // message instead of the module text.
    EXPECT_EQ(CallAndCatch([&] { ParticleSystemRenderer_Internal_GetMeshCount(unbound.Get()); }), "System.NullReferenceException: ");
}

TEST_F(ParticleAndAnimationCallsTest, ImmediateEmitsCompleteAllParticleWorkFirstAndEmitOnlyAPositiveCount)
{
    // A whole emission record, as a script hands one over.
    ParticleSystemEmitParams emitParams{};
    // Both emit calls run in each row on the same system, so the expected count is a running
    // total: 3 + 3 = 6, and then 0 and -2 add nothing. The order of the rows matters.
    const struct
    {
        int32_t count;
        size_t particlesAfter;
    } cases[] = {{3, 6}, {0, 6}, {-2, 6}};
    ASSERT_EQ(m_Particles->GetParticleCount(), 0u);
    for (const auto& c : cases)
    {
        ParticleSystem_Emit_Internal(Particles(), c.count);
        ParticleSystem_Emit_Injected(Particles(), &emitParams, c.count);
        EXPECT_EQ(m_Particles->GetParticleCount(), c.particlesAfter) << c.count;
    }

    ScriptingObjectRef unbound = NewScriptingObject(GetCoreScriptingClasses().object);
    // The game object is missing from this loop because the emit calls ignore a receiver of the
    // wrong kind instead of raising, as the check after the loop shows.
    for (ScriptingObjectPtr system : {unbound.Get(), static_cast<ScriptingObjectPtr>(nullptr)})
    {
        EXPECT_EQ(CallAndCatch([&] { ParticleSystem_Emit_Internal(system, 1); }), "System.NullReferenceException: ");
        EXPECT_EQ(CallAndCatch([&] { ParticleSystem_Emit_Injected(system, &emitParams, 1); }), "System.NullReferenceException: ");
    }
    // An object that is no particle system emits nothing.
    ParticleSystem_Emit_Internal(System(), 2);
    EXPECT_EQ(m_Particles->GetParticleCount(), 6u);

    // The renderer's mesh count is its own table's.
    ParticleSystemRenderer* renderer = m_Particles->GetGameObject().QueryComponent<ParticleSystemRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(ParticleSystemRenderer_Internal_GetMeshCount(reinterpret_cast<ScriptingObjectPtr>(ShellOf(renderer).Get())),
              renderer->GetMeshCount());
    // For a game object the count is 0, whereas the unbound object in the module test makes the
    // same call raise.
    EXPECT_EQ(ParticleSystemRenderer_Internal_GetMeshCount(System()), 0);
}

TEST_F(ParticleAndAnimationCallsTest, AnObjectThatIsNoAnimationHasNoStatesAndNoRecordEmitsNothing)
{
    // The receiver is a game object: it answers as a component without states.
    EXPECT_EQ(Animation_GetStateCount(System()), 0);
    EXPECT_EQ(Animation_GetState(System(), NewScriptingStringFromUTF8("Walk").Get()).Get(), nullptr);
    // With no states even index 0 is out of range, and this raises, while the lookup by name above
    // just answers null.
    EXPECT_EQ(CallAndCatch([&] { Animation_GetStateAtIndex(System(), 0); }), "VeltoEngine.VeltoException: Animation State out of bounds!");
    EXPECT_FALSE(Animation_PlayDefaultAnimation(System(), 0));
    // Play answers true although there is nothing to play, while the default animation answers
    // false. For such a receiver the result of Play does not mean that a state is running.
    EXPECT_TRUE(Animation_Play(System(), NewScriptingStringFromUTF8("Walk").Get(), 1));
    EXPECT_FALSE(Animation_get_animatePhysics(System()));
    ParticleSystem_Internal_EmitOld(Particles(), nullptr);
    // The count of 4 has no effect without a record.
    ParticleSystem_Emit_Injected(Particles(), nullptr, 4);
    EXPECT_EQ(m_Particles->GetParticleCount(), 0u) << "no record, no particle";
    // A missing receiver raises, in contrast to the game object above, which gets an answer.
    EXPECT_EQ(CallAndCatch([&] { Animation_Play(nullptr, nullptr, 1); }), "System.NullReferenceException: ");
}
} // namespace
