/*
 * Exercises the base chain solver's set-up, validity check, bone measuring and straight-chain
 * handling through a minimal subclass, with the FABRIK and CCD solvers joining in for one pair of
 * cases. Each test builds a parent-to-child line of game objects, wraps their transforms in a
 * managed array and hands it to SetBones, then reads the solver's records or asks it questions.
 * The subclass takes its validity rules from one shared variable, so a test must set the rules
 * before the call that checks them. The fixture puts the default rules back before each test and
 * remembers the root of the newest chain, which the solvers are given as their root.
 */
#include <cmath>
#include <string>
#include <vector>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Limits/AngleRotationLimit.h"
#include "App/Posing/Limits/HingeRotationLimit.h"
#include "App/Posing/Solvers/BoneChainSolver.h"
#include "App/Posing/Solvers/CcdSolver.h"
#include "App/Posing/Solvers/FabrikSolver.h"
#include "App/Posing/Tests/PosingTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/Transform.h"

namespace posingtest
{
using Posing::BoneChainSolver;
using Posing::IkPoint;
using Posing::TransformArray;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

namespace
{
// What the test chain solver answers for the three validity properties.
struct ChainRules
{
    int32_t minimumBoneCount = 2;
    bool allowsZeroLengthBones = true;
    bool allowsSharedParent = false;
};
// Shared by all test solvers, because managed::New creates them without arguments and so cannot
// pass rules in. A test that changes it need not restore it, since SetUp does.
ChainRules s_ChainRules;
} // namespace

// The base with its set-up measuring the bones, as every concrete chain
// solver's does, and the validity properties a test chooses.
class TestChainSolver final : public BoneChainSolver
{
    MANAGED_CLASS(TestChainSolver, BoneChainSolver)

public:
    TestChainSolver() = default;

    // These read the shared rules at the moment of the call, so changing the rules also affects a
    // solver that already exists.
    int32_t get_MinimumBoneCount() override { return s_ChainRules.minimumBoneCount; }
    bool get_AllowsZeroLengthBones() override { return s_ChainRules.allowsZeroLengthBones; }
    bool get_AllowsSharedParent() override { return s_ChainRules.allowsSharedParent; }

protected:
    void OnInitialize() override { MeasureBones(); }
};

void TestChainSolver::Describe(managed::ClassBuilder<TestChainSolver>& d)
{
    // The assembly name here is the same one SetUp loads; keep the two strings equal.
    d.Name("PosingTests", "TestChainSolver", "PosingChainTests.dll");
}
MANAGED_CLASS_DEFINE(TestChainSolver)

namespace
{
void RegisterChainTestAssembly(managed::Image& image)
{
    image.Register<TestChainSolver>();
}

float ChainDistance(Vector3 a, Vector3 b)
{
    return Vector3::Magnitude(a - b);
}

// The tolerance bounds the length of the difference, not each component, and is inclusive. A NaN
// in either vector makes the comparison false, so a broken result fails the expectation.
bool ChainVectorsNear(Vector3 a, Vector3 b, float tolerance)
{
    return ChainDistance(a, b) <= tolerance;
}

class BoneChainSolverTest : public PosingTest
{
protected:
    void SetUp() override
    {
        PosingTest::SetUp();
        // A static local, so the assembly is loaded once per process however many tests run. The
        // result is kept too, so a failed load stops every later test at the assertion as well.
        static const bool loaded = managed::LoadAssembly({"PosingChainTests.dll", &RegisterChainTestAssembly});
        ASSERT_TRUE(loaded);
        // Tests leave their own rules behind; without this reset the outcome would depend on the
        // order in which they run.
        s_ChainRules = ChainRules();
    }

