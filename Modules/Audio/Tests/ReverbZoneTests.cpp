/*
 * Checks how a reverb zone chooses its properties and how its kit reverb follows the sound system.
 * The first test reads the record of a bare zone, with no manager. The second starts an
 * AudioManager on the memory output and takes one registered zone through creation, a restart and
 * a close.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Sources/ReverbZone.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
bool SameRecord(const audiokit::ReverbProperties& a, const audiokit::ReverbProperties& b)
{
    // Compares every byte, padding included, so floats must match in their bits: 0.0 and -0.0
    // would differ.
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

TEST(ReverbZone, PresetsAreTheKitsAndOtherValuesTheCustomProperties)
{
    ReverbZone zone;
    zone.preset = 26;
    EXPECT_TRUE(SameRecord(zone.GetProperties(), audiokit::ReverbPreset(26))) << "the kit's last preset";
    zone.custom.room = -1000;
    zone.custom.decayTime = 2.5f;
    for (int32_t preset : {27, -1})
    {
        // 27 is one past the last preset and -1 lies below zero, so both give the custom record;
        // fields not set above still hold the off preset's values.
        zone.preset = preset;
        const audiokit::ReverbProperties properties = zone.GetProperties();
        EXPECT_EQ(properties.room, -1000) << preset;
        EXPECT_EQ(properties.decayTime, 2.5f);
        EXPECT_EQ(properties.environment, -1) << "the off preset's";
        EXPECT_EQ(properties.flags, 0x33Fu);
        EXPECT_EQ(properties.decayLFRatio, audiokit::ReverbPreset(0).decayLFRatio);
    }
}

// The manager's zones lose their reverbs when the kit closes and get new
// ones when it restarts; recreating a zone that has its reverb keeps it.
class ReverbZoneManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAudioClassesForTests();
        m_Manager = CreateObjectFromCode<AudioManager>();
        m_Manager->AwakeAfterLoad(kAwakeCreated);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    }
    void TearDown() override { Object::DeleteInstance(m_Manager); }

    // Declared before the seam that takes its address: members are destroyed in reverse, so the
    // override ends while the output still exists.
    MemoryOutput m_Output;
    Seam<AudioOutputServices>::ScopedOverride m_OutputSeam{&m_Output};
    LogCapture m_Log;
    AudioManager* m_Manager = nullptr;
};

TEST_F(ReverbZoneManagerTest, ZonesFollowTheKitsCloseAndRestart)
{
    ReverbZone zone;
    zone.preset = 5;
    zone.minDistance = 2.0f;
    zone.maxDistance = 8.0f;
    m_Manager->AddReverbZone(zone);
    zone.CreateReverb();
    audiokit::Reverb* reverb = zone.GetReverb();
    ASSERT_NE(reverb, nullptr);
    audiokit::ReverbProperties sent{};
    ASSERT_EQ(reverb->GetProperties(&sent), audiokit::kOk);
    EXPECT_TRUE(SameRecord(sent, audiokit::ReverbPreset(5)));
    float minDistance = 0.0f, maxDistance = 0.0f;
    ASSERT_EQ(reverb->Get3DAttributes(nullptr, &minDistance, &maxDistance), audiokit::kOk);
    EXPECT_EQ(minDistance, 2.0f);
    EXPECT_EQ(maxDistance, 8.0f);
    zone.CreateReverb();
    EXPECT_EQ(zone.GetReverb(), reverb) << "kept";

    // A settings change restarts the kit.
    m_Manager->SetRealVoiceCount(m_Manager->GetRealVoiceCount() + 1);
    // `reverb` is not used past this restart, and the new pointer is only checked for null, since
    // it could happen to equal the old one.
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    EXPECT_NE(zone.GetReverb(), nullptr) << "made again on the new system";

    m_Manager->CloseSoundSystem();
    EXPECT_EQ(zone.GetReverb(), nullptr);
    // The zone is a local while the manager lives until TearDown, so it is unregistered before it
    // goes out of scope.
    m_Manager->RemoveReverbZone(zone);
}
} // namespace
