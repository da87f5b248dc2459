#include "Host/GIKit/GeoMemory.h"

#include <atomic>

namespace Geo
{
namespace
{
std::atomic<GeoLogHandler> s_LogHandler{nullptr};
} // namespace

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

void SetGeoLogHandler(GeoLogHandler handler)
{
    s_LogHandler.store(handler);
}

void GeoLog(int type, const char* text)
{
    if (GeoLogHandler handler = s_LogHandler.load())
        handler(type, text);
}
} // namespace Geo
