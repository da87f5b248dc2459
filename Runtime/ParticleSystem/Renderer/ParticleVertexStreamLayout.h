#pragma once

#include <cstdint>

#include "Runtime/ParticleSystem/Geometry/ParticleQuadWriters.h"

// What a renderer's stream list means for its vertices: the active list,
// each vertex channel's format, the stride, and the instance record of
// procedurally instanced mesh particles.

// Position, normal, tangent, colour, texture coordinates 0 to 7 and the two
// blend channels, in the engine's channel order.
constexpr int kParticleVertexChannelCount = 14;
constexpr int kParticleVertexChannelTexCoord0 = 4;
// Up to 45 ids, the end id, the rest zero.
constexpr int kParticleActiveStreamBytes = kParticleVertexStreamCount + 1;
// Seed of the layout hash over the active list.
constexpr uint32_t kParticleStreamLayoutHashSeed = 0x8F37154Bu;

// Channel formats: dimension in the high byte, format in the low one.
constexpr uint16_t kParticleChannelFloat2 = 0x200;
constexpr uint16_t kParticleChannelFloat3 = 0x300;
constexpr uint16_t kParticleChannelFloat4 = 0x400;
constexpr uint16_t kParticleChannelUNorm8x4 = 0x402;

struct ParticleVertexStreamLayout
{
    uint8_t activeStreams[kParticleActiveStreamBytes] = {};
    uint16_t formats[kParticleVertexChannelCount] = {};
    uint16_t channelMask = 0;
    uint16_t stride = 0;
    // Bytes of the streams that go to texture coordinates.
    uint16_t extraStreamBytes = 0;
    // UV0 to UV3 entries met (the mesh's UV sets when instanced).
    uint16_t uvCount = 0;
    bool noiseSum = false;
    bool noiseImpulse = false;
    // Over the active list; 0 means not built.
    uint32_t hash = 0;
};

// What the built-in list of a mesh renderer depends on: mesh 0's channels.
struct ParticleLayoutMeshChannels
{
    bool present = false;
    bool normals = false;
    bool tangents = false;
    // The highest of texture coordinates 0 to 3 present, plus one.
    int uvSets = 0;
};

// Fills the active list: a copy of the custom list up to its end id (led by
// `Position` when the list lacks it, which then keeps at most 44 of its ids), or the
// built-in one (quads: position, normal, colour, UV0; instanced meshes:
// position, colour, sheet frame; other meshes: position, the mesh's normal
// and tangent, colour and its UV sets; no mesh: empty). Returns the stride
// the list starts from (8 for a non-instanced mesh of two or more UV sets,
// which covers its four-float second texture coordinate) and sets the UV
// count of an instanced mesh.
uint16_t BuildParticleActiveStreams(const uint8_t* customStreams, bool meshMode, bool instancing, const ParticleLayoutMeshChannels& mesh,
                                    ParticleVertexStreamLayout& layout);

// Walks the active list into channel formats, mask, stride and noise flags,
// from `baseStride`, and hashes the list. Built-in lists give each stream a
// texture coordinate of its own; custom ones pack the streams into
// four-float coordinates in list order. Ids above the end id are logged and
// skipped; instancing skips every stream but position, normal, tangent,
// colour and the UV sets (the noise flags still count). Runs after
// BuildParticleActiveStreams, adding the UV entries to its UV count.
void ComputeParticleVertexChannels(bool customStreams, bool instancing, uint16_t baseStride, ParticleVertexStreamLayout& layout);

// The instance record of one mesh particle: 48 bytes of transform for
// position, 4 of colour, and a custom block of the other streams' floats.
struct ParticleInstanceRecordSize
{
    uint32_t stride = 0;
    uint32_t customBytes = 0;
};
ParticleInstanceRecordSize ComputeParticleInstanceRecordSize(const uint8_t* activeStreams);

// Elements of a new instance buffer for `particles` (the count rounded to
// 32) and whether a buffer of `elements` at `stride` must be made again.
uint32_t ParticleInstanceBufferElements(uint32_t particles);
bool ParticleInstanceBufferNeedsRecreate(bool exists, uint32_t elements, uint32_t stride, uint32_t particles, uint32_t recordStride);
