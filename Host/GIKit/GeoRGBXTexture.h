#pragma once

#include <cstdint>

#include "Host/GIKit/GeoStream.h"

namespace Geo
{
// The kit's 8-bit RGBX texture. Stand-in file form: width and height
// (int32 each), then width x height texels of 4 bytes.
class GeoRGBXTexture
{
public:
    static GeoRGBXTexture* Create();
    // Reads the texture; false on a short or oversized file. The argument is
    // the kit's section selector (-1 all).
    bool ReadFromStream(IGeoInputStream& stream, int32_t sections);
    // Frees the texels and the texture.
    virtual void Release();

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    const uint8_t* GetTexels() const { return m_Texels; }

protected:
    virtual ~GeoRGBXTexture() = default;

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint8_t* m_Texels = nullptr;
};
} // namespace Geo
