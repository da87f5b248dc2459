/*
 * Turns batches of kit ray hits into engine records and passes overlapped colliders to a user
 * callback. Both ray collectors point the kit at a member array for touches and share one
 * conversion, which adds the uv.
 */
#include "Runtime/Dynamics/PhysicsQueryCollectors.h"

#include "Runtime/Dynamics/Collider.h"

namespace
{
constexpr uint32_t kTouchStorageSize = 128;

void MakeTouchStorage(dynamic_array<physkit::RaycastHit>& storage, physkit::HitCallback<physkit::RaycastHit>& callback)
{
    storage.resize_initialized(kTouchStorageSize);
    // The kit writes through this raw pointer, so the array must not be resized during the query.
    callback.touches = storage.data();
    callback.maxNbTouches = static_cast<uint32_t>(storage.capacity());
}

void ConvertRaycastTouch(const physkit::RaycastHit& touch, RaycastHit& out)
{
    ConvertToRaycastHit(touch, out);
    out.uv = Vector2f(touch.u, touch.v);
}
} // namespace

// The base is built before m_TouchStorage exists, so it starts with no buffer and the body
// attaches one.
RaycastCallback::RaycastCallback() : physkit::HitCallback<physkit::RaycastHit>(nullptr, 0)
{
    results.reserve(kTouchStorageSize);
    MakeTouchStorage(m_TouchStorage, *this);
}

bool RaycastCallback::ProcessTouches(const physkit::RaycastHit* buffer, uint32_t n)
{
    if (results.capacity() < results.size() + n)
        results.reserve(results.size() + n);
    for (uint32_t i = 0; i < n; ++i)
        ConvertRaycastTouch(buffer[i], results.emplace_back());
    return true;
}

RaycastCallbackNonAlloc::RaycastCallbackNonAlloc(RaycastHit* output_, int32_t capacity_)
    : physkit::HitCallback<physkit::RaycastHit>(nullptr, 0), output(output_), capacity(capacity_)
{
    MakeTouchStorage(m_TouchStorage, *this);
}

bool RaycastCallbackNonAlloc::ProcessTouches(const physkit::RaycastHit* buffer, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        // With capacity 2 and a batch of 3, two records are written and the third hit returns
        // false.
        if (count >= capacity)
            return false;
        ConvertRaycastTouch(buffer[i], output[count++]);
    }
    return true;
}

physkit::QueryHitType PostFilteredUserCollector::PostFilter(const physkit::FilterData&, const physkit::QueryHit& hit)
{
    m_Callback.OnCollider(hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr);
    return physkit::kQueryHitNone;
}
