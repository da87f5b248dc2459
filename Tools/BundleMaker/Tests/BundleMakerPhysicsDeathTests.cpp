#include <filesystem>
#include <string>

#include <gtest/gtest.h>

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
#include "Runtime/Transform/Transform.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/BundleMakerStartup.h"

namespace
{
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
// radius 0.5 with a body 3 units above it.
DataFolderDescription BallOverFloor()
{
    DataFolderDescription description = MakeDefaultDataFolderDescription();
    ComponentDescription floor;
    floor.className = "BoxCollider";
    floor.configure = [](Component& component, const DescribedObjects&) { static_cast<BoxCollider&>(component).SetSize(Vector3f(20.0f, 1.0f, 20.0f)); };
    ComponentDescription sphere;
    sphere.className = "SphereCollider";
    ComponentDescription body;
    body.className = "Rigidbody";
    std::vector<GameObjectDescription>& roots = description.scenes[0].roots;
    roots.push_back(PlacedObject("Floor", Vector3f::zero, {floor}));
    roots.push_back(PlacedObject("Ball", Vector3f(0.0f, 3.5f, 0.0f), {sphere, body}));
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

TEST_F(BundleMakerPhysicsDeathTest, ABallDroppedOnTheFloorComesToRestInThePlayerLoop)
{
    const std::string folder = m_Root + "/Data";
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            InitializeBundleMaker();
            std::string error;
            EXPECT_EQ(MakeDataFolder(BallOverFloor(), "physics", folder, ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;
        });
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            PlayerRuntimeSetup();
            ASSERT_TRUE(PlayerInitEngineNoGraphics(folder.c_str()));
            ASSERT_TRUE(PlayerInitEngineGraphics());
            ASSERT_NE(GetTimeManager(), nullptr);
            GetTimeManager()->SetRealtimeClock(&TestClock);
            // Start-up leaves the world's playing flag to whoever runs the
            // player; the physics step runs only while it is set.
            SetIsWorldPlaying(true);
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

            EXPECT_TRUE(PlayerCleanup(true));
            PlayerRuntimeTeardown();
        });
}
} // namespace
