#include "Modules/Audio/Mixer/AudioMixerEffects.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include <emmintrin.h>
#include <immintrin.h>

#include "Runtime/Allocator/Memory.h"

float MixerFastExp2(float x)
{
    x = std::max(x, -127.0f);
    if (x >= 128.0f)
        return std::numeric_limits<float>::infinity();
    int32_t i = static_cast<int32_t>(x);
    if (static_cast<float>(i) > x)
        --i;
    const float f = x - static_cast<float>(i);
    // 2^i straight into the exponent bits: below the normal range it is 0.
    const float power = i < -126 ? 0.0f : std::bit_cast<float>(static_cast<uint32_t>(i + 127) << 23);
    return (0.31772992f * f * f + 0.6822701f * f + 1.0f) * power;
}

float MixerFastLog2(float x)
{
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const float exponent = static_cast<float>(static_cast<int32_t>((bits >> 23) & 0xFFu) - 127);
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u) - 1.0f;
    return exponent + m * 1.4379071f + m * m * (m * 0.19438113f - 0.6322882f);
}

float ApproxOneMinusPow(float a, float b)
{
    if (b <= 0.0f)
        return 1.0f;
    return 1.0f - MixerFastExp2(MixerFastLog2(1.0f - a) / b);
}

void AudioMixerRuntime::InitMeter(AudioMixerFaderRecord& fader, float sampleRate)
{
    fader.rmsCoefficient = ApproxOneMinusPow(0.99f, 0.3f * sampleRate);
    fader.peakDecay = 1.0f - ApproxOneMinusPow(0.9f, 1.7f * sampleRate);
    fader.holdDecay = MixerFastExp2(3.322996f * (-0.5f / sampleRate));
    fader.holdLength = static_cast<int32_t>(2.0f * sampleRate);
}

namespace
{
constexpr float kDenormalGuard = 1e-16f;
constexpr float kLog10Of2 = 0.30102999566f;
constexpr float kLog2Of10 = 3.32192809489f;

// A detector's level with its hold: the hold takes a higher level and keeps
// it for the hold length, then decays.
inline void Hold(float level, float& hold, int32_t& countdown, int32_t holdLength, float holdDecay)
{
    if (level > hold)
    {
        hold = level;
        countdown = holdLength;
    }
    else if (countdown-- <= 0)
        hold = hold * holdDecay + kDenormalGuard;
}

// A send's or fader's data, as its unit carries it.
template <class T> T* DataOf(AudioEffectUnitState* state)
{
    return state != nullptr ? static_cast<T*>(state->effectData) : nullptr;
}
} // namespace

int32_t ProcessFader(AudioEffectUnitState* state, float* input, float* output, uint32_t length, int32_t inChannels, int32_t outChannels)
{
    (void)inChannels;
    auto* fader = DataOf<AudioMixerFaderRecord>(state);
    const size_t channels = outChannels > 0 ? static_cast<size_t>(outChannels) : 0;
    const size_t samples = static_cast<size_t>(length) * channels;
    if (fader == nullptr)
    {
        std::memcpy(output, input, samples * sizeof(float));
        return 0;
    }
    const float target = fader->targetGain;
    if ((fader->flags & kMixerFaderApplyGain) != 0 && std::fabs(target - 1.0f) >= 0.001f)
    {
        // The gain moves linearly over the block and reaches the target at
        // its last frame.
        const float start = fader->currentGain;
        const float step = length > 0 ? (target - start) / static_cast<float>(length) : 0.0f;
        if (step == 0.0f)
            for (size_t i = 0; i < samples; ++i)
                output[i] = input[i] * target;
        else if (channels == 2)
            for (uint32_t f = 0; f < length; ++f)
            {
                const float gain = start + step * static_cast<float>(f + 1);
                output[2 * f] = input[2 * f] * gain;
                output[2 * f + 1] = input[2 * f + 1] * gain;
            }
        else
            for (uint32_t f = 0; f < length; ++f)
            {
                const float gain = start + step * static_cast<float>(f + 1);
                for (size_t c = 0; c < channels; ++c)
                    output[f * channels + c] = input[f * channels + c] * gain;
            }
        fader->currentGain = target;
    }
    else if (output != input)
        std::memcpy(output, input, samples * sizeof(float));

    if ((fader->flags & kMixerFaderMetering) != 0)
    {
        const size_t metered = std::min<size_t>(channels, kMixerMeteredChannels);
        const float coefficient = fader->rmsCoefficient;
        for (uint32_t f = 0; f < length; ++f)
        {
            const float* frame = output + f * channels;
            float peak = 0.0f, peakHold = 0.0f, rms = 0.0f, rmsHold = 0.0f;
            for (size_t c = 0; c < metered; ++c)
            {
                AudioMixerMeterChannel& meter = fader->meters[c];
                const float sample = frame[c];
                meter.rmsPower += (sample * sample - meter.rmsPower) * coefficient + kDenormalGuard;
                Hold(meter.rmsPower, meter.rmsHold, meter.rmsHoldCountdown, fader->holdLength, fader->holdDecay);
                const float magnitude = std::fabs(sample);
                meter.peak = magnitude >= meter.peak ? magnitude : meter.peak * fader->peakDecay + kDenormalGuard;
                Hold(meter.peak, meter.peakHold, meter.peakHoldCountdown, fader->holdLength, fader->holdDecay);
                peak = std::max(peak, meter.peak);
                peakHold = std::max(peakHold, meter.peakHold);
                rms = std::max(rms, meter.rmsPower);
                rmsHold = std::max(rmsHold, meter.rmsHold);
            }
            fader->highestPeak = peak;
            fader->highestPeakHold = peakHold;
            fader->highestRmsPower = rms;
            fader->highestRmsHold = rmsHold;
        }
    }

    if ((fader->flags & kMixerFaderSuspendDetection) != 0)
    {
        float power = fader->detectorPower;
        for (uint32_t f = 0; f < length; ++f)
        {
            float highest = 0.0f;
            for (size_t c = 0; c < channels; ++c)
                highest = std::max(highest, std::fabs(output[f * channels + c]));
            power += (highest * highest - power) * fader->rmsCoefficient + kDenormalGuard;
        }
        fader->detectorPower = power;
        if (fader->suspendCountdown > 0)
            fader->suspendCountdown = std::max<int32_t>(0, fader->suspendCountdown - static_cast<int32_t>(length));
    }
    return 0;
}

