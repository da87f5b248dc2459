/*
 * Gives scripts a player connection that is permanently disconnected. Nothing is stored between
 * calls, so registering, sending, polling and disconnecting can come in any order without
 * affecting each other. Callers learn that a message was not delivered only from TrySendMessage,
 * since SendMessage returns nothing.
 */
#include "Runtime/Export/PlayerConnection.bindings.h"

#include "Runtime/Scripting/ScriptingRuntime.h"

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
