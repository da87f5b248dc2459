#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>

#include "Host/ManagedRuntime/ClassLibrary/Obsolete.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSystem.bindings.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/ParticleSystem/ParticleSystem.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

namespace
{
using namespace VeltoEngine;
using ShellPtr = managed::Object*;

// The particle system behind the slots: the last values the calls carried.
// A module call without a system goes to the engine's binding, which refuses
// it as it refuses every module value made by hand.
struct Recorded
{
    VeltoEngine::MinMaxCurve rate;
    VeltoEngine::MinMaxGradient startColor;
    Particle emitted;
    int emits = 0;
};
// The local static is built on first use. SetUp reaches it after the runtime has started, which
// matters because the recorded values hold managed references.
Recorded& Last()
{
    static Recorded recorded;
    return recorded;
}

void SetRateOverTime(ShellPtr system, VeltoEngine::MinMaxCurve* curve)
{
    // The cast treats the script struct and the binding's struct as the same memory, which holds
    // only while their layouts agree. Returning here leaves the record untouched.
    if (system == nullptr)
        return ParticleSystem_EmissionModule_SetRateOverTime(nullptr, reinterpret_cast<ManagedMinMaxCurve*>(curve));
    Last().rate = *curve;
}
void SetStartColor(ShellPtr system, VeltoEngine::MinMaxGradient* gradient)
{
    if (system == nullptr)
        return ParticleSystem_MainModule_SetStartColor(nullptr, reinterpret_cast<ManagedMinMaxGradient*>(gradient));
    Last().startColor = *gradient;
}
void GetStartColor(ShellPtr system, VeltoEngine::MinMaxGradient* gradient)
{
    if (system == nullptr)
        return ParticleSystem_MainModule_GetStartColor(nullptr, reinterpret_cast<ManagedMinMaxGradient*>(gradient));
    *gradient = Last().startColor;
}
void EmitOld(ShellPtr, Particle* particle)
{
    // Copies the particle, since the pointer refers to a local of the emitting method that is gone
    // once the call returns.
    Last().emitted = *particle;
    ++Last().emits;
}

// Resolves engine class lookups from the core and particle assemblies alone, in the form that
// StartScriptingForTests takes as a callback.
ScriptingClass FindParticleApiClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name,
                                     {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kParticleSystemModuleAssembly});
}

void EnsureParticleApiEnvironment()
{
    // Initialising a local static runs the lambda once, however many tests call this function; the
    // returned bool exists just to make that possible.
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        // The core assembly goes in before the particle one, whose classes derive from its
        // Component and Renderer.
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kParticleSystemModuleRegistration);
        scriptingtest::LogCapture quiet;
        StartScriptingForTests(&FindParticleApiClass);
        // These names leave out the parameter lists that the slots' signatures carry. The four
        // bindings cover the engine calls made by the tests below; a test that uses another call
        // has to bind it first.
        managed::AddInternalCall("VeltoEngine.ParticleSystem/EmissionModule::SetRateOverTime", &SetRateOverTime);
        managed::AddInternalCall("VeltoEngine.ParticleSystem/MainModule::SetStartColor", &SetStartColor);
        managed::AddInternalCall("VeltoEngine.ParticleSystem/MainModule::GetStartColor", &GetStartColor);
        managed::AddInternalCall("VeltoEngine.ParticleSystem::Internal_EmitOld", &EmitOld);
        return true;
    }();
    (void)ready;
}

class ParticleSystemApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureParticleApiEnvironment();
        // The record outlives a test, so it is cleared here; otherwise the emit count and colour
        // of an earlier test would show up in the next.
        Last() = Recorded();
        m_System = managed::New<ParticleSystem>();
    }
    managed::Ref<ParticleSystem> m_System;
};

TEST_F(ParticleSystemApiTest, TheEmissionRateSendsAConstantCurve)
{
    m_System->set_emissionRate(12.0f);
    EXPECT_EQ(Last().rate.m_Mode, 0);
    EXPECT_EQ(Last().rate.m_ValueHigh, 12.0f);
    EXPECT_EQ(Last().rate.m_ValueLow, 0.0f);
    // The constructor from a float sets m_ValueHigh and nothing else, so the scale stays 0 even
    // for a constant of 12.
    EXPECT_EQ(Last().rate.m_CurveScale, 0.0f);
    EXPECT_FALSE(Last().rate.m_CurveHigh);
}

