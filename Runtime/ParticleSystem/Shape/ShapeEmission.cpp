// Placement of new particles: the shape transform, the multi-mode walks, the
// common finishing step and the bounds estimate. The primitive samplers are in
// ShapePrimitiveSamplers.cpp. Placement may run on the update job; it reads
// the prepared cache and changes only the module's random lanes, phases and
// spawn count, and the particle storage it is given.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Shape/ShapeModule.h"

namespace
{

// The bits of 2^-23 plus one unit in the last place, copied in so that the value is exact. The
// largest 23-bit number times this rounds to 1.0; times a plain 2^-23 it would stay just below.
float UniformScale()
{
    const uint32_t bits = 0x34000001u;
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// Affine only: the bottom row is ignored and there is no division by w.
Vector3f MultiplyPoint(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f(m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3), m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
                    m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3));
}

// Leaves out the translation column, as directions and offsets need.
Vector3f MultiplyVector(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z, m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
                    m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z);
}

// v / |v|, or (0, 0, 1) when |v|^2 <= 1e-30.
Vector3f NormalizedOrZ(const Vector3f& v)
{
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    // Written as a negated greater-than so that a NaN length also takes the fallback.
    if (!(squared > 1e-30f))
        return Vector3f(0.0f, 0.0f, 1.0f);
    const float inverse = 1.0f / std::sqrt(squared);
    return Vector3f(v.x * inverse, v.y * inverse, v.z * inverse);
}

// A random unit vector per lane from two draws.
void RandomUnitVectors(Rand4& random, Vector3f out[4])
{
    float a[4];
    float b[4];
    DrawUniform4(random, a);
    DrawUniform4(random, b);
    for (int lane = 0; lane < 4; ++lane)
    {
        // A uniform angle with a uniform height z gives points spread evenly over the sphere; two
        // uniform angles would crowd them at the poles.
        const float theta = kShapeTwoPi * a[lane];
        const float z = 2.0f * b[lane] - 1.0f;
        const float r = std::sqrt(std::max(1.0f - z * z, 0.0f));
        out[lane] = Vector3f(r * std::cos(theta), r * std::sin(theta), z);
    }
}

// Folds a value into the range from either side. With range 4, 9 becomes 1 and -1 becomes 3. The
// range must be above zero, which MultiModeValues checks before calling.
float Wrap(float value, float range)
{
    float v = value - range * std::trunc(value / range);
    if (v < 0.0f)
        v += range;
    return v;
}

// Runs up to the range and back down with a period of twice the range. With range 4, the value 5
// gives x = 1.25 and m just under 0.75, so about 3. Negative values mirror positive ones.
float PingPong(float value, float range)
{
    const float x = value / range;
    float m = std::fabs(x - 2.0f * std::trunc(x / 2.0f));
    // The small subtraction matters at the turning point: for m = 1 the floor below would
    // otherwise take away the whole 1 and drop the result to 0 instead of nearly the range.
    if (m >= 1.0f)
        m = 2.0f - m - 0.000001f;
    return range * (m - std::floor(m));
}
} // namespace

float EmissionTiming::At(uint32_t k) const
{
    // With step 0.25 and offset 0.5, particle 2 lies at 0.625. The clamp keeps MultiModeValues
    // from interpolating beyond the two phases it is given.
    return std::clamp(step * (offset + static_cast<float>(k)), 0.0f, 1.0f);
}

// One call advances the generator once for the four lanes together. The raw words keep the bits
// above the low 23, which the uniform values do not use.
void DrawUniform4(Rand4& random, float out[4], uint32_t raw[4])
{
    uint32_t w[4];
    random.Get(w);
    const float scale = UniformScale();
    for (int lane = 0; lane < 4; ++lane)
    {
        out[lane] = static_cast<float>(w[lane] & 0x7FFFFFu) * scale;
        if (raw != nullptr)
            raw[lane] = w[lane];
    }
}

void ShapeModule::RandomSpreadValue(Rand4& random, float range, float step, float out[4])
{
    float u[4];
    DrawUniform4(random, u);
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = step > 0.0f ? step * std::floor(std::ceil(range / step) * u[lane]) : range * u[lane];
}

