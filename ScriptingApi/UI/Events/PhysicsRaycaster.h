#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/UI/Events/BaseRaycaster.h"

// The raycasters of physics objects, through the camera on their own game
// object: 3D colliders, nearer first, and 2D colliders in the query's order.
// Both reach physics only through the query bindings and report nothing
// while the slot they need is empty.
namespace VeltoEngine::UIEvents
{
class PhysicsRaycaster : public BaseRaycaster
{
    MANAGED_CLASS(PhysicsRaycaster, BaseRaycaster)

public:
    static constexpr int32_t kNoEventMaskSet = -1;

    void Raycast(PointerEventData* eventData, ResultList* resultAppendList) override;
    // The camera of the game object (cached), else the main camera.
    managed::Ref<Camera> get_eventCamera() override;
    // The event camera's depth as an integer; 0xFFFFFF without one.
    int32_t get_depth();
    // The camera's culling mask within the event mask; -1 without a camera.
    int32_t get_finalEventMask();
    LayerMask get_eventMask() const { return m_EventMask; }
    void set_eventMask(LayerMask value) { m_EventMask = value; }
    // 0 reports every hit in a new array; a positive value reuses an array
    // of that many records. The value is kept as set; below 0 raycasts as 0.
    int32_t get_maxRayIntersections() const { return m_MaxRayIntersections; }
    void set_maxRayIntersections(int32_t value) { m_MaxRayIntersections = value; }

    // The camera ray through the pointer and its length (infinite for a ray
    // with no depth component), with the display the pointer is on; false
    // without a camera, for another display or outside the camera's pixels.
    bool ComputeRayAndDistance(PointerEventData* eventData, Ray& ray, int32_t& eventDisplayIndex, float& distanceToClipPlane);

protected:
    // The number of entries to reuse, or 0 for the allocating query.
    int32_t RaycastEntryCount() const { return m_MaxRayIntersections > 0 ? m_MaxRayIntersections : 0; }

    managed::Ref<Camera> m_EventCamera;
    LayerMask m_EventMask = LayerMask::op_ImplicitFromInt(kNoEventMaskSet);
    int32_t m_MaxRayIntersections = 0;
    int32_t m_LastMaxRayIntersections = 0;
    managed::Ref<managed::ArrayBase> m_Hits;
};

class Physics2DRaycaster : public PhysicsRaycaster
{
    MANAGED_CLASS(Physics2DRaycaster, PhysicsRaycaster)

public:
    // Each hit takes the sorting layer and order of the SpriteRenderer on
    // its object (0 and 0 without one).
    void Raycast(PointerEventData* eventData, ResultList* resultAppendList) override;

protected:
    managed::Ref<managed::ArrayBase> m_Hits;
};
} // namespace VeltoEngine::UIEvents
