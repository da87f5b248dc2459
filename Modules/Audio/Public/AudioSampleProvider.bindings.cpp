/*
 * Looks a provider up by id and sets its scripting object, releasing it afterwards; a failed
 * lookup changes nothing.
 */
#include "Modules/Audio/Public/AudioSampleProvider.bindings.h"

#include "Modules/Audio/Public/AudioSampleProvider.h"

void AudioSampleProvider_InternalSetScriptingPtr(uint32_t providerId, ScriptingObjectPtr object)
{
    AudioSampleProvider* provider = nullptr;
    if (!AudioSampleProvider::Acquire(providerId, provider))
        return;
    provider->SetScriptingObject(object);
    provider->Release();
}
