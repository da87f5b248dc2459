/*
 * Builds one transform per particle: a mesh point is mirrored and sized, turned by the particle's
 * rotation, scaled by the job, turned by the alignment basis and then moved to the particle's
 * world position. The public Calculate functions differ only in where the basis comes from; each
 * ends in Compose, which does the shared work. The system matrix places the particle, and for
 * velocity alignment turns its velocity, but it turns the copy only as far as the basis carries
 * it.
 */
#include "Runtime/ParticleSystem/Renderer/MeshParticleTransform.h"

#include <xmmintrin.h>

#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSinCos.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
constexpr uint32_t kFlipSeedOffset = 296801343u;

struct Quaternion
{
    float x, y, z, w;
};

// 1 / sqrt(q) from the estimate with two refinement steps.
float ReciprocalSqrt(float q)
{
    // Each step is a Newton iteration: for q = 4, an estimate of 0.49 becomes about 0.4998. A q of
    // 0 would give infinity and then NaN, so callers must rule it out first.
    float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(q)));
    r = r * (1.5f - 0.5f * q * r * r);
    r = r * (1.5f - 0.5f * q * r * r);
    return r;
}

Vector3f NormalizeOr(const Vector3f& v, const Vector3f& fallback)
{
    const float q = Dot(v, v);
    // Also takes the fallback when the squared length is NaN, since the comparison is then false.
    return q > 1e-30f ? v * ReciprocalSqrt(q) : fallback;
}

Vector3f Column3(const Matrix4x4f& m, int c)
{
    return Vector3f(m.Get(0, c), m.Get(1, c), m.Get(2, c));
}

// Sines and cosines of three angles at once.
void SinCos3(float a, float b, float c, float sines[3], float cosines[3])
{
    __m128 s;
    __m128 k;
    SinCos4(_mm_setr_ps(a, b, c, 0.0f), s, k);
    float sv[4];
    float cv[4];
    _mm_storeu_ps(sv, s);
    _mm_storeu_ps(cv, k);
    for (int i = 0; i < 3; ++i)
    {
        sines[i] = sv[i];
        cosines[i] = cv[i];
    }
}

