#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/UI/Events/EventData.h"
#include "ScriptingApi/UI/Events/EventInterfaces.h"
#include "ScriptingApi/UI/InputField.h"

// The two-handle range selector: an integer range [low, high] inside
// [lower bound, upper bound] on a horizontal bar laid out across the screen's
// width. The values live in the two labels that travel with the handles; the
// bounds in two inputs. Positions are anchor x values of the objects' rect
// transforms (fractions of the parent's width). Main thread only.
namespace Screens
{
class RangeSelector final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(RangeSelector, VeltoEngine::MonoBehaviour)

public:
    RangeSelector() = default;

    void Start();
    // Mode 0 moves the low handle, 1 the high one, by the pointer's shift in
    // pixels (positive leftwards); 2 snaps both to their labels' values.
    void MoveHandles(int32_t mode, float x);
    void RecomputeSlope();
    void Refresh();
    void OnLowerInputChanged();
    void OnUpperInputChanged();
    void SetLowerBound(int32_t value);
    void SetUpperBound(int32_t value);
    void IncrementUpperBound();
    void DecrementUpperBound();

    int32_t upperBound = 0;
    int32_t lowerBound = 0;
    float leftLimit = 0.0f;
    float rightLimit = 0.0f;
    float step = 0.0f;
    managed::Ref<VeltoEngine::UI::InputField> upperBoundInput;
    managed::Ref<VeltoEngine::UI::InputField> lowerBoundInput;
    managed::Ref<VeltoEngine::GameObject> highCompanion;
    managed::Ref<VeltoEngine::GameObject> lowCompanion;
    managed::Ref<VeltoEngine::GameObject> highLabel;
    managed::Ref<VeltoEngine::GameObject> lowLabel;
    managed::Ref<VeltoEngine::GameObject> lowHandle;
    managed::Ref<VeltoEngine::GameObject> highHandle;
    managed::Ref<VeltoEngine::GameObject> fillB;
    managed::Ref<VeltoEngine::GameObject> fillA;

private:
    int32_t LabelValue(const managed::Ref<VeltoEngine::GameObject>& label);
    void SetLabelValue(const managed::Ref<VeltoEngine::GameObject>& label, int32_t value);
    void SnapLow();
    void SnapHigh();
};

// The behaviour on each handle: the UI drag handlers move its handle with the
// pointer, the end of the drag snaps both handles.
class RangeHandleDrag final : public VeltoEngine::MonoBehaviour,
                              public VeltoEngine::UIEvents::IBeginDragHandler,
                              public VeltoEngine::UIEvents::IDragHandler,
                              public VeltoEngine::UIEvents::IEndDragHandler
{
    MANAGED_CLASS(RangeHandleDrag, VeltoEngine::MonoBehaviour)

public:
    RangeHandleDrag() = default;

    void Start();
    void BeginDrag(VeltoEngine::UIEvents::PointerEventData* eventData);
    void Drag(VeltoEngine::UIEvents::PointerEventData* eventData);
    void EndDrag(VeltoEngine::UIEvents::PointerEventData* eventData);
    void OnBeginDrag(VeltoEngine::UIEvents::PointerEventData* eventData) override { BeginDrag(eventData); }
    void OnDrag(VeltoEngine::UIEvents::PointerEventData* eventData) override { Drag(eventData); }
    void OnEndDrag(VeltoEngine::UIEvents::PointerEventData* eventData) override { EndDrag(eventData); }

    VeltoEngine::Vector2 startPosition{0.0f, 0.0f};
    VeltoEngine::Vector2 currentPosition{0.0f, 0.0f};
    managed::Ref<RangeSelector> selector;

private:
    int32_t Mode();
};
} // namespace Screens
