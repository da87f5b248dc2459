/*
 * Measures reverb by playing a single impulse and summing the energy that remains after the
 * impulse's own block. Render builds the reverbs and the channel a Scene describes, mixes a fixed
 * number of blocks and releases what it made, so one test can render several scenes on the same
 * system. The send and overlap tests compare the tails of two renders, so they do not depend on
 * how loud the reverb is in itself. The last test renders nothing and checks presets and
 * attributes on a system of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Host/AudioKit/Tests/KitTestSupport.h"

namespace audiokit
{
namespace
{
// About 0.21 s, going by the 0.107 s that twenty blocks take below. A tail with a decay time of 1
// s is cut off there, at the same point in every render, so ratios stay comparable.
constexpr int kReverbBlocks = 40;

// A reverb's tail over its window of blocks: the summed energy of the
// frames after the impulse's own block.
double TailEnergy(const std::vector<float>& samples, size_t from, size_t to)
{
    // The bounds count samples, not frames: one stereo block is 2 * kBlock. The end is clamped to
    // the data, and an empty range gives 0.
    double energy = 0.0;
    for (size_t i = from; i < to && i < samples.size(); ++i)
        energy += static_cast<double>(samples[i]) * samples[i];
    return energy;
}

class KitReverbTest : public KitTest
{
protected:
    // What one impulse played on a channel sounds like over kReverbBlocks blocks
    // (the impulse on frame 0 of block 0).
    struct Scene
    {
        int roomLevels[2] = {0, 0}; // the reverbs' room levels
        // From 0 to 2, since each reverb reads its own entry of roomLevels.
        int reverbs = 1;
        bool active = true;
        int channelRoom = 0; // the channel's send level
        bool threeD = false;
        // Used only when threeD is set.
        Vector position{0, 0, 0};
    };

    // Returns interleaved stereo samples, block after block. The calls are checked with EXPECT
    // because the function returns a value.
    std::vector<float> Render(const Scene& scene)
    {
        std::vector<Reverb*> created;
        for (int r = 0; r < scene.reverbs; ++r)
        {
            Reverb* reverb = nullptr;
            EXPECT_EQ(kOk, system->CreateReverb(&reverb));
            // Preset 0 is the off preset with room -10000, so the room level has to be replaced
            // before anything is heard. The other values stay the same in all scenes.
            ReverbProperties properties = ReverbPreset(0);
            properties.room = scene.roomLevels[r];
            properties.decayTime = 1.0f;
            EXPECT_EQ(kOk, reverb->SetProperties(&properties));
            const Vector origin{0, 0, 0};
            // Full weight up to distance 1, none from 10 on; the distance cases below are worked
            // out from these two numbers.
            EXPECT_EQ(kOk, reverb->Set3DAttributes(&origin, 1.0f, 10.0f));
            EXPECT_EQ(kOk, reverb->SetActive(scene.active));
            created.push_back(reverb);
        }
        // The sound is shorter than a block, so it ends inside block 0 and whatever sounds later
        // comes from a reverb.
        std::vector<float> impulse(64, 0.0f);
        impulse[0] = 1.0f;
        Sound* sound = FloatSound(impulse, 1, kRate, scene.threeD ? static_cast<uint32_t>(kMode3D) : 0u);
        // Started paused, so that the send level and the position are in place before the first
        // frame is mixed.
        Channel* channel = Play(sound, true);
        ReverbChannelProperties send{};
        send.room = scene.channelRoom;
        EXPECT_EQ(kOk, channel->SetReverbProperties(&send));
        if (scene.threeD)
        {
            EXPECT_EQ(kOk, channel->Set3DAttributes(&scene.position, nullptr));
        }
        EXPECT_EQ(kOk, channel->SetPaused(false));
        std::vector<float> out;
        for (int b = 0; b < kReverbBlocks; ++b)
        {
            const std::vector<float> block = Mix();
            out.insert(out.end(), block.begin(), block.end());
        }
        // A reverb left alive would add its share to the next scene rendered on this system.
        for (Reverb* reverb : created)
            EXPECT_EQ(kOk, reverb->Release());
        EXPECT_EQ(kOk, sound->Release());
        EXPECT_EQ(kOk, system->Update()); // the ended channel's slot is free again
        return out;
    }

    // The tail: every frame after the impulse's block.
    static double Tail(const std::vector<float>& out) { return TailEnergy(out, 2 * kBlock, out.size()); }
};

TEST_F(KitReverbTest, AnImpulseGivesADecayingTailWhoseLevelFollowsTheRoomLevel)
{
    Scene dry;
    dry.reverbs = 0;
    const std::vector<float> none = Render(dry);
    EXPECT_EQ(0.0, Tail(none)) << "without a reverb the impulse ends with itself";

    const std::vector<float> full = Render(Scene{});
    // Two windows of ten blocks, 0.107 s apart: at a decay time of 1 s the
    // level falls by about 6.4 dB between them.
    const double early = TailEnergy(full, 10 * 2 * kBlock, 20 * 2 * kBlock);
    const double late = TailEnergy(full, 30 * 2 * kBlock, 40 * 2 * kBlock);
    EXPECT_GT(early, 1e-4);
    EXPECT_GT(late, 0.0);
    // A fall of 6.4 dB is an energy ratio of 10^-0.64, about 0.23. The limits allow roughly 10 dB
    // to 3.5 dB.
    EXPECT_GT(late / early, 0.1);
    EXPECT_LT(late / early, 0.45);
    EXPECT_NEAR(full[0], none[0], 1e-6f) << "the dry impulse is unchanged";

    // Room -600 mB: the same tail at half the amplitude (10^-0.3), sample by
    // sample.
    Scene quieter;
    quieter.roomLevels[0] = -600;
    const std::vector<float> half = Render(quieter);
    const float ratio = std::pow(10.0f, -0.3f);
    // The odd step makes the index alternate between left and right samples, so both channels are
    // checked.
    for (size_t i = 2 * kBlock; i < full.size(); i += 97)
        ASSERT_NEAR(half[i], full[i] * ratio, 1e-6f) << "frame " << i / 2;

    Scene silent;
    silent.roomLevels[0] = -10000;
    EXPECT_EQ(0.0, Tail(Render(silent))) << "room -10000 is no reverb";
    Scene inactive;
    inactive.active = false;
    EXPECT_EQ(0.0, Tail(Render(inactive))) << "an inactive reverb is not heard";
}

TEST_F(KitReverbTest, AChannelsSendFollowsItsReverbPropertiesAndItsDistance)
{
    const double full = Tail(Render(Scene{}));
    ASSERT_GT(full, 0.0);
    struct Case
    {
        const char* what;
        int channelRoom;
        bool threeD;
        Vector position;
        // Expected tail energy relative to the reference render, so an amplitude factor appears
        // here squared.
        double energyRatio;
    };
    const double half = std::pow(10.0, -0.6); // -600 mB, squared
    // A level of 1000 is 10 dB, ten times the energy. At distance 5.5 the weight is (10 - 5.5) /
    // (10 - 1) = 0.5, which squared gives 0.25.
    const Case cases[] = {
        {"the channel's room level -600", -600, false, {0, 0, 0}, half},
        {"the channel's room level -10000", -10000, false, {0, 0, 0}, 0.0},
        {"the channel's room level 1000 (the most)", 1000, false, {0, 0, 0}, 10.0},
        {"the channel's room level 2000, taken as 1000", 2000, false, {0, 0, 0}, 10.0},
        {"3D within the minimum distance", 0, true, {0.5f, 0, 0}, 1.0},
        {"3D halfway between minimum and maximum", 0, true, {5.5f, 0, 0}, 0.25},
        {"3D past the maximum distance", 0, true, {100, 0, 0}, 0.0},
    };
    // A 3D channel on the right: the dry path is panned, so the reference
    // is a 3D channel inside the reverb in the same direction.
    Scene inside;
    inside.threeD = true;
    inside.position = {0.5f, 0, 0};
    const double fullRight = Tail(Render(inside));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Scene scene;
        scene.channelRoom = c.channelRoom;
        scene.threeD = c.threeD;
        scene.position = c.position;
        const double tail = Tail(Render(scene));
        // 3D cases are divided by the panned reference and the others by the plain one, so panning
        // cancels out of the ratio.
        EXPECT_NEAR(tail / (c.threeD ? fullRight : full), c.energyRatio, 1e-4);
    }
}

TEST_F(KitReverbTest, OverlappingReverbsShareTheSendByTheirWeights)
{
    const double one = Tail(Render(Scene{}));
    Scene two;
    two.reverbs = 2;
    // Two equal tails at half amplitude add up to the full amplitude. Without the scaling the sum
    // would be doubled and the energy ratio 4.
    EXPECT_NEAR(Tail(Render(two)) / one, 1.0, 1e-4) << "two full weights are scaled to a half each";
    two.roomLevels[1] = -10000;
    // Only one reverb sounds, still at half amplitude, so the energy is a quarter; the silent
    // one's share is not handed over.
    EXPECT_NEAR(Tail(Render(two)) / one, 0.25, 1e-4) << "the silent one still takes its share";
}

TEST(AudioKitReverb, PresetsAndAttributes)
{
    const ReverbProperties& off = ReverbPreset(0);
    EXPECT_EQ(-1, off.environment);
    EXPECT_EQ(1.0f, off.environmentDiffusion);
    EXPECT_EQ(-10000, off.room);
    EXPECT_EQ(1.0f, off.decayLFRatio);
    EXPECT_EQ(0.25f, off.modulationTime);
    EXPECT_EQ(0.0f, off.modulationDepth);
    EXPECT_EQ(0x33Fu, off.flags);
    for (int i = 1; i < kReverbPresetCount; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_GT(ReverbPreset(i).room, -10000) << "every preset but the first is heard";
        EXPECT_EQ(0x33Fu, ReverbPreset(i).flags);
    }
    // Compares addresses, not contents: an index outside the table returns the very same object as
    // index 0.
    EXPECT_EQ(&off, &ReverbPreset(kReverbPresetCount)) << "out of range answers the off preset";
    EXPECT_EQ(&off, &ReverbPreset(-1));

    System* system = nullptr;
    ASSERT_EQ(kOk, KitTest::Open(system, kOutputMemory, 8));
    Reverb* reverb = nullptr;
    ASSERT_EQ(kOk, system->CreateReverb(&reverb));
    bool active = true;
    EXPECT_EQ(kOk, reverb->GetActive(&active));
    // A new reverb starts inactive and with room -10000, which is why Render sets both.
    EXPECT_FALSE(active);
    ReverbProperties properties{};
    EXPECT_EQ(kOk, reverb->GetProperties(&properties));
    EXPECT_EQ(-10000, properties.room);
    const Vector at{1, 2, 3};
    // A minimum above the maximum is an invalid parameter, while a NaN has an error code of its
    // own.
    EXPECT_EQ(kErrInvalidParam, reverb->Set3DAttributes(&at, 5.0f, 2.0f));
    EXPECT_EQ(kErrInvalidFloat, reverb->Set3DAttributes(&at, NAN, 2.0f));
    EXPECT_EQ(kErrInvalidParam, reverb->SetProperties(nullptr));
    EXPECT_EQ(kOk, reverb->Set3DAttributes(&at, 2.0f, 5.0f));
    Vector position{};
    float minDistance = 0, maxDistance = 0;
    EXPECT_EQ(kOk, reverb->Get3DAttributes(&position, &minDistance, &maxDistance));
    EXPECT_EQ(3.0f, position.z);
    EXPECT_EQ(2.0f, minDistance);
    EXPECT_EQ(5.0f, maxDistance);
    // Left to the system: released with it.
    EXPECT_EQ(kOk, system->Release());
}
} // namespace
} // namespace audiokit
