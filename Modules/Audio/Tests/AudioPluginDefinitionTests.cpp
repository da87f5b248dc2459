/*
 * Offers effect definitions through a static test plug-in and checks the handles and kit units
 * made from them. Offered() is the shared state: each lookup asks for the definitions again, so a
 * test adds or withdraws effects by assigning that list and looking a handle up. Handles exist
 * only once the kit runs, which is why tests call Start() first. From a handle a test creates a
 * unit, drives its read callback block by block, and releases it while the data it points to is
 * still alive.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Modules/Audio/Effects/AudioPluginDefinition.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceEvents.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// The definitions the test plug-in offers, registered once in the static
// table.
std::vector<NativeAudioEffectDefinition>& Offered()
{
    // Lives as long as the process, like the plug-in registration that refers to it through
    // OfferDefinitions.
    static std::vector<NativeAudioEffectDefinition> offered;
    return offered;
}

// Points the caller at the vector's own storage and returns the count. The pointer lasts only
// until Offered() is next assigned or cleared.
int32_t OfferDefinitions(NativeAudioEffectDefinition** list)
{
    *list = Offered().empty() ? nullptr : Offered().data();
    return static_cast<int32_t>(Offered().size());
}

NativeAudioEffectDefinition Definition(const char* name, uint64_t flags = 0)
{
    NativeAudioEffectDefinition definition{};
    definition.structSize = sizeof(NativeAudioEffectDefinition);
    definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    definition.flags = flags;
    // Copies at most size - 1 characters into a zeroed array, so the name stays terminated even
    // when it is cut off.
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    return definition;
}

// What the last process call saw of the side-chain buffer's first sample.
float s_SideChainSeen = -1.0f;
// What RecordSideChain returns. Being static it outlasts a test, so a test that changes it must
// set it back to 0.
int32_t s_ProcessResult = 0;

// Notes the first side-chain sample, or -1 when there is no buffer, and then fills the output with
// 0.5 so that a test can see the callback ran. A block of 256 frames in two channels is 512
// samples.
int32_t RecordSideChain(AudioEffectUnitState* state, float*, float* output, uint32_t length, int32_t, int32_t outChannels)
{
    s_SideChainSeen = state->sideChainBuffer != nullptr ? state->sideChainBuffer[0] : -1.0f;
    for (uint32_t i = 0; i < length * static_cast<uint32_t>(outChannels); ++i)
        output[i] = 0.5f;
    return s_ProcessResult;
}

class AudioPluginDefinitionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAudioClassesForTests();
        // The plug-in table outlives the single test, so a static local makes the registration
        // happen once per process, however many tests run.
        static const bool registered = []
        {
            RegisterStaticPlugin({"TestEffects", nullptr, nullptr, &OfferDefinitions});
            return true;
        }();
        (void)registered;
        Offered().clear();
        // Created but not awakened, because one test looks at the registry before the kit exists.
        // The others call Start().
        m_Manager = CreateObjectFromCode<AudioManager>();
    }
    void TearDown() override
    {
        Offered().clear();
        Object::DeleteInstance(m_Manager);
    }

    // A failed ASSERT here leaves Start() alone; the calling test carries on.
    void Start()
    {
        m_Manager->AwakeAfterLoad(kAwakeCreated);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    }

    // The one handle of that name, or null.
    AudioPluginDefinitionHandle* HandleNamed(const char* name)
    {
        // The lookup also refreshes the registry. A handle obtained earlier may be gone afterwards
        // if its definition has been withdrawn.
        uint32_t count = 0;
        AudioPluginDefinitionHandle** handles = GetAudioPluginDefinitions(count);
        for (uint32_t i = 0; i < count; ++i)
            if (std::strcmp(handles[i]->GetDefinition().name, name) == 0)
                return handles[i];
        return nullptr;
    }

    // How many handles hold this file's definitions: other suites in the
    // process register plug-ins of their own in the static table.
    uint32_t OwnHandleCount()
    {
        // Counts only the names listed below, so a test that introduces a new definition name has
        // to add it there to have it counted.
        uint32_t count = 0, own = 0;
        AudioPluginDefinitionHandle** handles = GetAudioPluginDefinitions(count);
        for (uint32_t i = 0; i < count; ++i)
            for (const char* name : {"Duck", "Echo", "Quiet", "Spat", "Tuned"})
                if (std::strcmp(handles[i]->GetDefinition().name, name) == 0)
                    ++own;
        return own;
    }

    // Runs the unit's forwarded read on one block.
    audiokit::Result Read(const AudioPluginDefinitionHandle& handle, audiokit::DSP* unit, std::vector<float>& out, uint32_t frames, int channels)
    {
        // The description is all that is needed to read, so the other overload also works once the
        // handle is gone.
        return Read(handle.GetKitDescription(), unit, out, frames, channels);
    }
    audiokit::Result Read(const audiokit::DSPDescription& description, audiokit::DSP* unit, std::vector<float>& out, uint32_t frames,
                          int channels)
    {
        // Input and output start with different values, 0.25 and -1, so a test can tell a block
        // that was passed through or written from one left untouched.
        std::vector<float> in(frames * static_cast<size_t>(channels), 0.25f);
        out.assign(in.size(), -1.0f);
        audiokit::DSPState state{unit, nullptr};
        return description.read(&state, in.data(), out.data(), frames, channels, channels);
    }

    MemoryOutput m_Output;
    Seam<AudioOutputServices>::ScopedOverride m_OutputSeam{&m_Output};
    LogCapture m_Log;
    AudioManager* m_Manager = nullptr;
};

TEST_F(AudioPluginDefinitionTest, OneHandlePerNameAndHandlesNoLongerOfferedGo)
{
    Offered() = {Definition("Echo"), Definition("Echo"), Definition("Spat", kAudioEffectSpatializer)};
    // Starts at a value other than 0 so that the check below proves the call wrote it.
    uint32_t count = 7;
    EXPECT_EQ(GetAudioPluginDefinitions(count), nullptr) << "no kit system yet";
    EXPECT_EQ(count, 0u);

    Start();
    ASSERT_NE(GetAudioPluginDefinitions(count), nullptr);
    // Three definitions but two names: the second "Echo" gets no handle of its own.
    EXPECT_EQ(OwnHandleCount(), 2u);
    AudioPluginDefinitionHandle* spatializer = HandleNamed("Spat");
    ASSERT_NE(spatializer, nullptr);
    GetAudioPluginDefinitions(count);
    EXPECT_EQ(HandleNamed("Spat"), spatializer) << "found again, not made again";

    // The manager picks its spatializer from the registry by name.
    m_Manager->SetSpatializerPlugin("Spat");
    EXPECT_EQ(m_Manager->GetSpatializerDefinition(), spatializer);
    EXPECT_EQ(m_Manager->GetSpatializerName(), "Spat");

    // Withdraws "Echo"; the next lookup drops its handle.
    Offered() = {Definition("Spat", kAudioEffectSpatializer)};
    EXPECT_EQ(OwnHandleCount(), 1u);
    EXPECT_EQ(HandleNamed("Echo"), nullptr);
}

TEST_F(AudioPluginDefinitionTest, AUnitStateCarriesTheHostVersionAndADefinitionWithoutCallbacksLeavesTheBlock)
{
    Start();
    Offered() = {Definition("Quiet")};
    AudioPluginDefinitionHandle* handle = HandleNamed("Quiet");
    ASSERT_NE(handle, nullptr);
    int effectData = 0;
    // Takes the address as the unit's effect data, which the state must carry unchanged; the
    // integer behind it does not matter.
    audiokit::DSP* unit = handle->CreateInstance(m_Manager->GetFMODSystem(), &effectData, nullptr, nullptr, nullptr);
    ASSERT_NE(unit, nullptr);
    void* data = nullptr;
    ASSERT_EQ(unit->GetUserData(&data), audiokit::kOk);
    const auto* state = static_cast<const AudioEffectUnitState*>(data);
    ASSERT_NE(state, nullptr);
    // Checked against a literal rather than sizeof, so a change to the layout of
    // AudioEffectUnitState shows up here.
    EXPECT_EQ(state->structSize, 80u);
    EXPECT_EQ(state->hostVersion, 0x010402u);
    EXPECT_EQ(state->effectData, &effectData);
    EXPECT_EQ(state->sampleRate, m_Manager->GetHostState().sampleRate);

    std::vector<float> out;
    EXPECT_EQ(Read(*handle, unit, out, 64, 2), audiokit::kOk);
    EXPECT_EQ(out, std::vector<float>(128, -1.0f)) << "no process callback: the output block is not written";
    // A unit keeps its definition alive after the handle is gone.
    const audiokit::DSPDescription description = handle->GetKitDescription();
    Offered().clear();
    // This call does more than count: it refreshes the registry, which drops the handle. From here
    // on only the copied description and the unit may be used.
    EXPECT_EQ(OwnHandleCount(), 0u);
    EXPECT_EQ(Read(description, unit, out, 64, 2), audiokit::kOk);
    EXPECT_EQ(unit->Release(), audiokit::kOk);
}

TEST_F(AudioPluginDefinitionTest, ASpatializerUnitStartsWithIdentityMatrices)
{
    Start();
    Offered() = {Definition("Spat", kAudioEffectSpatializer)};
    AudioPluginDefinitionHandle* handle = HandleNamed("Spat");
    ASSERT_NE(handle, nullptr);
    void* spatializerData = nullptr;
    // The last argument receives the address of the unit's spatializer data, so it is read before
    // the unit is released.
    audiokit::DSP* unit = handle->CreateInstance(m_Manager->GetFMODSystem(), nullptr, nullptr, nullptr, &spatializerData);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(spatializerData, nullptr);
    const float* matrices = static_cast<const float*>(spatializerData);
    // Two 4x4 matrices lie one after the other. In each, i % 5 == 0 picks elements 0, 5, 10 and
    // 15, the diagonal.
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(matrices[m * 16 + i], i % 5 == 0 ? 1.0f : 0.0f) << "matrix " << m << " element " << i;
    EXPECT_EQ(unit->Release(), audiokit::kOk);
}

TEST_F(AudioPluginDefinitionTest, ASideChainTargetAfterAGapSeesAZeroedBufferAndAFailureIsCode80)
{
    Start();
    NativeAudioEffectDefinition definition = Definition("Duck", kAudioEffectSideChainTarget);
    definition.process = &RecordSideChain;
    Offered() = {definition};
    AudioPluginDefinitionHandle* handle = HandleNamed("Duck");
    ASSERT_NE(handle, nullptr);
    // Room for 256 frames of two channels, filled with ones to stand for what a side-chain source
    // has written.
    std::vector<float> sideChain(256 * 2, 1.0f);
    audiokit::DSP* unit = handle->CreateInstance(m_Manager->GetFMODSystem(), nullptr, sideChain.data(), nullptr, nullptr);
    ASSERT_NE(unit, nullptr);
    std::vector<float> out;

    // One block after the last: the buffer as the source wrote it, cleared
    // after processing.
    m_Manager->AdvanceHostClock(256);
    ASSERT_EQ(Read(*handle, unit, out, 256, 2), audiokit::kOk);
    EXPECT_EQ(s_SideChainSeen, 1.0f);
    EXPECT_EQ(out[0], 0.5f);
    // Cleared after use, so the next block starts from silence unless a source writes again.
    EXPECT_EQ(sideChain[0], 0.0f);

    // Four blocks later: what is left is stale and reads as silence.
    std::fill(sideChain.begin(), sideChain.end(), 1.0f);
    // Moves the clock on by 1024 samples, four blocks of 256, without reading in between. The ones
    // just filled in then count as left over, and the callback must see 0.
    m_Manager->AdvanceHostClock(1024);
    ASSERT_EQ(Read(*handle, unit, out, 256, 2), audiokit::kOk);
    EXPECT_EQ(s_SideChainSeen, 0.0f);

    // A result other than 0 from the process callback turns into an error of the unit's read.
    s_ProcessResult = 3;
    m_Manager->AdvanceHostClock(256);
    EXPECT_EQ(Read(*handle, unit, out, 256, 2), audiokit::kErrUnsupported);
    // Restored because the variable is shared with later tests.
    s_ProcessResult = 0;
    EXPECT_EQ(unit->Release(), audiokit::kOk);
}
// A plug-in that keeps its parameters and position in its effect data.
struct ParameterPlugin
{
    // The unit's effectData points at this struct, and the callbacks below cast it back. It must
    // therefore outlive the unit.
    float values[2] = {0.0f, 0.0f};
    uint32_t position = 0;
};
// Returns 0 for success and 1 for an index outside the two values, which is left unstored.
int32_t SetParameterOf(AudioEffectUnitState* state, int32_t index, float value)
{
    if (index < 0 || index > 1)
        return 1;
    static_cast<ParameterPlugin*>(state->effectData)->values[index] = value;
    return 0;
}
int32_t GetParameterOf(AudioEffectUnitState* state, int32_t index, float* value, char* text)
{
    if (index < 0 || index > 1)
        return 1;
    *value = static_cast<ParameterPlugin*>(state->effectData)->values[index];
    // The text is optional. When a buffer is given it needs room for three characters, terminator
    // included.
    if (text != nullptr)
        std::strcpy(text, "dB");
    return 0;
}
int32_t SetPositionOf(AudioEffectUnitState* state, uint32_t position)
{
    static_cast<ParameterPlugin*>(state->effectData)->position = position;
    return 0;
}

// The kit's unit offers the definition's parameters with their ranges and
// texts and forwards setting, reading and positioning to the definition.
TEST_F(AudioPluginDefinitionTest, AUnitForwardsItsParametersAndPositionToTheDefinition)
{
    Start();
    // Zero-initialised, so whatever is not set below, such as the second parameter's minimum,
    // stays 0.
    AudioEffectParameterDefinition parameters[2]{};
    std::strcpy(parameters[0].name, "Gain");
    std::strcpy(parameters[0].unit, "dB");
    parameters[0].description = "How loud";
    parameters[0].min = -80.0f;
    parameters[0].max = 20.0f;
    parameters[0].defaultValue = 0.0f;
    std::strcpy(parameters[1].name, "Width");
    parameters[1].max = 1.0f;
    NativeAudioEffectDefinition definition = Definition("Tuned");
    definition.parameterCount = 2;
    definition.parameters = parameters;
    definition.setFloatParameter = &SetParameterOf;
    definition.getFloatParameter = &GetParameterOf;
    definition.setPosition = &SetPositionOf;
    Offered() = {definition};
    // The handle is made during this lookup, so the definition has to be complete before it. The
    // change to the description afterwards must not show in the unit's parameter info.
    AudioPluginDefinitionHandle* handle = HandleNamed("Tuned");
    ASSERT_NE(handle, nullptr);
    // The handle keeps its own copy of the texts.
    parameters[0].description = "changed";
    ParameterPlugin plugin;
    audiokit::DSP* unit = handle->CreateInstance(m_Manager->GetFMODSystem(), &plugin, nullptr, nullptr, nullptr);
    ASSERT_NE(unit, nullptr);

    int count = 0;
    ASSERT_EQ(unit->GetNumParameters(&count), audiokit::kOk);
    EXPECT_EQ(count, 2);
    audiokit::DSPParameterDesc info{};
    ASSERT_EQ(unit->GetParameterInfo(0, &info), audiokit::kOk);
    EXPECT_STREQ(info.name, "Gain");
    EXPECT_STREQ(info.label, "dB");
    EXPECT_STREQ(info.description, "How loud");
    EXPECT_EQ(info.minimum, -80.0f);
    EXPECT_EQ(info.maximum, 20.0f);
    // Two parameters have the indices 0 and 1, so 2 is the first one refused.
    EXPECT_EQ(unit->GetParameterInfo(2, &info), audiokit::kErrInvalidParam);

    // Read back from the plug-in's own struct, which shows that the value went through the
    // definition's callback to its data.
    EXPECT_EQ(unit->SetParameter(1, 0.75f), audiokit::kOk);
    EXPECT_EQ(plugin.values[1], 0.75f);
    float value = 0.0f;
    char text[8] = {};
    EXPECT_EQ(unit->GetParameter(1, &value, text, sizeof(text)), audiokit::kOk);
    EXPECT_EQ(value, 0.75f);
    EXPECT_STREQ(text, "dB");
    EXPECT_EQ(unit->SetParameter(2, 1.0f), audiokit::kErrInvalidParam) << "past the count";

    audiokit::DSPState state{unit, nullptr};
    ASSERT_NE(handle->GetKitDescription().setPosition, nullptr);
    // Called through the description, as the kit would; the state names the unit, from which the
    // plug-in's data is found.
    EXPECT_EQ(handle->GetKitDescription().setPosition(&state, 4410), audiokit::kOk);
    EXPECT_EQ(plugin.position, 4410u);
    // Released before plugin leaves scope, since the unit still holds its address.
    EXPECT_EQ(unit->Release(), audiokit::kOk);
}
} // namespace
