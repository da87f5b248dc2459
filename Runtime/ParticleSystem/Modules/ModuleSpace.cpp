/*
 * Fills the matrices that carry module vectors and points into simulation space and back. Each
 * public function compares the two space flags first: equal flags need no change of space,
 * differing flags pick between the caller's two transforms. No state is kept and every float of an
 * output is written, so callers may pass matrices they have not set.
 */
#include "Runtime/ParticleSystem/Modules/ModuleSpace.h"

namespace
{
void SetIdentity(ParticleDirectionMatrix& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            m.columns[c][r] = c == r ? 1.0f : 0.0f;
}

void SetUpper3x3(ParticleDirectionMatrix& m, const Matrix4x4f& source)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            m.columns[c][r] = source.Get(r, c);
        m.columns[c][3] = 0.0f;
    }
}

void SetWithTranslation(ParticlePositionMatrix& m, const Matrix4x4f& source)
{
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 3; ++r)
            m.columns[c][r] = source.Get(r, c);
        // Only the translation column gets 1; the source's bottom row is never read.
        m.columns[c][3] = c == 3 ? 1.0f : 0.0f;
    }
}

void SetIdentity(ParticlePositionMatrix& m)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            m.columns[c][r] = c == r ? 1.0f : 0.0f;
}
} // namespace

void ModuleSpace::GetDirectionMatrix(ParticleDirectionMatrix& out, bool simulationIsWorld, bool moduleIsWorld, const Matrix4x4f& localToWorld,
                                     const Matrix4x4f& worldToLocal, const Vector3f& scale)
{
    const float s[3] = {scale.x, scale.y, scale.z};
    if (simulationIsWorld != moduleIsWorld)
    {
        if (simulationIsWorld)
        {
            // The scale plays no part in this branch.
            SetUpper3x3(out, localToWorld);
            return;
        }
        SetUpper3x3(out, worldToLocal);
        // Scaling columns scales the input's components before the transform: with scale (2, 1,
        // 1), the vector (3, 0, 0) comes out as worldToLocal would take (6, 0, 0).
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                out.columns[c][r] *= s[c];
        return;
    }
    SetIdentity(out);
    // The zeros off the diagonal stay from the identity. Two local spaces ignore the scale.
    if (simulationIsWorld)
        for (int c = 0; c < 3; ++c)
            out.columns[c][c] = s[c];
}

bool ModuleSpace::GetDirectionMatrixPair(ParticleDirectionMatrix& toSimulation, ParticleDirectionMatrix& fromSimulation, bool simulationIsWorld,
                                         bool moduleIsWorld, const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal)
{
    if (simulationIsWorld == moduleIsWorld)
    {
        // Both outputs are filled even when false is returned, so a caller that ignores the result
        // multiplies by identity.
        SetIdentity(toSimulation);
        SetIdentity(fromSimulation);
        return false;
    }
    SetUpper3x3(toSimulation, simulationIsWorld ? localToWorld : worldToLocal);
    SetUpper3x3(fromSimulation, simulationIsWorld ? worldToLocal : localToWorld);
    return true;
}

bool ModuleSpace::GetPositionMatrixPair(ParticlePositionMatrix& toSimulation, ParticlePositionMatrix& fromSimulation, bool simulationIsWorld,
                                        bool moduleIsWorld, const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal)
{
    if (simulationIsWorld == moduleIsWorld)
    {
        SetIdentity(toSimulation);
        SetIdentity(fromSimulation);
        return false;
    }
    // The second matrix takes the opposite choice, so the pair undoes itself only if the caller's
    // two transforms are inverses.
    SetWithTranslation(toSimulation, simulationIsWorld ? localToWorld : worldToLocal);
    SetWithTranslation(fromSimulation, simulationIsWorld ? worldToLocal : localToWorld);
    return true;
}