// Fills four lanes for the particles k0 to k0 + 3 of an emission of n. The random mode draws from
// m_Random, the burst mode uses just the particle's index, and the two walking modes interpolate
// the phases kept by AdvancePhases. Spread is a fraction of the range.
void ShapeModule::MultiModeValues(const MultiModeParameter& parameter, float range, float scale, float phase, float previous, bool fullCircle,
                                  bool spreadEvenlyToEnd, const EmissionTiming& timing, uint32_t k0, uint32_t n, float out[4])
{
    const float step = parameter.spread * range;
    if (parameter.mode == kMultiModeRandom)
    {
        RandomSpreadValue(m_Random, range, step, out);
        return;
    }
    for (int lane = 0; lane < 4; ++lane)
    {
        const uint32_t k = k0 + static_cast<uint32_t>(lane);
        if (parameter.mode == kMultiModeBurstSpread)
        {
            // A single particle would divide by zero, so it uses 1. On a full circle both ends are
            // the same point, so the divisor is n: four particles over 360 land at 0, 90, 180 and
            // 270. Otherwise it is n - 1, and they reach the end at 0, 120, 240 and 360.
            float divisor = n == 1 ? 1.0f : static_cast<float>(n) - 1.0f;
            if (fullCircle && !spreadEvenlyToEnd)
                divisor = static_cast<float>(n);
            float v = range * static_cast<float>(k) / divisor;
            if (step > 0.0f)
                v = step * std::floor(v / step);
            out[lane] = v;
            continue;
        }
        const float t = timing.At(k);
        // Time 0 is the end of the step and takes the current phase; time 1 takes the previous
        // one. Phase 2, previous 1 and t = 0.25 give 1.75.
        float phi = (phase + t * (previous - phase)) * scale;
        if (step > 0.0f)
            phi = step * std::floor(phi / step);
        // Both folding helpers divide by the range, so an empty or NaN range has to be handled
        // first.
        if (!(range > 0.0f))
        {
            out[lane] = 0.0f;
            continue;
        }
        out[lane] = parameter.mode == kMultiModeLoop ? Wrap(phi, range) : PingPong(phi, range);
    }
}

Matrix4x4f ShapeModule::GetShapeRotation() const
{
    // Half angles, since the rotation is composed as a quaternion before it becomes a matrix.
    const float hx = m_Rotation.x * kShapeDegreesToRadians * 0.5f;
    const float hy = m_Rotation.y * kShapeDegreesToRadians * 0.5f;
    const float hz = m_Rotation.z * kShapeDegreesToRadians * 0.5f;
    const float cx = std::cos(hx), sx = std::sin(hx);
    const float cy = std::cos(hy), sy = std::sin(hy);
    const float cz = std::cos(hz), sz = std::sin(hz);
    // z first, then x, then y.
    const float qx = cy * cz * sx + sy * cx * sz;
    const float qy = sy * cx * cz - cy * sx * sz;
    const float qz = cy * cx * sz - sy * cz * sx;
    const float qw = cy * cx * cz + sy * sx * sz;
    Matrix4x4f m = Matrix4x4f::identity;
    m(0, 0) = 1.0f - 2.0f * (qy * qy + qz * qz);
    m(0, 1) = 2.0f * (qx * qy - qz * qw);
    m(0, 2) = 2.0f * (qx * qz + qy * qw);
    m(1, 0) = 2.0f * (qx * qy + qz * qw);
    m(1, 1) = 1.0f - 2.0f * (qx * qx + qz * qz);
    m(1, 2) = 2.0f * (qy * qz - qx * qw);
    m(2, 0) = 2.0f * (qx * qz - qy * qw);
    m(2, 1) = 2.0f * (qy * qz + qx * qw);
    m(2, 2) = 1.0f - 2.0f * (qx * qx + qy * qy);
    return m;
}

Matrix4x4f ShapeModule::GetShapeMatrix() const
{
    Matrix4x4f m = GetShapeRotation();
    const float scale[3] = {m_Scale.x, m_Scale.y, m_Scale.z};
    // Scaling the columns applies the scale before the rotation, along the shape's own axes. The
    // position is stored afterwards and so stays unscaled.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m(row, column) *= scale[column];
    m(0, 3) = m_Position.x;
    m(1, 3) = m_Position.y;
    m(2, 3) = m_Position.z;
    return m;
}

