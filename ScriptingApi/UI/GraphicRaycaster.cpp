/*
 * Finds which graphics of one canvas lie under a pointer and appends them to the caller's result
 * list, front-most first. Raycast takes its candidates from GraphicRegistry, settles display and
 * camera, and rejects a pointer outside the view. It then asks physics for a blocking distance
 * where the settings call for it, lets RaycastGraphics filter and sort, and drops graphics that
 * are reversed, behind the camera or blocked. Two lists are reused between calls: the raycaster's
 * own result list is cleared before it is filled, the static sorting list after it has been copied
 * out.
 */
#include "ScriptingApi/UI/GraphicRaycaster.h"

#include <cfloat>
#include <cmath>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/ScreenQueries.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UI/Events/PhysicsQueryBindings.h"
#include "ScriptingApi/UI/Graphic.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UIModule/RectTransformUtility.h"

namespace VeltoEngine::UI
{
namespace
{
using UIEvents::PhysicsQueryBindings;
using UIEvents::PhysicsQuerySlot;

// Goes through the engine's own equality operator rather than comparing pointers, so the operator
// decides what counts as null.
bool IsGone(VeltoEngine::Object* object)
{
    return VeltoEngine::Object::op_Equality(object, nullptr);
}

const Vector3 kGraphicForward(0.0f, 0.0f, 1.0f);

// Higher depth first.
int32_t CompareDepth(const managed::Ref<Graphic>& lhs, const managed::Ref<Graphic>& rhs)
{
    // Depths 5 and 2 give -1, which puts 5 first. Comparing instead of subtracting cannot
    // overflow.
    const int32_t left = lhs->get_depth();
    const int32_t right = rhs->get_depth();
    return right < left ? -1 : (right > left ? 1 : 0);
}

// The distance of the first hit of a bound all-hits query, when it had one.
bool FirstHitDistance(PhysicsQueryBindings& bindings, PhysicsQuerySlot slot, const managed::Ref<managed::ArrayBase>& hits, float& distance)
{
    // No hit leaves distance as the caller set it, so a starting value of FLT_MAX keeps meaning
    // "nothing blocks".
    if (!hits || hits->GetLength() == 0)
        return false;
    // Takes element 0 as it comes; the array is not searched for a nearer hit.
    distance = PhysicsQueryBindings::ReadHit(bindings.GetHitClass(slot), hits->GetElementAddress(0)).distance;
    return true;
}

GraphicRaycasterStatics& GraphicRaycasterStaticsRef()
{
    return *managed::GetStatics<GraphicRaycasterStatics>();
}
} // namespace

// The list is made once here and refilled by each Raycast, which avoids a new list per pointer
// query.
GraphicRaycaster::GraphicRaycaster() : m_RaycastResults(managed::New<GraphicList>()) {}

managed::Ref<Canvas> GraphicRaycaster::get_canvas()
{
    // A lookup that finds no canvas leaves the cache gone, so the next call searches again. A
    // canvas added later is therefore picked up.
    if (IsGone(m_CachedCanvas.Get()))
        m_CachedCanvas = GetComponent<Canvas>();
    return m_CachedCanvas;
}

int32_t GraphicRaycaster::get_sortOrderPriority()
{
    managed::Ref<Canvas> canvas = get_canvas();
    if (!IsGone(canvas.Get()) && canvas->get_renderMode() == RenderMode::ScreenSpaceOverlay)
        return canvas->get_sortingOrder();
    return BaseRaycaster::get_sortOrderPriority();
}

int32_t GraphicRaycaster::get_renderOrderPriority()
{
    managed::Ref<Canvas> canvas = get_canvas();
    // The order comes from the root canvas, so nested overlay canvases under one root report the
    // same value.
    if (!IsGone(canvas.Get()) && canvas->get_renderMode() == RenderMode::ScreenSpaceOverlay)
        return canvas->get_rootCanvas()->get_renderOrder();
    return BaseRaycaster::get_renderOrderPriority();
}

managed::Ref<Camera> GraphicRaycaster::get_eventCamera()
{
    managed::Ref<Canvas> canvas = get_canvas();
    if (IsGone(canvas.Get()))
        return managed::Ref<Camera>();
    const RenderMode mode = canvas->get_renderMode();
    managed::Ref<Camera> worldCamera = canvas->get_worldCamera();
    // A ScreenSpaceCamera canvas without its camera is treated like an overlay here. The fallback
    // to the main camera below is thus left to the remaining mode.
    if (mode == RenderMode::ScreenSpaceOverlay || (mode == RenderMode::ScreenSpaceCamera && IsGone(worldCamera.Get())))
        return managed::Ref<Camera>();
    return !IsGone(worldCamera.Get()) ? worldCamera : Camera::get_main();
}

void GraphicRaycaster::Raycast(UIEvents::PointerEventData* eventData, ResultList* resultAppendList)
{
    managed::Ref<Canvas> canvas = get_canvas();
    if (IsGone(canvas.Get()))
        return;
    // This is the registry's own set or its shared empty one, not a copy, so it is only read here.
    managed::Ref<GraphicRegistry::GraphicSet> canvasGraphics = GraphicRegistry::GetGraphicsForCanvas(canvas.Get());
    if (!canvasGraphics || canvasGraphics->get_Count() == 0)
        return;
    managed::Ref<Camera> camera = get_eventCamera();
    const bool hasCamera = !IsGone(camera.Get());
    const bool overlay = canvas->get_renderMode() == RenderMode::ScreenSpaceOverlay;
    // Without a usable camera the canvas names the display; otherwise the camera's target display
    // counts, whatever the canvas says.
    const int32_t displayIndex = overlay || !hasCamera ? canvas->get_targetDisplay() : camera->get_targetDisplay();

    ScreenQueries& screen = GetScreenQueries();
    const Vector2 pointer = eventData->position;
    Vector3 eventPosition = screen.RelativeMouseAt(Vector3(pointer.x, pointer.y, 0.0f));
    // An all-zero answer is taken as "no display-relative position" and the raw pointer position
    // is used. In that case no display check takes place.
    if (eventPosition.x != 0.0f || eventPosition.y != 0.0f || eventPosition.z != 0.0f)
    {
        // The z component carries the display number: z = 1 with displayIndex 0 means the pointer
        // is on another display, and nothing is appended.
        if (static_cast<int32_t>(eventPosition.z) != displayIndex)
            return;
    }
    else
    {
        eventPosition = Vector3(pointer.x, pointer.y, 0.0f);
    }

    Vector2 viewport;
    if (!hasCamera)
    {
        int32_t width = screen.ScreenWidth();
        int32_t height = screen.ScreenHeight();
        // Display 0 and an index beyond the display count keep the main screen's size.
        if (displayIndex > 0 && displayIndex < screen.DisplayCount())
            screen.DisplaySystemSize(displayIndex, width, height);
        // A pointer at (960, 540) on a 1920 by 1080 screen gives (0.5, 0.5).
        viewport = Vector2(eventPosition.x / static_cast<float>(width), eventPosition.y / static_cast<float>(height));
    }
    else
    {
        const Vector3 point = camera->ScreenToViewportPoint(eventPosition);
        viewport = Vector2(point.x, point.y);
    }
    // Written so that a screen without a size (a NaN position) is outside.
    if (!(viewport.x >= 0.0f && viewport.x <= 1.0f && viewport.y >= 0.0f && viewport.y <= 1.0f))
        return;

    // With no physics hit this stays above any ordinary graphic distance, so the later comparison
    // blocks nothing.
    float hitDistance = FLT_MAX;
    Ray ray;
    if (hasCamera)
        ray = camera->ScreenPointToRay(eventPosition);
    if (!overlay && m_BlockingObjects != BlockingObjects::None)
    {
        float maxDistance = 100.0f;
        if (hasCamera)
        {
            const float directionZ = ray.get_direction().z;
            // Stretches the clip range to the length of a slanted ray: near 1, far 101 and a
            // direction z of 0.5 give 100 / 0.5 = 200. A z close to zero would make the division
            // blow up, so the reach becomes infinite instead.
            maxDistance = Mathf::Approximately(0.0f, directionZ)
                              ? INFINITY
                              : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / directionZ);
        }
        managed::Ref<PhysicsQueryBindings> bindings = PhysicsQueryBindings::get_instance();
        const int32_t mask = LayerMask::op_ImplicitToInt(m_BlockingMask);
        // The slot is checked before the query is made. Where the 3D query is not bound,
        // hitDistance stays unchanged and no graphic is blocked by it.
        if ((m_BlockingObjects == BlockingObjects::ThreeD || m_BlockingObjects == BlockingObjects::All) &&
            bindings->HasSlot(PhysicsQuerySlot::Raycast3DAll))
            FirstHitDistance(*bindings, PhysicsQuerySlot::Raycast3DAll, bindings->Raycast3DAll(ray, maxDistance, mask), hitDistance);
        if ((m_BlockingObjects == BlockingObjects::TwoD || m_BlockingObjects == BlockingObjects::All) &&
            bindings->HasSlot(PhysicsQuerySlot::RayIntersectionAll2D))
            FirstHitDistance(*bindings, PhysicsQuerySlot::RayIntersectionAll2D, bindings->RayIntersectionAll2D(ray, maxDistance, mask),
                             hitDistance);
    }

