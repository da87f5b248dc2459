/*
 * Starts microphone recordings and reports their position, resolving the device name to an id on
 * each call. Starting raises an argument exception for bad input and checks device, length and
 * frequency in that order, so the first problem found is the one reported.
 */
#include "Modules/Audio/Public/Microphone.bindings.h"

#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Modules/Audio/Public/AudioCallServices.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
constexpr int32_t kLongestRecordingSeconds = 3600;
} // namespace

ScriptingObjectRef Microphone_Start(ScriptingStringPtr deviceName, bool loop, int32_t lengthSeconds, int32_t frequency)
{
    AudioCallServices& audio = GetAudioCallServices();
    int32_t deviceID = 0;
    {
        const core::string name = ScriptingStringToString(deviceName);
        if (!audio.FindRecordingDevice(name, &deviceID))
        {
            // The message is made before the name's memory goes.
            ScriptingExceptionRef exception = CreateArgumentException("Couldn't acquire device ID for device name %s", name.c_str());
            RaiseManagedException(exception.Get());
        }
    }
    if (lengthSeconds <= 0)
        RaiseArgumentException("Length of recording must be greater than zero seconds (was: %d seconds)", lengthSeconds);
    // Exactly 3600 seconds is still accepted; 3601 raises.
    if (lengthSeconds > kLongestRecordingSeconds)
        RaiseArgumentException("Length of recording must be less than one hour (was: %d seconds)", lengthSeconds);
    if (frequency <= 0)
        RaiseArgumentException("Frequency of recording must be greater than zero (was: %d Hz)", frequency);
    // A clip id of 0 is not looked up; the wrapper call then gets a null object.
    const int32_t clip = audio.StartRecording(deviceID, loop, lengthSeconds, frequency);
    return GetOrCreateScriptingWrapper(clip != 0 ? InstanceIDToObjectIfLoaded(clip) : nullptr);
}

int32_t Microphone_GetPosition(ScriptingStringPtr deviceName)
{
    AudioCallServices& audio = GetAudioCallServices();
    int32_t deviceID = 0;
    // An unknown device gives position 0 here, where Microphone_Start raises, so 0 alone does not
    // tell a missing device from a recording at its start.
    if (!audio.FindRecordingDevice(ScriptingStringToString(deviceName), &deviceID))
        return 0;
    return audio.RecordPosition(deviceID);
}
