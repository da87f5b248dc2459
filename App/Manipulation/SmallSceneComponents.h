#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

namespace Screens
{
class ControlPointCurve;
}

// Small behaviours the scenes put on objects around the figure and the
// views, each driven only by the engine's script messages. Main thread only.
namespace Manipulation
{
// The drag behaviour a part drag controller switches on while its part is
// dragged and off at the release (ContentNames::kDragBehaviourTypeName): the
// enabled flag is the whole of it, for the scene to show or read.
class DragIndicator final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(DragIndicator, VeltoEngine::MonoBehaviour)

public:
    DragIndicator() = default;
};

// Its object's kind by its exact name at start: 2, 1 or 3 for the three
// kind names, else 0.
class NameKindTag final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(NameKindTag, VeltoEngine::MonoBehaviour)

public:
    NameKindTag() = default;
    void Start();
    void Update() {}

    int32_t kind = 0;
};

// Applies the camera viewports' or the safe-area panels' layout at the
// lifecycle moments its event mask names: 2 wake-up, 4 enable, 8 start,
// 16 rectangle change, 32 disable.
class ViewportLayoutTrigger final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ViewportLayoutTrigger, VeltoEngine::MonoBehaviour)

public:
    static constexpr int32_t kWakeUp = 2;
    static constexpr int32_t kEnable = 4;
    static constexpr int32_t kStart = 8;
    static constexpr int32_t kRectChange = 16;
    static constexpr int32_t kDisable = 32;

    ViewportLayoutTrigger() = default;
    void Awake();
    void OnEnable();
    void Start();
    void OnRectTransformDimensionsChange();
    void OnDisable();
    void Apply();
    bool HasEvent(int32_t mask) const { return (eventMask & mask) != 0; }

    int32_t scope = 0;
    int32_t eventMask = kWakeUp;
    managed::Ref<VeltoEngine::Component> canvas;
};

// Keeps the follower at 0.6 of the curve through five moving points.
class CurveFollower final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(CurveFollower, VeltoEngine::MonoBehaviour)

public:
    static constexpr float kCurveParameter = 0.6f;

    CurveFollower() = default;
    void Start();
    void Update();
    void Refresh();

    managed::Ref<VeltoEngine::Transform> pointStart;
    managed::Ref<VeltoEngine::Transform> pointEnd;
    managed::Ref<VeltoEngine::Transform> pointA;
    managed::Ref<VeltoEngine::Transform> pointB;
    managed::Ref<VeltoEngine::Transform> pointC;
    managed::Ref<VeltoEngine::Transform> follower;
    managed::Ref<Screens::ControlPointCurve> curve;
};

// Logs two stopwatch readings (an immediate start and stop) at start.
class StopwatchProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(StopwatchProbe, VeltoEngine::MonoBehaviour)

public:
    StopwatchProbe() = default;
    void Start();
};

// Its object's world pose at start, put back on request.
class PoseKeeper final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(PoseKeeper, VeltoEngine::MonoBehaviour)

public:
    PoseKeeper() = default;
    void Start();
    void RestorePose();

    VeltoEngine::Vector3 savedPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion savedRotation{0.0f, 0.0f, 0.0f, 1.0f};
};

// Turns its object to face its first child, its own up as the up hint.
class FaceFirstChild final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(FaceFirstChild, VeltoEngine::MonoBehaviour)

public:
    FaceFirstChild() = default;
    void Start();
    void Face();

    managed::Ref<VeltoEngine::GameObject> target;
};

// Hides its own object (when it carries the button's name) or its parent,
// and the panel found by name at start.
class ClosePanelButton final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ClosePanelButton, VeltoEngine::MonoBehaviour)

public:
    ClosePanelButton() = default;
    void Start();
    void Close();

    managed::Ref<VeltoEngine::GameObject> panel;
};

// Closes the second frame editor's popups.
class PopupCloseButton final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(PopupCloseButton, VeltoEngine::MonoBehaviour)

public:
    PopupCloseButton() = default;
    void Start();
    void Close();

    managed::Ref<VeltoEngine::GameObject> editorObject;
};
} // namespace Manipulation