// Takes positions and directions in shape space and writes the finished group into the particle
// storage. On return, positions holds the emitter-oriented offsets, while directions is unchanged.
// An amount of zero draws nothing, so the amounts decide how far the random lanes advance.
void ShapeModule::FinishParticleGroup(const Matrix4x4f& emitter, const Matrix4x4f& shape, ParticleSystemParticles& particles, size_t group,
                                      ParticleGroup& positions, ParticleGroup& directions, Rand4& random, const ShapeRandomization& amounts,
                                      uint32_t flags)
{
    Vector3f direction[4];
    Vector3f position[4];
    for (int lane = 0; lane < 4; ++lane)
    {
        direction[lane] = NormalizedOrZ(Vector3f(directions.x[lane], directions.y[lane], directions.z[lane]));
        position[lane] = Vector3f(positions.x[lane], positions.y[lane], positions.z[lane]);
    }
    if (amounts.direction > 0.0f)
    {
        Vector3f v[4];
        RandomUnitVectors(random, v);
        // The blend is not renormalised here; the velocity is normalised after the shape matrix
        // further down.
        for (int lane = 0; lane < 4; ++lane)
            direction[lane] = direction[lane] + (v[lane] - direction[lane]) * amounts.direction;
    }
    // Pulls the direction towards the ray from the shape's origin through the particle. It has to
    // run before the position is jittered, so that it sees the sampled point.
    if (amounts.spherical > 0.0f)
        for (int lane = 0; lane < 4; ++lane)
            direction[lane] = direction[lane] + (NormalizedOrZ(position[lane]) - direction[lane]) * amounts.spherical;
    if (amounts.position > 0.0f)
    {
        Vector3f v[4];
        RandomUnitVectors(random, v);
        for (int lane = 0; lane < 4; ++lane)
            position[lane] = position[lane] + v[lane] * amounts.position;
    }

    for (int lane = 0; lane < 4; ++lane)
    {
        const size_t i = group + static_cast<size_t>(lane);
        // The offset is added, so the storage must already hold each particle's starting position.
        const Vector3f offset = MultiplyVector(emitter, MultiplyPoint(shape, position[lane]));
        particles.position.x.data()[i] += offset.x;
        particles.position.y.data()[i] += offset.y;
        particles.position.z.data()[i] += offset.z;
        positions.x[lane] = offset.x;
        positions.y[lane] = offset.y;
        positions.z[lane] = offset.z;

        // Normalising after the shape matrix keeps a stretched shape from changing the length. The
        // velocity is assigned, not added, so an earlier value is lost.
        const Vector3f start = MultiplyVector(emitter, NormalizedOrZ(MultiplyVector(shape, direction[lane])));
        particles.velocity.x.data()[i] = start.x;
        particles.velocity.y.data()[i] = start.y;
        particles.velocity.z.data()[i] = start.z;

        const Vector3f& d = direction[lane];
        if (particles.uses3DRotation && (flags & kShapeFinishAlignToDirection) != 0)
        {
            const float horizontal = d.x * d.x + d.z * d.z;
            float pitch;
            float yaw;
            // A vertical direction has no heading for the yaw, so fixed quarter turns are used
            // instead. In the normal case a direction of +z gives pitch 0 and a yaw of half a
            // turn.
            if (horizontal > 1e-30f)
            {
                pitch = std::atan2(-d.y, std::sqrt(horizontal));
                yaw = std::atan2(d.x, -d.z);
            }
            else
                pitch = yaw = d.y > 0.0f ? -kShapeHalfPi : (d.y < 0.0f ? kShapeHalfPi : 0.0f);
            particles.rotation.x.data()[i] += pitch;
            particles.rotation.y.data()[i] += yaw;
        }
        if (particles.usesAxisOfRotation && (flags & kShapeFinishRotationAxis) != 0)
        {
            // The direction's xy part turned by 90 degrees: +x gives +y. When that part is 0.1
            // long or shorter, the particle's offset is turned instead, and if that is too short
            // as well, the axis is +y.
            Vector3f axis(-d.y, d.x, 0.0f);
            if (axis.x * axis.x + axis.y * axis.y <= 0.01f)
                axis = Vector3f(-offset.y, offset.x, 0.0f);
            const float squared = axis.x * axis.x + axis.y * axis.y;
            axis = squared > 0.01f ? axis * (1.0f / std::sqrt(squared)) : Vector3f(0.0f, 1.0f, 0.0f);
            particles.axisOfRotation.x.data()[i] = axis.x;
            particles.axisOfRotation.y.data()[i] = axis.y;
            particles.axisOfRotation.z.data()[i] = axis.z;
        }
    }
}

