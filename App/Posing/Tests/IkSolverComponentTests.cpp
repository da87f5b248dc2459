/*
 * Checks a trigonometric IK component with its real solver on a three-bone arm, mostly by
 * measuring how far the hand ends up from the target. The fixture builds the arm and links the
 * target but leaves the solver's bones empty, so a test can see set-up fail before it calls
 * AssignBones. Most tests call UpdateSolver, InitializeSolver or FixTransforms directly, without
 * running a frame, and the last one goes through the player loop.
 */
#include <cmath>
#include <string>

#include "App/Posing/Components/IkSolverComponent.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Tests/ComponentTestSupport.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace posingtest
{
namespace
{
using Posing::ThreeBoneSolver;
using Posing::TrigonometricIkComponent;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

// Compares the components exactly, so q and -q count as different although they are the same
// rotation. That suits a check that a rotation was not touched at all.
bool SameRotationBits(Quaternion a, Quaternion b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// An arm along +x under the figure (shoulder, elbow, hand, one unit apart)
// with "Trigonometric IK" on the figure and a target object.
class TrigonometricIkTest : public ComponentTest
{
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        m_Figure = &MakeGameObject("Figure");
        m_Shoulder = &MakeGameObject("Shoulder", m_Figure, Vector3f(0.0f, 1.0f, 0.0f));
        m_Elbow = &MakeGameObject("Elbow", m_Shoulder, Vector3f(1.0f, 1.0f, 0.0f));
        m_Hand = &MakeGameObject("Hand", m_Elbow, Vector3f(2.0f, 1.0f, 0.0f));
        // The offset from the shoulder is (1, 1, 0.5), of length 1.5. The arm reaches 2 units, so
        // the hand can get there exactly.
        m_Target = &MakeGameObject("Target", nullptr, Vector3f(1.0f, 2.0f, 0.5f));
        m_Component = AddKitComponent<TrigonometricIkComponent>(*m_Figure);
        m_Solver = m_Component->solver;
        m_Solver->targetTransform = TransformShell(*m_Target);
    }
    void AssignBones()
    {
        m_Solver->bone1->transform = TransformShell(*m_Shoulder);
        m_Solver->bone2->transform = TransformShell(*m_Elbow);
        m_Solver->bone3->transform = TransformShell(*m_Hand);
    }
    float HandToTarget() const
    {
        return Magnitude(m_Hand->GetTransform().GetPosition() - m_Target->GetTransform().GetPosition());
    }

    GameObject* m_Figure = nullptr;
    GameObject* m_Shoulder = nullptr;
    GameObject* m_Elbow = nullptr;
    GameObject* m_Hand = nullptr;
    GameObject* m_Target = nullptr;
    managed::Ref<TrigonometricIkComponent> m_Component;
    managed::Ref<ThreeBoneSolver> m_Solver;
};

TEST_F(TrigonometricIkTest, OwnsAThreeBoneSolverAndCarriesItsMenuLabelAndCommands)
{
    ASSERT_NE(m_Solver.Get(), nullptr);
    EXPECT_EQ(m_Component->GetSolver().Get(), m_Solver.Get());
    EXPECT_EQ(m_Solver->get_TargetWeight(), 1.0f);
    EXPECT_TRUE(m_Component->restoreBonesEachFrame);
    const managed::CustomAttribute* menu = TrigonometricIkComponent::StaticClass()->FindAttribute(VeltoEngine::AddComponentMenu::StaticClass());
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->text, "Trigonometric IK");
    // The commands are looked up by name, so this checks that they exist and does not run them.
    for (const char* command : {"OpenUserManual", "OpenScriptReference"})
        EXPECT_NE(TrigonometricIkComponent::StaticClass()->FindMethod(command), nullptr) << command;
}

TEST_F(TrigonometricIkTest, UpdateSolverBeforeStartSetsTheSolverUpOnTheComponentAndSolvesAtOnce)
{
    AssignBones();
    m_Component->UpdateSolver();
    ASSERT_TRUE(m_Solver->get_IsInitialized());
    EXPECT_EQ(m_Solver->get_RootOwner().Get(), TransformShell(*m_Figure).Get());
    EXPECT_LT(HandToTarget(), 1e-4f) << "solved in the same call";
}

TEST_F(TrigonometricIkTest, AFailedSetUpIsTriedAgainAtEachUpdateSolver)
{
    // With no bones the set-up fails without an exception: it leaves a warning and an
    // uninitialized solver, and the call returns without solving.
    m_Component->UpdateSolver();
    EXPECT_FALSE(m_Solver->get_IsInitialized()) << "no bones yet";
    EXPECT_TRUE(Posing::IkLog::get_warningShown()) << "the missing bone is reported";
    const Vector3f handBefore = m_Hand->GetTransform().GetPosition();
    m_Component->UpdateSolver();
    EXPECT_FALSE(m_Solver->get_IsInitialized());
    EXPECT_EQ(m_Hand->GetTransform().GetPosition(), handBefore) << "nothing solved";

    AssignBones();
    // A failed attempt does not block later ones, so the same call succeeds once the bones are
    // there.
    m_Component->UpdateSolver();
    EXPECT_TRUE(m_Solver->get_IsInitialized());
    EXPECT_LT(HandToTarget(), 1e-4f);
}

TEST_F(TrigonometricIkTest, FixTransformsWaitsForTheSetUpThenRestoresTheDefaultPose)
{
    AssignBones();
    // Bends the elbow before set-up, so that the captured pose differs from the identity rotation
    // written later. With a straight elbow the restore would change nothing that could be seen.
    TransformShell(*m_Elbow)->set_localRotation(Quaternion::Euler(0.0f, 0.0f, 40.0f));
    const Quaternion before = TransformShell(*m_Elbow)->get_localRotation();
    // Unlike UpdateSolver, this call does not set the solver up by itself.
    m_Component->FixTransforms();
    EXPECT_TRUE(SameRotationBits(TransformShell(*m_Elbow)->get_localRotation(), before)) << "nothing stored to restore yet";

    m_Component->InitializeSolver();
    ASSERT_TRUE(m_Solver->get_IsInitialized());
    TransformShell(*m_Elbow)->set_localRotation(Quaternion::get_identity());
    m_Component->FixTransforms();
    // The absolute value accepts both q and -q. An elbow left at identity would give cos 20°,
    // about 0.94, and fail.
    EXPECT_GT(std::fabs(Quaternion::Dot(TransformShell(*m_Elbow)->get_localRotation(), before)), 0.99999f) << "the pose captured at set-up";
}

TEST_F(TrigonometricIkTest, InThePlayerLoopEachFrameStartsFromTheDefaultPoseAndEndsOnTheTarget)
{
    AssignBones();
    Frame();
    ASSERT_TRUE(m_Solver->get_IsInitialized()) << "set up at Start";
    EXPECT_LT(HandToTarget(), 1e-4f);

    // Still within reach: the offset from the shoulder is (0.5, -1, 1), again of length 1.5.
    m_Target->GetTransform().SetPosition(Vector3f(0.5f, 0.0f, 1.0f));
    Frame();
    EXPECT_LT(HandToTarget(), 1e-4f);

    m_Component->Disable();
    // About 1.8 units from the shoulder, so the hand misses it only because nothing solves while
    // the component is disabled, and the direct UpdateSolver call below can still reach it.
    m_Target->GetTransform().SetPosition(Vector3f(1.5f, 1.0f, -1.0f));
    Frame();
    EXPECT_GT(HandToTarget(), 1e-2f) << "a disabled component waits for its caller";
    m_Component->UpdateSolver();
    EXPECT_LT(HandToTarget(), 1e-4f);
}
} // namespace
} // namespace posingtest
