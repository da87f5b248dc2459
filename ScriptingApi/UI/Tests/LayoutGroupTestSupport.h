#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Statics.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "ScriptingApi/UI/Layout.h"
#include "ScriptingApi/UI/LayoutGroups.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"
#include "ScriptingApi/UIModule/Canvas.h"

// Groups and fitters laid out through the canvas update: objects sized in
// the test, children with layout elements, and the one-frame clock the
// deferred marks run on.
namespace uitest
{
class LayoutGroupTest : public UIToolkitTest
{
protected:
    using RectList = VeltoEngine::UI::LayoutGroup::RectList;

    void SetUp() override
    {
        UIToolkitTest::SetUp();
        VeltoEngine::UI::CanvasUpdateRegistry::get_instance();
        // Drops what objects of earlier tests queued as they went.
        Pass();
    }
    void TearDown() override
    {
        StopVirtualClock();
        UIToolkitTest::TearDown();
    }

    static void Pass() { VeltoEngine::Canvas::SendWillRenderCanvases(); }
    // Runs the layout that building the objects queued.
    static void Settle() { Pass(); }
    static int32_t Queued()
    {
        return managed::GetStatics<VeltoEngine::UI::LayoutRebuilderStatics>()->s_Rebuilders->get_countActive();
    }

    managed::Ref<VeltoEngine::RectTransform> Rect(GameObject& gameObject) { return Shell<VeltoEngine::RectTransform>(&gameObject.GetTransform()); }
    template <class T> managed::Ref<T> AddComponent(GameObject& gameObject) { return Shell<T>(&AddScript(gameObject, T::StaticClass())); }
    // Point anchors, so the rectangle is the size delta.
    void SetSize(GameObject& gameObject, float width, float height) { Rect(gameObject)->set_sizeDelta(VeltoEngine::Vector2(width, height)); }
    // A child whose layout element reports the sizes (-1: none).
    GameObject& MakeSizedChild(GameObject& parent, float minWidth, float preferredWidth, float minHeight = -1.0f, float preferredHeight = -1.0f)
    {
        GameObject& child = MakeUIObject("Child", &parent);
        m_LastElement = AddComponent<VeltoEngine::UI::LayoutElement>(child);
        m_LastElement->set_minWidth(minWidth);
        m_LastElement->set_preferredWidth(preferredWidth);
        m_LastElement->set_minHeight(minHeight);
        m_LastElement->set_preferredHeight(preferredHeight);
        return child;
    }
    managed::Ref<VeltoEngine::UI::LayoutElement> LastElement() { return m_LastElement; }
    // Marks the root and runs the canvas update.
    void Rebuild(GameObject& root)
    {
        VeltoEngine::UI::LayoutRebuilder::MarkLayoutForRebuild(Rect(root).Get());
        Pass();
    }
    float Size(GameObject& gameObject, int32_t axis) { return Rect(gameObject)->get_rect().get_size().get_Item(axis); }
    // The distance of a child placed at its parent's left (axis 0) or top
    // (axis 1) edge from that edge.
    float Inset(GameObject& gameObject, int32_t axis)
    {
        managed::Ref<VeltoEngine::RectTransform> rect = Rect(gameObject);
        const float size = rect->get_sizeDelta().get_Item(axis);
        const float pivot = rect->get_pivot().get_Item(axis);
        return axis == 0 ? rect->get_anchoredPosition().x - size * pivot : -rect->get_anchoredPosition().y - (1.0f - pivot) * size;
    }
    // Writes the group's padding record (left, right, top, bottom).
    static void SetPadding(VeltoEngine::UI::LayoutGroup* group, int32_t left, int32_t right, int32_t top, int32_t bottom)
    {
        int32_t* record = reinterpret_cast<int32_t*>(group->get_padding()->m_Ptr);
        record[0] = left;
        record[1] = right;
        record[2] = top;
        record[3] = bottom;
    }

    // Frames of 0.25 s on the virtual clock, with coroutines resumed.
    void StartVirtualClock()
    {
        m_Calls = CreateObjectFromCode<DelayedCallManager>();
        m_Time = CreateObjectFromCode<TimeManager>();
        m_Time->Reset();
        m_Time->ResetTime();
        m_Time->SetCaptureFrameRate(4);
        m_Time->SetRealtimeClock([] { return 0.0; });
        m_Time->Update();
    }
    void Frame()
    {
        m_Time->Update();
        m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    }
    void StopVirtualClock()
    {
        if (m_Time != nullptr)
            Object::DeleteInstance(m_Time);
        if (m_Calls != nullptr)
            Object::DeleteInstance(m_Calls);
        m_Time = nullptr;
        m_Calls = nullptr;
    }

private:
    managed::Ref<VeltoEngine::UI::LayoutElement> m_LastElement;
    DelayedCallManager* m_Calls = nullptr;
    TimeManager* m_Time = nullptr;
};
} // namespace uitest
