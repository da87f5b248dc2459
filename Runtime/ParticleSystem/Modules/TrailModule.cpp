/*
 * Keeps a ring of past positions for each particle and works out how long those points last.
 * Update first brings the history into a usable state and moves the module's clock on, then for
 * each particle drops old points before it considers a new one. Points carry the clock time of
 * their recording, so their age is the clock minus that stamp. Update changes the module as well
 * as the particles, whereas PointLifetime only reads.
 */
#include "Runtime/ParticleSystem/Modules/TrailModule.h"

#include <algorithm>

#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

// ResetDefaults runs last and sets the same scalar values again, along with the curves and
// gradients, so a changed default has to be made there to take effect.
TrailModule::TrailModule(MemLabelId label)
    : ParticleSystemModule(false), mode(kParticleTrailPerParticle), ratio(1.0f), lifetime(label), minVertexDistance(0.2f), textureMode(0),
      ribbonCount(1), shadowBias(0.5f), worldSpace(false), dieWithParticles(true), sizeAffectsWidth(true), sizeAffectsLifetime(false),
      inheritParticleColor(true), generateLightingData(false), splitSubEmitterRibbons(false), attachRibbonsToTransform(false),
      colorOverLifetime(label), widthOverTrail(label), colorOverTrail(label), trailResetPending(false), trailTime(0.0f)
{
    ResetDefaults();
}

void TrailModule::ResetDefaults()
{
    enabled = false;
    mode = kParticleTrailPerParticle;
    ratio = 1.0f;
    lifetime.Reset(kMinMaxCurveScalar, 1.0f);
    minVertexDistance = 0.2f;
    textureMode = 0;
    ribbonCount = 1;
    shadowBias = 0.5f;
    worldSpace = false;
    dieWithParticles = true;
    sizeAffectsWidth = true;
    sizeAffectsLifetime = false;
    inheritParticleColor = true;
    generateLightingData = false;
    splitSubEmitterRibbons = false;
    attachRibbonsToTransform = false;
    colorOverLifetime.Reset(kMinMaxGradientColor);
    widthOverTrail.Reset(kMinMaxCurveScalar, 1.0f);
    colorOverTrail.Reset(kMinMaxGradientColor);
    trailResetPending = false;
    trailTime = 0.0f;
}

namespace
{
// The record's value for one particle; curves without a polynomial form are
// read through a cache of the call's own, since the trail geometry asks from
// its jobs while other jobs may read the same curve.
float EvaluateForParticle(const MinMaxCurve& curve, float t, float r)
{
    // Only the two curve states can lack a polynomial form; constants and ready curves take the
    // direct path.
    const bool general =
        (curve.minMaxState == kMinMaxCurveCurve || curve.minMaxState == kMinMaxCurveTwoCurves) && !curve.IsPolynomialReady();
    if (!general)
        return curve.Evaluate(t, r);
    AnimationCurve::Cache cache;
    const MinMaxCurveStorage* max = curve.GetMaxStorage();
    const float hi = max != nullptr ? max->curve.Evaluate(t, &cache) * curve.scalar : 0.0f;
    if (curve.minMaxState != kMinMaxCurveTwoCurves)
        return hi;
    // The cache still describes the max curve, and the min curve has keys of its own, so it must
    // be emptied before it is used again.
    cache.Invalidate();
    const MinMaxCurveStorage* min = curve.GetMinStorage();
    const float lo = min != nullptr ? min->curve.Evaluate(t, &cache) * curve.scalar : 0.0f;
    return lo + r * (hi - lo);
}
} // namespace

// The curve is read at the particle's present age, so all its points share one lifetime that can
// change from step to step. With a curve value of 0.5 and a 4 s life (`invStartLifetime` 0.25)
// points last 2 s; a size of 2 makes that 4 s when size counts.
float TrailModule::PointLifetime(const ParticleSystemParticles& particles, size_t index, const ParticleChannel3& sizes) const
{
    const float t = particles.agePercent[index] * 0.01f;
    const float r = RandomFromSeed(particles.randomSeed[index], kLifetimeRandomOffset);
    float value = EvaluateForParticle(lifetime, t, r);
    if (sizeAffectsLifetime)
    {
        float size = sizes.x[index];
        if (particles.uses3DSize)
            size = std::max({size, sizes.y[index], sizes.z[index]});
        value = value * size;
    }
    return value / particles.invStartLifetime[index];
}

