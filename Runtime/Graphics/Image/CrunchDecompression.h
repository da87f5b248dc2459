#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Graphics/TextureFormat/FormatTypes.h"
#include "Runtime/Utilities/Seam.h"

// Unpacking crunch-compressed textures: a supercompressed container over DXT
// and ETC blocks, read by a crunch decoder into plain block-compressed mip
// chains.

// What the decoder reports about a container. The caller sets structSize to
// the record's size before asking, as the decoder requires.
struct CrunchTextureInfo
{
    uint32_t structSize = sizeof(CrunchTextureInfo);
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t levels = 0;
    uint32_t faces = 0;
    uint32_t bytesPerBlock = 0;
    uint32_t userData0 = 0; // 1 for data written by the current encoder
    uint32_t userData1 = 0;
    int32_t format = -1; // crunch format: 0 DXT1, 1 DXT3, 2 DXT5, 10 ETC1, 12 ETC2 RGBA8, ...
};

// The crunch decoder, through the four operations its callers need. The
// null default cannot open any data (no crunch decoder ships with the
// engine's dependencies), so every unpack fails with "Failed getting crunch
// texture info." until a real decoder is installed.
class CrunchDecoder
{
public:
    virtual ~CrunchDecoder() = default;
    // A context over the data; null when the data cannot be opened.
    virtual void* Open(const void* /*data*/, uint32_t /*dataSize*/) { return nullptr; }
    virtual bool GetTextureInfo(void* /*context*/, CrunchTextureInfo& /*info*/) { return false; }
    // Unpacks one level of every face: face i into destinations[i], rows of
    // blocks rowPitch bytes apart, at most destinationSize bytes per face.
    virtual bool UnpackLevel(void* /*context*/, void* const* /*destinations*/, uint32_t /*destinationSize*/, uint32_t /*rowPitch*/,
                             uint32_t /*level*/)
    {
        return false;
    }
    // Frees the context; false when the decoder reports a failure.
    virtual bool Close(void* /*context*/) { return false; }
};
// Read on the loading threads too.
VELTO_SEAM_SHARED(CrunchDecoder, GetCrunchDecoder, "VeltoCrunch")

// Bytes of one block of a crunch format: 8 for formats 0, 9, 10 and 11, 16 for
// the others.
uint32_t GetCrunchFormatBytesPerBlock(int32_t crunchFormat);

// Unpacks crunched data into one full mip chain per image, starting at level
// min(firstMip, mipCount - 1) (at least 0). The crunch format decides the
// texture format (0 DXT1, 1 DXT3, 2 DXT5, 10 ETC RGB, 12 ETC2 RGBA8; others
// keep the caller's) and is written back once the container is read;
// dataSize becomes the unpacked size once the output is allocated. Returns a
// buffer of the label (alignment 16) that the caller frees with that label, or
// null after logging why, with everything it allocated freed.
uint8_t* DecompressCrunchTexture(const void* data, size_t& dataSize, TextureFormat& format, int mipCount, int width, int height,
                                 int imageCount, MemLabelId label, int firstMip);
