/*
 * Keeps the reference-counted settings of a force field and applies them to particle velocities.
 * ApplyForceFieldToParticles picks a loop built for the field's shape, which takes particles in
 * groups of four, moves their positions into field space and finds those within range. These then
 * go through force, gravity, swirl, vector field and drag in that order, each term working on the
 * velocity the one before it left. Random variation comes from the particle's own seed and an
 * offset per draw, so no random state is kept between calls.
 */
#include "Runtime/ParticleSystem/Modules/ForceFieldParameters.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/ParticleSystem/Modules/ParticleContactValues.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

// Every curve starts as a constant 0, and the loop leaves out terms whose scalar is 0, so a new
// block changes no velocity until a curve is set.
ForceFieldParameters::ForceFieldParameters(MemLabelId label)
    : forceX(label, kMinMaxCurveScalar, 0.0f), forceY(label, kMinMaxCurveScalar, 0.0f), forceZ(label, kMinMaxCurveScalar, 0.0f),
      gravityStrength(label, kMinMaxCurveScalar, 0.0f), swirlSpeed(label, kMinMaxCurveScalar, 0.0f),
      swirlAttraction(label, kMinMaxCurveScalar, 0.0f), dragStrength(label, kMinMaxCurveScalar, 0.0f),
      vectorSpeed(label, kMinMaxCurveScalar, 0.0f), vectorAttraction(label, kMinMaxCurveScalar, 0.0f), vectorPixels(label), m_Label(label)
{
}

// A new member has to be added to this list too, or copies silently get its default. The reference
// count is left out on purpose: it starts at 1 for the copy's own holder, whatever the source's
// count is.
ForceFieldParameters::ForceFieldParameters(const ForceFieldParameters& other)
    : shape(other.shape), rangeStart(other.rangeStart), rangeEnd(other.rangeEnd), cylinderLength(other.cylinderLength),
      gravityPivot(other.gravityPivot), randomTiltX(other.randomTiltX), randomTiltZ(other.randomTiltZ), forceX(other.forceX),
      forceY(other.forceY), forceZ(other.forceZ), gravityStrength(other.gravityStrength), swirlSpeed(other.swirlSpeed),
      swirlAttraction(other.swirlAttraction), dragStrength(other.dragStrength), dragBySize(other.dragBySize),
      dragBySpeed(other.dragBySpeed), vectorTexture(other.vectorTexture), vectorSpeed(other.vectorSpeed),
      vectorAttraction(other.vectorAttraction), cachedTextureID(other.cachedTextureID), vectorPixels(other.m_Label),
      vectorWidth(other.vectorWidth), vectorHeight(other.vectorHeight), vectorDepth(other.vectorDepth), m_Label(other.m_Label)
{
    // The texels travel together with cachedTextureID and the sizes, so a copy need not read the
    // texture again.
    vectorPixels.assign(other.vectorPixels.begin(), other.vectorPixels.end());
}

ForceFieldParameters* ForceFieldParameters::Create(MemLabelId label)
{
    // Allocated by hand with the label that Release later frees with; the private constructors and
    // destructor keep blocks from being made or destroyed any other way outside the class.
    void* block = VELTO_MALLOC_ALIGNED(label, sizeof(ForceFieldParameters), alignof(ForceFieldParameters));
    return new (block) ForceFieldParameters(label);
}

ForceFieldParameters* ForceFieldParameters::Copy(const ForceFieldParameters& other)
{
    void* block = VELTO_MALLOC_ALIGNED(other.m_Label, sizeof(ForceFieldParameters), alignof(ForceFieldParameters));
    return new (block) ForceFieldParameters(other);
}

void ForceFieldParameters::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes what other holders did to the block visible before it is
    // destroyed.
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Copied out first, because m_Label ends with the object and the free still needs it.
    const MemLabelId label = m_Label;
    this->~ForceFieldParameters();
    VELTO_FREE(label, this);
}