int32_t ProcessReceive(AudioEffectUnitState* state, float* input, float* output, uint32_t length, int32_t inChannels, int32_t outChannels)
{
    (void)outChannels;
    const size_t samples = static_cast<size_t>(length) * static_cast<size_t>(std::max(inChannels, 0));
    const float* sideChain = state != nullptr ? state->sideChainBuffer : nullptr;
    if (sideChain == nullptr)
    {
        std::memcpy(output, input, samples * sizeof(float));
        return 0;
    }
    for (size_t i = 0; i < samples; ++i)
        output[i] = input[i] + sideChain[i];
    return 0;
}

int32_t ProcessSend(AudioEffectUnitState* state, float* input, float* output, uint32_t length, int32_t inChannels, int32_t outChannels)
{
    (void)outChannels;
    const size_t samples = static_cast<size_t>(length) * static_cast<size_t>(std::max(inChannels, 0));
    if (output != input)
        std::memcpy(output, input, samples * sizeof(float));
    auto* send = DataOf<AudioMixerEffectState>(state);
    float* sideChain = state != nullptr ? state->sideChainBuffer : nullptr;
    if (send == nullptr || sideChain == nullptr || samples == 0)
        return 0;
    const float start = send->sendLevel;
    const float step = (send->wetLevel - start) / static_cast<float>(samples);
    for (size_t i = 0; i < samples; ++i)
        sideChain[i] += input[i] * (start + step * static_cast<float>(i + 1));
    send->sendLevel = start + step * static_cast<float>(samples);
    return 0;
}

namespace
{
// The duck volume's block, in passes over whole arrays: the detector's input,
// the envelope at each frame that takes a new gain target, the targets, the
// gain of every frame and the output. Only the envelope is a recurrence; it
// runs eight frames (one target period) per step through the step's combined
// linear map, so that its serial chain is one multiply and one add per eight
// frames.
using DuckSettings = AudioMixerDuckCoefficients;

// The envelope's update for one frame, as the per-frame form reads.
inline float FollowFrame(float envelope, float x, const DuckSettings& d)
{
    return envelope + (x - envelope) * (x > envelope ? d.attack : d.release) + kDenormalGuard;
}

// The gain target for an envelope; powers through base 2: v^s = 2^(s log2 v),
// 10^x = 2^(x log2 10).
inline float TargetOf(float envelope, const DuckSettings& d)
{
    const float level = d.threshold * envelope;
    if (level >= d.kneeHigh)
        return d.makeUp * std::exp2(d.slope * std::log2(level));
    if (level > d.kneeLow)
    {
        const float y = 10.0f * kLog10Of2 * std::log2(level) + d.knee;
        return d.makeUp * std::exp2(d.curve * y * y * kLog2Of10);
    }
    return d.makeUp;
}

// log2 of four positive normal floats: the exponent plus the series of
// log2 m = (2 / ln 2) atanh((m - 1) / (m + 1)) over m in [sqrt 1/2, sqrt 2).
inline __m128 Log2Four(__m128 v)
{
    const __m128i bits = _mm_castps_si128(v);
    __m128i exponent = _mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127));
    __m128 m = _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007FFFFF)), _mm_set1_epi32(0x3F800000)));
    const __m128 above = _mm_cmpgt_ps(m, _mm_set1_ps(1.41421356f));
    m = _mm_or_ps(_mm_andnot_ps(above, m), _mm_and_ps(above, _mm_mul_ps(m, _mm_set1_ps(0.5f))));
    exponent = _mm_sub_epi32(exponent, _mm_castps_si128(above));
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 r = _mm_div_ps(_mm_sub_ps(m, one), _mm_add_ps(m, one));
    const __m128 r2 = _mm_mul_ps(r, r);
    __m128 series = _mm_set1_ps(1.0f / 11.0f);
    series = _mm_add_ps(_mm_mul_ps(series, r2), _mm_set1_ps(1.0f / 9.0f));
    series = _mm_add_ps(_mm_mul_ps(series, r2), _mm_set1_ps(1.0f / 7.0f));
    series = _mm_add_ps(_mm_mul_ps(series, r2), _mm_set1_ps(1.0f / 5.0f));
    series = _mm_add_ps(_mm_mul_ps(series, r2), _mm_set1_ps(1.0f / 3.0f));
    series = _mm_add_ps(_mm_mul_ps(series, r2), one);
    const __m128 log2m = _mm_mul_ps(_mm_mul_ps(r, series), _mm_set1_ps(2.88539008f));
    return _mm_add_ps(_mm_cvtepi32_ps(exponent), log2m);
}

// 2^p of four floats in [-100, 127]: 2^n for the nearest integer n times the
// series of e^(f ln 2) over f in [-1/2, 1/2].
inline __m128 Exp2Four(__m128 p)
{
    const __m128i n = _mm_cvtps_epi32(p);
    const __m128 f = _mm_mul_ps(_mm_sub_ps(p, _mm_cvtepi32_ps(n)), _mm_set1_ps(0.69314718f));
    __m128 series = _mm_set1_ps(1.0f / 5040.0f);
    series = _mm_add_ps(_mm_mul_ps(series, f), _mm_set1_ps(1.0f / 720.0f));
    series = _mm_add_ps(_mm_mul_ps(series, f), _mm_set1_ps(1.0f / 120.0f));
    series = _mm_add_ps(_mm_mul_ps(series, f), _mm_set1_ps(1.0f / 24.0f));
    series = _mm_add_ps(_mm_mul_ps(series, f), _mm_set1_ps(1.0f / 6.0f));
    series = _mm_add_ps(_mm_mul_ps(series, f), _mm_set1_ps(0.5f));
    series = _mm_add_ps(_mm_mul_ps(series, f), _mm_set1_ps(1.0f));
    series = _mm_add_ps(_mm_mul_ps(series, f), _mm_set1_ps(1.0f));
    const __m128 power = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(n, _mm_set1_epi32(127)), 23));
    return _mm_mul_ps(series, power);
}

