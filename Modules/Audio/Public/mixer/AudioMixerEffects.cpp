/*
 * Processes the audio mixer's built-in effects in blocks of interleaved float samples: a fader
 * with metering, a send and receive pair, and a side-chain compressor. Each effect is a process
 * callback wrapped in a definition handle that is built on first request and then kept. A send
 * adds its scaled input to the side-chain buffer of its unit state; the receive and the compressor
 * read that field of theirs. Gains, envelopes and countdowns run on from block to block in
 * effectData, so a unit's blocks must be processed in order. Without effect data, sound passes
 * through unchanged.
 */
#include "Modules/Audio/Public/mixer/AudioMixerEffects.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Allocator/Memory.h"

// Approximates 2^x by splitting x into a whole part i and a fraction f in [0, 1), then multiplying
// a quadratic for 2^f by 2^i. For x = -1.5, i is -2 and f is 0.5, which gives 1.4206 * 0.25 =
// 0.355; the exact value is 0.3536.
float MixerFastExp2(float x)
{
    // The two bounds keep the conversion to int in range and i + 127 inside the exponent field,
    // where 255 would already mean infinity.
    x = std::max(x, -127.0f);
    if (x >= 128.0f)
        return std::numeric_limits<float>::infinity();
    int32_t i = static_cast<int32_t>(x);
    // The cast rounds toward zero, so a negative x with a fraction needs one step down: -1.5 casts
    // to -1 and must become -2.
    if (static_cast<float>(i) > x)
        --i;
    const float f = x - static_cast<float>(i);
    // 2^i straight into the exponent bits: below the normal range it is 0.
    const float power = i < -126 ? 0.0f : std::bit_cast<float>(static_cast<uint32_t>(i + 127) << 23);
    // The quadratic is 1 at f = 0 and 2 at f = 1, so the curve has no jump where i changes.
    return (0.31772992f * f * f + 0.6822701f * f + 1.0f) * power;
}

// Approximates log2 of a positive normal x as its exponent plus a cubic in the mantissa. For 8 the
// exponent is 3 and m is 0, so the result is 3. The sign bit is masked off, and zero yields -127
// instead of minus infinity.
float MixerFastLog2(float x)
{
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const float exponent = static_cast<float>(static_cast<int32_t>((bits >> 23) & 0xFFu) - 127);
    // Forcing the exponent bits to those of 1.0 leaves a number in [1, 2), so m lies in [0, 1).
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u) - 1.0f;
    return exponent + m * 1.4379071f + m * m * (m * 0.19438113f - 0.6322882f);
}

// Gives the coefficient 1 - (1 - a)^(1/b) with which a one-pole follower covers the share a of a
// jump in b steps. For a = 0.99 and b = 14400 it is about 0.0003. With no steps to spend, the
// coefficient 1 makes the follower jump at once.
float ApproxOneMinusPow(float a, float b)
{
    if (b <= 0.0f)
        return 1.0f;
    return 1.0f - MixerFastExp2(MixerFastLog2(1.0f - a) / b);
}

// Turns times into per-frame factors, so they hold for this sample rate alone. The power average
// covers 99% of a jump in 0.3 s, the peak falls to a tenth in 1.7 s, and a hold waits 2 s (96000
// frames at 48000 Hz), then shrinks to about 0.316 of its value per second.
void AudioMixerRuntime::InitMeter(AudioMixerFaderRecord& fader, float sampleRate)
{
    fader.rmsCoefficient = ApproxOneMinusPow(0.99f, 0.3f * sampleRate);
    fader.peakDecay = 1.0f - ApproxOneMinusPow(0.9f, 1.7f * sampleRate);
    fader.holdDecay = MixerFastExp2(3.322996f * (-0.5f / sampleRate));
    fader.holdLength = static_cast<int32_t>(2.0f * sampleRate);
}

namespace
{
// Added to decaying values so that silence does not take them down into denormal floats, which
// many processors handle slowly.
constexpr float kDenormalGuard = 1e-16f;
constexpr float kLog10Of2 = 0.30102999566f;
constexpr float kLog2Of10 = 3.32192809489f;

// A detector's level with its hold: the hold takes a higher level and keeps
// it for the hold length, then decays.
inline void Hold(float level, float& hold, int32_t& countdown, int32_t holdLength, float holdDecay)
{
    // Only a higher level restarts the countdown, an equal one does not. It runs down on each
    // frame without a new maximum, and the decay begins once it is used up.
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
    // A null state also yields null, so callers test one pointer for both cases.
    return state != nullptr ? static_cast<T*>(state->effectData) : nullptr;
}
} // namespace

