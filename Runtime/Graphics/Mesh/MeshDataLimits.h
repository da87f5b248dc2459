#pragma once

#include <cstdint>

// The largest array, in bytes, that a reader of stored mesh data allocates
// (the compressed-mesh decoder and the mesh reader). Stored counts that would
// need more are corrupt data.
constexpr uint64_t kMaxMeshDataArrayBytes = uint64_t{1} << 31;

inline bool FitsMeshDataArrayBound(uint64_t count, uint64_t elementSize)
{
    return elementSize == 0 || count <= kMaxMeshDataArrayBytes / elementSize;
}
