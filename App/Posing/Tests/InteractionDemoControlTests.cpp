#include <string>
#include <vector>

#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/Demos/DemoGUI.h"
#include "App/Posing/Demos/InteractionDemoControls.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/Interaction/EffectorLookup.h"
#include "App/Posing/Interaction/InteractionObjectComponent.h"
#include "App/Posing/Interaction/InteractionSystemComponent.h"
#include "App/Posing/Interaction/InteractionTargetComponent.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Tests/ComponentTestSupport.h"
#include "App/Posing/Tests/InteractionTestSupport.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace posingtest
{
namespace interaction_demo_control_tests
{
using managed::Ref;
using VeltoEngine::Vector3;

// Records what a control draws and clicks the button whose label it is told.
class DrawRecorder final : public Posing::DemoGUI
{
public:
    bool Button(const char* text) override
    {
        calls.push_back(std::string("button:") + text);
        return press == text;
    }
    bool Toggle(bool value, const char* text) override
    {
        calls.push_back(std::string("toggle:") + text);
        return flipToggle ? !value : value;
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

    std::string press;
    bool flipToggle = false;
    std::vector<std::string> calls;
};

std::string ButtonOf(const char* text)
{
    return std::string("button:") + text;
}

// A figure with "Full Body Biped IK" and an interaction system beside it,
// on the quarter-second clock, and objects with a target for every kind.
class InteractionDemoControlTest : public ComponentTest
{
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        EnsureInteractionTestAssembly();
        SetFrameTime(0.25f);
        m_System = MakeFigure("Figure", Vector3f(0.0f, 0.0f, 0.0f), &m_Figure);
    }
    Ref<Posing::InteractionSystemComponent> MakeFigure(const char* name, const Vector3f& at, GameObject** made)
    {
        GameObject& figure = MakeGameObject(name, nullptr, at);
        Posing::BipedFigureOptions options;
        options.eyes = false;
        Ref<Posing::BipedBoneSet> bones = Posing::BuildBipedFigure(TransformShell(figure).Get(), options);
        AddKitComponent<Posing::FullBodyBipedIkComponent>(figure)->SetReferences(bones.Get(), nullptr);
        *made = &figure;
        return AddKitComponent<Posing::InteractionSystemComponent>(figure);
    }
    Ref<Posing::InteractionObjectComponent> MakeObject(const char* name, const Vector3f& at)
    {
        GameObject& object = MakeGameObject(name, nullptr, at);
        for (int32_t kind = 0; kind <= 8; ++kind)
            AddKitComponent<Posing::InteractionTargetComponent>(MakeGameObject("Target", &object, at))->effectorKind = kind;
        return AddKitComponent<Posing::InteractionObjectComponent>(object);
    }
    void StopEverything(Posing::InteractionSystemComponent& system)
    {
        system.StopAll();
        for (int32_t kind = 0; kind <= 8; ++kind)
            system.StopInteraction(kind);
    }

    GameObject* m_Figure = nullptr;
    Ref<Posing::InteractionSystemComponent> m_System;
};

// Not in a group: the toggle, five single buttons and, while nothing runs,
// the group button, which starts the body, thighs and left foot on object 2
// and both hands on object 3. While the group still runs only the toggle is
// drawn; once it stopped the release button resumes all and ends it.
TEST_F(InteractionDemoControlTest, TheButtonsPanelDrawsOnlyTheToggleWhileItsGroupStillRuns)
{
    GameObject& holder = MakeGameObject("Panel");
    Ref<Posing::InteractionButtonsDemo> demo = AddKitComponent<Posing::InteractionButtonsDemo>(holder);
    EXPECT_FALSE(demo->interrupt);
    demo->interactionSystem = m_System;
    Ref<Posing::InteractionObjectComponent> objects[6];
    for (int32_t i = 0; i < 6; ++i)
        objects[i] = MakeObject(("Object " + std::to_string(i + 1)).c_str(), Vector3f(0.2f * static_cast<float>(i), 1.0f, 0.5f));
    demo->targetObject1 = objects[0];
    demo->targetObject2 = objects[1];
    demo->targetObject3 = objects[2];
    demo->targetObject4 = objects[3];
    demo->targetObject5 = objects[4];
    demo->targetObject6 = objects[5];
    Frame();

    DrawRecorder gui;
    Seam<Posing::DemoGUI>::ScopedOverride demoGUISeam(&gui);
    std::vector<std::string> singles{"toggle:Interrupt"};
    for (const char* text : Posing::KitTexts::kInteractionButtons)
        singles.push_back(ButtonOf(text));
    std::vector<std::string> all = singles;
    all.push_back(ButtonOf(Posing::KitTexts::kInteractionButtonsGroup));
    demo->OnGui();
    EXPECT_EQ(gui.Take(), all);

    gui.press = Posing::KitTexts::kInteractionButtonsGroup;
    demo->OnGui();
    gui.Take();
    for (int32_t kind : {0, 3, 4, 7})
        EXPECT_EQ(m_System->GetInteractionObject(kind).Get(), objects[1].Get()) << "kind " << kind;
    for (int32_t kind : {5, 6})
        EXPECT_EQ(m_System->GetInteractionObject(kind).Get(), objects[2].Get()) << "kind " << kind;
    EXPECT_FALSE(m_System->GetInteractionObject(8));
    demo->OnGui();
    EXPECT_EQ(gui.Take(), std::vector<std::string>{"toggle:Interrupt"});

    StopEverything(*m_System);
    ASSERT_FALSE(m_System->IsInteracting());
    gui.press = Posing::KitTexts::kInteractionButtonsRelease;
    demo->OnGui();
    EXPECT_EQ(gui.Take(), (std::vector<std::string>{"toggle:Interrupt", ButtonOf(Posing::KitTexts::kInteractionButtonsRelease)}));

    // Out of the group: a single button starts its kind, with the toggle's
    // flag, and the group button is not drawn while it runs.
    gui.press = Posing::KitTexts::kInteractionButtons[3];
    gui.flipToggle = true;
    demo->OnGui();
    EXPECT_TRUE(demo->interrupt);
    EXPECT_EQ(gui.Take(), singles);
    EXPECT_EQ(m_System->GetInteractionObject(8).Get(), objects[4].Get());
}

// The object's buttons: with no kinds the start button logs a message and
// starts nothing, and there is no resume button; with kinds it starts each
// with interrupt, and while the first is paused a resume button resumes
// all. Without an interaction system on its own object it draws nothing.
TEST_F(InteractionDemoControlTest, TheObjectButtonsWithNoKindsLogAndStartNothing)
{
    Ref<Posing::InteractionObjectComponent> box = MakeObject("Box", Vector3f(0.3f, 1.0f, 0.4f));
    Ref<Posing::ObjectInteractionButtons> buttons = AddKitComponent<Posing::ObjectInteractionButtons>(*m_Figure);
    buttons->interactionObject = box;
    GameObject& elsewhere = MakeGameObject("Elsewhere");
    Ref<Posing::ObjectInteractionButtons> lonely = AddKitComponent<Posing::ObjectInteractionButtons>(elsewhere);
    lonely->interactionObject = box;
    Frame();
    ASSERT_EQ(buttons->interactionSystem.Get(), m_System.Get());
    buttons->effectorKinds = managed::NewArray<int32_t>(0);

    DrawRecorder gui;
    Seam<Posing::DemoGUI>::ScopedOverride demoGUISeam(&gui);
    lonely->OnGui();
    EXPECT_TRUE(gui.Take().empty());

    const std::string start = std::string(Posing::KitTexts::kObjectInteractionStart) + "Box";
    const std::string resume = std::string(Posing::KitTexts::kObjectInteractionResume) + "Box";
    gui.press = start;
    {
        LogCapture log;
        buttons->OnGui();
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].message, Posing::KitTexts::kObjectInteractionNoKinds);
        EXPECT_EQ(log.records[0].type, kLogTypeLog);
    }
    EXPECT_EQ(gui.Take(), std::vector<std::string>{"button:" + start});
    EXPECT_FALSE(m_System->IsInteracting());

    buttons->effectorKinds = managed::NewArray<int32_t>(2);
    (*buttons->effectorKinds)[0] = 5;
    (*buttons->effectorKinds)[1] = 6;
    buttons->OnGui();
    gui.Take();
    EXPECT_EQ(m_System->GetInteractionObject(5).Get(), box.Get());
    EXPECT_EQ(m_System->GetInteractionObject(6).Get(), box.Get());
    m_System->PauseInteraction(5);
    gui.press = resume;
    buttons->OnGui();
    EXPECT_EQ(gui.Take(), (std::vector<std::string>{"button:" + start, "button:" + resume}));
    EXPECT_FALSE(m_System->IsEffectorPaused(5));
}

