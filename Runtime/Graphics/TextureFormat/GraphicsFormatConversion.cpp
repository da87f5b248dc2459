/*
 * Works out strides and image sizes from the format records and passes the pixel work to two
 * function pointers in a shared services table. A compressed source goes to the decompressor in
 * one call, while an uncompressed one is blitted image by image. The table must be filled before
 * the first conversion that has anything to convert.
 */
#include "Runtime/Graphics/TextureFormat/GraphicsFormatConversion.h"

#include <cstdint>

#include "Runtime/Logging/LogAssert.h"

size_t ComputeGraphicsFormatRowSize(int width, GraphicsFormat format)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    // Stops a negative width before the cast to size_t would make it a huge count, and a zero
    // block width before the division.
    if (width <= 0 || desc.blockWidth == 0)
        return 0;
    return static_cast<size_t>(width) * desc.blockBytes / desc.blockWidth;
}

bool ConvertGraphicsFormatImages(GraphicsFormat sourceFormat, const void* source, GraphicsFormat destinationFormat, void* destination,
                                 size_t destinationRowBytes, int width, int height, int imageCount)
{
    CheckOrReturnValue(source != nullptr && destination != nullptr, false, "ConvertGraphicsFormatImages: no source or destination");
    // Nothing to convert counts as success and is settled before the services are looked up, so it
    // succeeds even with none installed.
    if (width <= 0 || height <= 0 || imageCount <= 0)
        return true;
    const GraphicsFormatImageServices& services = GetGraphicsFormatImageServices();
    const TextureFormat sourceTextureFormat = GetTextureFormatOfGraphicsFormat(sourceFormat);
    const TextureFormat destinationTextureFormat = GetTextureFormatOfGraphicsFormat(destinationFormat);
    if (IsCompressedGraphicsFormat(sourceFormat))
    {
        CheckOrReturnValue(services.decompressImages != nullptr, false,
                           "ConvertGraphicsFormatImages: no block decompressor is installed");
        return services.decompressImages(sourceTextureFormat, destinationTextureFormat, width, height, source, destination);
    }
    CheckOrReturnValue(services.blitImage != nullptr, false, "ConvertGraphicsFormatImages: no image operations are installed");

    const size_t sourceRowBytes = ComputeGraphicsFormatRowSize(width, sourceFormat);
    const uint64_t sourceImageSize = ComputeGraphicsFormatDataSize(width, height, sourceFormat);
    // Includes the row padding: 20-byte rows of a 2-row image step 40 bytes.
    const uint64_t destinationImageSize = static_cast<uint64_t>(destinationRowBytes) * static_cast<uint64_t>(height);
    const uint8_t* from = static_cast<const uint8_t*>(source);
    uint8_t* to = static_cast<uint8_t*>(destination);
    for (int image = 0; image < imageCount; ++image)
    {
        // Stops at the first failure; images already written stay in the destination.
        if (!services.blitImage(sourceTextureFormat, from, sourceRowBytes, destinationTextureFormat, to, destinationRowBytes, width, height))
            return false;
        from += sourceImageSize;
        to += destinationImageSize;
    }
    return true;
}

bool ConvertGraphicsFormatImages(GraphicsFormat sourceFormat, const void* source, GraphicsFormat destinationFormat, void* destination,
                                 int width, int height, int imageCount)
{
    return ConvertGraphicsFormatImages(sourceFormat, source, destinationFormat, destination,
                                       ComputeGraphicsFormatRowSize(width, destinationFormat), width, height, imageCount);
}
