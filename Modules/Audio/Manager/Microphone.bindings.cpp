#include "Modules/Audio/Manager/Microphone.bindings.h"

#include "Host/ManagedRuntime/Exception.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
constexpr int32_t kLongestCallRecordingSeconds = 3600;

// The manager's index of the recording device of that name; false when there
// is no manager or no such device.
bool FindRecordingDevice(const core::string& name, int32_t* deviceID)
{
    AudioManager* manager = GetAudioManager();
    const int32_t index = manager != nullptr ? manager->GetRecordDeviceIndex(name) : -1;
    if (index == -1)
        return false;
    *deviceID = index;
    return true;
}
} // namespace

ScriptingObjectRef Microphone_Start(ScriptingStringPtr deviceName, bool loop, int32_t lengthSeconds, int32_t frequency)
{
    int32_t deviceID = 0;
    {
        const core::string name = ScriptingStringToString(deviceName);
        if (!FindRecordingDevice(name, &deviceID))
        {
            // The message is made before the name's memory goes.
            ScriptingExceptionRef exception = CreateArgumentException("Couldn't acquire device ID for device name %s", name.c_str());
            RaiseManagedException(exception.Get());
        }
    }
    if (lengthSeconds <= 0)
        RaiseArgumentException("Length of recording must be greater than zero seconds (was: %d seconds)", lengthSeconds);
    if (lengthSeconds > kLongestCallRecordingSeconds)
        RaiseArgumentException("Length of recording must be less than one hour (was: %d seconds)", lengthSeconds);
    if (frequency <= 0)
        RaiseArgumentException("Frequency of recording must be greater than zero (was: %d Hz)", frequency);
    // The device was found, so the manager is there; its clip's instance id,
    // 0 when none started.
    const int32_t clip = GetAudioManager()->StartMicrophone(deviceID, loop, lengthSeconds, frequency);
    return GetOrCreateScriptingWrapper(clip != 0 ? InstanceIDToObjectIfLoaded(clip) : nullptr);
}

int32_t Microphone_GetPosition(ScriptingStringPtr deviceName)
{
    int32_t deviceID = 0;
    if (!FindRecordingDevice(ScriptingStringToString(deviceName), &deviceID))
        return 0;
    return static_cast<int32_t>(GetAudioManager()->GetRecordPosition(deviceID));
}
