/*
 * Runs a camera's own cull and render code and checks the sequence of script callbacks, render
 * loop and command-buffer events, including callbacks that disable, empty, render or cull the
 * camera they run on. The loop and event hooks write to sctest::Events(), the list the script
 * writes to as well, so comparing that one list checks the order across all three. A test plants
 * an action in RenderOrderRecord, and ScriptAction runs it from the named callback. Most tests
 * then call Frame and compare the events and the logged messages.
 */
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Camera/CameraRenderLoop.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/LightManager/LightManager.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentTestSupport.h"

// The order of one camera render, seen by a script on the camera with the
// three camera callbacks: the render loop and the command-buffer events are
// recorded beside the script's calls in one event list.
namespace
{
using Strings = std::vector<std::string>;

struct RenderOrderRecord
{
    // The rendering path passed to each run of the render loop, in order.
    static inline std::vector<int32_t> paths;
    // Runs in the script's callback of that name (once, then cleared).
    static inline std::string actIn;
    // A plain function pointer, so an action cannot capture and gets its camera as an argument.
    // Null means that no action is planted.
    static inline void (*action)(Camera& camera) = nullptr;
};

// Goes from the behaviour to its game object and on to the camera there. A missing step gives
// null, and the cast is made only after the type check.
Camera* CameraOf(::Object* behaviour)
{
    Component* component = behaviour != nullptr && behaviour->IsDerivedFrom<Component>() ? static_cast<Component*>(behaviour) : nullptr;
    GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr;
}

void ScriptAction(const std::string& message, ::Object* behaviour)
{
    if (message != RenderOrderRecord::actIn || RenderOrderRecord::action == nullptr)
        return;
    // Cleared before the action runs. An action that renders or culls can send the same callback
    // again, and would otherwise start itself over and over. A test that wants the action twice
    // has to set the name again.
    RenderOrderRecord::actIn.clear();
    if (Camera* camera = CameraOf(behaviour))
        RenderOrderRecord::action(*camera);
}

// The camera class joins the test world's object model before the world
// builds its type registry and message table (ahead of every test).
class CameraClassEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { VELTO_ENSURE_CLASS_FOR_TESTS(Camera, "Core"); }
};
// Made during static initialisation, so it is registered before the tests start. GoogleTest takes
// ownership of the environment and deletes it.
const ::testing::Environment* const s_CameraClassEnvironment = ::testing::AddGlobalTestEnvironment(new CameraClassEnvironment);

class CameraRenderOrderTest : public sctest::ScriptComponentTest
{
    Seam<CameraCommandBufferServices>::ScopedOverride m_CameraCommandBufferServicesSeam;
    Seam<CameraRenderServices>::ScopedOverride m_CameraRenderServicesSeam;

protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        // The job queues come up before the light manager and the render manager, and TearDown
        // shuts them down after both.
        CreateJobQueues(2);
        LightManager::Initialize();
        // Saved whole, because the rendering path test changes a capability that the whole process
        // shares.
        m_SavedCaps = GetGraphicsCaps();
        CreateRenderManager();
        InstallRenderManagerHooks();
        RenderOrderRecord::paths.clear();
        RenderOrderRecord::actIn.clear();
        RenderOrderRecord::action = nullptr;
        sctest::CameraHookScript::s_Action = &ScriptAction;
        // Replaces just the loop itself. The camera code around it, with its callbacks, checks and
        // messages, still runs.
        m_CameraRenderServicesSeam->runRenderLoop = [](Camera&, CameraRenderLoop&, int32_t path, CullResults&, ShadowCache*)
        {
            RenderOrderRecord::paths.push_back(path);
            sctest::Events().push_back("render loop");
        };
        m_CameraCommandBufferServicesSeam->executeEvent = [](Camera&, int32_t event, ShaderPassContext&, RenderNodeQueue&)
        { sctest::Events().push_back("event " + std::to_string(event)); };
    }
    void TearDown() override
    {
        // The script world goes first, while the render manager, the light manager and the job
        // queues still exist.
        ScriptComponentTest::TearDown();
        sctest::CameraHookScript::s_Action = nullptr;
        DestroyRenderManager();
        GetGraphicsCaps() = m_SavedCaps;
        LightManager::Cleanup();
        ShutdownJobQueues();
        DestroyJobQueues();
    }

    // An enabled camera with the recording script on a new game object.
    Camera& MakeScriptedCamera(const char* name)
    {
        GameObject* gameObject = MakeGameObject(name);
        Camera* camera = CreateObjectFromCode<Camera>();
        gameObject->AddComponentInternal(camera);
        AddScript(*gameObject, sctest::CameraHookScript::StaticClass());
        // Drops whatever adding the script recorded, so a test starts from an empty list.
        sctest::Events().clear();
        return *camera;
    }
    static void Frame() { GetRenderManager().RenderCameras(0); }
    static int Count(const std::string& what)
    {
        int count = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const std::string& event : sctest::Events())
            count += event == what;
        return count;
    }

    GraphicsCaps m_SavedCaps;
};

