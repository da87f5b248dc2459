#pragma once

#include <cstdint>

#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.RenderTexture. Instance calls are strict
// (a null receiver or a destroyed texture raises System.NullReferenceException
// before any effect); SetActive and ReleaseTemporary take a missing texture
// as none. The descriptor crosses as the render texture's own 44-byte record.

int32_t RenderTexture_get_width(ScriptingObjectPtr self);
int32_t RenderTexture_get_height(ScriptingObjectPtr self);
void RenderTexture_set_width(ScriptingObjectPtr self, int32_t width);
void RenderTexture_set_height(ScriptingObjectPtr self, int32_t height);
void RenderTexture_set_format(ScriptingObjectPtr self, int32_t format);
// Bits of 0 or less: no depth; 1 to 16: 16-bit; above: 24-bit.
void RenderTexture_set_depth(ScriptingObjectPtr self, int32_t bits);
void RenderTexture_SetSRGBReadWrite(ScriptingObjectPtr self, bool sRGB);
// Null for the back buffer.
ScriptingObjectRef RenderTexture_GetActive();
void RenderTexture_SetActive(ScriptingObjectPtr texture);
// A new render texture, flagged as made from script, bound to the managed one.
void RenderTexture_Internal_Create(ScriptingObjectPtr managedTexture);
void RenderTexture_SetRenderTextureDescriptor_Injected(ScriptingObjectPtr self, const RenderTextureDesc* desc);
void RenderTexture_GetDescriptor_Injected(ScriptingObjectPtr self, RenderTextureDesc* result);
ScriptingObjectRef RenderTexture_GetTemporary_Internal_Injected(const RenderTextureDesc* desc);
void RenderTexture_ReleaseTemporary(ScriptingObjectPtr texture);
