// The samplers of the primitive shapes. Each group of four particles takes
// the sampler's draws for all four lanes (the walk's draw first when the walk
// is random), then the common step with its own draws, then the texture tint.
#include <algorithm>
#include <cmath>

#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Shape/ShapeModule.h"
#include "Runtime/ParticleSystem/Shape/ShapeTextureSampler.h"

namespace
{

// What a sampler gives for one group: local positions and directions and the
// texture coordinates of the tint.
struct SampledGroup
{
    ParticleGroup positions;
    ParticleGroup directions;
    float u[4];
    float v[4];

    void Set(int lane, const Vector3f& p, const Vector3f& d, float tu, float tv)
    {
        positions.x[lane] = p.x;
        positions.y[lane] = p.y;
        positions.z[lane] = p.z;
        directions.x[lane] = d.x;
        directions.y[lane] = d.y;
        directions.z[lane] = d.z;
        u[lane] = tu;
        v[lane] = tv;
    }
};

// Box shell and edge: which axes sit on a face (snapped to 0 or 1).
void BoxFaces(Rand4& random, const Vector3f& thickness, bool edges, SampledGroup& out)
{
    // The draws are taken for whole groups before the lane loop. Reordering them would change
    // which particles a given seed produces.
    float u[3][4];
    for (auto& axis : u)
        DrawUniform4(random, axis);
    float unused[4];
    uint32_t raw[4];
    DrawUniform4(random, unused, raw);
    float v[3][4];
    for (auto& axis : v)
        DrawUniform4(random, axis);
    for (int lane = 0; lane < 4; ++lane)
    {
        const uint32_t face = raw[lane] % 3u;
        float p[3];
        for (uint32_t i = 0; i < 3; ++i)
        {
            // A shell snaps the one chosen axis, which puts the point on a face. An edge snaps the
            // other two: with face 1, x and z go to 0 or 1 and y stays free, giving an edge
            // parallel to y.
            const bool snapped = edges ? i != face : i == face;
            const float s = snapped ? (u[i][lane] >= 0.5f ? 1.0f : 0.0f) : u[i][lane];
            p[i] = s * (1.0f - v[i][lane] * thickness[static_cast<int>(i)]);
        }
        // Subtracting 0.5 centres the unit box on the origin, while the texture coordinates keep
        // the uncentred x and y.
        out.Set(lane, Vector3f(p[0] - 0.5f, p[1] - 0.5f, p[2] - 0.5f), Vector3f(0, 0, 1), p[0], p[1]);
    }
}
} // namespace

template <class Sampler>
void ShapeModule::PlaceGroups(ParticleSystemParticles& particles, const Matrix4x4f& emitter, const Matrix4x4f& shape, size_t first, uint32_t flags,
                              const ShapeRandomization& amounts, Sampler&& sampler)
{
    ShapeTextureSampler texture;
    texture.Init(*this);
    const bool tint = texture.HasPixels();
    const size_t count = particles.GetParticleCount();
    // The sampler fills four lanes even when fewer particles remain. With first 8 and count 14 the
    // groups start at 8 and 12, and the second one samples lanes for 12 to 15. The sampler gets
    // group - first, so walks count from the start of this call.
    for (size_t group = first; group < count; group += 4)
    {
        SampledGroup sampled;
        sampler(static_cast<uint32_t>(group - first), sampled);
        // This step turns the sampled positions into the offsets added to the particles, so the
        // tint works from the u and v saved by the sampler and not from the positions.
        FinishParticleGroup(emitter, shape, particles, group, sampled.positions, sampled.directions, m_Random, amounts, flags);
        if (tint)
            texture.TintParticles(particles, group, sampled.u, sampled.v);
    }
}

