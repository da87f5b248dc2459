/*
 * Zeroes whole core objects, so their counts and lengths start at 0 and pointers at null.
 */
#include "Host/GIKit/GIDataObjects.h"

#include <cstring>

namespace Enlighten
{
void InitRadSystemCore(RadSystemCore& core)
{
    std::memset(static_cast<void*>(&core), 0, sizeof(core));
}

void InitRadProbeSetCore(RadProbeSetCore& core)
{
    std::memset(static_cast<void*>(&core), 0, sizeof(core));
}
} // namespace Enlighten
