#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The five extension-property calls AudioListener and AudioSource share, on
// the receiver's property list (AudioSource.h, AudioListener.h): another
// object has none; an index outside the list reads 0; clearing removes every
// property of that extension name (each removed entry replaced by the last).
int32_t AudioExtensionPropertyCount(ScriptingObjectPtr self);
void AudioExtensionReadName(ScriptingObjectPtr self, int32_t index, int32_t* name);
void AudioExtensionReadPropertyName(ScriptingObjectPtr self, int32_t index, int32_t* name);
float AudioExtensionReadPropertyValue(ScriptingObjectPtr self, int32_t index);
void AudioExtensionClearProperties(ScriptingObjectPtr self, const int32_t* extensionName);
