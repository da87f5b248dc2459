/*
 * Calls the mixer's effect callbacks directly on hand-filled state records and interleaved float
 * buffers, then checks both the output samples and the state each call leaves behind. A callback
 * keeps its memory in the record behind effectData, so a test that runs several blocks reuses one
 * record and moves the buffer pointers on. The duck volume gets the closest look: simple level
 * checks, a comparison with a plain double-precision model, a bit comparison of kept against
 * remade coefficients, and a hash over many settings. The fader, send and receive are checked
 * against values that can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Modules/Audio/Mixer/AudioMixerEffects.h"

namespace
{
// A unit state as the plug-in host hands it to a process callback.
AudioEffectUnitState UnitState(void* data, float* sideChain = nullptr, uint32_t sampleRate = 48000)
{
    // Fields not set here stay value-initialised. The state holds raw pointers, so the effect
    // record and the side-chain buffer must outlive each call made with it.
    AudioEffectUnitState state{};
    state.structSize = sizeof(AudioEffectUnitState);
    state.sampleRate = sampleRate;
    state.effectData = data;
    state.sideChainBuffer = sideChain;
    return state;
}

TEST(MixerFastMath, ApproxOneMinusPowAndTheFastExponential)
{
    // An exponent of zero or less must give exactly 1, so these are equalities. In the approximate
    // check, 0.5 is (1 - 0.75)^(1/2); reading the name as 1 - 0.75^2 would give 0.4375, outside
    // the tolerance.
    EXPECT_EQ(ApproxOneMinusPow(0.5f, 1.0f), 0.5f);
    EXPECT_EQ(ApproxOneMinusPow(0.5f, 0.0f), 1.0f);
    EXPECT_EQ(ApproxOneMinusPow(0.5f, -2.0f), 1.0f);
    EXPECT_NEAR(ApproxOneMinusPow(0.75f, 2.0f), 0.5f, 0.01f);
    EXPECT_EQ(MixerFastExp2(0.0f), 1.0f);
    EXPECT_EQ(MixerFastExp2(3.0f), 8.0f);
    // In single precision a biased exponent of -127 + 127 = 0 with empty mantissa bits encodes
    // zero, so the clamped result can be exactly 0 and not merely tiny.
    EXPECT_EQ(MixerFastExp2(-200.0f), 0.0f) << "clamped to -127, below the normal range";
    EXPECT_NEAR(MixerFastLog2(8.0f), 3.0f, 1e-6f);
    // The mixer object's suspend ratio at -80 dB.
    EXPECT_NEAR(MixerFastExp2(3.322996f * (0.1f * -80.0f)), 1e-8f, 1e-9f);
}

TEST(MixerEffectDefinitions, TheDuckVolumeOffersItsSevenParameters)
{
    const NativeAudioEffectDefinition& duck = GetDuckVolumeDefinition().GetDefinition();
    EXPECT_STREQ(duck.name, "Duck Volume");
    EXPECT_EQ(duck.flags, kAudioEffectSideChainTarget);
    // Literal sizes rather than sizeof, so a layout change that alters either record's size shows
    // up here.
    EXPECT_EQ(duck.structSize, 136u);
    EXPECT_EQ(duck.parameterStructSize, 64u);
    // An assertion that ends the test, because the loop below indexes seven parameters and must
    // not read past a shorter table.
    ASSERT_EQ(duck.parameterCount, 7u);
    struct Row
    {
        const char* name;
        const char* unit;
        const char* description;
        float min, max, defaultValue, scale, exponent;
    };
    // Row i is compared with parameters[i], so the order is part of what is tested. The two times
    // alone have exponent 3, and the side-chain mix alone has a scale other than 1: its range of 0
    // to 1 goes with 100 and the unit %.
    const Row rows[7] = {
        {"Threshold", "dB", "Sidechain threshold above which ducking is applied", -80, 0, -10, 1, 1},
        {"Ratio", "%", "Ducking ratio", 0.2f, 10, 2, 1, 1},
        {"Attack Time", "s", "Attack time for sidechain level detector", 0, 10, 0.1f, 1, 3},
        {"Release Time", "s", "Release time for sidechain level detector", 0, 10, 0.3f, 1, 3},
        {"Make-up Gain", "dB", "Make-up gain", -80, 40, 0, 1, 1},
        {"Knee", "dB", "Sharpness of compression curve knee", 0, 50, 10, 1, 1},
        {"Sidechain Mix", "%", "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal.", 0, 1, 1, 100,
         1},
    };
    for (int i = 0; i < 7; ++i)
    {
        const AudioEffectParameterDefinition& p = duck.parameters[i];
        EXPECT_STREQ(p.name, rows[i].name);
        EXPECT_STREQ(p.unit, rows[i].unit);
        EXPECT_STREQ(p.description, rows[i].description);
        EXPECT_EQ(p.min, rows[i].min) << i;
        EXPECT_EQ(p.max, rows[i].max) << i;
        EXPECT_EQ(p.defaultValue, rows[i].defaultValue) << i;
        float scale = 0.0f, exponent = 0.0f;
        // Scale and exponent sit as two consecutive floats in the bytes of unread. Copying them
        // out avoids reading a float through a pointer of another type or alignment.
        std::memcpy(&scale, p.unread, 4);
        std::memcpy(&exponent, p.unread + 4, 4);
        EXPECT_EQ(scale, rows[i].scale) << i;
        EXPECT_EQ(exponent, rows[i].exponent) << i;
    }
    struct Other
    {
        // A reference, so a row names the handle its getter returns and does not copy it.
        AudioPluginDefinitionHandle& handle;
        const char* name;
        uint64_t flags;
    };
    // None of these four offers parameters, and among them Receive alone is a side-chain target.
    for (const Other& other : {Other{GetReceiveDefinition(), "Receive", kAudioEffectSideChainTarget}, Other{GetSendDefinition(), "Send", 0},
                               Other{GetEmbeddedFaderDefinition(), "EmbeddedFader", 0}, Other{GetVUFaderDefinition(), "VUFader", 0}})
    {
        EXPECT_STREQ(other.handle.GetDefinition().name, other.name);
        EXPECT_EQ(other.handle.GetDefinition().flags, other.flags);
        EXPECT_EQ(other.handle.GetDefinition().parameterCount, 0u);
        EXPECT_NE(other.handle.GetDefinition().process, nullptr);
    }
}

// The duck volume with its parameters set (threshold, ratio, attack,
// release, make-up, knee, side-chain mix).
struct Duck
{
    // Starts with no envelope, gain or countdown, so the first frame picks a gain target and the
    // gain climbs from zero.
    AudioMixerDuckState state{};
    explicit Duck(float sidechainMix, float makeUpDb = 0.0f)
    {
        // The array is copied over the state as raw floats, so its order must follow the kDuck
        // parameter indices.
        const float parameters[kDuckParameterCount] = {-10.0f, 2.0f, 0.01f, 0.3f, makeUpDb, 10.0f, sidechainMix};
        std::memcpy(state.parameters, parameters, sizeof(parameters));
    }
};

TEST(MixerDuckVolume, TheSidechainMixChoosesWhatTheDetectorHears)
{
    // Long enough for the envelope to pass 0.5. With 0.01 s, 48 kHz and two channels the attack
    // constant is 960, so after 256 frames 1 - 0.01^(256/960), about 0.71, of the power 0.9^2 =
    // 0.81 is reached, about 0.57. Fewer frames or a longer attack would miss the bound.
    const uint32_t frames = 256;
    std::vector<float> loud(frames * 2, 0.9f), quiet(frames * 2, 0.0f), out(frames * 2);
    for (float mix : {1.0f, 0.0f})
    {
        // Loud input, silent side-chain.
        Duck duck(mix);
        // A copy, because the side-chain pointer is writable and the source buffer is used again.
        std::vector<float> sideChain = quiet;
        AudioEffectUnitState unit = UnitState(&duck.state, sideChain.data());
        ProcessDuckVolume(&unit, loud.data(), out.data(), frames, 2, 2);
        if (mix == 1.0f)
            EXPECT_LT(duck.state.envelope, 1e-6f) << "only the side-chain is heard";
        else
            EXPECT_GT(duck.state.envelope, 0.5f) << "only the input is heard";
    }
    // Silent input, loud side-chain: heard with mix 1 only.
    for (float mix : {1.0f, 0.0f})
    {
        Duck duck(mix);
        std::vector<float> sideChain = loud;
        AudioEffectUnitState unit = UnitState(&duck.state, sideChain.data());
        ProcessDuckVolume(&unit, quiet.data(), out.data(), frames, 2, 2);
        // Compares two truth values, so one line demands a high envelope at mix 1 and a low one at
        // mix 0.
        EXPECT_EQ(duck.state.envelope > 0.5f, mix == 1.0f) << mix;
    }
}

TEST(MixerDuckVolume, BelowTheKneeTheGainIsTheMakeUpGainReachedOverEightFrames)
{
    Duck duck(0.0f, 6.0f);
    // Decibels to amplitude: 6 dB is 10^0.3, about 1.995. The input's power of 1e-6, times 10 for
    // the -10 dB threshold, is 1e-5, far under the knee's lower edge of 0.1, so no ducking enters
    // the expected gain.
    const float makeUp = std::pow(10.0f, 6.0f * 0.05f);
    std::vector<float> in(2 * 16, 0.001f), out(2 * 16);
    // No side-chain buffer is given; with mix 0 the detector's level comes from the input alone.
    AudioEffectUnitState unit = UnitState(&duck.state);
    ProcessDuckVolume(&unit, in.data(), out.data(), 16, 2, 2);
    for (int f = 0; f < 8; ++f)
        EXPECT_NEAR(out[2 * f] / 0.001f, makeUp * static_cast<float>(f + 1) / 8.0f, 1e-3f) << f;
    // The ramp was checked on the left channel and the steady gain is checked on the right, so
    // both channels are covered.
    for (int f = 8; f < 16; ++f)
        EXPECT_NEAR(out[2 * f + 1] / 0.001f, makeUp, 1e-3f) << f;
    EXPECT_NEAR(duck.state.gain, makeUp, 1e-4f);

    // Far above the threshold the gain comes down towards its ratio.
    std::vector<float> loud(2 * 4096, 3.0f), loudOut(2 * 4096);
    // Continues from the state the first block left. The power 9 is 90 times the threshold; with
    // ratio 2 the gain settles near makeUp * 90^-0.25, about 0.32 * makeUp, well under the bound
    // of one half.
    ProcessDuckVolume(&unit, loud.data(), loudOut.data(), 4096, 2, 2);
    EXPECT_LT(duck.state.gain, makeUp * 0.5f);
}

// The duck volume one frame at a time, as its steps read, the frames' sums in
// double precision: the envelope, the countdown to a new gain target, the target and
// the gain's step.
struct ExactDuck
{
    // Zero like the effect's fresh state, so model and effect choose their first target on the
    // same frame and stay in step.
    double envelope = 0.0, gain = 0.0, gainStep = 0.0;
    int32_t countdown = 0;
    // The quietest and loudest levels a target was taken from, against the
    // threshold (1 is at the threshold).
    double quietest = 1e30, loudest = 0.0;
};

void DuckFrameByFrame(ExactDuck& duck, const float* p, uint32_t sampleRate, const float* input, const float* sideChain, float* output,
                      uint32_t frames, int channels)
{
    // The block's coefficients as floats, as the effect forms them.
    const auto follow = [&](float seconds)
    {
        // The channel count is a factor although the envelope moves once a frame. For stereo, 0.01
        // s at 48 kHz gives n = 960, so the distance to a steady level shrinks to about a
        // hundredth after 960 frames, or 0.02 s. A time of zero gives coefficient 1, an immediate
        // jump, and avoids dividing by zero.
        const float n = static_cast<float>(channels) * seconds * static_cast<float>(sampleRate);
        return n > 0.0f ? 1.0f - std::pow(0.00999999f, 1.0f / n) : 1.0f;
    };
    const double attack = follow(p[kDuckAttackTime]), release = follow(p[kDuckReleaseTime]);
    const double makeUp = std::pow(10.0, p[kDuckMakeUpGain] * 0.05);
    // The reciprocal of the threshold as a power, so multiplying by the envelope gives 1 at the
    // threshold. For -20 dB it is 100, and an amplitude of 0.1 has power 0.01, which gives 1.
    const double threshold = std::pow(10.0, -p[kDuckThreshold] / 10.0);
    const double knee = p[kDuckKnee];
    const double kneeLow = std::pow(10.0, -knee / 10.0), kneeHigh = 1.0 / kneeLow;
    // The half turns a power ratio into an amplitude gain. Ratio 4 gives -0.375: at 20 dB over, v
    // = 100 and the gain is 100^-0.375, or -15 dB, leaving 5 dB over, a quarter of 20.
    const double slope = (1.0 / p[kDuckRatio] - 1.0) * 0.5;
    // Scaled so that the curve meets the straight slope at the upper knee edge. There y is 2 *
    // knee, and curve * y * y becomes slope * knee / 10, the same exponent as kneeHigh^slope. With
    // knee 0 both edges are 1 and the curved branch cannot be reached, so the divisor 1 just keeps
    // the division defined.
    const double curve = slope * 0.025 / (knee > 0.0 ? knee : 1.0);
    const float mix = p[kDuckSidechainMix];
    for (uint32_t f = 0; f < frames; ++f)
    {
        // The detector hears the loudest channel's squared sample, and never less than this floor,
        // even in silence.
        double x = 1e-11;
        for (int c = 0; c < channels; ++c)
        {
            const double in = input[f * channels + c];
            const double heard = in + (sideChain[f * channels + c] - in) * mix;
            x = std::max(x, heard * heard);
        }
        // Rising levels follow the attack and falling ones the release, judged against the
        // envelope before this update.
        duck.envelope += (x - duck.envelope) * (x > duck.envelope ? attack : release) + 1e-16;
        // Tests the value before the decrement. From 0 the first frame takes a target and sets 8;
        // the next seven frames see 8 down to 2, and the one after sees 1 and takes a new target.
        // The count carries over block ends, so targets stay eight frames apart whatever the block
        // lengths.
        if (duck.countdown-- <= 1)
        {
            duck.countdown = 8;
            const double v = threshold * duck.envelope;
            duck.quietest = std::min(duck.quietest, v);
            duck.loudest = std::max(duck.loudest, v);
            double target = makeUp;
            if (v >= kneeHigh)
                target = makeUp * std::pow(v, slope);
            else if (v > kneeLow)
            {
                const double y = 10.0 * std::log10(v) + knee;
                target = makeUp * std::pow(10.0, curve * y * y);
            }
            // An eighth of the distance from the present gain, so the eight additions before the
            // next target land on this one. The first addition happens in this same frame.
            duck.gainStep = (target - duck.gain) * 0.125;
        }
        duck.gain += duck.gainStep;
        for (int c = 0; c < channels; ++c)
            output[f * channels + c] = static_cast<float>(input[f * channels + c] * duck.gain);
    }
}

TEST(MixerDuckVolume, EachBlockMatchesTheFrameByFrameFormWhileTheSideChainCrossesTheThreshold)
{
    struct Case
    {
        const char* name;
        int channels;
        float attack, release, mix;
        // Block lengths run one after another.
        std::vector<uint32_t> blocks;
    };
    // Several lengths are not multiples of eight, so blocks end in the middle of a gain ramp and
    // the countdown must survive into the next call.
    const Case cases[] = {
        {"stereo, short attack", 2, 0.01f, 0.3f, 1.0f, {1024, 1024, 1024}},
        {"stereo, default times, odd blocks", 2, 0.1f, 0.3f, 1.0f, {333, 1500, 1021, 7, 2048}},
        {"stereo, half mix", 2, 0.01f, 0.05f, 0.5f, {512, 1000, 1536}},
        {"mono", 1, 0.02f, 0.3f, 1.0f, {1000, 1000, 1001}},
        {"three channels", 3, 0.01f, 0.3f, 1.0f, {256, 1030, 1733}},
        {"instant attack", 2, 0.0f, 0.3f, 1.0f, {1024, 1024}},
    };
    const uint32_t sampleRate = 48000;
    for (const Case& c : cases)
    {
        uint32_t total = 0;
        for (uint32_t b : c.blocks)
            total += b;
        const size_t samples = static_cast<size_t>(total) * c.channels;
        // A quiet start, a loud burst from frame 600 that drives the
        // envelope far over the threshold, a quiet tail from frame 2400.
        std::vector<float> input(samples), sideChain(samples);
        for (size_t i = 0; i < samples; ++i)
        {
            const size_t frame = i / c.channels;
            input[i] = 0.7f * std::sin(0.003f * static_cast<float>(i));
            // Against the -20 dB threshold a peak's power counts 100 times: 0.01 gives 0.01, under
            // the 10 dB knee's lower edge of 0.1; 0.95 gives about 90, over the upper edge of 10;
            // 0.04 gives 0.16, inside the knee.
            const float level = frame < 600 ? 0.01f : frame < 2400 ? 0.95f : 0.04f;
            // The channels carry different samples at each frame, so a detector that listened to
            // just the first channel would drift from the model.
            sideChain[i] = level * std::sin(0.13f * static_cast<float>(i) + 0.5f * static_cast<float>(i % c.channels));
        }
        AudioMixerDuckState blockwise{};
        ExactDuck reference;
        const float parameters[kDuckParameterCount] = {-20.0f, 4.0f, c.attack, c.release, 3.0f, 10.0f, c.mix};
        std::memcpy(blockwise.parameters, parameters, sizeof(parameters));
        std::vector<float> out(samples), expected(samples);
        size_t offset = 0;
        for (uint32_t frames : c.blocks)
        {
            // Made anew for each block because the side-chain pointer moves; the running state
            // lives in blockwise. The offset counts samples, not frames.
            AudioEffectUnitState unit = UnitState(&blockwise, sideChain.data() + offset, sampleRate);
            ProcessDuckVolume(&unit, input.data() + offset, out.data() + offset, frames, c.channels, c.channels);
            DuckFrameByFrame(reference, parameters, sampleRate, input.data() + offset, sideChain.data() + offset, expected.data() + offset, frames,
                             c.channels);
            EXPECT_EQ(blockwise.countdown, reference.countdown) << c.name;
            EXPECT_NEAR(blockwise.envelope, reference.envelope, 2e-5 * reference.envelope) << c.name;
            EXPECT_NEAR(blockwise.gain, reference.gain, 2e-5 * reference.gain) << c.name;
            // Measured against the gain, not the step itself: the step passes near zero when the
            // gain settles, where a bound relative to it would be too strict.
            EXPECT_NEAR(blockwise.gainStep, reference.gainStep, 2e-5 * reference.gain) << c.name;
            offset += static_cast<size_t>(frames) * c.channels;
        }
        // The side-chain's level goes from under the knee to over it.
        EXPECT_LT(reference.quietest, std::pow(10.0, -1.0)) << c.name;
        // Together with the bound before it, this makes sure the case reached both the plain
        // make-up gain and the full slope, so a match is not won on one branch alone.
        EXPECT_GT(reference.loudest, std::pow(10.0, 1.0)) << c.name;
        size_t worst = 0;
        float worstError = 0.0f;
        for (size_t i = 0; i < samples; ++i)
        {
            // Dividing by the input turns the difference into a gain error. The small term keeps
            // the division defined where the input is zero, as at sample 0.
            const float error = std::fabs(out[i] - expected[i]) / (std::fabs(input[i]) + 1e-6f);
            if (error > worstError)
            {
                worstError = error;
                worst = i;
            }
        }
        EXPECT_LT(worstError, 2e-5f) << c.name << ": sample " << worst << " is " << out[worst] << ", frame by frame "
                                     << expected[worst];
    }
}

TEST(MixerDuckVolume, KeptCoefficientsGiveTheBitsOfCoefficientsMadeForEachBlock)
{
    // Blocks one after another, each after one change: every parameter,
    // the sample rate and the channel count. Each block runs on the kept
    // duck and on a copy of it made to form its coefficients again.
    struct Change
    {
        const char* name;
        int parameter;
        float value;
        uint32_t sampleRate;
        int channels;
    };
    // The rows add up: kept holds on to each earlier parameter, so the ratio row still runs with
    // the -30 dB threshold. A parameter of -1 changes none, which leaves the rate or channel
    // count, or nothing at all, as the change.
    const Change changes[] = {
        {"first block", -1, 0.0f, 48000, 2},
        {"unchanged", -1, 0.0f, 48000, 2},
        {"threshold", kDuckThreshold, -30.0f, 48000, 2},
        {"ratio", kDuckRatio, 6.0f, 48000, 2},
        {"attack", kDuckAttackTime, 0.002f, 48000, 2},
        {"release", kDuckReleaseTime, 0.05f, 48000, 2},
        {"make-up", kDuckMakeUpGain, 4.0f, 48000, 2},
        {"knee", kDuckKnee, 2.0f, 48000, 2},
        {"side-chain mix", kDuckSidechainMix, 0.3f, 48000, 2},
        {"sample rate", -1, 0.0f, 44100, 2},
        {"one channel", -1, 0.0f, 44100, 1},
        {"three channels", -1, 0.0f, 44100, 3},
    };
    const uint32_t frames = 1000;
    const int mostChannels = 3;
    std::vector<float> input(frames * mostChannels), sideChain(frames * mostChannels);
    for (size_t i = 0; i < input.size(); ++i)
    {
        input[i] = 0.6f * std::sin(0.01f * static_cast<float>(i));
        // The loud half is laid out for three channels. Read as stereo, the 1500 loud samples last
        // 750 of the 1000 frames, and read as mono the whole block is loud.
        sideChain[i] = (i / mostChannels < frames / 2 ? 0.9f : 0.05f) * std::sin(0.07f * static_cast<float>(i));
    }
    AudioMixerDuckState kept{};
    const float parameters[kDuckParameterCount] = {-20.0f, 4.0f, 0.01f, 0.3f, 0.0f, 10.0f, 1.0f};
    std::memcpy(kept.parameters, parameters, sizeof(parameters));
    std::vector<float> out(input.size()), expected(input.size());
    for (const Change& c : changes)
    {
        if (c.parameter >= 0)
            kept.parameters[c.parameter] = c.value;
        // Copied after the parameter change and before either run, so both ducks start from the
        // same parameters, envelope, gain and countdown and differ just in the cleared
        // coefficientsMade.
        AudioMixerDuckState remade = kept;
        remade.coefficientsMade = 0;
        AudioEffectUnitState keptUnit = UnitState(&kept, sideChain.data(), c.sampleRate);
        AudioEffectUnitState remadeUnit = UnitState(&remade, sideChain.data(), c.sampleRate);
        ProcessDuckVolume(&keptUnit, input.data(), out.data(), frames, c.channels, c.channels);
        ProcessDuckVolume(&remadeUnit, input.data(), expected.data(), frames, c.channels, c.channels);
        const size_t samples = static_cast<size_t>(frames) * c.channels;
        size_t differing = 0;
        // Bytes are compared, not values: == would treat 0 and -0 as equal and a NaN as different
        // from itself.
        for (size_t i = 0; i < samples; ++i)
            differing += std::memcmp(&out[i], &expected[i], sizeof(float)) != 0 ? 1 : 0;
        EXPECT_EQ(differing, 0u) << c.name;
        EXPECT_EQ(std::memcmp(&kept.envelope, &remade.envelope, sizeof(float)), 0) << c.name << ": " << kept.envelope << " " << remade.envelope;
        EXPECT_EQ(std::memcmp(&kept.gain, &remade.gain, sizeof(float)), 0) << c.name << ": " << kept.gain << " " << remade.gain;
        EXPECT_EQ(std::memcmp(&kept.gainStep, &remade.gainStep, sizeof(float)), 0) << c.name;
        EXPECT_EQ(kept.countdown, remade.countdown) << c.name;
    }
}

TEST(MixerDuckVolume, TheBlocksKeepTheirBitsOverChannelCountsTimesAndBlockLengths)
{
    // The output and the state after each block, over one, two and three
    // channels, three attack and two release times and eleven block lengths
    // (one frame to two runs), folded into one FNV-1a hash: the value the
    // block gave when it was pinned. The tolerance tests cannot see a change
    // in the last bits (fused multiply-adds, terms summed in another order,
    // the guard's 1e-16 parts); this one does.
    uint64_t hash = 1469598103934665603ull;
    // Works on the bytes as they lie in memory, and each step depends on the hash so far. The
    // order of the folds and of the loops below is therefore part of the pinned value.
    const auto fold = [&](const void* data, size_t bytes)
    {
        const unsigned char* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; ++i)
            hash = (hash ^ b[i]) * 1099511628211ull;
    };
    for (int channels : {1, 2, 3})
        for (float attack : {0.1f, 0.01f, 0.001f})
            for (float release : {0.3f, 0.005f})
            {
                // Must be at least the sum of the block lengths below, which is 11000 frames.
                const uint32_t total = 12000;
                std::vector<float> input(total * channels), sideChain(total * channels), out(total * channels);
                for (size_t i = 0; i < input.size(); ++i)
                {
                    input[i] = 0.7f * std::sin(0.003f * static_cast<float>(i));
                    const size_t frame = i / channels;
                    // Loud and quiet stretches, then silence, where the
                    // envelope falls towards the detector's floor.
                    const float level = frame >= 6000 ? 0.0f : frame % 3000 < 1500 ? 0.9f : 0.03f;
                    sideChain[i] = level * std::sin(0.05f * static_cast<float>(i) + 0.3f * static_cast<float>(i % channels));
                }
                // A fresh duck for each of the 18 combinations, while the hash runs on through
                // them.
                AudioMixerDuckState duck{};
                const float parameters[kDuckParameterCount] = {-20.0f, 4.0f, attack, release, 3.0f, 10.0f, 1.0f};
                std::memcpy(duck.parameters, parameters, sizeof(parameters));
                size_t offset = 0;
                for (uint32_t frames : {1024u, 333u, 1500u, 7u, 2048u, 1u, 1021u, 1066u, 2000u, 1000u, 1000u})
                {
                    AudioEffectUnitState unit = UnitState(&duck, sideChain.data() + offset, 48000);
                    ProcessDuckVolume(&unit, input.data() + offset, out.data() + offset, frames, channels, channels);
                    fold(&duck.envelope, sizeof(float));
                    fold(&duck.gain, sizeof(float));
                    fold(&duck.gainStep, sizeof(float));
                    fold(&duck.countdown, sizeof(int32_t));
                    offset += static_cast<size_t>(frames) * channels;
                }
                // Bounded by offset rather than by the buffer's size, so just the samples the
                // blocks wrote are hashed.
                fold(out.data(), offset * sizeof(float));
            }
    // A mismatch tells that some bit changed but not where. The test signals come from std::sin,
    // so their exact bits are part of this value too.
    EXPECT_EQ(hash, 0xc4fa22cbc13bca99ull);
}

TEST(MixerFader, AtOneItPassesTheInputAndAtHalfItRampsWithinOneBlockAndHolds)
{
    const uint32_t frames = 64;
    std::vector<float> in(frames * 2), out(frames * 2);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(i % 7) * 0.1f - 0.3f;
    AudioMixerFaderRecord fader{};
    fader.flags = kMixerFaderApplyGain;
    fader.targetGain = 1.0f;
    fader.currentGain = 1.0f;
    AudioEffectUnitState unit = UnitState(&fader);
    ProcessFader(&unit, in.data(), out.data(), frames, 2, 2);
    // Exact equality, as multiplying by a gain of 1 must not alter a bit.
    EXPECT_EQ(out, in);

    fader.targetGain = 0.5f;
    ProcessFader(&unit, in.data(), out.data(), frames, 2, 2);
    // The ramp moves before it is applied: frame 0 already has 1 - 0.5 / 64 = 0.9921875, and frame
    // 63 has the full 0.5. The next call then starts at the target and holds it.
    EXPECT_FLOAT_EQ(out[0], in[0] * (1.0f - 0.5f / frames));
    EXPECT_FLOAT_EQ(out[2 * (frames - 1)], in[2 * (frames - 1)] * 0.5f);
    EXPECT_EQ(fader.currentGain, 0.5f);
    ProcessFader(&unit, in.data(), out.data(), frames, 2, 2);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_FLOAT_EQ(out[i], in[i] * 0.5f) << i;
}

TEST(MixerFader, ChannelsPastTheEighthAreFadedButNotMetered)
{
    const int channels = 10;
    const uint32_t frames = 32;
    std::vector<float> in(frames * channels, 0.0f), out(frames * channels);
    // Signal on channel index 9 alone, past the eight metered channels.
    for (uint32_t f = 0; f < frames; ++f)
        in[f * channels + 9] = 0.8f;
    AudioMixerFaderRecord fader{};
    AudioMixerRuntime::InitMeter(fader, 48000.0f);
    fader.flags = kMixerFaderApplyGain | kMixerFaderMetering;
    // Target and current gain are equal, so there is no ramp and the first frame already comes out
    // at 0.8 * 0.5 = 0.4.
    fader.targetGain = 0.5f;
    fader.currentGain = 0.5f;
    AudioEffectUnitState unit = UnitState(&fader);
    ProcessFader(&unit, in.data(), out.data(), frames, channels, channels);
    EXPECT_FLOAT_EQ(out[9], 0.4f);
    EXPECT_LT(fader.highestPeak, 1e-6f);
    EXPECT_LT(fader.highestRmsPower, 1e-6f);

    // The same level on the first channel is metered.
    for (uint32_t f = 0; f < frames; ++f)
        in[f * channels] = 0.8f;
    ProcessFader(&unit, in.data(), out.data(), frames, channels, channels);
    // The peak is 0.4 and not 0.8, so the meter reads the signal after the gain.
    EXPECT_FLOAT_EQ(fader.highestPeak, 0.4f);
    EXPECT_FLOAT_EQ(fader.meters[0].peakHold, 0.4f);
    EXPECT_GT(fader.highestRmsPower, 0.0f);
}

TEST(MixerFader, SuspendDetectionFollowsThePowerAndCountsDown)
{
    AudioMixerFaderRecord fader{};
    AudioMixerRuntime::InitMeter(fader, 48000.0f);
    // The apply-gain flag is left out, so the output must equal the input while the detector still
    // runs.
    fader.flags = kMixerFaderSuspendDetection;
    fader.suspendCountdown = 100;
    std::vector<float> in(2 * 64, 0.5f), out(2 * 64);
    AudioEffectUnitState unit = UnitState(&fader);
    ProcessFader(&unit, in.data(), out.data(), 64, 2, 2);
    EXPECT_EQ(out, in);
    EXPECT_GT(fader.detectorPower, 0.0f);
    // Counts frames, not samples: 100 - 64 = 36, although the stereo block holds 128 samples. The
    // next block would take it to -28, and it stops at 0.
    EXPECT_EQ(fader.suspendCountdown, 36);
    ProcessFader(&unit, in.data(), out.data(), 64, 2, 2);
    EXPECT_EQ(fader.suspendCountdown, 0);
}

TEST(MixerSendReceive, TheSendAddsItsRampedLevelIntoTheSideChainAndTheReceiveAddsItToItsInput)
{
    const uint32_t frames = 4;
    // The side-chain starts at zero because the send adds to what is there; other contents would
    // shift the expected values.
    std::vector<float> in(frames * 2, 1.0f), out(frames * 2), sideChain(frames * 2, 0.0f);
    AudioMixerEffectState send{};
    send.wetLevel = 1.0f;
    AudioEffectUnitState unit = UnitState(&send, sideChain.data());
    ProcessSend(&unit, in.data(), out.data(), frames, 2, 2);
    EXPECT_EQ(out, in);
    // The level climbs from 0 to wetLevel sample by sample, not frame by frame: 4 frames of 2
    // channels make 8 steps, so the first sample gets 1/8, where a step per frame would give 1/4.
    EXPECT_FLOAT_EQ(sideChain[0], 1.0f / 8.0f);
    EXPECT_FLOAT_EQ(sideChain[7], 1.0f);
    EXPECT_EQ(send.sendLevel, 1.0f);

    std::vector<float> received(frames * 2);
    // Runs after the send, as it reads what the send left in the side-chain. It needs no effect
    // record: the sums are 1 + 1/8 = 1.125 for the first sample and 1 + 1 = 2 for the last.
    AudioEffectUnitState receive = UnitState(nullptr, sideChain.data());
    ProcessReceive(&receive, in.data(), received.data(), frames, 2, 2);
    EXPECT_FLOAT_EQ(received[7], 2.0f);
    EXPECT_FLOAT_EQ(received[0], 1.125f);
}
} // namespace
