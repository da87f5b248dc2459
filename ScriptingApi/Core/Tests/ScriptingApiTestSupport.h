#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "ScriptingApi/Core/EngineClasses.h"

// The engine under the managed API: the runtime with the core module, the
// object model with the script component, the script manager's type tables,
// every internal call registered, the world playing.
namespace apitest
{
void EnsureScriptingApiTestEnvironment();

// The managed exception a call raised, as "Namespace.Class: message"; empty
// when it raised none.
template <class F> std::string CallAndCatch(F&& call)
{
    return managedtest::CatchManaged(std::forward<F>(call));
}

// The error and warning texts logged while it lives.
class LoggedMessages
{
public:
    LoggedMessages() { RegisterLogCallback(&Record, this); }
    ~LoggedMessages() { UnregisterLogCallback(&Record, this); }
    LoggedMessages(const LoggedMessages&) = delete;
    LoggedMessages& operator=(const LoggedMessages&) = delete;

    std::vector<std::string> messages;

private:
    static void Record(void* userData, const LogRecord& record, LogType, bool)
    {
        static_cast<LoggedMessages*>(userData)->messages.push_back(record.message);
    }
};

class ScriptingApiTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An active game object with a Transform; destroyed after the test.
    GameObject& MakeGameObject(const char* name, GameObject* parent = nullptr);
    managed::Ref<VeltoEngine::Object> ShellOf(Object* native);
    // A script component of the class on the game object, with its instance.
    MonoBehaviour& AddScript(GameObject& gameObject, const managed::Class* klass);

    DelayedCallManager* m_Calls = nullptr;
    std::vector<InstanceID> m_Made;
};
} // namespace apitest
