#pragma once

#include <cstdint>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

struct SpriteFrameData;

// The per-particle and per-vertex steps the mesh particle vertex kernels
// share: the normal matrix of a particle's transform, the colour product
// and the texture-sheet remapping of a mesh UV.

// Applied as N n = (x n.x + y n.y + z n.z); all zero when the transform
// has no size.
struct MeshParticleNormalMatrix
{
    Vector3f x;
    Vector3f y;
    Vector3f z;
};

// From the full transform's columns: the inverse transpose of the columns
// scaled to a mean length near 1 (the robust inverse when nearly
// singular), zero when their mean squared length is below 1e-30.
MeshParticleNormalMatrix ComputeMeshParticleNormalMatrix(const Vector4f& c0, const Vector4f& c1, const Vector4f& c2);
// N n normalised with two refined reciprocal roots; (0, 0, 0) when its
// squared length is 1e-30 or less.
Vector3f TransformMeshParticleNormal(const MeshParticleNormalMatrix& n, const Vector3f& normal);

// Byte by byte ((mesh + 1) x particle) >> 8: a white mesh vertex keeps the
// particle colour.
uint32_t MultiplyMeshParticleColor(uint32_t meshColor, uint32_t particleColor);

// The texture-sheet frame of UV set `set` at frame value f: trunc(f), plus
// one for every set but set 0.
uint32_t MeshParticleSheetFrame(float frameValue, int set);
// Grid mode: the cell of frame i (rows from the top, not clamped).
Vector2f RemapMeshParticleGridUV(const Vector2f& uv, uint32_t frame, uint32_t tilesX, uint32_t tilesY);
// Sprite mode: frame i clamped to the last of `frameCount` sprites, the UV
// mapped into that sprite's rectangle; without sprites the UV is kept.
Vector2f RemapMeshParticleSpriteUV(const Vector2f& uv, uint32_t frame, float frameCount, const SpriteFrameData* sprites);
