/*
 * Checks how the depth mode in the loaded settings and the grab flag together decide whether depth
 * may be memoryless. The fixture creates a settings object, which GetPlayerSettings then answers,
 * and sets the mode by reading a one-field record into it, since the class has no setter for the
 * mode. The flag outlives a single test, so the tear-down puts it back to 1.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerSettings/MemorylessDepth.h"
#include "Runtime/Misc/PlayerSettings/Tests/PlayerSettingsTestSupport.h"

namespace
{
class MemorylessDepthTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePlayerSettingsClassesForTests();
        InitializeManagerContext();
        m_Settings = CreateObjectFromCode<PlayerSettings>();
        ASSERT_EQ(GetPlayerSettings(), m_Settings);
    }
    void TearDown() override
    {
        SetMemorylessGrabFlag(GetMemorylessGrabFlag(), 1);
        if (m_Settings != nullptr)
            Object::DeleteInstance(m_Settings);
    }

    void SetMode(int32_t mode)
    {
        StoredSettings<OneField<int32_t>> stored;
        stored.fields.name = "framebufferDepthMemorylessMode";
        stored.fields.value = mode;
        SafeReadStoredInto(stored, *m_Settings);
        ASSERT_EQ(mode, m_Settings->GetFramebufferDepthMemorylessMode());
    }

    PlayerSettings* m_Settings = nullptr;
};

TEST_F(MemorylessDepthTest, ModeAndFlagDecide)
{
    const uint8_t set = 1, cleared = 0;
    const struct
    {
        int32_t mode;
        // Only mode 2 depends on the flag: set allows, cleared or null refuses. Modes 0 and 1 give
        // the same answer for both flag values.
        const uint8_t* flag;
        bool forced, allowed;
    } cases[] = {
        {0, &set, false, false}, {0, &cleared, false, false}, {1, &set, true, true},      {1, &cleared, true, true},
        {2, &set, false, true},  {2, &cleared, false, false}, {2, nullptr, false, false},
    };
    for (const auto& c : cases)
    {
        SetMode(c.mode);
        EXPECT_EQ(c.forced, MemorylessDepthForced()) << c.mode;
        EXPECT_EQ(c.allowed, MemorylessDepthAllowed(c.flag)) << c.mode << " flag " << (c.flag ? int(*c.flag) : -1);
    }
}

TEST_F(MemorylessDepthTest, ARefusedGrabTurnsAutomaticModeOffUntilASceneUnloads)
{
    SetMode(2);
    uint8_t* flag = GetMemorylessGrabFlag();
    ASSERT_NE(nullptr, flag);
    // A second call answers the same address, so a change made through one pointer is seen by
    // every holder.
    EXPECT_EQ(flag, GetMemorylessGrabFlag());
    EXPECT_EQ(1, *flag);
    EXPECT_TRUE(MemorylessDepthAllowed(flag));

    SetMemorylessGrabFlag(flag, 0); // the device refused a grab
    EXPECT_FALSE(MemorylessDepthAllowed(flag));
    GetGlobalCallbacks().afterUnloadAllObjects.Invoke(); // not a scene unload
    EXPECT_FALSE(MemorylessDepthAllowed(flag));

    GetGlobalCallbacks().sceneUnloaded.Invoke(SceneHandle(7));
    EXPECT_EQ(1, *flag);
    EXPECT_TRUE(MemorylessDepthAllowed(flag));
}

TEST_F(MemorylessDepthTest, WithoutLoadedSettingsMemorylessDepthIsOff)
{
    // Mode 1 would force memoryless depth, so the false answers below can only come from the
    // settings being gone.
    SetMode(1);
    Object::DeleteInstance(m_Settings);
    // Keeps TearDown from deleting the object a second time.
    m_Settings = nullptr;
    ASSERT_EQ(nullptr, GetPlayerSettings());
    EXPECT_FALSE(MemorylessDepthForced());
    EXPECT_FALSE(MemorylessDepthAllowed(GetMemorylessGrabFlag()));
}
} // namespace
