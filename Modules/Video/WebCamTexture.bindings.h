#pragma once

#include <cstdint>
#include <vector>

#include "Modules/Video/WebCamTexture.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.WebCamTexture over the native webcam
// texture and its camera list. A null receiver (the texture argument of the
// INTERNAL_CALL_ calls too) raises an empty System.NullReferenceException; a
// receiver that is not a webcam texture answers 0 and false.

void WebCamTexture_Internal_CreateWebCamTexture(ScriptingObjectPtr self, ScriptingStringPtr deviceName, int32_t width, int32_t height,
                                                int32_t fps);
void WebCamTexture_INTERNAL_CALL_Play(ScriptingObjectPtr self);
void WebCamTexture_INTERNAL_CALL_Stop(ScriptingObjectPtr self);
bool WebCamTexture_get_isPlaying(ScriptingObjectPtr self);
float WebCamTexture_get_requestedFPS(ScriptingObjectPtr self);
// An array of the audio record's WebCamDevice (null while that class is
// absent): the capture layer's cameras, then each registered virtual device
// whose name is not listed yet (no second name, kind 1, no resolutions).
ScriptingArrayRef WebCamTexture_get_devices();
ScriptingArrayRef WebCamTexture_GetPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colors);
int32_t WebCamTexture_get_videoRotationAngle(ScriptingObjectPtr self);
bool WebCamTexture_get_videoVerticallyMirrored(ScriptingObjectPtr self);
bool WebCamTexture_get_didUpdateThisFrame(ScriptingObjectPtr self);

// Converts the texture's current frame into RGBA 8-bit pixels, rows of
// width; nothing when the frame is not of that size.
void ReadWebCamPixelsRGBA32(WebCamTexture& texture, uint8_t* destination, int32_t width, int32_t height);