// Applies the gain first, then feeds the meters and the suspend detector from the output, so both
// see the level after the fader.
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
    // A target within 0.001 of 1 counts as unity: the block is copied, or left alone when
    // processed in place.
    if ((fader->flags & kMixerFaderApplyGain) != 0 && std::fabs(target - 1.0f) >= 0.001f)
    {
        // The gain moves linearly over the block and reaches the target at
        // its last frame.
        const float start = fader->currentGain;
        // From 0 to 1 over 4 frames the step is 0.25, and f + 1 gives the gains 0.25, 0.5, 0.75
        // and 1.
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
        // Taken from the target and not from the last ramp value, so rounding does not build up
        // over blocks.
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
                // A running mean of the squared sample. No root is taken, so the rms fields hold
                // power, not amplitude.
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
            // Overwritten on each frame, so after the block these hold the highest metered channel
            // at its last frame.
            fader->highestPeak = peak;
            fader->highestPeakHold = peakHold;
            fader->highestRmsPower = rms;
            fader->highestRmsHold = rmsHold;
        }
    }

    if ((fader->flags & kMixerFaderSuspendDetection) != 0)
    {
        // Follows the square of the loudest channel in each frame; unlike the meters, it looks at
        // every channel.
        float power = fader->detectorPower;
        for (uint32_t f = 0; f < length; ++f)
        {
            float highest = 0.0f;
            for (size_t c = 0; c < channels; ++c)
                highest = std::max(highest, std::fabs(output[f * channels + c]));
            power += (highest * highest - power) * fader->rmsCoefficient + kDenormalGuard;
        }
        fader->detectorPower = power;
        // The countdown is in frames and stops at 0.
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

// Passes the input on and adds a scaled copy to the side-chain buffer. It adds and never clears,
// so several sends can share a buffer, and whatever the buffer held stays in the mix.
int32_t ProcessSend(AudioEffectUnitState* state, float* input, float* output, uint32_t length, int32_t inChannels, int32_t outChannels)
{
    (void)outChannels;
    const size_t samples = static_cast<size_t>(length) * static_cast<size_t>(std::max(inChannels, 0));
    if (output != input)
        std::memcpy(output, input, samples * sizeof(float));
    auto* send = DataOf<AudioMixerEffectState>(state);
    float* sideChain = state != nullptr ? state->sideChainBuffer : nullptr;
    // Zero samples must also leave here, since the step below divides by their number.
    if (send == nullptr || sideChain == nullptr || samples == 0)
        return 0;
    const float start = send->sendLevel;
    const float step = (send->wetLevel - start) / static_cast<float>(samples);
    // The ramp counts interleaved samples, not frames: from level 0 to 1 over 4 samples the
    // factors are 0.25, 0.5, 0.75 and 1.
    for (size_t i = 0; i < samples; ++i)
        sideChain[i] += input[i] * (start + step * static_cast<float>(i + 1));
    send->sendLevel = start + step * static_cast<float>(samples);
    return 0;
}

// Turns each frame's detected power into a smoothed envelope; every eighth frame derives a target
// gain from it, and the gain moves there in equal steps. The parameters are read once, before the
// loop, so a later change counts from the next block.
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
    const float* p = duck->parameters;
    // A null state has left above, because DataOf returns null for it.
    const float rate = static_cast<float>(state->sampleRate);
    // Gives the coefficient that leaves about 1% of a jump after the computed number of updates; a
    // time of 0 gives 1, which follows at once.
    const auto follow = [&](float seconds)
    {
        const float frames = static_cast<float>(channels) * seconds * rate;
        return frames > 0.0f ? 1.0f - std::pow(0.00999999f, 1.0f / frames) : 1.0f;
    };
    const float attack = follow(p[kDuckAttackTime]);
    const float release = follow(p[kDuckReleaseTime]);
    const float makeUp = std::pow(10.0f, p[kDuckMakeUpGain] * 0.05f);
    // The detector works in power, so decibels are divided by 10. A threshold of -10 dB gives the
    // factor 10, and an envelope of 0.1 then has level 1.
    const float threshold = std::pow(10.0f, -p[kDuckThreshold] / 10.0f);
    const float knee = p[kDuckKnee];
    // The knee reaches this many decibels to each side of the threshold: 10 gives levels from 0.1
    // to 10. A knee of 0 makes both bounds 1, and the curved branch is never taken.
    const float kneeLow = std::pow(10.0f, -knee / 10.0f);
    const float kneeHigh = 1.0f / kneeLow;
    // Halving turns an exponent on power into one on amplitude. Ratio 2 gives -0.25, so level 100,
    // 20 dB over the threshold, gets the gain 100^-0.25 = 0.316, which is -10 dB.
    const float slope = (1.0f / p[kDuckRatio] - 1.0f) * 0.5f;
    // Scaled so that the curve meets the straight part: with knee 10 and slope -0.25, level 10
    // gives y = 20 and the exponent -0.000625 * 400 = -0.25, the same as the slope gives there.
    const float curve = slope * 0.025f / (knee > 0.0f ? knee : 1.0f);
    const float mix = p[kDuckSidechainMix];
    // Without a side-chain buffer the detector hears the input alone.
    const float* sideChain = state->sideChainBuffer != nullptr ? state->sideChainBuffer : input;

    float envelope = duck->envelope;
    float gain = duck->gain;
    float step = duck->gainStep;
    int32_t countdown = duck->countdown;
    // In runs of frames: the detector's input and the output's gain run over
    // whole arrays, leaving the envelope's recurrence alone in its loop.
    constexpr uint32_t kRun = 256;
    float detected[kRun];
    float gains[kRun];
    for (uint32_t first = 0; first < length; first += kRun)
    {
        const uint32_t count = std::min(kRun, length - first);
        const float* in = input + static_cast<size_t>(first) * channels;
        const float* side = sideChain + static_cast<size_t>(first) * channels;
        if (channels == 2)
            for (uint32_t f = 0; f < count; ++f)
            {
                const float left = in[2 * f] + (side[2 * f] - in[2 * f]) * mix;
                const float right = in[2 * f + 1] + (side[2 * f + 1] - in[2 * f + 1]) * mix;
                // The floor of 1e-11, -110 dB in power, keeps the detected value above zero in
                // silence.
                detected[f] = std::max(std::max(1e-11f, left * left), right * right);
            }
        else
            for (uint32_t f = 0; f < count; ++f)
            {
                float heardMost = 1e-11f;
                for (size_t c = 0; c < channels; ++c)
                {
                    const float heard = in[f * channels + c] + (side[f * channels + c] - in[f * channels + c]) * mix;
                    heardMost = std::max(heardMost, heard * heard);
                }
                detected[f] = heardMost;
            }
        for (uint32_t f = 0; f < count; ++f)
        {
            const float x = detected[f];
            envelope += (x - envelope) * (x > envelope ? attack : release) + kDenormalGuard;
            // A new state starts at 0, so its first frame sets a target; after that every eighth
            // does, across block borders too, as the countdown is saved.
            if (countdown-- <= 1)
            {
                countdown = 8;
                const float level = threshold * envelope;
                // Powers through base 2: v^s = 2^(s log2 v), 10^x = 2^(x log2 10).
                float target = makeUp;
                if (level >= kneeHigh)
                    target = makeUp * std::exp2(slope * std::log2(level));
                else if (level > kneeLow)
                {
                    const float y = 10.0f * kLog10Of2 * std::log2(level) + knee;
                    target = makeUp * std::exp2(curve * y * y * kLog2Of10);
                }
                // An eighth of the distance per frame arrives just when the next target is due.
                step = (target - gain) * 0.125f;
            }
            gain += step;
            gains[f] = gain;
        }
        // Detection for this run is finished, so the output may overwrite the input in place.
        float* out = output + static_cast<size_t>(first) * channels;
        if (channels == 2)
            for (uint32_t f = 0; f < count; ++f)
            {
                out[2 * f] = in[2 * f] * gains[f];
                out[2 * f + 1] = in[2 * f + 1] * gains[f];
            }
        else
            for (uint32_t f = 0; f < count; ++f)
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
// Zeroed memory is the starting state: the gain begins at 0 and ramps up over the first 8 frames.
// The parameters start at zero too, not at the defaults listed in DuckVolumeParameters; they are
// written by SetDuckVolumeParameter.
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
    // With the pointer cleared, DataOf returns null, so the other callbacks take their path
    // without data.
    state->effectData = nullptr;
    return 0;
}

int32_t SetDuckVolumeParameter(AudioEffectUnitState* state, int32_t index, float value)
{
    auto* duck = DataOf<AudioMixerDuckState>(state);
    // An index out of range is ignored, and the result is 0 all the same.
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
    // The envelope is a power, hence the factor 10; the gain is an amplitude, hence 20.
    buffer[0] = 10.0f * std::log10(duck->envelope);
    buffer[1] = 20.0f * std::log10(duck->gain);
    return 0;
}

AudioEffectParameterDefinition Parameter(const char* name, const char* unit, const char* description, float min, float max, float defaultValue,
                                         float displayScale, float displayExponent)
{
    AudioEffectParameterDefinition parameter{};
    // Copying one byte less than the field into a zeroed record keeps the text terminated; longer
    // text is cut.
    std::strncpy(parameter.name, name, sizeof(parameter.name) - 1);
    std::strncpy(parameter.unit, unit, sizeof(parameter.unit) - 1);
    // Only the pointer is stored, so the description must outlive the record, as string literals
    // do.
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
    // Static, because the definition keeps a pointer to this table.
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
    // Nothing frees this memory, so the returned reference stays valid.
    void* memory = VELTO_MALLOC(kMemAudio, sizeof(AudioPluginDefinitionHandle));
    return *new (memory) AudioPluginDefinitionHandle(definition);
}
} // namespace

AudioPluginDefinitionHandle& GetDuckVolumeDefinition()
{
    // The local static builds the handle on the first call, once even with several threads, and
    // later calls return the same one.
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

// Shares ProcessFader with the embedded fader; the two definitions differ only in name, and the
// flags in the fader record decide what runs.
AudioPluginDefinitionHandle& GetVUFaderDefinition()
{
    static AudioPluginDefinitionHandle& handle = Keep(Definition("VUFader", 0, &ProcessFader));
    return handle;
}
