#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Geometry/ParticleSystemGeometryJob.h"

struct SpriteFrameData;

// The quad writers' parts: the vertex streams, the per-quad corner
// attributes and the vertex emission. Four particles at a time, one lane per
// particle.

// Vertex stream ids of the renderer's custom stream list.
enum ParticleSystemVertexStream : uint8_t
{
    kParticleStreamPosition = 0,
    kParticleStreamNormal = 1,
    kParticleStreamTangent = 2,
    kParticleStreamColor = 3,
    kParticleStreamTexCoord0 = 4,
    kParticleStreamTexCoord1 = 5,
    kParticleStreamTexCoord2 = 6,
    kParticleStreamTexCoord3 = 7,
    kParticleStreamSheetBlend = 8,
    kParticleStreamSheetFrame = 9,
    kParticleStreamCenter = 10,
    kParticleStreamCornerIndex = 11,
    kParticleStreamSize1 = 12,
    kParticleStreamSize2 = 13,
    kParticleStreamSize3 = 14,
    kParticleStreamRotation1 = 15,
    kParticleStreamRotation3 = 16,
    kParticleStreamAngularVelocity1 = 17,
    kParticleStreamAngularVelocity3 = 18,
    kParticleStreamVelocity = 19,
    kParticleStreamSpeed = 20,
    kParticleStreamNormalizedAge = 21,
    kParticleStreamInverseStartLifetime = 22,
    kParticleStreamSeedRandom1 = 23,
    kParticleStreamSeedRandom4 = 26,
    kParticleStreamAgeRandom1 = 27,
    kParticleStreamAgeRandom4 = 30,
    kParticleStreamCustomA1 = 31,
    kParticleStreamCustomA4 = 34,
    kParticleStreamCustomB1 = 35,
    kParticleStreamCustomB4 = 38,
    kParticleStreamAccumulatedNoise1 = 39,
    kParticleStreamAccumulatedNoise3 = 41,
    kParticleStreamCurrentNoise1 = 42,
    kParticleStreamCurrentNoise3 = 44,
    kParticleStreamListEnd = 45,
};
constexpr int kParticleVertexStreamCount = 45;

// The text logged for a stream id above the list's end.
extern const char kUnexpectedParticleVertexStreamMessage[];

// The bytes a stream takes in a particle's custom stream record (0 for the
// ones written straight into the vertex and for unknown ids).
uint32_t GetParticleStreamRecordBytes(int id);
// The record bytes of a whole list (up to 45 entries or the end id).
uint32_t SumParticleStreamRecordBytes(const uint8_t* streams);

// A uniform value in [0, 1] of the streams' and the flip's hash of x.
float ParticleStreamRandom(uint32_t x);

// Lays out the per-particle part of a custom-stream vertex: the destination
// table (45 entries, null unless listed; ids 0 to 3 only marked) and, for
// every particle, the record streams that do not depend on the corner.
void PrepareCustomVertexStreams(const uint8_t* streams, uint8_t* recordBase, uint32_t stride, bool threeAngles,
                                const ParticleSystemRenderData& renderData, const ParticleSystemParticles& particles,
                                const ParticleRenderArrays& arrays, uint8_t* table[kParticleVertexStreamCount], bool perVertexUV);
// The same for any writer: the sheet's frame count and each particle's sheet
// position (null without the sheet) in place of the render data and arrays.
// The mesh writers pass their instancing flag as `perVertexUV`: instanced
// records carry no UV sets.
void FillParticleStreamRecords(const uint8_t* streams, uint8_t* recordBase, uint32_t stride, bool threeAngles, float frameCount,
                               const float* sheetPositions, const ParticleSystemParticles& particles,
                               uint8_t* table[kParticleVertexStreamCount], bool perVertexUV);

// Four quads' corners, by corner then lane, and what the corner attributes
// and the emission use of them.
struct ParticleQuadBatch
{
    // The particle of each lane (sort order or storage order).
    uint32_t particle[4];
    Vector3f centre[4];
    // Simulation-space velocity (with animated velocity and speed modifier).
    Vector3f velocity[4];
    Vector3f corners[4][4];
    Vector3f offsetA[4];
    Vector3f offsetB[4];
    Vector3f tangent[4];
    float tangentSign[4];
    // Slot j of lane i reads the UVs of corner cornerIndex[j][i].
    int32_t cornerIndex[4][4];
    // UVs by corner, lane and component: the first and the second set.
    float uv0[4][4][2];
    float uv1[4][4][2];
};

// Unit UVs (A (0, 1), B (1, 1), C (1, 0), D (0, 0)) in both sets and the
// identity corner table.
void ResetQuadCornerAttributes(ParticleQuadBatch& batch);

// Mirrors quads in U and V by `m_Flip` against each particle's random
// values: permutes the corner table, exchanges the tangent's corners A and B
// (given as copies) and gives the tangent sign.
void ApplyRandomFlip(float flipX, float flipY, const uint32_t seeds[4], ParticleQuadBatch& batch, Vector3f cornerA[4],
                     Vector3f cornerB[4]);

// The texture-sheet cell or sprite rectangle of frame values F (fraction
// times frame count): the first set by mask bit 0, the second (the next
// frame) by mask bit 1 in the custom layout.
// Sprite mode reads the sheet's prepared sprite frames (at most the render
// data's frame count of them); a position of 1 or more reads the last.
void ComputeSheetUVs(const ParticleSystemRenderData& renderData, const float frames[4], uint32_t uvChannelMask, bool spriteMode,
                     const SpriteFrameData* spriteFrames, size_t spriteFrameCount, bool defaultLayout, ParticleQuadBatch& batch);

// The 16 vertices of a batch (particle by particle, corners A to D) in the
// default layout (position, normal, colour, first UV: 36 bytes) or the
// custom one (position, then normal, tangent and colour when listed, then
// the particle's record with the corner's UVs and index patched in).
// Returns the destination after them.
uint8_t* EmitParticleQuadVertices(uint8_t* destination, const ParticleQuadBatch& batch, bool defaultLayout,
                                  uint8_t* const table[kParticleVertexStreamCount], uint8_t* recordBase, uint32_t stride,
                                  const Matrix4x4f& simulationToWorld, float normalBendWeight, const ColorRGBA32* colors);

// Bytes of one vertex in the settings' layout.
uint32_t GetParticleQuadVertexStride(const ParticleRendererSettings& settings);
