#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/String.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Runtime/Logging/LogHooks.h"

// The engine under the frame records and editors: the runtime with the
// engine's shared, core, physics, text and UI modules, the posing kit and
// the frame classes, the object model with the script component, every internal call registered, the
// preference store over a home folder of the test's own. The store's two
// writes go through a double that refuses them on request.
namespace framestest
{
void EnsureFramesTestEnvironment();

// The name the engine gives the active scene.
void SetActiveSceneName(const char* name);

// While set, the store refuses every integer and text write.
void SetStoreRefuses(bool refuses);

managed::Ref<managed::String> Text(const char* utf8);
std::string Utf8(const managed::String* text);

// The managed exception a call raised, as "Namespace.Class"; empty when it
// raised none.
template <class F> std::string RaisedClass(F&& call)
{
    try
    {
        call();
    }
    catch (const managed::ManagedException& e)
    {
        return e.GetException()->GetClass()->GetFullName().c_str();
    }
    return "";
}

struct LoggedRecord
{
    std::string message;
    LogType type = kLogTypeLog;
};

// The records logged while it lives.
class LogCapture
{
public:
    LogCapture() { RegisterLogCallback(&Record, this); }
    ~LogCapture() { UnregisterLogCallback(&Record, this); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LoggedRecord> records;

private:
    static void Record(void* userData, const LogRecord& record, LogType type, bool)
    {
        static_cast<LogCapture*>(userData)->records.push_back({record.message, type});
    }
};

// Each test starts with an empty store of its own that accepts writes.
class FramesTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

private:
    ios::test::TemporaryFolder m_Home;
    std::string m_OldHome;
};
} // namespace framestest
