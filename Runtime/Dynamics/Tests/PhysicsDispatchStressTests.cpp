#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/Dynamics/Tests/PhysicsTestSupport.h"
#include "Runtime/Jobs/Jobs.h"

using namespace physicstests;

// Steps of the default scene run on the job workers through the engine's
// dispatcher, the pair filter reading the manager's settings from there,
// while the main thread waits on the completion task by running queued jobs.
TEST_F(PhysicsFixture, StepsRunAsEngineJobsAndCompleteThroughTheCompletionTask)
{
    CreateJobQueues(3);
    LoadMatrixIgnoring(*MakeManager(), 0, 1, true);
    PhysicsSceneData& sceneData = *GetPhysicsSceneData(0);
    physkit::Scene& scene = *sceneData.GetKitScene();
    physkit::Physics& physics = scene.GetPhysics();
    physkit::Material* material = sceneData.GetSceneMaterial();

    physkit::RigidStatic* floor = physics.CreateRigidStatic(physkit::Pose(Vector3f(0.0f, -0.5f, 0.0f)));
    floor->CreateShape(physkit::Geometry::Box(Vector3f(50.0f, 0.5f, 50.0f)), &material, 1, physkit::kShapeSimulation);
    scene.AddActor(*floor);
    std::vector<physkit::RigidDynamic*> boxes;
    for (int i = 0; i < 40; ++i)
    {
        physkit::RigidDynamic* box = physics.CreateRigidDynamic(physkit::Pose(Vector3f(float(i % 8) * 1.5f, 1.0f + float(i / 8) * 1.2f, 0.0f)));
        physkit::Shape* shape = box->CreateShape(physkit::Geometry::Box(Vector3f(0.5f, 0.5f, 0.5f)), &material, 1, physkit::kShapeSimulation);
        // Boxes of layer 1 pass through the floor (layer 0 ignores layer 1).
        physkit::FilterData data;
        data.word0 = i < 8 ? 1u : 0u;
        shape->SetSimulationFilterData(data);
        physkit::RigidBodyExt::SetMassAndUpdateInertia(*box, 1.0f);
        scene.AddActor(*box);
        boxes.push_back(box);
    }

    PhysicsSceneRegistry& registry = GetPhysicsSceneRegistry();
    for (int step = 0; step < 90; ++step)
    {
        registry.Prepare(scene);
        ASSERT_TRUE(scene.Simulate(1.0f / 60.0f, &registry));
        registry.RemoveReference();
        while (!registry.IsDone())
        {
            if (!ExecuteOnePendingJob())
                std::this_thread::yield();
        }
        ASSERT_TRUE(scene.FetchResults(true));
    }
    for (int i = 0; i < 40; ++i)
    {
        const float y = boxes[i]->GetGlobalPose().p.y;
        if (i < 8)
        {
            EXPECT_LT(y, -1.0f) << i;
        }
        else
        {
            EXPECT_GT(y, 0.3f) << i;
        }
    }
    ShutdownJobQueues();
    DestroyJobQueues();
}
