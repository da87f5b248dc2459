/*
 * Checks a script filter's audio unit from its making to its release. The fixture points the
 * output services at a memory output and makes a manager, but leaves starting it to the tests,
 * because a unit can exist only once AwakeAfterLoad has opened a sound system. The last test
 * drives a filter through the function slots that the audio module fills for script components.
 */
#include <gtest/gtest.h>

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Effects/AudioCustomFilter.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"

namespace
{
class AudioCustomFilterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAudioClassesForTests();
        m_Manager = CreateObjectFromCode<AudioManager>();
    }
    void TearDown() override { Object::DeleteInstance(m_Manager); }

    MemoryOutput m_Output;
    Seam<AudioOutputServices>::ScopedOverride m_OutputSeam{&m_Output};
    LogCapture m_Log;
    AudioManager* m_Manager = nullptr;
};

TEST_F(AudioCustomFilterTest, WithoutASoundSystemNoUnitExists)
{
    AudioCustomFilter filter(nullptr);
    EXPECT_EQ(filter.GetExistingDSP(), nullptr);
    EXPECT_EQ(filter.GetDSP(), nullptr);
    // Before this the system was merely not started; now a start runs with audio disabled, and
    // GetDSP still has nothing to make a unit with.
    m_Manager->SetDisableAudio(true);
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    EXPECT_EQ(filter.GetDSP(), nullptr);
}

TEST_F(AudioCustomFilterTest, AUnitStartsBypassedAndIsMadeAgainAfterItsRelease)
{
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    AudioCustomFilter filter(nullptr);
    audiokit::DSP* unit = filter.GetExistingDSP();
    ASSERT_NE(unit, nullptr) << "made with the filter";
    bool bypass = false;
    ASSERT_EQ(unit->GetBypass(&bypass), audiokit::kOk);
    EXPECT_TRUE(bypass);

    // Not bypassed and without a behaviour, the unit passes the mix on.
    ASSERT_EQ(m_Manager->GetChannelGroup_FMODMaster()->AddDSP(unit), audiokit::kOk);
    // With bypass off the mix runs through the unit's own processing, which has to cope with the
    // null behaviour given to the filter.
    unit->SetBypass(false);
    EXPECT_EQ(m_Manager->GetFMODSystem()->MixBlocks(2), audiokit::kOk);

    filter.Cleanup();
    EXPECT_EQ(filter.GetExistingDSP(), nullptr);
    EXPECT_NE(filter.GetDSP(), nullptr) << "asked again, made again";
    EXPECT_TRUE(m_Log.Entries().empty());
}

TEST_F(AudioCustomFilterTest, TheModuleFillsTheScriptComponentsFilterSlots)
{
    // The override begins with an empty record, so a non-null slot below can only come from
    // InstallAudioFilterSlots.
    Seam<ScriptComponentModules>::ScopedOverride slots{ScriptComponentModules{}};
    InstallAudioFilterSlots();
    const ScriptComponentModules& modules = GetScriptComponentModules();
    EXPECT_NE(modules.createAudioFilter, nullptr);
    EXPECT_NE(modules.audioFilterDSP, nullptr);
    EXPECT_NE(modules.setAudioFilterBypass, nullptr);
    EXPECT_NE(modules.releaseAudioFilter, nullptr);

    m_Manager->AwakeAfterLoad(kAwakeCreated);
    // The slots take the filter as an opaque pointer, and releaseAudioFilter, not a delete here,
    // ends its life.
    void* filter = new AudioCustomFilter(nullptr);
    auto* unit = static_cast<audiokit::DSP*>(modules.audioFilterDSP(filter));
    ASSERT_NE(unit, nullptr);
    modules.setAudioFilterBypass(filter, false);
    bool bypass = true;
    unit->GetBypass(&bypass);
    EXPECT_FALSE(bypass);
    modules.releaseAudioFilter(filter);
}
} // namespace
