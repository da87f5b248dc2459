/*
 * Checks how CallScriptMethodByName fits one value to a method's parameter, and what happens when
 * it cannot. The receiver's methods append a text to s_ByNameCalls, and the fixture's Call clears
 * that list, makes the call and returns the last text, so a test sees which method ran and with
 * what converted value. Set-up puts the receiver's own InvokeMember into the core record, which
 * makes the reflection path visible in the same list.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Runtime/Mono/ScriptMethodCallByName.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

namespace
{
// Shared by the static and instance methods of the receiver. It is cleared before each use, as it
// outlives a test.
std::vector<std::string> s_ByNameCalls;

class ByNameReceiver : public managed::Object
{
    MANAGED_CLASS(ByNameReceiver, managed::Object)
public:
    void TakeInt(int32_t value) { s_ByNameCalls.push_back("int " + std::to_string(value)); }
    // std::to_string prints six decimals, so a converted 3 is recorded as "3.000000".
    void TakeFloat(float value) { s_ByNameCalls.push_back("float " + std::to_string(value)); }
    void TakeDouble(double value) { s_ByNameCalls.push_back("double " + std::to_string(value)); }
    void TakeString(managed::String* text) { s_ByNameCalls.push_back("string " + scriptingtest::Utf8(text)); }
    void TakeReceiver(ByNameReceiver*) { s_ByNameCalls.push_back("receiver"); }
    void NoArguments() { s_ByNameCalls.push_back("none"); }
    // Records a text although no test expects it: if the call went through with too few arguments,
    // "two" would show up.
    void TwoArguments(int32_t, int32_t) { s_ByNameCalls.push_back("two"); }
    void Throws() { managed::RaiseInvalidOperationException("by name failed"); }
    // A stand-in for SetupCoroutine.InvokeMember, which converts by reflection.
    static managed::Ref<managed::Object> InvokeMember(managed::Object*, managed::String* name, managed::Object*)
    {
        // Records only the method name and leaves the value unconverted, so "reflection TakeInt"
        // proves that TakeInt itself was not run.
        s_ByNameCalls.push_back("reflection " + scriptingtest::Utf8(name));
        return nullptr;
    }
};

// The strings given here are the names that the fixture's Method looks up, and the file name is
// the one that SetUp loads the assembly under. They must stay in step.
void ByNameReceiver::Describe(managed::ClassBuilder<ByNameReceiver>& d)
{
    d.Name("Game", "ByNameReceiver", "ScriptMethodCallByNameTests.dll");
    d.Method<&ByNameReceiver::TakeInt>("TakeInt").Params({"value"});
    d.Method<&ByNameReceiver::TakeFloat>("TakeFloat").Params({"value"});
    d.Method<&ByNameReceiver::TakeDouble>("TakeDouble").Params({"value"});
    d.Method<&ByNameReceiver::TakeString>("TakeString").Params({"text"});
    d.Method<&ByNameReceiver::TakeReceiver>("TakeReceiver").Params({"receiver"});
    d.Method<&ByNameReceiver::NoArguments>("NoArguments");
    d.Method<&ByNameReceiver::TwoArguments>("TwoArguments").Params({"a", "b"});
    d.Method<&ByNameReceiver::Throws>("Throws");
    d.Method<&ByNameReceiver::InvokeMember>("InvokeMember").Params({"target", "name", "value"});
}
MANAGED_CLASS_DEFINE(ByNameReceiver)

void RegisterByNameAssembly(managed::Image& image)
{
    image.Register<ByNameReceiver>();
}

class ScriptMethodCallByNameTest : public scriptingtest::ScriptingTest
{
protected:
    void SetUp() override
    {
        ScriptingTest::SetUp();
        // A static local loads the assembly once per process, while SetUp runs for every test.
        // Each run still checks the stored result.
        static const bool loaded = managed::LoadAssembly({"ScriptMethodCallByNameTests.dll", &RegisterByNameAssembly});
        ASSERT_TRUE(loaded);
        {
            // Keeps log output from building the core record out of the tests' own captures and
            // ends before the test body starts.
            scriptingtest::LogCapture quiet;
            scriptingtest::CoreRecordForTests().setupCoroutineInvokeMember = Method("InvokeMember");
        }
        m_Receiver = managed::New<ByNameReceiver>();
        s_ByNameCalls.clear();
    }
    void TearDown() override { ClearCoreScriptingClasses(); }

    // An argument count of -1 accepts any number of parameters, so the same helper finds
    // NoArguments and TwoArguments.
    static ScriptingMethod Method(const char* name) { return FindScriptingMethodByArgCount(ByNameReceiver::StaticClass(), name, -1); }
    std::string Call(const char* name, const ScriptingObjectRef& value)
    {
        // Without this, a call that reaches no method would return the text of the previous one
        // instead of "<nothing>".
        s_ByNameCalls.clear();
        ScriptingExceptionRef exception;
        CallScriptMethodByName(m_Receiver.Get(), Method(name), value.Get(), &exception);
        // Every call made through this helper must end without an exception, so a test of a
        // throwing method has to call CallScriptMethodByName itself.
        EXPECT_EQ(exception, nullptr);
        return s_ByNameCalls.empty() ? std::string("<nothing>") : s_ByNameCalls.back();
    }

    managed::Ref<ByNameReceiver> m_Receiver;
};

TEST_F(ScriptMethodCallByNameTest, ValuesConvertToTheParameterOrGoThroughReflection)
{
    const struct
    {
        const char* method;
        ScriptingObjectRef value;
        const char* expected;
    } cases[] = {
        {"TakeInt", managed::Box<float>(2.9f), "int 2"},
        {"TakeInt", managed::Box<float>(-2.9f), "int -2"},
        {"TakeInt", managed::Box<double>(7.99), "int 7"},
        {"TakeInt", managed::Box<int32_t>(5), "int 5"},
        {"TakeFloat", managed::Box<int32_t>(3), "float 3.000000"},
        {"TakeFloat", managed::Box<double>(0.5), "float 0.500000"},
        {"TakeDouble", managed::Box<float>(1.5f), "double 1.500000"},
        {"TakeString", NewScriptingStringFromUTF8("hi"), "string hi"},
        {"TakeReceiver", managed::New<ByNameReceiver>(), "receiver"},
        {"NoArguments", managed::Box<int32_t>(1), "none"}, // the value is dropped
        {"TakeInt", NewScriptingStringFromUTF8("12"), "reflection TakeInt"},
        {"TakeString", managed::Box<int32_t>(4), "reflection TakeString"},
        {"TakeReceiver", NewScriptingStringFromUTF8("x"), "reflection TakeReceiver"},
    };
    // One capture spans all the cases: neither a conversion, a dropped value nor the way through
    // reflection may log anything.
    scriptingtest::LogCapture log;
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.method, c.value), c.expected) << c.method;
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(ScriptMethodCallByNameTest, FloatToIntTruncatesTowardZeroAndSaturates)
{
    EXPECT_EQ(ConvertScriptArgumentToInt(2.9), 2);
    EXPECT_EQ(ConvertScriptArgumentToInt(-2.9), -2);
    // A plain C++ cast of NaN or of a value outside the int range is undefined, so the function
    // must handle these itself: NaN gives 0, and 1e20 or infinity gives the nearest limit.
    EXPECT_EQ(ConvertScriptArgumentToInt(std::nan("")), 0);
    EXPECT_EQ(ConvertScriptArgumentToInt(1e20), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(ConvertScriptArgumentToInt(-1e20), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(ConvertScriptArgumentToInt(std::numeric_limits<double>::infinity()), std::numeric_limits<int32_t>::max());
}

TEST_F(ScriptMethodCallByNameTest, AMissingOrExtraParameterIsReportedAndNothingIsCalled)
{
    scriptingtest::LogCapture log;
    // A null value counts as no parameter at all, not as a null argument, so TakeInt is one short.
    EXPECT_EQ(Call("TakeInt", nullptr), "<nothing>");
    EXPECT_EQ(Call("TwoArguments", managed::Box<int32_t>(1)), "<nothing>");
    // Stops the test here if a message is missing, as the lines below index both entries. Each
    // refused call logs exactly one.
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].message,
              "Failed to call function TakeInt of class ByNameReceiver\nCalling function TakeInt with no parameters but the function requires 1.");
    EXPECT_EQ(log.entries[1].message,
              "Failed to call function TwoArguments of class ByNameReceiver\nCalling function TwoArguments with 1 parameter but the function "
              "requires 2.");
}

TEST_F(ScriptMethodCallByNameTest, TheExceptionIsHandedBackUnlogged)
{
    scriptingtest::LogCapture log;
    ScriptingExceptionRef exception;
    // Throws takes no parameters, so the null value is accepted and the method does run. The
    // caller receives the exception and a null result, and reporting it is left to the caller.
    EXPECT_EQ(CallScriptMethodByName(m_Receiver.Get(), Method("Throws"), nullptr, &exception), nullptr);
    EXPECT_NE(exception, nullptr);
    EXPECT_TRUE(log.entries.empty());
}
} // namespace
