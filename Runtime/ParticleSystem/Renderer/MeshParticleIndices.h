#pragma once

#include <cstddef>
#include <cstdint>

// A mesh particle's indices in the job's index buffer: the mesh's indices
// with the copy's base vertex added, narrowed to 16 bits for a 16-bit
// output. Each returns the destination moved on by the index count.
uint32_t* CopyMeshIndices32To32(uint32_t* destination, const uint32_t* source, size_t count, uint32_t baseVertex);
uint16_t* CopyMeshIndices32To16(uint16_t* destination, const uint32_t* source, size_t count, uint32_t baseVertex);
uint32_t* CopyMeshIndices16To32(uint32_t* destination, const uint16_t* source, size_t count, uint32_t baseVertex);
uint16_t* CopyMeshIndices16To16(uint16_t* destination, const uint16_t* source, size_t count, uint32_t baseVertex);
