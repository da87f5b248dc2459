/*
 * Gives each particle a float key, from its distance to the camera or from its remaining lifetime,
 * and sorts the index and key pairs into drawing order. The sort compares the raw bits of the
 * keys, so the keys of one run must all have the same sign; both key formulas are built to ensure
 * this. For distances the camera is first brought into particle space with the inverse job matrix,
 * which spares transforming every particle.
 */
#include "Runtime/ParticleSystem/Renderer/ParticleSortKeys.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/ParticleSystem/Geometry/ParticleRecordSort.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// As unsigned bits, non-negative floats keep their numeric order, while negative ones are ordered
// by magnitude: -4 is 0xC0800000 and -1 is 0xBF800000, so -4 counts as larger.
uint32_t KeyBits(const ParticleSortPair& pair)
{
    uint32_t bits;
    std::memcpy(&bits, &pair.key, 4);
    return bits;
}

struct LargerKey
{
    bool operator()(const ParticleSortPair& a, const ParticleSortPair& b) const { return KeyBits(a) > KeyBits(b); }
};
struct SmallerKey
{
    bool operator()(const ParticleSortPair& a, const ParticleSortPair& b) const { return KeyBits(a) < KeyBits(b); }
};

Vector3f Column(const float m[3][3], int c)
{
    return Vector3f(m[0][c], m[1][c], m[2][c]);
}

Vector3f Apply(const float m[3][3], const Vector3f& v)
{
    return Vector3f(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                    m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}
} // namespace

void SortParticlePairsDescending(ParticleSortPair* first, ParticleSortPair* end, size_t budget)
{
    ParticleRecordSorter<ParticleSortPair, LargerKey>::Sort(first, end, budget);
}

void SortParticlePairsAscending(ParticleSortPair* first, ParticleSortPair* end, size_t budget)
{
    ParticleRecordSorter<ParticleSortPair, SmallerKey>::Sort(first, end, budget);
}