// Builds the matrices, then sends the group to the mesh or the primitive samplers according to the
// shape type. For mesh-like types AcquireMeshData must have run before, as nothing is built here.
void ShapeModule::PlaceEmittedParticles(const ParticleSystemReadOnlyState&, const ParticleSystemState& state, ParticleSystemParticles& particles,
                                        const EmissionTiming& timing, const Matrix4x4f& emitter, size_t first, bool setRotationAxis, uint32_t n)
{
    Matrix4x4f shape = GetShapeMatrix();
    const float scale[3] = {state.emitterScale.x, state.emitterScale.y, state.emitterScale.z};
    // Scaling whole rows, the translation included, applies the emitter's scale after the shape's
    // own transform, so the shape's position is scaled too.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            shape(row, column) *= scale[row];
    // The emitter's translation is dropped because FinishParticleGroup adds an offset to positions
    // already in the storage.
    Matrix4x4f orientation = Matrix4x4f::identity;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            orientation(row, column) = emitter(row, column);

    const uint32_t flags = (alignToDirection ? kShapeFinishAlignToDirection : 0u) | (setRotationAxis ? kShapeFinishRotationAxis : 0u);
    if (type == kShapeMesh || type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer || type == kShapeSprite || type == kShapeSpriteRenderer)
    {
        // Without geometry the particles keep the position and velocity they came with, and the
        // spawn count does not move.
        if (m_MeshData == nullptr || m_MeshPrimitives.empty())
            return;
        const ChannelInfo& color = m_MeshData->m_VertexData.GetChannel(kVertexChannelColor);
        if (color.format == kVertexFormatFloat)
            PlaceOnMeshFloatColors(particles, timing, orientation, shape, first, flags);
        else
            PlaceOnMeshByteColors(particles, timing, orientation, shape, first, flags);
        // The count carries on from one emission call to the next, so it advances only after a
        // placement.
        m_MeshSpawnCount += n;
        return;
    }
    PlacePrimitive(particles, timing, orientation, shape, first, flags, n);
}

void ShapeModule::AdvancePhases(const ParticleSystemReadOnlyState& readOnlyState, const ParticleSystemState& state, float dt)
{
    const float tau = readOnlyState.lengthInSec > 0.0f ? state.time / readOnlyState.lengthInSec : 0.0f;
    // The members are references, so writing through a const Walk still changes the module's
    // phases.
    struct Walk
    {
        const MultiModeParameter& parameter;
        float& phase;
        float& previous;
    };
    const Walk walks[] = {{radius, m_RadiusPhase, m_RadiusPhasePrevious},
                          {arc, m_ArcPhase, m_ArcPhasePrevious},
                          {m_MeshSpawn, m_MeshSpawnPhase, m_MeshSpawnPhasePrevious}};
    for (const Walk& walk : walks)
    {
        // The old phase is kept so that MultiModeValues can spread particles over the step: with
        // speed 2, dt 0.5 and phase 3, they lie between 3 and 4. The phase itself is not wrapped
        // here; Wrap and PingPong fold it when it is read.
        walk.previous = walk.phase;
        // The maximum branch: the random value 1 picks the upper constant or curve.
        walk.phase += dt * walk.parameter.speed.Evaluate(tau, 1.0f);
    }
}

