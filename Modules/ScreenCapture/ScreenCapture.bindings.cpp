/*
 * Converts the managed file name to a native string that lives through the call, then records the
 * request.
 */
#include "Modules/ScreenCapture/ScreenCapture.bindings.h"

#include "Modules/ScreenCapture/ScreenCapture.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

void ScreenCapture_CaptureScreenshot(ScriptingStringPtr filename, int32_t superSize, int32_t stereoCaptureMode)
{
    ScreenCapture::RequestCapture(ScriptingStringToString(filename).c_str(), superSize, stereoCaptureMode);
}