// The passes sixteen floats wide where the processor has AVX-512, each lane
// the same steps as the four-wide forms' and so the same bits.
#define VELTO_DUCK_AVX512 gnu::target("avx512f")
// GCC 12's AVX-512 intrinsics start their unused pass-through operands from
// themselves, which its uninitialised-value check reports at every inlined
// use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

bool HasAVX512ForDucking()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}

[[VELTO_DUCK_AVX512]] inline __m512 Log2Sixteen(__m512 v)
{
    const __m512i bits = _mm512_castps_si512(v);
    __m512i exponent = _mm512_sub_epi32(_mm512_srli_epi32(bits, 23), _mm512_set1_epi32(127));
    __m512 m = _mm512_castsi512_ps(_mm512_or_si512(_mm512_and_si512(bits, _mm512_set1_epi32(0x007FFFFF)), _mm512_set1_epi32(0x3F800000)));
    const __mmask16 above = _mm512_cmp_ps_mask(m, _mm512_set1_ps(1.41421356f), _CMP_GT_OQ);
    m = _mm512_mask_mul_ps(m, above, m, _mm512_set1_ps(0.5f));
    exponent = _mm512_mask_add_epi32(exponent, above, exponent, _mm512_set1_epi32(1));
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 r = _mm512_div_ps(_mm512_sub_ps(m, one), _mm512_add_ps(m, one));
    const __m512 r2 = _mm512_mul_ps(r, r);
    __m512 series = _mm512_set1_ps(1.0f / 11.0f);
    series = _mm512_add_ps(_mm512_mul_ps(series, r2), _mm512_set1_ps(1.0f / 9.0f));
    series = _mm512_add_ps(_mm512_mul_ps(series, r2), _mm512_set1_ps(1.0f / 7.0f));
    series = _mm512_add_ps(_mm512_mul_ps(series, r2), _mm512_set1_ps(1.0f / 5.0f));
    series = _mm512_add_ps(_mm512_mul_ps(series, r2), _mm512_set1_ps(1.0f / 3.0f));
    series = _mm512_add_ps(_mm512_mul_ps(series, r2), one);
    const __m512 log2m = _mm512_mul_ps(_mm512_mul_ps(r, series), _mm512_set1_ps(2.88539008f));
    return _mm512_add_ps(_mm512_cvtepi32_ps(exponent), log2m);
}

[[VELTO_DUCK_AVX512]] inline __m512 Exp2Sixteen(__m512 p)
{
    const __m512i n = _mm512_cvtps_epi32(p);
    const __m512 f = _mm512_mul_ps(_mm512_sub_ps(p, _mm512_cvtepi32_ps(n)), _mm512_set1_ps(0.69314718f));
    __m512 series = _mm512_set1_ps(1.0f / 5040.0f);
    series = _mm512_add_ps(_mm512_mul_ps(series, f), _mm512_set1_ps(1.0f / 720.0f));
    series = _mm512_add_ps(_mm512_mul_ps(series, f), _mm512_set1_ps(1.0f / 120.0f));
    series = _mm512_add_ps(_mm512_mul_ps(series, f), _mm512_set1_ps(1.0f / 24.0f));
    series = _mm512_add_ps(_mm512_mul_ps(series, f), _mm512_set1_ps(1.0f / 6.0f));
    series = _mm512_add_ps(_mm512_mul_ps(series, f), _mm512_set1_ps(0.5f));
    series = _mm512_add_ps(_mm512_mul_ps(series, f), _mm512_set1_ps(1.0f));
    series = _mm512_add_ps(_mm512_mul_ps(series, f), _mm512_set1_ps(1.0f));
    const __m512 power = _mm512_castsi512_ps(_mm512_slli_epi32(_mm512_add_epi32(n, _mm512_set1_epi32(127)), 23));
    return _mm512_mul_ps(series, power);
}

// The targets of the first count / 16 * 16 envelopes, as TargetsOf takes
// them; returns how many it took.
[[VELTO_DUCK_AVX512]] size_t TargetsOfSixteen(const float* envelopes, float* targets, size_t count, const DuckSettings& d)
{
    const __m512 threshold = _mm512_set1_ps(d.threshold), kneeLow = _mm512_set1_ps(d.kneeLow), kneeHigh = _mm512_set1_ps(d.kneeHigh);
    const __m512 slope = _mm512_set1_ps(d.slope), knee = _mm512_set1_ps(d.knee), makeUp = _mm512_set1_ps(d.makeUp);
    const __m512 curve = _mm512_set1_ps(d.curve), tenLog10Of2 = _mm512_set1_ps(10.0f * kLog10Of2), log2Of10 = _mm512_set1_ps(kLog2Of10);
    const __m512 smallest = _mm512_set1_ps(std::numeric_limits<float>::min()), largest = _mm512_set1_ps(std::numeric_limits<float>::max());
    const __m512 lowest = _mm512_set1_ps(-100.0f), highest = _mm512_set1_ps(127.0f);
    size_t k = 0;
    for (; k + 16 <= count; k += 16)
    {
        const __m512 level = _mm512_mul_ps(threshold, _mm512_loadu_ps(envelopes + k));
        const __mmask16 above = _mm512_cmp_ps_mask(level, kneeHigh, _CMP_GE_OQ);
        const __mmask16 inKnee = _mm512_mask_cmp_ps_mask(static_cast<__mmask16>(~above), level, kneeLow, _CMP_GT_OQ);
        const __m512 log2Level = Log2Sixteen(_mm512_max_ps(level, smallest));
        const __m512 y = _mm512_add_ps(_mm512_mul_ps(tenLog10Of2, log2Level), knee);
        const __m512 power = _mm512_mask_mov_ps(_mm512_maskz_mov_ps(above, _mm512_mul_ps(slope, log2Level)), inKnee,
                                                _mm512_mul_ps(_mm512_mul_ps(_mm512_mul_ps(curve, y), y), log2Of10));
        _mm512_storeu_ps(targets + k, _mm512_mul_ps(makeUp, Exp2Sixteen(power)));
        const __mmask16 reads = above | inKnee;
        const __mmask16 normal = _mm512_cmp_ps_mask(level, smallest, _CMP_GE_OQ) & _mm512_cmp_ps_mask(level, largest, _CMP_LE_OQ);
        const __mmask16 inRange = _mm512_cmp_ps_mask(power, lowest, _CMP_GE_OQ) & _mm512_cmp_ps_mask(power, highest, _CMP_LE_OQ);
        const unsigned outside = reads & ~(normal & inRange) & 0xFFFFu;
        if (outside != 0)
            for (int lane = 0; lane < 16; ++lane)
                if ((outside >> lane) & 1)
                    targets[k + lane] = TargetOf(envelopes[k + lane], d);
    }
    return k;
}

