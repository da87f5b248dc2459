#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Serialize/ContainerTransfers.h"

// The emission's running state, one per system, kept in the system's state
// block: the spacing of the particles of the last rate computation, the
// fraction of a particle carried from step to step, and the emission's own
// generator. A restart puts it back with the system's seed.
struct ParticleSystemEmissionState
{
    // The reciprocal of the last rate's amount (1 when that was below 0.0001).
    float interval = 0.0f;
    // The fraction of a particle left over from earlier steps, in [0, 1).
    float carry = 0.0f;
    Rand random{0};

    void Reset(uint32_t seed)
    {
        interval = 0.0f;
        carry = 0.0f;
        random.SetSeed(seed);
    }
};

// One burst slot. Constructed it holds the plain value (time 0, count 1,
// cycle count 0, interval 0, probability 0), which slots past the burst count
// hold after a transfer; ResetDefaults gives a burst of 30 that fires once.
class ParticleSystemEmissionBurst : public IParticleSystemProperties
{
public:
    explicit ParticleSystemEmissionBurst(MemLabelId label = kMemDefault) : countCurve(label, kMinMaxCurveScalar, 1.0f) {}
    ParticleSystemEmissionBurst(const ParticleSystemEmissionBurst&) = default;
    ParticleSystemEmissionBurst& operator=(const ParticleSystemEmissionBurst&) = default;

    void ResetDefaults() override;
    // Back to the plain value.
    void SetPlain();

    static const char* GetTypeString() { return "ParticleSystemEmissionBurst"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    float time = 0.0f;
    MinMaxCurve countCurve;
    int32_t cycleCount = 0; // 0: without end
    float repeatInterval = 0.0f;
    float probability = 0.0f;
};

// The emission settings: two rates and up to eight bursts.
class ParticleSystemEmissionData : public IParticleSystemProperties
{
public:
    static constexpr int kMaxBursts = 8;

    explicit ParticleSystemEmissionData(MemLabelId label);
    ParticleSystemEmissionData(const ParticleSystemEmissionData&) = default;
    ParticleSystemEmissionData& operator=(const ParticleSystemEmissionData&) = default;
    void ResetDefaults() override;

    MinMaxCurve rateOverTime;
    MinMaxCurve rateOverDistance;
    int32_t burstCount = 0;
    ParticleSystemEmissionBurst bursts[kMaxBursts];
};

// How many particles each step creates: from the rate over cycle time, the
// rate over the distance the emitter moves and the bursts.
class EmissionModule : public ParticleSystemModule
{
public:
    explicit EmissionModule(MemLabelId label);

    void ResetDefaults() override;
    // Burst times into [0, duration], repeat intervals at least 0.01.
    void CheckConsistency(float duration);

    // Particles of the cycle-time window [from, to) (wrapped when to < from),
    // from the rate and the bursts; the rate's share goes to rateCount.
    static uint64_t CountOverTime(ParticleSystemEmissionState& state, const ParticleSystemEmissionData& data, float from, float to, float duration,
                                  uint64_t& rateCount);
    // Particles for the distance velocity * deltaTime at cycle time `time`.
    static uint64_t CountOverDistance(ParticleSystemEmissionState& state, const ParticleSystemEmissionData& data, const Vector3f& velocity, float time,
                                      float deltaTime, float duration);
    // The counts of the bursts that fire in [from, to); repeats only when asked.
    static int32_t CountBursts(ParticleSystemEmissionState& state, const ParticleSystemEmissionData& data, bool repeats, float duration, float from,
                               float to);
    // One firing of a burst, its count sampled at normalized time t.
    static int32_t CountBurst(ParticleSystemEmissionState& state, const ParticleSystemEmissionBurst& burst, float t);

    const ParticleSystemEmissionData& GetData() const { return data; }
    ParticleSystemEmissionData& EditData() { return data; }

