/*
 * Tests four IK components (aim, CCD, FABRIK and the FABRIK root) through the calls their users
 * make. The fixture builds small bone chains, adds a component to a figure and records poses, so a
 * test can compare transforms before and after a solve. Two tests call UpdateSolver before any
 * frame has run, which makes set-up and solve happen in that one call. The last one goes through
 * Frame() instead, where Start, the restore and the solve come from the player loop. A solver
 * needs its bones, chains and targets before the call that sets it up, except where a test gives
 * them late on purpose.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "App/Posing/Components/AimIkComponent.h"
#include "App/Posing/Components/CcdIkComponent.h"
#include "App/Posing/Components/FabrikComponent.h"
#include "App/Posing/Components/FabrikRootComponent.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Solvers/AimSolver.h"
#include "App/Posing/Solvers/CcdSolver.h"
#include "App/Posing/Solvers/FabrikRootSolver.h"
#include "App/Posing/Solvers/FabrikSolver.h"
#include "App/Posing/Tests/FabrikRootTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Invoke.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/Scripting/Application.bindings.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace posingtest
{
namespace
{
using Posing::BoneChainSolver;
using Posing::IkSolverBase;
using Posing::IkSolverComponent;
using VeltoEngine::Vector3;

// Kept at namespace scope because the recorder is a free function with no fixture to write to. It
// outlives a pass of the loop, so the test clears it before each component.
std::vector<std::string> s_ChainIkOpenedPages;

// Stands in for the platform's openURL, so a menu command leaves a string to compare and starts no
// browser. The text is copied, so the pointer need not stay valid after the call.
void RecordChainIkOpenedPage(const char* url)
{
    s_ChainIkOpenedPages.push_back(url);
}

class ChainIkComponentTest : public FabrikRootTest
{
protected:
    // A three-bone chain from (0,0,0) along +x under an object of the name.
    std::vector<GameObject*> MakeArm(const char* name, GameObject*& figure)
    {
        // The figure goes back through the reference parameter and is not in the returned list,
        // which holds just the bones, root first.
        std::vector<GameObject*> bones;
        figure = &MakeGameObject(name);
        GameObject* parent = figure;
        // The parent steps along with the loop: Arm0 hangs from Arm, Arm1 from Arm0 and Arm2 from
        // Arm1, so turning one bone carries those after it.
        for (int i = 0; i < 3; ++i)
        {
            parent = &MakeGameObject((std::string(name) + std::to_string(i)).c_str(), parent, Vector3f(static_cast<float>(i), 0, 0));
            bones.push_back(parent);
        }
        return bones;
    }
    // Wraps the bones in the managed array that SetBones takes, in the same order, root first.
    managed::Ref<Posing::TransformArray> Transforms(const std::vector<GameObject*>& bones)
    {
        managed::Ref<Posing::TransformArray> array =
            managed::NewArray<managed::Ref<VeltoEngine::Transform>>(static_cast<int32_t>(bones.size()));
        for (size_t i = 0; i < bones.size(); ++i)
            (*array)[static_cast<int32_t>(i)] = TransformShell(*bones[i]);
        return array;
    }
    // Fills the solver's bone list directly and runs no set-up. The solver thus stays
    // uninitialised, and the component's first UpdateSolver has to do the set-up itself; SetBones,
    // used for the twin, would do it here.
    void GiveBones(BoneChainSolver& solver, const std::vector<GameObject*>& bones)
    {
        solver.bones = managed::NewArray<managed::Ref<Posing::IkPoint>>(static_cast<int32_t>(bones.size()));
        for (size_t i = 0; i < bones.size(); ++i)
            (*solver.bones)[static_cast<int32_t>(i)] = managed::New<Posing::IkPoint>(TransformShell(*bones[i]).Get());
    }
    // Records the bones in list order. Poses are compared index by index, so two records match
    // only if their lists run in the same order.
    ChainPoseRecord PoseOf(const std::vector<GameObject*>& bones)
    {
        ChainPoseRecord pose;
        for (GameObject* bone : bones)
            pose.Add(*TransformShell(*bone));
        return pose;
    }

    // One row of a test table: what a component class should say about itself, and a way to add it
    // without the loop knowing the class.
    struct ComponentKind
    {
        const char* label;
        const char* solverClass;
        const char* manualUrl;
        const char* referenceUrl;
        const managed::Class* klass;
        // Adds the component to the object, with the solver its field holds.
        std::function<managed::Ref<IkSolverComponent>(GameObject&, managed::Ref<IkSolverBase>&)> add;
    };
    // Fills a row for one component class. The values follow the field order of ComponentKind, and
    // the lambda captures the fixture, so a row must not outlive the test that made it.
    template <class C> ComponentKind Kind(const char* label, const char* solverClass, const char* manualUrl, const char* referenceUrl)
    {
        return {label,
                solverClass,
                manualUrl,
                referenceUrl,
                C::StaticClass(),
                [this](GameObject& host, managed::Ref<IkSolverBase>& solver) -> managed::Ref<IkSolverComponent>
                {
                    // The solver is read while the concrete type is still known; the caller sees
                    // it as the base type and can then compare it with what GetSolver returns.
                    managed::Ref<C> component = AddKitComponent<C>(host);
                    solver = component->solver;
                    return component;
                }};
    }
    // The largest distance between the positions of two records of the same
    // transforms.
    static float PoseDistance(const ChainPoseRecord& a, const ChainPoseRecord& b)
    {
        // Stays 0 for empty records. The loop runs over the first record and indexes the second
        // alike, so the second must hold at least as many positions. Rotations are not looked at.
        float largest = 0.0f;
        for (size_t i = 0; i < a.positions.size(); ++i)
            largest = std::max(largest, PointDistance(a.positions[i], b.positions[i]));
        return largest;
    }
};

TEST_F(ChainIkComponentTest, EachOwnsItsSolverAndCarriesItsMenuLabelAndPages)
{
    namespace KitTexts = Posing::KitTexts;
    // The label serves three times: as the object's name, as the trace in a failure and as the
    // expected menu text.
    const ComponentKind kinds[] = {
        Kind<Posing::AimIkComponent>("Aim IK", "AimSolver", KitTexts::kAimIkManualUrl, KitTexts::kAimIkReferenceUrl),
        Kind<Posing::CcdIkComponent>("CCD IK", "CcdSolver", KitTexts::kCcdIkManualUrl, KitTexts::kCcdIkReferenceUrl),
        Kind<Posing::FabrikComponent>("FABRIK", "FabrikSolver", KitTexts::kFabrikManualUrl, KitTexts::kFabrikReferenceUrl),
        Kind<Posing::FabrikRootComponent>("FABRIK Root", "FabrikRootSolver", KitTexts::kFabrikRootManualUrl,
                                          KitTexts::kFabrikRootReferenceUrl),
    };
    for (const ComponentKind& kind : kinds)
    {
        SCOPED_TRACE(kind.label);
        managed::Ref<IkSolverBase> field;
        managed::Ref<IkSolverComponent> component = kind.add(MakeGameObject(kind.label), field);
        // Stops the test here, since the lines below read through the pointer.
        ASSERT_NE(field.Get(), nullptr) << "made by the constructor";
        EXPECT_EQ(component->GetSolver().Get(), field.Get());
        EXPECT_STREQ(field->GetClass()->GetName(), kind.solverClass);
        // Adding the component creates the solver but does not set it up; that waits for Start or
        // the first UpdateSolver.
        EXPECT_FALSE(field->get_IsInitialized());
        EXPECT_TRUE(component->restoreBonesEachFrame);
        EXPECT_EQ(component->updateInterval, 0.0f);
        const managed::CustomAttribute* menu = kind.klass->FindAttribute(VeltoEngine::AddComponentMenu::StaticClass());
        ASSERT_NE(menu, nullptr);
        EXPECT_STREQ(menu->text, kind.label);

        s_ChainIkOpenedPages.clear();
        Seam<ApplicationPlatformServices>::ScopedOverride applicationPlatformServicesSeam;
        applicationPlatformServicesSeam->openURL = &RecordChainIkOpenedPage;
        // The order matters: the pages are compared as a list, manual first and reference second.
        // A command that opened its page twice would fail as well.
        for (const char* command : {"OpenUserManual", "OpenScriptReference"})
        {
            // Found by name in the managed class and invoked through it, so the test also fails if
            // the command is not registered there.
            const managed::Method* method = kind.klass->FindMethod(command);
            ASSERT_NE(method, nullptr) << command;
            EXPECT_NE(method->FindAttribute(VeltoEngine::ContextMenu::StaticClass()), nullptr) << command;
            managed::Ref<managed::Exception> exception;
            managed::Invoke(method, component.Get(), nullptr, &exception);
            EXPECT_FALSE(exception) << command;
        }
        applicationPlatformServicesSeam->openURL = nullptr;
        EXPECT_EQ(s_ChainIkOpenedPages, (std::vector<std::string>{kind.manualUrl, kind.referenceUrl}));
    }
}

TEST_F(ChainIkComponentTest, UpdateSolverBeforeStartSetsUpOnTheComponentAndSolvesAtOnce)
{
    // Each component against its solver set up by hand on a twin of the
    // chain: the same root, set-up and solve give the same pose to the bit.
    const struct Case
    {
        const char* name;
        ComponentKind kind;
        std::function<managed::Ref<BoneChainSolver>()> twin;
    } cases[] = {
        {"CCD IK", Kind<Posing::CcdIkComponent>("CCD IK", "", "", ""),
         [] { return managed::Ref<BoneChainSolver>(managed::New<Posing::CcdSolver>()); }},
        {"FABRIK", Kind<Posing::FabrikComponent>("FABRIK", "", "", ""),
         [] { return managed::Ref<BoneChainSolver>(managed::New<Posing::FabrikSolver>()); }},
        {"Aim IK", Kind<Posing::AimIkComponent>("Aim IK", "", "", ""),
         [] { return managed::Ref<BoneChainSolver>(managed::New<Posing::AimSolver>()); }},
    };
    // Off the x axis on which the bones rest, so a solve has to move them; on the axis the check
    // for a changed pose could fail for a working solver.
    GameObject& target = MakeGameObject("Target", nullptr, Vector3f(1, 1.2f, 0.3f));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* figure = nullptr;
        const std::vector<GameObject*> bones = MakeArm("Arm", figure);
        managed::Ref<IkSolverBase> field;
        managed::Ref<IkSolverComponent> component = c.kind.add(*figure, field);
        // Holds because the rows above are the three components whose solvers derive from
        // BoneChainSolver. A row for the FABRIK root would break this cast.
        BoneChainSolver& solver = static_cast<BoneChainSolver&>(*field);
        GiveBones(solver, bones);
        solver.targetTransform = TransformShell(target);

        GameObject* twinFigure = nullptr;
        const std::vector<GameObject*> twinBones = MakeArm("Twin", twinFigure);
        managed::Ref<BoneChainSolver> twin = c.twin();
        twin->targetTransform = TransformShell(target);
        // Null for the CCD and FABRIK rows, which skip this step. The aim solver gets the last
        // bone as its aim transform, before set-up and on both figures alike. The unchecked cast
        // of the twin relies on the row pairing both sides with the same solver class.
        if (auto* aim = dynamic_cast<Posing::AimSolver*>(&solver))
        {
            aim->aimTransform = TransformShell(*bones[2]);
            static_cast<Posing::AimSolver&>(*twin).aimTransform = TransformShell(*twinBones[2]);
        }
        const ChainPoseRecord rest = PoseOf(bones);

        // No frame has run yet, so Start cannot have set the solver up.
        component->UpdateSolver();
        ASSERT_TRUE(solver.get_IsInitialized());
        EXPECT_EQ(solver.get_RootOwner().Get(), TransformShell(*figure).Get()) << "set up on the component's transform";
        EXPECT_FALSE(PoseOf(bones).SameBitsAs(rest)) << "solved in the same call";
        // The twin takes its own figure as root, as the component's solver took its figure;
        // another root would make the comparison meaningless.
        ASSERT_TRUE(twin->SetBones(Transforms(twinBones).Get(), TransformShell(*twinFigure).Get()));
        twin->Update();
        EXPECT_TRUE(PoseOf(bones).SameBitsAs(PoseOf(twinBones)));
    }
}

TEST_F(ChainIkComponentTest, FabrikRootUpdateSolverBeforeStartTakesOverItsChainsAndSolves)
{
    const Chain& arm = AddChain("Arm", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    managed::Ref<Posing::FabrikRootComponent> root = AddKitComponent<Posing::FabrikRootComponent>(*m_Body);
    root->solver->chains = Records({Record(&arm)});
    // The chain's own set-up takes its end as its target; the goal is given
    // after it.
    arm.component->InitializeSolver();
    // Given earlier, this goal would be overwritten by the chain's set-up.
    arm.Solver().targetPosition = Vector3(5, 0, 0);

    root->UpdateSolver();
    ASSERT_TRUE(root->solver->get_IsInitialized());
    EXPECT_EQ(root->solver->get_RootOwner().Get(), TransformShell(*m_Body).Get());
    EXPECT_FALSE(arm.component->get_enabled());
    // The arm is 2 long and already points straight at the goal, so the body has to cover the
    // rest: 5 - 2 = 3.
    EXPECT_TRUE(NearlyAt(BodyPosition(), Vector3(3, 0, 0))) << Show(BodyPosition());
    EXPECT_TRUE(NearlyAt(arm.Position(2), Vector3(5, 0, 0))) << Show(arm.Position(2));

    // A root whose chain lost its component stays idle, trying again at each
    // solve.
    GameObject& other = MakeGameObject("Other");
    managed::Ref<Posing::FabrikRootComponent> idle = AddKitComponent<Posing::FabrikRootComponent>(other);
    idle->solver->chains = Records({Record(nullptr)});
    // Called twice to show that a failed set-up neither throws nor counts as done.
    idle->UpdateSolver();
    idle->UpdateSolver();
    EXPECT_FALSE(idle->solver->get_IsInitialized());
    EXPECT_TRUE(Posing::IkLog::get_warningShown());
    const Chain& leg = AddChain("Leg", {{0, 0, 0}, {0, -1, 0}, {0, -2, 0}}, &other);
    (*idle->solver->chains)[0]->chainComponent = leg.component;
    // With the component filled in, the same call now succeeds, so the earlier failures left
    // nothing behind that blocks a new try.
    idle->UpdateSolver();
    EXPECT_TRUE(idle->solver->get_IsInitialized());
    EXPECT_FALSE(leg.component->get_enabled());
}

TEST_F(ChainIkComponentTest, InThePlayerLoopTheRootRestoresItsChainsThenSolvesThemEachFrame)
{
    const Chain& arm = AddChain("Arm", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    const Chain& leg = AddChain("Leg", {{0, 0, 0}, {0, -1, 0}, {0, -2, 0}});
    managed::Ref<Posing::FabrikRootComponent> root = AddKitComponent<Posing::FabrikRootComponent>(*m_Body);
    // The leg's pull of 0 keeps it from drawing the body back, so the body follows the arm alone.
    root->solver->chains = Records({Record(&arm, 0.5f), Record(&leg, 0.0f)});
    Frame();
    ASSERT_TRUE(root->solver->get_IsInitialized()) << "set up at Start";
    EXPECT_FALSE(arm.component->get_enabled());
    EXPECT_FALSE(leg.component->get_enabled());
    EXPECT_TRUE(BodyPosition() == Vector3(0, 0, 0)) << "every chain rests on its own end";

    // With pull 0.5 every iteration moves the body by half the gap left, so a
    // frame that did not start from the rest pose would go on moving it.
    arm.Solver().targetPosition = Vector3(5, 0, 0);
    Frame();
    // The gap to close is 5 - 2 = 3. Four halvings put the body at 1.5, 2.25, 2.625 and 2.8125,
    // which is 3 x (1 - 0.5^4).
    EXPECT_TRUE(NearlyAt(BodyPosition(), Vector3(2.8125f, 0, 0))) << Show(BodyPosition());
    EXPECT_TRUE(NearlyAt(leg.Position(0), Vector3(2.8125f, 0, 0))) << "the leg hangs from the moved body";
    std::vector<GameObject*> bones = arm.bones;
    bones.insert(bones.end(), leg.bones.begin(), leg.bones.end());
    const ChainPoseRecord solved = PoseOf(bones);
    Frame();
    // Without the restore, four more halvings would start from 2.8125 and bring the body to about
    // 2.988, far outside this tolerance.
    EXPECT_LT(PoseDistance(PoseOf(bones), solved), 1e-6f);

    root->Disable();
    const ChainPoseRecord held = PoseOf(bones);
    // A goal in another direction, so that an unwanted solve would show in the pose.
    arm.Solver().targetPosition = Vector3(0, 5, 0);
    Frame();
    EXPECT_TRUE(PoseOf(bones).SameBitsAs(held)) << "a disabled root waits for its caller";
    // A direct call still solves while the component is disabled, and the pose now moves towards
    // the new goal.
    root->UpdateSolver();
    EXPECT_FALSE(PoseOf(bones).SameBitsAs(held));
}
} // namespace
} // namespace posingtest