// The stereo detector's input of the first count / 16 * 16 frames, as the
// four-wide loop forms it; returns how many it formed.
[[VELTO_DUCK_AVX512]] uint32_t DetectStereoSixteen(const float* in, const float* side, float mix, float* detected, uint32_t count)
{
    const __m512 mixv = _mm512_set1_ps(mix), floor = _mm512_set1_ps(1e-11f);
    const __m512i evens = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odds = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    uint32_t f = 0;
    for (; f + 16 <= count; f += 16)
    {
        const __m512 i0 = _mm512_loadu_ps(in + 2 * f), i1 = _mm512_loadu_ps(in + 2 * f + 16);
        const __m512 h0 = _mm512_add_ps(i0, _mm512_mul_ps(_mm512_sub_ps(_mm512_loadu_ps(side + 2 * f), i0), mixv));
        const __m512 h1 = _mm512_add_ps(i1, _mm512_mul_ps(_mm512_sub_ps(_mm512_loadu_ps(side + 2 * f + 16), i1), mixv));
        const __m512 s0 = _mm512_mul_ps(h0, h0), s1 = _mm512_mul_ps(h1, h1);
        const __m512 left = _mm512_permutex2var_ps(s0, evens, s1);
        const __m512 right = _mm512_permutex2var_ps(s0, odds, s1);
        _mm512_storeu_ps(detected + f, _mm512_max_ps(right, _mm512_max_ps(left, floor)));
    }
    return f;
}

// The stereo output of the first count / 16 * 16 frames; returns how many it
// wrote.
[[VELTO_DUCK_AVX512]] uint32_t ApplyStereoSixteen(const float* in, const float* gains, float* out, uint32_t count)
{
    const __m512i lower = _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    const __m512i upper = _mm512_setr_epi32(8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);
    uint32_t f = 0;
    for (; f + 16 <= count; f += 16)
    {
        const __m512 g = _mm512_loadu_ps(gains + f);
        _mm512_storeu_ps(out + 2 * f, _mm512_mul_ps(_mm512_loadu_ps(in + 2 * f), _mm512_permutexvar_ps(lower, g)));
        _mm512_storeu_ps(out + 2 * f + 16, _mm512_mul_ps(_mm512_loadu_ps(in + 2 * f + 16), _mm512_permutexvar_ps(upper, g)));
    }
    return f;
}

// The gain ramps of the first targetCount / 16 * 16 targets, as the
// four-wide loop writes them: ramp k goes over eight frames from the gain
// before it (the target before, or `gain` for the first) to target k, by
// the step (target - gain before) / 8, of which the last is left in `step`.
// Returns how many ramps it wrote.
[[VELTO_DUCK_AVX512]] uint32_t RampsSixteen(const float* targets, uint32_t targetCount, float gain, float* gains, float& step)
{
    const __m512 eighth = _mm512_set1_ps(0.125f);
    const __m512 frames = _mm512_setr_ps(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f);
    const __m512i nextPair = _mm512_set1_epi32(2);
    __m512 before = _mm512_set1_ps(gain);
    uint32_t k = 0;
    for (; k + 16 <= targetCount; k += 16)
    {
        const __m512 t = _mm512_loadu_ps(targets + k);
        // The gains before the sixteen targets: the last one before them,
        // then the first fifteen.
        const __m512 from = _mm512_castsi512_ps(_mm512_alignr_epi32(_mm512_castps_si512(t), _mm512_castps_si512(before), 15));
        const __m512 steps = _mm512_mul_ps(_mm512_sub_ps(t, from), eighth);
        __m512i pair = _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1);
        for (uint32_t p = 0; p < 16; p += 2)
        {
            const __m512 base = _mm512_permutexvar_ps(pair, from), increment = _mm512_permutexvar_ps(pair, steps);
            _mm512_storeu_ps(gains + 8 * (k + p), _mm512_add_ps(base, _mm512_mul_ps(increment, frames)));
            pair = _mm512_add_epi32(pair, nextPair);
        }
        before = t;
        const __m128 lastFour = _mm512_extractf32x4_ps(steps, 3);
        step = _mm_cvtss_f32(_mm_shuffle_ps(lastFour, lastFour, _MM_SHUFFLE(3, 3, 3, 3)));
    }
    return k;
}

#pragma GCC diagnostic pop
#undef VELTO_DUCK_AVX512

