/*
 * Tests two component classes through the managed runtime. LimbIkComponent is checked for the
 * solver it owns, for its menu attributes and for solving on an UpdateSolver call that comes
 * before the player loop has started it. PoseFollowerBase is abstract, so a small counting
 * subclass, registered in a test assembly of its own, stands in to show the defaults and the
 * dispatch of BuildMapping.
 */
#include <cmath>
#include <cstring>

#include "App/Posing/Components/LimbIkComponent.h"
#include "App/Posing/Components/PoseFollowerBase.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Solvers/LimbSolver.h"
#include "App/Posing/Tests/ComponentTestSupport.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace posingtest
{
// A pose follower that counts its mappings.
class CountingPoseFollower final : public Posing::PoseFollowerBase
{
    MANAGED_CLASS(CountingPoseFollower, Posing::PoseFollowerBase)

public:
    // Does no mapping; the count alone tells a test that the call arrived here.
    void BuildMapping() override { ++mappings; }

    int32_t mappings = 0;
};

void CountingPoseFollower::Describe(managed::ClassBuilder<CountingPoseFollower>& d)
{
    // The assembly name has to match the one given to LoadAssembly in PoseFollowerBaseTest, since
    // the class is registered in that image.
    d.Name("PosingTests", "CountingPoseFollower", "PosingFollowerTests.dll");
    d.Field("mappings", &CountingPoseFollower::mappings, managed::kFieldPublic);
    d.Method<&CountingPoseFollower::BuildMapping>("BuildMapping", managed::kMethodPublic | managed::kMethodVirtual);
}
MANAGED_CLASS_DEFINE(CountingPoseFollower)

namespace
{
using Posing::LimbIkComponent;
using Posing::LimbSolver;

void RegisterPoseFollowerTestAssembly(managed::Image& image)
{
    image.Register<CountingPoseFollower>();
}

// A right arm along +x under the figure, "Limb IK" on the figure and a
// target object.
class LimbIkComponentTest : public ComponentTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the objects made next rely on it.
        ComponentTest::SetUp();
        m_Figure = &MakeGameObject("Figure");
        GameObject& clavicle = MakeGameObject("Clavicle", m_Figure, Vector3f(0.1f, 1.4f, 0.0f));
        m_Upper = &MakeGameObject("UpperArm", &clavicle, Vector3f(0.25f, 1.4f, 0.0f));
        m_Forearm = &MakeGameObject("Forearm", m_Upper, Vector3f(0.55f, 1.4f, -0.05f));
        m_Hand = &MakeGameObject("Hand", m_Forearm, Vector3f(0.85f, 1.4f, 0.0f));
        // Positions are in world space. The two arm bones are 0.304 long each, a reach of 0.608,
        // and the target is 0.464 from the upper arm, so a solve can touch it.
        m_Target = &MakeGameObject("Target", nullptr, Vector3f(0.5f, 1.7f, 0.25f));
        m_Component = AddKitComponent<LimbIkComponent>(*m_Figure);
        m_Solver = m_Component->solver;
    }
    float HandToTarget() const { return Magnitude(m_Hand->GetTransform().GetPosition() - m_Target->GetTransform().GetPosition()); }

    GameObject* m_Figure = nullptr;
    GameObject* m_Upper = nullptr;
    GameObject* m_Forearm = nullptr;
    GameObject* m_Hand = nullptr;
    GameObject* m_Target = nullptr;
    managed::Ref<LimbIkComponent> m_Component;
    managed::Ref<LimbSolver> m_Solver;
};

TEST_F(LimbIkComponentTest, OwnsAGoalZeroLimbSolverAndCarriesItsLabelAndCommands)
{
    ASSERT_NE(m_Solver.Get(), nullptr);
    EXPECT_EQ(m_Component->GetSolver().Get(), m_Solver.Get());
    // The component starts at goal 0 whatever bones it is given later; here they form an arm.
    EXPECT_EQ(m_Solver->goal, 0);
    EXPECT_EQ(m_Solver->bendRuleWeight, 1.0f);
    EXPECT_TRUE(m_Component->restoreBonesEachFrame);
    const managed::CustomAttribute* menu = LimbIkComponent::StaticClass()->FindAttribute(VeltoEngine::AddComponentMenu::StaticClass());
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->text, "Limb IK");
    for (const char* command : {"OpenUserManual", "OpenScriptReference"})
    {
        const managed::Method* method = LimbIkComponent::StaticClass()->FindMethod(command);
        ASSERT_NE(method, nullptr) << command;
        EXPECT_NE(method->FindAttribute(VeltoEngine::ContextMenu::StaticClass()), nullptr) << command;
    }
}

TEST_F(LimbIkComponentTest, UpdateSolverBeforeStartSetsUpOnTheComponentAndSolves)
{
    // The bones go straight into the solver's fields without SetBones, which leaves the set-up for
    // UpdateSolver to do.
    m_Solver->bone1->transform = TransformShell(*m_Upper);
    m_Solver->bone2->transform = TransformShell(*m_Forearm);
    m_Solver->bone3->transform = TransformShell(*m_Hand);
    m_Solver->targetTransform = TransformShell(*m_Target);
    m_Component->UpdateSolver();
    ASSERT_TRUE(m_Solver->get_IsInitialized());
    // The root is taken from the object that carries the component, as none was assigned.
    EXPECT_EQ(m_Solver->get_RootOwner().Get(), TransformShell(*m_Figure).Get());
    EXPECT_LT(HandToTarget(), 1e-4f) << "solved in the same call";

    // In the player loop each frame starts from the stored pose.
    m_Target->GetTransform().SetPosition(Vector3f(0.6f, 1.2f, 0.2f));
    Frame();
    EXPECT_LT(HandToTarget(), 1e-4f);
}

class PoseFollowerBaseTest : public PosingTest
{
protected:
    void SetUp() override
    {
        PosingTest::SetUp();
        // Being static, the load happens once per process, while its result is kept and asserted
        // before each test.
        static const bool loaded = managed::LoadAssembly({"PosingFollowerTests.dll", &RegisterPoseFollowerTestAssembly});
        ASSERT_TRUE(loaded);
    }
};

TEST_F(PoseFollowerBaseTest, DefaultsAndTheAbstractMapping)
{
    GameObject& figure = MakeGameObject("Follower");
    managed::Ref<CountingPoseFollower> follower = AddKitComponent<CountingPoseFollower>(figure);
    ASSERT_NE(follower.Get(), nullptr);
    EXPECT_EQ(follower->sourceRoot.Get(), nullptr);
    EXPECT_EQ(follower->weight, 1.0f);
    EXPECT_EQ(follower->rotationWeight, 1.0f);
    EXPECT_EQ(follower->positionWeight, 0.0f);

    // BuildMapping is the base's first own method, abstract, and dispatches
    // to the subclass.
    const managed::Class* base = Posing::PoseFollowerBase::StaticClass();
    ASSERT_FALSE(base->GetMethods().empty());
    // The index relies on the order in which the base registers its methods: BuildMapping has to
    // stay the first.
    const managed::Method* first = base->GetMethods()[0];
    EXPECT_STREQ(first->GetName(), "BuildMapping");
    EXPECT_NE(first->GetFlags() & managed::kMethodAbstract, 0u);
    EXPECT_NE(first->GetFlags() & managed::kMethodVirtual, 0u);
    // Called through the base type, so the count rises from 0 to 1 just when the virtual call
    // reaches the subclass.
    static_cast<Posing::PoseFollowerBase*>(follower.Get())->BuildMapping();
    EXPECT_EQ(follower->mappings, 1);
}
} // namespace
} // namespace posingtest
