#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.Microphone on the audio manager's
// recording devices (AudioManager.h); a name no device has, or no manager,
// is no device. Start checks, in this order, the
// device name, the length (1 to 3600 seconds) and the frequency, each failure
// raising System.ArgumentException and starting nothing.

ScriptingObjectRef Microphone_Start(ScriptingStringPtr deviceName, bool loop, int32_t lengthSeconds, int32_t frequency);
int32_t Microphone_GetPosition(ScriptingStringPtr deviceName);
