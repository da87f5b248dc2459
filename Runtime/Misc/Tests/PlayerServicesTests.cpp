/*
 * Exercises the replaceable services the player calls through: the graphics device, the screen
 * manager factory and the hook slots. Tests that change a service hold a ScopedOverride on its
 * seam, install or edit the service through it, and then call the same global accessors the player
 * uses. The screen manager also has a lifetime of its own, between CreateScreenManager and
 * DestroyScreenManager.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerRenderingServices.h"
#include "Runtime/Misc/PlayerScreenManager.h"

namespace
{
TEST(PlayerServices, NullDefaultsAnswerAsNoDevice)
{
    // Nothing is installed here, so dereferencing the override reaches the default device, whose
    // answers are checked below.
    Seam<IPlayerGfxDevice>::ScopedOverride playerGfxDeviceSeam;
    IPlayerGfxDevice& device = *playerGfxDeviceSeam;
    EXPECT_FALSE(device.Exists());
    EXPECT_TRUE(device.IsValidState());
    EXPECT_FALSE(device.CanRestore());
    EXPECT_FALSE(device.IsInsideFrame());
    EXPECT_EQ(device.GetPresentAnswer(), 1);
    EXPECT_FALSE(GetPlayerCameraServices().IsScriptableRenderPipelineActive());
    EXPECT_EQ(GetPlayerImageServices().ReleaseRenderBuffers(15), 0);
    EXPECT_EQ(GetPlayerScreenManager(), nullptr);
}

// Overrides just two answers, both different from the defaults (false and 1), so a test can tell
// which device replied. The rest is inherited.
struct AnsweringDevice : IPlayerGfxDevice
{
    bool Exists() override { return true; }
    int GetPresentAnswer() override { return 0; }
};

TEST(PlayerServices, InstalledServiceIsAnsweredUntilRemoved)
{
    Seam<IPlayerGfxDevice>::ScopedOverride playerGfxDeviceSeam;
    AnsweringDevice device;
    playerGfxDeviceSeam.Install(&device);
    EXPECT_TRUE(GetPlayerGfxDevice().Exists());
    EXPECT_EQ(GetPlayerGfxDevice().GetPresentAnswer(), 0);
    // The device is a local declared after the override, so it is destroyed first; removing it
    // here keeps the seam from pointing at a dead object.
    playerGfxDeviceSeam.Install(nullptr);
    EXPECT_FALSE(GetPlayerGfxDevice().Exists());
}

// Screen manager that counts its deletions. The count is static because it is read after the
// instance is gone.
struct CountedScreen : IPlayerScreenManager
{
    static inline int destroyed = 0;
    int flags = 0;
    // Sets or clears just the given bits: with flags 1, setting 2 gives 3, and clearing 1 then
    // leaves 2.
    void SetBlockingFlag(int flag, bool set) override { flags = set ? (flags | flag) : (flags & ~flag); }
    int GetBlockingFlags() const override { return flags; }
    void SetAllowCursorLock(bool) override {}
    void SetRequestedCursorLock(int) override {}
    void SelectDisplay(int) override {}
    bool IsStereoscopic() const override { return false; }
    void ProcessPointer() override {}
    void ApplyPendingResolution() override {}
};

TEST(PlayerServices, ScreenManagerComesFromTheFactoryOnce)
{
    // Creation and destruction are supplied as a pair, so the object made with new is freed by the
    // matching delete.
    Seam<PlayerScreenManagerServices>::ScopedOverride screens(
        PlayerScreenManagerServices{[]() -> IPlayerScreenManager* { return new CountedScreen; },
                                    [](IPlayerScreenManager* screen)
                                    {
                                        ++CountedScreen::destroyed;
                                        delete screen;
                                    }});
    CreateScreenManager();
    IPlayerScreenManager* first = GetPlayerScreenManager();
    ASSERT_NE(first, nullptr);
    // A second create must keep the existing manager; the pointer stays the same.
    CreateScreenManager();
    EXPECT_EQ(GetPlayerScreenManager(), first);
    DestroyScreenManager();
    // The repeated destroy must do nothing: the count stays at 1.
    DestroyScreenManager();
    EXPECT_EQ(GetPlayerScreenManager(), nullptr);
    EXPECT_EQ(CountedScreen::destroyed, 1);
}

// At file scope, so that the hook lambdas can reach it without capturing anything.
std::vector<int> s_HookCalls;

TEST(PlayerServices, HookWrappersSkipEmptySlots)
{
    Seam<PlayerServices>::ScopedOverride playerServicesSeam;
    PlayerServices& hooks = *playerServicesSeam;
    // Both slots are still empty, so these calls must neither crash nor record anything; the list
    // below holds only the later two.
    CallRenderDisplayHook(0);
    CallDrawOverlayHook(0);
    // The offsets 10 and 20 tell the hooks apart: display 3 records 13 and overlay display 1
    // records 21, in call order.
    hooks.renderDisplay = [](int display) { s_HookCalls.push_back(10 + display); };
    hooks.drawOverlay = [](int display) { s_HookCalls.push_back(20 + display); };
    CallRenderDisplayHook(3);
    CallDrawOverlayHook(1);
    EXPECT_EQ(s_HookCalls, (std::vector<int>{13, 21}));
    hooks = PlayerServices();
}
} // namespace
