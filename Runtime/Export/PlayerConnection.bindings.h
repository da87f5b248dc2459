#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.PlayerConnectionInternal over the
// player's inert transport: the player is never connected to a tool, so
// registrations and sends do nothing (message ids are converted and
// dropped, data is not read) and TrySendMessage answers false.

bool PlayerConnectionInternal_IsConnected();
void PlayerConnectionInternal_Initialize();
void PlayerConnectionInternal_RegisterInternal(ScriptingStringPtr messageId);
void PlayerConnectionInternal_UnregisterInternal(ScriptingStringPtr messageId);
void PlayerConnectionInternal_SendMessage(ScriptingStringPtr messageId, ScriptingArrayPtr data, int32_t playerId);
bool PlayerConnectionInternal_TrySendMessage(ScriptingStringPtr messageId, ScriptingArrayPtr data, int32_t playerId);
void PlayerConnectionInternal_PollInternal();
void PlayerConnectionInternal_DisconnectAll();

