#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/UI/Events/BaseRaycaster.h"
#include "ScriptingApi/UI/GraphicRegistry.h"
#include "ScriptingApi/UIModule/Canvas.h"

// The raycaster of a canvas: the canvas's graphics under the pointer that
// pass their own filters, face the viewer and lie in front of any blocking
// physics object, front-most first. Overlay canvases never ask physics.
namespace VeltoEngine::UI
{
class Graphic;

class GraphicRaycaster : public UIEvents::BaseRaycaster
{
    MANAGED_CLASS(GraphicRaycaster, UIEvents::BaseRaycaster)

public:
    using GraphicList = managed::Collections::Generic::List<managed::Ref<Graphic>>;

    enum class BlockingObjects : int32_t
    {
        None = 0,
        TwoD = 1,
        ThreeD = 2,
        All = 3,
    };

    GraphicRaycaster();

    // The overlay canvas's sorting order and its root's render order;
    // the base values for the other modes.
    int32_t get_sortOrderPriority() override;
    int32_t get_renderOrderPriority() override;
    // None for an overlay canvas and for a camera canvas without its camera;
    // otherwise the canvas's camera, else the main camera.
    managed::Ref<Camera> get_eventCamera() override;
    void Raycast(UIEvents::PointerEventData* eventData, ResultList* resultAppendList) override;

    bool get_ignoreReversedGraphics() const { return m_IgnoreReversedGraphics; }
    void set_ignoreReversedGraphics(bool value) { m_IgnoreReversedGraphics = value; }
    BlockingObjects get_blockingObjects() const { return m_BlockingObjects; }
    void set_blockingObjects(BlockingObjects value) { m_BlockingObjects = value; }
    LayerMask get_blockingMask() const { return m_BlockingMask; }
    void set_blockingMask(LayerMask value) { m_BlockingMask = value; }

    // The candidates that are drawn, raycast targets, contain the point as
    // the camera sees it, lie within its far plane and accept the point,
    // appended to hits highest depth first.
    static void RaycastGraphics(Canvas* canvas, Camera* eventCamera, Vector2 pointerPosition, GraphicRegistry::GraphicSet* foundGraphics,
                                GraphicList* results);

protected:
    // The canvas on this object, looked up again while the cache is null.
    managed::Ref<Canvas> get_canvas();

    bool m_IgnoreReversedGraphics = true;
    BlockingObjects m_BlockingObjects = BlockingObjects::None;
    LayerMask m_BlockingMask = LayerMask::op_ImplicitFromInt(-1);
    managed::Ref<Canvas> m_CachedCanvas;
    managed::Ref<GraphicList> m_RaycastResults;
};

class GraphicRaycasterStatics final : public managed::Object
{
    MANAGED_CLASS(GraphicRaycasterStatics, managed::Object)

public:
    void Initialize();

    managed::Ref<GraphicRaycaster::GraphicList> s_SortedGraphics;
    managed::Ref<managed::Comparison<managed::Ref<Graphic>>> s_DepthComparison;
};
} // namespace VeltoEngine::UI

MANAGED_ENUM(VeltoEngine::UI::GraphicRaycaster::BlockingObjects)
