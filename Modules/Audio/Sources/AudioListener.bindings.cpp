/*
 * Forwards the listener's script calls unchanged to the extension-property functions shared with
 * the source; receiver resolution, index checks and the handling of other objects happen there, so
 * a change of behaviour made there reaches both components.
 */
#include "Modules/Audio/Sources/AudioListener.bindings.h"

#include "Modules/Audio/Sources/AudioExtensionProperties.h"

int32_t AudioListener_GetNumExtensionProperties(ScriptingObjectPtr self)
{
    return AudioExtensionPropertyCount(self);
}

void AudioListener_INTERNAL_CALL_ReadExtensionName(ScriptingObjectPtr self, int32_t index, int32_t* name)
{
    AudioExtensionReadName(self, index, name);
}

void AudioListener_INTERNAL_CALL_ReadExtensionPropertyName(ScriptingObjectPtr self, int32_t index, int32_t* name)
{
    AudioExtensionReadPropertyName(self, index, name);
}

float AudioListener_ReadExtensionPropertyValue(ScriptingObjectPtr self, int32_t index)
{
    return AudioExtensionReadPropertyValue(self, index);
}

void AudioListener_INTERNAL_CALL_ClearExtensionProperties(ScriptingObjectPtr self, int32_t* extensionName)
{
    AudioExtensionClearProperties(self, extensionName);
}