// The targets of `count` envelopes, sixteen or four at a time; lanes whose
// level or power falls outside the fast forms' range take the per-frame form.
void TargetsOf(const float* envelopes, float* targets, size_t count, const DuckSettings& d)
{
    static const bool s_Wide = HasAVX512ForDucking();
    const size_t wide = s_Wide ? TargetsOfSixteen(envelopes, targets, count, d) : 0;
    const __m128 threshold = _mm_set1_ps(d.threshold), kneeLow = _mm_set1_ps(d.kneeLow), kneeHigh = _mm_set1_ps(d.kneeHigh);
    const __m128 slope = _mm_set1_ps(d.slope), knee = _mm_set1_ps(d.knee), makeUp = _mm_set1_ps(d.makeUp);
    const __m128 curve = _mm_set1_ps(d.curve), tenLog10Of2 = _mm_set1_ps(10.0f * kLog10Of2), log2Of10 = _mm_set1_ps(kLog2Of10);
    const __m128 smallest = _mm_set1_ps(std::numeric_limits<float>::min()), largest = _mm_set1_ps(std::numeric_limits<float>::max());
    const __m128 lowest = _mm_set1_ps(-100.0f), highest = _mm_set1_ps(127.0f);
    size_t k = wide;
    for (; k + 4 <= count; k += 4)
    {
        const __m128 level = _mm_mul_ps(threshold, _mm_loadu_ps(envelopes + k));
        const __m128 above = _mm_cmpge_ps(level, kneeHigh);
        const __m128 inKnee = _mm_andnot_ps(above, _mm_cmpgt_ps(level, kneeLow));
        const __m128 log2Level = Log2Four(_mm_max_ps(level, smallest));
        const __m128 y = _mm_add_ps(_mm_mul_ps(tenLog10Of2, log2Level), knee);
        const __m128 power = _mm_or_ps(_mm_and_ps(above, _mm_mul_ps(slope, log2Level)),
                                       _mm_and_ps(inKnee, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(curve, y), y), log2Of10)));
        _mm_storeu_ps(targets + k, _mm_mul_ps(makeUp, Exp2Four(power)));
        // Levels that are not finite normal floats, or powers out of range,
        // in lanes that read them.
        const __m128 reads = _mm_or_ps(above, inKnee);
        const __m128 normal = _mm_and_ps(_mm_cmpge_ps(level, smallest), _mm_cmple_ps(level, largest));
        const __m128 inRange = _mm_and_ps(_mm_cmpge_ps(power, lowest), _mm_cmple_ps(power, highest));
        const int outside = _mm_movemask_ps(_mm_andnot_ps(_mm_and_ps(normal, inRange), reads));
        if (outside != 0)
            for (int lane = 0; lane < 4; ++lane)
                if ((outside >> lane) & 1)
                    targets[k + lane] = TargetOf(envelopes[k + lane], d);
    }
    for (; k < count; ++k)
        targets[k] = TargetOf(envelopes[k], d);
}

// The combined map of four frames, by which of them attack (bit j for frame
// j): the envelope after them is
//   e + (sum_j x_j weights[j] + guard * guardWeight - share * e),
// share being 1 - the product of the frames' (1 - coefficient). The envelope
// is kept whole and only its change formed, so that rounding stays a part of
// the change, as in the per-frame form.
using FourFrameMap = AudioMixerDuckFourFrameMap;

void MakeFourFrameMaps(FourFrameMap (&maps)[16], float attack, float release)
{
    for (int mask = 0; mask < 16; ++mask)
    {
        FourFrameMap& map = maps[mask];
        double after = 1.0, guard = 0.0;
        for (int j = 3; j >= 0; --j)
        {
            const double c = ((mask >> j) & 1) != 0 ? attack : release;
            map.weights[j] = static_cast<float>(c * after);
            guard += after;
            after *= 1.0 - c;
        }
        map.share = static_cast<float>(1.0 - after);
        map.keep = static_cast<float>(after);
        map.guardWeight = static_cast<float>(guard);
        map.padding = 0.0f;
    }
}

inline float HorizontalSum(__m128 v)
{
    const __m128 pairs = _mm_add_ps(v, _mm_movehl_ps(v, v));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(1, 1, 1, 1))));
}

// Steps of eight frames by their combined maps, taken as long as each step's
// attack or release per frame is certain. The map of a step is chosen from
// an envelope a few steps old, so that choosing it stays off the chain;
// before the step is kept its choice is checked: the envelope moves by at
// most `drift` within a step, so a frame whose level stands farther than the
// chosen-from envelope's distance plus the drift from it is on the same side
// of the envelope at every point of the step. A step that fails the check
// runs frame by frame. Compiled a second time with the three-operand
// encoding, taken where the processor has it (the same steps and bits; a
// run-time choice, not an indirect function, which the sanitizers' shared
// libraries cannot resolve before they start).
constexpr float kFastFollowLimit = 0.01f;
constexpr size_t kChoiceLag = 4;

[[gnu::always_inline]] inline void FollowStepsIn(const float* detected, size_t steps, float* envelopes, float envelope,
                                                 const FourFrameMap (&maps)[16], const AudioMixerDuckEightFrameTerms (&terms)[256],
                                                 const DuckSettings& d)
{
    const float fastest = std::max(d.attack, d.release);
    const __m128 signMask = _mm_set1_ps(-0.0f);
    for (size_t k = 0; k < steps; ++k)
    {
        const float* x = detected + 8 * k;
        const float chosenFrom = envelopes[k >= kChoiceLag ? k - kChoiceLag : 0];
        const __m128 from = _mm_set1_ps(chosenFrom);
        const __m128 x0 = _mm_loadu_ps(x), x1 = _mm_loadu_ps(x + 4);
        const int firstMask = _mm_movemask_ps(_mm_cmpgt_ps(x0, from)), secondMask = _mm_movemask_ps(_mm_cmpgt_ps(x1, from));
        const FourFrameMap& first = maps[firstMask];
        const FourFrameMap& second = maps[secondMask];
        const AudioMixerDuckEightFrameTerms& both = terms[firstMask | (secondMask << 4)];
        const __m128 weighted = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(x0, _mm_loadu_ps(first.weights)), _mm_set1_ps(second.keep)),
                                           _mm_mul_ps(x1, _mm_loadu_ps(second.weights)));
        const float offset = HorizontalSum(weighted) + both.guard;
        const float share = both.share;
        // Within the step every envelope lies between the lowest and highest
        // of the start and the levels, so no frame moves it by more than the
        // fastest coefficient times that span.
        const __m128 highs = _mm_max_ps(x0, x1), lows = _mm_min_ps(x0, x1);
        const __m128 high2 = _mm_max_ps(highs, _mm_movehl_ps(highs, highs)), low2 = _mm_min_ps(lows, _mm_movehl_ps(lows, lows));
        const float high = std::max(_mm_cvtss_f32(_mm_max_ss(high2, _mm_shuffle_ps(high2, high2, _MM_SHUFFLE(1, 1, 1, 1)))), envelope);
        const float low = std::min(_mm_cvtss_f32(_mm_min_ss(low2, _mm_shuffle_ps(low2, low2, _MM_SHUFFLE(1, 1, 1, 1)))), envelope);
        // The last terms cover the guard's adds and the frames' rounding.
        const float drift = 8.0f * fastest * (high - low) * 1.001f + 16.0f * kDenormalGuard + high * 1e-6f;
        const __m128 margin = _mm_set1_ps(std::fabs(envelope - chosenFrom) + drift);
        const __m128 distance0 = _mm_andnot_ps(signMask, _mm_sub_ps(x0, from));
        const __m128 distance1 = _mm_andnot_ps(signMask, _mm_sub_ps(x1, from));
        if (_mm_movemask_ps(_mm_or_ps(_mm_cmpngt_ps(distance0, margin), _mm_cmpngt_ps(distance1, margin))) == 0)
            envelope = envelope + (offset - share * envelope);
        else
            for (int f = 0; f < 8; ++f)
                envelope = FollowFrame(envelope, x[f], d);
        envelopes[k + 1] = envelope;
    }
}

