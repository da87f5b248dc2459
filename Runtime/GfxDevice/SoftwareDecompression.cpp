/*
 * Answers from two checks in turn: the format must be one the software decoder handles, and only
 * then are the device's capabilities asked about sampling it.
 */
#include "Runtime/GfxDevice/SoftwareDecompression.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"

bool NeedsSoftwareDecompression(TextureFormat format, int colorSpace)
{
    if (!IsSoftwareDecompressionFormat(format))
        return false;
    const GraphicsFormat graphicsFormat = GetGraphicsFormat(format, colorSpace == 1);
    return !GetGraphicsCaps().IsFormatSupported(graphicsFormat, kUsageSample, kFormatSupportExact);
}
