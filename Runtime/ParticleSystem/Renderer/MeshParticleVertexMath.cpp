/*
 * Supplies the stateless maths for a mesh copy's normals, vertex colours and sheet UVs. A normal
 * matrix is worked out once from a transform and then applied to each normal, while a sheet frame
 * number is derived first and passed to the grid or the sprite remap.
 */
#include "Runtime/ParticleSystem/Renderer/MeshParticleVertexMath.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstring>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"

namespace
{
Vector3f Xyz(const Vector4f& v)
{
    return Vector3f(v.x, v.y, v.z);
}

float ReciprocalSqrtEstimate(float q)
{
    return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(q)));
}

// trunc(f) as an unsigned frame; 0 for values not above 0.
uint32_t Truncate(float f)
{
    // Written as a negated comparison so that NaN also gives 0.
    if (!(f > 0.0f))
        return 0;
    // The bound is the largest float below 2^32; converting anything larger to uint32_t would be
    // undefined.
    return f >= 4294967040.0f ? 0xFFFFFF00u : static_cast<uint32_t>(f);
}
} // namespace

MeshParticleNormalMatrix ComputeRobustMeshParticleNormalMatrix(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // The robust inverse of the matrix with columns a, b, c (given by rows),
    // transposed: its rows become the columns applied to n.
    MeshParticleNormalMatrix n;
    // The inverter takes rows, so the three columns are transposed on the way in.
    const Vector4f rows[3] = {Vector4f(a.x, b.x, c.x, 0.0f), Vector4f(a.y, b.y, c.y, 0.0f), Vector4f(a.z, b.z, c.z, 0.0f)};
    Vector4f inverse[3];
    InvertMatrix3x3Robust(rows, inverse);
    n.x = Xyz(inverse[0]);
    n.y = Xyz(inverse[1]);
    n.z = Xyz(inverse[2]);
    return n;
}

Vector3f TransformMeshParticleNormal(const MeshParticleNormalMatrix& n, const Vector3f& normal)
{
    const Vector3f v = n.x * normal.x + n.y * normal.y + n.z * normal.z;
    const float q = Dot(v, v);
    // Returns before the reciprocal root, which would turn a zero length into NaN.
    if (!(q > 1e-30f))
        return Vector3f(0.0f, 0.0f, 0.0f);
    float r = ReciprocalSqrtEstimate(q);
    r = r * (1.5f - 0.5f * q * r * r);
    r = r * (1.5f - 0.5f * q * r * r);
    return v * r;
}

uint32_t MultiplyMeshParticleColor(uint32_t meshColor, uint32_t particleColor)
{
    uint8_t mesh[4];
    uint8_t particle[4];
    std::memcpy(mesh, &meshColor, 4);
    std::memcpy(particle, &particleColor, 4);
    uint8_t out[4];
    // The + 1 makes 255 act as exactly one: 256 * 200 >> 8 is 200, while a mesh byte of 128 gives
    // 129 * 200 >> 8 = 100.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(((mesh[i] + 1u) * particle[i]) >> 8);
    uint32_t result;
    std::memcpy(&result, out, 4);
    return result;
}

uint32_t MeshParticleSheetFrame(float frameValue, int set)
{
    return Truncate(frameValue) + (set != 0 ? 1u : 0u);
}

Vector2f RemapMeshParticleGridUV(const Vector2f& uv, uint32_t frame, uint32_t tilesX, uint32_t tilesY)
{
    if (tilesX == 0 || tilesY == 0)
        return uv;
    const float x = static_cast<float>(tilesX);
    const float y = static_cast<float>(tilesY);
    const float col = static_cast<float>(frame % tilesX);
    const float row = static_cast<float>(frame / tilesX);
    // On a 4 x 4 sheet, frame 5 is column 1, row 1, so UV (0, 0) maps to (0.25, 0.5). Frame 16 is
    // row 4, and its v starts at -0.25, outside the sheet.
    return Vector2f(uv.x / x + col / x, uv.y / y + 1.0f - 1.0f / y - row / y);
}

Vector2f RemapMeshParticleSpriteUV(const Vector2f& uv, uint32_t frame, float frameCount, const SpriteFrameData* sprites)
{
    const uint32_t count = Truncate(frameCount);
    if (count == 0 || sprites == nullptr)
        return uv;
    // With 4 sprites, frame 4 reads sprite 3. The count - 1 cannot wrap because a count of 0 has
    // already returned.
    const SpriteFrameData& sprite = sprites[frame < count - 1 ? frame : count - 1];
    return Vector2f(sprite.uvMin[0] + (sprite.uvMax[0] - sprite.uvMin[0]) * uv.x,
                    sprite.uvMin[1] + (sprite.uvMax[1] - sprite.uvMin[1]) * uv.y);
}
