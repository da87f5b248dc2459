/*
 * Turns a byte count into short text, choosing the unit by range.
 */
#include "Runtime/Allocator/ByteSizeText.h"

#include <cstdio>

ByteSizeText FormatByteSizeText(int64_t count)
{
    ByteSizeText result;
    // Each unit takes over at half its size, not at a whole one: 512 gives "0.5 KB", 524288 "0.5
    // MB" and 536870912 "0.50 GB".
    if (count < 0)
        snprintf(result.text, sizeof(result.text), "Unknown");
    else if (count <= 511)
        snprintf(result.text, sizeof(result.text), "%lld B", static_cast<long long>(count));
    else if (count <= 524287)
        snprintf(result.text, sizeof(result.text), "%01.1f KB", static_cast<double>(count) / 1024.0);
    else if (count <= 536870911)
        snprintf(result.text, sizeof(result.text), "%01.1f MB", static_cast<double>(count) / 1048576.0);
    else
        snprintf(result.text, sizeof(result.text), "%01.2f GB", static_cast<double>(count) / 1073741824.0);
    return result;
}
