#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <unistd.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Misc/Startup/PlayerFrame.h"
#include "Runtime/Misc/Startup/PlayerLoop.h"
#include "Runtime/Misc/Startup/PlayerStartup.h"
#include "Runtime/Misc/Startup/Tests/DataFolderSupport.h"
#include "Runtime/Misc/Startup/Tests/RecordingPlayerServices.h"
#include "Runtime/Misc/Startup/Tests/ScenarioSupport.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Sanitizers.h"

#if VELTO_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace
{
using namespace startup_tests;

// One root game object with its transform, written with the engine's own
// transfers.
void WriteFirstScene(const std::string& folder)
{
    GameObject* root = CreateGameObject("FirstSceneRoot", "Transform", nullptr);
    SerializedFileWriter writer;
    writer.MapInstanceID(root->GetInstanceID(), 0, 1);
    writer.MapInstanceID(root->GetTransform().GetInstanceID(), 0, 2);
    writer.AddObject(1, *root);
    writer.AddObject(2, root->GetTransform());
    DestroyObjectImmediate(root);
    ASSERT_TRUE(writer.WriteToFile((folder + "/level0").c_str()));
}

// The engine's threads as the objects' clean-up starts (before it takes the
// object registry's lock), and before the quit.
std::set<std::string> s_ThreadsBeforeQuit;
std::set<std::string> s_ThreadsAtObjectCleanup;

// Start-up with the first scene loaded synchronously or in the background
// (then the frames finish it), ten frames, the forced quit and the tear-down.
void RunPlayerFromStartToEnd(bool asynchronousFirstScene)
{
    DataFolder data;
    const std::string& folder = data.Path();
    PlayerRuntimeSetup();
    std::vector<StoredManager> managers = kFirstManagers;
    managers.push_back(kTimeManager);
    WriteGlobalManagers(folder, managers);
    ASSERT_TRUE(PlayerInitEngineNoGraphics(folder.c_str()));
    WriteFirstScene(folder);
    ASSERT_TRUE(PlayerInitEngineGraphics());
    static int beforeFirstScene = 0;
    GetGlobalCallbacks().beforeFirstScene.Register([] { ++beforeFirstScene; });
    GetGlobalCallbacks().beforeCleanup.Register([] { s_ThreadsAtObjectCleanup = EngineThreadNames(); });

    LoadSceneOperation* load = PlayerLoadFirstSceneGuarded(asynchronousFirstScene);
    EXPECT_EQ(beforeFirstScene, 1);
    EXPECT_EQ(load != nullptr, asynchronousFirstScene);
    // Ten frames, and more (a millisecond apart) while the background load
    // still runs on the loading thread. The deadline only keeps a hung load
    // from hanging the test: a loaded machine can hold the loading thread
    // back for seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int frame = 0;
         frame < 10 || (load != nullptr && !load->IsDone() && std::chrono::steady_clock::now() < deadline); ++frame)
    {
        PlayerLoop();
        if (frame >= 10)
            usleep(1000);
    }
    if (load != nullptr)
    {
        EXPECT_TRUE(load->IsDone());
        load->Release();
    }

    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    Object::FindAllObjectsOfType(TypeOf<GameObject>(), gameObjects);
    ASSERT_EQ(gameObjects.size(), 1u);
    EXPECT_STREQ(gameObjects[0]->GetName(), "FirstSceneRoot");

    s_ThreadsBeforeQuit = EngineThreadNames();
    EXPECT_TRUE(PlayerCleanup(true));
    EXPECT_EQ(GetRegisteredObjectCount(), 0u);
    EXPECT_EQ(EngineThreadNames(), (std::set<std::string>{"Main Thread"}));
    PlayerRuntimeTeardown();
#if VELTO_ADDRESS_SANITIZER
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

TEST(PlayerEndToEndDeathTest, StartsRunsTenFramesAndShutsDownCleanly)
{
    EXPECT_SCENARIO_PASSES([] { RunPlayerFromStartToEnd(false); });
}

TEST(PlayerEndToEndDeathTest, EveryFrameIsRenderedAndPresentedThroughTheDevice)
{
    EXPECT_SCENARIO_PASSES(
        []
        {
            RecordingPlayerServices services;
            RunPlayerFromStartToEnd(false);
            // A device that presents after every frame it rendered.
            EXPECT_EQ(CountOf("camera.RenderOnscreenCameras 0"), 10);
            EXPECT_EQ(CountOf("device.PresentFrame"), 10);
            EXPECT_EQ(CountOf("device.EndFrame"), 10);
        });
}

TEST(PlayerEndToEndDeathTest, FramesFinishAFirstSceneLoadedInTheBackground)
{
    EXPECT_SCENARIO_PASSES([] { RunPlayerFromStartToEnd(true); });
}

// The objects' clean-up holds the object registry's lock while it deletes
// the objects, and each persistent one takes the persistent manager's
// loading lock inside it: the reverse of the order a load takes them in
// (loading lock, then the registry's to register what it read). Besides the
// main thread only the loading thread takes the loading lock, and the quit
// has stopped it by then, so the two orders never meet on two threads.
TEST(PlayerEndToEndDeathTest, TheLoadingThreadHasStoppedWhenTheObjectsCleanUpStarts)
{
    EXPECT_SCENARIO_PASSES(
        []
        {
            RunPlayerFromStartToEnd(true);
            EXPECT_EQ(s_ThreadsBeforeQuit.count("VeltoPreload"), 1u) << "the background load ran on the loading thread";
            EXPECT_FALSE(s_ThreadsAtObjectCleanup.empty());
            EXPECT_EQ(s_ThreadsAtObjectCleanup.count("VeltoPreload"), 0u);
        });
}
} // namespace
