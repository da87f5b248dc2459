#pragma once

#include <cstddef>

#include "Runtime/Utilities/Seam.h"

namespace Geo
{
// The allocator the engine installs in the kit at start and removes at
// shut-down (Seam<GeoAllocator>::Install; null removes it). Allocations are
// tagged with a file, a line and a text. The null default has no memory to
// give.
class GeoAllocator
{
public:
    virtual ~GeoAllocator() = default;
    virtual void* AlignedAllocate(size_t /*size*/, size_t /*alignment*/, const char* /*file*/, int /*line*/, const char* /*text*/)
    {
        return nullptr;
    }
    virtual void AlignedFree(void* /*memory*/, const char* /*file*/, int /*line*/, const char* /*text*/) {}
};
} // namespace Geo

namespace Geo
{
// Read on the kit's worker threads too.
VELTO_SEAM_SHARED(GeoAllocator, GetGeoAllocator, "")

// Memory from the installed allocator; null without one, for size 0, or
// when it has none to give. Alignment is a power of two.
void* GeoAlignedAlloc(size_t size, size_t alignment, const char* file, int line, const char* text);
// Back to the installed allocator; null is ignored.
void GeoAlignedFree(void* memory, const char* file, int line, const char* text);

// The kit's log: a message type and a text, forwarded to the handler the
// engine installs (Seam<GeoLogServices>::Install; dropped without one). The
// data readers report with type 16.
constexpr int kGeoLogError = 16;
using GeoLogHandler = void (*)(int type, const char* text);
struct GeoLogServices
{
    GeoLogHandler handler = nullptr;
};
// Read on the kit's worker threads too.
VELTO_SEAM_SHARED(GeoLogServices, GetGeoLogServices, "")
void GeoLog(int type, const char* text);
} // namespace Geo

#define GEO_ALIGNED_MALLOC(size, alignment, text) ::Geo::GeoAlignedAlloc((size), (alignment), __FILE__, __LINE__, (text))
#define GEO_ALIGNED_FREE(memory, text) ::Geo::GeoAlignedFree((memory), __FILE__, __LINE__, (text))