    const Vector2 screenPosition(eventPosition.x, eventPosition.y);
    // RaycastGraphics appends, so hits of the previous query would come back without this.
    m_RaycastResults->Clear();
    RaycastGraphics(canvas.Get(), camera.Get(), screenPosition, canvasGraphics.Get(), m_RaycastResults.Get());

    // Without a camera the viewer is taken to look along +z. A graphic turned half a circle about
    // y then faces (0, 0, -1), the dot product is -1 and it is skipped.
    Vector3 reference = kGraphicForward;
    if (hasCamera)
        reference = Quaternion::op_MultiplyVector3(managed::As<Transform>(camera->get_transform().Get())->get_rotation(), kGraphicForward);
    for (int32_t i = 0; i < m_RaycastResults->GetCount(); ++i)
    {
        managed::Ref<Graphic> graphic = m_RaycastResults->GetItem(i);
        managed::Ref<GameObject> gameObject = graphic->get_gameObject();
        managed::Ref<Transform> transform = managed::As<Transform>(gameObject->get_transform().Get());
        if (m_IgnoreReversedGraphics)
        {
            const Vector3 facing = Quaternion::op_MultiplyVector3(transform->get_rotation(), kGraphicForward);
            // The negated test also rejects a graphic seen exactly edge-on, where the dot product
            // is 0.
            if (!(Vector3::Dot(reference, facing) > 0.0f))
                continue;
        }
        // Overlay and cameraless graphics keep distance 0, as there is no ray to measure along.
        float distance = 0.0f;
        if (hasCamera && !overlay)
        {
            const Vector3 normal = transform->get_forward();
            // Intersects the ray with the graphic's plane: dot(normal, position - origin) /
            // dot(normal, direction). Origin z -10, graphic z 0 and both vectors along +z give 10
            // / 1 = 10. A negative value means the plane lies behind the ray's start.
            distance = Vector3::Dot(normal, Vector3::op_Subtraction(transform->get_position(), ray.get_origin())) /
                       Vector3::Dot(normal, ray.get_direction());
            if (distance < 0.0f)
                continue;
        }
        // A tie goes to the physics object: a graphic at exactly the hit distance is dropped.
        if (distance >= hitDistance)
            continue;
        UIEvents::RaycastResult result;
        result.m_GameObject = gameObject;
        result.module = managed::Ref<BaseRaycaster>(this);
        result.distance = distance;
        result.screenPosition = screenPosition;
        result.displayIndex = displayIndex;
        // Counts what the list already holds, including entries present before this call, so the
        // first hit after two earlier ones gets index 2.
        result.index = static_cast<float>(resultAppendList->GetCount());
        result.depth = graphic->get_depth();
        result.sortingLayer = canvas->get_sortingLayerID();
        result.sortingOrder = canvas->get_sortingOrder();
        resultAppendList->Add(result);
    }
}

