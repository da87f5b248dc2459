#include "ScriptingApi/UI/Events/PhysicsRaycaster.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/ScreenQueries.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UI/Events/PhysicsQueryBindings.h"
#include "ScriptingApi/UI/Events/UIAssembly.h"

namespace VeltoEngine::UIEvents
{
namespace
{
Physics2DRaycaster::SpriteSortingSource s_SpriteSortingSource = nullptr;

// The reused array when it still fits the query, else a new one.
void FitReusedHits(managed::Ref<managed::ArrayBase>& hits, int32_t& lastCount, int32_t count, const managed::Class* hitClass)
{
    if (lastCount == count && hits && hits->GetLength() == count && hits->GetElementClass() == hitClass)
        return;
    hits = managed::ArrayBase::Create(hitClass, count);
    lastCount = count;
}

// The last `count` results nearer first, each indexed by its place.
void SortAppendedByDistance(BaseRaycaster::ResultList* results, int32_t count)
{
    const int32_t first = results->GetCount() - count;
    RaycastResult* data = results->GetBackingArray()->Data() + first;
    for (int32_t i = 1; i < count; ++i)
        for (int32_t j = i; j > 0 && data[j].distance < data[j - 1].distance; --j)
            std::swap(data[j], data[j - 1]);
    for (int32_t i = 0; i < count; ++i)
        data[i].index = static_cast<float>(first + i);
}
} // namespace

managed::Ref<Camera> PhysicsRaycaster::get_eventCamera()
{
    if (VeltoEngine::Object::op_Equality(m_EventCamera.Get(), nullptr))
        m_EventCamera = GetComponent<Camera>();
    if (VeltoEngine::Object::op_Equality(m_EventCamera.Get(), nullptr))
        return Camera::get_main();
    return m_EventCamera;
}

int32_t PhysicsRaycaster::get_depth()
{
    managed::Ref<Camera> camera = get_eventCamera();
    if (VeltoEngine::Object::op_Equality(camera.Get(), nullptr))
        return 0xFFFFFF;
    return static_cast<int32_t>(camera->get_depth());
}

int32_t PhysicsRaycaster::get_finalEventMask()
{
    managed::Ref<Camera> camera = get_eventCamera();
    if (VeltoEngine::Object::op_Equality(camera.Get(), nullptr))
        return kNoEventMaskSet;
    return camera->get_cullingMask() & LayerMask::op_ImplicitToInt(m_EventMask);
}

bool PhysicsRaycaster::ComputeRayAndDistance(PointerEventData* eventData, Ray& ray, int32_t& eventDisplayIndex, float& distanceToClipPlane)
{
    managed::Ref<Camera> camera = get_eventCamera();
    if (VeltoEngine::Object::op_Equality(camera.Get(), nullptr))
        return false;
    const Vector2 position = eventData->position;
    Vector3 eventPosition = GetScreenQueries().RelativeMouseAt(Vector3(position.x, position.y, 0.0f));
    if (eventPosition.x != 0.0f || eventPosition.y != 0.0f || eventPosition.z != 0.0f)
    {
        eventDisplayIndex = static_cast<int32_t>(eventPosition.z);
        if (eventDisplayIndex != camera->get_targetDisplay())
            return false;
    }
    else
    {
        eventPosition = Vector3(position.x, position.y, 0.0f);
    }
    if (!camera->get_pixelRect().Contains(eventPosition))
        return false;
    ray = camera->ScreenPointToRay(eventPosition);
    const float directionZ = ray.get_direction().z;
    distanceToClipPlane = Mathf::Approximately(0.0f, directionZ)
                              ? INFINITY
                              : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / directionZ);
    return true;
}

void PhysicsRaycaster::Raycast(PointerEventData* eventData, ResultList* resultAppendList)
{
    Ray ray;
    int32_t displayIndex = 0;
    float distance = 0.0f;
    if (!ComputeRayAndDistance(eventData, ray, displayIndex, distance))
        return;
    managed::Ref<PhysicsQueryBindings> bindings = PhysicsQueryBindings::get_instance();
    const int32_t entries = RaycastEntryCount();
    const PhysicsQuerySlot slot = entries == 0 ? PhysicsQuerySlot::Raycast3DAll : PhysicsQuerySlot::Raycast3DNonAlloc;
    if (!bindings->HasSlot(slot))
        return;
    const managed::Class* hitClass = bindings->GetHitClass(slot);
    int32_t hitCount = 0;
    if (entries == 0)
    {
        m_Hits = bindings->Raycast3DAll(ray, distance, get_finalEventMask());
        // The new array is not the reused one: the next reusing raycast
        // allocates again.
        m_LastMaxRayIntersections = 0;
        hitCount = m_Hits ? m_Hits->GetLength() : 0;
    }
    else
    {
        FitReusedHits(m_Hits, m_LastMaxRayIntersections, entries, hitClass);
        hitCount = bindings->Raycast3DNonAlloc(ray, m_Hits.Get(), distance, get_finalEventMask());
        hitCount = std::min(std::max(hitCount, 0), m_Hits->GetLength());
    }
    for (int32_t i = 0; i < hitCount; ++i)
    {
        const void* record = m_Hits->GetElementAddress(i);
        const PhysicsHit hit = PhysicsQueryBindings::ReadHit(hitClass, record);
        RaycastResult result;
        result.m_GameObject = PhysicsQueryBindings::ReadHitGameObject(hitClass, record);
        result.module = managed::Ref<BaseRaycaster>(this);
        result.distance = hit.distance;
        result.worldPosition = hit.point;
        result.worldNormal = hit.normal;
        result.screenPosition = eventData->position;
        result.displayIndex = displayIndex;
        result.index = static_cast<float>(resultAppendList->GetCount());
        resultAppendList->Add(result);
    }
    if (hitCount > 1)
        SortAppendedByDistance(resultAppendList, hitCount);
}

