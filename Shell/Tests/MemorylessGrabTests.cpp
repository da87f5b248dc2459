/*
 * Drives a refused grab through a Metal device under two player settings, then checks the log and
 * the memoryless flag. The fixture creates the settings object and puts the shell's two callbacks
 * into the device's service table before calling Make. Each test picks a mode with SetMode, grabs
 * through GrabOverMemorylessDepth, and reads the flag behind GetMemorylessGrabFlag. That flag
 * outlives a single test, so TearDown puts it back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/PlayerSettings/MemorylessDepth.h"
#include "Runtime/Misc/PlayerSettings/Tests/PlayerSettingsTestSupport.h"
#include "Shell/VeltoAppController.h"

// A grab the Metal device refuses over memoryless depth, through the two
// entries the shell gives the device: the player setting decides whether it
// is reported, and the refusal turns the automatic mode's memoryless depth
// off until the next scene unload.
namespace
{
// Compared as a whole with the logged text, so a change of wording must be made in both places.
constexpr const char* kGrabMessage = "Metal: Cannot grab pixels into RenderTexture if current render target is framebuffer with "
                                     "memoryless depth, because this would require depth store (In PlayerSettings change Memoryless "
                                     "Depth to 'Unused' or 'Automatic')";

class MemorylessGrabTest : public metal_test::MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        EnsurePlayerSettingsClassesForTests();
        InitializeManagerContext();
        m_Settings = CreateObjectFromCode<PlayerSettings>();
        // The shell's own entries, taken from a table of their own.
        MetalShellServices installed;
        {
            // The override lasts only for this block, so installing the shell's entries doesn't
            // disturb the table outside it; installed carries them out.
            Seam<MetalShellServices>::ScopedOverride shellTable;
            InstallShellMetalServices();
            installed = GetMetalShellServices();
        }
        (*m_Shell).memorylessDepthForced = installed.memorylessDepthForced;
        (*m_Shell).memorylessGrabRefused = installed.memorylessGrabRefused;
        Make();
    }
    void TearDown() override
    {
        // 1 is the state before any refusal. The forced-mode test ends with the flag at 0, which
        // would otherwise leak into the next test.
        SetMemorylessGrabFlag(GetMemorylessGrabFlag(), 1);
        Object::DeleteInstance(m_Settings);
        MetalDeviceTest::TearDown();
    }

    // Sets the mode by its stored field name, as loaded settings would, and reads it back to prove
    // that the name was matched.
    void SetMode(int32_t mode)
    {
        StoredSettings<OneField<int32_t>> stored;
        stored.fields.name = "framebufferDepthMemorylessMode";
        stored.fields.value = mode;
        SafeReadStoredInto(stored, *m_Settings);
        ASSERT_EQ(mode, m_Settings->GetFramebufferDepthMemorylessMode());
    }

    // A grab from a colour target whose depth is memoryless; the messages it
    // logged.
    std::vector<std::string> GrabOverMemorylessDepth()
    {
        RenderSurfaceMetal* depth = DepthSurface(mtl::PixelFormat::Depth32Float);
        // Marked by hand: this flag on the depth surface is what the grab is to be refused for.
        depth->flags |= kSurfaceMemoryless;
        RenderTargetSetup setup = Targets(ColorSurface(), kLoadActionLoad);
        setup.depth = depth;
        metal->SetRenderTargets(setup);
        // Capture starts after the targets are set, so only messages from the grab and from
        // finishing the commands are returned.
        LogCapture log;
        metal->GrabIntoRenderTexture(ColorSurface(), nullptr, 0, 0, 2, 2);
        metal->FinishCommands();
        return log.Messages();
    }

    PlayerSettings* m_Settings = nullptr;
};

TEST_F(MemorylessGrabTest, TheForcedModeReportsTheRefusedGrabAndKeepsMemorylessDepth)
{
    SetMode(kFramebufferDepthMemorylessAlways);
    // A list of exactly one message: the refusal is logged once and nothing else is.
    EXPECT_EQ(GrabOverMemorylessDepth(), std::vector<std::string>{kGrabMessage});
    EXPECT_EQ(*GetMemorylessGrabFlag(), 0) << "the refusal is recorded";
    EXPECT_TRUE(MemorylessDepthAllowed(GetMemorylessGrabFlag())) << "the setting forces it all the same";
}

TEST_F(MemorylessGrabTest, TheAutomaticModeRefusesQuietlyAndTurnsMemorylessDepthOffUntilASceneUnloads)
{
    SetMode(kFramebufferDepthMemorylessAutomatic);
    // Guards the starting state; without it, a flag already at 0 would make the later EXPECT_FALSE
    // pass for the wrong reason.
    ASSERT_TRUE(MemorylessDepthAllowed(GetMemorylessGrabFlag()));
    EXPECT_EQ(GrabOverMemorylessDepth(), std::vector<std::string>{});
    EXPECT_FALSE(MemorylessDepthAllowed(GetMemorylessGrabFlag()));
    // Nothing else happens between the two checks, so the unload callback alone must bring
    // memoryless depth back.
    GetGlobalCallbacks().sceneUnloaded.Invoke(SceneHandle{1});
    EXPECT_TRUE(MemorylessDepthAllowed(GetMemorylessGrabFlag()));
}
} // namespace
