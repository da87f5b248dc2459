/*
 * Scenario tests that drive the player's start-up stages and stop points through
 * EXPECT_SCENARIO_PASSES. Each scenario first builds RecordingPlayerServices, so that the test
 * doubles are in place before PlayerRuntimeSetup and the stage under test run. The results are
 * read from three places: the stage's return value, the console text held by ConsoleRecorder and
 * the shared journal of service calls.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/EngineVersion.h"
#include "Runtime/Misc/Startup/EngineInitialization.h"
#include "Runtime/Misc/Startup/PlayerStartup.h"
#include "Runtime/Misc/Startup/Tests/DataFolderSupport.h"
#include "Runtime/Misc/Startup/Tests/RecordingPlayerServices.h"
#include "Runtime/Misc/Startup/Tests/ScenarioSupport.h"
#include "Runtime/PreloadManager/UnusedAssetCollector.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"
#include "Runtime/Wind/TerrainStartupData.h"
#include "Runtime/Wind/TreeWind.h"
#include "Runtime/Wind/WindManager.h"

namespace
{
using namespace startup_tests;

TEST(PlayerStartupDeathTest, LoadsTheGlobalManagersInSlotOrderAndTheRestWithGraphics)
{
    EXPECT_SCENARIO_PASSES(
        []
        {
            RecordingPlayerServices services;
            PlayerRuntimeSetup();
            DataFolder data;
            const std::string& folder = data.Path();
            // The audio manager is stored in the file beside the first managers. Its slot must
            // still be empty after the first stage and filled after the graphics stage, which
            // shows that the file's content alone does not decide what is loaded when.
            std::vector<StoredManager> managers = kFirstManagers;
            managers.push_back(kAudioManager);
            WriteGlobalManagers(folder, managers);

            ConsoleRecorder console;
            ASSERT_TRUE(PlayerInitEngineNoGraphics(folder.c_str()));
            // A missing archive is reported once and is not fatal: the stage has already returned
            // true.
            EXPECT_EQ(console.CountOf("Failed to install Player data archive: " + folder + "/data.velto3d!\n"), 1);

            // Slot order 0, 1, 10, 6, 11, 16: each later one got a later id.
            InstanceID previous = 0;
            // This loop needs kFirstManagers to be in load order. With previous starting at 0, the
            // first ID must also be positive.
            for (const StoredManager& manager : kFirstManagers)
            {
                Object* loaded = GetManagerFromSlot(manager.slot);
                ASSERT_NE(loaded, nullptr) << manager.slot;
                EXPECT_STREQ(loaded->GetType()->GetName(), GetManagerSlotClassName(manager.slot));
                EXPECT_GT(loaded->GetInstanceID(), previous) << manager.slot;
                previous = loaded->GetInstanceID();
            }
            EXPECT_EQ(GetManagerFromSlot(kAudioManagerSlot), nullptr);
            // The wind module started inside the physics record, after the
            // name registry.
            EXPECT_NE(GetWindManager(), nullptr);
            EXPECT_TRUE(IsTerrainStartupDataCreated());
            EXPECT_NE(GetTreeWindFullPropertyLayoutHash(), 0u);

            PersistentManager& persistentManager = GetPersistentManager();
            // The two built-in resource paths map differently: the first lands inside the data
            // folder, the second becomes a relative path with a capital R and no folder in front.
            EXPECT_EQ(persistentManager.RemapPath("library/velto default resources"), folder + "/velto default resources");
            EXPECT_EQ(persistentManager.RemapPath("resources/velto_builtin_extra"), "Resources/velto_builtin_extra");

            ASSERT_TRUE(PlayerInitEngineGraphics());
            EXPECT_NE(GetManagerFromSlot(kAudioManagerSlot), nullptr);
            // IndexOf gives -1 for an entry that was never noted, so this asks for at least one
            // call.
            EXPECT_GE(IndexOf("shader.SetShaderTimeValues"), 0);
        });
}

TEST(PlayerStartupDeathTest, AMissingManagerStopsStartUpWithItsSlot)
{
    EXPECT_SCENARIO_PASSES(
        []
        {
            RecordingPlayerServices services;
            PlayerRuntimeSetup();
            DataFolder data;
            const std::string& folder = data.Path();
            // Neither the build settings (slot 10) nor the graphics settings
            // (slot 6): the build settings are asked for first.
            WriteGlobalManagers(folder, {kPlayerSettings, kInputManager, kQualitySettings, kRuntimeInitializeOnLoad});

            ConsoleRecorder console;
            EXPECT_FALSE(PlayerInitEngineNoGraphics(folder.c_str()));
            EXPECT_EQ(console.CountOf("PlayerInitEngineNoGraphics settings: Failed to load BuildSettings (internal index #10).\r\n"
                                      "Most likely data file is corrupted, or built with mismatching\r\n"
                                      "editor and platform support versions.\n"),
                      1);
        });
}

TEST(PlayerStartupDeathTest, NoGlobalManagersFileQuitsAfterTheEngineStarted)
{
    EXPECT_SCENARIO_PASSES(
        []
        {
            RecordingPlayerServices services;
            PlayerRuntimeSetup();
            DataFolder data;
            const std::string& folder = data.Path();

            ConsoleRecorder console;
            // False does not mean that nothing was started: the checks below find the batch delete
            // thread running and a screen manager created.
            EXPECT_FALSE(PlayerInitEngineNoGraphics(folder.c_str()));
            EXPECT_EQ(console.CountOf("No GlobalGameManagers file was found at " + folder + ", quitting player!\n"), 1);
            EXPECT_TRUE(IsBatchDeleteThreadRunning());
            EXPECT_GE(IndexOf("screen.Create"), 0);
        });
}
TEST(PlayerStartupDeathTest, AnUnsupportedGpuStopsTheGraphicsStage)
{
    EXPECT_SCENARIO_PASSES(
        []
        {
            Seam<IPlayerGfxDevice>::ScopedOverride playerGfxDeviceSeam;
            struct UnsupportedDevice : RecordingGfxDevice
            {
                // This text ends the console line expected below.
                const char* GetUnsupportedGpuReason() override { return "no compute shaders"; }
            };
            RecordingPlayerServices services;
            UnsupportedDevice device;
            // The services double has already put its own recording device on this seam, so this
            // install has to come after it.
            playerGfxDeviceSeam.Install(&device);
            PlayerRuntimeSetup();
            // The engine is started directly, so this scenario needs no data folder and no
            // managers file.
            InitializeEngine();

            ConsoleRecorder console;
            EXPECT_FALSE(PlayerInitEngineGraphics());
            EXPECT_EQ(console.CountOf("PlayerInitEngineGraphics: GPU not supported; no compute shaders\n"), 1);
            // The device is a local that is destroyed before the services, so the seam lets go of
            // it while it still exists.
            playerGfxDeviceSeam.Install(nullptr);
        });
}
} // namespace
