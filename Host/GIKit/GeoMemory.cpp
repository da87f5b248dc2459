/*
 * Forwards the kit's allocations, frees and log texts to whatever is installed at the moment of
 * the call, so a block has to be freed while the allocator that gave it is still installed.
 */
#include "Host/GIKit/GeoMemory.h"

namespace Geo
{
void* GeoAlignedAlloc(size_t size, size_t alignment, const char* file, int line, const char* text)
{
    if (size == 0)
        return nullptr;
    return GetGeoAllocator().AlignedAllocate(size, alignment, file, line, text);
}

void GeoAlignedFree(void* memory, const char* file, int line, const char* text)
{
    if (memory != nullptr)
        GetGeoAllocator().AlignedFree(memory, file, line, text);
}

void GeoLog(int type, const char* text)
{
    if (GeoLogHandler handler = GetGeoLogServices().handler)
        handler(type, text);
}
} // namespace Geo
