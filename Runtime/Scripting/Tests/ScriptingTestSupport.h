#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

// The managed classes the bridge's tests call and wrap, and the assemblies
// they sit in:
//   "ScriptingTests.dll": Game.Outer (with Inner), Game.Walker, Game.Runner,
//     Game.IJumper, Game.Unmakeable, Game.Fragile, Game.Calls,
//     Game.FailingTraceUtility
//   "VeltoEngine.CoreModule.dll": VeltoEngine.Object, VeltoEngine.Component,
//     VeltoEngine.GameObject (and "Behaviour" answered with Component)
//   "VeltoEngine.TestsModule.dll": VeltoEngine.TestAsset
namespace scriptingtest
{
inline constexpr const char* kTestAssembly = "ScriptingTests.dll";
inline constexpr const char* kCoreModule = "VeltoEngine.CoreModule.dll";
inline constexpr const char* kTestsModule = "VeltoEngine.TestsModule.dll";

class Outer : public managed::Object
{
    MANAGED_CLASS(Outer, managed::Object)
};

class Inner : public managed::Object
{
    MANAGED_CLASS(Inner, managed::Object)
};

class IJumper : public managed::Interface
{
    MANAGED_INTERFACE(IJumper)
public:
    virtual void Hop() = 0;
};

class Walker : public managed::Object
{
    MANAGED_CLASS(Walker, managed::Object)
public:
    void Jump() {}
    void Land() {}
};

class Runner : public Walker, public IJumper
{
    MANAGED_CLASS(Runner, Walker)
public:
    void JumpHigh(int32_t) {}
    void Hop() override {}
};

class Unmakeable : public managed::Object
{
    MANAGED_CLASS(Unmakeable, managed::Object)
public:
    Unmakeable();
};

// A class whose managed constructor throws.
class Fragile : public managed::Object
{
    MANAGED_CLASS(Fragile, managed::Object)
public:
    void Construct();
    int32_t m_Constructed = 0;
};

// Static methods the call tests invoke.
class Calls : public managed::Object
{
    MANAGED_CLASS(Calls, managed::Object)
public:
    static void Fail();
    static bool FailBool();
    static bool Yes();
    static int32_t Add3(int32_t a, int32_t b, int32_t c);
    static int32_t Subtract(int32_t a, int32_t b);
    static int32_t Nothing() { return 7; }
    static managed::Ref<managed::String> Echo(managed::String* text) { return text; }
    // A stand-in for StackTraceUtility's exception extraction.
    static void Extract(managed::Exception* exception, managed::Ref<managed::String>& message, managed::Ref<managed::String>& trace);
    static void ExtractFails(managed::Exception* exception, managed::Ref<managed::String>& message, managed::Ref<managed::String>& trace);
    // A stand-in for StackTraceUtility.ExtractStackTrace.
    static managed::Ref<managed::String> ExtractStackTrace();
    // A stand-in for AttributeHelperEngine.GetRequiredComponents.
    static managed::Ref<managed::ArrayBase> NoRequiredComponents(managed::Object* type);

    static inline std::string s_StackTrace;
    static inline int s_HelperCalls = 0;
};

// A StackTraceUtility whose ExtractStackTrace throws.
class FailingTraceUtility : public managed::Object
{
    MANAGED_CLASS(FailingTraceUtility, managed::Object)
public:
    static managed::Ref<managed::String> ExtractStackTrace();
};

class EngineObject : public managed::Object
{
    MANAGED_CLASS(EngineObject, managed::Object)
public:
    void* m_CachedPtr = nullptr;
};

class EngineComponent : public EngineObject
{
    MANAGED_CLASS(EngineComponent, EngineObject)
};

class EngineGameObject : public EngineObject
{
    MANAGED_CLASS(EngineGameObject, EngineObject)
};

class EngineTestAsset : public EngineObject
{
    MANAGED_CLASS(EngineTestAsset, EngineObject)
};

// Starts the runtime and the object model once, loads the test assemblies,
// gives the holders their GC handles and answers lookups by assembly from
// the loaded images.
void EnsureScriptingTestEnvironment();

// The log records written while it lives.
class LogCapture
{
public:
    struct Entry
    {
        std::string message;
        std::string secondText;
        std::string processedStackTrace;
        std::string rawStackTrace;
        std::string file;
        int line;
        uint32_t mode;
        int32_t instanceID;
    };

    LogCapture() { RegisterLogCallback(&Record, this); }
    ~LogCapture() { UnregisterLogCallback(&Record, this); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> entries;

private:
    static void Record(void* userData, const LogRecord& record, LogType, bool)
    {
        static_cast<LogCapture*>(userData)->entries.push_back({record.message, record.secondText, record.processedStackTrace,
                                                                record.rawStackTrace, record.file, record.line, record.mode,
                                                                record.instanceID});
    }
};

// The core record, filled from the test assemblies so that a test can set
// the entries it needs. The many entries they lack are logged: call it
// before capturing the log.
inline CoreScriptingClasses& CoreRecordForTests()
{
    return GetCoreScriptingClasses();
}

class ScriptingTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureScriptingTestEnvironment(); }
};

inline std::string Utf8(const managed::String* text)
{
    return ScriptingStringToString(const_cast<managed::String*>(text)).c_str();
}
} // namespace scriptingtest
