/*
 * Drives the engine directly through its start-up, frame and shut-down entry functions and checks
 * what the stages have made or torn down. StartEngineOn runs the stages in order up to graphics; a
 * scenario may then load the first scene and pump VeltoRunFrame itself, and it ends with
 * VeltoShutdown. The callbacks are plain functions or lambdas without captures, so what they see
 * goes through file-level variables. The expected counts are absolute, so a scenario relies on
 * those variables holding their initial values when it begins.
 */
#include <chrono>
#include <unistd.h>

#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/RenderLoops/LightmapBindings.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Misc/Startup/PlayerLoop.h"
#include "Shell/Tests/ShellScenarioSupport.h"

namespace
{
using namespace shell_tests;

// What SplashState hands to the engine. It stays 0 while the splash has to hold the load back; the
// test sets it to 2 to let the load finish.
int s_SplashState = 0;
int s_LoadingFrames = 0;
int s_EntryLoopFrames = 0;

bool SplashShows()
{
    return true;
}

int SplashState()
{
    return s_SplashState;
}

void CountLoadingFrame()
{
    ++s_LoadingFrames;
}

void CountEntryLoopFrame()
{
    ++s_EntryLoopFrames;
}

// Finds the objects by type, hidden ones included, which is why the same scene counts 6 before a
// frame has rendered and 7 after.
size_t EntryGameObjectCount()
{
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    Object::FindAllObjectsOfType(TypeOf<GameObject>(), gameObjects);
    return gameObjects.size();
}

// The engine's start-up stages driven directly, as the shell calls them.
void StartEngineOn(const std::string& dataFolder, const std::string& home)
{
    // The home folder and the virtual clock are set ahead of the first start-up stage, so that the
    // stages run with them.
    ios::CurrentHostConfiguration().homeFolder = home;
    ios::Clock::Main().UseVirtualTime();
    VeltoSetDataFolder(dataFolder.c_str());
    // The count passed on is 1: the closing null follows the convention of main and is not an
    // argument.
    const char* argv[] = {"velto-entry-test", nullptr};
    VeltoMarkStartTime();
    VeltoStartRuntime(1, argv);
    VeltoStartWithoutGraphics(ParentOf(dataFolder).c_str());
    // No shell selects an API here: the run is one without graphics.
    SetNullGfxDeviceForNoGraphics(true);
    VeltoStartGraphics();
}

TEST_F(ShellScenarioTest, TheFirstSceneLoadsBehindTheSplashUntilTheSplashLetsItFinish)
{
    Seam<PlatformServices>::ScopedOverride platformServicesSeam;
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            PlatformServices& seams = *platformServicesSeam;
            seams.splashScreenShows = &SplashShows;
            seams.splashScreenState = &SplashState;
            seams.renderLoadingFrame = &CountLoadingFrame;
            StartEngineOn(m_Data, Home());
            VeltoLoadFirstScene();
            SetPlayerLoopFunction(kPlayerLoopUpdateScriptRunBehaviourUpdate, &CountEntryLoopFrame);
            for (int frame = 0; frame < 20; ++frame)
            {
                VeltoRunFrame();
                usleep(1000);
            }
            // With the splash state at 0, the 20 frames give 20 loading frames, no script update
            // and none of the scene's objects.
            EXPECT_EQ(s_EntryLoopFrames, 0);
            EXPECT_EQ(s_LoadingFrames, 20);
            EXPECT_EQ(EntryGameObjectCount(), 0u);

            s_SplashState = 2;
            // The deadline only keeps a hung load from hanging the test: a
            // loaded machine can hold the loading thread back for seconds.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (s_EntryLoopFrames == 0 && std::chrono::steady_clock::now() < deadline)
            {
                VeltoRunFrame();
                usleep(1000);
            }
            // The wait ends right after the frame that first runs the update, so the count is
            // exactly 1 however many frames the load took. Running into the deadline leaves it at
            // 0 and fails here.
            EXPECT_EQ(s_EntryLoopFrames, 1);
            // The scene's six and the renderers' hidden identity object,
            // made by the first frame the cameras render.
            EXPECT_EQ(EntryGameObjectCount(), 7u);
            // The wait may have drawn more loading frames, so the total is taken now. One more
            // frame must raise the update count to 2 and leave this total alone.
            const int loadingFrames = s_LoadingFrames;
            VeltoRunFrame();
            EXPECT_EQ(s_EntryLoopFrames, 2);
            EXPECT_EQ(s_LoadingFrames, loadingFrames);
            VeltoShutdown();
            EXPECT_TRUE(VeltoIsEngineShutDown());
        });
}