TEST_F(ParticleSystemApiTest, TheStartColorReadsBackWhatWasSetOverBlack)
{
    m_System->set_startColor(Color::get_red());
    EXPECT_EQ(Last().startColor.m_Mode, 0);
    EXPECT_EQ(Last().startColor.m_ColorLow.r, 0.0f);
    // Alpha tells the two constructors apart: the lower colour is opaque black when made from a
    // colour, but has alpha 0 in a default gradient.
    EXPECT_EQ(Last().startColor.m_ColorLow.a, 1.0f);
    const Color read = m_System->get_startColor();
    EXPECT_EQ(read.r, 1.0f);
    EXPECT_EQ(read.g, 0.0f);
    EXPECT_EQ(read.a, 1.0f);
    // Reads the same value by the module route, showing that the old property and main.startColor
    // share one state.
    EXPECT_EQ(m_System->get_main().get_startColor().get_color().r, 1.0f);
}

TEST_F(ParticleSystemApiTest, TheLegacyEmitMakesOneParticleWithSeedFive)
{
    // Size 2 and lifetime 3 differ on purpose of the check: swapping the two floats would fail the
    // expectations below.
    m_System->EmitAt(Vector3{1.0f, 2.0f, 3.0f}, Vector3{0.0f, 1.0f, 0.0f}, 2.0f, 3.0f, Color32(255, 0, 0, 255));
    // Asserted, because without an emission the checks below would look at a default particle.
    ASSERT_EQ(Last().emits, 1);
    const Particle& particle = Last().emitted;
    EXPECT_EQ(particle.m_InitialSize.x, 2.0f);
    EXPECT_EQ(particle.m_InitialSize.y, 2.0f);
    EXPECT_EQ(particle.m_InitialSize.z, 2.0f);
    EXPECT_EQ(particle.m_RemainingLifetime, 3.0f);
    EXPECT_EQ(particle.m_InitialLifetime, 3.0f);
    EXPECT_EQ(particle.m_Seed, 5u);
    // Compares the whole word, so it also shows that kSize3D stays clear although all three size
    // axes were written.
    EXPECT_EQ(particle.m_Flags, Particle::kRotation3D);
    EXPECT_EQ(particle.m_Position.y, 2.0f);
    EXPECT_EQ(particle.m_StartColor.r, 255);
}

TEST_F(ParticleSystemApiTest, AModuleMadeWithoutASystemFailsItsFirstSetter)
{
    MainModule handMade;
    // The gradient itself is valid, so the null owner alone causes the exception, which the
    // forwarded call to the engine's binding raises.
    const std::string raised = managedtest::CatchManaged([&] { handMade.set_startColor(VeltoEngine::MinMaxGradient(Color::get_red())); });
    EXPECT_EQ(raised, "System.NullReferenceException: Do not create your own module instances, get them from a ParticleSystem instance");
    EmissionModule emission;
    EXPECT_EQ(managedtest::CatchManaged([&] { emission.set_rateOverTime(VeltoEngine::MinMaxCurve(1.0f)); }),
              "System.NullReferenceException: Do not create your own module instances, get them from a ParticleSystem instance");
}

TEST_F(ParticleSystemApiTest, TheRotationSettersTakeDegreesAndFlagThreeDimensions)
{
    Particle particle;
    particle.set_rotation3D(Vector3{180.0f, 0.0f, 90.0f});
    // Compared with a float tolerance, because 180 times the rounded degree factor need not give
    // the nearest float to pi.
    EXPECT_FLOAT_EQ(particle.m_Rotation.x, 3.1415927f);
    EXPECT_FLOAT_EQ(particle.m_Rotation.z, 1.5707964f);
    EXPECT_EQ(particle.m_Flags, Particle::kRotation3D);
    particle.set_startSize(4.0f);
    // Still 2 and not 3: a uniform start size adds no flag.
    EXPECT_EQ(particle.m_Flags, Particle::kRotation3D);
}

