/*
 * Checks the biped IK component from set-up to solve: binding a bone set to its seven solvers and
 * pelvis record, the order of one update, the restoring of bones, and the goal-based accessors.
 * Goals 0 to 3 stand for left foot, right foot, left hand and right hand throughout, and both the
 * accessors and the cached solver arrays follow that numbering. Set-up has to come before solving
 * and is reached through `Disable`, `InitializeNow` or the first frame. Callbacks on the solvers
 * write into shared lists at file scope, so a test clears such a list before using it. Poses are
 * often compared bit for bit, because "left alone" here means not even rewritten with a rounded
 * value.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "App/Posing/Components/BipedIkComponent.h"
#include "App/Posing/Components/BipedIkSolverSet.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Tests/BipedIkTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Invoke.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Misc/Scripting/Application.bindings.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace posingtest
{
namespace
{
using managed::Ref;
using Posing::BipedIkComponent;
using Posing::LimbSolver;
using Posing::SolverUpdateHandler;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

constexpr float kBipedNaN = std::numeric_limits<float>::quiet_NaN();

// The page opener is replaced through a plain function pointer, which cannot carry any state, so
// the addresses it receives are collected at file scope.
std::vector<std::string> s_BipedOpenedPages;
std::vector<std::string> s_BipedSteps;
Quaternion s_BipedEndsBefore[4];

void RecordBipedOpenedPage(const char* url)
{
    s_BipedOpenedPages.push_back(url);
}

bool BipedSameBits(Vector3 a, Vector3 b)
{
    // Comparing bytes is stricter than comparing numbers: 0.0 and -0.0 count as different, while
    // two NaNs with the same bits count as equal. It shows that a value was copied or left alone
    // and not calculated again.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool BipedSameBits(Quaternion a, Quaternion b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

size_t BipedWarnings(const LogCapture& capture)
{
    size_t count = 0;
    for (const LoggedRecord& record : capture.records)
        count += record.type == kLogTypeWarning ? 1 : 0;
    return count;
}

class BipedIkComponentTest : public BipedIkTest
{
protected:
    // Goes through the component's own lookup, so a result is null for a goal outside 0 to 3.
    Ref<LimbSolver> Limb(int goal) { return m_Component->GetLimbSolver(goal); }
};

TEST_F(BipedIkComponentTest, ANewComponentHoldsAnEmptyBoneSetAndItsSolversInTheirOwnDefaults)
{
    MakeFigure();
    // A second component on its own object has no bones assigned, so what is read below are the
    // values it was constructed with and nothing that the figure's set-up has written.
    Ref<BipedIkComponent> fresh = AddKitComponent<BipedIkComponent>(MakeGameObject("Fresh"));
    ASSERT_TRUE(fresh->bones);
    EXPECT_TRUE(fresh->bones->IsEmpty());
    Posing::BipedIkSolverSet& set = *fresh->solvers;
    const LimbSolver* limbs[] = {set.leftFoot.Get(), set.rightFoot.Get(), set.leftHand.Get(), set.rightHand.Get()};
    for (int goal = 0; goal < 4; ++goal)
    {
        ASSERT_NE(limbs[goal], nullptr);
        EXPECT_EQ(limbs[goal]->goal, goal);
        EXPECT_EQ(limbs[goal]->bendRuleWeight, 1.0f);
        EXPECT_FALSE(limbs[goal]->isInitialized);
    }
    EXPECT_EQ(set.spine->maxIterations, 4) << "the reaching solver's own defaults";
    EXPECT_EQ(set.lookAt->clampWeightHead, 0.5f);
    EXPECT_EQ(set.aim->angleClamp, 0.1f);
    ASSERT_TRUE(set.pelvis);
    EXPECT_FALSE(set.pelvis->IsValid());
    // Both arrays are built on first request by `GetLimbSolvers` and `GetAllSolvers`, so a new set
    // holds neither.
    EXPECT_FALSE(set.limbSolvers);
    EXPECT_FALSE(set.allSolvers);
    EXPECT_TRUE(fresh->restoreBonesEachFrame);
}

TEST_F(BipedIkComponentTest, CarriesItsMenuLabelAndOpensItsOwnPages)
{
    MakeFigure();
    const managed::Class* klass = BipedIkComponent::StaticClass();
    const managed::CustomAttribute* menu = klass->FindAttribute(VeltoEngine::AddComponentMenu::StaticClass());
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->text, "Biped IK");

    s_BipedOpenedPages.clear();
    Seam<ApplicationPlatformServices>::ScopedOverride applicationPlatformServicesSeam;
    applicationPlatformServicesSeam->openURL = &RecordBipedOpenedPage;
    for (const char* command : {"OpenUserManual", "OpenScriptReference"})
    {
        const managed::Method* method = klass->FindMethod(command);
        ASSERT_NE(method, nullptr) << command;
        EXPECT_NE(method->FindAttribute(VeltoEngine::ContextMenu::StaticClass()), nullptr) << command;
        // The command is run by reflection, as a menu would run it. An error would arrive in this
        // reference and not as a C++ exception, so it has to be checked explicitly.
        managed::Ref<managed::Exception> exception;
        managed::Invoke(method, m_Component.Get(), nullptr, &exception);
        EXPECT_FALSE(exception) << command;
    }
    applicationPlatformServicesSeam->openURL = nullptr;
    const std::vector<std::string> pages = {Posing::KitTexts::kBipedIkManualUrl, Posing::KitTexts::kBipedIkReferenceUrl};
    EXPECT_EQ(s_BipedOpenedPages, pages);
}

TEST_F(BipedIkComponentTest, SetUpBindsEverySolverToTheFigureOnTheComponentsTransform)
{
    MakeFigure();
    // `Disable` sets the figure up before it stops the component from updating, so the solvers can
    // be inspected without running a frame.
    m_Component->Disable();
    EXPECT_FALSE(m_Component->get_enabled());
    // A finished set-up hands each solver the component's own transform as its root owner, not the
    // root bone in the set. The test with one spine bone relies on this difference.
    const Ref<VeltoEngine::Transform> own = TransformShell(*m_Owner);
    struct LimbBones
    {
        int goal;
        VeltoEngine::Transform* first;
        VeltoEngine::Transform* second;
        VeltoEngine::Transform* third;
    };
    const LimbBones limbs[] = {
        {0, m_Set->leftUpperLeg.Get(), m_Set->leftLowerLeg.Get(), m_Set->leftFoot.Get()},
        {1, m_Set->rightUpperLeg.Get(), m_Set->rightLowerLeg.Get(), m_Set->rightFoot.Get()},
        {2, m_Set->leftUpperArm.Get(), m_Set->leftLowerArm.Get(), m_Set->leftHand.Get()},
        {3, m_Set->rightUpperArm.Get(), m_Set->rightLowerArm.Get(), m_Set->rightHand.Get()},
    };
    for (const LimbBones& limb : limbs)
    {
        Ref<LimbSolver> solver = Limb(limb.goal);
        EXPECT_EQ(solver->goal, limb.goal);
        EXPECT_EQ(solver->bone1->transform.Get(), limb.first) << limb.goal;
        EXPECT_EQ(solver->bone2->transform.Get(), limb.second) << limb.goal;
        EXPECT_EQ(solver->bone3->transform.Get(), limb.third) << limb.goal;
        EXPECT_TRUE(solver->get_IsInitialized()) << limb.goal;
        EXPECT_EQ(solver->get_RootOwner().Get(), own.Get()) << limb.goal;
        // A limb whose target nobody has set yet therefore reaches for the place where it already
        // is, so solving straight after set-up does not pull the end bone away.
        EXPECT_TRUE(BipedSameBits(solver->targetPosition, limb.third->get_position())) << "each end starts on its goal";
    }
    Posing::BipedIkSolverSet& set = *m_Solvers;
    ASSERT_EQ(set.spine->bones->GetLength(), 2);
    EXPECT_EQ((*set.spine->bones)[0]->transform.Get(), (*m_Set->spine)[0].Get());
    EXPECT_EQ((*set.spine->bones)[1]->transform.Get(), (*m_Set->spine)[1].Get());
    EXPECT_EQ(set.aim->bones->GetLength(), 2);
    EXPECT_EQ(set.lookAt->spine->GetLength(), 2);
    EXPECT_EQ(set.lookAt->head->transform.Get(), m_Set->head.Get());
    EXPECT_EQ(set.lookAt->eyes->GetLength(), 2);
    // The three solvers have different types, and a braced list in a range-for needs a single
    // element type, so each pointer is cast to the common base.
    for (Posing::IkSolverBase* solver :
         {static_cast<Posing::IkSolverBase*>(set.spine.Get()), static_cast<Posing::IkSolverBase*>(set.lookAt.Get()),
          static_cast<Posing::IkSolverBase*>(set.aim.Get())})
    {
        EXPECT_TRUE(solver->get_IsInitialized());
        EXPECT_EQ(solver->get_RootOwner().Get(), own.Get());
    }
}

TEST_F(BipedIkComponentTest, ABoneSetWithASetUpErrorRefusesBeforeBindingAnything)
{
    MakeFigure();
    // The bone is removed before any set-up has run, so the refusal is tested on solvers that have
    // never been bound.
    m_Set->leftHand = nullptr;
    const ChainPoseRecord before = FigurePose();
    {
        LogCapture capture;
        m_Component->Disable();
        // This has to be an ASSERT, because the next line reads the first record and there would
        // be none if no warning had been logged.
        ASSERT_EQ(BipedWarnings(capture), 1u);
        EXPECT_EQ(capture.records[0].message, Posing::KitTexts::kBipedIncomplete);
    }
    // The legs and the right arm are complete, yet they too must be unbound. The bone set is
    // checked as a whole before the first solver is touched, so a figure is never left half bound.
    for (int goal = 0; goal < 4; ++goal)
    {
        EXPECT_FALSE(Limb(goal)->get_IsInitialized()) << goal;
        EXPECT_FALSE(Limb(goal)->bone1->transform) << goal;
        EXPECT_FALSE(Limb(goal)->get_RootOwner()) << goal;
    }
    EXPECT_EQ(m_Solvers->spine->bones->GetLength(), 0);
    EXPECT_EQ(m_Solvers->aim->bones->GetLength(), 0);
    EXPECT_EQ(m_Solvers->lookAt->spine->GetLength(), 0);
    EXPECT_FALSE(m_Solvers->lookAt->get_IsInitialized());
    EXPECT_FALSE(m_Solvers->pelvis->bone);

    // Nothing bound, so nothing moves: not by a solve, and not by a restore,
    // whose records hold no default pose.
    LogCapture capture;
    // A restore that wrote its empty records into the bones would fold the figure together, and
    // the solve after it would work on that. Solving on both sides of the restore catches a change
    // from either step.
    m_Component->UpdateSolver();
    m_Component->FixTransforms();
    m_Component->UpdateSolver();
    const ChainPoseRecord after = FigurePose();
    EXPECT_TRUE(after.Finite());
    EXPECT_TRUE(after.SameBitsAs(before));
    // The warning from the set-up went into the earlier capture, which has ended. A count of 0
    // here means the refused figure does not warn again each time it is solved.
    EXPECT_EQ(BipedWarnings(capture), 0u) << "one warning in a run";
}

TEST_F(BipedIkComponentTest, TheSetUpWarningShowsOnlyInPlay)
{
    MakeFigure();
    m_Set->leftHand = nullptr;
    SetIsWorldPlaying(false);
    LogCapture capture;
    // Only the message depends on play. The set-up still refuses the incomplete bone set, as the
    // uninitialized limb below shows.
    m_Component->InitializeNow();
    SetIsWorldPlaying(true);
    EXPECT_TRUE(capture.records.empty());
    EXPECT_FALSE(Limb(0)->get_IsInitialized());
}

TEST_F(BipedIkComponentTest, WithOneSpineBoneTheReachingSolverKeepsItsBindingAndIsNeverUpdated)
{
    MakeFigure();
    // The first bone is held in its own reference, since the next line replaces the array it is
    // read from.
    Ref<VeltoEngine::Transform> spineBone = (*m_Set->spine)[0];
    m_Set->spine = managed::NewArray<Ref<VeltoEngine::Transform>>(1);
    (*m_Set->spine)[0] = spineBone;
    m_Component->Disable();

    Posing::BipedIkSolverSet& set = *m_Solvers;
    ASSERT_EQ(set.spine->bones->GetLength(), 1);
    EXPECT_EQ((*set.spine->bones)[0]->transform.Get(), spineBone.Get());
    EXPECT_FALSE(set.spine->get_IsInitialized()) << "a reaching chain needs two bones";
    // After a complete set-up the root owner is the component's transform. Finding the set's root
    // here shows that the chain was bound but that the component's later set-up step passed it
    // over.
    EXPECT_EQ(set.spine->get_RootOwner().Get(), m_Set->root.Get()) << "only the binding, not a second set-up";
    ASSERT_EQ(set.lookAt->spine->GetLength(), 1);
    EXPECT_EQ((*set.lookAt->spine)[0]->transform.Get(), spineBone.Get());
    EXPECT_TRUE(set.lookAt->get_IsInitialized());
    ASSERT_EQ(set.aim->bones->GetLength(), 1);
    EXPECT_EQ((*set.aim->bones)[0]->transform.Get(), spineBone.Get());
    EXPECT_TRUE(set.aim->get_IsInitialized()) << "a single bone may aim";

    static int spineUpdates;
    spineUpdates = 0;
    // A counter in the before-update callback shows directly whether the solver was run. The pose
    // alone could not tell, since a solver that runs without moving anything looks the same as one
    // that is skipped.
    set.spine->beforeUpdate = SolverUpdateHandler::Create([] { ++spineUpdates; });
    m_Component->UpdateSolver();
    m_Component->UpdateSolver();
    EXPECT_EQ(spineUpdates, 0);
    EXPECT_TRUE(FigurePose().Finite());
}

TEST_F(BipedIkComponentTest, ASetWithoutASpineArrayBindsAnEmptySpine)
{
    MakeFigure();
    // A null array is a different case from an array of length 0: its length cannot be asked for,
    // so the binding has to handle it separately and end up with an empty chain in all three torso
    // solvers.
    m_Set->spine = nullptr;
    m_Component->Disable();
    EXPECT_TRUE(Limb(2)->get_IsInitialized());
    EXPECT_EQ(m_Solvers->spine->bones->GetLength(), 0);
    EXPECT_FALSE(m_Solvers->spine->get_IsInitialized());
    EXPECT_EQ(m_Solvers->lookAt->spine->GetLength(), 0);
    EXPECT_TRUE(m_Solvers->lookAt->get_IsInitialized()) << "the head and eyes still look";
    // Looking can work with the head and eyes alone, but aiming needs at least one bone, so this
    // solver stays without set-up while the look-at gets one.
    EXPECT_FALSE(m_Solvers->aim->get_IsInitialized());
    m_Component->UpdateSolver();
    EXPECT_TRUE(FigurePose().Finite());
}

TEST_F(BipedIkComponentTest, ThePelvisRecordCapturesThePelvisAndKeepsItsOffsetsAndWeights)
{
    MakeFigure();
    // The pelvis is moved and turned first, so the captured target can only match if set-up reads
    // the live pose and not the one the figure was built with.
    m_Set->pelvis->set_position(Vector3(0.05f, 0.9f, -0.1f));
    m_Set->pelvis->set_rotation(Quaternion::Euler(5.0f, 20.0f, -10.0f));
    Posing::PoseOffsetBone& pelvis = *m_Solvers->pelvis;
    pelvis.positionOffset = Vector3(0.1f, 0.2f, 0.3f);
    pelvis.positionWeight = 0.25f;
    pelvis.rotationOffset = Vector3(1.0f, 2.0f, 3.0f);
    pelvis.rotationWeight = 0.75f;
    // This value must be overwritten by the capture, unlike the offsets and weights above, which
    // belong to the user and have to survive set-up.
    pelvis.targetPosition = Vector3(9.0f, 9.0f, 9.0f);
    m_Component->InitializeNow();

    EXPECT_EQ(pelvis.bone.Get(), m_Set->pelvis.Get());
    EXPECT_TRUE(BipedSameBits(pelvis.targetPosition, m_Set->pelvis->get_position()));
    // The record keeps its rotation target as Euler angles in degrees, not as a quaternion, so it
    // is compared with the bone's Euler angles.
    EXPECT_TRUE(BipedSameBits(pelvis.targetRotation, m_Set->pelvis->get_eulerAngles()));
    EXPECT_TRUE(BipedSameBits(pelvis.positionOffset, Vector3(0.1f, 0.2f, 0.3f)));
    EXPECT_EQ(pelvis.positionWeight, 0.25f);
    EXPECT_TRUE(BipedSameBits(pelvis.rotationOffset, Vector3(1.0f, 2.0f, 3.0f)));
    EXPECT_EQ(pelvis.rotationWeight, 0.75f);
}

// The order of one UpdateSolver, told by the solvers' beforeUpdate callbacks:
// each writes its name, whether the pelvis record had already moved the
// pelvis, and whether all four limbs had already kept their bend state and
// their end rotation from the pose as it was given.
TEST_F(BipedIkComponentTest, OneUpdateRunsCapturesPelvisSpineAimLookAtThenTheLimbsInGoalOrder)
{
    MakeDrivenFigure();
    Posing::BipedIkSolverSet& set = *m_Solvers;
    // The turn about y marks the moment at which the pelvis record acts. Ten degrees give a
    // quaternion y of sin(5 degrees), about 0.087, and the recorder tests for a y other than 0.
    set.pelvis->rotationOffset = Vector3(0.0f, 10.0f, 0.0f);
    const Vector3 pelvisBefore = Position(m_Set->pelvis);
    for (int goal = 0; goal < 4; ++goal)
    {
        // The end rotations are read before the update, and the flags are cleared so that only
        // this update can set them again. Flags left over from the set-up would make the check
        // pass on its own.
        s_BipedEndsBefore[goal] = Limb(goal)->bone3->transform->get_rotation();
        Limb(goal)->bendNormalKept = false;
        Limb(goal)->endRotationKept = false;
    }
    auto recorder = [this](const char* name)
    {
        return SolverUpdateHandler::Create(
            [this, name]
            {
                std::string entry = name;
                entry += m_Set->pelvis->get_rotation().y != 0.0f ? " after pelvis" : " before pelvis";
                bool kept = true;
                // The pelvis turn carries all four limbs along with it. A limb that kept its end
                // rotation after the turn would hold a different value from the one recorded
                // before the update, so equality also proves the order of the two steps.
                for (int goal = 0; goal < 4; ++goal)
                    kept = kept && Limb(goal)->endRotationKept && BipedSameBits(Limb(goal)->keptEndRotation, s_BipedEndsBefore[goal]);
                entry += kept ? ", limbs kept" : ", limbs not kept";
                // Each limb's solve uses up its kept bend state, so it is
                // asked before the first solver only.
                if (s_BipedSteps.empty())
                    for (int goal = 0; goal < 4; ++goal)
                        entry += Limb(goal)->bendNormalKept ? " +bend" : " -bend";
                s_BipedSteps.push_back(entry);
            });
    };
    // The list outlives a single test, and the recorder treats an empty list as a sign that it is
    // writing the first step. Old entries would suppress the bend check as well as spoil the
    // comparison.
    s_BipedSteps.clear();
    set.spine->beforeUpdate = recorder("spine");
    set.aim->beforeUpdate = recorder("aim");
    set.lookAt->beforeUpdate = recorder("lookAt");
    set.leftFoot->beforeUpdate = recorder("leftFoot");
    set.rightFoot->beforeUpdate = recorder("rightFoot");
    set.leftHand->beforeUpdate = recorder("leftHand");
    set.rightHand->beforeUpdate = recorder("rightHand");
    m_Component->UpdateSolver();

    const std::vector<std::string> expected = {
        "spine after pelvis, limbs kept +bend +bend +bend +bend",
        "aim after pelvis, limbs kept",
        "lookAt after pelvis, limbs kept",
        "leftFoot after pelvis, limbs kept",
        "rightFoot after pelvis, limbs kept",
        "leftHand after pelvis, limbs kept",
        "rightHand after pelvis, limbs kept",
    };
    // One comparison covers which solvers ran, how often and in which order. The aim comes before
    // the look-at here, although the array of all solvers lists them the other way round.
    EXPECT_EQ(s_BipedSteps, expected);
    EXPECT_TRUE(BipedSameBits(Position(m_Set->pelvis), pelvisBefore)) << "turned, not moved";
}

TEST_F(BipedIkComponentTest, FixTransformsRestoresTheLookAtAndLimbBonesOnly)
{
    MakeDrivenFigure();
    // Local rotations are recorded in the order of `FigureBones`, and the loop at the end uses the
    // same index for the bone and its rest value.
    std::vector<Quaternion> rest;
    for (const Ref<VeltoEngine::Transform>& bone : FigureBones())
        rest.push_back(bone->get_localRotation());
    const Quaternion turned = Quaternion::Euler(3.0f, 4.0f, 5.0f);
    // Every bone gets the same turn, including those that no solver restores. Both outcomes can
    // then be told apart exactly: a bone holds either its rest value or this turn.
    for (const Ref<VeltoEngine::Transform>& bone : FigureBones())
        bone->set_localRotation(turned);
    m_Component->FixTransforms();

    std::vector<VeltoEngine::Transform*> restored = {m_Set->head.Get()};
    for (VeltoEngine::Transform* bone :
         {m_Set->leftUpperLeg.Get(), m_Set->leftLowerLeg.Get(), m_Set->leftFoot.Get(), m_Set->rightUpperLeg.Get(),
          m_Set->rightLowerLeg.Get(), m_Set->rightFoot.Get(), m_Set->leftUpperArm.Get(), m_Set->leftLowerArm.Get(), m_Set->leftHand.Get(),
          m_Set->rightUpperArm.Get(), m_Set->rightLowerArm.Get(), m_Set->rightHand.Get()})
        restored.push_back(bone);
    for (const Ref<VeltoEngine::Transform>& bone : *m_Set->spine)
        restored.push_back(bone.Get());
    for (const Ref<VeltoEngine::Transform>& bone : *m_Set->eyes)
        restored.push_back(bone.Get());
    for (size_t i = 0; i < FigureBones().size(); ++i)
    {
        VeltoEngine::Transform* bone = FigureBones()[i].Get();
        const bool expectRestored = std::find(restored.begin(), restored.end(), bone) != restored.end();
        const Quaternion now = bone->get_localRotation();
        const std::string name = managed::String::ToUTF8(bone->get_name().Get()).c_str();
        if (expectRestored)
            EXPECT_TRUE(BipedSameBits(now, rest[i])) << name << " restored";
        else
            EXPECT_TRUE(BipedSameBits(now, turned)) << name << " left as it was (root, pelvis, shoulders, neck)";
    }
}

TEST_F(BipedIkComponentTest, GetLimbSolverAnswersEachGoalAndNullOutsideThem)
{
    MakeFigure();
    EXPECT_EQ(m_Component->GetLimbSolver(0).Get(), m_Solvers->leftFoot.Get());
    EXPECT_EQ(m_Component->GetLimbSolver(1).Get(), m_Solvers->rightFoot.Get());
    EXPECT_EQ(m_Component->GetLimbSolver(2).Get(), m_Solvers->leftHand.Get());
    EXPECT_EQ(m_Component->GetLimbSolver(3).Get(), m_Solvers->rightHand.Get());
    for (int32_t goal : {-1, 4, 100})
    {
        // The lookup itself answers null without raising anything. The accessors below use that
        // answer without testing it, so each of them raises a null reference error for the same
        // goal.
        EXPECT_FALSE(m_Component->GetLimbSolver(goal)) << goal;
        // The calls are kept as a list so that each is run and judged on its own. The index in the
        // failure message tells which accessor did not raise.
        const std::vector<std::function<void()>> calls = {
            [&] { m_Component->GetLimbPositionWeight(goal); }, [&] { m_Component->SetLimbPositionWeight(goal, 0.5f); },
            [&] { m_Component->GetLimbRotationWeight(goal); }, [&] { m_Component->SetLimbWeightClamped(goal, 0.5f); },
            [&] { m_Component->GetLimbTargetPosition(goal); }, [&] { m_Component->SetLimbTargetPosition(goal, 1.0f, 2.0f, 3.0f); },
            [&] { m_Component->GetLimbTargetRotation(goal); }, [&] { m_Component->SetLimbTargetRotation(goal, 0.0f, 0.0f, 0.0f, 1.0f); },
        };
        for (size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ(RaisedClass(calls[i]), "System.NullReferenceException") << "goal " << goal << ", operation " << i;
    }
}

TEST_F(BipedIkComponentTest, EveryWeightSetterClampsToTheUnitRangeWithNaNAsZero)
{
    MakeFigure();
    struct Clamp
    {
        float given;
        float stored;
    };
    // NaN needs a case of its own because it compares false with both bounds, so a clamp made of
    // two plain comparisons would let it through. It must end as 0, while infinity ends at 1 like
    // any other value that is too large.
    const Clamp clamps[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {kBipedNaN, 0.0f}, {0.25f, 0.25f}, {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const Clamp& c : clamps)
    {
        for (int32_t goal = 0; goal < 4; ++goal)
        {
            m_Component->SetLimbPositionWeight(goal, c.given);
            EXPECT_EQ(m_Component->GetLimbPositionWeight(goal), c.stored) << c.given;
            EXPECT_EQ(Limb(goal)->targetWeight, c.stored);
            // Despite its general name, this setter writes the rotation weight, as the getter on
            // the next line shows. The position weight has its own setter above.
            m_Component->SetLimbWeightClamped(goal, c.given);
            EXPECT_EQ(m_Component->GetLimbRotationWeight(goal), c.stored) << c.given;
        }
        m_Component->SetSpineWeight(c.given);
        EXPECT_EQ(m_Solvers->spine->targetWeight, c.stored) << c.given;
    }

    // Each of the look-at's seven values clamped on its own.
    const float given[7] = {1.5f, -1.0f, kBipedNaN, 0.3f, 2.0f, -0.5f, 0.9f};
    const float stored[7] = {1.0f, 0.0f, 0.0f, 0.3f, 1.0f, 0.0f, 0.9f};
    // The seven inputs are rotated by one place per pass, so each parameter meets each value once,
    // 49 pairs in all. With shift 1 the first parameter gets -1 and must store 0, and the last
    // gets 1.5 and must store 1. Two parameters stored in each other's place would show up as a
    // mismatch.
    for (int shift = 0; shift < 7; ++shift)
    {
        float v[7];
        float s[7];
        for (int i = 0; i < 7; ++i)
        {
            v[i] = given[(i + shift) % 7];
            s[i] = stored[(i + shift) % 7];
        }
        m_Component->SetLookAtParameters(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
        const Posing::LookAtSolver& lookAt = *m_Solvers->lookAt;
        // The fields are listed in the order of the setter's parameters, so the same index can be
        // used for the input, the expected value and the stored one.
        const float read[7] = {lookAt.targetWeight, lookAt.bodyWeight,      lookAt.headWeight,     lookAt.eyesWeight,
                               lookAt.clampWeight,  lookAt.clampWeightHead, lookAt.clampWeightEyes};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(read[i], s[i]) << "value " << i << ", shift " << shift;
    }
}

TEST_F(BipedIkComponentTest, TargetsAreSetAndReadThroughTheGoalsSolvers)
{
    MakeFigure();
    for (int32_t goal = 0; goal < 4; ++goal)
    {
        // The x value differs from goal to goal, so a write that reached another goal's solver
        // would not go unnoticed.
        m_Component->SetLimbTargetPosition(goal, 1.0f + goal, 2.0f, 3.0f);
        EXPECT_TRUE(BipedSameBits(m_Component->GetLimbTargetPosition(goal), Vector3(1.0f + goal, 2.0f, 3.0f)));
        EXPECT_TRUE(BipedSameBits(Limb(goal)->targetPosition, Vector3(1.0f + goal, 2.0f, 3.0f)));
        // The four components give a length of 1, and w is negative on purpose. The value must
        // come back with that sign, although the negated quaternion would describe the same
        // rotation.
        m_Component->SetLimbTargetRotation(goal, 0.5f, 0.5f, 0.5f, -0.5f);
        EXPECT_TRUE(BipedSameBits(m_Component->GetLimbTargetRotation(goal), Quaternion(0.5f, 0.5f, 0.5f, -0.5f)));
        EXPECT_TRUE(BipedSameBits(Limb(goal)->get_RotationTarget(), Quaternion(0.5f, 0.5f, 0.5f, -0.5f)));
    }
    m_Component->SetLookAtPosition(4.0f, 5.0f, 6.0f);
    EXPECT_TRUE(BipedSameBits(m_Solvers->lookAt->targetPosition, Vector3(4.0f, 5.0f, 6.0f)));
    m_Component->SetSpineTargetPosition(7.0f, 8.0f, 9.0f);
    EXPECT_TRUE(BipedSameBits(m_Solvers->spine->targetPosition, Vector3(7.0f, 8.0f, 9.0f)));
}

TEST_F(BipedIkComponentTest, TheSolverArraysAreCachedInGoalAndFieldOrder)
{
    MakeFigure();
    Posing::BipedIkSolverSet& set = *m_Solvers;
    Ref<Posing::LimbSolverArray> limbs = set.GetLimbSolvers();
    // Asking twice has to give the same array object and not just an equal one, which shows that
    // the first call stored it.
    EXPECT_EQ(set.GetLimbSolvers().Get(), limbs.Get());
    ASSERT_EQ(limbs->GetLength(), 4);
    for (int32_t goal = 0; goal < 4; ++goal)
        EXPECT_EQ((*limbs)[goal].Get(), Limb(goal).Get()) << goal;

    Ref<Posing::SolverArray> all = set.GetAllSolvers();
    EXPECT_EQ(set.GetAllSolvers().Get(), all.Get());
    // Limbs come first in goal order, then spine, look-at and aim. This is the order of the fields
    // and not the order in which an update runs the solvers, so it must not be used to tell which
    // solver acts first.
    const Posing::IkSolverBase* order[] = {set.leftFoot.Get(), set.rightFoot.Get(), set.leftHand.Get(), set.rightHand.Get(),
                                           set.spine.Get(),    set.lookAt.Get(),    set.aim.Get()};
    ASSERT_EQ(all->GetLength(), 7);
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ((*all)[i].Get(), order[i]) << i;

    // Built again only when missing or of the wrong length.
    set.allSolvers = managed::NewArray<Ref<Posing::IkSolverBase>>(2);
    set.limbSolvers = nullptr;
    EXPECT_EQ(set.GetAllSolvers()->GetLength(), 7);
    EXPECT_EQ(set.GetLimbSolvers()->GetLength(), 4);
    // The new array holds four null entries. It is still accepted because only its length is
    // compared, so code that swaps a limb solver has to clear the stored array to get a new one.
    Ref<Posing::LimbSolverArray> kept = managed::NewArray<Ref<LimbSolver>>(4);
    set.limbSolvers = kept;
    EXPECT_EQ(set.GetLimbSolvers().Get(), kept.Get()) << "the right length is not looked into";
}

TEST_F(BipedIkComponentTest, SetToDefaultsLeavesEveryValueOfTheDefaultsTable)
{
    MakeFigure();
    Posing::BipedIkSolverSet& set = *m_Solvers;
    for (int32_t goal = 0; goal < 4; ++goal)
    {
        // Each value is first moved away from its default, since a reset that skipped a field
        // could not be noticed otherwise.
        Limb(goal)->targetWeight = 0.6f;
        Limb(goal)->set_RotationTargetWeight(0.7f);
        Limb(goal)->bendRule = Posing::LimbBendRule::FollowParent;
        Limb(goal)->bendRuleWeight = 0.2f;
        Limb(goal)->keepEndRotationWeight = 0.9f;
    }
    set.spine->targetWeight = 0.5f;
    set.spine->tolerance = 0.1f;
    set.spine->maxIterations = 9;
    set.spine->applyRotationLimits = true;
    set.aim->targetWeight = 0.5f;
    set.aim->tolerance = 0.1f;
    set.aim->maxIterations = 9;
    set.lookAt->SetLookAtWeights(0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f);
    m_Component->SetToDefaults();

    for (int32_t goal = 0; goal < 4; ++goal)
    {
        EXPECT_EQ(Limb(goal)->targetWeight, 0.0f) << goal;
        EXPECT_EQ(Limb(goal)->get_RotationTargetWeight(), 0.0f) << goal;
        EXPECT_EQ(Limb(goal)->bendRule, Posing::LimbBendRule::KeepAnimated) << goal;
        EXPECT_EQ(Limb(goal)->bendRuleWeight, 1.0f) << goal;
    }
    EXPECT_EQ(set.leftHand->keepEndRotationWeight, 0.0f);
    EXPECT_EQ(set.rightHand->keepEndRotationWeight, 0.0f);
    // The feet get no value for this weight from the reset, so the 0.9 set above stays, while both
    // hands go to 0.
    EXPECT_EQ(set.leftFoot->keepEndRotationWeight, 0.9f) << "the feet's is not in the table";
    EXPECT_EQ(set.rightFoot->keepEndRotationWeight, 0.9f);
    EXPECT_EQ(set.spine->targetWeight, 0.0f);
    EXPECT_EQ(set.spine->tolerance, 0.0f);
    // The reset does not return to the solver's construction value: a new spine solver has 4
    // iterations, but the defaults table gives it 2.
    EXPECT_EQ(set.spine->maxIterations, 2);
    EXPECT_FALSE(set.spine->applyRotationLimits);
    EXPECT_EQ(set.aim->targetWeight, 0.0f);
    EXPECT_EQ(set.aim->tolerance, 0.0f);
    EXPECT_EQ(set.aim->maxIterations, 2);
    const Posing::LookAtSolver& lookAt = *set.lookAt;
    EXPECT_EQ(lookAt.targetWeight, 0.0f);
    EXPECT_EQ(lookAt.bodyWeight, 0.5f);
    EXPECT_EQ(lookAt.headWeight, 1.0f);
    EXPECT_EQ(lookAt.eyesWeight, 1.0f);
    EXPECT_EQ(lookAt.clampWeight, 0.5f);
    // Here too the table differs from a new look-at solver, which starts with a head clamp of 0.5.
    EXPECT_EQ(lookAt.clampWeightHead, 0.7f);
    EXPECT_EQ(lookAt.clampWeightEyes, 0.5f);
}

TEST_F(BipedIkComponentTest, LogWarningShowsOnlyInPlayWithTheComponentsTransform)
{
    MakeFigure();
    Ref<managed::String> text = managed::String::Create("figure warning");
    {
        SetIsWorldPlaying(false);
        LogCapture capture;
        m_Component->LogWarning(text.Get());
        SetIsWorldPlaying(true);
        EXPECT_TRUE(capture.records.empty());
        // A warning held back outside play must not count as shown, or the first real one in play
        // would be suppressed as a repeat.
        EXPECT_FALSE(Posing::IkLog::get_warningShown());
    }
    LogCapture capture;
    m_Component->LogWarning(text.Get());
    ASSERT_EQ(capture.records.size(), 1u);
    EXPECT_EQ(capture.records[0].message, "figure warning");
    EXPECT_EQ(capture.records[0].type, kLogTypeWarning);
    // The context of the message is the component's transform, not the component or its game
    // object, so the ID has to be compared with that of the transform.
    EXPECT_EQ(capture.records[0].instanceID, TransformShell(*m_Owner)->GetInstanceID());
}

// The app's road: Disable sets the figure up and stops the schedule, and
// every UpdateSolver re-solves at once.
TEST_F(BipedIkComponentTest, DisabledNothingSolvesByItselfWhileEachUpdateSolverSolvesAtOnce)
{
    MakeFigure();
    m_Component->Disable();
    m_Solvers->aim->targetWeight = 0.0f;
    EXPECT_TRUE(Limb(2)->get_IsInitialized()) << "set up by Disable";
    // The goal is set relative to the current hand, about 0.27 away, which the arm can reach. An
    // unreachable goal would leave a gap and fail the distance check even though the solver had
    // worked.
    const Vector3 goal = Position(m_Set->leftHand) + Vector3(0.1f, -0.15f, 0.2f);
    m_Component->SetLimbTargetPosition(2, goal.x, goal.y, goal.z);
    // A turn a restore would undo (the hand carries no limit of its own
    // that could act in the frames).
    m_Set->leftHand->set_localRotation(Quaternion::Euler(0.0f, 20.0f, 0.0f));
    const ChainPoseRecord before = FigurePose();
    Frames(3);
    // The weight and the goal are already in place, so an update running in any of these three
    // frames would move the arm. A restore on its own would take back the turn of the hand.
    EXPECT_TRUE(FigurePose().SameBitsAs(before)) << "neither restored nor solved by the frames";

    m_Component->UpdateSolver();
    EXPECT_LT(Vector3::Distance(Position(m_Set->leftHand), goal), 1e-3f);
    const Vector3 second = goal + Vector3(-0.05f, 0.1f, 0.0f);
    m_Component->SetLimbTargetPosition(2, second.x, second.y, second.z);
    // No frame lies between the two solves. The second goal must be reached from the solved pose
    // of the first, which shows that an update does not wait for a frame or run only once per
    // frame.
    m_Component->UpdateSolver();
    EXPECT_LT(Vector3::Distance(Position(m_Set->leftHand), second), 1e-3f);
}

TEST_F(BipedIkComponentTest, LeftEnabledItRestoresTheLookAtAndLimbBonesThenSolvesInEveryLateUpdate)
{
    MakeFigure();
    // The first frame runs the component's start, which sets it up. The rest rotations are read
    // after that, and with the component left enabled, later frames restore and solve without
    // being asked.
    Frame();
    ASSERT_TRUE(Limb(2)->get_IsInitialized()) << "set up at Start";
    m_Solvers->aim->targetWeight = 0.0f;
    const Quaternion forearmRest = m_Set->leftLowerArm->get_localRotation();
    const Quaternion footRest = m_Set->rightFoot->get_localRotation();
    // The neck is found as the parent of the head, as none of the solvers holds it.
    Ref<VeltoEngine::Transform> neck = m_Set->head->get_parent();

    // A limb that does not pull is only restored; the neck belongs to no
    // solver and keeps what it is given.
    m_Component->SetLimbPositionWeight(1, 0.0f);
    m_Set->rightFoot->set_localRotation(Quaternion::Euler(0.0f, 0.0f, 20.0f));
    const Quaternion neckTurn = Quaternion::Euler(0.0f, 10.0f, 0.0f);
    neck->set_localRotation(neckTurn);
    const Vector3 goal = Position(m_Set->leftHand) + Vector3(0.1f, -0.15f, 0.2f);
    m_Component->SetLimbTargetPosition(2, goal.x, goal.y, goal.z);
    // A wrong forearm rotation is planted just before the frame. The restore has to remove it
    // before the arm solves, or the solve would start from a pose that depends on what was left
    // there.
    m_Set->leftLowerArm->set_localRotation(Quaternion::Euler(0.0f, 40.0f, 0.0f));
    Frame();
    // The 20 degree turn is gone and the bits match the rest value, so the foot was restored and
    // then not touched by its solver at weight 0.
    EXPECT_TRUE(BipedSameBits(m_Set->rightFoot->get_localRotation(), footRest));
    EXPECT_LT(Quaternion::Angle(neck->get_localRotation(), neckTurn), 1e-3f);
    EXPECT_LT(Vector3::Distance(Position(m_Set->leftHand), goal), 1e-3f);

    // Each frame starts again from the rest pose of the limbs: the same goal
    // gives the same forearm, whatever was left in it.
    const Quaternion solvedForearm = m_Set->leftLowerArm->get_localRotation();
    // A forearm that was only restored would equal its rest rotation. More than a degree of
    // difference shows that the solve ran after the restore.
    EXPECT_GT(Quaternion::Angle(solvedForearm, forearmRest), 1.0f);
    // This time the leftover is 90 degrees where it was 40 before. The same result within 0.01
    // degrees means that nothing of the previous pose enters the solve, so errors cannot build up
    // from frame to frame.
    m_Set->leftLowerArm->set_localRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    Frame();
    EXPECT_LT(Quaternion::Angle(m_Set->leftLowerArm->get_localRotation(), solvedForearm), 0.01f);
}
// With the goals following the pose, a pose put back onto the bones stays
// as it was given when the only thing written besides is the pelvis
// record's turn at weight 0 (a frame put back writes the turn it was stored
// with): that target pulls nothing, so no limb reaches again, whichever way
// the elbow was bent. A turn the record does pull still makes every limb
// pin its end where the pose holds it.
TEST_F(BipedIkComponentTest, AWeightlessPelvisTurnWrittenOverAPutBackPoseLeavesTheLimbsAlone)
{
    MakeDrivenFigure();
    m_Component->goalsFollowPose = true;
    m_Solvers->pelvis->positionWeight = 1.0f;
    // As in the posing scenes: nothing aims or looks.
    m_Solvers->lookAt->set_TargetWeight(0.0f);
    // One solve runs before any pose is put back, so that the loop starts from a figure whose
    // goals have already been brought into line with its pose.
    m_Component->UpdateSolver();
    struct Bend
    {
        const char* name;
        Vector3 upperArm;
        Vector3 forearm;
    };
    // Each case bends both arms about one axis, since a limb that solved again could return the
    // same pose for one bend direction and a different one for another.
    const Bend bends[] = {
        {"about x", Vector3(-70.0f, 0.0f, 0.0f), Vector3(-40.0f, 0.0f, 0.0f)},
        {"about y", Vector3(0.0f, 30.0f, 0.0f), Vector3(0.0f, 50.0f, 0.0f)},
        {"about z", Vector3(0.0f, 0.0f, -30.0f), Vector3(0.0f, 0.0f, 45.0f)},
    };
    float turn = 0.0f;
    for (const Bend& bend : bends)
    {
        for (const Ref<VeltoEngine::Transform>& upper : {m_Set->leftUpperArm, m_Set->rightUpperArm})
            upper->set_localRotation(Quaternion::Euler(bend.upperArm.x, bend.upperArm.y, bend.upperArm.z));
        for (const Ref<VeltoEngine::Transform>& forearm : {m_Set->leftLowerArm, m_Set->rightLowerArm})
            forearm->set_localRotation(Quaternion::Euler(bend.forearm.x, bend.forearm.y, bend.forearm.z));
        const Quaternion leftForearm = m_Set->leftLowerArm->get_localRotation();
        const Quaternion rightUpperArm = m_Set->rightUpperArm->get_localRotation();
        const ChainPoseRecord before = FigurePose();
        // The target grows to 30, 60 and then 90 degrees, so every pass writes a value that
        // differs from the last. Writing the same turn again would not test whether a changed
        // target at weight 0 sets the limbs off.
        turn += 30.0f;
        m_Solvers->pelvis->targetRotation = Vector3(0.0f, turn, 0.0f);
        m_Component->UpdateSolver();
        EXPECT_LT(Quaternion::Angle(m_Set->leftLowerArm->get_localRotation(), leftForearm), 0.01f) << bend.name;
        EXPECT_LT(Quaternion::Angle(m_Set->rightUpperArm->get_localRotation(), rightUpperArm), 0.01f) << bend.name;
        EXPECT_TRUE(FigurePose().SameBitsAs(before)) << bend.name << ": the pose put back is kept bit for bit";
    }

    // Pulled, the record turns the pelvis and the hands stay where they were.
    const Vector3 leftHand = Position(m_Set->leftHand);
    const Quaternion pelvis = m_Set->pelvis->get_rotation();
    m_Solvers->pelvis->rotationWeight = 1.0f;
    // The target is the present rotation plus 10 degrees about y, so at full weight the pelvis
    // turns by a known small amount. The check below asks for more than 5, which is clearly a turn
    // and not rounding.
    m_Solvers->pelvis->targetRotation = pelvis.get_eulerAngles() + Vector3(0.0f, 10.0f, 0.0f);
    m_Component->UpdateSolver();
    EXPECT_GT(Quaternion::Angle(m_Set->pelvis->get_rotation(), pelvis), 5.0f);
    // The arms hang from the turned pelvis, so the hand would swing with it if nothing else
    // happened. That it stays within 0.01 shows that the limbs were solved again toward the place
    // the hand had before the turn.
    EXPECT_LT(Vector3::Distance(Position(m_Set->leftHand), leftHand), 1e-2f);
}
} // namespace
} // namespace posingtest