// The shared object's button starts both figures' right hands on it, and
// every frame it sits between the two right hand bones.
TEST_F(InteractionDemoControlTest, TheSharedObjectStartsBothRightHandsAndSitsBetweenThem)
{
    GameObject* second = nullptr;
    Ref<Posing::InteractionSystemComponent> systemB = MakeFigure("Second Figure", Vector3f(1.5f, 0.0f, 0.0f), &second);
    Ref<Posing::InteractionObjectComponent> shared = MakeObject("Shared", Vector3f(0.75f, 1.2f, 0.5f));
    GameObject& holder = MakeGameObject("Shared Demo");
    Ref<Posing::SharedObjectDemo> demo = AddKitComponent<Posing::SharedObjectDemo>(holder);
    demo->interactionSystemA = m_System;
    demo->interactionSystemB = systemB;
    demo->sharedObject = shared;
    Frame();

    DrawRecorder gui;
    Seam<Posing::DemoGUI>::ScopedOverride demoGUISeam(&gui);
    gui.press = Posing::KitTexts::kSharedObjectDemoButton;
    demo->OnGui();
    EXPECT_EQ(m_System->GetInteractionObject(6).Get(), shared.Get());
    EXPECT_EQ(systemB->GetInteractionObject(6).Get(), shared.Get());
    EXPECT_FALSE(m_System->GetInteractionObject(5));

    demo->FrameEntry();
    const Vector3 a = Posing::EffectorOfKind(m_System->get_IkComponent()->GetSolver().Get(), 6)->bone->get_position();
    const Vector3 b = Posing::EffectorOfKind(systemB->get_IkComponent()->GetSolver().Get(), 6)->bone->get_position();
    const Vector3 placed = Posing::TransformOf(shared.Get())->get_position();
    EXPECT_NEAR(placed.x, (a.x + b.x) * 0.5f, 1e-5f);
    EXPECT_NEAR(placed.y, (a.y + b.y) * 0.5f, 1e-5f);
    EXPECT_NEAR(placed.z, (a.z + b.z) * 0.5f, 1e-5f);
}
} // namespace interaction_demo_control_tests
} // namespace posingtest