void GraphicRaycaster::RaycastGraphics(Canvas*, Camera* eventCamera, Vector2 pointerPosition, GraphicRegistry::GraphicSet* foundGraphics,
                                       GraphicList* results)
{
    const bool hasCamera = !IsGone(eventCamera);
    // Shared by every raycaster through the statics. The code below relies on it being empty on
    // entry and empties it again at the end.
    GraphicList& sorted = *GraphicRaycasterStaticsRef().s_SortedGraphics;
    for (int32_t i = 0; i < foundGraphics->get_Count(); ++i)
    {
        managed::Ref<Graphic> graphic = foundGraphics->get_Item(i);
        // The cheap tests run first; the virtual Raycast of the graphic comes last and is reached
        // only by candidates that passed the others. Depth -1 marks a graphic that is not drawn.
        if (graphic->get_depth() == -1 || !graphic->get_raycastTarget())
            continue;
        managed::Ref<CanvasRenderer> renderer = graphic->get_canvasRenderer();
        if (IsGone(renderer.Get()) || renderer->get_cull())
            continue;
        managed::Ref<RectTransform> rectTransform = graphic->get_rectTransform();
        if (!RectTransformUtility::RectangleContainsScreenPoint(rectTransform.Get(), pointerPosition, eventCamera))
            continue;
        // Tests the transform's position alone, not the corners, so a large tilted graphic is
        // judged by that one point.
        if (hasCamera && eventCamera->WorldToScreenPoint(rectTransform->get_position()).z > eventCamera->get_farClipPlane())
            continue;
        if (graphic->Raycast(pointerPosition, eventCamera))
            sorted.Add(graphic);
    }
    sorted.Sort(GraphicRaycasterStaticsRef().s_DepthComparison.Get());
    for (int32_t i = 0; i < sorted.GetCount(); ++i)
        results->Add(sorted.GetItem(i));
    // Leaves the shared list empty for the next call and drops its references to the graphics.
    sorted.Clear();
}

