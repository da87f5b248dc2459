#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

// The draw ranges of a batch of particle render nodes.

// Quads per range: the shared quad index list keeps 16-bit indices valid
// for this many.
constexpr uint32_t kParticleQuadsPerRange = 16384;

// One copy's quads in ranges of at most 16,384 particles, each from the
// same first index of the shared list and its own base vertex; the vertex
// byte offset advances past each range.
void AddParticleQuadRanges(dynamic_array<DrawBuffersRange>& ranges, int32_t firstIndexByte, uint32_t particleCount,
                           uint64_t& vertexByteOffset, uint32_t stride);
// One copy's trail strip: its vertices from the first whole vertex at the
// byte offset.
void AddParticleTrailRange(dynamic_array<DrawBuffersRange>& ranges, uint64_t trailByteOffset, uint32_t trailVertexCount, uint32_t stride);
// The trail vertex stride: 52 bytes with lighting data, else 24.
uint32_t ParticleTrailStride(bool lightingData);
