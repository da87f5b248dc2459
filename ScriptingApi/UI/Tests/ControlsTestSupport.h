#pragma once

#include <string>
#include <vector>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "ScriptingApi/UI/Events/EventSystem.h"
#include "ScriptingApi/UI/Selectable.h"
#include "ScriptingApi/UI/Tests/ImageTestSupport.h"

// Controls on image objects under an overlay canvas, an event system, pointer
// records built by hand, and a virtual clock of 1/16 s frames that runs the
// controls' coroutines.
namespace uicontroltest
{
namespace ve = VeltoEngine;
namespace ui = VeltoEngine::UI;
namespace ev = VeltoEngine::UIEvents;
using managed::Ref;

// Colours a fade cannot blur: every state its own, fades of zero length.
inline ui::ColorBlock DistinctColors(float fadeDuration = 0.0f)
{
    ui::ColorBlock block = ui::ColorBlock::get_defaultColorBlock();
    block.set_normalColor(ve::Color(1.0f, 0.0f, 0.0f, 1.0f));
    block.set_highlightedColor(ve::Color(0.0f, 1.0f, 0.0f, 1.0f));
    block.set_pressedColor(ve::Color(0.0f, 0.0f, 1.0f, 1.0f));
    block.set_disabledColor(ve::Color(0.5f, 0.5f, 0.5f, 0.5f));
    block.set_fadeDuration(fadeDuration);
    return block;
}

class ControlsTest : public uiimagetest::ImageTest
{
protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        m_Calls = CreateObjectFromCode<DelayedCallManager>();
        m_Time = CreateObjectFromCode<TimeManager>();
        m_Time->Reset();
        m_Time->ResetTime();
        m_Time->SetCaptureFrameRate(16);
        m_Time->SetRealtimeClock([] { return 0.0; });
        m_Time->Update();
        uitest::ProfilerMarkers().clear();
    }
    void TearDown() override
    {
        ImageTest::TearDown();
        Object::DeleteInstance(m_Time);
        Object::DeleteInstance(m_Calls);
        uitest::ProfilerMarkers().clear();
    }

    // One frame of 1/16 s: coroutines waiting a frame resume, then those
    // waiting for the end of the frame.
    void Tick()
    {
        m_Time->Update();
        m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
        m_Calls->Update(DelayedCallManager::kAfterFrameComplete);
    }

    Ref<ev::EventSystem> MakeSystem() { return Shell<ev::EventSystem>(&AddScript(MakeUIObject("EventSystem"), ev::EventSystem::StaticClass())); }

    // An image of the size at the anchored position, with the control on
    // the same object (the image is its target graphic).
    template <class C>
    Ref<C> MakeControl(const char* name, float x = 0.0f, float y = 0.0f, float width = 100.0f, float height = 100.0f, GameObject* parent = nullptr,
                       bool active = true)
    {
        ::CanvasRenderer& renderer = MakeRenderer(name, parent != nullptr ? *parent : m_Canvas->GetGameObject(), active);
        GameObject& object = renderer.GetGameObject();
        Ref<ve::RectTransform> rect = Shell<ve::RectTransform>(&object.GetTransform());
        rect->set_sizeDelta(ve::Vector2(width, height));
        rect->set_anchoredPosition(ve::Vector2(x, y));
        AddScript(object, ui::Image::StaticClass());
        return Shell<C>(&AddScript(object, C::StaticClass()));
    }
    static GameObject& ObjectOf(ve::Component& component) { return static_cast<::Component*>(component.GetCachedPtr())->GetGameObject(); }
    static ::MonoBehaviour& NativeOf(ve::MonoBehaviour& behaviour) { return *static_cast<::MonoBehaviour*>(behaviour.GetCachedPtr()); }
    Ref<ve::GameObject> ManagedObjectOf(ve::Component& component) { return component.get_gameObject(); }

    Ref<ev::PointerEventData> Pointer(ev::EventSystem* system, ev::PointerEventData::InputButton button = ev::PointerEventData::InputButton::Left)
    {
        Ref<ev::PointerEventData> data = managed::New<ev::PointerEventData>(system);
        data->button = button;
        return data;
    }

    // The screen point at (x, y) of the component's local space (the
    // canvas's objects are unscaled here).
    static ve::Vector2 At(ve::Component& component, float x, float y)
    {
        const Vector3f origin = ObjectOf(component).GetTransform().GetPosition();
        return ve::Vector2(origin.x + x, origin.y + y);
    }
    // A left press at the point, as the module records one.
    Ref<ev::PointerEventData> PressAt(ev::EventSystem* system, ve::Vector2 point)
    {
        Ref<ev::PointerEventData> pointer = Pointer(system);
        pointer->position = point;
        pointer->pressPosition = point;
        pointer->pointerPressRaycast.screenPosition = point;
        return pointer;
    }
    Ref<ve::RectTransform> Rect(GameObject& object) { return Shell<ve::RectTransform>(&object.GetTransform()); }

    // The colour the control's target graphic is drawn with.
    static ColorRGBAf Shown(ui::Selectable& control) { return RendererOf(*control.get_targetGraphic()); }
    static ColorRGBAf RendererOf(ui::Graphic& graphic) { return ImageTest::RendererOf(graphic).GetColor(); }
    static ColorRGBAf Rgba(ve::Color c) { return ColorRGBAf(c.r, c.g, c.b, c.a); }

    DelayedCallManager* m_Calls = nullptr;
    TimeManager* m_Time = nullptr;
};
} // namespace uicontroltest
