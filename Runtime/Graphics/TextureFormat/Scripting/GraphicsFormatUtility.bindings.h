#pragma once

#include <cstdint>

// The internal calls of VeltoEngine.Experimental.Rendering.GraphicsFormatUtility
// over the format tables, by the managed format numbers.

// The sRGB graphics format when asked for and the format has one, else the
// linear one.
int32_t GraphicsFormatUtility_GetGraphicsFormat_Native_TextureFormat(int32_t format, bool isSRGB);
bool GraphicsFormatUtility_IsSRGBFormat(int32_t format);
// 29 (one past the last) for a format without a render texture format.
int32_t GraphicsFormatUtility_GetRenderTextureFormat(int32_t format);
// Exactly the formats 10 to 12, 24 to 34, 41 to 59, 64 and 65.
bool GraphicsFormatUtility_IsCompressedTextureFormat(int32_t format);