TEST_F(CameraRenderOrderTest, OneFrameRunsTheCallbacksTheLoopAndTheEventsInOrder)
{
    MakeScriptedCamera("Eye");
    LogCapture log;
    Frame();
    // The three events come after OnPostRender, and 20 comes last although its number is the
    // lowest, so the order is not numeric.
    EXPECT_EQ(sctest::Events(), (Strings{"Eye.OnPreCull", "Eye.OnPreRender", "render loop", "Eye.OnPostRender", "event 23", "event 24",
                                        "event 20"}));
    EXPECT_EQ(0u, log.Count());
}

TEST_F(CameraRenderOrderTest, ARenderStartedFromTheCamerasOwnPreRenderIsRefusedAndTheCameraRendersOnce)
{
    MakeScriptedCamera("Eye");
    RenderOrderRecord::actIn = "OnPreRender";
    // Called while the camera is already rendering. The inner render has to return with an error
    // and leave the outer one to finish, which gives one loop and one OnPostRender.
    RenderOrderRecord::action = [](Camera& camera) { camera.StandaloneRenderDefault(0); };
    LogCapture log;
    Frame();
    EXPECT_EQ(1, Count("render loop"));
    EXPECT_EQ(1, Count("Eye.OnPostRender"));
    EXPECT_EQ(log.Messages(), (Strings{"Attempting to render from camera 'Eye' that is currently being used to render. Create a copy of the "
                                       "camera (Camera.CopyFrom) if you wish to do this."}));
}

TEST_F(CameraRenderOrderTest, APreRenderThatEmptiesTheViewportStopsThatFrameOnlyWithOneWarning)
{
    Camera& camera = MakeScriptedCamera("Eye");
    RenderOrderRecord::actIn = "OnPreRender";
    // A width of 0 empties the viewport after the cull has already passed, so the camera has to be
    // checked again after the callback.
    RenderOrderRecord::action = [](Camera& camera) { camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.0f, 1.0f)); };
    {
        LogCapture log;
        Frame();
        EXPECT_EQ(log.Messages(), (Strings{"After executing OnPreRender callback, Camera 'Eye' is no longer valid to use for rendering."}));
        // The frame ends right after the callback: no loop, no OnPostRender and no events.
        EXPECT_EQ(sctest::Events(), (Strings{"Eye.OnPreCull", "Eye.OnPreRender"}));
        // The early exit must also clear the rendering state, or the next frame would be refused
        // as a render within a render.
        EXPECT_FALSE(camera.IsCurrentlyRendering());
    }
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    sctest::Events().clear();
    // The first capture ended with its block, so its warning is not counted here.
    LogCapture log;
    Frame();
    EXPECT_EQ(1, Count("render loop"));
    EXPECT_EQ(0u, log.Count());
}

TEST_F(CameraRenderOrderTest, ACameraDisabledByItsOwnPreCullIsSkippedByTheManagerButCulledStandalone)
{
    Camera& camera = MakeScriptedCamera("Eye");
    RenderOrderRecord::actIn = "OnPreCull";
    RenderOrderRecord::action = [](Camera& camera) { camera.SetEnabled(false); };
    Frame();
    // The manager looks at the camera again after the cull, so a camera disabled in OnPreCull gets
    // no OnPreRender.
    EXPECT_EQ(sctest::Events(), (Strings{"Eye.OnPreCull"}));
    EXPECT_FALSE(camera.GetEnabled());

    sctest::Events().clear();
    // The name was cleared when the action first ran, while the action itself is still set. The
    // camera is already disabled at this point, yet a standalone render goes through the full
    // sequence.
    RenderOrderRecord::actIn = "OnPreCull";
    camera.StandaloneRenderDefault(0);
    EXPECT_EQ(sctest::Events(), (Strings{"Eye.OnPreCull", "Eye.OnPreRender", "render loop", "Eye.OnPostRender", "event 23", "event 24",
                                        "event 20"}));
}

