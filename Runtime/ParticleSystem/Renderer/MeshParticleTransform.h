#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class ParticleSystemParticles;
struct ParticleChannel3;

// Where a mesh particle's copy stands, how it is turned, mirrored and scaled:
// one transform per particle, computed once and handed to the vertex
// kernels or written into an instance record.

// Columns (the fourth component unused): the full transform c0, c1, c2 and
// the translation t (a mesh point p goes to t + c0 p.x + c1 p.y + c2 p.z),
// and the rotation alone, for directions.
struct MeshParticleTransform
{
    Vector4f full[4];
    Vector4f rotation[3];
};

// What every particle of a job shares: the pivot offset (pivot ⊙ (1, 1, -1)
// times the meshes' union bounds extent), the flip probabilities, the
// system matrix (simulation to world), the scale, the negate flag of
// directed shapes and the roll undone for view and facing alignment.
struct MeshParticleJobValues
{
    Vector3f pivotOffset;
    Vector3f flip;
    Matrix4x4f system;
    Vector3f scale;
    bool negate;
    float roll;
};

// View, world and local alignment: the job's basis (three columns).
void CalculateMeshParticleTransform(MeshParticleTransform& out, const MeshParticleJobValues& job, size_t index,
                                    const ParticleSystemParticles& particles, const ParticleChannel3& sizes, const Vector3f basis[3]);
// Velocity alignment: the basis turns the copy's z along the world velocity.
void CalculateMeshParticleTransformVelocity(MeshParticleTransform& out, const MeshParticleJobValues& job, size_t index,
                                            const ParticleSystemParticles& particles, const ParticleChannel3& sizes);
// Facing alignment: z points from the camera (the matrix's translation)
// through the particle, with the camera's up (column 1) as up.
void CalculateMeshParticleTransformFacing(MeshParticleTransform& out, const MeshParticleJobValues& job, size_t index,
                                          const ParticleSystemParticles& particles, const ParticleChannel3& sizes,
                                          const Matrix4x4f& camera);

// The view alignment's basis: the camera's columns 0 and 1 and minus column 2.
void MeshParticleViewBasis(const Matrix4x4f& camera, Vector3f basis[3]);
