#include <cmath>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/UI/Events/BaseInputModule.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"

namespace
{
using managed::Ref;
using uitest::HoverRecorder;
using uitest::ProbeInputModule;
using uitest::RecordingHandler;
using uitest::ScriptedInput;
using namespace VeltoEngine::UIEvents;
using ManagedGameObject = VeltoEngine::GameObject;

class BaseInputModuleTest : public uitest::UIToolkitTest
{
protected:
    void SetUp() override
    {
        UIToolkitTest::SetUp();
        RecordingHandler::Events().clear();
    }
    Ref<ManagedGameObject> Managed(GameObject& gameObject) { return Shell<ManagedGameObject>(&gameObject); }
    GameObject& Hovering(const char* name, GameObject* parent = nullptr)
    {
        GameObject& gameObject = MakeUIObject(name, parent);
        AddScript(gameObject, HoverRecorder::StaticClass());
        return gameObject;
    }
    Ref<ProbeInputModule> AddModule(GameObject& gameObject)
    {
        return Shell<ProbeInputModule>(&AddScript(gameObject, ProbeInputModule::StaticClass()));
    }
    static std::vector<std::string>& Events() { return RecordingHandler::Events(); }
};

TEST_F(BaseInputModuleTest, TheMoveDirectionIsNoneInsideTheDeadZoneAndOtherwiseFollowsTheLargerAxis)
{
    const struct
    {
        float x, y;
        MoveDirection expected;
    } cases[] = {
        {0.0f, 0.0f, MoveDirection::None},   {0.5f, 0.3f, MoveDirection::None},  {-0.42f, 0.42f, MoveDirection::None},
        {0.6f, 0.0f, MoveDirection::Right},  {-0.7f, 0.2f, MoveDirection::Left}, {0.3f, 0.7f, MoveDirection::Up},
        {0.5f, -0.5f, MoveDirection::Down},  {0.5f, 0.5f, MoveDirection::Up},    {0.0f, -1.0f, MoveDirection::Down},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BaseInputModule::DetermineMoveDirection(c.x, c.y), c.expected) << c.x << ", " << c.y;
    EXPECT_EQ(BaseInputModule::DetermineMoveDirection(0.5f, 0.0f, 0.4f), MoveDirection::Right);
    EXPECT_EQ(BaseInputModule::DetermineMoveDirection(0.5f, 0.0f, 0.6f), MoveDirection::None);
}

TEST_F(BaseInputModuleTest, TheNavigationRecordsAreReusedAndResetOnEveryRequest)
{
    GameObject& host = MakeUIObject("module");
    Ref<ProbeInputModule> module = AddModule(host);
    Ref<AxisEventData> axis = module->GetAxisEventData(1.0f, 0.0f, 0.6f);
    EXPECT_EQ(axis->moveDir, MoveDirection::Right);
    axis->Use();
    Ref<AxisEventData> again = module->GetAxisEventData(0.3f, 0.2f, 0.6f);
    EXPECT_EQ(again.Get(), axis.Get());
    EXPECT_FALSE(again->get_used());
    EXPECT_EQ(again->moveDir, MoveDirection::None);
    EXPECT_EQ(again->moveVector.x, 0.3f);
    EXPECT_EQ(again->moveVector.y, 0.2f);
    Ref<BaseEventData> base = module->GetBaseEventData();
    base->Use();
    EXPECT_EQ(module->GetBaseEventData().Get(), base.Get());
    EXPECT_FALSE(base->get_used());
    EXPECT_FALSE(module->IsPointerOverGameObject(-1));
    EXPECT_TRUE(module->IsModuleSupported());
    EXPECT_TRUE(module->ShouldActivateModule());
    module->set_enabled(false);
    EXPECT_FALSE(module->ShouldActivateModule());
}

TEST_F(BaseInputModuleTest, TheFirstRaycastIsTheFirstWithAnObjectOrAnEmptyResult)
{
    Ref<BaseRaycaster::ResultList> candidates = managed::New<BaseRaycaster::ResultList>();
    EXPECT_FALSE(BaseInputModule::FindFirstRaycast(candidates.Get()).m_GameObject);
    RaycastResult empty{};
    empty.distance = 1.0f;
    candidates->Add(empty);
    EXPECT_FALSE(BaseInputModule::FindFirstRaycast(candidates.Get()).m_GameObject);
    RaycastResult first{};
    first.m_GameObject = Managed(MakeUIObject("first"));
    first.distance = 2.0f;
    RaycastResult second{};
    second.m_GameObject = Managed(MakeUIObject("second"));
    candidates->Add(first);
    candidates->Add(second);
    const RaycastResult found = BaseInputModule::FindFirstRaycast(candidates.Get());
    EXPECT_EQ(found.m_GameObject.Get(), first.m_GameObject.Get());
    EXPECT_EQ(found.distance, 2.0f);
}

TEST_F(BaseInputModuleTest, TheCommonRootIsTheNearestSharedAncestorOrNull)
{
    GameObject& root = MakeUIObject("root");
    GameObject& a = MakeUIObject("a", &root);
    GameObject& a1 = MakeUIObject("a1", &a);
    GameObject& b = MakeUIObject("b", &root);
    GameObject& other = MakeUIObject("other");
    const struct
    {
        GameObject* g1;
        GameObject* g2;
        GameObject* expected;
    } cases[] = {
        {&a, &b, &root}, {&a1, &b, &root}, {&a1, &a, &a}, {&a, &a1, &a}, {&b, &b, &b},
        {&a, &other, nullptr}, {&a, nullptr, nullptr}, {nullptr, &b, nullptr},
    };
    for (const auto& c : cases)
    {
        Ref<ManagedGameObject> g1 = c.g1 ? Managed(*c.g1) : Ref<ManagedGameObject>();
        Ref<ManagedGameObject> g2 = c.g2 ? Managed(*c.g2) : Ref<ManagedGameObject>();
        Ref<ManagedGameObject> found = BaseInputModule::FindCommonRoot(g1.Get(), g2.Get());
        if (c.expected)
            EXPECT_EQ(found.Get(), Managed(*c.expected).Get());
        else
            EXPECT_FALSE(found);
    }
}

TEST_F(BaseInputModuleTest, MovingFromAChildToItsSiblingSendsExitAndEnterOnlyBelowTheCommonParent)
{
    GameObject& host = MakeUIObject("module");
    Ref<ProbeInputModule> module = AddModule(host);
    GameObject& root = Hovering("root");
    GameObject& a = Hovering("a", &root);
    GameObject& b = Hovering("b", &root);
    Ref<PointerEventData> data = managed::New<PointerEventData>(nullptr);

    module->HandlePointerExitAndEnter(data.Get(), Managed(a).Get());
    EXPECT_EQ(Events(), (std::vector<std::string>{"a:enter", "root:enter"}));
    EXPECT_EQ(data->pointerEnter.Get(), Managed(a).Get());

    Events().clear();
    module->HandlePointerExitAndEnter(data.Get(), Managed(a).Get());
    EXPECT_TRUE(Events().empty());

    module->HandlePointerExitAndEnter(data.Get(), Managed(b).Get());
    EXPECT_EQ(Events(), (std::vector<std::string>{"a:exit", "b:enter"}));
    EXPECT_EQ(data->pointerEnter.Get(), Managed(b).Get());
    ASSERT_EQ(data->hovered->GetCount(), 2);
    EXPECT_EQ(data->hovered->GetItem(0).Get(), Managed(root).Get());
    EXPECT_EQ(data->hovered->GetItem(1).Get(), Managed(b).Get());

    Events().clear();
    module->HandlePointerExitAndEnter(data.Get(), nullptr);
    EXPECT_EQ(Events(), (std::vector<std::string>{"root:exit", "b:exit"}));
    EXPECT_FALSE(data->pointerEnter);
    EXPECT_EQ(data->hovered->GetCount(), 0);
}

TEST_F(BaseInputModuleTest, TheInputSourceIsTheOverrideOrTheObjectsPlainBaseInput)
{
    GameObject& host = MakeUIObject("module");
    Ref<ProbeInputModule> module = AddModule(host);
    // A subclass ahead of the plain source is not taken as the default.
    Ref<ScriptedInput> scripted = Shell<ScriptedInput>(&AddScript(host, ScriptedInput::StaticClass()));
    Ref<BaseInput> plain = Shell<BaseInput>(&AddScript(host, BaseInput::StaticClass()));
    EXPECT_EQ(module->get_input().Get(), plain.Get());
    EXPECT_EQ(module->get_input().Get(), plain.Get());

    scripted->mousePosition = {12.0f, 34.0f};
    module->set_inputOverride(scripted.Get());
    EXPECT_EQ(module->get_input().Get(), scripted.Get());
    EXPECT_EQ(module->get_input()->get_mousePosition().x, 12.0f);
    module->set_inputOverride(nullptr);
    EXPECT_EQ(module->get_input().Get(), plain.Get());
}

} // namespace
