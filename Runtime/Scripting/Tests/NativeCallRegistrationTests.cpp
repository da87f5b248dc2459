#include "Runtime/Scripting/NativeCallRegistration.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

namespace scriptingtest
{
namespace
{
using NativeCallRegistrationTest = ScriptingTest;

void GetPositionInjected(void*, void*) {}
int32_t FirstVersion()
{
    return 1;
}
int32_t SecondVersion()
{
    return 2;
}

std::vector<std::pair<std::string, const void*>> s_Observed;
void RecordRegistration(const char* name, const void* function)
{
    s_Observed.emplace_back(name, function);
}
std::vector<std::string> s_LateObserved;
void RecordLateRegistration(const char* name, const void*)
{
    s_LateObserved.emplace_back(name);
}

managed::InternalCallSlot<void(void*, void*)> s_GetPosition("VeltoEngine.Transform::get_position_Injected(VeltoEngine.Vector3&)");
managed::InternalCallSlot<int32_t()> s_Twice("ScriptingTests.Registration::Twice()");
managed::InternalCallSlot<void(void*, float)> s_Destroy("VeltoEngine.Object::Destroy(VeltoEngine.Object,System.Single)");

TEST_F(NativeCallRegistrationTest, ASignatureResolvesToTheFunctionRegisteredUnderItsName)
{
    RegisterNativeCall("VeltoEngine.Transform::get_position_Injected", &GetPositionInjected);
    managed::InternalCallEntry entry;
    ASSERT_TRUE(managed::FindInternalCall("VeltoEngine.Transform::get_position_Injected(VeltoEngine.Vector3&)", &entry));
    EXPECT_EQ(entry.function, reinterpret_cast<const void*>(&GetPositionInjected));
    EXPECT_NO_THROW(s_GetPosition.Function());
}

TEST_F(NativeCallRegistrationTest, ObserversSeeEveryRegistrationAndTheLastFunctionWins)
{
    AddNativeCallObserver(&RecordRegistration);
    s_Observed.clear();
    RegisterNativeCall("ScriptingTests.Registration::Twice", &FirstVersion);
    RegisterNativeCall("ScriptingTests.Registration::Twice", &SecondVersion);
    ASSERT_EQ(s_Observed.size(), 2u);
    EXPECT_EQ(s_Observed[0].second, reinterpret_cast<const void*>(&FirstVersion));
    EXPECT_EQ(s_Observed[1].second, reinterpret_cast<const void*>(&SecondVersion));
    EXPECT_EQ(s_Twice(), 2);

    AddNativeCallObserver(&RecordLateRegistration);
    EXPECT_TRUE(s_LateObserved.empty());
    RegisterNativeCall("ScriptingTests.Registration::Later", &FirstVersion);
    EXPECT_EQ(s_LateObserved, std::vector<std::string>{"ScriptingTests.Registration::Later"});
}

TEST_F(NativeCallRegistrationTest, AnUnregisteredSignatureRaisesMissingMethodOnEveryCall)
{
    const char* signature = "VeltoEngine.Object::Destroy(VeltoEngine.Object,System.Single)";
    for (int call = 0; call < 2; ++call)
    {
        std::string text;
        try
        {
            s_Destroy.Function();
        }
        catch (const managed::ManagedException& e)
        {
            text = std::string(e.GetException()->GetClass()->GetFullName().c_str()) + ": " + Utf8(e.GetException()->GetMessage().Get());
        }
        EXPECT_EQ(text, std::string("System.MissingMethodException: ") + signature);
    }
}
} // namespace
} // namespace scriptingtest
