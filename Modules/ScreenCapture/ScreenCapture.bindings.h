#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// "VeltoEngine.ScreenCapture::CaptureScreenshot" (string filename, int
// superSize, int stereoCaptureMode): records the screenshot request (the
// managed two-argument form passes stereo mode 1). A null name reads as
// empty.
void ScreenCapture_CaptureScreenshot(ScriptingStringPtr filename, int32_t superSize, int32_t stereoCaptureMode);
