#include "Runtime/ParticleSystem/Geometry/ParticleSystemGeometryJob.h"

// The quad writers by member (ParticleGeometryWriterChoice::QuadMember). A
// member without a writer yet answers null and its job writes no vertices.
ParticleQuadWriterFunction GetParticleQuadWriter(int member)
{
    (void)member;
    return nullptr;
}