    // A chain of bones at the world positions, each the child of the one
    // before, under a root at the origin.
    std::vector<GameObject*> MakeChain(const std::vector<Vector3f>& positions)
    {
        GameObject* parent = &MakeGameObject("Figure");
        // Each call makes a new root and replaces the remembered one. Earlier chains stay in
        // place, but RootShell then answers for the newest, so set a solver up before making the
        // next chain.
        m_Root = parent;
        std::vector<GameObject*> chain;
        for (size_t i = 0; i < positions.size(); ++i)
        {
            // The index becomes part of the name, and the duplicate case expects "Bone1" in its
            // warning, so this naming is part of what is tested.
            const std::string name = "Bone" + std::to_string(i);
            parent = &MakeGameObject(name.c_str(), parent, positions[i]);
            chain.push_back(parent);
        }
        return chain;
    }
    managed::Ref<TransformArray> Transforms(const std::vector<GameObject*>& chain)
    {
        managed::Ref<TransformArray> transforms =
            managed::NewArray<managed::Ref<VeltoEngine::Transform>>(static_cast<int32_t>(chain.size()));
        for (size_t i = 0; i < chain.size(); ++i)
            (*transforms)[static_cast<int32_t>(i)] = chain[i] ? TransformShell(*chain[i]) : nullptr;
        return transforms;
    }
    managed::Ref<TestChainSolver> MakeSolver(const std::vector<GameObject*>& chain)
    {
        managed::Ref<TestChainSolver> solver = managed::New<TestChainSolver>();
        // The result is not checked here, so use this helper for chains that meet the current
        // rules. The temporary array reference lives until the call has returned.
        solver->SetBones(Transforms(chain).Get(), RootShell().Get());
        return solver;
    }
    managed::Ref<VeltoEngine::Transform> RootShell() { return TransformShell(*m_Root); }
    Vector3 Position(GameObject* gameObject) { return TransformShell(*gameObject)->get_position(); }