void PhysicsRaycaster::Describe(managed::ClassBuilder<PhysicsRaycaster>& d)
{
    using namespace managed;
    constexpr uint32_t kOverride = kMethodPublic | kMethodVirtual;
    d.Name(kUIEventsNamespace, "PhysicsRaycaster", kUIAssembly)
        .Attribute<AddComponentMenu>("Event/Physics Raycaster")
        .Attribute<RequireComponent>("VeltoEngine.Camera");
    d.Field("m_EventCamera", &PhysicsRaycaster::m_EventCamera, kFieldFamily);
    d.Field("m_EventMask", &PhysicsRaycaster::m_EventMask, kFieldFamily).SerializeField();
    d.Field("m_MaxRayIntersections", &PhysicsRaycaster::m_MaxRayIntersections, kFieldFamily).SerializeField();
    d.Field("m_LastMaxRayIntersections", &PhysicsRaycaster::m_LastMaxRayIntersections, kFieldFamily);
    d.Field("m_Hits", &PhysicsRaycaster::m_Hits, kFieldFamily);
    d.Method<&PhysicsRaycaster::Raycast>("Raycast", kOverride).Params({"eventData", "resultAppendList"});
    d.Method<&PhysicsRaycaster::get_eventCamera>("get_eventCamera", kOverride | kMethodSpecialName);
    d.Property<&PhysicsRaycaster::get_depth>("depth");
    d.Property<&PhysicsRaycaster::get_finalEventMask>("finalEventMask");
    d.Property<&PhysicsRaycaster::get_eventMask, &PhysicsRaycaster::set_eventMask>("eventMask");
    d.Property<&PhysicsRaycaster::get_maxRayIntersections, &PhysicsRaycaster::set_maxRayIntersections>("maxRayIntersections");
    d.Method<&PhysicsRaycaster::ComputeRayAndDistance>("ComputeRayAndDistance", kMethodFamily)
        .Params({"eventData", "ray", "eventDisplayIndex", "distanceToClipPlane"});
}
MANAGED_CLASS_DEFINE(PhysicsRaycaster)

void Physics2DRaycaster::SetSpriteSortingSource(SpriteSortingSource source)
{
    s_SpriteSortingSource = source;
}

void Physics2DRaycaster::Raycast(PointerEventData* eventData, ResultList* resultAppendList)
{
    Ray ray;
    int32_t displayIndex = 0;
    float distance = 0.0f;
    if (!ComputeRayAndDistance(eventData, ray, displayIndex, distance))
        return;
    managed::Ref<PhysicsQueryBindings> bindings = PhysicsQueryBindings::get_instance();
    const int32_t entries = RaycastEntryCount();
    const PhysicsQuerySlot slot = entries == 0 ? PhysicsQuerySlot::RayIntersectionAll2D : PhysicsQuerySlot::RayIntersectionAll2DNonAlloc;
    if (!bindings->HasSlot(slot))
        return;
    const managed::Class* hitClass = bindings->GetHitClass(slot);
    int32_t hitCount = 0;
    if (entries == 0)
    {
        m_Hits = bindings->RayIntersectionAll2D(ray, distance, get_finalEventMask());
        m_LastMaxRayIntersections = 0;
        hitCount = m_Hits ? m_Hits->GetLength() : 0;
    }
    else
    {
        FitReusedHits(m_Hits, m_LastMaxRayIntersections, entries, hitClass);
        hitCount = bindings->RayIntersectionAll2DNonAlloc(ray, m_Hits.Get(), distance, get_finalEventMask());
        hitCount = std::min(std::max(hitCount, 0), m_Hits->GetLength());
    }
    if (hitCount == 0)
        return;
    managed::Ref<Transform> cameraTransform = managed::As<Transform>(get_eventCamera()->get_transform().Get());
    const Vector3 cameraPosition = cameraTransform->get_position();
    for (int32_t i = 0; i < hitCount; ++i)
    {
        const void* record = m_Hits->GetElementAddress(i);
        const PhysicsHit hit = PhysicsQueryBindings::ReadHit(hitClass, record);
        RaycastResult result;
        result.m_GameObject = PhysicsQueryBindings::ReadHitGameObject(hitClass, record);
        if (s_SpriteSortingSource != nullptr && result.m_GameObject)
        {
            int32_t layer = 0;
            int32_t order = 0;
            if (s_SpriteSortingSource(result.m_GameObject.Get(), layer, order))
            {
                result.sortingLayer = layer;
                result.sortingOrder = order;
            }
        }
        result.module = managed::Ref<BaseRaycaster>(this);
        result.distance = Vector3::Distance(cameraPosition, hit.point);
        result.worldPosition = hit.point;
        result.worldNormal = hit.normal;
        result.screenPosition = eventData->position;
        result.displayIndex = displayIndex;
        result.index = static_cast<float>(resultAppendList->GetCount());
        resultAppendList->Add(result);
    }
}

void Physics2DRaycaster::Describe(managed::ClassBuilder<Physics2DRaycaster>& d)
{
    using namespace managed;
    d.Name(kUIEventsNamespace, "Physics2DRaycaster", kUIAssembly)
        .Attribute<AddComponentMenu>("Event/Physics 2D Raycaster")
        .Attribute<RequireComponent>("VeltoEngine.Camera");
    d.Field("m_Hits", &Physics2DRaycaster::m_Hits, kFieldPrivate);
    d.Method<&Physics2DRaycaster::Raycast>("Raycast", kMethodPublic | kMethodVirtual).Params({"eventData", "resultAppendList"});
}
MANAGED_CLASS_DEFINE(Physics2DRaycaster)
} // namespace VeltoEngine::UIEvents
