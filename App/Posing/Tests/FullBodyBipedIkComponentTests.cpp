/*
 * Exercises the full-body IK component from its defaults through reference set-up to solving in
 * the frame loop. A figure is built with a known bone set, and the component is added without
 * references, so each test picks how they arrive: by detection, by SetReferences or not at all.
 * Once the references and a root node are known the solver is initialised, at once in play or at
 * start otherwise. From then on an enabled component restores the bones and solves each frame,
 * while a disabled one solves only when UpdateSolver is called. Failed set-ups are judged by the
 * warnings they log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Posing/Components/BipedBoneSet.h"
#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Tests/ComponentTestSupport.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Invoke.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Misc/Scripting/Application.bindings.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace posingtest
{
namespace
{
using managed::Ref;
using Posing::EffectorKind;
using Posing::FullBodyBipedIkComponent;
using Posing::FullBodySolver;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

// The openURL hook is a plain function pointer and can carry no state, so the recorder writes to
// this static list. It outlives a test and has to be cleared before use.
std::vector<std::string> s_FbikOpenedPages;

void RecordFbikOpenedPage(const char* url)
{
    s_FbikOpenedPages.push_back(url);
}

// Picks the warnings out of the captured log in order and copies their texts, so a test can
// compare both wording and count.
std::vector<std::string> FbikWarnings(const LogCapture& capture)
{
    std::vector<std::string> texts;
    for (const LoggedRecord& record : capture.records)
        if (record.type == kLogTypeWarning)
            texts.push_back(record.message.c_str());
    return texts;
}

// "Full Body Biped IK" on the object that carries the procedural figure (no
// rotation limits), as the app places it.
class FullBodyBipedIkComponentTest : public ComponentTest
{
protected:
    // The known bones stay in m_Set and are not given to the component, whose own references start
    // empty.
    void MakeFigure()
    {
        m_Owner = &MakeGameObject("Figure");
        Posing::BipedFigureOptions options;
        options.eyes = false;
        m_Set = Posing::BuildBipedFigure(TransformShell(*m_Owner).Get(), options);
        m_Component = AddKitComponent<FullBodyBipedIkComponent>(*m_Owner);
    }
    FullBodySolver& Solver() { return *m_Component->solver; }
    Posing::FullBodyEffector& Effector(EffectorKind kind) { return *Solver().GetEffector(kind); }
    // Sets only the effector's goal. No bone moves until a frame or UpdateSolver solves for it.
    void PullLeftHand(Vector3 target)
    {
        Effector(EffectorKind::LeftHand).position = target;
        Effector(EffectorKind::LeftHand).positionWeight = 1.0f;
    }
    static Vector3 At(const Ref<Transform>& bone) { return bone->get_position(); }

    GameObject* m_Owner = nullptr;
    Ref<Posing::BipedBoneSet> m_Set;
    Ref<FullBodyBipedIkComponent> m_Component;
};

TEST_F(FullBodyBipedIkComponentTest, ANewComponentHoldsAnEmptySetAndADefaultSolver)
{
    MakeFigure();
    ASSERT_TRUE(m_Component->references);
    EXPECT_TRUE(m_Component->references->IsEmpty());
    EXPECT_EQ(m_Component->GetSolver().Get(), m_Component->solver.Get());
    EXPECT_EQ(Solver().iterations, 4);
    EXPECT_EQ(Solver().targetWeight, 1.0f);
    EXPECT_EQ(Solver().torsoStiffness, 0.5f);
    EXPECT_EQ(Solver().verticalBodyPull, 0.5f);
    EXPECT_EQ(Solver().horizontalBodyPull, 0.0f);
    // The chains are made when the solver is set up, so a new component has none.
    EXPECT_EQ(Solver().chains->GetLength(), 0);
    EXPECT_FALSE(Solver().get_IsInitialized());
    EXPECT_TRUE(m_Component->restoreBonesEachFrame);
}

TEST_F(FullBodyBipedIkComponentTest, CarriesItsMenuLabelCommandsAndOwnPages)
{
    MakeFigure();
    const managed::Class* klass = FullBodyBipedIkComponent::StaticClass();
    const managed::CustomAttribute* menu = klass->FindAttribute(VeltoEngine::AddComponentMenu::StaticClass());
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->text, "Full Body Biped IK");
    struct Command
    {
        const char* method;
        const char* label;
    };
    for (const Command& command : {Command{"Reinitiate", "Reinitiate"}, Command{"AutoDetectReferences", "Auto-detect References"},
                                   Command{"OpenUserManual", "User Manual"}, Command{"OpenScriptReference", "Scrpt Reference"}})
    {
        const managed::Method* method = klass->FindMethod(command.method);
        ASSERT_NE(method, nullptr) << command.method;
        const managed::CustomAttribute* entry = method->FindAttribute(VeltoEngine::ContextMenu::StaticClass());
        ASSERT_NE(entry, nullptr) << command.method;
        EXPECT_STREQ(entry->text, command.label);
    }

    s_FbikOpenedPages.clear();
    Seam<ApplicationPlatformServices>::ScopedOverride applicationPlatformServicesSeam;
    applicationPlatformServicesSeam->openURL = &RecordFbikOpenedPage;
    for (const char* command : {"OpenUserManual", "OpenScriptReference"})
    {
        managed::Ref<managed::Exception> exception;
        // Calls the command by its name through the managed class, as a menu entry would, and
        // collects an exception instead of letting it escape.
        managed::Invoke(klass->FindMethod(command), m_Component.Get(), nullptr, &exception);
        EXPECT_FALSE(exception) << command;
    }
    applicationPlatformServicesSeam->openURL = nullptr;
    const std::vector<std::string> pages = {Posing::KitTexts::kFullBodyBipedIkManualUrl, Posing::KitTexts::kFullBodyBipedIkReferenceUrl};
    // One comparison covers the number of pages opened, their addresses and their order.
    EXPECT_EQ(s_FbikOpenedPages, pages);
}

TEST_F(FullBodyBipedIkComponentTest, AutoDetectFindsTheFiguresBonesAndSetsTheSolverUp)
{
    MakeFigure();
    m_Component->AutoDetectReferences();
    Posing::BipedBoneSet& found = *m_Component->references;
    EXPECT_NE(&found, m_Set.Get()) << "a new set";
    EXPECT_EQ(found.root.Get(), TransformShell(*m_Owner).Get());
    // Detection must arrive at the very transforms the builder made, so the pairs are compared by
    // identity and not by name or position.
    const Transform* pairs[][2] = {{found.pelvis.Get(), m_Set->pelvis.Get()},     {found.leftHand.Get(), m_Set->leftHand.Get()},
                                   {found.rightFoot.Get(), m_Set->rightFoot.Get()}, {found.head.Get(), m_Set->head.Get()},
                                   {found.leftUpperArm.Get(), m_Set->leftUpperArm.Get()}};
    for (const auto& pair : pairs)
        EXPECT_EQ(pair[0], pair[1]);
    EXPECT_FALSE(found.eyes && found.eyes->GetLength() > 0) << "no eyes are looked for";
    ASSERT_TRUE(Solver().get_IsInitialized());
    // Detection also has to choose a root node. Asking DetectRootNode again with the found set
    // must give the same transform.
    EXPECT_EQ(Solver().rootNode.Get(), FullBodySolver::DetectRootNode(&found).Get());
    EXPECT_EQ(Solver().get_RootOwner().Get(), TransformShell(*m_Owner).Get());
    // The third node of an arm chain is the hand, which ties the initialised chains to the
    // detected bones.
    EXPECT_EQ((*Solver().get_LeftArmChain()->nodes)[2]->transform.Get(), m_Set->leftHand.Get());
}

TEST_F(FullBodyBipedIkComponentTest, AutoDetectWithoutAFigureWarnsOnceAndLeavesTheSolverUnset)
{
    GameObject& empty = MakeGameObject("Empty");
    Ref<FullBodyBipedIkComponent> component = AddKitComponent<FullBodyBipedIkComponent>(empty);
    LogCapture capture;
    component->AutoDetectReferences();
    EXPECT_FALSE(component->solver->rootNode);
    EXPECT_FALSE(component->solver->get_IsInitialized());
    // Comparing whole lists proves both the text and that there is just one warning.
    EXPECT_EQ(FbikWarnings(capture), std::vector<std::string>{Posing::KitTexts::kBipedIncomplete});
    // The figure's frames try again without another warning or a failure.
    Frames(2);
    component->UpdateSolver();
    EXPECT_FALSE(component->solver->get_IsInitialized());
    EXPECT_EQ(FbikWarnings(capture).size(), 1u);
}

TEST_F(FullBodyBipedIkComponentTest, SetReferencesWithoutASpineWarnsOfTheMissingRootNode)
{
    MakeFigure();
    // Takes the spine away while the other bones stay, so the set is present but detection has
    // nothing to choose a root node from.
    m_Set->spine = managed::NewArray<Ref<Transform>>(0);
    LogCapture capture;
    // A null root node asks the component to detect one.
    m_Component->SetReferences(m_Set.Get(), nullptr);
    // The references are kept even though set-up failed.
    EXPECT_EQ(m_Component->references.Get(), m_Set.Get());
    EXPECT_FALSE(Solver().get_IsInitialized());
    EXPECT_EQ(FbikWarnings(capture), std::vector<std::string>{Posing::KitTexts::kFullBodyMissingRootNode});
}

TEST_F(FullBodyBipedIkComponentTest, ReinitiateKeepsTunedWeightsAndTheRootNode)
{
    MakeFigure();
    // The root node is named explicitly, so that Reinitiate can be seen to keep it and not detect
    // one afresh.
    m_Component->SetReferences(m_Set.Get(), (*m_Set->spine)[1].Get());
    ASSERT_TRUE(Solver().get_IsInitialized());
    Solver().SetEffectorWeights(EffectorKind::LeftFoot, 0.6f, 0.3f);
    // Index 2 is the left leg's chain, as the reads after Reinitiate show.
    Solver().SetLimbChainWeights(2, 0.4f, 0.05f);
    // Well away from the default of 0.5, so a reset to defaults would be noticed.
    Solver().torsoStiffness = 0.9f;
    m_Component->Reinitiate();
    EXPECT_TRUE(Solver().get_IsInitialized());
    EXPECT_EQ(Solver().rootNode.Get(), (*m_Set->spine)[1].Get()) << "the root node given before";
    EXPECT_EQ(Effector(EffectorKind::LeftFoot).positionWeight, 0.6f);
    EXPECT_EQ(Effector(EffectorKind::LeftFoot).rotationWeight, 0.3f);
    EXPECT_EQ(Solver().get_LeftLegChain()->pullWeight, 0.4f);
    EXPECT_EQ(Solver().get_LeftLegChain()->reachStrength, 0.05f);
    EXPECT_EQ(Solver().torsoStiffness, 0.9f);
}

TEST_F(FullBodyBipedIkComponentTest, EnabledItRestoresBeforeAnimationAndSolvesAfterItEachFrame)
{
    MakeFigure();
    m_Component->SetReferences(m_Set.Get(), nullptr);
    Frame();
    ASSERT_TRUE(Solver().get_IsInitialized());
    // The forearm's rest rotation is taken before any goal is set. The last step compares with it.
    const Quaternion forearmRest = m_Set->leftLowerArm->get_localRotation();
    // The goal is relative to the hand's rest position and about 0.27 away from it, near enough
    // for the arm to reach it within 1e-4.
    const Vector3 target = At(m_Set->leftHand) + Vector3(0.1f, -0.15f, 0.2f);
    PullLeftHand(target);
    Frame();
    EXPECT_LT(Vector3::Distance(At(m_Set->leftHand), target), 1e-4f);
    const Quaternion solved = m_Set->leftLowerArm->get_localRotation();
    // The forearm must have turned by more than a degree. Otherwise the comparisons below would
    // pass even if nothing had been solved.
    EXPECT_GT(Quaternion::Angle(solved, forearmRest), 1.0f);

    // What was left in the bones is restored before the next solve, so the
    // same goal gives the same pose.
    m_Set->leftLowerArm->set_localRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    // The pelvis is disturbed as well as the forearm, because it carries the whole upper body: a
    // solve that started from it would end in another pose even with the hand on target.
    m_Set->pelvis->set_localRotation(Quaternion::Euler(0.0f, 0.0f, 30.0f));
    Frame();
    EXPECT_LT(Quaternion::Angle(m_Set->leftLowerArm->get_localRotation(), solved), 0.01f);
    EXPECT_LT(Vector3::Distance(At(m_Set->leftHand), target), 1e-4f);

    // Weightless, a frame leaves the pose at rest.
    Effector(EffectorKind::LeftHand).positionWeight = 0.0f;
    Frame();
    // The forearm returns to its rest rotation and not to the solved one, so restoring uses the
    // stored rest pose and a solved pose does not build up over frames.
    EXPECT_LT(Quaternion::Angle(m_Set->leftLowerArm->get_localRotation(), forearmRest), 0.01f);
}

TEST_F(FullBodyBipedIkComponentTest, DisabledOnlyUpdateSolverSolvesAndAtOnce)
{
    MakeFigure();
    m_Component->SetReferences(m_Set.Get(), nullptr);
    m_Component->Disable();
    const Vector3 target = At(m_Set->leftHand) + Vector3(0.1f, -0.15f, 0.2f);
    PullLeftHand(target);
    // PullLeftHand has changed only the effector, so this is still the rest position.
    const Vector3 handRest = At(m_Set->leftHand);
    Frames(3);
    // An exact zero is expected, because a disabled component must not write to the bones at all.
    EXPECT_EQ(Vector3::Distance(At(m_Set->leftHand), handRest), 0.0f) << "the frames neither restore nor solve";
    // The explicit call works on a disabled component and finishes before it returns: the hand is
    // on target with no frame in between.
    m_Component->UpdateSolver();
    EXPECT_LT(Vector3::Distance(At(m_Set->leftHand), target), 1e-4f);
}

TEST_F(FullBodyBipedIkComponentTest, SetUpOutsidePlayIsDoneAtStartOnTheComponentsTransform)
{
    MakeFigure();
    // Outside play SetReferences only stores the bones. Play is switched back on before the check,
    // which shows that the switch alone does not set the solver up and that the first frame does.
    SetIsWorldPlaying(false);
    m_Component->SetReferences(m_Set.Get(), nullptr);
    SetIsWorldPlaying(true);
    EXPECT_FALSE(Solver().get_IsInitialized());
    Frame();
    EXPECT_TRUE(Solver().get_IsInitialized());
    // The root owner is the component's own transform, the same as when set-up happens during
    // play.
    EXPECT_EQ(Solver().get_RootOwner().Get(), TransformShell(*m_Owner).Get());
}
} // namespace
} // namespace posingtest
