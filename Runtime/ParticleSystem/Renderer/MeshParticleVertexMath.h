#pragma once

#include <xmmintrin.h>

#include <cmath>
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

// The nearly singular case: the transposed robust inverse of the columns.
MeshParticleNormalMatrix ComputeRobustMeshParticleNormalMatrix(const Vector3f& a, const Vector3f& b, const Vector3f& c);

// From the full transform's columns: the inverse transpose of the columns
// scaled to a mean length near 1 (the robust inverse when nearly
// singular), zero when their mean squared length is below 1e-30.
inline MeshParticleNormalMatrix ComputeMeshParticleNormalMatrix(const Vector4f& c0, const Vector4f& c1, const Vector4f& c2)
{
    MeshParticleNormalMatrix n{Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    const Vector3f columns[3] = {Vector3f(c0.x, c0.y, c0.z), Vector3f(c1.x, c1.y, c1.z), Vector3f(c2.x, c2.y, c2.z)};
    // The mean of the three squared lengths (the float with bits 0x3EAAAA9F).
    const float m = (Dot(columns[0], columns[0]) + Dot(columns[1], columns[1]) + Dot(columns[2], columns[2])) * 0.333332986f;
    if (!(m >= 1e-30f))
        return n;
    const float k = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(m))) * 1.0019569f;
    const Vector3f a = columns[0] * k;
    const Vector3f b = columns[1] * k;
    const Vector3f c = columns[2] * k;
    const Vector3f bc = Cross(b, c);
    const float det = Dot(a, bc);
    if (!(std::fabs(det) > 1e-6f))
        return ComputeRobustMeshParticleNormalMatrix(a, b, c);
    const float inv = 1.0f / det;
    n.x = bc * inv;
    n.y = Cross(c, a) * inv;
    n.z = Cross(a, b) * inv;
    return n;
}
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
