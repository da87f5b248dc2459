#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.PlayerConnectionInternal over the
// player's inert transport: the player is never connected to a tool, so
// registrations and sends do nothing (message ids are converted and
// dropped, data is not read) and TrySendMessage answers false. The property
// name of a text, VeltoEngine.PropertyNameUtils' call, lives here too.

bool PlayerConnectionInternal_IsConnected();
void PlayerConnectionInternal_Initialize();
void PlayerConnectionInternal_RegisterInternal(ScriptingStringPtr messageId);
void PlayerConnectionInternal_UnregisterInternal(ScriptingStringPtr messageId);
void PlayerConnectionInternal_SendMessage(ScriptingStringPtr messageId, ScriptingArrayPtr data, int32_t playerId);
bool PlayerConnectionInternal_TrySendMessage(ScriptingStringPtr messageId, ScriptingArrayPtr data, int32_t playerId);
void PlayerConnectionInternal_PollInternal();
void PlayerConnectionInternal_DisconnectAll();

// The id of a name: the CRC-32 of its UTF-8 bytes (the low bytes of its
// code units when all are below 128, the same value); 0 for a null or empty
// name.
void PropertyNameUtils_PropertyNameFromString_Injected(ScriptingStringPtr name, int32_t* result);
