#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.AudioListener: its extension properties
// (AudioExtensionProperties.h). A null receiver raises an empty
// System.NullReferenceException.

int32_t AudioListener_GetNumExtensionProperties(ScriptingObjectPtr self);
void AudioListener_INTERNAL_CALL_ReadExtensionName(ScriptingObjectPtr self, int32_t index, int32_t* name);
void AudioListener_INTERNAL_CALL_ReadExtensionPropertyName(ScriptingObjectPtr self, int32_t index, int32_t* name);
float AudioListener_ReadExtensionPropertyValue(ScriptingObjectPtr self, int32_t index);
void AudioListener_INTERNAL_CALL_ClearExtensionProperties(ScriptingObjectPtr self, int32_t* extensionName);
