/*
 * Works out how many particles an emitter creates in a step, from a rate over time, a rate over
 * distance and bursts. Both rates go through TakeWholeParticles and share one carried fraction, so
 * slow rates still add up to whole particles across steps; the spacing left in the state belongs
 * to whichever rate was computed last. Rates and bursts also draw from the same generator in the
 * state. The order and number of draws therefore decide the results, and moving or skipping one
 * changes everything drawn after it.
 */
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Toward zero into a 32-bit integer; values past its range take the nearest
// end (below the largest, so that one more still fits), NaN gives 0.
int32_t TruncateToInt(float value)
{
    // NaN is the one value unequal to itself. It has to go first, since it would fail both range
    // tests and reach the cast, which is undefined for it.
    if (!(value == value))
        return 0;
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    // 2147483520 is the largest float below 2^31, so whatever gets past this test fits the cast.
    if (value >= 2147483520.0f)
        return std::numeric_limits<int32_t>::max() - 1;
    return static_cast<int32_t>(value);
}

// The carried fraction grows by the amount; its whole particles are taken out.
uint64_t TakeWholeParticles(ParticleSystemEmissionState& state, float amount)
{
    // A carry of 0.7 and an amount of 2.6 make 3.3: 3 particles are returned, 0.3 is carried on,
    // and the interval becomes 1 / 2.6, about 0.385.
    state.carry += amount;
    uint64_t whole = 0;
    if (state.carry >= 1.0f)
    {
        // The bound lies just under 2^64, past which the cast would be undefined.
        whole = state.carry < 1.8e19f ? static_cast<uint64_t>(state.carry) : std::numeric_limits<uint64_t>::max();
        state.carry -= static_cast<float>(whole);
        // Written as a negated range test so that NaN and infinity fail it too and cannot stay in
        // the carry for later steps.
        if (!(state.carry >= 0.0f && state.carry < 1.0f))
            state.carry = 0.0f;
    }
    else if (!(state.carry >= 0.0f))
        state.carry = 0.0f;
    state.interval = amount < 0.0001f ? 1.0f : 1.0f / amount;
    return whole;
}
} // namespace

void ParticleSystemEmissionBurst::ResetDefaults()
{
    time = 0.0f;
    countCurve.Reset(kMinMaxCurveScalar, 30.0f);
    cycleCount = 1;
    repeatInterval = 0.01f;
    probability = 1.0f;
}

void ParticleSystemEmissionBurst::SetPlain()
{
    time = 0.0f;
    countCurve.Reset(kMinMaxCurveScalar, 1.0f);
    cycleCount = 0;
    repeatInterval = 0.0f;
    probability = 0.0f;
}

void ClampBurst(ParticleSystemEmissionBurst& burst)
{
    burst.time = ClampFloat(burst.time, FloatClamp::kNonNegative);
    ClampScalars(burst.countCurve, MinMaxCurveClamp::kNonNegative);
    burst.cycleCount = ClampInt(burst.cycleCount, IntClamp::kNonNegative);
    // CountBursts divides by this interval, so zero is not an acceptable floor as it is for the
    // time.
    burst.repeatInterval = ClampFloat(burst.repeatInterval, FloatClamp::kAtLeastTenThousandth);
    burst.probability = ClampFloat(burst.probability, FloatClamp::kUnit);
}

void SetBurstCount(MinMaxCurve& countCurve, float low, float high)
{
    if (low == high)
        countCurve.Reset(kMinMaxCurveScalar, low);
    else
    {
        countCurve.Reset(kMinMaxCurveTwoScalars, high);
        countCurve.minScalar = low;
        // The lower end is set directly after Reset, so the rebuild comes last in order to see
        // both ends.
        countCurve.RebuildPolynomialCurves();
    }
}

ParticleSystemEmissionData::ParticleSystemEmissionData(MemLabelId label)
    : rateOverTime(label), rateOverDistance(label),
      bursts{ParticleSystemEmissionBurst(label), ParticleSystemEmissionBurst(label), ParticleSystemEmissionBurst(label),
             ParticleSystemEmissionBurst(label), ParticleSystemEmissionBurst(label), ParticleSystemEmissionBurst(label),
             ParticleSystemEmissionBurst(label), ParticleSystemEmissionBurst(label)}
{
    ResetDefaults();
}

void ParticleSystemEmissionData::ResetDefaults()
{
    rateOverTime.Reset(kMinMaxCurveScalar, 10.0f);
    rateOverDistance.Reset(kMinMaxCurveScalar, 0.0f);
    burstCount = 0;
    for (ParticleSystemEmissionBurst& burst : bursts)
        burst.ResetDefaults();
}

EmissionModule::EmissionModule(MemLabelId label) : ParticleSystemModule(true), data(label)
{
    ResetDefaults();
}

void EmissionModule::ResetDefaults()
{
    enabled = true;
    data.ResetDefaults();
}

void EmissionModule::CheckConsistency(float duration)
{
    for (ParticleSystemEmissionBurst& burst : data.bursts)
    {
        // The upper bound is applied before the lower one, so a negative duration still ends in
        // time 0. All eight slots are treated, including those past the burst count.
        if (burst.time > duration)
            burst.time = duration;
        if (burst.time < 0.0f)
            burst.time = 0.0f;
        burst.repeatInterval = std::max(burst.repeatInterval, 0.01f);
    }
}

void EmissionModule::SetOldCount(int slot, int32_t low, int32_t high)
{
    SetBurstCount(data.bursts[slot].countCurve, static_cast<float>(low), static_cast<float>(high));
    ClampBurst(data.bursts[slot]);
}