// Registers the class with the managed runtime. Names given as strings, flags and parameter names
// must follow the declarations, since the runtime sees the class through this description.
void GraphicRaycaster::Describe(managed::ClassBuilder<GraphicRaycaster>& d)
{
    using namespace managed;
    constexpr uint32_t kOverride = kMethodPublic | kMethodVirtual;
    d.Name(kUINamespace, "GraphicRaycaster", kUIAssembly).Attribute<AddComponentMenu>("Event/Graphic Raycaster");
    // Static fields are stored in GraphicRaycasterStatics but are described here as members of the
    // raycaster, and once more in that class's own Describe.
    d.StaticField("s_SortedGraphics", &GraphicRaycasterStatics::s_SortedGraphics, kFieldPrivate | kFieldInitOnly);
    d.StaticField("s_DepthComparison", &GraphicRaycasterStatics::s_DepthComparison, kFieldPrivate);
    // The former name lets data saved under the old field name still load; dropping it would lose
    // those settings.
    d.Field("m_IgnoreReversedGraphics", &GraphicRaycaster::m_IgnoreReversedGraphics, kFieldFamily)
        .SerializeField()
        .FormerlySerializedAs("ignoreReversedGraphics");
    d.Field("m_BlockingObjects", &GraphicRaycaster::m_BlockingObjects, kFieldFamily).SerializeField().FormerlySerializedAs("blockingObjects");
    d.Field("m_BlockingMask", &GraphicRaycaster::m_BlockingMask, kFieldFamily).SerializeField();
    d.Field("m_CachedCanvas", &GraphicRaycaster::m_CachedCanvas, kFieldPrivate);
    d.Field("m_RaycastResults", &GraphicRaycaster::m_RaycastResults, kFieldPrivate | kFieldInitOnly);
    d.Method<&GraphicRaycaster::get_sortOrderPriority>("get_sortOrderPriority", kOverride | kMethodSpecialName);
    d.Method<&GraphicRaycaster::get_renderOrderPriority>("get_renderOrderPriority", kOverride | kMethodSpecialName);
    d.Method<&GraphicRaycaster::get_eventCamera>("get_eventCamera", kOverride | kMethodSpecialName);
    d.Method<&GraphicRaycaster::Raycast>("Raycast", kOverride).Params({"eventData", "resultAppendList"});
    d.Property<&GraphicRaycaster::get_ignoreReversedGraphics, &GraphicRaycaster::set_ignoreReversedGraphics>("ignoreReversedGraphics");
    d.Property<&GraphicRaycaster::get_blockingObjects, &GraphicRaycaster::set_blockingObjects>("blockingObjects");
    d.Property<&GraphicRaycaster::get_blockingMask, &GraphicRaycaster::set_blockingMask>("blockingMask");
    d.Method<&GraphicRaycaster::get_canvas>("get_canvas", kMethodPrivate | kMethodSpecialName);
    d.Method<&GraphicRaycaster::RaycastGraphics>("RaycastGraphics", kMethodPublic | kMethodStatic)
        .Params({"canvas", "eventCamera", "pointerPosition", "foundGraphics", "results"});
}
MANAGED_CLASS_DEFINE(GraphicRaycaster)

void GraphicRaycasterStatics::Describe(managed::ClassBuilder<GraphicRaycasterStatics>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "GraphicRaycaster/Statics", kUIAssembly);
    d.Field("s_SortedGraphics", &GraphicRaycasterStatics::s_SortedGraphics, kFieldPrivate | kFieldStatic);
    d.Field("s_DepthComparison", &GraphicRaycasterStatics::s_DepthComparison, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(GraphicRaycasterStatics)

void GraphicRaycasterStatics::Initialize()
{
    // Both objects are built once, so a query needs no new list or delegate for sorting.
    s_SortedGraphics = managed::New<GraphicRaycaster::GraphicList>();
    s_DepthComparison = managed::Comparison<managed::Ref<Graphic>>::Create(&CompareDepth);
}
} // namespace VeltoEngine::UI

void managed::ClassOf<VeltoEngine::UI::GraphicRaycaster::BlockingObjects>::Describe(
    ClassBuilder<VeltoEngine::UI::GraphicRaycaster::BlockingObjects>& d)
{
    // The bounds are the lowest and highest enumerator, None = 0 and All = 3, and must follow the
    // enum when it changes.
    d.Name(VeltoEngine::kUINamespace, "BlockingObjects", VeltoEngine::kUIAssembly).NestedIn<VeltoEngine::UI::GraphicRaycaster>().Defines(0, 3);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UI::GraphicRaycaster::BlockingObjects)
