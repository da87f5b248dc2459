#include "Modules/Audio/Public/AudioSampleProvider.bindings.h"

#include "Modules/Audio/Public/AudioCallServices.h"

void AudioSampleProvider_InternalSetScriptingPtr(uint32_t providerId, ScriptingObjectPtr object)
{
    GetAudioCallServices().SetSampleProviderScriptingObject(providerId, object);
}
