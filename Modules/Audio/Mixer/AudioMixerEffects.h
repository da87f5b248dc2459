#pragma once

#include <cstdint>

#include "Modules/Audio/Effects/AudioPluginDefinition.h"

// The mixer's own effects, made through the plug-in definition mechanism:
// the duck volume compressor, the send and receive pair that moves sound
// between groups through side-chain buffers, and the fader with level
// meters that carries a group's volume (the group's "VUFader" or an
// "EmbeddedFader" in its effect chain).
//
// Threads: the process callbacks run on the kit's mixer thread; the main
// thread writes parameters, fader targets and send levels as plain floats
// between blocks and reads the results.

// Fast base-2 exponential and logarithm of the mixer (a quadratic over the
// float's mantissa; the power of two formed in the exponent bits).
float MixerFastExp2(float x);
float MixerFastLog2(float x);
// 1 - (1 - a)^(1 / b), 1 when b is 0 or less.
float ApproxOneMinusPow(float a, float b);

// Flags of a fader record.
enum AudioMixerFaderFlags : uint32_t
{
    kMixerFaderApplyGain = 1,
    kMixerFaderMetering = 2,
    kMixerFaderSuspendDetection = 4,
};
constexpr int kMixerMeteredChannels = 8;

struct AudioMixerMeterChannel
{
    float peak;
    float peakHold;
    float rmsPower;
    float rmsHold;
    int32_t peakHoldCountdown;
    int32_t rmsHoldCountdown;
};

struct AudioMixerFaderRecord
{
    float targetGain;
    float currentGain;
    float rmsCoefficient;
    float peakDecay;
    float holdDecay;
    float detectorPower;
    int32_t holdLength;
    uint32_t flags;
    // Samples to pass before the mixer may suspend; -1 while suspended.
    int32_t suspendCountdown;
    AudioMixerMeterChannel meters[kMixerMeteredChannels];
    float highestPeak;
    float highestPeakHold;
    float highestRmsPower;
    float highestRmsHold;
};

// The duck volume's parameters, in position order.
enum AudioMixerDuckParameter : int32_t
{
    kDuckThreshold,
    kDuckRatio,
    kDuckAttackTime,
    kDuckReleaseTime,
    kDuckMakeUpGain,
    kDuckKnee,
    kDuckSidechainMix,
    kDuckParameterCount,
};

// What a duck volume's block reads of its parameters: the detector's attack
// and release per frame, the gain curve and the side-chain mix.
struct AudioMixerDuckCoefficients
{
    float attack, release, makeUp, threshold, knee, kneeLow, kneeHigh, slope, curve, mix;
};

// The envelope's combined map over four frames, by which of them attack: the
// envelope after them is e + (sum_j x_j weights[j] + guard * guardWeight -
// share * e).
struct AudioMixerDuckFourFrameMap
{
    float weights[4];
    float share;
    float keep;
    float guardWeight;
    // Pads the map to 32 bytes, so that finding one by its index is a shift.
    float padding;
};

// Of two four-frame maps in turn (index: the first's attack bits, then the
// second's four bits up): the share of the envelope they take together and
// their guards' part of the offset.
struct AudioMixerDuckEightFrameTerms
{
    float share;
    float guard;
};

struct AudioMixerDuckState
{
    float envelope;
    float gain;
    float gainStep;
    float parameters[kDuckParameterCount];
    int32_t countdown;
    // The coefficients and the sixteen four-frame maps (bit j of the index:
    // frame j attacks), made by the first block and again by a block whose
    // parameters, sample rate or channel count differ from those they were
    // made from. Zero (as created) means not made yet.
    int32_t coefficientsMade;
    float coefficientsFrom[kDuckParameterCount];
    uint32_t coefficientsRate;
    int32_t coefficientsChannels;
    AudioMixerDuckCoefficients coefficients;
    AudioMixerDuckFourFrameMap maps[16];
    AudioMixerDuckEightFrameTerms eightFrameTerms[256];
};

// One effect of a running mixer: its unit, the wet and dry connections
// around it, its wet level (linear), the level a send reached at the end of
// its last block and its side-chain buffer. A send's unit reads and writes
// the two levels.
struct AudioMixerEffectState
{
    audiokit::DSP* dsp;
    audiokit::DSPConnection* wetConnection;
    audiokit::DSPConnection* dryConnection;
    float wetLevel;
    float sendLevel;
    float* sideChainBuffer;
};

namespace AudioMixerRuntime
{
// The meter coefficients and hold length for a sample rate.
void InitMeter(AudioMixerFaderRecord& fader, float sampleRate);
} // namespace AudioMixerRuntime

// The five definitions ("Duck Volume", "Receive", "Send", "EmbeddedFader",
// "VUFader"), made once and kept for the process.
AudioPluginDefinitionHandle& GetDuckVolumeDefinition();
AudioPluginDefinitionHandle& GetReceiveDefinition();
AudioPluginDefinitionHandle& GetSendDefinition();
AudioPluginDefinitionHandle& GetEmbeddedFaderDefinition();
AudioPluginDefinitionHandle& GetVUFaderDefinition();

// The process callbacks, as the definitions carry them: the effect's data
// (a fader record, the duck state, the send's levels) and side-chain buffer
// come from the unit state.
int32_t ProcessDuckVolume(AudioEffectUnitState* state, float* input, float* output, uint32_t length, int32_t inChannels, int32_t outChannels);
int32_t ProcessReceive(AudioEffectUnitState* state, float* input, float* output, uint32_t length, int32_t inChannels, int32_t outChannels);
int32_t ProcessSend(AudioEffectUnitState* state, float* input, float* output, uint32_t length, int32_t inChannels, int32_t outChannels);
int32_t ProcessFader(AudioEffectUnitState* state, float* input, float* output, uint32_t length, int32_t inChannels, int32_t outChannels);