[[gnu::target("avx")]] void FollowStepsWithAVX(const float* detected, size_t steps, float* envelopes, float envelope,
                                               const FourFrameMap (&maps)[16], const AudioMixerDuckEightFrameTerms (&terms)[256],
                                               const DuckSettings& d)
{
    FollowStepsIn(detected, steps, envelopes, envelope, maps, terms, d);
}

void FollowSteps(const float* detected, size_t steps, float* envelopes, float envelope, const FourFrameMap (&maps)[16],
                 const AudioMixerDuckEightFrameTerms (&terms)[256], const DuckSettings& d)
{
    static const bool s_HasAVX = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx");
    }();
    if (s_HasAVX)
        FollowStepsWithAVX(detected, steps, envelopes, envelope, maps, terms, d);
    else
        FollowStepsIn(detected, steps, envelopes, envelope, maps, terms, d);
}
// The block's coefficients and step maps from the duck's parameters, the
// sample rate and the channel count, noted with what they were made from.
// They are made from the noted copy, so that a parameter set while they are
// made differs from it and remakes them for the next block.
void MakeDuckCoefficients(AudioMixerDuckState& duck, uint32_t sampleRate, int32_t inChannels)
{
    std::memcpy(duck.coefficientsFrom, duck.parameters, sizeof(duck.parameters));
    duck.coefficientsRate = sampleRate;
    duck.coefficientsChannels = inChannels;
    const size_t channels = static_cast<size_t>(std::max(inChannels, 0));
    const float* p = duck.coefficientsFrom;
    const float rate = static_cast<float>(sampleRate);
    const auto follow = [&](float seconds)
    {
        const float frames = static_cast<float>(channels) * seconds * rate;
        return frames > 0.0f ? 1.0f - std::pow(0.00999999f, 1.0f / frames) : 1.0f;
    };
    DuckSettings& d = duck.coefficients;
    d.attack = follow(p[kDuckAttackTime]);
    d.release = follow(p[kDuckReleaseTime]);
    d.makeUp = std::pow(10.0f, p[kDuckMakeUpGain] * 0.05f);
    d.threshold = std::pow(10.0f, -p[kDuckThreshold] / 10.0f);
    d.knee = p[kDuckKnee];
    d.kneeLow = std::pow(10.0f, -d.knee / 10.0f);
    d.kneeHigh = 1.0f / d.kneeLow;
    d.slope = (1.0f / p[kDuckRatio] - 1.0f) * 0.5f;
    d.curve = d.slope * 0.025f / (d.knee > 0.0f ? d.knee : 1.0f);
    d.mix = p[kDuckSidechainMix];
    MakeFourFrameMaps(duck.maps, d.attack, d.release);
    for (int firstMask = 0; firstMask < 16; ++firstMask)
        for (int secondMask = 0; secondMask < 16; ++secondMask)
        {
            const FourFrameMap& first = duck.maps[firstMask];
            const FourFrameMap& second = duck.maps[secondMask];
            AudioMixerDuckEightFrameTerms& both = duck.eightFrameTerms[firstMask | (secondMask << 4)];
            both.share = first.share + second.share - first.share * second.share;
            both.guard = kDenormalGuard * (second.keep * first.guardWeight + second.guardWeight);
        }
    duck.coefficientsMade = 1;
}
} // namespace

