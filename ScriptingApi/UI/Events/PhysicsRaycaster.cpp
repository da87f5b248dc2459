/*
 * Turns a pointer position into raycast results by casting a ray from the event camera and running
 * a bound physics query along it. Both Raycast overrides take the same path: ComputeRayAndDistance
 * rejects pointers the camera does not cover and yields the ray, QueryHits fills the hit array,
 * and ResultOfHit builds each result for the caller's list. The 3D version then sorts what it
 * appended, while the 2D version measures its own distances and adds sprite sorting data. The hit
 * array and m_LastMaxRayIntersections live on between calls so that a fixed-size query can reuse
 * its array.
 */
#include "ScriptingApi/UI/Events/PhysicsRaycaster.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/Core/ScreenQueries.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UI/Events/PhysicsQueryBindings.h"
#include "ScriptingApi/UI/Events/UIAssembly.h"

namespace VeltoEngine::UIEvents
{
namespace
{

// The reused array when it still fits the query, else a new one.
void FitReusedHits(managed::Ref<managed::ArrayBase>& hits, int32_t& lastCount, int32_t count, const managed::Class* hitClass)
{
    // A last count of 0, left behind by an allocating query, can't match here because the caller
    // passes a positive count; that query's array is therefore replaced even if its length happens
    // to fit. The element class must match too, since the records are later read through hitClass.
    if (lastCount == count && hits && hits->GetLength() == count && hits->GetElementClass() == hitClass)
        return;
    hits = managed::ArrayBase::Create(hitClass, count);
    lastCount = count;
}

// The last `count` results nearer first, each indexed by its place.
void SortAppendedByDistance(BaseRaycaster::ResultList* results, int32_t count)
{
    // The list may already hold results from before this raycast, so only the tail is touched:
    // with 5 results and a count of 3, first is 2 and entries 2 to 4 are sorted. The count must
    // not exceed the list's own.
    const int32_t first = results->GetCount() - count;
    RaycastResult* data = results->GetBackingArray()->Data() + first;
    // An insertion sort with a strict comparison, so hits at equal distance keep the query's
    // order.
    for (int32_t i = 1; i < count; ++i)
        for (int32_t j = i; j > 0 && data[j].distance < data[j - 1].distance; --j)
            std::swap(data[j], data[j - 1]);
    // The indices given while appending followed the query's order and no longer match after the
    // swaps, so the tail is numbered again.
    for (int32_t i = 0; i < count; ++i)
        data[i].index = static_cast<float>(first + i);
}

// The hits of the allocating query (entries 0) or of the reusing one into
// the fitted array: their number, or -1 when that slot is empty.
int32_t QueryHits(bool twoD, Ray ray, float distance, int32_t mask, int32_t entries, managed::Ref<managed::ArrayBase>& hits,
                  int32_t& lastCount, const managed::Class*& hitClass)
{
    managed::Ref<PhysicsQueryBindings> bindings = PhysicsQueryBindings::get_instance();
    const PhysicsQuerySlot slot = entries == 0 ? (twoD ? PhysicsQuerySlot::RayIntersectionAll2D : PhysicsQuerySlot::Raycast3DAll)
                                               : (twoD ? PhysicsQuerySlot::RayIntersectionAll2DNonAlloc : PhysicsQuerySlot::Raycast3DNonAlloc);
    // On this path hits, lastCount and hitClass stay as they were. Both callers take -1 as nothing
    // to report.
    if (!bindings->HasSlot(slot))
        return -1;
    hitClass = bindings->GetHitClass(slot);
    if (entries == 0)
    {
        hits = twoD ? bindings->RayIntersectionAll2D(ray, distance, mask) : bindings->Raycast3DAll(ray, distance, mask);
        // The new array is not the reused one: the next reusing raycast
        // makes its own again.
        lastCount = 0;
        return hits ? hits->GetLength() : 0;
    }
    FitReusedHits(hits, lastCount, entries, hitClass);
    const int32_t count = twoD ? bindings->RayIntersectionAll2DNonAlloc(ray, hits.Get(), distance, mask)
                               : bindings->Raycast3DNonAlloc(ray, hits.Get(), distance, mask);
    // The clamp keeps the callers' loops inside the array: with 8 entries a query result of 3
    // stays 3, and a negative one becomes 0. Records past the returned count may be left from an
    // earlier raycast and must not be read.
    return std::min(std::max(count, 0), hits->GetLength());
}

// A result of the raycaster for the hit record, indexed by its place.
RaycastResult ResultOfHit(BaseRaycaster* raycaster, const managed::Class* hitClass, const void* record, const PhysicsHit& hit,
                          PointerEventData* eventData, int32_t displayIndex, int32_t index)
{
    RaycastResult result;
    result.m_GameObject = PhysicsQueryBindings::ReadHitGameObject(hitClass, record);
    result.module = managed::Ref<BaseRaycaster>(raycaster);
    // Taken from the hit and not from the record again, so that the 2D raycaster can put in its
    // own distance first.
    result.distance = hit.distance;
    result.worldPosition = hit.point;
    result.worldNormal = hit.normal;
    result.screenPosition = eventData->position;
    result.displayIndex = displayIndex;
    result.index = static_cast<float>(index);
    return result;
}
} // namespace

managed::Ref<Camera> PhysicsRaycaster::get_eventCamera()
{
    // The engine's equality operator is used in place of a plain pointer test because it also
    // counts a destroyed camera as null, which makes the cache look up the component again.
    if (VeltoEngine::Object::op_Equality(m_EventCamera.Get(), nullptr))
        m_EventCamera = GetComponent<Camera>();
    // The main camera is returned without being cached, so a change of main camera shows at the
    // next call.
    if (VeltoEngine::Object::op_Equality(m_EventCamera.Get(), nullptr))
        return Camera::get_main();
    return m_EventCamera;
}

int32_t PhysicsRaycaster::get_depth()
{
    managed::Ref<Camera> camera = get_eventCamera();
    if (VeltoEngine::Object::op_Equality(camera.Get(), nullptr))
        return 0xFFFFFF;
    // The cast drops the fraction toward zero, so depths 1.9 and 1.2 both give 1.
    return static_cast<int32_t>(camera->get_depth());
}

int32_t PhysicsRaycaster::get_finalEventMask()
{
    managed::Ref<Camera> camera = get_eventCamera();
    if (VeltoEngine::Object::op_Equality(camera.Get(), nullptr))
        return kNoEventMaskSet;
    // Only layers present in both masks remain: culling mask 0b0111 with event mask 0b0101 gives
    // 0b0101. The default event mask of -1 has every bit set and leaves the culling mask
    // unchanged.
    return camera->get_cullingMask() & LayerMask::op_ImplicitToInt(m_EventMask);
}

bool PhysicsRaycaster::ComputeRayAndDistance(PointerEventData* eventData, Ray& ray, int32_t& eventDisplayIndex, float& distanceToClipPlane)
{
    managed::Ref<Camera> camera = get_eventCamera();
    if (VeltoEngine::Object::op_Equality(camera.Get(), nullptr))
        return false;
    const Vector2 position = eventData->position;
    Vector3 eventPosition = GetScreenQueries().RelativeMouseAt(Vector3(position.x, position.y, 0.0f));
    // An all-zero answer is taken as no display information: the pointer's own position is used
    // and eventDisplayIndex keeps the caller's value, which is 0 in both Raycast methods.
    // Otherwise z carries the display number and x and y the position on that display.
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
    // The clip depth is divided by the ray's z component, because a slanted ray travels farther to
    // cover the same depth: planes at 1 and 101 with a z of 0.5 give a length of 200. The absolute
    // value keeps the length positive for rays toward negative z, and the Approximately test
    // avoids dividing by nearly zero.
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
    const managed::Class* hitClass = nullptr;
    const int32_t hitCount =
        QueryHits(false, ray, distance, get_finalEventMask(), RaycastEntryCount(), m_Hits, m_LastMaxRayIntersections, hitClass);
    for (int32_t i = 0; i < hitCount; ++i)
    {
        const void* record = m_Hits->GetElementAddress(i);
        resultAppendList->Add(ResultOfHit(this, hitClass, record, PhysicsQueryBindings::ReadHit(hitClass, record), eventData, displayIndex,
                                          resultAppendList->GetCount()));
    }
    // A single hit already has the right index from ResultOfHit, so sorting starts at two.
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
    // Of the five fields described here, just the event mask and the intersection limit are marked
    // for serialization; the camera, the hit array and its last count are working state.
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

void Physics2DRaycaster::Raycast(PointerEventData* eventData, ResultList* resultAppendList)
{
    Ray ray;
    int32_t displayIndex = 0;
    float distance = 0.0f;
    if (!ComputeRayAndDistance(eventData, ray, displayIndex, distance))
        return;
    const managed::Class* hitClass = nullptr;
    const int32_t hitCount =
        QueryHits(true, ray, distance, get_finalEventMask(), RaycastEntryCount(), m_Hits, m_LastMaxRayIntersections, hitClass);
    // Leaving early also spares the camera lookups when there is nothing to append.
    if (hitCount <= 0)
        return;
    managed::Ref<Transform> cameraTransform = managed::As<Transform>(get_eventCamera()->get_transform().Get());
    const Vector3 cameraPosition = cameraTransform->get_position();
    for (int32_t i = 0; i < hitCount; ++i)
    {
        const void* record = m_Hits->GetElementAddress(i);
        PhysicsHit hit = PhysicsQueryBindings::ReadHit(hitClass, record);
        // Replaces the query's distance with the straight line from the camera to the hit point,
        // whose z is 0 for 2D records. A camera at (0, 0, -10) and a hit at (3, 0, 0) give about
        // 10.44.
        hit.distance = Vector3::Distance(cameraPosition, hit.point);
        RaycastResult result = ResultOfHit(this, hitClass, record, hit, eventData, displayIndex, resultAppendList->GetCount());
        // The object is null when the hit's collider is gone; such a hit is still appended,
        // without sprite data.
        if (result.m_GameObject)
        {
            if (managed::Ref<SpriteRenderer> sprite = result.m_GameObject->GetComponent<SpriteRenderer>())
            {
                result.sortingLayer = sprite->get_sortingLayerID();
                result.sortingOrder = sprite->get_sortingOrder();
            }
        }
        resultAppendList->Add(result);
    }
}

void Physics2DRaycaster::Describe(managed::ClassBuilder<Physics2DRaycaster>& d)
{
    using namespace managed;
    d.Name(kUIEventsNamespace, "Physics2DRaycaster", kUIAssembly)
        .Attribute<AddComponentMenu>("Event/Physics 2D Raycaster")
        .Attribute<RequireComponent>("VeltoEngine.Camera");
    // A separate field from the base class's m_Hits, which it hides inside this class. The last
    // count, by contrast, is the inherited one.
    d.Field("m_Hits", &Physics2DRaycaster::m_Hits, kFieldPrivate);
    d.Method<&Physics2DRaycaster::Raycast>("Raycast", kMethodPublic | kMethodVirtual).Params({"eventData", "resultAppendList"});
}
MANAGED_CLASS_DEFINE(Physics2DRaycaster)
} // namespace VeltoEngine::UIEvents
