/*
 * Answers managed queries about the audio output and its plug-ins from the audio call services.
 * Sample rate and buffer size need an audio system; without one the call returns without raising,
 * and logs an error just when audio is disabled. Plug-in names are returned as new managed
 * strings, the active listener as its managed wrapper.
 */
#include "Modules/Audio/Public/AudioSettings.bindings.h"

#include "Modules/Audio/Public/AudioCallServices.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// The audio kit's results above this have no text of their own.
constexpr int kLastAudioKitResult = 95;
} // namespace

int32_t AudioSettings_get_speakerMode()
{
    return GetAudioCallServices().SpeakerMode();
}

int32_t AudioSettings_get_outputSampleRate()
{
    AudioCallServices& audio = GetAudioCallServices();
    if (audio.HasAudioSystem())
        return audio.OutputSampleRate();
    if (audio.IsAudioDisabled())
        ErrorString(
            "Audio system is disabled, so AudioSettings.outputSampleRate cannot be queried. Please check the audio project settings.");
    return 0;
}

// Without an audio system neither output is written, so the caller's values stay as they were.
void AudioSettings_GetDSPBufferSize(int32_t* bufferLength, int32_t* numBuffers)
{
    AudioCallServices& audio = GetAudioCallServices();
    if (!audio.HasAudioSystem())
    {
        if (audio.IsAudioDisabled())
            ErrorString(
                "Audio system is disabled, so AudioSettings.GetDSPBufferSize cannot be called. Please check the audio project settings.");
        return;
    }
    const int result = audio.GetDSPBufferSize(reinterpret_cast<uint32_t*>(bufferLength), numBuffers);
    if (result != 0)
    {
        // ErrorText is asked only for results up to 95; a result of 96 gets the fixed text, and so
        // does a null answer.
        const char* text = result > kLastAudioKitResult ? "Unknown error." : audio.ErrorText(result);
        ErrorString(Format("%s(%d) : Error executing %s (%s)", "./artifacts/iOS/modules/Audio/AudioBindings.gen", 150,
                           "system->getDSPBufferSize((unsigned int*)bufferLength, numBuffers)", text != nullptr ? text : "Unknown error.")
                        .c_str());
    }
}

ScriptingStringRef AudioSettings_GetSpatializerPluginName()
{
    // The local string keeps the characters alive while the managed string is built from them.
    const core::string name = GetAudioCallServices().SpatializerPluginName();
    return NewScriptingStringFromUTF8Length(name.c_str(), name.size());
}

ScriptingStringRef AudioSettings_GetAmbisonicDecoderPluginName()
{
    const core::string name = GetAudioCallServices().AmbisonicDecoderPluginName();
    return NewScriptingStringFromUTF8Length(name.c_str(), name.size());
}

ScriptingObjectRef AudioExtensionManager_GetAudioListener()
{
    return GetOrCreateScriptingWrapper(GetAudioCallServices().ActiveListener());
}