// The product a b applies b first, then a.
Quaternion Multiply(const Quaternion& a, const Quaternion& b)
{
    return Quaternion{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quaternion Orientation(const MeshParticleJobValues& job, size_t index, const ParticleSystemParticles& particles)
{
    const ParticleChannel3& rotation = particles.rotation;
    if (particles.uses3DRotation)
    {
        // The roll is taken off before the negation, so with the negate flag set the z angle
        // becomes roll - z.
        float a[3] = {rotation.x[index], rotation.y[index], rotation.z[index] - job.roll};
        if (job.negate)
            for (float& angle : a)
                angle = -angle;
        float s[3];
        float c[3];
        SinCos3(0.5f * a[0], 0.5f * a[1], 0.5f * a[2], s, c);
        // Sign pair 4 of the Euler table: y after x after z.
        const float cx = c[0], cy = c[1], cz = c[2], sx = s[0], sy = s[1], sz = s[2];
        return Quaternion{cy * cz * sx + sy * (cx * sz), -(cy * sx * sz) + sy * (cx * cz), cy * cx * sz - sy * (cz * sx),
                          cy * cx * cz + sy * (sx * sz)};
    }
    // Without 3D rotation the single angle lives in the z channel and turns the copy about this
    // axis, +y unless the particle has a usable axis of its own.
    Vector3f axis(0.0f, 1.0f, 0.0f);
    if (particles.usesAxisOfRotation)
    {
        const ParticleChannel3& m = particles.axisOfRotation;
        axis = NormalizeOr(Vector3f(m.x[index], m.y[index], m.z[index]), Vector3f(0.0f, 1.0f, 0.0f));
    }
    float s[3];
    float c[3];
    // One call serves both quaternions: lane 0 holds half the particle's angle, lane 1 half the
    // roll with its sign reversed, and lane 2 is filler.
    SinCos3(0.5f * rotation.z[index], -0.5f * job.roll, 0.0f, s, c);
    const Quaternion turn{axis.x * s[0], axis.y * s[0], axis.z * s[0], c[0]};
    const Quaternion roll{0.0f, 0.0f, s[1], c[1]};
    // The roll is undone about the mesh's own z first, and the particle's turn is applied to the
    // result.
    return Multiply(turn, roll);
}

// Expects basis as three columns. Fills both the full columns, which carry size, mirroring and
// scale, and the rotation columns, which carry none of them.
void Compose(MeshParticleTransform& out, const MeshParticleJobValues& job, size_t index, const ParticleSystemParticles& particles,
             const ParticleChannel3& sizes, const Vector3f& worldPosition, const Vector3f basis[3])
{
    // Random mirroring per axis, from the particle's seed.
    Rand random(particles.randomSeed[index] - kFlipSeedOffset);
    const float flip[3] = {job.flip.x, job.flip.y, job.flip.z};
    float sign[3];
    // A number is drawn for each axis whatever its probability, so changing one axis's setting
    // leaves the others' results alone. A probability of 0.3 mirrors on draws below 0.3.
    for (int k = 0; k < 3; ++k)
        sign[k] = flip[k] > random.GetFloat() ? -1.0f : 1.0f;
    const Vector3f size = particles.uses3DSize ? Vector3f(sizes.x[index], sizes.y[index], sizes.z[index])
                                               : Vector3f(sizes.x[index], sizes.x[index], sizes.x[index]);
    // A particle at the end of its life gets size zero, which collapses its copy to a single point
    // while its slot in the output is still filled.
    float v[3] = {sign[0] * size.x, sign[1] * size.y, sign[2] * size.z};
    if (particles.agePercent[index] >= 100.0f)
        v[0] = v[1] = v[2] = 0.0f;

    const Quaternion q = Orientation(job, index, particles);
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // Columns of the rotation matrix; they need a unit quaternion. A quarter turn about z (z = w =
    // 0.7071) gives column 0 as (0, 1, 0).
    const Vector3f r[3] = {
        Vector3f(1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y + 2.0f * z * w, 2.0f * x * z - 2.0f * y * w),
        Vector3f(2.0f * x * y - 2.0f * z * w, 1.0f - 2.0f * x * x - 2.0f * z * z, 2.0f * y * z + 2.0f * x * w),
        Vector3f(2.0f * x * z + 2.0f * y * w, 2.0f * y * z - 2.0f * x * w, 1.0f - 2.0f * x * x - 2.0f * y * y),
    };
    const auto applyBasis = [basis](const Vector3f& u) { return basis[0] * u.x + basis[1] * u.y + basis[2] * u.z; };
    Vector3f c[3];
    for (int k = 0; k < 3; ++k)
    {
        // The job scale acts after the particle's rotation, so it stretches along the basis axes
        // and not the mesh's own. With scale (2, 1, 1) and a quarter turn about z, it is the
        // mesh's y axis that doubles, to (-2, 0, 0).
        const Vector3f scaled(job.scale.x * r[k].x, job.scale.y * r[k].y, job.scale.z * r[k].z);
        c[k] = applyBasis(scaled * v[k]);
        const Vector3f turned = applyBasis(r[k]);
        out.rotation[k] = Vector4f(turned.x, turned.y, turned.z, 0.0f);
        out.full[k] = Vector4f(c[k].x, c[k].y, c[k].z, 0.0f);
    }
    // The offset goes through the full columns, so it is mirrored, sized and turned with the copy:
    // (0, 0.5, 0) at size 2, unrotated and unscaled in an identity basis, moves the copy up by 1.
    const Vector3f t = worldPosition + c[0] * job.pivotOffset.x + c[1] * job.pivotOffset.y + c[2] * job.pivotOffset.z;
    out.full[3] = Vector4f(t.x, t.y, t.z, 0.0f);
}

Vector3f WorldPosition(const MeshParticleJobValues& job, size_t index, const ParticleSystemParticles& particles)
{
    const ParticleChannel3& p = particles.position;
    return Column3(job.system, 3) + Column3(job.system, 0) * p.x[index] + Column3(job.system, 1) * p.y[index] +
           Column3(job.system, 2) * p.z[index];
}

// The up vector need not be perpendicular to the direction, because basis[1] is rebuilt from the
// other two. If the two are parallel the cross product vanishes and right falls back to +x;
// direction and up both +y give (1, 0, 0), (0, 0, -1), (0, 1, 0).
void BasisAlong(const Vector3f& direction, const Vector3f& up, Vector3f basis[3])
{
    const Vector3f d = NormalizeOr(direction, Vector3f(0.0f, 0.0f, 1.0f));
    const Vector3f right = NormalizeOr(Cross(up, d), Vector3f(1.0f, 0.0f, 0.0f));
    basis[0] = right;
    basis[1] = Cross(d, right);
    basis[2] = d;
}
} // namespace

void CalculateMeshParticleTransform(MeshParticleTransform& out, const MeshParticleJobValues& job, size_t index,
                                    const ParticleSystemParticles& particles, const ParticleChannel3& sizes, const Vector3f basis[3])
{
    Compose(out, job, index, particles, sizes, WorldPosition(job, index, particles), basis);
}

void CalculateMeshParticleTransformVelocity(MeshParticleTransform& out, const MeshParticleJobValues& job, size_t index,
                                            const ParticleSystemParticles& particles, const ParticleChannel3& sizes)
{
    const Vector3f velocity(particles.velocity.x[index] + particles.animatedVelocity.x[index],
                            particles.velocity.y[index] + particles.animatedVelocity.y[index],
                            particles.velocity.z[index] + particles.animatedVelocity.z[index]);
    // Column 3 is left out because a velocity is a direction and must not pick up the system's
    // translation.
    const Vector3f world = Column3(job.system, 0) * velocity.x + Column3(job.system, 1) * velocity.y + Column3(job.system, 2) * velocity.z;
    Vector3f basis[3];
    // A particle at rest gets the +z fallback, which with this up vector yields the identity
    // basis.
    BasisAlong(world, Vector3f(0.0f, 1.0f, 0.0f), basis);
    Compose(out, job, index, particles, sizes, WorldPosition(job, index, particles), basis);
}

void CalculateMeshParticleTransformFacing(MeshParticleTransform& out, const MeshParticleJobValues& job, size_t index,
                                          const ParticleSystemParticles& particles, const ParticleChannel3& sizes, const Matrix4x4f& camera)
{
    const Vector3f position = WorldPosition(job, index, particles);
    Vector3f basis[3];
    // A particle exactly at the camera has no direction and takes the +z fallback.
    BasisAlong(position - Column3(camera, 3), Column3(camera, 1), basis);
    Compose(out, job, index, particles, sizes, position, basis);
}

void MeshParticleViewBasis(const Matrix4x4f& camera, Vector3f basis[3])
{
    basis[0] = Column3(camera, 0);
    basis[1] = Column3(camera, 1);
    // An identity camera therefore gives the copy's z axis as (0, 0, -1).
    basis[2] = -Column3(camera, 2);
}
