/*
 * Checks the life cycle of the solver base class and the bone points that solvers work on. A
 * recording subclass and the callbacks subscribed to it append their names to one shared list, so
 * a test calls Initialize or Update and then compares that list with the expected order. The list
 * outlives a single test, so the fixture empties it in set-up, and tests empty it again before a
 * step they want to see alone. The second fixture works on points built over real transforms
 * instead: duplicate and ancestry checks, limit lookup, swinging and restoring defaults.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Limits/AngleRotationLimit.h"
#include "App/Posing/Solvers/IkPoints.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "App/Posing/Tests/PosingTestSupport.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"

namespace posingtest
{
using Posing::IkPoint;
using Posing::IkPointBase;
using Posing::IkSolverBase;
using Posing::PointArray;
using Posing::SolverUpdateHandler;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

namespace
{
// Written by both the solver's overrides and the callbacks, which is what makes their relative
// order visible.
std::vector<std::string> s_Calls;
} // namespace

// A solver that records its steps; its one point is the bone it was given.
class RecordingSolver final : public IkSolverBase
{
    MANAGED_CLASS(RecordingSolver, IkSolverBase)

public:
    // The answer comes from the valid field whatever log says; the argument is only recorded, so a
    // test can tell a logging check from a quiet one.
    bool CheckValid(bool log) override
    {
        s_Calls.push_back(std::string("CheckValid(") + (log ? "log" : "quiet") + ")");
        return valid;
    }
    // Null is enough here, because the overrides that need the point read the field directly.
    managed::Ref<Posing::PointBaseArray> CollectPoints() override { return nullptr; }
    managed::Ref<IkPointBase> FindPoint(VeltoEngine::Transform*) override { return nullptr; }
    void FixTransforms() override { s_Calls.push_back("FixTransforms"); }
    void StoreDefaultLocalState() override
    {
        s_Calls.push_back("StoreDefaultLocalState");
        // The point is optional: tests that only look at the call order leave it null.
        if (point)
            point->StoreDefaultLocalState();
    }

    bool valid = true;
    // The local rotation OnInitialize gives the bone. It starts as the identity, and a test
    // changes it to tell defaults taken after that step from defaults taken before it.
    Quaternion turnAtSetUp{0.0f, 0.0f, 0.0f, 1.0f};
    managed::Ref<IkPoint> point;

protected:
    void OnInitialize() override
    {
        s_Calls.push_back("OnInitialize");
        // Moves the bone during set-up, so a default captured too early would hold the old
        // rotation.
        if (point)
            point->transform->set_localRotation(turnAtSetUp);
    }
    void OnUpdate() override { s_Calls.push_back("OnUpdate"); }
};

void RecordingSolver::Describe(managed::ClassBuilder<RecordingSolver>& d)
{
    using namespace managed;
    // The assembly name is the same string the fixture passes to LoadAssembly.
    d.Name("PosingTests", "RecordingSolver", "PosingTests.dll");
    d.Field("valid", &RecordingSolver::valid, kFieldPublic);
    d.Field("turnAtSetUp", &RecordingSolver::turnAtSetUp, kFieldPublic);
    d.Field("point", &RecordingSolver::point, kFieldPublic);
}
MANAGED_CLASS_DEFINE(RecordingSolver)

namespace
{
void RegisterPosingTestAssembly(managed::Image& image)
{
    image.Register<RecordingSolver>();
}

// A callback that records its name, with the solver's flags when asked.
managed::Ref<SolverUpdateHandler> Recorder(const char* name, RecordingSolver* flagsOf = nullptr)
{
    // The lambda keeps the name as a bare pointer, so it must outlive the handler; the string
    // literals passed here do. The solver is held as a bare pointer too, and must still exist when
    // the callback runs.
    return SolverUpdateHandler::Create(
        [name, flagsOf]
        {
            std::string entry = name;
            // The flags are read when the callback fires, not when it is made, so the entry shows
            // the solver's state at that moment. A finished first set-up gives " initialized
            // before".
            if (flagsOf != nullptr)
                entry += std::string(flagsOf->isInitialized ? " initialized" : " not initialized") +
                         (flagsOf->neverInitialized ? " never" : " before");
            s_Calls.push_back(entry);
        });
}

bool BitsEqual(Vector3 a, Vector3 b)
{
    // Exact comparison by component, with no tolerance: 0 and -0 count as equal, and a NaN
    // component makes the result false. Tests use it where the engine's approximate == would hide
    // a small write.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool BitsEqual(Quaternion a, Quaternion b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

class SolverFrameworkTest : public PosingTest
{
protected:
    void SetUp() override
    {
        PosingTest::SetUp();
        // A function-local static runs the load once per process, however many tests use the
        // fixture; each test still asserts the stored result.
        static const bool loaded = managed::LoadAssembly({"PosingTests.dll", &RegisterPosingTestAssembly});
        ASSERT_TRUE(loaded);
        s_Calls.clear();
    }

    // With subscribe false the callbacks stay unset, so the list holds only the solver's own steps
    // and whatever the test subscribes itself.
    managed::Ref<RecordingSolver> MakeSolver(bool subscribe = true)
    {
        managed::Ref<RecordingSolver> solver = managed::New<RecordingSolver>();
        if (subscribe)
        {
            solver->beforeInitialize = Recorder("beforeInitialize");
            // Only this callback also records the flags, which shows that both are already updated
            // when afterInitialize fires.
            solver->afterInitialize = Recorder("afterInitialize", solver.Get());
            solver->beforeUpdate = Recorder("beforeUpdate");
            solver->afterUpdate = Recorder("afterUpdate");
        }
        return solver;
    }
};

TEST_F(SolverFrameworkTest, InitializeRunsItsStepsInOrderAndReportsAMissingRoot)
{
    managed::Ref<RecordingSolver> solver = MakeSolver();
    LogCapture capture;
    // A null root is reported as an error but does not stop the set-up: the steps below still run
    // and the solver ends up initialized.
    solver->Initialize(nullptr);
    ASSERT_EQ(capture.records.size(), 1u);
    EXPECT_EQ(capture.records[0].type, kLogTypeError);
    EXPECT_EQ(capture.records[0].message, Posing::KitTexts::kSolverMissingRoot);
    const std::vector<std::string> expected = {"beforeInitialize", "CheckValid(log)", "OnInitialize", "StoreDefaultLocalState",
                                               "afterInitialize initialized before"};
    EXPECT_EQ(s_Calls, expected);
    EXPECT_TRUE(solver->get_IsInitialized());
    EXPECT_FALSE(solver->neverInitialized);

    // Outside play the check is asked not to log.
    SetIsWorldPlaying(false);
    GameObject& rootObject = MakeGameObject("Root");
    s_Calls.clear();
    solver->Initialize(TransformShell(rootObject).Get());
    SetIsWorldPlaying(true);
    // Guards the index below; entry 0 is beforeInitialize, so the check is entry 1.
    ASSERT_GE(s_Calls.size(), 2u);
    EXPECT_EQ(s_Calls[1], "CheckValid(quiet)");
    EXPECT_TRUE(VeltoEngine::Object::op_Equality(solver->get_RootOwner().Get(), TransformShell(rootObject).Get()));
    // The capture has been open since the first Initialize, so the count stays at the one error
    // from the null root.
    EXPECT_EQ(capture.records.size(), 1u) << "a present root logs nothing";
}

TEST_F(SolverFrameworkTest, AFailedCheckStopsBeforeSetUpAndKeepsNeverInitialized)
{
    GameObject& rootObject = MakeGameObject("Root");
    managed::Ref<RecordingSolver> solver = MakeSolver();
    solver->valid = false;
    solver->Initialize(TransformShell(rootObject).Get());
    // beforeInitialize fires ahead of the check, so its subscribers also hear of attempts that
    // fail.
    const std::vector<std::string> expected = {"beforeInitialize", "CheckValid(log)"};
    EXPECT_EQ(s_Calls, expected);
    EXPECT_FALSE(solver->get_IsInitialized());
    EXPECT_TRUE(solver->neverInitialized);

    // A good set-up followed by a failed one separates the two flags: isInitialized follows the
    // latest attempt, while neverInitialized is cleared by the first success and stays cleared.
    solver->valid = true;
    solver->Initialize(TransformShell(rootObject).Get());
    solver->valid = false;
    solver->Initialize(TransformShell(rootObject).Get());
    EXPECT_FALSE(solver->get_IsInitialized());
    EXPECT_FALSE(solver->neverInitialized) << "a failed set-up after a good one";
}

TEST_F(SolverFrameworkTest, TheDefaultsAreCapturedAfterTheSetUpStepAndAgainAtEachInitialize)
{
    GameObject& bone = MakeGameObject("Bone");
    managed::Ref<RecordingSolver> solver = MakeSolver();
    solver->point = managed::New<IkPoint>(TransformShell(bone).Get());
    solver->turnAtSetUp = Quaternion::AngleAxis(30, {0, 1, 0});
    solver->Initialize(TransformShell(bone).Get());
    // Exact here, since the default should be the very value the transform returns; the comparison
    // with turnAtSetUp below uses the engine's ==.
    EXPECT_TRUE(BitsEqual(solver->point->defaultLocalRotation, TransformShell(bone)->get_localRotation()));
    EXPECT_TRUE(solver->point->defaultLocalRotation == solver->turnAtSetUp);

    // A second, different turn shows that Initialize captures the defaults afresh rather than
    // keeping those of the first set-up.
    solver->turnAtSetUp = Quaternion::AngleAxis(-50, {1, 0, 0});
    solver->Initialize(TransformShell(bone).Get());
    EXPECT_FALSE(solver->neverInitialized);
    EXPECT_TRUE(solver->point->defaultLocalRotation == solver->turnAtSetUp);
}

TEST_F(SolverFrameworkTest, UpdateInEachOfTheThreeStates)
{
    GameObject& rootObject = MakeGameObject("Root");
    managed::Ref<RecordingSolver> solver = MakeSolver();
    {
        LogCapture capture;
        // Before any set-up, Update gets as far as beforeUpdate and stops; the second call repeats
        // the callback but not the warning.
        solver->Update();
        solver->Update();
        const std::vector<std::string> expected = {"beforeUpdate", "beforeUpdate"};
        EXPECT_EQ(s_Calls, expected);
        ASSERT_EQ(capture.records.size(), 1u) << "one warning in a run";
        EXPECT_EQ(capture.records[0].type, kLogTypeWarning);
        EXPECT_EQ(capture.records[0].message, Posing::KitTexts::kSolverUpdatedBeforeSetUp);
    }
    // Set up, then a set-up that fails: silent.
    solver->Initialize(TransformShell(rootObject).Get());
    solver->valid = false;
    solver->Initialize(TransformShell(rootObject).Get());
    // The warning above has already been used up, so it is armed again here. Otherwise the empty
    // log below would prove nothing about this state.
    Posing::testing::ResetWarningShown();
    s_Calls.clear();
    {
        LogCapture capture;
        solver->Update();
        // The callback still fires after a failed set-up, but neither OnUpdate nor afterUpdate
        // follows.
        EXPECT_EQ(s_Calls, std::vector<std::string>{"beforeUpdate"});
        EXPECT_TRUE(capture.records.empty());
    }
    solver->valid = true;
    solver->Initialize(TransformShell(rootObject).Get());
    s_Calls.clear();
    solver->Update();
    const std::vector<std::string> expected = {"beforeUpdate", "OnUpdate", "afterUpdate"};
    EXPECT_EQ(s_Calls, expected);
}

TEST_F(SolverFrameworkTest, CallbacksWithTwoTargetsRunInSubscriptionOrder)
{
    GameObject& rootObject = MakeGameObject("Root");
    managed::Ref<RecordingSolver> solver = MakeSolver(false);
    // Combine appends its second handler's target after the first's, so one afterUpdate call
    // records "first" and then "second".
    solver->afterUpdate = SolverUpdateHandler::Combine(Recorder("first").Get(), Recorder("second").Get());
    solver->Initialize(TransformShell(rootObject).Get());
    solver->Update();
    const std::vector<std::string> expected = {"CheckValid(log)", "OnInitialize", "StoreDefaultLocalState", "OnUpdate", "first", "second"};
    EXPECT_EQ(s_Calls, expected);
}

TEST_F(SolverFrameworkTest, WeightsClampToTheUnitRangeWithNaNAsZero)
{
    managed::Ref<RecordingSolver> solver = MakeSolver(false);
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        // NaN needs its own row because every ordered comparison with it is false, so a plain pair
        // of range checks would let it through. The infinities go to the nearer end, 1 or 0.
        float set, stored;
    } cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}, {std::nanf(""), 0.0f}, {inf, 1.0f}, {-inf, 0.0f}};
    for (const auto& c : cases)
    {
        solver->set_TargetWeight(c.set);
        EXPECT_EQ(solver->get_TargetWeight(), c.stored) << c.set;
    }
}

class SolverRecordsTest : public SolverFrameworkTest
{
protected:
    managed::Ref<PointArray> Points(std::initializer_list<VeltoEngine::Transform*> bones)
    {
        // The array is sized up front and each slot gets its own new point, so a bone listed twice
        // yields two distinct points over the same transform.
        managed::Ref<PointArray> points = managed::NewArray<managed::Ref<IkPoint>>(static_cast<int32_t>(bones.size()));
        int32_t i = 0;
        for (VeltoEngine::Transform* bone : bones)
            (*points)[i++] = managed::New<IkPoint>(bone);
        return points;
    }
};

TEST_F(SolverRecordsTest, DuplicateBonesAndParentChains)
{
    GameObject& a = MakeGameObject("A");
    GameObject& b = MakeGameObject("B", &a, Vector3f(0, 1, 0));
    GameObject& c = MakeGameObject("C", &b, Vector3f(0, 2, 0));
    managed::Ref<VeltoEngine::Transform> ta = TransformShell(a), tb = TransformShell(b), tc = TransformShell(c);

    // A is listed first and last with B between, so the search has to compare more than
    // neighbouring entries.
    EXPECT_TRUE(
        VeltoEngine::Object::op_Equality(IkSolverBase::FindDuplicateBone(Points({ta.Get(), tb.Get(), ta.Get()}).Get()).Get(), ta.Get()));
    EXPECT_FALSE(IkSolverBase::FindDuplicateBone(Points({ta.Get(), tb.Get(), tc.Get()}).Get()));
    EXPECT_FALSE(IkSolverBase::FindDuplicateBone(Points({}).Get()));

    // Each bone must lie somewhere below the one before it, not necessarily as a direct child: A
    // then C passes although B is skipped. C then B fails for running upward, and B then B because
    // a bone is not its own ancestor. Empty and single lists pass, and a null bone between A and C
    // does not break the chain.
    const struct
    {
        std::vector<VeltoEngine::Transform*> bones;
        bool chain;
    } chains[] = {{{}, true},
                  {{tc.Get()}, true},
                  {{ta.Get(), tb.Get(), tc.Get()}, true},
                  {{ta.Get(), tc.Get()}, true},
                  {{tc.Get(), tb.Get()}, false},
                  {{ta.Get(), nullptr, tc.Get()}, true},
                  {{tb.Get(), tb.Get()}, false}};
    for (const auto& chain : chains)
    {
        managed::Ref<PointArray> points = managed::NewArray<managed::Ref<IkPoint>>(static_cast<int32_t>(chain.bones.size()));
        for (size_t i = 0; i < chain.bones.size(); ++i)
            (*points)[static_cast<int32_t>(i)] = managed::New<IkPoint>(chain.bones[i]);
        EXPECT_EQ(IkSolverBase::BonesFormParentChain(points.Get()), chain.chain) << chain.bones.size();
    }
    // A null array raises, unlike an empty one, which just finds no duplicate.
    EXPECT_EQ(RaisedClass([] { IkSolverBase::FindDuplicateBone(nullptr); }), "System.NullReferenceException");
}

TEST_F(SolverRecordsTest, TheRotationLimitIsSearchedOnceUntilSetOrDestroyed)
{
    GameObject& bone = MakeGameObject("Bone");
    managed::Ref<IkPoint> point = managed::New<IkPoint>(TransformShell(bone).Get());
    EXPECT_TRUE(BitsEqual(point->axis, Vector3(-1, 0, 0)));
    // A new point holds the all-zero quaternion, not the identity, until StoreDefaultLocalState
    // fills it in.
    EXPECT_TRUE(BitsEqual(point->defaultLocalRotation, Quaternion(0, 0, 0, 0)));
    // This first lookup finds nothing, and that negative result is remembered too.
    EXPECT_FALSE(point->GetRotationLimit());
    managed::Ref<Posing::AngleRotationLimit> first = AddKitComponent<Posing::AngleRotationLimit>(bone);
    EXPECT_FALSE(point->GetRotationLimit()) << "a bone found without a limit is not searched again";

    // Setting a limit directly replaces the remembered miss without a search.
    point->SetRotationLimit(first.Get());
    EXPECT_EQ(point->GetRotationLimit().Get(), first.Get());

    // The cached limit destroyed: searched again, and another one found.
    MonoBehaviour* firstBehaviour = bone.QueryComponent<MonoBehaviour>();
    // The first limit's behaviour was fetched before this add, while it was the only script on the
    // bone, so the query could not return the second one.
    managed::Ref<Posing::AngleRotationLimit> second = AddKitComponent<Posing::AngleRotationLimit>(bone);
    DestroyObjectImmediate(firstBehaviour);
    EXPECT_EQ(point->GetRotationLimit().Get(), second.Get());
}

TEST_F(SolverRecordsTest, SwingTurnsTheAxisTowardTheTargetByWeight)
{
    GameObject& bone = MakeGameObject("Bone", nullptr, Vector3f(1, 0, 0));
    managed::Ref<VeltoEngine::Transform> transform = TransformShell(bone);
    const Quaternion start = Quaternion::AngleAxis(10, {0, 0, 1});
    transform->set_rotation(start);
    // The point's own weight of 0.5 does not scale Swing: the call with weight 1 further down
    // still turns the axis all the way.
    managed::Ref<IkPoint> point = managed::New<IkPoint>(transform.Get(), 0.5f);
    EXPECT_EQ(point->weight, 0.5f);
    const Vector3 target(1, 3, 0);

    // Weight 0 must leave the rotation exactly as it was, hence the exact comparison.
    point->Swing(target, 0.0f);
    EXPECT_TRUE(BitsEqual(transform->get_rotation(), start));

    // The bone is at (1, 0, 0), so the target lies along (0, 3, 0) from it. The 10 degree start
    // puts the axis (-1, 0, 0) at 190 degrees in the xy plane and the target is at 90, so the full
    // turn is -100 degrees about z.
    const Quaternion full = Quaternion::FromToRotation(start * point->axis, Vector3(0, 3, 0));
    // Half of that turn is -50 degrees, applied in world space before the start rotation, which
    // leaves the bone at -40 degrees about z.
    const Quaternion half = Quaternion::Lerp(Quaternion::get_identity(), full, 0.5f) * start;
    point->Swing(target, 0.5f);
    EXPECT_TRUE(transform->get_rotation() == half);

    // Starts from the half-turned pose; full weight brings the axis onto the target direction from
    // wherever it was.
    point->Swing(target, 1.0f);
    const Vector3 axisNow = transform->get_rotation() * point->axis;
    EXPECT_NEAR(Vector3::Angle(axisNow, Vector3(0, 1, 0)), 0.0f, 0.05f);

    // The work pose turns the same way without touching the bone.
    point->workPosition = Vector3(1, 0, 0);
    // The work pose repeats the bone's original position and rotation, so the full turn computed
    // above applies again.
    point->workRotation = start;
    // The result is the turn alone, not multiplied by the start rotation as Swing's outcome is; a
    // caller has to combine it with workRotation.
    EXPECT_TRUE(point->WorkSwingRotation(target, 0.5f) == Quaternion::Lerp(Quaternion::get_identity(), full, 0.5f));
    // A negative weight gives the identity, not a turn away from the target.
    EXPECT_TRUE(BitsEqual(point->WorkSwingRotation(target, -1.0f), Quaternion::get_identity()));
    point->workPosition = Vector3(4, 5, 6);
    // This is the step that carries the work pose's position over to the real transform.
    point->MoveToWorkPosition();
    EXPECT_TRUE(transform->get_position() == Vector3(4, 5, 6));
}

TEST_F(SolverRecordsTest, FixTransformWritesOnlyWhatDiffersByTheEnginesComparisons)
{
    GameObject& parent = MakeGameObject("Parent");
    GameObject& bone = MakeGameObject("Bone", &parent, Vector3f(0, 1, 0));
    managed::Ref<VeltoEngine::Transform> transform = TransformShell(bone);
    managed::Ref<IkPoint> point = managed::New<IkPoint>(transform.Get());
    // Captures local position (0, 1, 0) and the unrotated state as the values to restore.
    point->StoreDefaultLocalState();

    const Vector3 nearly(0.0f, 1.000004f, 0.0f);
    transform->set_localPosition(nearly);
    // Read back so that the exact check compares two values returned by the transform. Had
    // FixTransform written, y would be 1 again instead of about 1.000004.
    const Vector3 written = transform->get_localPosition();
    point->FixTransform();
    EXPECT_TRUE(BitsEqual(transform->get_localPosition(), written)) << "within the approximate equality: not written";

    // An offset of 0.01 is beyond the approximate equality, so the position is written back and
    // must match the default exactly.
    transform->set_localPosition(Vector3(0.0f, 1.01f, 0.0f));
    transform->set_localRotation(Quaternion::AngleAxis(20, {0, 0, 1}));
    point->FixTransform();
    EXPECT_TRUE(BitsEqual(transform->get_localPosition(), point->defaultLocalPosition));
    EXPECT_TRUE(transform->get_localRotation() == point->defaultLocalRotation);
}
} // namespace
} // namespace posingtest