namespace
{
// One offset for each kind of draw, so that a particle's tilt, gravity, swirl and other values do
// not all follow the same number. Changing one changes how existing seeds behave.
constexpr uint32_t kTiltXOffset = 0xEEF627ABu;
constexpr uint32_t kTiltZOffset = 0x89375938u;
constexpr uint32_t kForceOffset = 0x49CA3FC1u;
constexpr uint32_t kGravityOffset = 0xF04DBBABu;
constexpr uint32_t kSwirlSpeedOffset = 0xBFB09356u;
constexpr uint32_t kSwirlAttractionOffset = 0xA12A3ABAu;
constexpr uint32_t kVectorSpeedOffset = 0x06539BFFu;
constexpr uint32_t kVectorAttractionOffset = 0x011BBAF4u;
constexpr uint32_t kDragOffset = 0x653AECF2u;

// The shape's distance of a field-space point and whether the shape leaves
// it out.
template <int Shape> float FieldDistance(const Vector3f& p, float cylinderLength, bool& excluded)
{
    if constexpr (Shape == kForceFieldSphere)
    {
        excluded = false;
        return Magnitude(p);
    }
    else if constexpr (Shape == kForceFieldHemisphere)
    {
        // Points at y = 0 still belong to the hemisphere.
        excluded = p.y < 0.0f;
        return Magnitude(p);
    }
    else if constexpr (Shape == kForceFieldCylinder)
    {
        // Distance is measured from the y axis, so the ends need their own test: a length of 4
        // leaves out points at |y| = 2 and beyond.
        excluded = std::fabs(p.y) >= cylinderLength * 0.5f;
        return std::sqrt(p.x * p.x + p.z * p.z);
    }
    else
    {
        excluded = false;
        // The largest coordinate by absolute value, which makes points of equal distance form a
        // cube: (1, -3, 2) is at distance 3.
        return std::max(std::fabs(p.x), std::max(std::fabs(p.y), std::fabs(p.z)));
    }
}

// Vectors too short to have a usable direction become zero instead of being divided by almost
// nothing, so gravity adds nothing at the field's center.
Vector3f ForceFieldNormalizeOrZero(const Vector3f& v)
{
    const float q = SqrMagnitude(v);
    return q > 1e-30f ? v / std::sqrt(q) : Vector3f::zero;
}

// Rows (cos a2, -sin a2, 0), (cos a1 sin a2, cos a1 cos a2, -sin a1),
// (sin a1 sin a2, sin a1 cos a2, cos a1).
struct TiltRotation
{
    float m[3][3];
    Vector3f Apply(const Vector3f& v) const
    {
        return Vector3f(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                        m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
    }
    // The transpose of a rotation is its inverse, so this takes a vector from the tilted space
    // back to the field's own.
    Vector3f ApplyTransposed(const Vector3f& v) const
    {
        return Vector3f(m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
                        m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z);
    }
};

// The shape is a template argument so that FieldDistance settles its branch at compile time. The
// loop divides by rangeEnd, so the caller must turn 0 away first.
template <int Shape>
void ForceFieldLoop(ParticleSystemParticles& particles, size_t first, size_t end, const Matrix4x4f& toField, const Matrix4x4f& toSimulation,
                    const ForceFieldParameters& f, const float deltaTime[4], float multiplier)
{
    const float inv = 1.0f / f.rangeEnd;
    const float s = f.rangeStart / f.rangeEnd;
    // Equal ends put every particle at that distance at time 1.
    const float k = f.rangeEnd != f.rangeStart ? f.rangeEnd / (f.rangeEnd - f.rangeStart) : 0.0f;
    // Distance at which gravity changes sides: a range of 2 to 10 with gravityPivot 0.25 puts it
    // at 4.
    const float pivot = f.rangeStart + (f.rangeEnd - f.rangeStart) * f.gravityPivot;
    const float tiltX = 6.2831855f * f.randomTiltX;
    const float tiltZ = 6.2831855f * f.randomTiltZ;
    const bool tilt = tiltX > 0.000001f || tiltZ > 0.000001f;
    // A term whose scalar is 0 is skipped for the whole call. Swirl needs both of its curves, so
    // swirlAttraction without a speed does not slow particles.
    const bool force = f.forceX.scalar != 0.0f || f.forceY.scalar != 0.0f || f.forceZ.scalar != 0.0f;
    const bool gravity = f.gravityStrength.scalar != 0.0f;
    const bool swirl = f.swirlSpeed.scalar != 0.0f && f.swirlAttraction.scalar != 0.0f;
    // vectorSpeed is not tested: with a speed of 0 the term still runs and draws the velocity
    // towards zero.
    const bool vectorField =
        !f.vectorPixels.empty() && f.vectorAttraction.scalar > 0.0f && f.vectorWidth > 0 && f.vectorHeight > 0 && f.vectorDepth > 0;
    const bool drag = f.dragStrength.scalar != 0.0f;

    for (size_t group = first; group < end; group += 4)
    {
        // The last group may be short: with first = 8 and end = 14 it holds particles 12 and 13,
        // and its unused lanes stay outside.
        const size_t groupEnd = std::min(end, group + 4);
        Vector3f local[4];
        Vector3f untilted[4];
        TiltRotation rotation[4];
        float dist[4];
        bool inside[4] = {false, false, false, false};
        bool any = false;
        for (size_t i = group; i < groupEnd; ++i)
        {
            const size_t lane = i - group;
            const Vector3f position(particles.position.x[i], particles.position.y[i], particles.position.z[i]);
            untilted[lane] = toField.MultiplyPoint3(position);
            local[lane] = untilted[lane];
            if (tilt)
            {
                // The draw is centered on 0 so that tilts go both ways: randomTiltX 0.5 makes
                // tiltX pi, and a draw of 0.75 turns by a quarter of that, about 0.785 radians.
                // The rotations are filled only when tilt is set, and later uses check the same
                // flag.
                const float a1 = tiltX * (RandomFromSeed(particles.randomSeed[i], kTiltXOffset) - 0.5f);
                const float a2 = tiltZ * (RandomFromSeed(particles.randomSeed[i], kTiltZOffset) - 0.5f);
                const float c1 = std::cos(a1), s1 = std::sin(a1), c2 = std::cos(a2), s2 = std::sin(a2);
                rotation[lane] = TiltRotation{{{c2, -s2, 0.0f}, {c1 * s2, c1 * c2, -s1}, {s1 * s2, s1 * c2, c1}}};
                local[lane] = rotation[lane].Apply(local[lane]);
            }
            bool excluded = false;
            dist[lane] = FieldDistance<Shape>(local[lane], f.cylinderLength, excluded);
            // Both ends of the range count as inside, while a distance that is not a number fails
            // the comparisons and leaves the particle alone.
            inside[lane] = f.rangeStart <= dist[lane] && dist[lane] <= f.rangeEnd && !excluded;
            any = any || inside[lane];
        }
        if (!any)
            continue;

        for (size_t i = group; i < groupEnd; ++i)
        {
            const size_t lane = i - group;
            if (!inside[lane])
                continue;
            const uint32_t seed = particles.randomSeed[i];
            // Equals (distance - rangeStart) / (rangeEnd - rangeStart): for a range of 2 to 10 and
            // distance 6 it is (0.6 - 0.2) * 1.25 = 0.5. The clamps absorb rounding at the ends.
            const float time = std::max(0.0f, (std::min(dist[lane], f.rangeEnd) * inv - s) * k);
            const Vector3f p = local[lane];
            Vector3f velocity(particles.velocity.x[i], particles.velocity.y[i], particles.velocity.z[i]);
            if (force)
            {
                // The three draws are made as separate statements because the order in which call
                // arguments are evaluated is not fixed, and x, y and z must keep their own
                // numbers.
                Rand draws(seed + kForceOffset);
                const float rx = draws.GetFloat();
                const float ry = draws.GetFloat();
                const float rz = draws.GetFloat();
                const Vector3f value(f.forceX.Evaluate(time, rx), f.forceY.Evaluate(time, ry), f.forceZ.Evaluate(time, rz));
                // Force acts as an acceleration, scaled by the time step: a value of 3 over 0.02 s
                // at multiplier 1 adds 0.06.
                velocity = velocity + toSimulation.MultiplyVector3(value) * (deltaTime[lane] * multiplier);
            }
            if (gravity)
            {
                // toSimulation knows nothing of the particle's tilt, so the tilt is undone before
                // the outward direction is converted.
                const Vector3f n = ForceFieldNormalizeOrZero(toSimulation.MultiplyVector3(tilt ? rotation[lane].ApplyTransposed(p) : p));
                const float g = f.gravityStrength.Evaluate(time, RandomFromSeed(seed, kGravityOffset)) * multiplier;
                // With a positive strength, particles nearer than the pivot are pushed outwards
                // and the others pulled inwards, so they gather around it. The step's length plays
                // no part in this term.
                velocity = velocity + (dist[lane] < pivot ? n * g : n * -g);
            }
            if (swirl)
            {
                // At right angles to the position, around the y axis: (1, 0, 0) gives (0, 0, -1).
                // On the axis it is zero, and the blend below then only slows the particle.
                Vector3f t(p.z, 0.0f, -p.x);
                if (tilt)
                    t = rotation[lane].ApplyTransposed(t);
                const Vector3f direction = ForceFieldNormalizeOrZero(toSimulation.MultiplyVector3(t));
                const float speed = f.swirlSpeed.Evaluate(time, RandomFromSeed(seed, kSwirlSpeedOffset)) * multiplier;
                const float attraction = f.swirlAttraction.Evaluate(time, RandomFromSeed(seed, kSwirlAttractionOffset)) * multiplier;
                // Moves the velocity part of the way to the target: from 0 towards 4 with
                // attraction 0.25 gives 1. The multiplier is in both speed and attraction, so it
                // raises the target as well as the pull.
                velocity = velocity + (direction * speed - velocity) * attraction;
            }
            if (vectorField)
            {
                // Maps -rangeEnd to rangeEnd onto the texels of one axis: with rangeEnd 2 and 8
                // texels, 1 falls in cell (0.25 + 0.5) * 8 = 6, and 2 is held to the last cell, 7.
                auto cell = [&f](float c, int32_t size)
                {
                    // Clamped before it becomes an integer: a cylinder's axis is
                    // not bounded by the range, and an infinite range over an
                    // infinite position gives no number at all.
                    const float position = (c * 0.5f / f.rangeEnd + 0.5f) * static_cast<float>(size);
                    // The negated test sends a position that is not a number to cell 0, as
                    // converting it to an integer would be undefined.
                    if (!(position >= 1.0f))
                        return 0;
                    if (position >= static_cast<float>(size - 1))
                        return size - 1;
                    return static_cast<int32_t>(position);
                };
                const int32_t ix = cell(p.x, f.vectorWidth), iy = cell(p.y, f.vectorHeight), iz = cell(p.z, f.vectorDepth);
                const ColorRGBAf& texel = f.vectorPixels[static_cast<size_t>(ix + f.vectorWidth * (iy + f.vectorHeight * iz))];
                const float speed = f.vectorSpeed.Evaluate(time, RandomFromSeed(seed, kVectorSpeedOffset));
                const float attraction = f.vectorAttraction.Evaluate(time, RandomFromSeed(seed, kVectorAttractionOffset)) * multiplier;
                // The same blend as for swirl, except that the multiplier is in the attraction
                // alone and leaves the target speed as it is.
                velocity = velocity + (toSimulation.MultiplyVector3(Vector3f(texel.r, texel.g, texel.b)) * speed - velocity) * attraction;
            }
            if (drag)
            {
                const Vector3f animated(particles.animatedVelocity.x[i], particles.animatedVelocity.y[i], particles.animatedVelocity.z[i]);
                // Drag brakes the whole motion, animated part included, but only velocity is
                // stored, so the animated part is taken off again at the end. With 3 and 1 along x
                // and a loss of 1, the total drops from 4 to 3 and velocity becomes 2.
                const Vector3f total = velocity + animated;
                const float speed = Magnitude(total);
                const float size = ParticleContactRadius(particles, i, 1.0f);
                float amount = f.dragStrength.Evaluate(time, RandomFromSeed(seed, kDragOffset));
                // Scales by the area of a disc with this diameter: a size of 2 multiplies by pi.
                if (f.dragBySize)
                    amount *= 3.1415927f * (size * 0.5f) * (size * 0.5f);
                if (f.dragBySpeed)
                    amount *= speed * speed;
                // Held at 0 so that strong drag stops a particle rather than turning it round.
                const float newSpeed = std::max(0.0f, speed - deltaTime[lane] * multiplier * amount);
                velocity = speed > 1e-15f ? total * (newSpeed / speed) - animated : -animated;
            }
            particles.velocity.x[i] = velocity.x;
            particles.velocity.y[i] = velocity.y;
            particles.velocity.z[i] = velocity.z;
        }
    }
}
} // namespace

void ApplyForceFieldToParticles(ParticleSystemParticles& particles, size_t first, size_t end, const Matrix4x4f& toField,
                                const Matrix4x4f& toSimulation, const ForceFieldParameters& parameters, const float deltaTime[4],
                                float multiplier)
{
    // A rangeEnd of 0 would be divided by in the loop.
    if (parameters.rangeEnd == 0.0f || multiplier == 0.0f)
        return;
    switch (parameters.shape)
    {
    case kForceFieldSphere:
        ForceFieldLoop<kForceFieldSphere>(particles, first, end, toField, toSimulation, parameters, deltaTime, multiplier);
        break;
    case kForceFieldHemisphere:
        ForceFieldLoop<kForceFieldHemisphere>(particles, first, end, toField, toSimulation, parameters, deltaTime, multiplier);
        break;
    case kForceFieldCylinder:
        ForceFieldLoop<kForceFieldCylinder>(particles, first, end, toField, toSimulation, parameters, deltaTime, multiplier);
        break;
    case kForceFieldBox:
        ForceFieldLoop<kForceFieldBox>(particles, first, end, toField, toSimulation, parameters, deltaTime, multiplier);
        break;
    // A shape value outside the enum leaves the particles as they are.
    default:
        break;
    }
}