// Estimates the space reached by the shape's box and its start speeds. The box is overwritten, not
// grown. speeds holds the minimum, then the maximum, and is also an output: with random directions
// both entries are replaced by their magnitudes.
void ShapeModule::GetShapeBounds(MinMaxAABB& box, const Vector3f& shapeScale, float speeds[2]) const
{
    const float r = radius.value;
    const float a = angle * kShapeDegreesToRadians;
    const float l = length;
    const float d = donutRadius;
    Vector3f min;
    Vector3f max;
    switch (type)
    {
        case kShapeSphere: min = Vector3f(-r, -r, -r), max = Vector3f(r, r, r); break;
        case kShapeHemisphere: min = Vector3f(-r, -r, 0), max = Vector3f(r, r, r); break;
        case kShapeCone: min = Vector3f(-r, -r, 0), max = Vector3f(r, r, 0); break;
        case kShapeConeVolume:
        {
            // The far end widens with the angle: radius 1, length 5 and 30 degrees give 1 + 2.5 =
            // 3.5, at a height of about 4.33.
            const float b = r + l * std::sin(a);
            min = Vector3f(-b, -b, 0);
            max = Vector3f(b, b, l * std::cos(a));
            break;
        }
        case kShapeBox:
        case kShapeBoxShell:
        case kShapeBoxEdge: min = Vector3f(-0.5f, -0.5f, -0.5f), max = Vector3f(0.5f, 0.5f, 0.5f); break;
        // The 0.1 gives a flat shape some thickness, so its box is not empty along that axis.
        case kShapeCircle: min = Vector3f(-r, -r, -0.1f), max = Vector3f(r, r, 0.1f); break;
        case kShapeSingleSidedEdge: min = Vector3f(-r, -0.1f, -0.1f), max = Vector3f(r, 0.1f, 0.1f); break;
        case kShapeDonut: min = Vector3f(-(r + d), -(r + d), -d), max = Vector3f(r + d, r + d, d); break;
        case kShapeRectangle: min = Vector3f(-0.5f, -0.5f, 0), max = Vector3f(0.5f, 0.5f, 0); break;
        case kShapeMesh:
        case kShapeMeshRenderer:
        case kShapeSkinnedMeshRenderer:
        case kShapeSprite:
        case kShapeSpriteRenderer:
            // Read from the cache, so the box is as recent as the last ResolveMeshSource.
            min = m_CachedMeshBounds.GetCenter() - m_CachedMeshBounds.GetExtent();
            max = m_CachedMeshBounds.GetCenter() + m_CachedMeshBounds.GetExtent();
            break;
        default:
            // Legacy values never load; they place nothing, at the origin.
            min = max = Vector3f(0, 0, 0);
            break;
    }
    MinMaxAABB shapeBox = TransformMinMaxAABBCorners(MinMaxAABB(min, max), GetShapeMatrix());
    for (int i = 0; i < 3; ++i)
    {
        shapeBox.m_Min[i] *= shapeScale[i];
        shapeBox.m_Max[i] *= shapeScale[i];
    }

    Vector3f dmin(-1, -1, -1);
    Vector3f dmax(1, 1, 1);
    const float sa = std::sin(a);
    // Directions fill the whole cube unless the shape limits them, and randomising lifts that
    // limit. The plain cone keeps its limit in either case.
    if (randomDirectionAmount == 0.0f || type == kShapeCone)
    {
        switch (type)
        {
            case kShapeHemisphere: dmin = Vector3f(-1, -1, 0); break;
            case kShapeCone:
            case kShapeConeVolume: dmin = Vector3f(-sa, -sa, 0), dmax = Vector3f(sa, sa, 1); break;
            case kShapeBox:
            case kShapeBoxShell:
            case kShapeBoxEdge:
            case kShapeRectangle:
            case kShapeSprite:
            case kShapeSpriteRenderer: dmin = Vector3f(0, 0, 0), dmax = Vector3f(0, 0, 1); break;
            case kShapeSingleSidedEdge: dmin = Vector3f(0, 0, 0), dmax = Vector3f(0, 1, 0); break;
            default: break;
        }
    }
    if (randomDirectionAmount > 0.0f && type != kShapeCone)
    {
        speeds[0] = std::fabs(speeds[0]);
        speeds[1] = std::fabs(speeds[1]);
    }
    // Rotated but not scaled, matching FinishParticleGroup, where the normalised direction makes
    // the shape's scale drop out of the speed.
    const MinMaxAABB directionBox = TransformMinMaxAABBCorners(MinMaxAABB(dmin, dmax), GetShapeRotation());
    const float vmin = speeds[0];
    const float vmax = speeds[1];
    for (int i = 0; i < 3; ++i)
    {
        // Each side is moved out only if the speed points that way: a box from -1 to 1 with
        // directions from 0 to 1 and speed 5 becomes -1 to 6.
        float lo = std::min(shapeBox.m_Min[i], shapeBox.m_Min[i] + vmax * directionBox.m_Min[i]);
        float hi = std::max(shapeBox.m_Max[i], shapeBox.m_Max[i] + vmax * directionBox.m_Max[i]);
        lo = std::min({lo, vmin * directionBox.m_Min[i], vmin * directionBox.m_Max[i]});
        hi = std::max({hi, vmin * directionBox.m_Min[i], vmin * directionBox.m_Max[i]});
        box.m_Min[i] = lo;
        box.m_Max[i] = hi;
    }
}
