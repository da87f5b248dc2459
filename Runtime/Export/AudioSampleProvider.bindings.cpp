/*
 * Passes a provider id and its managed object straight to the audio call services.
 */
#include "Runtime/Export/AudioSampleProvider.bindings.h"

#include "Runtime/Export/AudioCallServices.h"

void AudioSampleProvider_InternalSetScriptingPtr(uint32_t providerId, ScriptingObjectPtr object)
{
    GetAudioCallServices().SetSampleProviderScriptingObject(providerId, object);
}
