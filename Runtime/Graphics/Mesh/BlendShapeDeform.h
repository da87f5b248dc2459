#pragma once

#include <cstdint>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Utilities/dynamic_array.h"

// One frame of a mesh's blend shapes and the weight it is applied with.
struct BlendShapeFrameWeight
{
    int32_t frameIndex;
    float weight;
};

// What the CPU blend needs of a deformation: packed skinning vertices
// (position at byte 0, normal at 12, tangent at 24, at the given stride), the
// mesh's blend shapes, the channel weights and the weight clamp range. The
// mesh's name and id name it in the one error its broken blend-shape data
// gives.
struct BlendShapeDeformation
{
    const void* sourceVertices = nullptr;
    uint32_t vertexCount = 0;
    uint32_t stride = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    const BlendShapeData* blendShapes = nullptr;
    const float* weights = nullptr;
    uint32_t weightCount = 0;
    float minWeight = 0.0f;
    float maxWeight = 1.0f;
    const char* meshName = "";
    int32_t meshInstanceID = 0;
};

// The frames the first channelCount channels' weights select, each with its
// own weight (weights in the unit of the full weights). Channels whose frames
// lie outside the mesh's frame list are left out.
void GetActiveBlendShapeFrames(dynamic_array<BlendShapeFrameWeight>& out, const BlendShapeData& data, uint32_t channelCount,
                               const float* weights, float minWeight, float maxWeight);

// Adds one frame's deltas, times the weight, to the packed vertices at
// destination. Deltas of vertices past the vertex count are skipped and a
// frame whose run passes the delta list is not applied (both logged once per
// mesh).
void ApplyBlendShapeFrame(const BlendShapeDeformation& deformation, const MeshBlendShape& frame, float weight, void* destination);

// Copies the source vertices to destination and applies every active frame.
void ApplyBlendShapes(const BlendShapeDeformation& deformation, void* destination);

// The active frames' position (and, with normals in both, normal) deltas of
// four vertices added to their coordinates, given component by component.
void ApplyBlendShapesToFourVertices(const BlendShapeDeformation& deformation, const uint32_t vertices[4], float positionX[4],
                                    float positionY[4], float positionZ[4], float normalX[4], float normalY[4], float normalZ[4]);