// Works out the constants shared by the shapes once, then hands PlaceGroups a sampler chosen by
// type. The samplers capture locals by reference, which is sound because PlaceGroups runs them
// before this method returns.
void ShapeModule::PlacePrimitive(ParticleSystemParticles& particles, const EmissionTiming& timing, const Matrix4x4f& emitter, const Matrix4x4f& shape,
                                 size_t first, uint32_t flags, uint32_t n)
{
    const float r = radius.value;
    const float t = radiusThickness;
    // This is (1 - t) cubed, the inner bound for volume-uniform sampling: thickness 0.5 gives
    // 0.125. At thickness 1 the logarithm is minus infinity and the result 0; a thickness above 1
    // would give NaN, which the clamp to 0..1 prevents.
    const float c3 = std::exp2(3.0f * std::log2(1.0f - t));
    const float c2 = (1.0f - t) * (1.0f - t);
    // The floor keeps q and f in the cone and donut samplers above 0 when thickness is 1.
    const float a = std::max(1.0f - t, 0.001f);
    const float coneAngle = angle * kShapeDegreesToRadians;
    const float sinA = std::sin(coneAngle);
    const float cosA = std::cos(coneAngle);
    const float arcRange = arc.value * kShapeDegreesToRadians;
    // The comparison is exact, so 359.9 counts as a partial arc. The arc clamp and the default
    // both yield exactly 360.
    const bool fullCircle = arc.value == 360.0f;
    const ShapeRandomization amounts{randomDirectionAmount, sphericalDirectionAmount, randomPositionAmount};
    Rand4& random = m_Random;

    auto arcValues = [&](uint32_t k0, float theta[4]) {
        MultiModeValues(arc, arcRange, kShapeTwoPi, m_ArcPhase, m_ArcPhasePrevious, fullCircle, false, timing, k0, n, theta);
    };
    auto place = [&](const ShapeRandomization& used, auto&& sampler) { PlaceGroups(particles, emitter, shape, first, flags, used, sampler); };

    switch (type)
    {
        case kShapeSphere:
        case kShapeHemisphere:
        {
            const bool hemisphere = type == kShapeHemisphere;
            place(amounts, [&](uint32_t k0, SampledGroup& out) {
                float theta[4], zs[4], rs[4];
                arcValues(k0, theta);
                DrawUniform4(random, zs);
                DrawUniform4(random, rs);
                for (int lane = 0; lane < 4; ++lane)
                {
                    // Equal steps in z cover equal areas of a sphere, so a uniform z spreads
                    // points evenly. A draw of 0.25 gives z = -0.5 on the sphere; the hemisphere
                    // squeezes uz into 0.5..1, so the same draw gives 0.625 and z = 0.25.
                    const float uz = hemisphere ? 0.5f + 0.5f * zs[lane] : zs[lane];
                    const float z = 2.0f * uz - 1.0f;
                    const float ring = std::sqrt(std::max(1.0f - z * z, 0.0f));
                    const Vector3f d(ring * std::cos(theta[lane]), ring * std::sin(theta[lane]), z);
                    // The cube root makes the density even by volume. With thickness 0.5 a draw of
                    // 0 gives the full radius, and draws near 1 approach half of it.
                    const float rho = r * std::cbrt(1.0f - rs[lane] * (1.0f - c3));
                    out.Set(lane, d * rho, d, theta[lane] / kShapeTwoPi, uz);
                }
            });
            break;
        }
        case kShapeCone:
        {
            ShapeRandomization coneAmounts = amounts;
            // The cone blends its random direction inside the sampler, so the common step gets 0;
            // passing the setting on would randomise the direction twice.
            coneAmounts.direction = 0.0f;
            place(coneAmounts, [&](uint32_t k0, SampledGroup& out) {
                float theta[4], qs[4], phis[4] = {}, sigmas[4] = {};
                arcValues(k0, theta);
                DrawUniform4(random, qs);
                // These two draws happen only when the setting is above 0, so turning it on also
                // shifts the random numbers taken by the later steps and groups.
                if (randomDirectionAmount > 0.0f)
                {
                    DrawUniform4(random, phis);
                    DrawUniform4(random, sigmas);
                }
                for (int lane = 0; lane < 4; ++lane)
                {
                    // q is the squared relative radius, and its root spreads points evenly over
                    // the disc. Thickness 0.75 gives a = 0.25, so rr runs from 0.5 to 1.
                    const float q = 1.0f - qs[lane] * (1.0f - a);
                    const float rr = std::sqrt(q);
                    const float c = std::cos(theta[lane]);
                    const float s = std::sin(theta[lane]);
                    float bx = rr * c;
                    float by = rr * s;
                    // The sideways part of the direction grows with the distance from the axis:
                    // near the centre a particle goes almost straight along z, and at the rim it
                    // leans by the full cone angle.
                    float dx = bx;
                    float dy = by;
                    if (randomDirectionAmount > 0.0f)
                    {
                        const float phi = kShapeTwoPi * phis[lane];
                        const float sigma = std::sqrt(1.0f - 0.999f * sigmas[lane]);
                        // Blends towards a random point of the unit disc: amount 0 keeps the
                        // outward lean and amount 1 replaces it. The start position still uses bx
                        // and by.
                        dx = bx + (sigma * std::cos(phi) - bx) * randomDirectionAmount;
                        dy = by + (sigma * std::sin(phi) - by) * randomDirectionAmount;
                    }
                    out.Set(lane, Vector3f(r * bx, r * by, 0.0f), Vector3f(sinA * dx, sinA * dy, cosA), 0.5f + 0.5f * q * c, 0.5f + 0.5f * q * s);
                }
            });
            break;
        }
        case kShapeConeVolume:
            place(amounts, [&](uint32_t k0, SampledGroup& out) {
                float theta[4], qs[4], ls[4];
                arcValues(k0, theta);
                DrawUniform4(random, qs);
                DrawUniform4(random, ls);
                for (int lane = 0; lane < 4; ++lane)
                {
                    const float q = 1.0f - qs[lane] * (1.0f - a);
                    const float rr = std::sqrt(q);
                    const float c = std::cos(theta[lane]);
                    const float s = std::sin(theta[lane]);
                    const Vector3f d(sinA * rr * c, sinA * rr * s, cosA);
                    const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
                    // Inside the rim d is shorter than 1, so it is normalised before being scaled
                    // by length. The guard avoids dividing by zero.
                    const Vector3f unit = squared > 1e-30f ? d * (1.0f / std::sqrt(squared)) : Vector3f(0, 0, 0);
                    // The distance is measured along the slanted direction from the base disc, not
                    // along z: length 5 and a draw of 0.4 move the point 2 units.
                    const Vector3f p = Vector3f(r * rr * c, r * rr * s, 0.0f) + unit * (length * ls[lane]);
                    out.Set(lane, p, d, 0.5f + 0.5f * q * c, 0.5f + 0.5f * q * s);
                }
            });
            break;
        case kShapeBox:
            place(amounts, [&](uint32_t, SampledGroup& out) {
                float xs[4], ys[4], zs[4];
                DrawUniform4(random, xs);
                DrawUniform4(random, ys);
                DrawUniform4(random, zs);
                for (int lane = 0; lane < 4; ++lane)
                    out.Set(lane, Vector3f(xs[lane] - 0.5f, ys[lane] - 0.5f, zs[lane] - 0.5f), Vector3f(0, 0, 1), xs[lane], ys[lane]);
            });
            break;
        case kShapeBoxShell:
        case kShapeBoxEdge:
        {
            const bool edges = type == kShapeBoxEdge;
            place(amounts, [&](uint32_t, SampledGroup& out) { BoxFaces(random, boxThickness, edges, out); });
            break;
        }
        case kShapeCircle:
            place(amounts, [&](uint32_t k0, SampledGroup& out) {
                float theta[4], rs[4];
                arcValues(k0, theta);
                DrawUniform4(random, rs);
                for (int lane = 0; lane < 4; ++lane)
                {
                    // The root makes the density even by area, from an inner radius of 1 - t:
                    // thickness 0.75 starts at 0.25 here, whereas the cone's unsquared bound
                    // starts at 0.5.
                    const float rr = std::sqrt(c2 + (1.0f - c2) * rs[lane]);
                    const float c = std::cos(theta[lane]);
                    const float s = std::sin(theta[lane]);
                    out.Set(lane, Vector3f(r * rr * c, r * rr * s, 0.0f), Vector3f(c, s, 0.0f), 0.5f + 0.5f * rr * c, 0.5f + 0.5f * rr * s);
                }
            });
            break;
        case kShapeSingleSidedEdge:
            place(amounts, [&](uint32_t k0, SampledGroup& out) {
                float w[4];
                // This is the one shape here that walks radius instead of arc. A w from 0 to r
                // maps to x from -r to r: with r = 2, w = 0.5 gives x = -1 and u = 0.25.
                MultiModeValues(radius, r, 1.0f, m_RadiusPhase, m_RadiusPhasePrevious, false, true, timing, k0, n, w);
                for (int lane = 0; lane < 4; ++lane)
                    out.Set(lane, Vector3f(2.0f * w[lane] - r, 0.0f, 0.0f), Vector3f(0, 1, 0), w[lane] / r, 0.0f);
            });
            break;
        case kShapeDonut:
            place(amounts, [&](uint32_t k0, SampledGroup& out) {
                float theta[4], phis[4], fs[4];
                arcValues(k0, theta);
                DrawUniform4(random, phis);
                DrawUniform4(random, fs);
                for (int lane = 0; lane < 4; ++lane)
                {
                    const float phi = kShapeTwoPi * phis[lane];
                    // f is the share of the tube radius and is drawn linearly, without a root, so
                    // particles gather more densely towards the middle of the tube.
                    const float f = a + (1.0f - a) * fs[lane];
                    const float h = f * donutRadius;
                    const float ct = std::cos(theta[lane]), st = std::sin(theta[lane]);
                    const float cp = std::cos(phi), sp = std::sin(phi);
                    // k is the distance from the donut's axis. With r = 1, donutRadius 0.2 and f =
                    // 1 it runs from 1.2 on the outer side to 0.8 on the inner side. The direction
                    // points away from the centre line of the tube.
                    const float k = r + h * cp;
                    out.Set(lane, Vector3f(k * ct, k * st, h * sp), Vector3f(ct * cp, st * cp, sp), 0.5f + 0.5f * f * cp, 0.5f + 0.5f * f * sp);
                }
            });
            break;
        case kShapeRectangle:
            place(amounts, [&](uint32_t, SampledGroup& out) {
                float xs[4], ys[4];
                DrawUniform4(random, xs);
                DrawUniform4(random, ys);
                for (int lane = 0; lane < 4; ++lane)
                    out.Set(lane, Vector3f(xs[lane] - 0.5f, ys[lane] - 0.5f, 0.0f), Vector3f(0, 0, 1), xs[lane], ys[lane]);
            });
            break;
        default:
            // The legacy values (and anything else) place nothing.
            break;
    }
}
