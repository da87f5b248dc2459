/*
 * Calls the engine's player connection entries directly and checks that, with no real transport,
 * they can be called in sequence, with a null id or null data as well, while sending and
 * connection queries answer false.
 */
#include <gtest/gtest.h>

#include "Runtime/PlayerConnection/PlayerConnection.bindings.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
class PlayerConnectionCallsTest : public apitest::ScriptingApiTest
{
};

TEST_F(PlayerConnectionCallsTest, TheInertTransportIsNeverConnectedAndSendsNothing)
{
    ScriptingStringRef id = NewScriptingStringFromUTF8("6a3c1f0e-2b4d-4c8e-9f10-0123456789ab");
    PlayerConnectionInternal_Initialize();
    PlayerConnectionInternal_RegisterInternal(id.Get());
    PlayerConnectionInternal_RegisterInternal(nullptr);
    PlayerConnectionInternal_SendMessage(id.Get(), nullptr, 0);
    PlayerConnectionInternal_PollInternal();
    // TrySendMessage reports the failed send; SendMessage above has no result to check, so there
    // returning normally is the test.
    EXPECT_FALSE(PlayerConnectionInternal_TrySendMessage(id.Get(), nullptr, 0));
    EXPECT_FALSE(PlayerConnectionInternal_IsConnected());
    PlayerConnectionInternal_UnregisterInternal(id.Get());
    PlayerConnectionInternal_DisconnectAll();
}
} // namespace