// The legacy members carry their obsolete marks with the replacement named;
// the current forms carry none.
TEST_F(ParticleSystemApiTest, TheLegacyMembersAreMarkedObsoleteWithTheirReplacements)
{
    const std::string emitTail = " is deprecated. Pass a ParticleSystem.EmitParams parameter instead, which allows you to override some/all "
                                 "of the emission properties";
    const std::string startColor = "startColor property is deprecated. Use main.startColor instead.";
    // Name and parameter count -> the mark's text ("" for none).
    const std::map<std::pair<std::string, int>, std::string> expected = {
        {{"Emit", 1}, ""},
        {{"Emit", 2}, ""},
        {{"Emit", 1 + 100}, "Emit with a single particle structure" + emitTail},
        {{"Emit", 5}, "Emit with specific parameters" + emitTail},
        {{"set_emissionRate", 1},
         "emissionRate property is deprecated. Use emission.rateOverTime, emission.rateOverDistance, emission.rateOverTimeMultiplier or "
         "emission.rateOverDistanceMultiplier instead."},
        {{"get_startColor", 0}, startColor},
        {{"set_startColor", 1}, startColor},
    };
    const managed::Class* obsolete = managed::ObsoleteAttribute::StaticClass();
    ASSERT_STREQ(obsolete->GetName(), "ObsoleteAttribute");
    std::map<std::pair<std::string, int>, std::string> marked;
    for (const managed::Method* method : ParticleSystem::StaticClass()->GetMethods())
    {
        // Leaves out the private static functions that take self explicitly; the expectations
        // concern instance members.
        if ((method->GetFlags() & managed::kMethodStatic) != 0)
            continue;
        // The count is half of the map key. Emit with a count is stored under 1 and Emit with a
        // particle under 101, since under one key the later entry would overwrite the earlier.
        int count = method->GetParameterCount();
        // The particle form of Emit, told apart from the count form.
        if (std::string(method->GetName()) == "Emit" && count == 1 && std::string(method->GetParameterName(0)) == "particle")
            count += 100;
        const managed::CustomAttribute* mark = method->FindAttribute(obsolete);
        marked[{method->GetName(), count}] = mark != nullptr && mark->text != nullptr ? mark->text : "";
    }
    // Walks the expected entries only, so an unlisted member such as get_main does not fail the
    // test.
    for (const auto& [member, text] : expected)
    {
        // Checked first because indexing the map below would insert an empty text for an absent
        // member, which would pass for an unmarked one.
        ASSERT_EQ(marked.count(member), 1u) << member.first << " " << member.second;
        EXPECT_EQ(marked[member], text) << member.first << " " << member.second;
    }
    const managed::Method* setLifetime = Particle::StaticClass()->FindMethod("set_lifetime", 1);
    ASSERT_NE(setLifetime, nullptr);
    ASSERT_NE(setLifetime->FindAttribute(obsolete), nullptr);
    EXPECT_STREQ(setLifetime->FindAttribute(obsolete)->text,
                 "Please use Particle.remainingLifetime instead. (VeltoUpgradable) -> VeltoEngine.ParticleSystem/Particle.remainingLifetime");
    const managed::Method* setRemaining = Particle::StaticClass()->FindMethod("set_remainingLifetime", 1);
    ASSERT_NE(setRemaining, nullptr);
    EXPECT_EQ(setRemaining->FindAttribute(obsolete), nullptr);
}

TEST_F(ParticleSystemApiTest, TheValueTypesHaveTheEnginesLayouts)
{
    // Two 4-byte fields put the first reference at 8, two 8-byte references put the values at 24
    // and 28, and the struct ends at 32.
    EXPECT_EQ(offsetof(VeltoEngine::MinMaxCurve, m_CurveLow), 8u);
    EXPECT_EQ(offsetof(VeltoEngine::MinMaxCurve, m_ValueLow), 24u);
    EXPECT_EQ(offsetof(VeltoEngine::MinMaxCurve, m_ValueHigh), 28u);
    EXPECT_EQ(offsetof(VeltoEngine::MinMaxGradient, m_GradientLow), 8u);
    EXPECT_EQ(offsetof(VeltoEngine::MinMaxGradient, m_ColorLow), 24u);
    // The lower colour starts at 24 and takes four floats, 16 bytes, so the upper one starts at 40
    // and ends at 56.
    EXPECT_EQ(offsetof(VeltoEngine::MinMaxGradient, m_ColorHigh), 40u);
    // Eight vectors of 12 bytes come first, making 96. Colour and seed take 4 bytes each, four
    // floats run from 104 to 120, and the flags end the struct at 124.
    EXPECT_EQ(offsetof(Particle, m_StartColor), 96u);
    EXPECT_EQ(offsetof(Particle, m_Seed), 100u);
    EXPECT_EQ(offsetof(Particle, m_Flags), 120u);
    // The flags follow the 124-byte particle without padding, ten single bytes from 124 to 133.
    EXPECT_EQ(offsetof(EmitParams, m_PositionSet), 124u);
    EXPECT_EQ(offsetof(EmitParams, m_ApplyShapeToPosition), 133u);
    const managed::Image* image = managed::FindImage(kParticleSystemModuleAssembly);
    ASSERT_NE(image, nullptr);
    // Goes through the registered classes, so a class added to the assembly's registration is
    // audited without a change here.
    for (const managed::Class* klass : image->GetClasses())
    {
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << klass->GetFullName().c_str() << ": " << problems.c_str();
    }
}
} // namespace
