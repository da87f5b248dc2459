/*
 * Checks that the contacts update sends the same messages on jobs as it does serially. Run moves
 * 600 boxes through a floor by hand for 14 steps and returns the sorted messages of each step with
 * the record count. Both runs use the same scene, so the first has to end without records for the
 * second to start alike.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Jobs/JobQueue.h"

using namespace physics2dtests;

namespace
{
constexpr int kBodies = 600;
constexpr int kSteps = 14;

// Boxes on bodies that a script moves down through a long floor, one in
// three a trigger: every pair enters, stays and leaves, on steps of their own.
class Contacts2DStressTest : public Physics2DFixture
{
protected:
    void SetUp() override
    {
        // The queues must exist before the scene is set up and outlast it, so TearDown goes in the
        // opposite order.
        CreateJobQueues(4);
        Physics2DFixture::SetUp();
        BoxCollider2D& floor = MakeBox("Floor", Vector3f(kBodies, 0.0f, 0.0f));
        // Centred on x = 600 and 1210 wide, the floor spans -5 to 1205 and so covers the boxes at
        // 0 to 1198.
        floor.SetSize(Vector2f(2.0f * kBodies + 10.0f, 1.0f));
        for (int i = 0; i < kBodies; ++i)
        {
            const std::string name = "Box" + std::to_string(i);
            BoxCollider2D& box = MakeBox(name.c_str(), Vector3f(2.0f * static_cast<float>(i), Height(i, 0), 0.0f));
            box.SetIsTrigger(i % 3 == 0);
            Rigidbody2D& rigidbody = Attach(box.GetGameObject());
            rigidbody.GetBody()->m_GravityScale = 0.0f;
            m_Bodies.push_back(&rigidbody);
        }
    }

    void TearDown() override
    {
        Physics2DFixture::TearDown();
        ShutdownJobQueues();
        DestroyJobQueues();
    }

    // Body 0 starts at 3, reaches 0.5 at step 5 and has passed below the floor by the end, at
    // -3.5. The body % 5 term spreads the starts over one unit, so that enters and exits fall on
    // different steps.
    static float Height(int body, int step) { return 3.0f + 0.25f * static_cast<float>(body % 5) - 0.5f * static_cast<float>(step); }

    // What each update sent, as sorted lines: the jobs dispatch job by job,
    // the serial update triggers before collisions.
    std::vector<std::vector<std::string>> Run()
    {
        std::vector<std::vector<std::string>> heard;
        PhysicsScene2D& scene = DefaultScene();
        for (int step = 0; step < kSteps; ++step)
        {
            for (int i = 0; i < kBodies; ++i)
            {
                r2Body* body = m_Bodies[static_cast<size_t>(i)]->GetBody();
                body->SetTransform(r2Vec2(2.0f * static_cast<float>(i), Height(i, step)), 0.0f);
                // Undoes any push from the solver, so both runs follow the same path. The body is
                // then woken, because a sleeping pair sends no stay.
                body->SetLinearVelocity(r2Vec2(0.0f, 0.0f));
                body->SetAwake(true);
            }
            Heard().clear();
            scene.StepWorld(8, 3, 0.02f);
            scene.GetContacts()->Update(nullptr, true);
            std::vector<std::string> lines = Heard();
            std::sort(lines.begin(), lines.end());
            // Added after sorting, so the count is always the last line and a difference in
            // records shows even on a step without messages.
            lines.push_back("records " + std::to_string(scene.GetContacts()->GetRecordCount()));
            heard.push_back(lines);
        }
        return heard;
    }

    std::vector<Rigidbody2D*> m_Bodies;
};

TEST_F(Contacts2DStressTest, TheJobUpdateSendsWhatTheSerialUpdateSends)
{
    const std::vector<std::vector<std::string>> serial = Run();
    ASSERT_EQ(DefaultScene().GetContacts()->GetRecordCount(), 0u);
    size_t messages = 0;
    for (const std::vector<std::string>& step : serial)
        messages += step.size();
    // Makes sure there is something to compare: two empty runs would match as well.
    ASSERT_GT(messages, static_cast<size_t>(kBodies) * 6);

    // The world steps serially either way; only the contacts update changes.
    m_Settings->GetJobOptions().useMultithreading = true;
    const std::vector<std::vector<std::string>> jobs = Run();
    ASSERT_EQ(jobs.size(), serial.size());
    for (size_t step = 0; step < serial.size(); ++step)
        EXPECT_EQ(jobs[step], serial[step]) << "step " << step;
    EXPECT_EQ(DefaultScene().GetContacts()->GetRecordCount(), 0u);
}
} // namespace