uint64_t EmissionModule::CountOverTime(ParticleSystemEmissionState& state, const ParticleSystemEmissionData& data, float from, float to, float duration,
                                       uint64_t& rateCount)
{
    // Drawn even when the rate is zero, so that switching the rate off does not shift the draws of
    // the bursts below.
    const float r = state.random.GetFloat();
    // Any part of the window before time 0 is cut off and creates nothing.
    const float a = std::max(from, 0.0f);
    const float b = std::max(to, 0.0f);
    float amount = 0.0f;
    if (data.rateOverTime.scalar > 0.0f)
    {
        float end = b;
        if (b < a)
        {
            // A wrapped window is two pieces, each valued at the rate of its own end. From 4.8 to
            // 0.3 with duration 5 and a constant rate of 10, the start gives 0.3 * 10 = 3 and the
            // tail (5 - 4.8) * 10 = 2, together 5.
            amount = b * std::max(data.rateOverTime.Evaluate(b / duration, r), 0.0f);
            end = duration;
        }
        amount += (end - a) * std::max(data.rateOverTime.Evaluate(end / duration, r), 0.0f);
    }
    int32_t bursts;
    if (b < a)
    {
        const uint32_t start = static_cast<uint32_t>(CountBursts(state, data, true, duration, 0.0f, b));
        // The window excludes its end, so the small addition lets a burst placed exactly at the
        // duration fire. The start of the new cycle is counted before this tail, which fixes the
        // order of their draws.
        const uint32_t rest = static_cast<uint32_t>(CountBursts(state, data, false, duration, a, duration + 0.0001f));
        bursts = static_cast<int32_t>(start + rest);
    }
    else
        bursts = CountBursts(state, data, true, duration, a, b);

    const uint64_t whole = TakeWholeParticles(state, amount);
    rateCount = whole;
    // A negative burst total (count curves with negative keys) creates nothing
    // rather than wrapping into an enormous unsigned count.
    return whole + static_cast<uint64_t>(std::max(bursts, 0));
}

uint64_t EmissionModule::CountOverDistance(ParticleSystemEmissionState& state, const ParticleSystemEmissionData& data, const Vector3f& velocity,
                                           float time, float deltaTime, float duration)
{
    // Leaves before drawing, so an unused distance rate alters neither the generator nor the carry
    // and interval of the time rate.
    if (data.rateOverDistance.scalar == 0.0f)
        return 0;
    const float r = state.random.GetFloat();
    const float rate = data.rateOverDistance.Evaluate(time / duration, r);
    // A rate of 2 with velocity (3, 0, 4) and a step of 0.1 gives 2 * 0.1 * 5 = 1 particle.
    const float amount = std::max(rate, 0.0f) * deltaTime * Magnitude(velocity);
    return TakeWholeParticles(state, amount);
}

int32_t EmissionModule::CountBursts(ParticleSystemEmissionState& state, const ParticleSystemEmissionData& data, bool repeats, float duration, float from,
                                    float to)
{
    const int count = std::clamp(data.burstCount, 0, ParticleSystemEmissionData::kMaxBursts);
    if (count == 0)
        return 0;
    const float x = to / duration;
    // Unsigned, because very large counts may wrap here where a signed sum would be undefined.
    uint32_t sum = 0;
    for (int i = 0; i < count; ++i)
    {
        const ParticleSystemEmissionBurst& burst = data.bursts[i];
        const float first = burst.time;
        bool fires = first < to && first >= from;
        if (!fires && repeats && burst.cycleCount != 1 && first < from)
        {
            // k is the number of intervals between the first firing and the window's start. A
            // repeat is due when the whole part grows across the window: time 1, interval 0.5 and
            // window 1.9 to 2.1 give 1.8 and 2.2, so 1 becomes 2. A slot adds one firing per call
            // at most.
            const float k = (from - first) / burst.repeatInterval;
            // The first firing counts as a cycle: with 3 cycles the last repeat is at k = 2, so a
            // window starting at k = 2 or later finds none left.
            if (burst.cycleCount == 0 || k < static_cast<float>(burst.cycleCount - 1))
                fires = TruncateToInt((to - first) / burst.repeatInterval) > TruncateToInt(k);
        }
        if (fires)
            sum += static_cast<uint32_t>(CountBurst(state, burst, x));
    }
    return static_cast<int32_t>(sum);
}

int32_t EmissionModule::CountBurst(ParticleSystemEmissionState& state, const ParticleSystemEmissionBurst& burst, float t)
{
    if (burst.probability == 0.0f)
        return 0;
    // Only a probability strictly between 0 and 1 costs a draw; a certain burst goes straight on
    // to its count.
    if (burst.probability < 1.0f)
    {
        const float p = state.random.GetFloat();
        if (burst.probability <= p)
            return 0;
    }
    const MinMaxCurve& curve = burst.countCurve;
    switch (curve.minMaxState)
    {
    case kMinMaxCurveTwoScalars:
    {
        // The ends may be stored in either order, so they are sorted before the draw. The added 1
        // lets the larger end come up itself: 2.9 and 5.2 give a count from 2 to 5.
        const int32_t one = TruncateToInt(curve.minScalar);
        const int32_t other = TruncateToInt(curve.scalar);
        return state.random.RangeInt(std::min(one, other), std::max(one, other) + 1);
    }
    case kMinMaxCurveScalar:
        return TruncateToInt(curve.scalar);
    default:
    {
        const float r = state.random.GetFloat();
        return TruncateToInt(curve.Evaluate(t, r));
    }
    }
}
