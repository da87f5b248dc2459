/*
 * Builds small mixers from blueprints on an audio system whose output is memory, then checks the
 * channel groups, units, levels and messages the runtime leaves behind. The fixture switches on a
 * test plug-in, wakes an audio manager and hooks the console before a test body runs. A test fills
 * in a blueprint, Build turns it into mixer memory, and Update moves that memory forward by a
 * chosen time. Tests read and write the memory's fields directly, so blueprint indices matter:
 * groups, effects and exposed slots refer to positions in the snapshot's value list. Teardown
 * frees the mixer before the manager whose system it was built on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Effects/AudioPluginDefinition.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Mixer/AudioMixerRuntime.h"
#include "Modules/Audio/Tests/AudioMixerTestSupport.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceEvents.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// The plug-in the mixer tests find by name: "Mixer Test Gain" halves its
// input and takes one parameter.
int32_t HalveInput(AudioEffectUnitState*, float* input, float* output, uint32_t length, int32_t inChannels, int32_t)
{
    // The length counts frames and the samples are interleaved, so the loop covers frames times
    // channels: 512 stereo frames are 1024 samples. The output is written in the input's channel
    // layout.
    for (uint32_t i = 0; i < length * static_cast<uint32_t>(inChannels); ++i)
        output[i] = input[i] * 0.5f;
    return 0;
}

// The parameter callback gets no pointer to the fixture, so it reports through globals. They keep
// their values from test to test, which is why a test that counts calls sets the counter to zero
// before it builds.
float s_LastParameter = 0.0f;
int s_ParameterSets = 0;
int32_t RecordParameter(AudioEffectUnitState*, int32_t, float value)
{
    s_LastParameter = value;
    ++s_ParameterSets;
    return 0;
}

// Offered only while a mixer test runs, so that other tests' registries
// never see it.
bool s_OfferTestGain = false;

// The return value is the number of definitions behind the list pointer: none with a null list
// while the switch is off, one while it is on.
int32_t OfferTestGain(NativeAudioEffectDefinition** list)
{
    if (!s_OfferTestGain)
    {
        *list = nullptr;
        return 0;
    }
    // Both objects are static because their addresses outlive the call: the definition points at
    // the parameter, and the caller is handed a pointer to the definition. The lambda fills the
    // definition on the first offer and later offers reuse it.
    static AudioEffectParameterDefinition parameter{"Amount", "", "", 0.0f, 1.0f, 0.0f, {}};
    static NativeAudioEffectDefinition definition = []
    {
        NativeAudioEffectDefinition d{};
        d.structSize = sizeof(NativeAudioEffectDefinition);
        d.parameterStructSize = sizeof(AudioEffectParameterDefinition);
        // Copying at most one byte less than the array leaves the last byte of the
        // zero-initialised struct untouched, so the name stays terminated whatever its length.
        std::strncpy(d.name, "Mixer Test Gain", sizeof(d.name) - 1);
        d.process = &HalveInput;
        d.parameterCount = 1;
        d.parameters = &parameter;
        d.setFloatParameter = &RecordParameter;
        return d;
    }();
    *list = &definition;
    return 1;
}

// What the runtime printed to the console.
struct ConsoleLines
{
    std::vector<std::string> lines;
    // Static so that it fits a plain function pointer; the capture object comes back as the first
    // argument, as it was given to SetConsoleHook. Text beyond 511 characters is cut off.
    static bool Take(void* self, const char* format, va_list args)
    {
        char text[512];
        std::vsnprintf(text, sizeof(text), format, args);
        static_cast<ConsoleLines*>(self)->lines.emplace_back(text);
        return true;
    }
};

// A started audio manager on the memory output (stereo) and a mixer built on
// its kit system from a blueprint.
class AudioMixerRuntimeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAudioClassesForTests();
        // SetUp runs for every test but the registration must happen once per process, so a
        // function-local static guards it. From then on s_OfferTestGain alone decides whether the
        // registered entry offers anything.
        static const bool registered = []
        {
            RegisterStaticPlugin({"MixerTestEffects", nullptr, nullptr, &OfferTestGain});
            return true;
        }();
        (void)registered;
        // Switched on before the manager wakes, so that the plug-in is already on offer when the
        // audio system starts.
        s_OfferTestGain = true;
        m_Manager = CreateObjectFromCode<AudioManager>();
        m_Manager->AwakeAfterLoad(kAwakeCreated);
        // A fatal failure here makes the framework skip the test body, while TearDown still runs.
        ASSERT_NE(System(), nullptr);
        // Hooked last, so that m_Console holds what the test itself provokes and nothing printed
        // while the manager started.
        SetConsoleHook(&ConsoleLines::Take, &m_Console);
    }
    void TearDown() override
    {
        // The order matters: DestroyMemory needs the manager's system, so the mixer goes first.
        // The block count is read at the end, when nothing of the mixer should be left.
        Destroy();
        SetConsoleHook(nullptr, nullptr);
        Object::DeleteInstance(m_Manager);
        s_OfferTestGain = false;
        EXPECT_EQ(m_Allocator.outstanding, 0) << "every block of the memory is freed";
    }

    audiokit::System* System() const { return m_Manager->GetFMODSystem(); }

    // Replaces any earlier mixer, so a test may call it in a loop; references from a previous call
    // are dead afterwards. The blob is kept in a member because Update and DestroyMemory read the
    // same constant data again.
    AudioMixerMemory& Build(const MixerBlueprint& blueprint, int32_t startSnapshot = 0, bool suspend = false)
    {
        Destroy();
        m_Blob = std::make_unique<MixerConstantBlob>(blueprint);
        m_Memory = AudioMixerRuntime::CreateMemory(m_Blob->Get(), System(), m_Allocator, startSnapshot, suspend);
        EXPECT_NE(m_Memory, nullptr);
        return *m_Memory;
    }
    // Does nothing when no mixer exists. Clearing the pointer lets Build and TearDown both call it
    // without freeing twice. The old blob stays until Build replaces it, since the destruction
    // still reads it.
    void Destroy()
    {
        if (m_Memory != nullptr)
            AudioMixerRuntime::DestroyMemory(m_Memory, m_Blob->Get(), System(), m_Allocator);
        m_Memory = nullptr;
    }
    void Update(float deltaTime, float threshold = 0.0f)
    {
        AudioMixerRuntime::Update(m_Blob->Get(), *m_Memory, System(), deltaTime, threshold);
    }

    // The buffer starts as zeros, so a unit that writes no name gives an empty string and the
    // comparison in the test fails cleanly.
    static std::string NameOf(audiokit::DSP* dsp)
    {
        char name[32] = {};
        dsp->GetInfo(name, nullptr, nullptr);
        return name;
    }
    static std::string NameOf(audiokit::ChannelGroup* group)
    {
        char name[64] = {};
        group->GetName(name, sizeof(name));
        return name;
    }
    static bool Bypassed(audiokit::DSP* dsp)
    {
        bool bypass = false;
        EXPECT_EQ(dsp->GetBypass(&bypass), audiokit::kOk);
        return bypass;
    }

    // Declared before the override that holds its address: members are destroyed in reverse, so
    // the seam is restored while the output still exists. As members, both are in place before
    // SetUp wakes the manager.
    MemoryOutput m_Output;
    Seam<AudioOutputServices>::ScopedOverride m_OutputSeam{&m_Output};
    LogCapture m_Log;
    ConsoleLines m_Console;
    // A plain pointer, deleted by TearDown and not by a destructor, because the mixer has to be
    // gone first.
    AudioManager* m_Manager = nullptr;
    CountingMixerAllocator m_Allocator;
    std::unique_ptr<MixerConstantBlob> m_Blob;
    AudioMixerMemory* m_Memory = nullptr;
};

// The numbers after a group's name are its parent (-1 for none) and the positions of its volume
// and pitch in the snapshot values. Here value 0 is 0 dB and value 1 is a pitch of 1, so the
// master changes nothing.
MixerBlueprint OneGroup()
{
    MixerBlueprint blueprint;
    blueprint.groups.push_back({"Master", -1, 0, 1});
    blueprint.snapshots.push_back(MixerBlueprint::Snapshot({0.0f, 1.0f}));
    return blueprint;
}

TEST_F(AudioMixerRuntimeTest, OneGroupWithoutEffectsIsAMasterUnderAMutedMuteGroupWithAMeteringFader)
{
    AudioMixerMemory& memory = Build(OneGroup());
    ASSERT_NE(memory.muteGroup, nullptr);
    EXPECT_EQ(NameOf(memory.muteGroup), "MuteGroup");
    bool muted = false;
    ASSERT_EQ(memory.muteGroup->GetMute(&muted), audiokit::kOk);
    EXPECT_TRUE(muted);
    audiokit::ChannelGroup* master = memory.groupChannelGroups[0];
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(NameOf(master), "Master");
    audiokit::ChannelGroup* parent = nullptr;
    ASSERT_EQ(master->GetParentGroup(&parent), audiokit::kOk);
    EXPECT_EQ(parent, memory.muteGroup);
    int groups = 0;
    ASSERT_EQ(memory.muteGroup->GetNumGroups(&groups), audiokit::kOk);
    EXPECT_EQ(groups, 1);

    ASSERT_NE(memory.groupFaderDSPs[0], nullptr);
    EXPECT_EQ(NameOf(memory.groupFaderDSPs[0]), "VUFader");
    EXPECT_FALSE(Bypassed(memory.groupFaderDSPs[0]));
    audiokit::ChannelGroup* holder = nullptr;
    ASSERT_EQ(memory.groupFaderDSPs[0]->GetChannelGroup(&holder), audiokit::kOk);
    EXPECT_EQ(holder, master);
    // With no embedded fader in the group, its own fader does both jobs, applying the volume and
    // metering.
    EXPECT_EQ(memory.groupFaders[0].flags, kMixerFaderApplyGain | kMixerFaderMetering);
    EXPECT_GT(memory.groupFaders[0].holdLength, 0) << "the meter is set up for the rate";
    EXPECT_EQ(memory.sideChainMemory, nullptr);
    EXPECT_TRUE(m_Log.Records().empty());

    // Routed to an output, the master's volume reaches that output.
    AudioMixerRuntime::AttachOutput(memory, m_Manager->GetChannelGroup_FX_UseVolume());
    // Attaching moves the master out from under the muted group. Until then nothing it plays can
    // be heard.
    ASSERT_EQ(master->GetParentGroup(&parent), audiokit::kOk);
    EXPECT_EQ(parent, m_Manager->GetChannelGroup_FX_UseVolume());
}

TEST_F(AudioMixerRuntimeTest, ASendToAnEffectWithoutSideChainBufferGetsNoUnitAndNoMessage)
{
    MixerBlueprint blueprint = OneGroup();
    blueprint.effects.push_back({kMixerEffectKitDefault, 0});
    // The third number is the index of the effect the send feeds, here effect 0. That effect owns
    // no side-chain buffer, so the send has nowhere to write and is left without a unit, silently.
    blueprint.effects.push_back({kMixerEffectSend, 0, 0});
    AudioMixerMemory& memory = Build(blueprint);
    EXPECT_NE(memory.effects[0].dsp, nullptr) << "the kit's type 1";
    EXPECT_EQ(memory.effects[1].dsp, nullptr);
    EXPECT_TRUE(m_Log.Records().empty());
}

TEST_F(AudioMixerRuntimeTest, SendAndReceiveShareTheReceivesSideChainBufferAndDuckVolumeGetsItsOwn)
{
    MixerBlueprint blueprint = OneGroup();
    blueprint.groups.push_back({"Child", 0, 0, 1});
    // Two buffers serve three effects: the receive takes the first, at the start of the block, the
    // duck volume takes the other, and the send in the child group borrows the buffer of effect 0,
    // its target.
    blueprint.sideChainBuffers = 2;
    blueprint.effects.push_back({kMixerEffectReceive, 0});
    blueprint.effects.push_back({kMixerEffectDuckVolume, 0});
    blueprint.effects.push_back({kMixerEffectSend, 1, 0, 0});
    AudioMixerMemory& memory = Build(blueprint);
    ASSERT_NE(memory.sideChainMemory, nullptr);
    EXPECT_EQ(memory.effects[0].sideChainBuffer, memory.sideChainMemory);
    EXPECT_NE(memory.effects[1].sideChainBuffer, nullptr);
    EXPECT_NE(memory.effects[1].sideChainBuffer, memory.effects[0].sideChainBuffer);
    EXPECT_EQ(memory.effects[2].sideChainBuffer, memory.effects[0].sideChainBuffer);
    for (int e = 0; e < 3; ++e)
        ASSERT_NE(memory.effects[e].dsp, nullptr) << e;
    EXPECT_EQ(NameOf(memory.effects[0].dsp), "Receive");
    EXPECT_EQ(NameOf(memory.effects[1].dsp), "Duck Volume");
    EXPECT_EQ(NameOf(memory.effects[2].dsp), "Send");
}

TEST_F(AudioMixerRuntimeTest, AnEmbeddedFaderTakesTheGroupsVolumeAndTheMasterKeepsItsMeteringFader)
{
    MixerBlueprint blueprint;
    blueprint.groups.push_back({"Master", -1, 0, 1});
    blueprint.groups.push_back({"Child", 0, 2, 3});
    // Values 2 and 3 belong to the child, so its volume is -6 dB, a gain of about 0.501.
    blueprint.snapshots.push_back(MixerBlueprint::Snapshot({0.0f, 1.0f, -6.0f, 1.0f}));
    blueprint.effects.push_back({kMixerEffectEmbeddedFader, 0});
    blueprint.effects.push_back({kMixerEffectEmbeddedFader, 1});
    AudioMixerMemory& memory = Build(blueprint);
    ASSERT_NE(memory.effects[0].dsp, nullptr);
    EXPECT_EQ(NameOf(memory.effects[0].dsp), "EmbeddedFader");
    ASSERT_NE(memory.groupFaderDSPs[0], nullptr) << "the master still meters";
    // Metering without gain: the embedded fader already applies the volume, and applying it in
    // both places would count it twice.
    EXPECT_EQ(memory.groupFaders[0].flags, kMixerFaderMetering);
    EXPECT_EQ(memory.embeddedFaders[0].flags, kMixerFaderApplyGain);
    EXPECT_EQ(memory.groupFaderDSPs[1], nullptr) << "nothing left for the child's own fader";
    EXPECT_EQ(memory.embeddedFaders[1].targetGain, AudioMixerRuntime::DbToGain(-6.0f));
    // The gain goes to the embedded fader, so the entry of the group's own fader, which has no
    // unit, stays at zero.
    EXPECT_EQ(memory.groupFaders[1].targetGain, 0.0f);
}

TEST_F(AudioMixerRuntimeTest, TheStartSnapshotIsClampedAndHeldAfterTheFirstUpdate)
{
    MixerBlueprint blueprint = OneGroup();
    blueprint.snapshots = {{{0.0f, 1.0f}}, {{-10.0f, 1.5f}}, {{-20.0f, 2.0f}, 3}};
    struct Case
    {
        int32_t start;
        uint32_t selected;
    };
    // With three snapshots the valid range is 0 to 2, so 7 becomes 2 and -3 becomes 0. The test
    // never calls Update: volume and pitch must already be applied when Build returns.
    for (const Case& c : {Case{7, 2}, Case{-3, 0}, Case{1, 1}})
    {
        AudioMixerMemory& memory = Build(blueprint, c.start);
        EXPECT_EQ(memory.currentSnapshot, c.selected) << c.start;
        const std::vector<float>& values = blueprint.snapshots[c.selected].values;
        EXPECT_EQ(std::vector<float>(memory.currentValues, memory.currentValues + 2), values) << c.start;
        EXPECT_EQ(memory.groupFaders[0].targetGain, AudioMixerRuntime::DbToGain(values[0]));
        float pitch = 0.0f;
        ASSERT_EQ(memory.groupChannelGroups[0]->GetPitch(&pitch), audiokit::kOk);
        EXPECT_EQ(pitch, values[1]);
    }
}

TEST_F(AudioMixerRuntimeTest, TransitionsBlendEachTypeAlongTheirProgress)
{
    // Two seconds from snapshot 0 to snapshot 1 in half-second updates.
    MixerBlueprint blueprint = OneGroup();
    blueprint.snapshots = {{{0.0f, 1.0f}}, {{-40.0f, 1.0f}}};
    struct Case
    {
        int32_t type;
        float after[4];
    };
    // Progress after the four updates is 0.25, 0.5, 0.75 and 1. Type 0 is linear, so the first
    // step gives -10. Type 2 squares the progress: 0.0625 of -40 is -2.5, and 0.5625 of it is
    // -22.5. Type 5 holds the start until the end, type 4 jumps at once, and the unknown type 99
    // stays at the start even when the time is up.
    for (const Case& c : {Case{0, {-10.0f, -20.0f, -30.0f, -40.0f}}, Case{5, {0.0f, 0.0f, 0.0f, -40.0f}},
                          Case{4, {-40.0f, -40.0f, -40.0f, -40.0f}}, Case{2, {-2.5f, -10.0f, -22.5f, -40.0f}},
                          Case{99, {0.0f, 0.0f, 0.0f, 0.0f}}})
    {
        // The curve is taken from the snapshot being entered, so the type is set on snapshot 1.
        blueprint.snapshots[1].type = c.type;
        AudioMixerMemory& memory = Build(blueprint);
        // Starts the transition by hand. The blend runs from startValues to the values of
        // currentSnapshot, so the present values are saved as the start before the progress is
        // reset.
        std::copy(memory.currentValues, memory.currentValues + 2, memory.startValues);
        memory.currentSnapshot = 1;
        memory.transitionProgress = 0.0f;
        memory.transitionDuration = 2.0f;
        for (int step = 0; step < 4; ++step)
        {
            Update(0.5f);
            EXPECT_FLOAT_EQ(memory.currentValues[0], c.after[step]) << "type " << c.type << " step " << step;
            EXPECT_EQ(memory.currentValues[1], 1.0f) << "start equal to target: the target whatever the type";
        }
    }
}

TEST_F(AudioMixerRuntimeTest, DecibelsBecomeGainsWithMinus80AsSilence)
{
    // The usual formula, ten to the power of dB over 20, would give 0.0001 here; the runtime
    // returns exact zero instead, so that silence can be tested by equality.
    EXPECT_EQ(AudioMixerRuntime::DbToGain(-80.0f), 0.0f);
    EXPECT_EQ(AudioMixerRuntime::DbToGain(-120.0f), 0.0f);
    EXPECT_EQ(AudioMixerRuntime::DbToGain(0.0f), 1.0f);
    EXPECT_NEAR(AudioMixerRuntime::DbToGain(-6.0f), 0.501f, 0.001f);
    EXPECT_NEAR(AudioMixerRuntime::DbToGain(6.0f), 1.995f, 0.01f);
    EXPECT_GT(AudioMixerRuntime::DbToGain(-79.9f), 0.0f);
}

TEST_F(AudioMixerRuntimeTest, AnUnchangedParameterIsNeverSentAgain)
{
    MixerBlueprint blueprint = OneGroup();
    // Exposed slot 0 drives value 1, the master's pitch, so writing exposedOverrides[0] below
    // changes that pitch.
    blueprint.exposed = {1};
    AudioMixerMemory& memory = Build(blueprint);
    audiokit::ChannelGroup* master = memory.groupChannelGroups[0];
    // Set behind the mixer's back. The mixer's own value is still 1, so the update sees no change
    // and must not write over the 2.
    ASSERT_EQ(master->SetPitch(2.0f), audiokit::kOk);
    Update(0.1f);
    float pitch = 0.0f;
    ASSERT_EQ(master->GetPitch(&pitch), audiokit::kOk);
    EXPECT_EQ(pitch, 2.0f) << "set elsewhere, kept";
    memory.exposedOverrides[0] = 1.25f;
    Update(0.1f);
    ASSERT_EQ(master->GetPitch(&pitch), audiokit::kOk);
    EXPECT_EQ(pitch, 1.25f);
    // The flag describes the latest update: 1 in the one where the value moved, 0 again in the
    // next, although the override is still set.
    EXPECT_EQ(memory.changed[1], 1);
    Update(0.1f);
    EXPECT_EQ(memory.changed[1], 0);
}

TEST_F(AudioMixerRuntimeTest, TheBypassRuleTakesOutPluginsAtLevelZeroAndSendsOnlyThen)
{
    // Parameters: 0 volume, 1 pitch, then one wet level per effect and the
    // plug-in's amount.
    MixerBlueprint blueprint = OneGroup();
    blueprint.sideChainBuffers = 2;
    blueprint.pluginNames = {"Mixer Test Gain"};
    // Type 1000 is the first entry of pluginNames. The fields that follow are the group, the
    // target of a send, the position of the wet level and the plug-in's own parameters. So the
    // send feeds effect 2, the receive, and the plug-in's amount is value 7.
    blueprint.effects = {{1000, 0, kMixerNoIndex, 2, {7}},
                         {kMixerEffectDuckVolume, 0, kMixerNoIndex, 3},
                         {kMixerEffectReceive, 0, kMixerNoIndex, 4},
                         {kMixerEffectEmbeddedFader, 0, kMixerNoIndex, 5},
                         {kMixerEffectSend, 0, 2, 6}};
    blueprint.snapshots = {{{0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f}}};
    // Exposed slot e drives value e + 2, the wet level of effect e, so the loop below can use the
    // effect's index for the override.
    blueprint.exposed = {2, 3, 4, 5, 6};
    s_ParameterSets = 0;
    AudioMixerMemory& memory = Build(blueprint);
    for (int e = 0; e < 5; ++e)
    {
        ASSERT_NE(memory.effects[e].dsp, nullptr) << e;
        EXPECT_FALSE(Bypassed(memory.effects[e].dsp)) << e;
    }
    EXPECT_EQ(s_ParameterSets, 1);
    EXPECT_EQ(s_LastParameter, 0.25f) << "the plug-in's parameter pushed at the build";
    EXPECT_NE(memory.effects[0].wetConnection, nullptr);
    EXPECT_NE(memory.effects[0].dryConnection, nullptr);
    EXPECT_EQ(memory.effects[4].wetConnection, nullptr) << "a send's level is its own";

    // Every wet level down to -80 dB.
    for (int e = 0; e < 5; ++e)
        memory.exposedOverrides[e] = -80.0f;
    Update(0.1f);
    // At a wet level of zero the plug-in and the send are bypassed; the duck volume, the receive
    // and the embedded fader keep running.
    const bool expected[5] = {true, false, false, false, true};
    for (int e = 0; e < 5; ++e)
    {
        EXPECT_EQ(memory.effects[e].wetLevel, 0.0f) << e;
        EXPECT_EQ(Bypassed(memory.effects[e].dsp), expected[e]) << e;
    }
    EXPECT_EQ(s_ParameterSets, 1) << "the amount did not change";
    float mix = -1.0f;
    ASSERT_EQ(memory.effects[0].wetConnection->GetMix(&mix), audiokit::kOk);
    EXPECT_EQ(mix, 0.0f);
    ASSERT_EQ(memory.effects[0].dryConnection->GetMix(&mix), audiokit::kOk);
    // The dry mix is one minus the wet level, so the bypassed plug-in lets the signal through
    // unchanged.
    EXPECT_EQ(mix, 1.0f);

    // A send just above level 0 plays again.
    memory.exposedOverrides[4] = -79.0f;
    Update(0.1f);
    EXPECT_FALSE(Bypassed(memory.effects[4].dsp));
    EXPECT_TRUE(m_Log.Records().empty());
}

TEST_F(AudioMixerRuntimeTest, TheWetLevelSplitsAnEffectBetweenItsOutputAndTheDryPath)
{
    MixerBlueprint blueprint = OneGroup();
    blueprint.pluginNames = {"Mixer Test Gain"};
    blueprint.effects = {{1000, 0, kMixerNoIndex, 2}};
    blueprint.snapshots = {{{0.0f, 1.0f, -6.0f}}};
    AudioMixerMemory& memory = Build(blueprint);
    const float wet = AudioMixerRuntime::DbToGain(-6.0f);
    float mix = 0.0f;
    ASSERT_EQ(memory.effects[0].wetConnection->GetMix(&mix), audiokit::kOk);
    // About 0.501 wet, which leaves about 0.499 for the dry path.
    EXPECT_EQ(mix, wet);
    ASSERT_EQ(memory.effects[0].dryConnection->GetMix(&mix), audiokit::kOk);
    EXPECT_EQ(mix, 1.0f - wet);

    // A unit writing ones into the master: the plug-in halves what it hears,
    // the dry path carries the rest, then the fader ramps in at 0 dB.
    audiokit::DSPDescription ones{};
    ones.channels = 2;
    ones.read = [](audiokit::DSPState*, float*, float* out, uint32_t length, int, int outChannels)
    {
        std::fill(out, out + length * static_cast<uint32_t>(outChannels), 1.0f);
        return audiokit::kOk;
    };
    audiokit::DSP* source = nullptr;
    ASSERT_EQ(System()->CreateDSP(&ones, &source), audiokit::kOk);
    audiokit::Channel* channel = nullptr;
    ASSERT_EQ(System()->PlayDSP(-1, source, false, &channel), audiokit::kOk);
    ASSERT_EQ(channel->SetChannelGroup(memory.groupChannelGroups[0]), audiokit::kOk);
    // Needed before mixing: the master is still under the muted group, where the output would be
    // silent.
    AudioMixerRuntime::AttachOutput(memory, m_Manager->GetChannelGroup_FX_UseVolume());
    ASSERT_EQ(System()->MixBlocks(2), audiokit::kOk);
    const float* samples = nullptr;
    uint32_t frames = 0;
    int channels = 0;
    ASSERT_EQ(System()->GetMixedBlock(&samples, &frames, &channels), audiokit::kOk);
    ASSERT_GT(frames, 0u);
    // With ones going in this is 0.5 * 0.501 + 0.499, about 0.749. The meter's bound of 0.5 below
    // rests on the same figure.
    EXPECT_NEAR(samples[0], 0.5f * wet + (1.0f - wet), 1e-5f);
    EXPECT_GT(memory.groupFaders[0].highestPeak, 0.5f) << "the master's meter heard it";
    // Stopped before the release, so that no channel is still playing the unit.
    channel->Stop();
    source->Release();
}

TEST_F(AudioMixerRuntimeTest, UnknownEffectsAreReportedAndGetNoUnit)
{
    MixerBlueprint blueprint = OneGroup();
    blueprint.pluginNames = {"Mixer Test Gain", "Nowhere"};
    // Three ways to fail: type 1001 is the second plug-in name, which nobody registered; type 0 is
    // reported by its number in place of a name; type 7 is tried as a built-in effect and yields
    // two messages. The mixer is still built, and the messages follow the order of the effects.
    blueprint.effects = {{1001, 0}, {0, 0}, {7, 0}};
    AudioMixerMemory& memory = Build(blueprint);
    for (int e = 0; e < 3; ++e)
        EXPECT_EQ(memory.effects[e].dsp, nullptr) << e;
    const std::string tail = " could not be found. Check that the project contains the correct native audio plugin libraries and that the "
                             "importer settings are set up correctly.";
    EXPECT_EQ(m_Log.Messages(), (std::vector<std::string>{"Audio effect Nowhere" + tail, "Audio effect 0" + tail,
                                                          "Could not initialise internal audio effect",
                                                          "AudioMixer: Instantiation of DSP effect of type 7 failed. The target platform does "
                                                          "not seem to support it.\n"}));
}

TEST_F(AudioMixerRuntimeTest, GroupsAreFoundByGuidAndAMutedGroupRoutesIntoTheMuteGroup)
{
    MixerBlueprint blueprint = OneGroup();
    blueprint.groups.push_back({"Child", 0, 0, 1});
    AudioMixerMemory& memory = Build(blueprint);
    const AudioMixerConstant& constant = m_Blob->Get();
    EXPECT_EQ(AudioMixerRuntime::FindGroupIndex(constant, MixerBlueprint::GuidOf(1)), 1u);
    EXPECT_EQ(AudioMixerRuntime::FindGroupIndex(constant, MixerBlueprint::GuidOf(5)), kMixerNoIndex);
    EXPECT_EQ(AudioMixerRuntime::GetGroupChannelGroup(constant, memory, MixerBlueprint::GuidOf(1)), memory.groupChannelGroups[1]);
    EXPECT_EQ(AudioMixerRuntime::GetGroupChannelGroup(constant, memory, MixerBlueprint::GuidOf(5)), nullptr);
    // Muting changes where the lookup leads: the same GUID now yields the mute group, while the
    // child keeps its own channel group in the memory.
    AudioMixerRuntime::SetMutedGroup(constant, memory, 1, true);
    EXPECT_EQ(AudioMixerRuntime::GetGroupChannelGroup(constant, memory, MixerBlueprint::GuidOf(1)), memory.muteGroup);

    // A kit failure goes to the console in the runtime's own format.
    AudioMixerRuntime::AttachOutput(memory, memory.groupChannelGroups[0]);
    EXPECT_EQ(m_Console.lines, (std::vector<std::string>{std::string("FMOD error in ./Modules/Audio/Public/mixer/audiomixerruntime line 1024: code=") +
                                                         audiokit::ErrorText(37) + " (37)\n"}));
    EXPECT_TRUE(m_Log.Records().empty()) << "not through the engine log";

    // A mixer without groups: the search has nothing to compare and reports no index, even for the
    // GUID of the first group.
    MixerBlueprint empty;
    MixerConstantBlob blob(empty);
    EXPECT_EQ(AudioMixerRuntime::FindGroupIndex(blob.Get(), MixerBlueprint::GuidOf(0)), kMixerNoIndex);
}

TEST_F(AudioMixerRuntimeTest, WithSuspendOnAndNothingPlayingTheMixerSuspendsAtItsFirstUpdate)
{
    // No Update call follows, so the suspension has to come from the update that is part of
    // building.
    AudioMixerMemory& memory = Build(OneGroup(), 0, true);
    audiokit::DSP* head = nullptr;
    ASSERT_EQ(memory.groupChannelGroups[0]->GetDSPHead(&head), audiokit::kOk);
    bool active = true;
    ASSERT_EQ(head->GetActive(&active), audiokit::kOk);
    EXPECT_FALSE(active);
    EXPECT_EQ(memory.groupFaders[0].suspendCountdown, -1);

    // Woken, it stays active while something plays and re-arms a second.
    AudioMixerRuntime::SetSuspended(memory, false);
    ASSERT_EQ(head->GetActive(&active), audiokit::kOk);
    EXPECT_TRUE(active);
    AudioMixerRuntime::SetSuspended(memory, false);
    // The countdown is in samples, so a value equal to the output rate lasts one second: 48000 at
    // 48 kHz.
    EXPECT_EQ(memory.groupFaders[0].suspendCountdown, m_Manager->GetOutputSampleRate());

    // Without suspend the same mixer plays on.
    AudioMixerMemory& awake = Build(OneGroup(), 0, false);
    ASSERT_EQ(awake.groupChannelGroups[0]->GetDSPHead(&head), audiokit::kOk);
    ASSERT_EQ(head->GetActive(&active), audiokit::kOk);
    EXPECT_TRUE(active);
}
} // namespace