TEST_F(CameraRenderOrderTest, ACullStartedInsideACullLogsTheRecursionError)
{
    // Static, because the scene callback captures nothing and still has to reach the camera.
    static Camera* s_Camera = nullptr;
    s_Camera = &MakeScriptedCamera("Eye");
    auto cullAgain = [](const IndexList*, const RendererCullData*)
    {
        if (s_Camera == nullptr)
            return;
        CullResults inner;
        Camera* camera = s_Camera;
        // Cleared before the inner cull, so that the callback tries it once and does nothing if
        // called again.
        s_Camera = nullptr;
        camera->Cull(inner, 0u);
        // A refused cull leaves the results marked as not culled.
        EXPECT_EQ(0, inner.isCulled);
    };
    // The lambda is kept in a variable so that Register and Unregister receive the same function.
    GetGlobalCallbacks().sceneCulled.Register(cullAgain);
    LogCapture log;
    Frame();
    GetGlobalCallbacks().sceneCulled.Unregister(cullAgain);
    EXPECT_EQ(log.Messages(), (Strings{"Recursive culling with the same camera is not possible for camera with name 'Eye'."}));
    EXPECT_EQ(1, Count("Eye.OnPreCull")) << "the inner cull sends nothing";
    EXPECT_EQ(1, Count("render loop"));
}

TEST_F(CameraRenderOrderTest, ACullStartedFromTheCamerasOwnPreCullIsRefusedAndTheCameraRendersOnce)
{
    struct Case
    {
        const char* what;
        void (*action)(Camera& camera);
    };
    // Both ways of starting a cull from OnPreCull must hit the same check and log the same
    // message.
    const Case cases[] = {
        {"a direct cull", [](Camera& camera)
         {
             CullResults inner;
             camera.Cull(inner, 0u);
             EXPECT_EQ(0, inner.isCulled);
         }},
        {"a standalone render", [](Camera& camera) { camera.StandaloneRenderDefault(0); }},
    };
    MakeScriptedCamera("Eye");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        sctest::Events().clear();
        // Has to be set for each case, because ScriptAction clears it when the action runs.
        RenderOrderRecord::actIn = "OnPreCull";
        RenderOrderRecord::action = c.action;
        LogCapture log;
        Frame();
        EXPECT_EQ(log.Messages(), (Strings{"Recursive culling with the same camera is not possible for camera with name 'Eye'."}));
        // The refused inner call leaves no trace in the events: OnPreCull appears once and the
        // outer frame runs to its end.
        EXPECT_EQ(sctest::Events(), (Strings{"Eye.OnPreCull", "Eye.OnPreRender", "render loop", "Eye.OnPostRender", "event 23", "event 24",
                                            "event 20"}));
    }
}

TEST_F(CameraRenderOrderTest, ACullEvaluatesTheCullingGroupsThenTheProbeAnchorsBeforeCullingTheScene)
{
    Seam<CameraCullingGroupServices>::ScopedOverride cameraCullingGroupServicesSeam;
    Seam<PrepareRenderNodesServices>::ScopedOverride prepareRenderNodesServicesSeam;
    Camera& camera = MakeScriptedCamera("Eye");
    static InstanceID s_GroupCamera = kInstanceIDNone;
    static CullResults* s_GroupResults = nullptr;
    // Reset by assignment, since the static initialisers run just once per process.
    s_GroupCamera = kInstanceIDNone;
    s_GroupResults = nullptr;
    cameraCullingGroupServicesSeam->evaluateCullingGroups = [](const CullingParameters& parameters, InstanceID id, CullResults& results)
    {
        // The groups must be given the parameters stored in the results themselves, not a copy,
        // hence the comparison of addresses.
        EXPECT_EQ(&parameters, &results.parameters);
        s_GroupCamera = id;
        s_GroupResults = &results;
        sctest::Events().push_back("culling groups");
    };
    prepareRenderNodesServicesSeam->updateReflectionProbeAnchors = [] { sctest::Events().push_back("probe anchors"); };
    auto sceneCulled = [](const IndexList*, const RendererCullData*) { sctest::Events().push_back("scene culled"); };
    GetGlobalCallbacks().sceneCulled.Register(sceneCulled);

    CullResults results;
    // Culls without the manager, so the events end with the scene cull and no render follows.
    camera.Cull(results, static_cast<uint32_t>(kCullFlagNeedsLighting));
    GetGlobalCallbacks().sceneCulled.Unregister(sceneCulled);

    EXPECT_EQ(sctest::Events(), (Strings{"Eye.OnPreCull", "culling groups", "probe anchors", "scene culled"}));
    EXPECT_EQ(camera.GetInstanceID(), s_GroupCamera);
    EXPECT_EQ(&results, s_GroupResults);
    EXPECT_EQ(1, results.isCulled);
    EXPECT_EQ(0, results.useOcclusionCulling) << "no occlusion data is bound";
}

