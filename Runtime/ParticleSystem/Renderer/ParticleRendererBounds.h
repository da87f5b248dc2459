#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

// A particle renderer's bounds from its system's particle bounds: centre and
// extents in world space and in the system's local space.
struct ParticleBoundsBox
{
    Vector3f center;
    Vector3f extent;
};

struct ParticleRendererBounds
{
    ParticleBoundsBox world;
    ParticleBoundsBox local;
};

// The centre through the full matrix, the extents as |column 0| e.x +
// |column 1| e.y + |column 2| e.z.
ParticleBoundsBox TransformParticleBounds(const ParticleBoundsBox& box, const Matrix4x4f& matrix);

// `min` and `max` are the particle bounds in simulation space. World
// simulation: they are the world bounds, the local ones through
// `worldToLocal`. Otherwise they are the local bounds, the world ones
// through `localToWorld`, whose columns view-aligned particles scale by the
// largest of `scale` over their own (an axis not above 1e-9 keeps its
// column), so that camera-facing particles are bounded as if scaled
// uniformly.
ParticleRendererBounds ComputeParticleRendererBounds(const Vector3f& min, const Vector3f& max, bool worldSimulation,
                                                     const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal, const Vector3f& scale,
                                                     bool viewAlignment);