void TrailModule::Update(ParticleSystemUpdateData& data, ParticleSystemParticles& particles, size_t first, size_t end,
                         const float deltaTime[4])
{
    if (!particles.usesTrailHistory)
        particles.AddTrailHistory();
    ParticleTrailHistory& history = particles.trailHistory;
    // Points recorded in another space cannot be joined to new ones, so every slot is emptied, not
    // just those in [first, end).
    if (trailResetPending)
    {
        for (size_t slot = 0; slot < history.slotCount; ++slot)
            history.ClearSlot(slot);
        trailResetPending = false;
    }
    // The clock moves once per call, whatever the range, and all particles share it.
    trailTime += deltaTime[0];

    const float minDistanceSquared = minVertexDistance * minVertexDistance;
    const Matrix4x4f& localToWorld = data.state.localToWorld;
    // Positions of a world space simulation are already in world space and must not be transformed
    // again.
    const bool toWorld = worldSpace && data.readOnlyState.moveWithTransform != kParticleSpaceWorld;
    const ParticleChannel3& sizes = particles.usesNoiseSize ? particles.noiseSize : particles.size;
    end = std::min(end, particles.GetParticleCount());

    for (size_t i = first; i < end; ++i)
    {
        // Expiry comes before the tests for recording, so dead particles and those not chosen
        // still lose their old points.
        if (history.count[i] > 0)
        {
            const float pointLifetime = PointLifetime(particles, i, sizes);
            while (history.count[i] > 0)
            {
                // The oldest point stays until the one after it has expired.
                const size_t age = history.count[i] >= 2 ? 1 : 0;
                // With points stamped 1.0, 1.2 and 1.4 and a lifetime of 0.5, the point from 1.0
                // stays at clock 1.6, as 1.6 is not above 1.7, and goes at 1.8.
                if (!(trailTime > pointLifetime + history.Entry(i, age).time))
                    break;
                // `head` stays put, so an emptied ring has its start one past the head, just where
                // the next point is written.
                history.start[i] = (history.start[i] + 1) % history.maxEntries;
                history.count[i] -= 1;
                if (age == 0)
                    break;
            }
        }

        // A draw of exactly 0 is not above a ratio of 0 and would pass the next test.
        if (ratio == 0.0f)
            continue;
        if (RandomFromSeed(particles.randomSeed[i], kRatioRandomOffset) > ratio || particles.agePercent[i] >= 100.0f)
            continue;
        Vector3f position(particles.position.x[i], particles.position.y[i], particles.position.z[i]);
        if (toWorld)
            position = localToWorld.MultiplyPoint3(position);
        if (history.count[i] > 0)
        {
            const ParticleTrailEntry& newest = history.Entry(i, history.count[i] - 1);
            const Vector3f d = position - newest.position;
            // A point exactly at the minimum distance is not recorded, so even with a distance of
            // 0 a resting particle adds none.
            if (!(d.x * d.x + d.y * d.y + d.z * d.z > minDistanceSquared))
                continue;
        }
        // Growing keeps the oldest points from being overwritten. It must precede the index below,
        // which uses the ring size both for wrapping and as the stride between particles.
        if (history.count[i] == history.maxEntries)
            history.Resize(particles.GetCapacity(), history.maxEntries * 2);
        // With 4 entries per ring and the head at 3, the next place wraps to 0, which for particle
        // 2 is entry 0 + 2 * 4 = 8.
        const uint64_t last = (history.head[i] + 1) % history.maxEntries;
        history.entries[last + i * history.maxEntries] = ParticleTrailEntry{position, trailTime};
        history.head[i] = last;
        history.count[i] += 1;
    }
}
