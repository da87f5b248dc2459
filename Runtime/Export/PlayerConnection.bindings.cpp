#include "Runtime/Export/PlayerConnection.bindings.h"

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Utilities/Crc32.h"

bool PlayerConnectionInternal_IsConnected()
{
    return false;
}

void PlayerConnectionInternal_Initialize() {}

void PlayerConnectionInternal_RegisterInternal(ScriptingStringPtr messageId)
{
    (void)ScriptingStringToString(messageId);
}

void PlayerConnectionInternal_UnregisterInternal(ScriptingStringPtr messageId)
{
    (void)ScriptingStringToString(messageId);
}

void PlayerConnectionInternal_SendMessage(ScriptingStringPtr messageId, ScriptingArrayPtr data, int32_t playerId)
{
    (void)ScriptingStringToString(messageId);
    (void)data;
    (void)playerId;
}

bool PlayerConnectionInternal_TrySendMessage(ScriptingStringPtr messageId, ScriptingArrayPtr data, int32_t playerId)
{
    (void)ScriptingStringToString(messageId);
    (void)data;
    (void)playerId;
    return false;
}

void PlayerConnectionInternal_PollInternal() {}

void PlayerConnectionInternal_DisconnectAll() {}

void PropertyNameUtils_PropertyNameFromString_Injected(ScriptingStringPtr name, int32_t* result)
{
    if (result == nullptr)
        return;
    if (name == nullptr)
    {
        *result = 0;
        return;
    }
    const core::string text = ScriptingStringToString(name);
    *result = static_cast<int32_t>(ComputeCrc32(text.data(), text.size()));
}
