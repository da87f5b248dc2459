#pragma once

#include <cstdint>

#include "Runtime/Dynamics/PhysicsQuery.h"
#include "Runtime/Utilities/dynamic_array.h"

// The collectors the multiple-hit queries hand the kit: the touch storage
// holds 128 kit hits, which the kit fills and hands over batch by batch;
// hits keep the kit's order. Both live for one query, in temporary memory.

// Every hit, without limit. Room for 128 records is reserved up front; a
// batch that needs more grows the results once, to the exact size.
class RaycastCallback : public physkit::HitCallback<physkit::RaycastHit>
{
public:
    RaycastCallback();
    bool ProcessTouches(const physkit::RaycastHit* buffer, uint32_t count) override;

    dynamic_array<RaycastHit> results{kMemTempAlloc};

private:
    dynamic_array<physkit::RaycastHit> m_TouchStorage{kMemTempAlloc};
};

// At most `capacity` hits into the caller's records; the query ends at the
// first hit that finds them full.
class RaycastCallbackNonAlloc : public physkit::HitCallback<physkit::RaycastHit>
{
public:
    RaycastCallbackNonAlloc(RaycastHit* output, int32_t capacity);
    bool ProcessTouches(const physkit::RaycastHit* buffer, uint32_t count) override;

    RaycastHit* output;
    int32_t capacity;
    int32_t count = 0;

private:
    dynamic_array<physkit::RaycastHit> m_TouchStorage{kMemTempAlloc};
};

// The overlap's filter: each overlapping shape's collider goes to the user
// callback and the kit records nothing.
class PostFilteredUserCollector : public CastFilter
{
public:
    PostFilteredUserCollector(const CastFilter& filter, OverlapColliderCallback& callback) : CastFilter(filter), m_Callback(callback) {}
    physkit::QueryHitType PostFilter(const physkit::FilterData& filterData, const physkit::QueryHit& hit) override;

private:
    OverlapColliderCallback& m_Callback;
};