TEST_F(CameraRenderOrderTest, TheRenderingPathFallsBackToForwardWhereTheDeferredPathCannotRun)
{
    struct Case
    {
        const char* what;
        int32_t path;
        bool orthographic;
        bool deferredSupported;
        int32_t expected;
    };
    // Path 3 is kept only with a perspective camera and device support; if either is missing the
    // loop gets 1. Paths 1 and 0 pass through unchanged, so vertex lit stays 0 even without
    // deferred support.
    const Case cases[] = {
        {"perspective, deferred supported", 3, false, true, 3},
        {"orthographic", 3, true, true, 1},
        {"no device support", 3, false, false, 1},
        {"forward stays", 1, true, true, 1},
        {"vertex lit stays", 0, false, false, 0},
    };
    Camera& camera = MakeScriptedCamera("Eye");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        camera.SetRenderingPath(c.path);
        camera.SetOrthographic(c.orthographic);
        GetGraphicsCaps().hasDeferredRenderLoop = c.deferredSupported;
        // Cleared per case, so that the comparison expects exactly one loop run from one frame.
        RenderOrderRecord::paths.clear();
        Frame();
        EXPECT_EQ(RenderOrderRecord::paths, (std::vector<int32_t>{c.expected}));
    }
}

TEST_F(CameraRenderOrderTest, ACameraWithAnEmptyViewportIsNeitherCulledNorRenderedAndSaysNothing)
{
    Camera& camera = MakeScriptedCamera("Eye");
    // Empty before the frame starts, unlike the viewport emptied in OnPreRender above: the camera
    // is skipped before its first callback, and no warning is logged.
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    LogCapture log;
    Frame();
    EXPECT_TRUE(sctest::Events().empty());
    EXPECT_EQ(0u, log.Count());
}

TEST_F(CameraRenderOrderTest, TheImageEffectSlotsPutABehavioursEffectOnItsCameraByKindAndPosition)
{
    Seam<ScriptComponentModules>::ScopedOverride scriptComponentModulesSeam;
    Camera& camera = MakeScriptedCamera("Eye");
    GameObject& gameObject = camera.GetGameObject();
    // Transform, Camera, the camera script, then this one.
    MonoBehaviour* later = AddScript(gameObject, sctest::HookScript::StaticClass());
    // Fixes the positions the test relies on: the camera script is component 2 and the new script
    // is component 3.
    ASSERT_EQ(4u, gameObject.GetComponentCount());
    MonoBehaviour& earlier = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(2));
    const ImageFilters& filters = camera.GetRenderLoop()->GetImageFilters();
    // Reduces the entries to their behaviours, so that the lists compare by identity and order.
    auto list = [](const dynamic_array<ImageFilter>& entries)
    {
        std::vector<const Object*> behaviours;
        for (const ImageFilter& entry : entries)
            behaviours.push_back(entry.component);
        return behaviours;
    };
    using Behaviours = std::vector<const Object*>;

    ScriptComponentModules& modules = *scriptComponentModulesSeam;
    // Registered in reverse component order, so the result below cannot simply be the order of
    // registration.
    modules.registerImageEffect(*later, false, 1);
    modules.registerImageEffect(earlier, false, 1);
    EXPECT_EQ(list(filters.filters), (Behaviours{&earlier, later})) << "by component position";
    // Registering a behaviour again replaces its entry: the list still has two. Position 2 puts it
    // after the other effect although its component index, 2, is lower than 3.
    modules.registerImageEffect(earlier, true, 2);
    EXPECT_EQ(list(filters.filters), (Behaviours{later, &earlier})) << "an after-scale effect runs after the others";
    EXPECT_TRUE(filters.filters[1].transformsToLDR);
    EXPECT_EQ(filters.filters[1].componentIndex, 2);
    // Position 0 goes to the opaque list, and the behaviour's old entry leaves the ordinary one.
    modules.registerImageEffect(*later, false, 0);
    EXPECT_EQ(list(filters.opaqueFilters), (Behaviours{later}));
    EXPECT_EQ(list(filters.filters), (Behaviours{&earlier}));
    modules.removeImageEffect(earlier);
    modules.removeImageEffect(*later);
    // By now the two effects are in different lists, so removal has to look in both.
    EXPECT_FALSE(camera.HasImageEffects());

    // A behaviour without a camera on its game object registers nowhere.
    GameObject* plain = MakeGameObject("Plain");
    MonoBehaviour* alone = AddScript(*plain, sctest::HookScript::StaticClass());
    // Neither call may fail or touch the camera on the other game object.
    modules.registerImageEffect(*alone, false, 1);
    modules.removeImageEffect(*alone);
    EXPECT_FALSE(camera.HasImageEffects());
}
} // namespace
