#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Geometry/ParticleSystemGeometryJob.h"

class MinMaxCurve;
class MinMaxGradient;
struct LinePointScratch;

// The trails of one visible system per frame: per-particle trails through
// each particle's recorded points, or ribbons through the particles by age,
// as camera-facing strips of 24-byte vertices (52 with lighting data) in the
// system's region of the batch's trail vertex buffer.

// The values of the particle whose points are written.
struct TrailParticleValues
{
    const MinMaxCurve* widthOverTrail;
    const MinMaxGradient* colorOverTrail;
    float widthRandom;
    float colorRandom;
    float width;
    ColorRGBA32 color;
};

struct ParticleSystemTrailJob
{
    // From the component, the renderer's mode and the geometry record's view;
    // the scheduler adds the storage reference.
    void Init(ParticleSystem& system, const ParticleSystemRenderData& renderData, bool meshMode, bool shadowPass);
    // Writes at most `reservedVertices` vertices; returns how many.
    uint32_t WriteGeometry(uint8_t* output, uint32_t reservedVertices) const;
    void EvaluateParticle(TrailParticleValues& values, size_t index, float emitterSizeFactor) const;
    // The vertices of point j of a strip of m points (2m + 2 in all).
    static uint8_t* EmitPoint(uint32_t j, uint32_t m, uint8_t* out, const Matrix4x4f& outputMatrix, const LinePointScratch& line, float width,
                              float u, ColorRGBA32 color);
    static uint8_t* EmitPointWithLighting(uint32_t j, uint32_t m, uint8_t* out, const Matrix4x4f& outputMatrix, const LinePointScratch& line,
                                          float width, float u, ColorRGBA32 color);
    // Descriptor and record `index` of a trail batch: writes and releases.
    static void Execute(struct ParticleTrailJobBatch& batch, uint32_t index);
    // Drops the storage reference; the last holder frees the blocks.
    void Release();

    MemLabelId memLabel;
    ParticleSystemParticles* particles = nullptr;
    ParticleSystemModules* modules = nullptr;
    Matrix4x4f buildMatrix;
    Matrix4x4f outputMatrix;
    Matrix4x4f emitterMatrix;
    Vector3f emitterScale;
    float widthScale = 1.0f;
    float shadowBias = 0.0f;
    bool meshMode = false;
    bool worldSpacePoints = false;
};

// A trail batch block: its descriptors and records, `count` of each.
struct ParticleTrailJobBatch
{
    GeometryJobDescriptor* descriptors;
    ParticleSystemTrailJob* records;
    uint32_t count;
};
ParticleTrailJobBatch* AllocateTrailJobBatch(uint32_t count);
void FreeTrailJobBatch(ParticleTrailJobBatch* batch);
ParticleTrailJobBatch* TrailJobBatchFromDescriptors(GeometryJobDescriptor* descriptors);
