/*
 * Forwards pixel block reads, writes and bilinear samples to functions held in the
 * ImagePixelBlockServices table. The init callback registered here fills the table and the cleanup
 * callback empties it, so the four public functions work only between the two. Each of them checks
 * its own table entry first and reports an error when it is null.
 */
#include "Runtime/Graphics/Image/ImagePixelBlocks.h"

#include "Runtime/Graphics/Image/TexturePixelAccess.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/InitCleanup.h"

namespace
{
// The texture pixel access is registered from here, the unit every caller of
// the services links, so that the initialise pass always installs it.
void InstallTexturePixelAccessCallback(void*)
{
    InstallTexturePixelAccess();
}

void UninstallTexturePixelAccessCallback(void*)
{
    // Assigning a fresh table sets every entry to null, so calls after cleanup take the error path
    // instead of reaching a stale function.
    GetImagePixelBlockServices() = ImagePixelBlockServices();
}
} // namespace

REGISTER_INIT_CLEANUP(InstallTexturePixelAccessCallback, UninstallTexturePixelAccessCallback, 0);

bool SetImagePixelBlock(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                        int colorCount, const ColorRGBAf* colors)
{
    const ImagePixelBlockServices& services = GetImagePixelBlockServices();
    // On failure the pixel data is left as it was. Only the table entry is checked here; the
    // rectangle, format and colour count go to the writer unexamined.
    CheckOrReturnValue(services.setPixelBlock != nullptr, false, "SetImagePixelBlock: no pixel block writer is installed");
    return services.setPixelBlock(data, width, height, format, x, y, blockWidth, blockHeight, colorCount, colors);
}

bool GetImagePixelBlock(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                        ColorRGBAf* colors)
{
    const ImagePixelBlockServices& services = GetImagePixelBlockServices();
    // When this fails, `colors` is not written, so callers must look at the result before using
    // it.
    CheckOrReturnValue(services.getPixelBlock != nullptr, false, "GetImagePixelBlock: no pixel block reader is installed");
    return services.getPixelBlock(data, width, height, format, x, y, blockWidth, blockHeight, colors);
}

bool GetImagePixelBlock32(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                          ColorRGBA32* colors)
{
    const ImagePixelBlockServices& services = GetImagePixelBlockServices();
    CheckOrReturnValue(services.getPixelBlock32 != nullptr, false, "GetImagePixelBlock32: no pixel block reader is installed");
    return services.getPixelBlock32(data, width, height, format, x, y, blockWidth, blockHeight, colors);
}

ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format, int wrapU, int wrapV, float u, float v)
{
    const ImagePixelBlockServices& services = GetImagePixelBlockServices();
    // There is no separate failure flag: opaque white stands in for the sample, and the logged
    // error is what tells it from a real white one.
    CheckOrReturnValue(services.getPixelBilinear != nullptr, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f),
                       "GetImagePixelBilinear: no pixel sampler is installed");
    return services.getPixelBilinear(data, width, height, format, wrapU, wrapV, u, v);
}
