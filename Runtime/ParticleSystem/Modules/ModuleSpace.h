#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

// The small matrices that carry a module's vectors between the module's space
// (its `inWorldSpace`) and the system's simulation space (world when
// `moveWithTransform` is 1, else local). Columns are stored as four floats,
// the fourth 0, so a kernel loads each with one aligned load.
struct alignas(16) ParticleDirectionMatrix
{
    float columns[3][4];

    // Column-major product with (x, y, z).
    Vector3f Apply(const Vector3f& v) const
    {
        return Vector3f(columns[0][0] * v.x + columns[1][0] * v.y + columns[2][0] * v.z, columns[0][1] * v.x + columns[1][1] * v.y + columns[2][1] * v.z,
                        columns[0][2] * v.x + columns[1][2] * v.y + columns[2][2] * v.z);
    }
};

// Three direction columns and a translation column.
struct alignas(16) ParticlePositionMatrix
{
    float columns[4][4];
};

namespace ModuleSpace
{
// Takes module vectors into the simulation space: simulation world and module
// local, the upper 3x3 of local-to-world; simulation local and module world,
// the upper 3x3 of world-to-local with column k times scale[k]; both world,
// the diagonal of the scale; both local, the identity.
void GetDirectionMatrix(ParticleDirectionMatrix& out, bool simulationIsWorld, bool moduleIsWorld, const Matrix4x4f& localToWorld,
                        const Matrix4x4f& worldToLocal, const Vector3f& scale);
// When the spaces differ: (local-to-world, world-to-local) for a world
// simulation, the other way round for a local one, and true. Otherwise both
// identity and false.
bool GetDirectionMatrixPair(ParticleDirectionMatrix& toSimulation, ParticleDirectionMatrix& fromSimulation, bool simulationIsWorld,
                            bool moduleIsWorld, const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal);
// The same choice with each matrix's translation column; identity with zero
// translation and false when the spaces agree.
bool GetPositionMatrixPair(ParticlePositionMatrix& toSimulation, ParticlePositionMatrix& fromSimulation, bool simulationIsWorld,
                           bool moduleIsWorld, const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal);
} // namespace ModuleSpace
