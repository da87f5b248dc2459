/*
 * Derives a particle renderer's world and local boxes from one box in simulation space. The given
 * box is kept unchanged for the space it is in, and TransformParticleBounds carries it into the
 * other; with view alignment the matrix columns are stretched first.
 */
#include "Runtime/ParticleSystem/Renderer/ParticleRendererBounds.h"

#include <algorithm>
#include <cmath>

ParticleBoundsBox TransformParticleBounds(const ParticleBoundsBox& box, const Matrix4x4f& m)
{
    ParticleBoundsBox out;
    const Vector3f& c = box.center;
    const Vector3f& e = box.extent;
    for (int r = 0; r < 3; ++r)
    {
        const float center = m.Get(r, 0) * c.x + m.Get(r, 1) * c.y + m.Get(r, 2) * c.z + m.Get(r, 3);
        // Absolute values make the box enclose every rotated corner: a quarter turn about z has
        // row 0 = (0, -1, 0), so extents (2, 1, 1) give an x extent of 1, where signed terms would
        // give -1.
        const float extent = std::fabs(m.Get(r, 0)) * e.x + std::fabs(m.Get(r, 1)) * e.y + std::fabs(m.Get(r, 2)) * e.z;
        (r == 0 ? out.center.x : r == 1 ? out.center.y : out.center.z) = center;
        (r == 0 ? out.extent.x : r == 1 ? out.extent.y : out.extent.z) = extent;
    }
    return out;
}

ParticleRendererBounds ComputeParticleRendererBounds(const Vector3f& min, const Vector3f& max, bool worldSimulation,
                                                     const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal, const Vector3f& scale,
                                                     bool viewAlignment)
{
    const ParticleBoundsBox box{(min + max) * 0.5f, (max - min) * 0.5f};
    ParticleRendererBounds bounds;
    if (worldSimulation)
    {
        bounds.world = box;
        bounds.local = TransformParticleBounds(box, worldToLocal);
        return bounds;
    }
    bounds.local = box;
    Matrix4x4f matrix = localToWorld;
    if (viewAlignment)
    {
        const float s[3] = {scale.x, scale.y, scale.z};
        const float largest = std::max(s[0], std::max(s[1], s[2]));
        for (int c = 0; c < 3; ++c)
        {
            // The negated test also skips NaN, and zero or negative scales do not reach the
            // division.
            if (!(s[c] > 1e-9f))
                continue;
            // Scale (1, 2, 4) multiplies the columns by 4, 2 and 1; the translation column stays
            // as it is.
            const float factor = largest / s[c];
            for (int r = 0; r < 3; ++r)
                matrix.Get(r, c) *= factor;
        }
    }
    bounds.world = TransformParticleBounds(box, matrix);
    return bounds;
}
