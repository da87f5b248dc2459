#pragma once

#include <cstdint>

// The largest array, in bytes, that reading a stored mesh (its plain or
// compressed geometry) may allocate. A count that would need more is corrupt
// data: stored counts drive allocations that the bytes read need not back
// (a packed vector of bit size 0 holds any number of items in no bytes).
constexpr uint64_t kMaxStoredMeshArrayBytes = uint64_t{1} << 31;

// Whether count elements of elementSize bytes stay within the bound.
constexpr bool FitsStoredMeshArrayBound(uint64_t count, uint64_t elementSize)
{
    return elementSize == 0 || count <= kMaxStoredMeshArrayBytes / elementSize;
}