TEST_F(ShellScenarioTest, TheStartedPlayerCullsAndLightsWithTheSceneServicesAndFallsBackOnTheWhiteTexture)
{
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            StartEngineOn(m_Data, Home());
            const SharedRendererSceneServices& scene = GetSharedRendererSceneServices();
            EXPECT_NE(scene.prepareSceneRenderNodes, nullptr);
            EXPECT_NE(scene.fillRendererLightingData, nullptr);
            EXPECT_NE(GetPrepareRenderNodesServices().createRendererLightingData, nullptr);
            const Texture2D* white = GetBuiltinWhiteTexture();
            // A null texture has to stop the scenario here, because its ID is read through the
            // pointer below.
            ASSERT_NE(white, nullptr);
            EXPECT_NE(GetBuiltinWhiteTextureID(), 0);
            EXPECT_EQ(GetBuiltinWhiteTextureID(), static_cast<int32_t>(white->GetTextureID().m_ID));
            VeltoShutdown();
        });
}

int s_GraphicsShutdowns = 0;
int s_EngineCleanups = 0;
// Starts as true, so that false at the end proves two things: the shut-down callback ran, and it
// found the format already cleared.
bool s_FormatResolvedAtGraphicsShutdown = true;
const StaticVertexFormatHandle* s_EntryTestFormat = nullptr;

// Static vertex formats resolve once graphics start and are clear again by
// the time the graphics-shutdown list runs; both shut-down lists run once.
TEST_F(ShellScenarioTest, TheStartedPlayerResolvesTheStaticVertexFormatsAndRunsBothShutDownLists)
{
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            // Declared before the engine starts, with one mask bit per channel. The handle is kept
            // at file level because the shut-down callback captures nothing.
            s_EntryTestFormat = DeclareStaticVertexFormat((1u << kVertexChannelPosition) | (1u << kVertexChannelColor));
            ASSERT_NE(s_EntryTestFormat, nullptr);
            GlobalCallbacks& callbacks = GetGlobalCallbacks();
            callbacks.graphicsShutdown.Register(
                []
                {
                    ++s_GraphicsShutdowns;
                    s_FormatResolvedAtGraphicsShutdown = s_EntryTestFormat->GetFormat() != nullptr;
                });
            callbacks.engineCleanup.Register([] { ++s_EngineCleanups; });
            StartEngineOn(m_Data, Home());
            ASSERT_NE(s_EntryTestFormat->GetFormat(), nullptr);
            // Asking the manager again for the same channels must give the very same pointer, not
            // just an equal format.
            EXPECT_EQ(s_EntryTestFormat->GetFormat(),
                      GetMeshVertexFormatManager().GetMeshVertexFormat(s_EntryTestFormat->GetFormat()->GetChannels()));
            EXPECT_EQ(s_GraphicsShutdowns, 0);
            VeltoShutdown();
            EXPECT_EQ(s_EntryTestFormat->GetFormat(), nullptr);
            EXPECT_EQ(s_GraphicsShutdowns, 1);
            EXPECT_FALSE(s_FormatResolvedAtGraphicsShutdown);
            EXPECT_EQ(s_EngineCleanups, 1);
        });
}

TEST_F(ShellScenarioTest, WithoutASplashTheFirstSceneIsInBeforeTheFirstFrame)
{
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            StartEngineOn(m_Data, Home());
            VeltoLoadFirstScene();
            EXPECT_EQ(EntryGameObjectCount(), 6u);
            SetPlayerLoopFunction(kPlayerLoopUpdateScriptRunBehaviourUpdate, &CountEntryLoopFrame);
            VeltoRunFrame();
            EXPECT_EQ(s_EntryLoopFrames, 1);
            VeltoShutdown();
            // After the shut-down these calls must come back without effect: the extra frame
            // leaves the update count at 1.
            VeltoRunFrame();
            VeltoLoadFirstScene();
            VeltoShutdown();
            EXPECT_EQ(s_EntryLoopFrames, 1);
        });
}
} // namespace
