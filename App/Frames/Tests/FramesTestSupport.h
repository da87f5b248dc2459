#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/String.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Runtime/Logging/LogHooks.h"

// The engine under the frame records: the runtime with the engine's shared
// and core modules and the frame classes, every internal call registered, the
// preference store over a home folder of the test's own. The store's two
// writes go through a double that refuses them on request.
namespace framestest
{
void EnsureFramesTestEnvironment();

// While set, the store refuses every integer and text write.
void SetStoreRefuses(bool refuses);

managed::Ref<managed::String> Text(const char* utf8);
std::string Utf8(const managed::String* text);

// The managed exception a call raised, as "Namespace.Class"; empty when it
// raised none.
template <class F> std::string RaisedClass(F&& call)
{
    return managedtest::CatchManagedClass(std::forward<F>(call));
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
