#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The texture-copy internal calls of VeltoEngine.Graphics:
// Graphics.CopyTexture's four forms (whole texture; one element with its
// mips; one element and mip; a region of one into a position of another) and
// Graphics.ConvertTexture over the texture copies (CopyTexture.h): a shell
// without its texture goes on as null, so the copies log their own refusals,
// and a refusal changes nothing. Without a graphics device nothing happens
// and the conversion answers false. Main thread only.

void Graphics_Internal_CopyTexture(ScriptingObjectPtr src, ScriptingObjectPtr dst);
void Graphics_Internal_CopyTextureAllMips(ScriptingObjectPtr src, int32_t srcElement, ScriptingObjectPtr dst, int32_t dstElement);
void Graphics_Internal_CopyTextureElement(ScriptingObjectPtr src, int32_t srcElement, int32_t srcMip, ScriptingObjectPtr dst,
                                          int32_t dstElement, int32_t dstMip);
void Graphics_Internal_CopyTextureRegion(ScriptingObjectPtr src, int32_t srcElement, int32_t srcMip, int32_t srcX, int32_t srcY,
                                         int32_t srcWidth, int32_t srcHeight, ScriptingObjectPtr dst, int32_t dstElement, int32_t dstMip,
                                         int32_t dstX, int32_t dstY);
bool Graphics_Internal_ConvertTexture(ScriptingObjectPtr src, int32_t srcElement, ScriptingObjectPtr dst, int32_t dstElement);