int32_t ProcessDuckVolume(AudioEffectUnitState* state, float* input, float* output, uint32_t length, int32_t inChannels, int32_t outChannels)
{
    (void)outChannels;
    auto* duck = DataOf<AudioMixerDuckState>(state);
    const size_t channels = static_cast<size_t>(std::max(inChannels, 0));
    if (duck == nullptr)
    {
        std::memcpy(output, input, static_cast<size_t>(length) * channels * sizeof(float));
        return 0;
    }
    if (duck->coefficientsMade == 0 || duck->coefficientsRate != state->sampleRate || duck->coefficientsChannels != inChannels ||
        std::memcmp(duck->coefficientsFrom, duck->parameters, sizeof(duck->parameters)) != 0)
        MakeDuckCoefficients(*duck, state->sampleRate, inChannels);
    const DuckSettings& d = duck->coefficients;
    const float mix = d.mix;
    // Without a side-chain buffer the detector hears the input alone.
    const float* sideChain = state->sideChainBuffer != nullptr ? state->sideChainBuffer : input;
    // The combined steps only while a frame moves the envelope by a small
    // part of its distance to the level.
    const bool steps = std::max(d.attack, d.release) <= kFastFollowLimit;

    static const bool s_Wide = HasAVX512ForDucking();
    float envelope = duck->envelope;
    float gain = duck->gain;
    float step = duck->gainStep;
    int32_t countdown = duck->countdown;
    constexpr uint32_t kRun = 1024;
    constexpr uint32_t kRunSteps = kRun / 8 + 1;
    float detected[kRun + 8];
    float gains[kRun + 8];
    float envelopes[kRunSteps + 1];
    float targets[kRunSteps + 1];
    for (uint32_t first = 0; first < length; first += kRun)
    {
        const uint32_t count = std::min(kRun, length - first);
        const float* in = input + static_cast<size_t>(first) * channels;
        const float* side = sideChain + static_cast<size_t>(first) * channels;

        // The detector's input: the loudest channel's power, at least 1e-11.
        uint32_t f = 0;
        if (channels == 2)
        {
            if (s_Wide)
                f = DetectStereoSixteen(in, side, mix, detected, count);
            // max(a, b) of the library is _mm_max_ps(b, a), NaNs included.
            const __m128 mixv = _mm_set1_ps(mix), floor = _mm_set1_ps(1e-11f);
            for (; f + 4 <= count; f += 4)
            {
                const __m128 i0 = _mm_loadu_ps(in + 2 * f), i1 = _mm_loadu_ps(in + 2 * f + 4);
                const __m128 h0 = _mm_add_ps(i0, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(side + 2 * f), i0), mixv));
                const __m128 h1 = _mm_add_ps(i1, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(side + 2 * f + 4), i1), mixv));
                const __m128 s0 = _mm_mul_ps(h0, h0), s1 = _mm_mul_ps(h1, h1);
                const __m128 left = _mm_shuffle_ps(s0, s1, _MM_SHUFFLE(2, 0, 2, 0));
                const __m128 right = _mm_shuffle_ps(s0, s1, _MM_SHUFFLE(3, 1, 3, 1));
                _mm_storeu_ps(detected + f, _mm_max_ps(right, _mm_max_ps(left, floor)));
            }
            for (; f < count; ++f)
            {
                const float left = in[2 * f] + (side[2 * f] - in[2 * f]) * mix;
                const float right = in[2 * f + 1] + (side[2 * f + 1] - in[2 * f + 1]) * mix;
                detected[f] = std::max(std::max(1e-11f, left * left), right * right);
            }
        }
        else
            for (; f < count; ++f)
            {
                float heardMost = 1e-11f;
                for (size_t c = 0; c < channels; ++c)
                {
                    const float heard = in[f * channels + c] + (side[f * channels + c] - in[f * channels + c]) * mix;
                    heardMost = std::max(heardMost, heard * heard);
                }
                detected[f] = heardMost;
            }

        // The frames before the run's first new target, frame by frame; the
        // targets then fall every eight frames.
        const uint32_t firstTarget = countdown <= 1 ? 0u : static_cast<uint32_t>(countdown - 1);
        const uint32_t head = std::min(count, firstTarget);
        for (f = 0; f < head; ++f)
        {
            envelope = FollowFrame(envelope, detected[f], d);
            gain += step;
            gains[f] = gain;
        }
        if (head == count)
            countdown -= static_cast<int32_t>(count);
        else
        {
            envelope = FollowFrame(envelope, detected[head], d);
            envelopes[0] = envelope;
            // Target k is taken at frame head + 8k; the envelopes there.
            const uint32_t targetCount = (count - 1 - head) / 8 + 1;
            const size_t wholeSteps = targetCount - 1;
            if (steps)
                FollowSteps(detected + head + 1, wholeSteps, envelopes, envelope, duck->maps, duck->eightFrameTerms, d);
            else
                for (size_t k = 0; k < wholeSteps; ++k)
                {
                    for (uint32_t j = 1; j <= 8; ++j)
                        envelope = FollowFrame(envelope, detected[head + 8 * k + j], d);
                    envelopes[k + 1] = envelope;
                }
            envelope = envelopes[wholeSteps];
            const uint32_t last = head + 8 * static_cast<uint32_t>(wholeSteps);
            for (f = last + 1; f < count; ++f)
                envelope = FollowFrame(envelope, detected[f], d);
            TargetsOf(envelopes, targets, targetCount, d);

            // Each target's gain step from the gain at its frame; the gain
            // reaches the target eight frames on.
            const __m128 lower = _mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f), upper = _mm_setr_ps(5.0f, 6.0f, 7.0f, 8.0f);
            uint32_t k = s_Wide ? RampsSixteen(targets, targetCount, gain, gains + head, step) : 0u;
            float from = k > 0 ? targets[k - 1] : gain;
            for (; k < targetCount; ++k)
            {
                step = (targets[k] - from) * 0.125f;
                const __m128 base = _mm_set1_ps(from), increment = _mm_set1_ps(step);
                float* g = gains + head + 8 * k;
                _mm_storeu_ps(g, _mm_add_ps(base, _mm_mul_ps(increment, lower)));
                _mm_storeu_ps(g + 4, _mm_add_ps(base, _mm_mul_ps(increment, upper)));
                from = targets[k];
            }
            gain = gains[count - 1];
            countdown = 8 - static_cast<int32_t>(count - 1 - last);
        }

        float* out = output + static_cast<size_t>(first) * channels;
        f = 0;
        if (channels == 2)
        {
            if (s_Wide)
                f = ApplyStereoSixteen(in, gains, out, count);
            for (; f + 4 <= count; f += 4)
            {
                const __m128 g = _mm_loadu_ps(gains + f);
                _mm_storeu_ps(out + 2 * f, _mm_mul_ps(_mm_loadu_ps(in + 2 * f), _mm_unpacklo_ps(g, g)));
                _mm_storeu_ps(out + 2 * f + 4, _mm_mul_ps(_mm_loadu_ps(in + 2 * f + 4), _mm_unpackhi_ps(g, g)));
            }
            for (; f < count; ++f)
            {
                out[2 * f] = in[2 * f] * gains[f];
                out[2 * f + 1] = in[2 * f + 1] * gains[f];
            }
        }
        else
            for (; f < count; ++f)
                for (size_t c = 0; c < channels; ++c)
                    out[f * channels + c] = in[f * channels + c] * gains[f];
    }
    duck->envelope = envelope;
    duck->gain = gain;
    duck->gainStep = step;
    duck->countdown = countdown;
    return 0;
}

