/*
 * Builds a texture in kit memory, fills it from a stream and gives the memory back. Object and
 * texels are separate blocks, so the destructor is run by hand between the two frees.
 */
#include "Host/GIKit/GeoRGBXTexture.h"

#include <new>

#include "Host/GIKit/GeoMemory.h"

namespace Geo
{
GeoRGBXTexture* GeoRGBXTexture::Create()
{
    void* memory = GEO_ALIGNED_MALLOC(sizeof(GeoRGBXTexture), alignof(GeoRGBXTexture), "GeoRGBXTexture");
    return memory != nullptr ? new (memory) GeoRGBXTexture() : nullptr;
}

bool GeoRGBXTexture::ReadFromStream(IGeoInputStream& stream, int32_t)
{
    int32_t width = 0, height = 0;
    if (stream.Read(&width, 4, 1) != 1 || stream.Read(&height, 4, 1) != 1 || width < 0 || height < 0)
        return false;
    // Two non-negative int32 values times 4 stay below 2^64, so the product cannot wrap before the
    // comparison.
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    if (bytes > stream.GetRemaining())
        return false;
    // A bad header leaves the old texels in place; a failure after this point leaves the size at 0
    // x 0.
    GEO_ALIGNED_FREE(m_Texels, "GeoRGBXTexture");
    m_Texels = nullptr;
    m_Width = m_Height = 0;
    if (bytes == 0)
        return true;
    m_Texels = static_cast<uint8_t*>(GEO_ALIGNED_MALLOC(bytes, 16, "GeoRGBXTexture"));
    if (m_Texels == nullptr || stream.Read(m_Texels, 1, bytes) != bytes)
        return false;
    m_Width = width;
    m_Height = height;
    return true;
}

void GeoRGBXTexture::Release()
{
    GEO_ALIGNED_FREE(m_Texels, "GeoRGBXTexture");
    this->~GeoRGBXTexture();
    GEO_ALIGNED_FREE(this, "GeoRGBXTexture");
}
} // namespace Geo
