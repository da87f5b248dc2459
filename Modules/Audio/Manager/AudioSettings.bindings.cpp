/*
 * Answers the managed audio settings calls by asking the audio manager, and through it the kit
 * system, for their current values. Queries about the running kit go through ManagerSystem and,
 * when it gives null, log an error only if the settings switched audio off. The others need just
 * the manager and fall back to 0, an empty name or a null object. Nothing is cached here, so each
 * call sees the manager's state at that moment.
 */
#include "Modules/Audio/Manager/AudioSettings.bindings.h"

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Manager/AudioKitCheck.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Sources/AudioListener.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// The audio kit's results above this have no text of their own.
constexpr int kLastAudioKitResult = 95;
// The kind flags the managed ambisonic decoder query asks the manager for.
constexpr uint32_t kAmbisonicDecoderKindFlags = 4;

// The manager's kit system; null without a manager or while audio is off.
audiokit::System* ManagerSystem()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}

bool AudioDisabledInSettings()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr && manager->IsAudioDisabled();
}
} // namespace

int32_t AudioSettings_get_speakerMode()
{
    // This reads a stored setting rather than the kit, so it still answers while audio is off.
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetSpeakerModeSetting() : 0;
}

int32_t AudioSettings_get_outputSampleRate()
{
    // A non-null system implies a manager, which is why the next line uses the manager without a
    // check.
    if (ManagerSystem() != nullptr)
        return GetAudioManager()->GetOutputSampleRate();
    if (AudioDisabledInSettings())
        ErrorString(
            "Audio system is disabled, so AudioSettings.outputSampleRate cannot be queried. Please check the audio project settings.");
    return 0;
}

// When there is no kit system, both outputs are left as the caller had them.
void AudioSettings_GetDSPBufferSize(int32_t* bufferLength, int32_t* numBuffers)
{
    audiokit::System* system = ManagerSystem();
    if (system == nullptr)
    {
        if (AudioDisabledInSettings())
            ErrorString(
                "Audio system is disabled, so AudioSettings.GetDSPBufferSize cannot be called. Please check the audio project settings.");
        return;
    }
    const int result = system->GetDSPBufferSize(reinterpret_cast<uint32_t*>(bufferLength), numBuffers);
    if (result != 0)
    {
        // Results above the last known one never reach the text lookup: 96 gives "Unknown error."
        // directly. A null text from the lookup falls back to the same words below.
        const char* text = result > kLastAudioKitResult ? "Unknown error." : KitErrorText(result);
        ErrorString(Format("%s(%d) : Error executing %s (%s)", "./artifacts/iOS/modules/Audio/AudioBindings.gen", 150,
                           "system->getDSPBufferSize((unsigned int*)bufferLength, numBuffers)", text != nullptr ? text : "Unknown error.")
                        .c_str());
    }
}

ScriptingStringRef AudioSettings_GetSpatializerPluginName()
{
    AudioManager* manager = GetAudioManager();
    const core::string name = manager != nullptr ? manager->GetSpatializerName() : core::string();
    return NewScriptingStringFromUTF8Length(name.c_str(), name.size());
}

ScriptingStringRef AudioSettings_GetAmbisonicDecoderPluginName()
{
    AudioManager* manager = GetAudioManager();
    // The local copy keeps the bytes alive until the managed string has been built from them.
    const core::string name = manager != nullptr ? manager->GetAmbisonicDecoderName(kAmbisonicDecoderKindFlags) : core::string();
    return NewScriptingStringFromUTF8Length(name.c_str(), name.size());
}

ScriptingObjectRef AudioExtensionManager_GetAudioListener()
{
    AudioManager* manager = GetAudioManager();
    // The cast gives null both for no active listener and for an active one of another type.
    return GetOrCreateScriptingWrapper(manager != nullptr ? dynamic_cast<AudioListener*>(manager->GetActiveListener()) : nullptr);
}