    // Null until a chain or a root has been made. RootShell dereferences it, so a test must do
    // that first.
    GameObject* m_Root = nullptr;
};

TEST_F(BoneChainSolverTest, DefaultsAndTheRecordsSetBonesKeepsOrReplaces)
{
    managed::Ref<TestChainSolver> solver = managed::New<TestChainSolver>();
    EXPECT_FALSE(solver->targetTransform);
    EXPECT_EQ(solver->tolerance, 0.0f);
    EXPECT_EQ(solver->maxIterations, 4);
    EXPECT_TRUE(solver->applyRotationLimits);
    // Before any set-up the bones are an empty array, not null, so callers can ask for the length
    // at once.
    ASSERT_TRUE(solver->bones);
    EXPECT_EQ(solver->bones->GetLength(), 0);
    EXPECT_EQ(solver->chainLength, 0.0f);

    const std::vector<GameObject*> five = MakeChain({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    EXPECT_TRUE(solver->SetBones(Transforms(five).Get(), RootShell().Get()));
    // Taken before the next SetBones, because solver->bones refers to another array afterwards.
    const managed::Ref<Posing::PointArray> fiveRecords = solver->bones;
    const managed::Ref<IkPoint> oldFirst = (*fiveRecords)[0];

    const std::vector<GameObject*> three = MakeChain({{0, 1, 0}, {1, 1, 0}, {2, 1, 0}});
    EXPECT_TRUE(solver->SetBones(Transforms(three).Get(), RootShell().Get()));
    ASSERT_EQ(solver->bones->GetLength(), 3);
    EXPECT_NE(solver->bones.Get(), fiveRecords.Get());
    EXPECT_NE((*solver->bones)[0].Get(), oldFirst.Get()) << "another length gives new records";

    const managed::Ref<Posing::PointArray> threeRecords = solver->bones;
    const managed::Ref<IkPoint> keptFirst = (*threeRecords)[0];
    const std::vector<GameObject*> other = MakeChain({{0, 2, 0}, {1, 2, 0}, {2, 2, 0}});
    EXPECT_TRUE(solver->SetBones(Transforms(other).Get(), RootShell().Get()));
    EXPECT_EQ(solver->bones.Get(), threeRecords.Get());
    EXPECT_EQ((*solver->bones)[0].Get(), keptFirst.Get()) << "the same length keeps the very records";
    // Keeping the records must not keep the old bones: the reused third record now points at the
    // new chain's third transform.
    EXPECT_EQ((*solver->bones)[2]->transform.Get(), TransformShell(*other[2]).Get());

    // The records the base's slots hand out are the bones themselves.
    managed::Ref<Posing::PointBaseArray> points = solver->CollectPoints();
    ASSERT_EQ(points->GetLength(), 3);
    EXPECT_EQ((*points)[1].Get(), (*solver->bones)[1].Get());
    EXPECT_EQ(solver->FindPoint(TransformShell(*other[1]).Get()).Get(), (*solver->bones)[1].Get());
    // The search goes by transform, so a bone of the previous chain is no longer found although
    // its record object is still in use.
    EXPECT_FALSE(solver->FindPoint(TransformShell(*three[1]).Get()));

    // An empty array still sets up, and fails the check.
    LogCapture log;
    EXPECT_FALSE(solver->SetBones(managed::NewArray<managed::Ref<VeltoEngine::Transform>>(0).Get(), RootShell().Get()));
    EXPECT_EQ(solver->bones->GetLength(), 0);
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_NE(log.records[0].message.find(Posing::KitTexts::kChainNoBones), std::string::npos);
    // Null and empty differ: an empty array gives false and a warning, a null one raises the
    // managed exception.
    EXPECT_EQ(RaisedClass([&] { solver->SetBones(nullptr, RootShell().Get()); }), "System.NullReferenceException");
}

TEST_F(BoneChainSolverTest, TheValidityTestStopsAtTheFirstFailureAndWarnsOnlyWhenLogging)
{
    using Posing::KitTexts::kChainMissingBone;
    using Posing::KitTexts::kChainNoBones;
    using Posing::KitTexts::kChainNotParentChain;
    // Each case runs twice: once through SetBones, where a failure logs its warning, and once
    // through CheckValid(false), which must give the same verdict silently. The warning text
    // doubles as the expected verdict, empty meaning valid.
    const struct Case
    {
        const char* name;
        ChainRules rules;
        int layout; // 0 a chain of three, 1 one bone, 2 a missing middle bone, 3 siblings, 4 middle bone twice, 5 neighbours at one place,
                    // 6 none
        std::string warning; // empty: valid
        // The concrete solver instead of the test solver, whose rules are
        // then ignored.
        enum Concrete
        {
            kTestSolver,
            kFabrik,
            kCcd
        } solverKind = kTestSolver;
    } cases[] = {
        {"no bones", {}, 6, kChainNoBones},
        {"one bone below the minimum", {}, 1, "Bone-chain solver: the chain needs at least 2 bones."},
        {"one bone with the minimum lowered", {1, true, false}, 1, ""},
        {"a missing bone", {}, 2, kChainMissingBone},
        {"not a parent chain", {}, 3, kChainNotParentChain},
        {"a duplicate, named", {2, true, true}, 4, std::string("Bone1") + Posing::KitTexts::kChainDuplicateAfter},
        {"neighbours at one place: failing FABRIK",
         {},
         5,
         "Bone-chain solver: bone 1 and the bone after it are at the same position.",
         Case::kFabrik},
        {"neighbours at one place: passing CCD", {}, 5, "", Case::kCcd},
        {"a plain chain", {2, false, false}, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before the solver is used. Cases with empty braces get the default rules, so nothing
        // carries over from the case before.
        s_ChainRules = c.rules;
        std::vector<GameObject*> chain;
        switch (c.layout)
        {
        case 1:
            chain = MakeChain({{0, 0, 0}});
            break;
        case 2:
            chain = MakeChain({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
            // Only the list entry is cleared. The object still exists and is still the parent of
            // the third bone.
            chain[1] = nullptr;
            break;
        case 3:
            chain = MakeChain({{0, 0, 0}, {1, 0, 0}});
            // The third entry's parent is Bone0, while the entry before it is Bone1, so the list
            // is not a line of parents.
            chain.push_back(&MakeGameObject("Sibling", chain[0], Vector3f(0, 1, 0)));
            break;
        case 4:
            chain = MakeChain({{0, 0, 0}, {1, 0, 0}});
            // The repeated Bone1 has Bone0 as its parent, not the entry before it, which is why
            // this case allows a shared parent.
            chain.push_back(chain[1]);
            break;
        case 5:
            // Bones 1 and 2 both sit at (1,0,0), so bone 1 has length zero. FABRIK refuses that
            // and names bone 1; CCD accepts it.
            chain = MakeChain({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}});
            break;
        case 6:
            break;
        default:
            chain = MakeChain({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
            break;
        }
        // MakeChain was not called for the empty layout, and as this is the first case the root
        // would still be null when RootShell dereferences it.
        if (chain.empty())
            m_Root = &MakeGameObject("Figure");
        // The flag lives outside the solver and would carry over from the case before, so each
        // half of the check starts with it cleared.
        Posing::testing::ResetWarningShown();
        managed::Ref<BoneChainSolver> solver;
        if (c.solverKind == Case::kFabrik)
            solver = managed::New<Posing::FabrikSolver>();
        else if (c.solverKind == Case::kCcd)
            solver = managed::New<Posing::CcdSolver>();
        else
            solver = managed::New<TestChainSolver>();
        {
            // The inner braces end this capture before the quiet one starts, so each sees only its
            // own half.
            LogCapture log;
            EXPECT_EQ(solver->SetBones(Transforms(chain).Get(), RootShell().Get()), c.warning.empty());
            // Exactly one record for a failure shows that the check stopped there. The assertion
            // also guards the access to records[0] below.
            ASSERT_EQ(log.records.size(), c.warning.empty() ? 0u : 1u);
            if (!c.warning.empty())
            {
                EXPECT_EQ(log.records[0].message, c.warning);
            }
        }
        // The first half may have set the flag, so it is cleared again; the last expectation then
        // speaks for CheckValid(false) alone.
        Posing::testing::ResetWarningShown();
        LogCapture quiet;
        EXPECT_EQ(solver->CheckValid(false), c.warning.empty());
        EXPECT_TRUE(quiet.records.empty());
        EXPECT_FALSE(Posing::IkLog::get_warningShown());
    }
}

TEST_F(BoneChainSolverTest, MeasuringTwoBonesAndDisablingAllButTheLastLimit)
{
    const std::vector<GameObject*> chain = MakeChain({{0, 0, 0}, {0, 2, 0}});
    chain[0]->GetTransform().SetRotation(Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f));
    // Placed again in world space after the parent was turned, so the segment stays (0,2,0)
    // whatever the parent's rotation.
    chain[1]->GetTransform().SetPosition(Vector3f(0, 2, 0));
    chain[1]->GetTransform().SetRotation(Quaternionf(0.25881904f, 0.0f, 0.0f, 0.96592583f));
    managed::Ref<Posing::AngleRotationLimit> firstLimit = AddKitComponent<Posing::AngleRotationLimit>(*chain[0]);
    managed::Ref<Posing::AngleRotationLimit> lastLimit = AddKitComponent<Posing::AngleRotationLimit>(*chain[1]);
    managed::Ref<TestChainSolver> solver = managed::New<TestChainSolver>();
    solver->SetBones(Transforms(chain).Get(), RootShell().Get());
    (*solver->bones)[1]->length = 7.0f;
    // Measures again after 7 was written into the last bone's length. The last bone has no bone
    // after it, so its length must survive, and chainLength must be 2: neither 9 with the 7 added
    // nor 4 from adding to an earlier total.
    solver->MeasureBones();

    IkPoint& first = *(*solver->bones)[0];
    IkPoint& last = *(*solver->bones)[1];
    EXPECT_NEAR(first.length, 2.0f, 1e-6f);
    EXPECT_NEAR(solver->chainLength, 2.0f, 1e-6f);
    EXPECT_EQ(last.length, 7.0f) << "the last bone keeps its length";
    const Vector3 segment(0, 2, 0);
    const Quaternion firstRotation = TransformShell(*chain[0])->get_rotation();
    const Quaternion lastRotation = TransformShell(*chain[1])->get_rotation();
    EXPECT_TRUE(ChainVectorsNear(first.axis, Quaternion::Inverse(firstRotation) * segment, 1e-5f));
    // The last bone's axis is the same world segment expressed in its own frame. The two bones are
    // turned differently, 45 degrees about y and 30 about x, so using the wrong bone's rotation
    // would show.
    EXPECT_TRUE(ChainVectorsNear(last.axis, Quaternion::Inverse(lastRotation) * segment, 1e-5f));
    EXPECT_FALSE(firstLimit->get_enabled());
    // A limit that measuring switches off must already be set up.
    EXPECT_TRUE(firstLimit->isSetUp);
    EXPECT_TRUE(lastLimit->get_enabled());
}

TEST_F(BoneChainSolverTest, TheStraightChainCase)
{
    // Failing cases mostly break one condition each. "Bent beyond the margin" has bones of total
    // length 2 but an end only about 1.897 away, with the target exactly along the end direction.
    // "Outside the cosine" keeps the chain straight and the target near enough, but the
    // directions' cosine is about 0.991. The bend that still passes falls short of full length by
    // only about 0.0004.
    const struct Case
    {
        const char* name;
        std::vector<Vector3f> chain;
        Vector3 target;
        bool initialize;
        bool straight;
    } cases[] = {
        {"target farther than the end", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, Vector3(3, 0, 0), true, false},
        {"target a little nearer", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, Vector3(1.9f, 0, 0), true, true},
        {"target at the end", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, Vector3(2, 0, 0), true, true},
        {"bent within the margin", {{0, 0, 0}, {1, 0, 0}, {1.999f, 0.04f, 0}}, Vector3(1.5f, 0.03f, 0), true, true},
        {"bent beyond the margin", {{0, 0, 0}, {1, 0, 0}, {1.8f, 0.6f, 0}}, Vector3(1.2f, 0.4f, 0), true, false},
        {"end direction outside the cosine", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, Vector3(1.5f, 0.2f, 0), true, false},
        {"target on the first bone", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, Vector3(0, 0, 0), true, false},
        {"not initialized", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, Vector3(1.9f, 0, 0), false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<GameObject*> chain = MakeChain(c.chain);
        // A minimum above the chain's length keeps the bones but fails set-up.
        s_ChainRules.minimumBoneCount = c.initialize ? 2 : 4;
        managed::Ref<TestChainSolver> solver = managed::New<TestChainSolver>();
        EXPECT_EQ(solver->SetBones(Transforms(chain).Get(), RootShell().Get()), c.initialize);
        solver->targetPosition = c.target;
        EXPECT_EQ(solver->IsStraightChainCase(), c.straight);
        if (!c.straight)
        {
            // The offset applies the straight-chain test itself, so a caller gets zero without
            // having to ask first.
            EXPECT_TRUE(solver->StraightChainOffset() == Vector3::get_zero());
        }
    }
}

TEST_F(BoneChainSolverTest, TheStraightChainOffsetBendsAcrossTheTargetOrTheHinge)
{
    // The second-to-last bone is 1.6 long.
    const std::vector<GameObject*> chain = MakeChain({{0, 0, 0}, {1, 0, 0}, {2.6f, 0, 0}});
    chain[1]->GetTransform().SetRotation(Quaternionf(0.0f, 0.0f, 0.38268343f, 0.92387953f));
    // Turning bone 1 by 45 degrees about z swings its child off the x axis, to about (2.13, 1.13,
    // 0). Putting it back keeps the chain straight, as the offset needs.
    chain[2]->GetTransform().SetPosition(Vector3f(2.6f, 0, 0));
    managed::Ref<Posing::HingeRotationLimit> hinge = AddKitComponent<Posing::HingeRotationLimit>(*chain[1]);
    hinge->mainAxis = Vector3(1, 0, 1);
    managed::Ref<TestChainSolver> solver = MakeSolver(chain);
    solver->targetPosition = Vector3(2.5f, 0, 0);
    const Vector3 direction(1, 0, 0);

    const Vector3 acrossHinge = solver->StraightChainOffset();
    const Vector3 hingeAxis = TransformShell(*chain[1])->get_rotation() * hinge->mainAxis;
    EXPECT_NEAR(Vector3::Dot(acrossHinge, direction), 0.0f, 1e-6f);
    EXPECT_NEAR(Vector3::Dot(acrossHinge, hingeAxis), 0.0f, 1e-5f);
    // The factor 0.8 is half the length of the second-to-last bone. The turned hinge axis is about
    // (0.707, 0.707, 1), so the cross product is (0, -1, 0.707) and the offset about (0, -0.8,
    // 0.566). The axis is not normalized, so this offset is longer than 0.8.
    EXPECT_TRUE(ChainVectorsNear(acrossHinge, Vector3::Cross(direction, hingeAxis) * 0.8f, 1e-5f));

    // With limits off the hinge is ignored, though it is still on the bone, and the offset is
    // exactly half the bone's length, across the target direction.
    solver->applyRotationLimits = false;
    const Vector3 plain = solver->StraightChainOffset();
    EXPECT_NEAR(Vector3::Dot(plain, direction), 0.0f, 1e-6f);
    EXPECT_NEAR(Vector3::Magnitude(plain), 0.8f, 1e-5f);
    EXPECT_TRUE(ChainVectorsNear(plain, Vector3(0, -0.8f, 0), 1e-6f));

    // The target now lies beyond the end at 2.6, so there is nothing to bend for.
    solver->targetPosition = Vector3(3, 0, 0);
    EXPECT_TRUE(solver->StraightChainOffset() == Vector3::get_zero());
}

TEST_F(BoneChainSolverTest, TheEndDirectionChangeAndTheDefaultPose)
{
    const std::vector<GameObject*> chain = MakeChain({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    chain[0]->GetTransform().SetRotation(Quaternionf(0.0f, 0.0f, 0.70710677f, 0.70710677f));
    // The quarter turn of bone 0 would leave the others along y. They are put back parent first,
    // because moving bone 1 carries bone 2 with it, and before set-up, which takes the default
    // pose.
    chain[1]->GetTransform().SetPosition(Vector3f(1, 0, 0));
    chain[2]->GetTransform().SetPosition(Vector3f(2, 0, 0));
    managed::Ref<TestChainSolver> solver = MakeSolver(chain);
    // (2,0,0) in the frame of a bone turned 90 degrees about z.
    EXPECT_TRUE(ChainVectorsNear(solver->get_LocalEndDirection(), Vector3(0, -2, 0), 1e-5f));
    solver->lastEndDirection = Vector3(0, -1, 0);
    // The directions are compared without normalizing: (0,-2,0) against (0,-1,0) is parallel, yet
    // the change is 1.
    EXPECT_NEAR(solver->get_EndDirectionChange(), 1.0f, 1e-5f);

    // Overwrites the pose after set-up, so FixTransforms must bring back the stored local
    // position, which puts the bone at (2,0,0) again.
    chain[2]->GetTransform().SetLocalPosition(Vector3f(5, 5, 5));
    solver->FixTransforms();
    EXPECT_TRUE(ChainVectorsNear(Position(chain[2]), Vector3(2, 0, 0), 1e-5f));
}
} // namespace
} // namespace posingtest
