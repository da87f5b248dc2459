/*
 * Drives a LookAtIkComponent on a small figure, by direct UpdateSolver calls and by whole frames,
 * and checks that the solver it owns turns the head onto a target. The fixture leaves the solver
 * without bones; the aiming tests call AssignBones when they want set-up to succeed, which lets
 * the state before that be seen. Success is the angle between the head's solved forward and the
 * line to the target. The menu test instead invokes the component's context-menu methods by name,
 * with the URL opener replaced by a recorder.
 */
#include <string>
#include <vector>

#include "App/Posing/Components/LookAtIkComponent.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Solvers/LookAtSolver.h"
#include "App/Posing/Tests/ComponentTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Invoke.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/Scripting/Application.bindings.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Core/Vector.h"

namespace posingtest
{
namespace
{
std::vector<std::string> s_LookAtOpenedPages;

// A free function has no captures, so the urls it receives go to the file-level vector, which the
// test clears before it invokes the commands.
void RecordLookAtOpenedPage(const char* url)
{
    s_LookAtOpenedPages.push_back(url);
}

// A head on a neck under the figure, "Look At IK" on the figure and a
// target to its right.
class LookAtIkComponentTest : public ComponentTest
{
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        m_Figure = &MakeGameObject("Figure");
        m_Neck = &MakeGameObject("Neck", m_Figure, Vector3f(0.0f, 1.6f, 0.0f));
        m_Head = &MakeGameObject("Head", m_Neck, Vector3f(0.0f, 1.8f, 0.0f));
        m_Target = &MakeGameObject("Target", nullptr, Vector3f(2.0f, 1.8f, 1.0f));
        m_Component = AddKitComponent<Posing::LookAtIkComponent>(*m_Figure);
        m_Solver = m_Component->solver;
    }
    // Must run before a set-up that is meant to succeed. Body weight 0 keeps the neck out of the
    // turn and clamp 0 sets no limit, so the head has to reach the target by itself.
    void AssignBones()
    {
        m_Solver->spine = managed::NewArray<managed::Ref<Posing::LookAtSolverBone>>(1);
        (*m_Solver->spine)[0] = managed::New<Posing::LookAtSolverBone>(TransformShell(*m_Neck).Get());
        m_Solver->head->transform = TransformShell(*m_Head);
        m_Solver->targetTransform = TransformShell(*m_Target);
        m_Solver->SetLookAtWeights(1.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    }
    float HeadAngleToTarget()
    {
        const Vector3f toTarget = m_Target->GetTransform().GetPosition() - m_Head->GetTransform().GetPosition();
        return VeltoEngine::Vector3::Angle(m_Solver->head->get_Forward(), VeltoEngine::Vector3(toTarget.x, toTarget.y, toTarget.z));
    }

    GameObject* m_Figure = nullptr;
    GameObject* m_Neck = nullptr;
    GameObject* m_Head = nullptr;
    GameObject* m_Target = nullptr;
    managed::Ref<Posing::LookAtIkComponent> m_Component;
    managed::Ref<Posing::LookAtSolver> m_Solver;
};

TEST_F(LookAtIkComponentTest, OwnsALookAtSolverAndCarriesItsMenuLabelAndPages)
{
    ASSERT_NE(m_Solver.Get(), nullptr);
    EXPECT_EQ(m_Component->GetSolver().Get(), m_Solver.Get());
    EXPECT_EQ(m_Solver->get_TargetWeight(), 1.0f);
    EXPECT_TRUE(m_Component->restoreBonesEachFrame);
    const managed::Class* klass = Posing::LookAtIkComponent::StaticClass();
    const managed::CustomAttribute* menu = klass->FindAttribute(VeltoEngine::AddComponentMenu::StaticClass());
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->text, "Look At IK");

    s_LookAtOpenedPages.clear();
    Seam<ApplicationPlatformServices>::ScopedOverride applicationPlatformServicesSeam;
    applicationPlatformServicesSeam->openURL = &RecordLookAtOpenedPage;
    for (const char* command : {"OpenUserManual", "OpenScriptReference"})
    {
        const managed::Method* method = klass->FindMethod(command);
        ASSERT_NE(method, nullptr) << command;
        EXPECT_NE(method->FindAttribute(VeltoEngine::ContextMenu::StaticClass()), nullptr) << command;
        managed::Ref<managed::Exception> exception;
        managed::Invoke(method, m_Component.Get(), nullptr, &exception);
        EXPECT_FALSE(exception) << command;
    }
    applicationPlatformServicesSeam->openURL = nullptr;
    // Order counts: the manual command runs first in the loop, so its url must be recorded first.
    const std::vector<std::string> pages = {Posing::KitTexts::kLookAtIkManualUrl, Posing::KitTexts::kLookAtIkReferenceUrl};
    EXPECT_EQ(s_LookAtOpenedPages, pages);
}

TEST_F(LookAtIkComponentTest, UpdateSolverBeforeStartSetsTheSolverUpOnTheComponentAndSolvesAtOnce)
{
    m_Component->UpdateSolver();
    EXPECT_FALSE(m_Solver->get_IsInitialized()) << "no bones yet";
    AssignBones();
    // Sideways the target is 2 units off and 1 ahead, at least 63 degrees from +z, so the small
    // angle below can't be there from the start.
    ASSERT_GT(HeadAngleToTarget(), 30.0f);
    // The failed attempt above must not stick: this call has to try the set-up again with the
    // bones now present, and then solve.
    m_Component->UpdateSolver();
    ASSERT_TRUE(m_Solver->get_IsInitialized());
    EXPECT_EQ(m_Solver->get_RootOwner().Get(), TransformShell(*m_Figure).Get());
    EXPECT_LT(HeadAngleToTarget(), 0.01f) << "solved in the same call";
}

TEST_F(LookAtIkComponentTest, InThePlayerLoopEachFrameStartsFromTheDefaultPoseAndEndsOnTheTarget)
{
    AssignBones();
    Frame();
    ASSERT_TRUE(m_Solver->get_IsInitialized()) << "set up at Start";
    EXPECT_LT(HeadAngleToTarget(), 0.01f);
    // The second target lies on the other side of the figure, so a head still holding the first
    // frame's direction would miss it.
    m_Target->GetTransform().SetPosition(Vector3f(-1.0f, 2.5f, 2.0f));
    Frame();
    EXPECT_LT(HeadAngleToTarget(), 0.01f);
}
} // namespace
} // namespace posingtest
