/*
 * Casts the plain integers of the managed side to the format enums and forwards them to the format
 * tables, keeping no state of its own.
 */
#include "Runtime/Graphics/TextureFormat/Scripting/GraphicsFormatUtility.bindings.h"

#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"

int32_t GraphicsFormatUtility_GetGraphicsFormat_Native_TextureFormat(int32_t format, bool isSRGB)
{
    return GetGraphicsFormat(static_cast<TextureFormat>(format), isSRGB);
}

bool GraphicsFormatUtility_IsSRGBFormat(int32_t format)
{
    // A number outside the table logs an error and is answered from the kFormatNone record.
    return IsSRGBGraphicsFormat(static_cast<GraphicsFormat>(format));
}

int32_t GraphicsFormatUtility_GetRenderTextureFormat(int32_t format)
{
    return GetRenderTextureFormatOfGraphicsFormat(static_cast<GraphicsFormat>(format));
}

bool GraphicsFormatUtility_IsCompressedTextureFormat(int32_t format)
{
    return IsCompressedTextureFormat(static_cast<TextureFormat>(format));
}
