#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Misc/Startup/PlayerFrame.h"
#include "Runtime/Misc/Startup/PlayerLoop.h"
#include "Runtime/Misc/Startup/PlayerStartup.h"
#include "Runtime/Misc/Startup/Tests/ScenarioSupport.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/EngineAssemblies/EngineAssemblies.h"
#include "ScriptingApi/Physics/Collision.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/BundleMakerStartup.h"

namespace bmphysics
{
constexpr const char* kTestAssembly = "BundleMakerPhysicsTests.dll";

// The ball's script: counts its "OnCollisionEnter" messages and keeps the
// name of the other collider's game object, asked for through an internal
// call.
class BallProbe : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(BallProbe, VeltoEngine::MonoBehaviour)
public:
    void OnCollisionEnter(VeltoEngine::Collision* collision)
    {
        ++s_Entered;
        if (collision != nullptr && collision->m_OtherCollider)
            if (managed::Ref<managed::String> name = collision->m_OtherCollider->get_name())
                s_Other = ScriptingStringToString(name.Get()).c_str();
    }

    static inline int s_Entered = 0;
    static inline std::string s_Other;
};

void BallProbe::Describe(managed::ClassBuilder<BallProbe>& d)
{
    d.Name("Game", "BallProbe", kTestAssembly);
    d.Method<&BallProbe::OnCollisionEnter>("OnCollisionEnter", managed::kMethodPrivate).Params({"collision"});
}
MANAGED_CLASS_DEFINE(BallProbe)

namespace
{
void RegisterBallProbeAssembly(managed::Image& image)
{
    image.Register<BallProbe>();
}

// The engine's assemblies and the test's, as a program with scripts of its
// own installs them; in both processes, so that the made script manager
// names what the player loads.
void InstallTestAssemblies()
{
    static const managed::AssemblyRegistration own[] = {{kTestAssembly, &RegisterBallProbeAssembly}};
    static const std::vector<managed::AssemblyRegistration> assemblies = VeltoEngine::EngineAssembliesWith(own);
    SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
}

// A frame every 1/60 s on a clock the test moves.
double s_Now = 0.0;
double TestClock()
{
    return s_Now;
}

GameObjectDescription PlacedObject(const char* name, const Vector3f& position, std::vector<ComponentDescription> components)
{
    GameObjectDescription object;
    object.name = name;
    object.localPosition = position;
    object.components = std::move(components);
    return object;
}

// The default folder with a 20 x 1 x 20 floor box at the origin and a ball of
// radius 0.5 with a body and the probe script 3 units above it.
DataFolderDescription BallOverFloor()
{
    DataFolderDescription description = MakeCubeDataFolderDescription();
    ComponentDescription floor;
    floor.className = "BoxCollider";
    floor.configure = [](Component& component, const DescribedObjects&) { static_cast<BoxCollider&>(component).SetSize(Vector3f(20.0f, 1.0f, 20.0f)); };
    ComponentDescription sphere;
    sphere.className = "SphereCollider";
    ComponentDescription body;
    body.className = "Rigidbody";
    ComponentDescription probe;
    probe.script = "Game.BallProbe";
    std::vector<GameObjectDescription>& roots = description.scenes[0].roots;
    roots.push_back(PlacedObject("Floor", Vector3f::zero, {floor}));
    roots.push_back(PlacedObject("Ball", Vector3f(0.0f, 3.5f, 0.0f), {sphere, body, probe}));
    return description;
}

GameObject* FindGameObject(const char* name)
{
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    Object::FindAllObjectsOfType(TypeOf<GameObject>(), gameObjects);
    for (Object* object : gameObjects)
        if (std::string(object->GetName()) == name)
            return static_cast<GameObject*>(object);
    return nullptr;
}

// The data maker and the engine both register the engine's classes once per
// process, so the folder is made in one child process and the player runs on
// it in another.
class BundleMakerPhysicsDeathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/velto-physics-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_Root); }

    std::string m_Root;
};

TEST_F(BundleMakerPhysicsDeathTest, ABallDroppedOnTheFloorComesToRestInThePlayerLoopAndTellsItsScriptOnce)
{
    const std::string folder = m_Root + "/Data";
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            InstallTestAssemblies();
            InitializeBundleMaker();
            std::string error;
            EXPECT_EQ(MakeDataFolder(BallOverFloor(), "physics", folder, ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;
        });
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            InstallTestAssemblies();
            PlayerRuntimeSetup();
            // The managed runtime starts before the engine, as the engine's
            // entry functions start it.
            ASSERT_TRUE(StartScriptingRuntime((folder + "/Managed").c_str(), folder.c_str(), 0, nullptr));
            ASSERT_TRUE(PlayerInitEngineNoGraphics(folder.c_str()));
            EXPECT_TRUE(IsWorldPlaying());
            ASSERT_TRUE(PlayerInitEngineGraphics());
            ASSERT_NE(GetTimeManager(), nullptr);
            GetTimeManager()->SetRealtimeClock(&TestClock);
            EXPECT_EQ(PlayerLoadFirstSceneGuarded(false), nullptr);
            GameObject* ball = FindGameObject("Ball");
            ASSERT_NE(ball, nullptr);
            Rigidbody* body = ball->QueryComponent<Rigidbody>();
            ASSERT_NE(body, nullptr);

            float lowest = 3.5f;
            for (int frame = 0; frame < 120; ++frame)
            {
                s_Now += 1.0 / 60.0;
                PlayerLoop();
                lowest = std::min(lowest, ball->GetTransform().GetPosition().y);
            }
            // It fell, and rests on the floor's top (0.5) with its radius (0.5).
            EXPECT_LT(lowest, 1.1f);
            EXPECT_NEAR(ball->GetTransform().GetPosition().y, 1.0f, 0.05f);
            EXPECT_LT(Magnitude(body->GetVelocity()), 0.05f);
            EXPECT_EQ(BallProbe::s_Entered, 1);
            EXPECT_EQ(BallProbe::s_Other, "Floor");

            EXPECT_TRUE(PlayerCleanup(true));
            EXPECT_FALSE(IsWorldPlaying());
            PlayerRuntimeTeardown();
        });
}
} // namespace
} // namespace bmphysics
