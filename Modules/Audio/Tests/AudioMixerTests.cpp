/*
 * Exercises mixers built from blueprints against a real AudioManager whose output is replaced by a
 * memory one. The fixture starts the manager, Mixer() creates a mixer and registers it, and
 * EnsureStarted() or the manager's Update() then brings its runtime up. Tests look at the
 * runtime's memory and at the kit's channel groups to check muting, routing, suspension, sinks and
 * sources. Mixers must be gone before the manager is deleted, which TearDown takes care of. The
 * test of a full sink calls the processing function directly and needs no manager.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Mixer/AudioMixer.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Modules/Audio/Tests/AudioMixerTestSupport.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// A mixer whose owner lays its constant out from a blueprint (none: the
// mixer cannot be built).
class BlueprintMixer final : public AudioMixer
{
public:
    BlueprintMixer(const char* name, std::unique_ptr<MixerBlueprint> blueprint) : AudioMixer(name), m_Blueprint(std::move(blueprint)) {}
    // Released here rather than left to the base destructor, because m_Blob, which holds the
    // constant the runtime was built from, is already destroyed when the base destructor runs.
    ~BlueprintMixer() override { Release(); }
    const AudioMixerConstant* BuildRuntimeConstant() override
    {
        // Counts requests, not blobs: calls that return null or the blob already made are
        // included. A test can thus tell whether the base class asked again.
        ++builds;
        if (m_Blueprint == nullptr)
            return nullptr;
        // Built on the first request and then kept, so later calls return the same address.
        if (m_Blob == nullptr)
            m_Blob = std::make_unique<MixerConstantBlob>(*m_Blueprint);
        return &m_Blob->Get();
    }
    void OnStarted() override { ++starts; }
    int builds = 0;
    int starts = 0;

private:
    std::unique_ptr<MixerBlueprint> m_Blueprint;
    std::unique_ptr<MixerConstantBlob> m_Blob;
};

// Master (0), then A (1) under it and B (2) under A; parameters: volume
// and pitch of each group in turn.
std::unique_ptr<MixerBlueprint> ThreeGroups(uint8_t muteA = 0, uint8_t soloB = 0)
{
    // The arguments set just A's mute and B's solo, the two flags needed to play muting and
    // soloing against each other along one branch.
    auto blueprint = std::make_unique<MixerBlueprint>();
    // Each entry reads name, parent, volume index, pitch index. B, for example, hangs under group
    // 1 and takes its volume from values[4] and its pitch from values[5].
    blueprint->groups = {{"Master", -1, 0, 1}, {"A", 0, 2, 3}, {"B", 1, 4, 5}};
    blueprint->groups[1].mute = muteA;
    blueprint->groups[2].solo = soloB;
    // Six values for three groups: volume 0 and pitch 1, repeated in group order.
    blueprint->snapshots.push_back(MixerBlueprint::Snapshot({0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}));
    return blueprint;
}

// The output override is a member, so it is in place before SetUp starts the manager and is
// withdrawn only after TearDown has deleted it.
class AudioMixerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The classes must be registered before CreateObjectFromCode can make an AudioManager.
        EnsureAudioClassesForTests();
        m_Manager = CreateObjectFromCode<AudioManager>();
        m_Manager->AwakeAfterLoad(kAwakeCreated);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    }
    void TearDown() override
    {
        // Each mixer's destructor calls Release(), so the mixers go while the manager they were
        // added to still exists.
        m_Mixers.clear();
        Object::DeleteInstance(m_Manager);
    }

    // The returned reference stays valid when further mixers are added: the vector holds pointers,
    // so its growth moves those and not the mixers.
    BlueprintMixer& Mixer(const char* name, std::unique_ptr<MixerBlueprint> blueprint)
    {
        m_Mixers.push_back(std::make_unique<BlueprintMixer>(name, std::move(blueprint)));
        m_Manager->AddMixer(*m_Mixers.back());
        return *m_Mixers.back();
    }
    static audiokit::ChannelGroup* ParentOf(audiokit::ChannelGroup* group)
    {
        audiokit::ChannelGroup* parent = nullptr;
        EXPECT_EQ(group->GetParentGroup(&parent), audiokit::kOk);
        return parent;
    }
    // Copies exactly three flags, which fits ThreeGroups. The mixer has to be started, since its
    // runtime memory is read without a null check.
    static std::vector<uint8_t> MutedFlags(const AudioMixer& mixer)
    {
        const AudioMixerMemory* memory = mixer.GetRuntimeInstance();
        return std::vector<uint8_t>(memory->groupMuted, memory->groupMuted + 3);
    }

    MemoryOutput m_Output;
    // Declared after m_Output, whose address it holds, and therefore destroyed before it.
    Seam<AudioOutputServices>::ScopedOverride m_OutputSeam{&m_Output};
    LogCapture m_Log;
    AudioManager* m_Manager = nullptr;
    std::vector<std::unique_ptr<BlueprintMixer>> m_Mixers;
};

TEST_F(AudioMixerTest, SoloMutesEveryGroupWithoutASoloedAncestorElseMutingGoesDownTheTree)
{
    struct Case
    {
        uint8_t muteA, soloB;
        std::vector<uint8_t> muted;
    };
    // The flags are listed as Master, A, B. With B soloed, Master and A are muted and B plays,
    // even when A is muted itself: {1, 1, 0}. Without a solo, A's mute passes down to B but not up
    // to Master: {0, 1, 1}.
    for (const Case& c : {Case{0, 1, {1, 1, 0}}, Case{1, 0, {0, 1, 1}}, Case{1, 1, {1, 1, 0}}, Case{0, 0, {0, 0, 0}}})
    {
        BlueprintMixer& mixer = Mixer("Music", ThreeGroups(c.muteA, c.soloB));
        ASSERT_TRUE(mixer.EnsureStarted());
        // The cast to int makes the flags print as numbers; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(MutedFlags(mixer), c.muted) << int(c.muteA) << int(c.soloB);
        EXPECT_EQ(mixer.starts, 1);
    }
    EXPECT_TRUE(m_Log.Records().empty());
}

TEST_F(AudioMixerTest, ItStartsOnFirstNeedRoutesToFXUseVolAndIsSteppedByTheManager)
{
    BlueprintMixer& mixer = Mixer("Music", ThreeGroups());
    EXPECT_EQ(mixer.GetRuntimeInstance(), nullptr) << "not before anything needs it";
    // No EnsureStarted here: the manager's step alone has to bring the mixer up.
    m_Manager->Update();
    AudioMixerMemory* memory = mixer.GetRuntimeInstance();
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(ParentOf(memory->groupChannelGroups[0]), m_Manager->GetChannelGroup_FX_UseVolume());
    EXPECT_EQ(mixer.GetGroupChannelGroup(MixerBlueprint::GuidOf(2)), memory->groupChannelGroups[2]);

    // The kit closes: the runtime goes, the next use builds it again from
    // the constant kept.
    m_Manager->CloseSoundSystem();
    EXPECT_EQ(mixer.GetRuntimeInstance(), nullptr);
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    m_Manager->Update();
    EXPECT_NE(mixer.GetRuntimeInstance(), nullptr);
    // The constant was asked for once although the runtime was started twice, so the mixer reuses
    // the pointer from its first build. Its owner must keep that memory across a close of the kit.
    EXPECT_EQ(mixer.builds, 1);
    EXPECT_EQ(mixer.starts, 2);
}

TEST_F(AudioMixerTest, AMixerPlaysIntoAnotherMixersGroupOrStraightIntoFXUseVolWhenItsOutputIsInvalid)
{
    BlueprintMixer& bus = Mixer("Bus", ThreeGroups());
    BlueprintMixer& music = Mixer("Music", ThreeGroups());
    // The target is named by mixer and GUID; GuidOf(1) is Bus's group A.
    music.outputGroup = {&bus, MixerBlueprint::GuidOf(1)};
    // Only Music is started explicitly. Bus has to come up as a consequence, since Music's root
    // needs a kit group of Bus as its parent.
    ASSERT_TRUE(music.EnsureStarted());
    ASSERT_NE(bus.GetRuntimeInstance(), nullptr) << "the mixer it plays into starts first";
    EXPECT_EQ(ParentOf(music.GetRuntimeInstance()->groupChannelGroups[0]), bus.GetRuntimeInstance()->groupChannelGroups[1]);
    EXPECT_TRUE(m_Log.Records().empty());

    BlueprintMixer& lost = Mixer("Lost", ThreeGroups());
    // GuidOf(9) is {10, 0x5EED, 0, 0}, while Bus has groups 0 to 2, so the lookup finds nothing.
    // The mixer still starts and falls back to the manager's group.
    lost.outputGroup = {&bus, MixerBlueprint::GuidOf(9)};
    ASSERT_TRUE(lost.EnsureStarted());
    EXPECT_EQ(ParentOf(lost.GetRuntimeInstance()->groupChannelGroups[0]), m_Manager->GetChannelGroup_FX_UseVolume());
    ASSERT_FALSE(m_Log.Records().empty());
    EXPECT_EQ(m_Log.Records()[0].message, "Invalid AudioMixerGroup output for mixer: Lost, routing directly to device output.");
    EXPECT_EQ(m_Log.Records()[0].type, kLogTypeError);
}

TEST_F(AudioMixerTest, AMixerThatCannotBeBuiltSaysSoForEveryNeed)
{
    BlueprintMixer& broken = Mixer("Broken", nullptr);
    EXPECT_FALSE(broken.EnsureStarted());
    broken.Step(0.1f);
    broken.ApplyRouting();
    EXPECT_EQ(broken.GetGroupChannelGroup(MixerBlueprint::GuidOf(0)), nullptr);
    broken.Resume();
    // Five calls are made above and exactly four messages are expected, so a call added to this
    // sequence can change the count.
    EXPECT_EQ(m_Log.Messages(), std::vector<std::string>(4, "Mixer is not initialized"));

    // With audio disabled nothing is asked and nothing said.
    m_Manager->SetDisableAudio(true);
    broken.Step(0.1f);
    EXPECT_FALSE(broken.EnsureStarted());
    EXPECT_EQ(m_Log.Count(), 4u);
    // Switched back so that TearDown runs with audio enabled.
    m_Manager->SetDisableAudio(false);
}

TEST_F(AudioMixerTest, TheSuspendThresholdBecomesAPowerRatio)
{
    BlueprintMixer& mixer = Mixer("Music", ThreeGroups());
    mixer.suspendThreshold = -80.0f;
    mixer.enableSuspend = true;
    // The ratio is one of power: 10^(-80 / 10) = 1e-8. Read as an amplitude, -80 would give
    // 10^(-80 / 20) = 1e-4, far outside the tolerance.
    EXPECT_NEAR(mixer.GetSuspendThresholdRatio(), 1e-8f, 1e-9f);
    mixer.enableSuspend = false;
    EXPECT_EQ(mixer.GetSuspendThresholdRatio(), 0.0f);
}

TEST_F(AudioMixerTest, AResumeWakesTheMixerAndThoseItFeedsEvenAroundACycle)
{
    BlueprintMixer& bus = Mixer("Bus", ThreeGroups());
    BlueprintMixer& music = Mixer("Music", ThreeGroups());
    music.outputGroup = {&bus, MixerBlueprint::GuidOf(1)};
    // Starts both mixers, because Music plays into Bus. The loop below relies on both runtimes
    // existing.
    ASSERT_TRUE(music.EnsureStarted());
    for (BlueprintMixer* mixer : {&bus, &music})
        AudioMixerRuntime::SetSuspended(*mixer->GetRuntimeInstance(), true);
    // Closed only after both have started, so that the loop concerns the resume alone. Music leads
    // to Bus and Bus back to Music, so Resume must notice a mixer it has already visited in order
    // to end.
    bus.outputGroup = {&music, MixerBlueprint::GuidOf(2)}; // a loop back
    music.Resume();
    for (BlueprintMixer* mixer : {&bus, &music})
    {
        // Whether a mixer is awake is read from the kit: the head unit of its root group is active
        // again.
        audiokit::DSP* head = nullptr;
        ASSERT_EQ(mixer->GetRuntimeInstance()->groupChannelGroups[0]->GetDSPHead(&head), audiokit::kOk);
        bool active = false;
        ASSERT_EQ(head->GetActive(&active), audiokit::kOk);
        EXPECT_TRUE(active) << mixer->GetName().c_str();
    }
}

TEST(AudioMixerSink, AFullSinkCopiesNoMoreButStillPassesOrSilences)
{
    std::vector<float> target(6, -1.0f);
    AudioMixerSink sink;
    sink.captureTarget = target.data();
    sink.captureCapacity = 6;
    AudioEffectUnitState state{};
    // The processing function finds its sink through effectData.
    state.effectData = &sink;
    std::vector<float> in = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f}, out(8);
    // Four frames of two channels are 8 samples against a capacity of 6. The first six are
    // captured and the count stops there, while all eight still reach the output.
    ProcessMixerSink(&state, in.data(), out.data(), 4, 2, 2);
    EXPECT_EQ(sink.capturedCount, 6u);
    EXPECT_EQ(target, std::vector<float>(in.begin(), in.begin() + 6));
    EXPECT_EQ(out, in);
    ProcessMixerSink(&state, in.data(), out.data(), 4, 2, 2);
    EXPECT_EQ(sink.capturedCount, 6u);
    EXPECT_EQ(out, in) << "full, it still passes";
    sink.muteOutput = true;
    ProcessMixerSink(&state, in.data(), out.data(), 4, 2, 2);
    EXPECT_EQ(out, std::vector<float>(8, 0.0f)) << "or silences";
    EXPECT_EQ(sink.capturedCount, 6u);
}

TEST_F(AudioMixerTest, SinksWithoutTargetAreDroppedAndTheOthersCaptureTheirGroup)
{
    BlueprintMixer& mixer = Mixer("Music", ThreeGroups());
    mixer.enableSuspend = false; // silent, it would suspend at once
    std::vector<float> first(64), second(4096);
    // One local sink is added three times with changed fields; the list keeps a separate entry for
    // each.
    AudioMixerSink sink;
    sink.group = {&mixer, MixerBlueprint::GuidOf(0)};
    sink.captureTarget = first.data();
    sink.captureCapacity = 64;
    mixer.AddSink(sink);
    // No target to write to: this middle entry is the one that start-up drops.
    sink.captureTarget = nullptr;
    mixer.AddSink(sink);
    sink.captureTarget = second.data();
    sink.captureCapacity = 4096;
    mixer.AddSink(sink);
    ASSERT_TRUE(mixer.EnsureStarted());
    dynamic_array<AudioMixerSink>& sinks = mixer.GetSinks();
    ASSERT_EQ(sinks.size(), 2u);
    // Removal does not keep the order. Of three entries the middle one goes and the last takes
    // index 1, so sinks may not be identified by the order in which they were added.
    EXPECT_EQ(sinks[1].captureTarget, second.data()) << "the last moved into the dropped one's place";
    for (const AudioMixerSink& kept : sinks)
        ASSERT_NE(kept.dsp, nullptr);
    char name[32] = {};
    sinks[0].dsp->GetInfo(name, nullptr, nullptr);
    EXPECT_STREQ(name, "Mixer");

    ASSERT_EQ(m_Manager->GetFMODSystem()->MixBlocks(1), audiokit::kOk);
    EXPECT_EQ(sinks[0].capturedCount, 64u);
    EXPECT_GT(sinks[1].capturedCount, 64u);
    // One block delivers buffer length times two channels in samples. That exceeds the first
    // sink's 64, which fills up, and stays within the second's 4096, which takes the whole block.
    EXPECT_EQ(sinks[1].capturedCount, static_cast<uint32_t>(m_Manager->GetDSPBufferLength() * 2));

    mixer.Release();
    EXPECT_TRUE(mixer.GetSinks().empty());
    EXPECT_EQ(mixer.GetRuntimeInstance(), nullptr);
}

// A source whose output names a mixer group plays under that group's kit
// group and wakes the mixer.
struct AnyGroupIsB final : AudioMixerGroupResolver
{
    AudioMixer* mixer = nullptr;
    // Ignores the reference it is asked about and answers with group B, so the source needs no
    // real mixer group object.
    AudioMixerGroupRef Resolve(const PPtr<Object>&) override { return {mixer, MixerBlueprint::GuidOf(2)}; }
};

TEST_F(AudioMixerTest, ASourceWithAnOutputMixerGroupHangsUnderItsKitGroupAndWakesTheMixer)
{
    BlueprintMixer& mixer = Mixer("Music", ThreeGroups());
    ASSERT_TRUE(mixer.EnsureStarted());
    // Put to sleep by hand so that the check at the end can see the source wake it.
    AudioMixerRuntime::SetSuspended(*mixer.GetRuntimeInstance(), true);
    AnyGroupIsB resolver;
    resolver.mixer = &mixer;
    // Has to stay in force while the source looks up its output; it ends with the test, after the
    // object is destroyed.
    Seam<AudioMixerGroupResolver>::ScopedOverride resolverSeam(&resolver);
    SetIsWorldPlaying(true);
    // The list of class names ends with a null pointer.
    const char* const classes[] = {"Transform", "AudioSource", nullptr};
    GameObject* object = CreateGameObjectWithHideFlags("Speaker", false, 0, classes);
    ASSERT_NE(object, nullptr);
    AudioSource* source = object->QueryComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    source->CreateEffectGroups();
    ASSERT_NE(source->GetWetGroup(), nullptr);
    EXPECT_EQ(ParentOf(source->GetWetGroup()), mixer.GetRuntimeInstance()->groupChannelGroups[2]);
    audiokit::DSP* head = nullptr;
    // The source hangs under B, yet the wake-up is read at the root group's head.
    ASSERT_EQ(mixer.GetRuntimeInstance()->groupChannelGroups[0]->GetDSPHead(&head), audiokit::kOk);
    bool active = false;
    ASSERT_EQ(head->GetActive(&active), audiokit::kOk);
    EXPECT_TRUE(active);
    DestroyObjectImmediate(object);
    SetIsWorldPlaying(false);
}
} // namespace
