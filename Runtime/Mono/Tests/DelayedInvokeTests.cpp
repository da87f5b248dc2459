#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Mono/DelayedInvoke.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptingManagerTestSupport.h"

namespace
{
std::vector<std::string> s_InvokedMethods;

void RecordInvokedMethod(Object& component, ScriptingObjectPtr instance, const char* methodName)
{
    EXPECT_NE(instance, nullptr);
    s_InvokedMethods.push_back(std::to_string(component.GetInstanceID()) + ":" + (methodName != nullptr ? methodName : "<null>"));
}

class DelayedInvokeTest : public scriptingtest::ScriptingManagerTest
{
protected:
    void SetUp() override
    {
        ScriptingManagerTest::SetUp();
        m_Time = CreateObjectFromCode<TimeManager>();
        m_Time->Reset();
        m_Time->ResetTime();
        m_Time->SetCaptureFrameRate(10);
        m_Calls = CreateObjectFromCode<DelayedCallManager>();
        m_First = CreateObjectFromCode<TestAsset>();
        m_Second = CreateObjectFromCode<TestAsset>();
        m_FirstInstance = GetOrCreateScriptingWrapper(m_First);
        m_SecondInstance = GetOrCreateScriptingWrapper(m_Second);
        s_InvokedMethods.clear();
        SetScriptMethodByNameCaller(&RecordInvokedMethod);
    }
    void TearDown() override
    {
        SetScriptMethodByNameCaller(nullptr);
        Object::DeleteInstance(m_First);
        Object::DeleteInstance(m_Second);
        Object::DeleteInstance(m_Calls);
        Object::DeleteInstance(m_Time);
        ScriptingManagerTest::TearDown();
    }
    // One frame in player-loop order: the fixed steps, then the dynamic
    // pass (invocations count from the earlier of the two clocks).
    void Frame()
    {
        m_Time->Update();
        while (m_Time->StepFixedTime() == 1)
            m_Calls->Update(DelayedCallManager::kRunFixedFrameRate);
        m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    }
    std::string Call(Object* component, const char* name) const { return std::to_string(component->GetInstanceID()) + ":" + name; }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    TestAsset* m_First = nullptr;
    TestAsset* m_Second = nullptr;
    ScriptingObjectRef m_FirstInstance;
    ScriptingObjectRef m_SecondInstance;
};

TEST_F(DelayedInvokeTest, CancelInvokeRemovesEveryPendingCallOfThatNameOnThatComponentOnly)
{
    InvokeDelayed(*m_First, "Foo", 0.05f, 0.0f);
    InvokeDelayed(*m_First, "Foo", 0.15f, 0.0f);
    InvokeDelayed(*m_First, "Bar", 0.05f, 0.0f);
    InvokeDelayed(*m_Second, "Foo", 0.05f, 0.0f);
    EXPECT_TRUE(IsInvoking(*m_First, "Foo"));
    EXPECT_FALSE(IsInvoking(*m_First, "foo")) << "names compare with their letter case";

    CancelInvoke(*m_First, "Foo");
    EXPECT_FALSE(IsInvoking(*m_First, "Foo"));
    EXPECT_TRUE(IsInvoking(*m_Second, "Foo"));
    EXPECT_TRUE(IsInvokingAny(*m_First));
    Frame();
    Frame();
    EXPECT_EQ(s_InvokedMethods, (std::vector<std::string>{Call(m_First, "Bar"), Call(m_Second, "Foo")}));
    EXPECT_FALSE(IsInvokingAny(*m_First));
}

TEST_F(DelayedInvokeTest, InvocationsRunInBothRatePhasesAndOtherDelayedCallsAreLeftAlone)
{
    auto other = [](Object*, void*) { return 1; };
    m_Calls->CallDelayed(other, m_First->GetInstanceID(), nullptr, nullptr, DelayedCallManager::kRunDynamicFrameRate, 5.0f, 0.0f);
    InvokeDelayed(*m_First, "Fixed", 0.0f, 0.0f);
    m_Calls->Update(DelayedCallManager::kRunFixedFrameRate);
    EXPECT_EQ(s_InvokedMethods, (std::vector<std::string>{Call(m_First, "Fixed")}));

    InvokeDelayed(*m_First, "Later", 1.0f, 0.0f);
    CancelAllInvokes(*m_First);
    EXPECT_FALSE(IsInvokingAny(*m_First));
    EXPECT_EQ(m_Calls->GetCallCount(), 1u) << "the component's other delayed call stays";
}

TEST_F(DelayedInvokeTest, AnInvocationDueAfterTheInstanceIsGoneCallsNothing)
{
    InvokeDelayed(*m_First, "Foo", 0.05f, 0.0f);
    m_First->GetScriptingObjectHandle().Release();
    m_FirstInstance = nullptr;
    Frame();
    EXPECT_TRUE(s_InvokedMethods.empty());
    EXPECT_FALSE(IsInvokingAny(*m_First)) << "the one-time entry is gone all the same";
}

TEST_F(DelayedInvokeTest, ARepeatingInvocationKeepsItsNameUntilCancelled)
{
    std::string name = "Tick";
    InvokeDelayed(*m_First, name.c_str(), 0.05f, 0.1f);
    name = "Gone"; // the queued call holds its own copy
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(s_InvokedMethods, (std::vector<std::string>(3, Call(m_First, "Tick"))));
    EXPECT_TRUE(IsInvoking(*m_First, "Tick"));
    CancelInvoke(*m_First, "Tick");
    EXPECT_FALSE(IsInvokingAny(*m_First));

    // A null name is kept as null and matched only by null.
    InvokeDelayed(*m_First, nullptr, 0.05f, 0.0f);
    EXPECT_TRUE(IsInvoking(*m_First, nullptr));
    EXPECT_FALSE(IsInvoking(*m_First, ""));
    Frame();
    EXPECT_EQ(s_InvokedMethods.back(), Call(m_First, "<null>"));
}
} // namespace
