#include "Host/GIKit/GeoMemory.h"

#include <atomic>

namespace Geo
{
namespace
{
std::atomic<GeoAllocator*> s_Allocator{nullptr};
std::atomic<GeoLogHandler> s_LogHandler{nullptr};
} // namespace

void SetGeoAllocator(GeoAllocator* allocator)
{
    s_Allocator.store(allocator);
}

GeoAllocator* GetGeoAllocator()
{
    return s_Allocator.load();
}

void* GeoAlignedAlloc(size_t size, size_t alignment, const char* file, int line, const char* text)
{
    GeoAllocator* allocator = s_Allocator.load();
    if (allocator == nullptr || size == 0)
        return nullptr;
    return allocator->AlignedAllocate(size, alignment, file, line, text);
}

void GeoAlignedFree(void* memory, const char* file, int line, const char* text)
{
    GeoAllocator* allocator = s_Allocator.load();
    if (memory != nullptr && allocator != nullptr)
        allocator->AlignedFree(memory, file, line, text);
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
