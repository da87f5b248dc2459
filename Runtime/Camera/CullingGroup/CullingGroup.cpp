/*
 * Manages the lifetime and settings of culling groups and the global list of registered ones. The
 * list holds plain pointers and each group stores its own slot, so removal needs no search but
 * both sides must change together. The destructor unregisters the group, which keeps dead pointers
 * out of the list.
 */
#include "Runtime/Camera/CullingGroup/CullingGroup.h"

#include <algorithm>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Transform/Transform.h"

namespace
{
dynamic_array<CullingGroup*>* s_CullingGroups = nullptr;
} // namespace

dynamic_array<CullingGroup*>* GetCullingGroupList()
{
    return s_CullingGroups;
}

void CreateCullingGroupList()
{
    if (s_CullingGroups == nullptr)
        s_CullingGroups = new (VELTO_MALLOC(kMemCulling, sizeof(dynamic_array<CullingGroup*>))) dynamic_array<CullingGroup*>(kMemCulling);
}

void DestroyCullingGroupList()
{
    if (s_CullingGroups == nullptr)
        return;
    // Groups still registered stay with their scripts; they only lose their
    // place in the list.
    for (CullingGroup* group : *s_CullingGroups)
        group->m_Index = -1;
    // Built with placement new, so the destructor call and the free are separate steps. Every
    // group has index -1 by now, so its later destructor returns early from SetRegistered.
    s_CullingGroups->~dynamic_array<CullingGroup*>();
    VELTO_FREE(kMemCulling, s_CullingGroups);
    s_CullingGroups = nullptr;
}

CullingGroup::~CullingGroup()
{
    SetRegistered(false);
    m_ManagedObject.Release();
    m_StateChangeReceiver.Release();
}

void CullingGroup::SetRegistered(bool on)
{
    if (on == IsRegistered())
        return;
    if (on)
    {
        // Without a list the group stays unregistered, with its index still at -1.
        if (s_CullingGroups == nullptr)
            return;
        m_Index = static_cast<int32_t>(s_CullingGroups->size());
        s_CullingGroups->push_back(this);
        return;
    }
    if (s_CullingGroups != nullptr && static_cast<size_t>(m_Index) < s_CullingGroups->size())
    {
        // With A, B, C in slots 0, 1, 2, removing A puts C into slot 0 and sets its index to 0.
        // When the group is itself the last one, it is written over itself and popped, which is
        // why its index becomes -1 only afterwards.
        CullingGroup* last = s_CullingGroups->back();
        (*s_CullingGroups)[m_Index] = last;
        last->m_Index = m_Index;
        s_CullingGroups->pop_back();
    }
    m_Index = -1;
}

Vector3f CullingGroup::GetReferencePoint() const
{
    if (Transform* transform = m_ReferenceTransform)
        return transform->GetPosition();
    return m_ReferencePoint;
}

void CullingGroup::SetBoundingSpheres(const CullingGroupSphere* spheres, int32_t sphereCount)
{
    // A null pointer or a negative count gives an empty set.
    const size_t count = spheres != nullptr ? static_cast<size_t>(std::max(0, sphereCount)) : 0;
    m_Spheres.assign(spheres, spheres + count);
    m_States.clear();
    m_States.resize_initialized(count, 0);
    m_PreviousStates.clear();
    m_PreviousStates.resize_initialized(count, 0);
}

void CullingGroup::SetBoundingDistances(const float* distances, int32_t count)
{
    m_BandDistances.clear();
    if (distances == nullptr)
        return;
    // Limits of 10 and 20 are kept as 100 and 400, so the evaluation can compare squared lengths
    // without a square root.
    for (int32_t i = 0; i < count; ++i)
        m_BandDistances.push_back(distances[i] * distances[i]);
}

CullingGroup* NewCullingGroup()
{
    return new (VELTO_MALLOC_ALIGNED(kMemCulling, sizeof(CullingGroup), alignof(CullingGroup))) CullingGroup();
}

void DestroyCullingGroup(CullingGroup* group)
{
    if (group == nullptr)
        return;
    group->~CullingGroup();
    VELTO_FREE(kMemCulling, group);
}
