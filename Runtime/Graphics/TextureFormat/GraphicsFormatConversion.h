#pragma once

#include <cstddef>

#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Utilities/Seam.h"

// Converting images between two graphics formats. The pixel work is done by
// the image operations (blits between texture formats) and the block
// decompressor, which the image module installs here at start-up; until it
// does, both are null and a conversion fails with an error. Tests install
// their own and restore the table afterwards.
struct GraphicsFormatImageServices
{
    // Copies one width x height image from source to destination, converting
    // between the two texture formats; false when it cannot.
    bool (*blitImage)(TextureFormat sourceFormat, const void* source, size_t sourceRowBytes, TextureFormat destinationFormat,
                      void* destination, size_t destinationRowBytes, int width, int height) = nullptr;
    // Decompresses block-compressed pixels of the source texture format into
    // the destination texture format; false when it cannot.
    bool (*decompressImages)(TextureFormat sourceFormat, TextureFormat destinationFormat, int width, int height, const void* source,
                             void* destination) = nullptr;
};

VELTO_SEAM(GraphicsFormatImageServices, GetGraphicsFormatImageServices, "")

// Converts imageCount images of width x height from the source format into the
// destination, whose rows are destinationRowBytes apart. A compressed source is
// handed to the block decompressor whole; otherwise each image is blitted in
// turn, the source advancing by its image size and the destination by
// destinationRowBytes x height. False when the work could not be done.
bool ConvertGraphicsFormatImages(GraphicsFormat sourceFormat, const void* source, GraphicsFormat destinationFormat, void* destination,
                                 size_t destinationRowBytes, int width, int height, int imageCount);
// The same with tightly packed destination rows.
bool ConvertGraphicsFormatImages(GraphicsFormat sourceFormat, const void* source, GraphicsFormat destinationFormat, void* destination,
                                 int width, int height, int imageCount);

// Bytes of one row of width texels of an uncompressed format (width x block
// bytes / block width); 0 for a width of 0 or less or a format without blocks.
size_t ComputeGraphicsFormatRowSize(int width, GraphicsFormat format);