namespace
{
int32_t CreateDuckVolume(AudioEffectUnitState* state)
{
    auto* duck = static_cast<AudioMixerDuckState*>(VELTO_MALLOC(kMemAudio, sizeof(AudioMixerDuckState)));
    std::memset(duck, 0, sizeof(AudioMixerDuckState));
    state->effectData = duck;
    return 0;
}

int32_t ReleaseDuckVolume(AudioEffectUnitState* state)
{
    VELTO_FREE(kMemAudio, state->effectData);
    state->effectData = nullptr;
    return 0;
}

int32_t SetDuckVolumeParameter(AudioEffectUnitState* state, int32_t index, float value)
{
    auto* duck = DataOf<AudioMixerDuckState>(state);
    if (duck != nullptr && index >= 0 && index < kDuckParameterCount)
        duck->parameters[index] = value;
    return 0;
}

int32_t GetDuckVolumeBuffer(AudioEffectUnitState* state, const char* name, float* buffer, int32_t sampleCount)
{
    (void)name;
    (void)sampleCount;
    auto* duck = DataOf<AudioMixerDuckState>(state);
    if (duck == nullptr || buffer == nullptr)
        return 0;
    buffer[0] = 10.0f * std::log10(duck->envelope);
    buffer[1] = 20.0f * std::log10(duck->gain);
    return 0;
}

AudioEffectParameterDefinition Parameter(const char* name, const char* unit, const char* description, float min, float max, float defaultValue,
                                         float displayScale, float displayExponent)
{
    AudioEffectParameterDefinition parameter{};
    std::strncpy(parameter.name, name, sizeof(parameter.name) - 1);
    std::strncpy(parameter.unit, unit, sizeof(parameter.unit) - 1);
    parameter.description = description;
    parameter.min = min;
    parameter.max = max;
    parameter.defaultValue = defaultValue;
    // The display scale and exponent follow the default in the record.
    std::memcpy(parameter.unread, &displayScale, sizeof(float));
    std::memcpy(parameter.unread + sizeof(float), &displayExponent, sizeof(float));
    return parameter;
}

AudioEffectParameterDefinition* DuckVolumeParameters()
{
    static AudioEffectParameterDefinition parameters[kDuckParameterCount] = {
        Parameter("Threshold", "dB", "Sidechain threshold above which ducking is applied", -80.0f, 0.0f, -10.0f, 1.0f, 1.0f),
        Parameter("Ratio", "%", "Ducking ratio", 0.2f, 10.0f, 2.0f, 1.0f, 1.0f),
        Parameter("Attack Time", "s", "Attack time for sidechain level detector", 0.0f, 10.0f, 0.1f, 1.0f, 3.0f),
        Parameter("Release Time", "s", "Release time for sidechain level detector", 0.0f, 10.0f, 0.3f, 1.0f, 3.0f),
        Parameter("Make-up Gain", "dB", "Make-up gain", -80.0f, 40.0f, 0.0f, 1.0f, 1.0f),
        Parameter("Knee", "dB", "Sharpness of compression curve knee", 0.0f, 50.0f, 10.0f, 1.0f, 1.0f),
        Parameter("Sidechain Mix", "%",
                  "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal.", 0.0f, 1.0f, 1.0f,
                  100.0f, 1.0f),
    };
    return parameters;
}

NativeAudioEffectDefinition Definition(const char* name, uint64_t flags, AudioEffectProcessCallback process)
{
    NativeAudioEffectDefinition definition{};
    definition.structSize = sizeof(NativeAudioEffectDefinition);
    definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    definition.flags = flags;
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    definition.process = process;
    return definition;
}

// A definition handle kept for the process (units keep their wrapper alive
// on their own).
AudioPluginDefinitionHandle& Keep(const NativeAudioEffectDefinition& definition)
{
    void* memory = VELTO_MALLOC(kMemAudio, sizeof(AudioPluginDefinitionHandle));
    return *new (memory) AudioPluginDefinitionHandle(definition);
}
} // namespace

AudioPluginDefinitionHandle& GetDuckVolumeDefinition()
{
    static AudioPluginDefinitionHandle& handle = []() -> AudioPluginDefinitionHandle&
    {
        NativeAudioEffectDefinition definition = Definition("Duck Volume", kAudioEffectSideChainTarget, &ProcessDuckVolume);
        definition.parameterCount = kDuckParameterCount;
        definition.parameters = DuckVolumeParameters();
        definition.create = &CreateDuckVolume;
        definition.release = &ReleaseDuckVolume;
        definition.setFloatParameter = &SetDuckVolumeParameter;
        definition.getFloatBuffer = &GetDuckVolumeBuffer;
        return Keep(definition);
    }();
    return handle;
}

AudioPluginDefinitionHandle& GetReceiveDefinition()
{
    static AudioPluginDefinitionHandle& handle = Keep(Definition("Receive", kAudioEffectSideChainTarget, &ProcessReceive));
    return handle;
}

AudioPluginDefinitionHandle& GetSendDefinition()
{
    static AudioPluginDefinitionHandle& handle = Keep(Definition("Send", 0, &ProcessSend));
    return handle;
}

AudioPluginDefinitionHandle& GetEmbeddedFaderDefinition()
{
    static AudioPluginDefinitionHandle& handle = Keep(Definition("EmbeddedFader", 0, &ProcessFader));
    return handle;
}

AudioPluginDefinitionHandle& GetVUFaderDefinition()
{
    static AudioPluginDefinitionHandle& handle = Keep(Definition("VUFader", 0, &ProcessFader));
    return handle;
}
