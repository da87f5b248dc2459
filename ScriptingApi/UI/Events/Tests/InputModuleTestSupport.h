#pragma once

#include <string>
#include <vector>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "ScriptingApi/UI/Events/EventSystem.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"

// An event system with one input module of the test's class, fed by a
// scripted input source, over a zone raycaster; frames of 1/16 s on the
// virtual clock (exact in binary, so time comparisons fall where the test
// counts them).
namespace uitest
{
class InputModuleTest : public UIToolkitTest
{
protected:
    void SetUp() override
    {
        UIToolkitTest::SetUp();
        RecordingHandler::Events().clear();
        m_Time = CreateObjectFromCode<TimeManager>();
        m_Time->Reset();
        m_Time->ResetTime();
        m_Time->SetCaptureFrameRate(16);
        m_Time->SetRealtimeClock([] { return 0.0; });
        m_Time->Update();
        GameObject& host = MakeUIObject("system");
        m_Host = &host;
        system = Shell<VeltoEngine::UIEvents::EventSystem>(&AddScript(host, VeltoEngine::UIEvents::EventSystem::StaticClass()));
        input = Shell<ScriptedInput>(&AddScript(host, ScriptedInput::StaticClass()));
        raycaster = Shell<ZoneRaycaster>(&AddScript(MakeUIObject("raycaster"), ZoneRaycaster::StaticClass()));
    }
    void TearDown() override
    {
        UIToolkitTest::TearDown();
        Object::DeleteInstance(m_Time);
    }
    // The module on the system's object, reading the scripted source.
    template <class M> managed::Ref<M> AddModule()
    {
        managed::Ref<M> module = Shell<M>(&AddScript(*m_Host, M::StaticClass()));
        module->set_inputOverride(input.Get());
        return module;
    }
    // An object noting every event, hit inside the zone.
    managed::Ref<VeltoEngine::GameObject> Target(const char* name, float x, float y, float w, float h, GameObject* parent = nullptr,
                                                 const managed::Class* handler = EventRecorder::StaticClass())
    {
        GameObject& gameObject = MakeUIObject(name, parent);
        if (handler)
            AddScript(gameObject, handler);
        managed::Ref<VeltoEngine::GameObject> managedObject = Shell<VeltoEngine::GameObject>(&gameObject);
        raycaster->AddTarget(managedObject.Get(), x, y, w, h);
        return managedObject;
    }
    // One frame: the clock, the "Update" messages, then this frame's mouse
    // presses and releases are over.
    void Frame()
    {
        m_Time->Update();
        GetBehaviourManager().Update();
        input->NextFrame();
    }
    // The events of one frame.
    std::vector<std::string> FrameEvents()
    {
        RecordingHandler::Events().clear();
        Frame();
        return RecordingHandler::Events();
    }
    static std::vector<std::string>& Events() { return RecordingHandler::Events(); }

    managed::Ref<VeltoEngine::UIEvents::EventSystem> system;
    managed::Ref<ScriptedInput> input;
    managed::Ref<ZoneRaycaster> raycaster;
    TimeManager* m_Time = nullptr;
    GameObject* m_Host = nullptr;
};
} // namespace uitest