    static const char* GetTypeString() { return "EmissionModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    ParticleSystemEmissionData data;

private:
    // The count curve of slot i from an old pair of integers.
    void SetOldCount(int slot, int32_t low, int32_t high);
};

// Burst fields clamped after every visit.
void ClampBurst(ParticleSystemEmissionBurst& burst);
void SetBurstCount(MinMaxCurve& countCurve, float low, float high);

template <class TransferFunction> void ParticleSystemEmissionBurst::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(time, "time");
    transfer.Transfer(countCurve, "countCurve");
    transfer.Transfer(cycleCount, "cycleCount");
    transfer.Transfer(repeatInterval, "repeatInterval");
    transfer.Transfer(probability, "probability");
    if constexpr (TransferFunction::kIsReading)
    {
        if (transfer.IsStoredVersionAtMost(1))
        {
            uint32_t minCount = 0;
            uint32_t maxCount = 0;
            transfer.Transfer(minCount, "minCount");
            transfer.Transfer(maxCount, "maxCount");
            SetBurstCount(countCurve, static_cast<float>(minCount), static_cast<float>(maxCount));
        }
    }
    ClampBurst(*this);
}

template <class TransferFunction> void EmissionModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(4);
    TransferEnabled(transfer);
    TransferMinMaxCurve(transfer, data.rateOverTime, "rateOverTime", MinMaxCurveClamp::kRate);
    TransferMinMaxCurve(transfer, data.rateOverDistance, "rateOverDistance", MinMaxCurveClamp::kRate);
    TransferInt(transfer, data.burstCount, "m_BurstCount", IntClamp::kBurstCount);
    transfer.Align();

    // The slots in use travel as an array; the others hold the plain value.
    std::vector<ParticleSystemEmissionBurst> stored(data.bursts, data.bursts + data.burstCount);
    transfer.Transfer(stored, "m_Bursts");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        const size_t read = std::min<size_t>(stored.size(), ParticleSystemEmissionData::kMaxBursts);
        for (size_t i = 0; i < read; ++i)
            data.bursts[i] = stored[i];
    }
    else
    {
        for (int i = 0; i < data.burstCount; ++i)
            data.bursts[i] = stored[i];
        for (int i = data.burstCount; i < ParticleSystemEmissionData::kMaxBursts; ++i)
            data.bursts[i].SetPlain();
    }

    if constexpr (TransferFunction::kIsReading)
    {
        if (transfer.IsStoredVersionAtMost(2))
        {
            int32_t type = 0;
            MinMaxCurve rate(data.rateOverTime.GetMemoryLabel(), kMinMaxCurveScalar, 0.0f);
            transfer.Transfer(type, "m_Type");
            transfer.Transfer(rate, "rate");
            const bool hadRate = transfer.DidReadLastField();
            ClampScalars(rate, MinMaxCurveClamp::kRate);
            if (hadRate)
            {
                if (type != 0)
                {
                    data.rateOverDistance = rate;
                    data.rateOverTime.Reset(kMinMaxCurveScalar, 0.0f);
                    data.burstCount = 0;
                }
                else
                {
                    data.rateOverTime = rate;
                    data.rateOverDistance.Reset(kMinMaxCurveScalar, 0.0f);
                }
            }
        }
        if (transfer.IsStoredVersionAtMost(3))
        {
            static const char* const kCount[] = {"cnt0", "cnt1", "cnt2", "cnt3"};
            static const char* const kCountMax[] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
            static const char* const kTime[] = {"time0", "time1", "time2", "time3"};
            int32_t counts[4] = {};
            for (int i = 0; i < 4; ++i)
                transfer.Transfer(counts[i], kCount[i]);
            if (!transfer.IsStoredVersionAtMost(1))
                for (int i = 0; i < 4; ++i)
                {
                    int32_t high = counts[i];
                    transfer.Transfer(high, kCountMax[i]);
                    SetOldCount(i, counts[i], high);
                }
            else
                for (int i = 0; i < 4; ++i)
                    SetOldCount(i, counts[i], counts[i]);
            for (int i = 0; i < 4; ++i)
            {
                transfer.Transfer(data.bursts[i].time, kTime[i]);
                ClampBurst(data.bursts[i]);
            }
        }
    }
}
