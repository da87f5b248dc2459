/*
 * Exercises LookAtSolver without a component: binding, validity warnings, the spread of a turn
 * over spine, head and eyes, the clamps, and odd input. The fixture supplies a straight figure; a
 * test typically binds some or all of its bones with SetChain, which also runs set-up, then
 * adjusts weights and target, calls Update and reads back forwards or local rotations. Set-up
 * takes the pose it finds as the base, so a figure that should start turned is turned before
 * SetChain. Placing the target depends on the world-playing flag, and a warning shows once until
 * it is reset, so the tests that care control both.
 */
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Solvers/LookAtSolver.h"
#include "App/Posing/Tests/PosingTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Curves.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

namespace posingtest
{
namespace
{
using managed::Ref;
using Posing::LookAtSolver;
using Posing::LookAtSolverBone;
using Posing::SolverUpdateHandler;
using Posing::TransformArray;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

bool LookAtFiniteVector(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool LookAtFiniteRotation(Quaternion q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

float LookAtAngle(Vector3 a, Vector3 b)
{
    return Vector3::Angle(a, b);
}

// Compares unit vectors, so the lengths of the inputs don't matter. The length of the difference
// is close to the angle in radians: 1e-4 allows about 0.006 degrees. A NaN in either vector makes
// the comparison false, so it fails the check instead of slipping through.
bool LookAtSameDirection(Vector3 a, Vector3 b, float tolerance = 1e-4f)
{
    return Vector3::Magnitude(Vector3::Normalize(a) - Vector3::Normalize(b)) <= tolerance;
}

// A figure facing +z: three spine bones up from the hips, the head on the
// neck and two eyes in the head, each bone the child of the one before.
class LookAtSolverTest : public PosingTest
{
protected:
    void SetUp() override
    {
        PosingTest::SetUp();
        m_Root = &MakeGameObject("Figure");
        m_Spine[0] = &MakeGameObject("Spine", m_Root, Vector3f(0, 1.0f, 0));
        m_Spine[1] = &MakeGameObject("Chest", m_Spine[0], Vector3f(0, 1.3f, 0));
        m_Spine[2] = &MakeGameObject("Neck", m_Spine[1], Vector3f(0, 1.6f, 0));
        m_Head = &MakeGameObject("Head", m_Spine[2], Vector3f(0, 1.8f, 0));
        m_Eyes[0] = &MakeGameObject("LeftEye", m_Head, Vector3f(-0.03f, 1.85f, 0.08f));
        m_Eyes[1] = &MakeGameObject("RightEye", m_Head, Vector3f(0.03f, 1.85f, 0.08f));
    }

    // Null passes through as null, which lets the case tables name a missing head as nullptr.
    Ref<VeltoEngine::Transform> Shell(GameObject* gameObject) { return gameObject != nullptr ? TransformShell(*gameObject) : nullptr; }
    Ref<TransformArray> Transforms(std::initializer_list<GameObject*> objects)
    {
        Ref<TransformArray> array = managed::NewArray<Ref<VeltoEngine::Transform>>(static_cast<int32_t>(objects.size()));
        int32_t i = 0;
        for (GameObject* object : objects)
            (*array)[i++] = Shell(object);
        return array;
    }
    // Binds the whole figure in its present pose. The check is an EXPECT because an ASSERT can't
    // be used in a function that returns a value; on failure the solver is still returned and the
    // test goes on.
    Ref<LookAtSolver> MakeFullSolver()
    {
        Ref<LookAtSolver> solver = managed::New<LookAtSolver>();
        EXPECT_TRUE(solver->SetChain(Transforms({m_Spine[0], m_Spine[1], m_Spine[2]}).Get(), Shell(m_Head).Get(),
                                     Transforms({m_Eyes[0], m_Eyes[1]}).Get(), Shell(m_Root).Get()));
        return solver;
    }
    Vector3 Position(GameObject* gameObject) { return Shell(gameObject)->get_position(); }
    // Parents come before children, and Pose keeps this order, so index 3 of a pose is the head
    // and 4 and 5 are the eyes.
    std::vector<GameObject*> Bones() { return {m_Spine[0], m_Spine[1], m_Spine[2], m_Head, m_Eyes[0], m_Eyes[1]}; }
    // The local rotations of every bone, as bits.
    std::vector<Quaternion> Pose()
    {
        // Local rotations don't change when a parent turns, so a difference here means that the
        // bone itself was written.
        std::vector<Quaternion> pose;
        for (GameObject* bone : Bones())
            pose.push_back(Shell(bone)->get_localRotation());
        return pose;
    }
    // Stricter than a comparison by value: a bone rewritten with a nearly equal rotation counts as
    // changed. The sizes are compared first, so memcmp never reads past the shorter vector.
    static bool SameBits(const std::vector<Quaternion>& a, const std::vector<Quaternion>& b)
    {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Quaternion)) == 0;
    }
    // Reads world values, so a bad rotation or position on a parent also shows up through its
    // children.
    bool PoseFinite()
    {
        for (GameObject* bone : Bones())
            if (!LookAtFiniteRotation(Shell(bone)->get_rotation()) || !LookAtFiniteVector(Position(bone)))
                return false;
        return true;
    }

    GameObject* m_Root = nullptr;
    GameObject* m_Spine[3] = {};
    GameObject* m_Head = nullptr;
    GameObject* m_Eyes[2] = {};
};

TEST_F(LookAtSolverTest, StartsWithItsDefaultsAndTheSpineCurve)
{
    Ref<LookAtSolver> solver = managed::New<LookAtSolver>();
    EXPECT_EQ(solver->targetWeight, 1.0f);
    EXPECT_TRUE(solver->neverInitialized);
    EXPECT_EQ(solver->spine->GetLength(), 0);
    ASSERT_TRUE(solver->head);
    EXPECT_FALSE(solver->head->transform);
    EXPECT_EQ(solver->eyes->GetLength(), 0);
    const float weights[] = {solver->bodyWeight,  solver->headWeight,      solver->eyesWeight,
                             solver->clampWeight, solver->clampWeightHead, solver->clampWeightEyes};
    const float expected[] = {0.5f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(weights[i], expected[i]) << i;
    EXPECT_EQ(solver->clampSmoothing, 2);
    // The head and eye arrays start with one slot, while the spine array starts empty and takes
    // the length of the spine at set-up.
    EXPECT_EQ(solver->spineForwards->GetLength(), 0);
    EXPECT_EQ(solver->headForwards->GetLength(), 1);
    EXPECT_EQ(solver->eyesForwards->GetLength(), 1);

    ASSERT_TRUE(solver->spineWeightCurve);
    Ref<VeltoEngine::AnimationCurve::KeyArray> keys = solver->spineWeightCurve->get_keys();
    ASSERT_EQ(keys->GetLength(), 2);
    const float times[] = {0.0f, 1.0f}, values[] = {0.3f, 1.0f};
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ((*keys)[i].get_time(), times[i]);
        EXPECT_EQ((*keys)[i].get_value(), values[i]);
        EXPECT_EQ((*keys)[i].get_inTangent(), 0.0f);
        EXPECT_EQ((*keys)[i].get_outTangent(), 0.0f);
    }
    // With both tangents 0 the curve between the keys is a smooth step: at 0.5 it has covered 3 *
    // 0.25 - 2 * 0.125 = 0.5 of the rise, so it gives 0.3 + 0.7 * 0.5 = 0.65.
    EXPECT_FLOAT_EQ(solver->spineWeightCurve->Evaluate(0.0f), 0.3f);
    EXPECT_FLOAT_EQ(solver->spineWeightCurve->Evaluate(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(solver->spineWeightCurve->Evaluate(0.5f), 0.65f) << "flat ends: the midpoint halfway";
}

TEST_F(LookAtSolverTest, SetLookAtWeightsStoresEachCountOfValuesClamped)
{
    const float nan = std::nanf("");
    // The length of arguments picks the call to make. Values are held to 0..1, with NaN going to 0
    // and infinity to 1. A fifth value goes to all three clamps, so 1.5 there becomes 1, 1, 1;
    // with seven values each clamp has its own.
    struct Case
    {
        std::vector<float> arguments;
        // target, body, head, eyes, clamp, clamp head, clamp eyes after the
        // call, every field 0.25 before it.
        float expected[7];
    } cases[] = {
        {{2.0f}, {1.0f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}},
        {{0.5f, -1.0f}, {0.5f, 0.0f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}},
        {{0.5f, 0.6f, 7.0f}, {0.5f, 0.6f, 1.0f, 0.25f, 0.25f, 0.25f, 0.25f}},
        {{0.5f, 0.6f, 0.7f, nan}, {0.5f, 0.6f, 0.7f, 0.0f, 0.25f, 0.25f, 0.25f}},
        {{0.5f, 0.6f, 0.7f, 0.8f, 1.5f}, {0.5f, 0.6f, 0.7f, 0.8f, 1.0f, 1.0f, 1.0f}},
        {{0.5f, 0.6f, 0.7f, 0.8f, 0.1f, -3.0f, 0.3f}, {0.5f, 0.6f, 0.7f, 0.8f, 0.1f, 0.0f, 0.3f}},
        {{nan, 0.6f, 0.7f, 0.8f, 0.1f, 0.2f, std::numeric_limits<float>::infinity()}, {0.0f, 0.6f, 0.7f, 0.8f, 0.1f, 0.2f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments.size());
        Ref<LookAtSolver> solver = managed::New<LookAtSolver>();
        // 0.25 is none of the defaults, so a field that the call resets instead of leaving alone
        // would show.
        solver->targetWeight = solver->bodyWeight = solver->headWeight = solver->eyesWeight = 0.25f;
        solver->clampWeight = solver->clampWeightHead = solver->clampWeightEyes = 0.25f;
        const std::vector<float>& a = c.arguments;
        // The number of arguments is itself under test, so each count needs its own call written
        // out. The default branch reads seven values; a new row with six would need a case of its
        // own.
        switch (a.size())
        {
        case 1:
            solver->SetLookAtWeights(a[0]);
            break;
        case 2:
            solver->SetLookAtWeights(a[0], a[1]);
            break;
        case 3:
            solver->SetLookAtWeights(a[0], a[1], a[2]);
            break;
        case 4:
            solver->SetLookAtWeights(a[0], a[1], a[2], a[3]);
            break;
        case 5:
            solver->SetLookAtWeights(a[0], a[1], a[2], a[3], a[4]);
            break;
        default:
            solver->SetLookAtWeights(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
            break;
        }
        const float actual[7] = {solver->targetWeight, solver->bodyWeight,      solver->headWeight,     solver->eyesWeight,
                                 solver->clampWeight,  solver->clampWeightHead, solver->clampWeightEyes};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(actual[i], c.expected[i]) << "field " << i;
    }
}

TEST_F(LookAtSolverTest, SetUpMeasuresEachBoneAgainstTheRootsForward)
{
    // The figure turned: every bone's own forward is the root's forward.
    Shell(m_Root)->set_rotation(Quaternion::AngleAxis(90.0f, Vector3(0, 1, 0)));
    // The head is pitched before set-up, so its transform's own +z no longer matches the root's
    // forward. The solver must store the root's forward in the head's local space for the check
    // below to hold.
    Shell(m_Head)->set_localRotation(Quaternion::AngleAxis(30.0f, Vector3(1, 0, 0)));
    Ref<LookAtSolver> solver = MakeFullSolver();
    const Vector3 rootForward = Shell(m_Root)->get_forward();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(LookAtSameDirection((*solver->spine)[i]->get_Forward(), rootForward)) << i;
    EXPECT_TRUE(LookAtSameDirection(solver->head->get_Forward(), rootForward));
    EXPECT_TRUE(LookAtSameDirection((*solver->eyes)[1]->get_Forward(), rootForward));
    EXPECT_EQ(solver->spineForwards->GetLength(), 3);

    // Points: spine, eyes, then the head; lookup in that order.
    Ref<Posing::PointBaseArray> points = solver->CollectPoints();
    // Three spine bones, two eyes and the head make 6 points, so index 2 is the last spine bone, 3
    // the first eye and 5 the head.
    ASSERT_EQ(points->GetLength(), 6);
    EXPECT_EQ((*points)[2].Get(), (*solver->spine)[2].Get());
    EXPECT_EQ((*points)[3].Get(), (*solver->eyes)[0].Get());
    EXPECT_EQ((*points)[5].Get(), solver->head.Get());
    EXPECT_EQ(solver->FindPoint(Shell(m_Head).Get()).Get(), solver->head.Get());
    EXPECT_EQ(solver->FindPoint(Shell(m_Eyes[1]).Get()).Get(), (*solver->eyes)[1].Get());
    // The root is passed to set-up but is not a point, so looking it up finds nothing.
    EXPECT_FALSE(solver->FindPoint(Shell(m_Root).Get()));

    // A head without a transform is no point.
    Ref<LookAtSolver> headless = managed::New<LookAtSolver>();
    // A null head and a null eye array are accepted as long as some bone is left, here a single
    // spine bone.
    EXPECT_TRUE(headless->SetChain(Transforms({m_Spine[0]}).Get(), nullptr, nullptr, Shell(m_Root).Get()));
    EXPECT_EQ(headless->CollectPoints()->GetLength(), 1);
}

TEST_F(LookAtSolverTest, TheFirstSetUpPlacesTheTargetAheadOfTheReferenceBone)
{
    Shell(m_Root)->set_rotation(Quaternion::AngleAxis(-90.0f, Vector3(0, 1, 0)));
    // Turned by -90 degrees about y, the root faces -x, so the target should land at the reference
    // bone plus (-3, 0, 0). A solver that used world +z instead would miss it.
    const Vector3 ahead = Shell(m_Root)->get_forward() * 3.0f;
    // The reference is the last bone of the spine, without a spine the head, and without both the
    // first eye. The rows remove one group after another, and the last lists the right eye first
    // to show that array order decides, not the side.
    struct Case
    {
        const char* name;
        std::vector<GameObject*> spine;
        GameObject* head;
        std::vector<GameObject*> eyes;
        GameObject* reference;
    } cases[] = {
        {"the last spine bone", {m_Spine[0], m_Spine[1]}, m_Head, {m_Eyes[0]}, m_Spine[1]},
        {"the head", {}, m_Head, {m_Eyes[0]}, m_Head},
        {"the first eye", {}, nullptr, {m_Eyes[1], m_Eyes[0]}, m_Eyes[1]},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<TransformArray> spine = managed::NewArray<Ref<VeltoEngine::Transform>>(static_cast<int32_t>(c.spine.size()));
        for (size_t i = 0; i < c.spine.size(); ++i)
            (*spine)[static_cast<int32_t>(i)] = Shell(c.spine[i]);
        Ref<TransformArray> eyes = managed::NewArray<Ref<VeltoEngine::Transform>>(static_cast<int32_t>(c.eyes.size()));
        for (size_t i = 0; i < c.eyes.size(); ++i)
            (*eyes)[static_cast<int32_t>(i)] = Shell(c.eyes[i]);
        Ref<LookAtSolver> solver = managed::New<LookAtSolver>();
        ASSERT_TRUE(solver->SetChain(spine.Get(), Shell(c.head).Get(), eyes.Get(), Shell(m_Root).Get()));
        // The reference position is read after SetChain, which is fine because set-up places the
        // target without turning a bone.
        const Vector3 expected = Position(c.reference) + ahead;
        EXPECT_TRUE(solver->targetPosition == expected);

        // Set up again while playing: the target stays where it was put.
        solver->targetPosition = Vector3(5, 5, 5);
        // This is the second set-up of the same solver, so a position chosen by the caller must
        // survive it.
        solver->Initialize(Shell(m_Root).Get());
        EXPECT_TRUE(solver->targetPosition == Vector3(5, 5, 5));
        // Outside play every set-up places it.
        SetIsWorldPlaying(false);
        solver->Initialize(Shell(m_Root).Get());
        // The flag is shared with the rest of the test, so it goes back before the next case,
        // whose first part needs the world to be playing.
        SetIsWorldPlaying(true);
        EXPECT_TRUE(solver->targetPosition == expected);
    }
}

TEST_F(LookAtSolverTest, SetChainAgainBindsTheNewBonesAndKeepsTheRecords)
{
    Ref<LookAtSolver> solver = MakeFullSolver();
    Ref<LookAtSolverBone> firstSpine = (*solver->spine)[0];
    Ref<LookAtSolverBone> secondEye = (*solver->eyes)[1];
    // A mark on the record: if SetChain made a new one or reset its fields, the 0.7 would be lost.
    firstSpine->weight = 0.7f;
    Ref<Posing::LookAtBoneArray> spineArray = solver->spine;

    // A second figure's bones, as after a re-detection.
    GameObject& otherRoot = MakeGameObject("Other");
    GameObject& hips = MakeGameObject("OtherSpine", &otherRoot, Vector3f(3, 1.0f, 0));
    GameObject& chest = MakeGameObject("OtherChest", &hips, Vector3f(3, 1.3f, 0));
    GameObject& neck = MakeGameObject("OtherNeck", &chest, Vector3f(3, 1.6f, 0));
    GameObject& head = MakeGameObject("OtherHead", &neck, Vector3f(3, 1.8f, 0));
    GameObject& left = MakeGameObject("OtherLeftEye", &head, Vector3f(2.97f, 1.85f, 0.08f));
    GameObject& right = MakeGameObject("OtherRightEye", &head, Vector3f(3.03f, 1.85f, 0.08f));
    ASSERT_TRUE(solver->SetChain(Transforms({&hips, &chest, &neck}).Get(), Shell(&head).Get(), Transforms({&left, &right}).Get(),
                                 Shell(&otherRoot).Get()));
    // Code that holds on to the array or to a record keeps a live reference across a new binding,
    // provided the number of bones stays the same.
    EXPECT_EQ(solver->spine.Get(), spineArray.Get()) << "same count: the array is kept";
    EXPECT_EQ((*solver->spine)[0].Get(), firstSpine.Get());
    EXPECT_EQ((*solver->eyes)[1].Get(), secondEye.Get());
    EXPECT_EQ(firstSpine->weight, 0.7f) << "the record's other fields are kept";
    EXPECT_EQ(firstSpine->transform.Get(), Shell(&hips).Get());
    EXPECT_EQ(secondEye->transform.Get(), Shell(&right).Get());
    EXPECT_EQ(solver->head->transform.Get(), Shell(&head).Get());

    // The solver now turns the new bones only.
    const std::vector<Quaternion> oldPose = Pose();
    // The old pose was taken after the second binding, so a change in it could only come from this
    // Update.
    solver->targetPosition = Vector3(5, 2, 2);
    solver->Update();
    EXPECT_TRUE(SameBits(Pose(), oldPose));
    EXPECT_GT(LookAtAngle(Shell(&right)->get_forward(), Vector3(0, 0, 1)), 1.0f);

    // Another count gives new records; a missing array none.
    ASSERT_TRUE(solver->SetChain(Transforms({&hips, &chest}).Get(), Shell(&head).Get(), nullptr, Shell(&otherRoot).Get()));
    EXPECT_EQ(solver->spine->GetLength(), 2);
    // Three bones became two, so the kept records are dropped. A reference to an old record no
    // longer reaches this solver after a change of count.
    EXPECT_NE((*solver->spine)[0].Get(), firstSpine.Get());
    EXPECT_EQ(solver->eyes->GetLength(), 0);
    EXPECT_EQ(solver->spineForwards->GetLength(), 2);
}

TEST_F(LookAtSolverTest, EachValidityFailureWarnsWithItsOwnText)
{
    const std::string before = Posing::KitTexts::kLookAtDuplicateBefore;
    // The first three entries break the spine at different depths, the array, a record and a
    // record's transform, and all of them must end in the same warning.
    enum Break
    {
        kNullSpine,
        kSpineRecordMissing,
        kSpineTransformMissing,
        kHeadRecordMissing,
        kEyeTransformMissing,
        kNoBones,
        kSpineDuplicate,
        kEyeDuplicate,
    };
    const struct
    {
        Break what;
        std::string warning;
    } cases[] = {
        {kNullSpine, Posing::KitTexts::kLookAtMissingSpineBone},
        {kSpineRecordMissing, Posing::KitTexts::kLookAtMissingSpineBone},
        {kSpineTransformMissing, Posing::KitTexts::kLookAtMissingSpineBone},
        {kHeadRecordMissing, Posing::KitTexts::kLookAtMissingHead},
        {kEyeTransformMissing, Posing::KitTexts::kLookAtMissingEyeBone},
        {kNoBones, Posing::KitTexts::kLookAtNoBones},
        {kSpineDuplicate, before + "Chest" + Posing::KitTexts::kLookAtDuplicateInSpine},
        {kEyeDuplicate, before + "LeftEye" + Posing::KitTexts::kLookAtDuplicateInEyes},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.warning);
        Ref<LookAtSolver> solver = managed::New<LookAtSolver>();
        // Every case starts from a chain that would pass, so the one thing broken below is the
        // sole cause of the warning.
        Ref<TransformArray> spine = Transforms({m_Spine[0], m_Spine[1]});
        Ref<TransformArray> eyes = Transforms({m_Eyes[0], m_Eyes[1]});
        Ref<VeltoEngine::Transform> head = Shell(m_Head);
        switch (c.what)
        {
        case kSpineTransformMissing:
            (*spine)[1] = nullptr;
            break;
        case kEyeTransformMissing:
            (*eyes)[0] = nullptr;
            break;
        // All three groups have to go, since a head or an eye left over would still be a bone to
        // turn.
        case kNoBones:
            spine = managed::NewArray<Ref<VeltoEngine::Transform>>(0);
            eyes = nullptr;
            head = nullptr;
            break;
        // Chest overwrites slot 0 and so stands in both slots; the warning has to name the
        // repeated bone, not the one it replaced.
        case kSpineDuplicate:
            (*spine)[0] = Shell(m_Spine[1]);
            break;
        case kEyeDuplicate:
            (*eyes)[1] = Shell(m_Eyes[0]);
            break;
        default:
            break;
        }
        // Bound quietly, then broken where only direct access can.
        SetIsWorldPlaying(false);
        // The result is not checked because several of these chains are bound already broken.
        // Playing is off for this call so that its failure leaves no warning behind.
        solver->SetChain(spine.Get(), head.Get(), eyes.Get(), Shell(m_Root).Get());
        SetIsWorldPlaying(true);
        // SetChain fills the records itself, so a null array or record has to be written into the
        // fields afterwards, before the Initialize under test.
        if (c.what == kNullSpine)
            solver->spine = nullptr;
        if (c.what == kSpineRecordMissing)
            (*solver->spine)[0] = nullptr;
        if (c.what == kHeadRecordMissing)
            solver->head = nullptr;

        // A warning shows once until this reset, so without it an earlier case could silence this
        // one. The capture starts after the reset and sees just what Initialize logs.
        Posing::testing::ResetWarningShown();
        LogCapture capture;
        solver->Initialize(Shell(m_Root).Get());
        EXPECT_FALSE(solver->get_IsInitialized());
        ASSERT_EQ(capture.records.size(), 1u);
        EXPECT_EQ(capture.records[0].type, kLogTypeWarning);
        EXPECT_EQ(capture.records[0].message, c.warning);
        // The warning carries the root's transform as its context, not the broken bone, which may
        // not exist.
        EXPECT_EQ(capture.records[0].instanceID, m_Root->GetTransform().GetInstanceID());
        // Reset again, so that the silence below comes from the false argument and not from a
        // warning that has already been shown.
        Posing::testing::ResetWarningShown();
        EXPECT_FALSE(solver->CheckValid(false));
        EXPECT_EQ(capture.records.size(), 1u) << "quiet when not asked to log";
        // Nothing to restore or collect from a broken solver may fail.
        EXPECT_FALSE(solver->FindPoint(Shell(m_Root).Get()));
    }
}

TEST_F(LookAtSolverTest, AMissingRootFailsTheSetUpWithTheBasesError)
{
    Ref<LookAtSolver> solver = managed::New<LookAtSolver>();
    LogCapture capture;
    // The bones are good and only the root is missing. The failure comes as an error, not as one
    // of the solver's own warnings, and it comes once.
    EXPECT_FALSE(solver->SetChain(Transforms({m_Spine[0]}).Get(), Shell(m_Head).Get(), nullptr, nullptr));
    ASSERT_EQ(capture.records.size(), 1u);
    EXPECT_EQ(capture.records[0].type, kLogTypeError);
    EXPECT_EQ(capture.records[0].message, Posing::KitTexts::kSolverMissingRoot);
}

// Each bone's forward after one update, spine first, then the head and eyes.
TEST_F(LookAtSolverTest, AClampOfOneKeepsTheBaseDirectionAndAClampOfZeroClampsNothing)
{
    const Vector3 target(2.0f, 2.5f, 1.0f);
    {
        SCOPED_TRACE("clamp 1");
        Ref<LookAtSolver> solver = MakeFullSolver();
        // With d = 1 - a / 180 for a target a degrees to the side, a clamp of 1 gives the turn
        // factor 1 - (1 - d) / (1 - d) = 0, so nothing turns even at full weights.
        solver->SetLookAtWeights(1, 1, 1, 1, 1);
        solver->targetPosition = target;
        solver->Update();
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(LookAtSameDirection((*solver->spine)[i]->get_Forward(), Vector3(0, 0, 1))) << i;
        EXPECT_TRUE(LookAtSameDirection(solver->head->get_Forward(), Vector3(0, 0, 1)));
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(LookAtSameDirection((*solver->eyes)[i]->get_Forward(), Vector3(0, 0, 1))) << i;
    }
    {
        SCOPED_TRACE("clamp 0");
        Ref<LookAtSolver> solver = MakeFullSolver();
        solver->SetLookAtWeights(1, 1, 1, 1, 0);
        solver->targetPosition = target;
        // Measured before the update, because turning the lower spine bones moves the neck and the
        // spine is aimed from where the neck stood.
        const Vector3 neckToTarget = target - Position(m_Spine[2]);
        solver->Update();
        ASSERT_TRUE(PoseFinite());
        // The last spine bone takes the curve's full share: it looks along
        // the line from where it stood.
        EXPECT_TRUE(LookAtSameDirection((*solver->spine)[2]->get_Forward(), neckToTarget));
        // Measured after the update, unlike the spine: the head is solved once the spine has moved
        // it, and the eyes once the head has moved them. Turning a bone about its own pivot leaves
        // its position alone, so the final position is the one it was aimed from.
        EXPECT_TRUE(LookAtSameDirection(solver->head->get_Forward(), target - Position(m_Head)));
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(LookAtSameDirection((*solver->eyes)[i]->get_Forward(), target - Position(m_Eyes[i]))) << i;
    }
}

TEST_F(LookAtSolverTest, TheClampTurnsPartWayByTheAngleAndNotAtAllStraightBehind)
{
    Ref<LookAtSolver> solver = managed::New<LookAtSolver>();
    ASSERT_TRUE(solver->SetChain(Transforms({m_Spine[2]}).Get(), nullptr, nullptr, Shell(m_Root).Get()));
    // The default body weight is 0.5, which would halve the turn and hide the clamp's share; the
    // target weight is already 1.
    solver->bodyWeight = 1.0f;
    solver->clampWeight = 0.75f;
    // 90 degrees to the side: 1 - a/180 is 0.5, so the turn factor is
    // 1 - (0.75 - 0.5) / 0.5 and the smoothing starts from 0.5 / 0.75.
    solver->targetPosition = Position(m_Spine[2]) + Vector3(3, 0, 0);
    solver->Update();
    // The default clampSmoothing of 2 means two passes through the sine: 0.667 becomes 0.866 and
    // then 0.978. With the factor of 0.5 the bone ends about 0.5 * 0.978 * 90 = 44 degrees to the
    // side.
    float smooth = 0.5f / 0.75f;
    for (int pass = 0; pass < 2; ++pass)
        smooth = std::sin(smooth * 3.1415927f * 0.5f);
    const Vector3 expected = Vector3::Slerp(Vector3(0, 0, 1), Vector3(1, 0, 0), 0.5f * smooth);
    // The stored direction is held to a tighter tolerance than the forward read back from the
    // transform, which has also been through a rotation.
    EXPECT_TRUE(LookAtSameDirection((*solver->spineForwards)[0], expected, 1e-5f));
    EXPECT_TRUE(LookAtSameDirection((*solver->spine)[0]->get_Forward(), expected));

    // Straight behind: nothing left of the turn.
    solver->FixTransforms();
    // At 180 degrees d is 0. The factor alone would still be 1 - 0.5 / 1 = 0.5, but the smoothing
    // starts from 0 / 0.5 = 0 and a sine of 0 stays 0, so the product is no turn at all.
    // FixTransforms first takes back the turn of the previous part.
    solver->clampWeight = 0.5f;
    solver->targetPosition = Position(m_Spine[2]) + Vector3(0, 0, -3);
    solver->Update();
    EXPECT_TRUE(LookAtSameDirection((*solver->spine)[0]->get_Forward(), Vector3(0, 0, 1), 1e-5f));
}

TEST_F(LookAtSolverTest, ATargetStraightAheadLeavesEachGroupLookingAtIt)
{
    // At angle 0 the d of the clamp formula is 1 and its divisor 1 - d is 0, so this is where a
    // plain division would give NaN. Spine, head and eyes are each tried alone.
    const struct Case
    {
        const char* name;
        std::vector<GameObject*> spine;
        GameObject* head;
        std::vector<GameObject*> eyes;
    } cases[] = {
        {"spine", {m_Spine[2]}, nullptr, {}},
        {"head", {}, m_Head, {}},
        {"eye", {}, nullptr, {m_Eyes[0]}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<TransformArray> spine = managed::NewArray<Ref<VeltoEngine::Transform>>(static_cast<int32_t>(c.spine.size()));
        if (!c.spine.empty())
            (*spine)[0] = Shell(c.spine[0]);
        Ref<TransformArray> eyes = managed::NewArray<Ref<VeltoEngine::Transform>>(static_cast<int32_t>(c.eyes.size()));
        if (!c.eyes.empty())
            (*eyes)[0] = Shell(c.eyes[0]);
        Ref<LookAtSolver> solver = managed::New<LookAtSolver>();
        // The first set-up puts the target 3 units straight ahead.
        ASSERT_TRUE(solver->SetChain(spine.Get(), Shell(c.head).Get(), eyes.Get(), Shell(m_Root).Get()));
        solver->SetLookAtWeights(1, 1, 1, 1, 0.5f);
        solver->Update();
        ASSERT_TRUE(PoseFinite());
        // A case binds a single bone, so whichever group is filled supplies the one to look at.
        GameObject* bone = !c.spine.empty() ? c.spine[0] : c.head != nullptr ? c.head : c.eyes[0];
        EXPECT_TRUE(LookAtSameDirection(Shell(bone)->get_forward(), solver->targetPosition - Position(bone), 1e-5f));
        // Checked in all three cases, so the stored head direction must stay finite even when no
        // head is bound.
        EXPECT_TRUE(LookAtFiniteVector((*solver->headForwards)[0]));
    }
}

TEST_F(LookAtSolverTest, TheSpineCurveSpreadsTheTurnOnlyOverTwoOrMoreBones)
{
    const Vector3 target(2.0f, 3.0f, 2.0f);
    {
        SCOPED_TRACE("one spine bone: no curve");
        Ref<LookAtSolver> solver = managed::New<LookAtSolver>();
        ASSERT_TRUE(solver->SetChain(Transforms({m_Spine[2]}).Get(), nullptr, nullptr, Shell(m_Root).Get()));
        // A curve of 0 throughout would stop the turn completely if it were read, so a full turn
        // shows that a single spine bone ignores it.
        Ref<VeltoEngine::AnimationCurve::KeyArray> flat = managed::NewArray<VeltoEngine::Keyframe>(2);
        (*flat)[0] = VeltoEngine::Keyframe(0.0f, 0.0f);
        (*flat)[1] = VeltoEngine::Keyframe(1.0f, 0.0f);
        solver->spineWeightCurve->set_keys(flat.Get());
        solver->SetLookAtWeights(1, 1, 0, 0, 0);
        solver->targetPosition = target;
        const Vector3 toTarget = target - Position(m_Spine[2]);
        solver->Update();
        EXPECT_TRUE(LookAtSameDirection((*solver->spineForwards)[0], toTarget, 1e-5f));
        EXPECT_TRUE(LookAtSameDirection((*solver->spine)[0]->get_Forward(), toTarget));
    }
    {
        SCOPED_TRACE("two spine bones: the curve at 0 and at 1");
        Ref<LookAtSolver> solver = managed::New<LookAtSolver>();
        // The block above left the neck turned. That does no harm here, as set-up measures the
        // bones against the root's forward and both count as facing +z again.
        ASSERT_TRUE(solver->SetChain(Transforms({m_Spine[0], m_Spine[2]}).Get(), nullptr, nullptr, Shell(m_Root).Get()));
        solver->SetLookAtWeights(1, 1, 0, 0, 0);
        solver->targetPosition = target;
        // Both bones share one direction, taken from the last spine bone and not from each bone's
        // own place. It is normalized because the stored forwards are compared by plain difference
        // below, where length would count.
        const Vector3 toTarget = Vector3::Normalize(target - Position(m_Spine[2]));
        solver->Update();
        ASSERT_EQ(solver->spineForwards->GetLength(), 2);
        // The first bone reads the curve at 0 and takes 0.3 of the angle; the second reads it at 1
        // and takes the whole angle.
        const Vector3 first = Vector3::Slerp(Vector3(0, 0, 1), toTarget, 0.3f);
        EXPECT_LT(Vector3::Magnitude((*solver->spineForwards)[0] - first), 1e-5f);
        EXPECT_LT(Vector3::Magnitude((*solver->spineForwards)[1] - toTarget), 1e-5f);
    }
}

TEST_F(LookAtSolverTest, TheEyesTurnFromTheHeadsNewForward)
{
    Ref<LookAtSolver> solver = MakeFullSolver();
    // The head looks all the way, the eyes keep to their base direction.
    solver->SetLookAtWeights(1, 0, 1, 1, 0, 0, 1);
    solver->targetPosition = Vector3(-2.0f, 3.0f, 1.5f);
    solver->Update();
    const Vector3 headForward = solver->head->get_Forward();
    // A guard for the check after it: if the head had stayed on +z, eyes based on the root's
    // forward would pass as well. The target is at least 53 degrees off +z, so 20 leaves a wide
    // margin.
    EXPECT_GT(LookAtAngle(headForward, Vector3(0, 0, 1)), 20.0f);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(LookAtSameDirection((*solver->eyes)[i]->get_Forward(), headForward)) << i;
}

TEST_F(LookAtSolverTest, TargetWeightZeroOrNaNTurnsNothing)
{
    Ref<LookAtSolver> solver = MakeFullSolver();
    solver->targetPosition = Vector3(2, 2, 2);
    const std::vector<Quaternion> before = Pose();
    for (float weight : {0.0f, -1.0f, std::nanf("")})
    {
        solver->targetWeight = weight;
        solver->Update();
        EXPECT_TRUE(SameBits(Pose(), before)) << weight;
        // Update writes the clamped weight back to the field, so both -1 and NaN read as 0
        // afterwards.
        EXPECT_EQ(solver->targetWeight, 0.0f);
    }
    // Half the weight turns the eyes part of the way.
    solver->targetWeight = 0.5f;
    solver->Update();
    EXPECT_FALSE(SameBits(Pose(), before));
    // The restored pose is compared by rotation, not by bits. The absolute value is taken because
    // q and -q are the same rotation, and 0.99999 allows about half a degree.
    solver->FixTransforms();
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_GT(std::fabs(Quaternion::Dot(Pose()[i], before[i])), 0.99999f) << "restored " << i;
}

TEST_F(LookAtSolverTest, DegenerateTargetsAndWeightsGiveFinitePoses)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    enum Setting
    {
        kTargetAtLastSpineBone,
        kTargetAtHead,
        kTargetAtEye,
        kZeroForwards,
        kNaNWeights,
        kInfiniteWeights,
        kNegativeInfiniteWeights,
    };
    // The settings share one set of bones, so each new solver takes the pose left by the one
    // before as its base. The finite check inside the loop is an ASSERT, which stops the test
    // before a bad pose can reach the next setting.
    for (Setting setting :
         {kTargetAtLastSpineBone, kTargetAtHead, kTargetAtEye, kZeroForwards, kNaNWeights, kInfiniteWeights, kNegativeInfiniteWeights})
    {
        SCOPED_TRACE(setting);
        Ref<LookAtSolver> solver = MakeFullSolver();
        solver->targetPosition = Vector3(1.0f, 2.5f, 2.0f);
        switch (setting)
        {
        // A target on the bone itself leaves a direction of zero length, which can't be normalized
        // into a forward. The cases below do the same for the head and for one eye.
        case kTargetAtLastSpineBone:
            solver->targetPosition = Position(m_Spine[2]);
            break;
        case kTargetAtHead:
            solver->targetPosition = Position(m_Head);
            break;
        case kTargetAtEye:
            solver->targetPosition = Position(m_Eyes[1]);
            break;
        // Written after set-up, which measures the axes and would replace the zeros. A bone with a
        // zero axis has no forward to turn from.
        case kZeroForwards:
            (*solver->spine)[0]->axis = Vector3::get_zero();
            solver->head->axis = Vector3::get_zero();
            break;
        default:
        {
            const float value = setting == kNaNWeights ? nan : setting == kInfiniteWeights ? inf : -inf;
            // Direct writes go around the limits of SetLookAtWeights, so Update itself has to cope
            // with these values.
            solver->bodyWeight = solver->headWeight = solver->eyesWeight = value;
            solver->clampWeight = solver->clampWeightHead = solver->clampWeightEyes = value;
            break;
        }
        }
        // The second round starts from the pose and the stored directions of the first, so a bad
        // value kept inside the solver would surface here.
        for (int round = 0; round < 2; ++round)
        {
            solver->Update();
            ASSERT_TRUE(PoseFinite()) << "round " << round;
        }
    }
}

TEST_F(LookAtSolverTest, NonFiniteTargetsLeaveThePoseAsItIs)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    const struct Case
    {
        const char* name;
        bool throughTransform;
        Vector3 position;
    } cases[] = {
        {"NaN target", false, Vector3(nan, 1, 1)},
        {"infinite target", false, Vector3(1, -inf, 1)},
        {"NaN target transform", true, Vector3(1, 1, nan)},
        {"infinite target transform", true, Vector3(inf, 1, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<LookAtSolver> solver = MakeFullSolver();
        int afterUpdates = 0;
        // The handler holds a pointer to a local counter. The counter is declared in the same pass
        // of the loop and outlives both updates.
        solver->afterUpdate = SolverUpdateHandler::Create([counter = &afterUpdates] { ++*counter; });
        // The goal can come from the field or from a transform, and both routes must be stopped
        // before a bone is written.
        if (c.throughTransform)
        {
            GameObject& target = MakeGameObject("Target");
            solver->targetTransform = TransformShell(target);
            target.GetTransform().SetPosition(Vector3f(c.position.x, c.position.y, c.position.z));
        }
        else
            solver->targetPosition = c.position;
        Posing::testing::ResetWarningShown();
        const std::vector<Quaternion> before = Pose();
        LogCapture capture;
        solver->Update();
        solver->Update();
        EXPECT_TRUE(SameBits(Pose(), before));
        // Skipping the solve doesn't skip the callback: it runs after both updates although
        // nothing turned.
        EXPECT_EQ(afterUpdates, 2);
        // Two updates meet the same bad goal but leave one record, since the warning isn't
        // repeated until it is reset.
        ASSERT_EQ(capture.records.size(), 1u);
        EXPECT_EQ(capture.records[0].type, kLogTypeWarning);
        EXPECT_EQ(capture.records[0].message, Posing::KitTexts::kSolverGoalNotFinite);
    }
}
} // namespace
} // namespace posingtest
