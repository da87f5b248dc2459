/*
 * Takes a counted reference to the provider just long enough to hand it the object; an unknown id
 * ends the call.
 */
#include "Modules/Audio/Providers/AudioSampleProvider.bindings.h"

#include "Modules/Audio/Providers/AudioSampleProvider.h"

void AudioSampleProvider_InternalSetScriptingPtr(uint32_t providerId, ScriptingObjectPtr object)
{
    AudioSampleProvider* provider = nullptr;
    if (!AudioSampleProvider::Acquire(providerId, provider))
        return;
    provider->SetScriptingObject(object);
    provider->Release();
}
