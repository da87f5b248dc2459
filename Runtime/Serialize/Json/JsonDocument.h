#pragma once

// The JSON library as the engine uses it: its assertions go to the engine's,
// its document memory comes from the engine allocator in 1,024-byte chunks.
// Include this header, never the library's own, so every user agrees on both.

#include <cstddef>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"

#ifndef RAPIDJSON_ASSERT
#define RAPIDJSON_ASSERT(x) DebugAssertMsg(x, "JSON library misuse")
#endif
#include <rapidjson/document.h>

// Base allocator of the document pools.
class JsonEngineAllocator
{
public:
    static const bool kNeedFree = true;
    void* Malloc(size_t size) { return size ? VELTO_MALLOC(kMemTempAlloc, size) : nullptr; }
    void* Realloc(void* original, size_t, size_t newSize)
    {
        if (newSize == 0)
        {
            Free(original);
            return nullptr;
        }
        return VELTO_REALLOC(kMemTempAlloc, original, newSize);
    }
    static void Free(void* ptr)
    {
        if (ptr)
            VELTO_FREE(kMemTempAlloc, ptr);
    }
};

using JsonPoolAllocator = rapidjson::MemoryPoolAllocator<JsonEngineAllocator>;
using JsonValue = rapidjson::GenericValue<rapidjson::UTF8<>, JsonPoolAllocator>;
using JsonDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, JsonPoolAllocator, JsonEngineAllocator>;

enum : size_t
{
    kJsonPoolChunkSize = 1024
};

// What the engine's JSON text accepts: nesting without recursion (text from
// the network may nest deeply), and the literals NaN, Infinity and -Infinity
// its writer gives non-finite floats.
enum : unsigned
{
    kJsonParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNanAndInfFlag
};