void InvertParticleJobMatrix3x3(const float in[3][3], float out[3][3])
{
    float mean = 0.0f;
    for (int c = 0; c < 3; ++c)
    {
        const Vector3f column = Column(in, c);
        mean += Dot(column, column);
    }
    mean /= 3.0f;
    // Columns this short are treated as a collapsed matrix; a mean of zero would otherwise give an
    // infinite scale.
    if (mean < 1e-30f)
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                out[r][c] = 0.0f;
        return;
    }
    // The reciprocal root is a hardware estimate, which is good enough here: the inverse of s A,
    // times s, is the inverse of A for whatever s was used.
    const float s = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(mean))) * 1.0019569f;
    float a[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a[r][c] = in[r][c] * s;
    // The cofactors of row 0 serve twice, for the determinant and as the first column of the
    // adjugate.
    const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const float d = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    // Because the matrix was scaled to about unit columns, this tests its shape and not its size.
    // A uniform scale of 0.001 has a raw determinant of 1e-9 but reaches here with about 1.
    if (std::fabs(d) <= 1e-6f)
    {
        Vector4f rows[3];
        Vector4f inverse[3];
        for (int r = 0; r < 3; ++r)
            rows[r] = Vector4f(a[r][0], a[r][1], a[r][2], 0.0f);
        InvertMatrix3x3Robust(rows, inverse);
        for (int r = 0; r < 3; ++r)
        {
            out[r][0] = inverse[r].x * s;
            out[r][1] = inverse[r].y * s;
            out[r][2] = inverse[r].z * s;
        }
        return;
    }
    const float inv = 1.0f / d;
    // The adjugate is the transposed cofactor matrix, so the entries run down the columns.
    const float adjugate[3][3] = {
        {c00, a[0][2] * a[2][1] - a[0][1] * a[2][2], a[0][1] * a[1][2] - a[0][2] * a[1][1]},
        {c01, a[0][0] * a[2][2] - a[0][2] * a[2][0], a[0][2] * a[1][0] - a[0][0] * a[1][2]},
        {c02, a[0][1] * a[2][0] - a[0][0] * a[2][1], a[0][0] * a[1][1] - a[0][1] * a[1][0]},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = adjugate[r][c] * inv * s;
}

void ComputeParticleSortKeys(const ParticleSystemRenderData& renderData, const ParticleSystemParticles& particles, uint16_t sortMode,
                             ParticleSortPair* pairs)
{
    const size_t n = particles.GetParticleCount();
    // With no particles, pairs[n - 1] in the padding below would not exist. In both cases `pairs`
    // is left unwritten.
    if (n == 0 || sortMode == kParticleSortNone)
        return;
    if (sortMode == kParticleSortByDistance)
    {
        // M S and the camera position c = -(M S)^-1 (t + M s) in particle space.
        float m[3][3];
        float ms[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m[r][c] = renderData.worldToCamera[r][c];
        const Matrix4x4f& sim = renderData.simulationToWorld;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                ms[r][c] = m[r][0] * sim.Get(0, c) + m[r][1] * sim.Get(1, c) + m[r][2] * sim.Get(2, c);
        const Vector3f simTranslation(sim.Get(0, 3), sim.Get(1, 3), sim.Get(2, 3));
        const Vector3f t(renderData.worldToCameraTranslation[0], renderData.worldToCameraTranslation[1],
                         renderData.worldToCameraTranslation[2]);
        const Vector3f offset = t + Apply(m, simTranslation);
        float inverse[3][3];
        InvertParticleJobMatrix3x3(ms, inverse);
        const Vector3f inv = Apply(inverse, offset);
        const Vector3f camera(-inv.x, -inv.y, -inv.z);
        const ParticleChannel3& p = particles.position;
        if ((renderData.flags & kParticleRenderOrthographic) != 0)
        {
            // The camera's backward axis in particle space: farther particles
            // get keys of larger magnitude.
            Vector3f f = Column(inverse, 2);
            const float q = Dot(f, f);
            // A collapsed matrix has a zero inverse and so no axis. The zero vector then gives all
            // particles the same key instead of NaN.
            f = q > 1e-30f ? f * (1.0f / std::sqrt(q)) : Vector3f(0.0f, 0.0f, 0.0f);
            const float z = renderData.cameraDistance - Dot(camera, f);
            // The cap keeps every key negative. A positive key has smaller bits than any negative
            // one and would be ordered the wrong way round among its like; with the cap, a
            // particle at +2 ties at -1e-6 and comes last.
            for (size_t i = 0; i < n; ++i)
                pairs[i] = ParticleSortPair{static_cast<uint32_t>(i), std::min(z + Dot(Vector3f(p.x[i], p.y[i], p.z[i]), f), -1e-6f)};
        }
        else
        {
            for (size_t i = 0; i < n; ++i)
            {
                const Vector3f d = Vector3f(p.x[i], p.y[i], p.z[i]) - camera;
                // The squared distance orders like the distance and needs no root. Particles 3 and
                // 1 units away get -9 and -1, and the descending bit order puts -9, the farther
                // one, first.
                pairs[i] = ParticleSortPair{static_cast<uint32_t>(i), -Dot(d, d)};
            }
        }
        SortParticlePairsDescending(pairs, pairs + n, n);
    }
    else
    {
        // At 75 percent of a 2 second life the key is 25 / 0.5 = 50, for half a second left. Ages
        // past 100 percent are held at 0, since a negative key would sort as the largest.
        for (size_t i = 0; i < n; ++i)
            pairs[i] = ParticleSortPair{static_cast<uint32_t>(i),
                                        std::max(100.0f - particles.agePercent[i], 0.0f) / particles.invStartLifetime[i]};
        // Ascending order ends with the most remaining life. Any other mode that gets here is
        // sorted as oldest last.
        if (sortMode == kParticleSortYoungestLast)
            SortParticlePairsAscending(pairs, pairs + n, n);
        else
            SortParticlePairsDescending(pairs, pairs + n, n);
    }
    // Five particles are padded to eight entries, 5 to 7 copying entry 4. This has to follow the
    // sort, so that the copies repeat the particle drawn last.
    const size_t rounded = (n + 3) & ~size_t{3};
    for (size_t i = n; i < rounded; ++i)
        pairs[i] = pairs[n - 1];
}

float ComputeParticleNormalBend(uint16_t renderMode, float normalDirection)
{
    const float weight = renderMode == kParticleRenderBillboard ? 0.70710677f : 1.0f;
    return std::cos(normalDirection * 90.0f * 0.017453292f) * weight;
}
