/*
 * Keeps one LOD group in step with the selection manager: the serialised levels and settings live
 * here, the data used for culling lives in the manager under m_GroupIndex. Joining takes an index,
 * registers the transform with both change systems, pushes the group's data and then claims the
 * renderers; leaving undoes this. The setters store a field and push the data again, which has no
 * effect while the index is 0. Replacing the levels, or loading them into a joined group, goes
 * through Refresh, because the renderer links must be rebuilt as well.
 */
#include "Runtime/Graphics/LOD/LODGroup.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

VELTO_IMPLEMENT_OBJECT_CLASS(LODGroup, LODGroup::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(LODGroup)

// The renderer kinds that count as a billboard level (their records are
// named by type whether or not their classes are built).
class BillboardRenderer;
class MeshRenderer;

LODGroup::LODGroup(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

LODGroup::~LODGroup() = default;

void LODGroup::Reset()
{
    Super::Reset();
    m_LocalReferencePoint = Vector3f(0, 0, 0);
    m_Size = 1.0f;
    m_FadeMode = kLODFadeModeNone;
    m_AnimateCrossFading = 0;
    m_LastLODIsBillboard = 0;
}

void LODGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // A level is one bit of a uint8_t mask, so entries past the limit could not be represented.
    if (m_LODs.size() > kMaximumLODLevels)
        m_LODs.resize_initialized(kMaximumLODLevels);
}

void LODGroup::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // A read changed the levels of a group already in the manager.
    if (IsAddedToManager() && (mode & kAwakeActivationChanged) == 0)
        Refresh();
}

// A renderer listed in levels 0 and 2 gets 0b101, and one listed nowhere gets 0.
uint8_t LODGroup::GetLODMask(InstanceID renderer) const
{
    uint8_t mask = 0;
    for (size_t level = 0; level < m_LODs.size() && level < kMaximumLODLevels; ++level)
        for (const LODRenderer& entry : m_LODs[level].renderers)
            if (entry.renderer.GetInstanceID() == renderer)
                mask = static_cast<uint8_t>(mask | (1u << level));
    return mask;
}

// Drops only the cache entry, by moving the last one into its place. The renderer's own link is
// left alone; AttachRenderers of the claiming group overwrites it.
void LODGroup::RemoveRenderer(Renderer& renderer)
{
    auto it = std::find(m_CachedRenderers.begin(), m_CachedRenderers.end(), &renderer);
    if (it == m_CachedRenderers.end())
        return;
    *it = m_CachedRenderers.back();
    m_CachedRenderers.pop_back();
}

void LODGroup::AttachRenderers()
{
    for (const LOD& level : m_LODs)
        for (const LODRenderer& entry : level.renderers)
        {
            Renderer* renderer = entry.renderer.Get();
            // A renderer may be listed in several levels; searching the cache attaches it just
            // once.
            if (renderer == nullptr || std::find(m_CachedRenderers.begin(), m_CachedRenderers.end(), renderer) != m_CachedRenderers.end())
                continue;
            // A renderer belongs to one group: the last to list it.
            if (RendererLODGroup* previous = renderer->GetLODGroup(); previous != nullptr && previous != this)
                previous->RemoveRenderer(*renderer);
            renderer->SetLODGroup(this);
            renderer->UpdateLODData();
            m_CachedRenderers.push_back(renderer);
        }
}

void LODGroup::DetachRenderers()
{
    for (Renderer* renderer : m_CachedRenderers)
    {
        // Only a link that still points here is cleared, so a renderer that has moved to another
        // group keeps its new link.
        if (renderer->GetLODGroup() != this)
            continue;
        renderer->SetLODGroup(nullptr);
        renderer->UpdateLODData();
    }
    m_CachedRenderers.clear();
}

void LODGroup::AddToManager()
{
    LODSelectionManager* manager = GetLODSelectionManager();
    // A nonzero index means the group has already joined; taking another would leave the first one
    // allocated.
    if (manager == nullptr || m_GroupIndex != 0)
        return;
    m_GroupIndex = manager->AddGroup();
    if (Transform* transform = GetGameObjectPtr() != nullptr ? GetTransformPtr() : nullptr)
    {
        TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
        const TransformAccess access = transform->GetTransformAccess();
        dispatch.SetSystemInterested(access, manager->GetPositionRotationSystem(), true);
        dispatch.SetSystemInterested(access, manager->GetScaleSystem(), true);
    }
    // The data goes in before the renderers attach, so the index they are given already has its
    // levels and reference point behind it.
    UpdateGroupData();
    AttachRenderers();
}

void LODGroup::RemoveFromManager()
{
    // Runs ahead of the manager check, so the renderer links are cleared even when the manager is
    // gone.
    DetachRenderers();
    LODSelectionManager* manager = GetLODSelectionManager();
    if (manager == nullptr || m_GroupIndex == 0)
    {
        m_GroupIndex = 0;
        return;
    }
    if (Transform* transform = GetGameObjectPtr() != nullptr ? GetTransformPtr() : nullptr)
    {
        TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
        const TransformAccess access = transform->GetTransformAccess();
        dispatch.SetSystemInterested(access, manager->GetPositionRotationSystem(), false);
        dispatch.SetSystemInterested(access, manager->GetScaleSystem(), false);
    }
    // The index returns to the free list and may go to the next group that joins, so everything
    // tied to it is released before this call.
    manager->RemoveGroup(m_GroupIndex);
    m_GroupIndex = 0;
}

void LODGroup::Refresh()
{
    if (m_GroupIndex == 0)
        return;
    // Detaching walks the cached list, not m_LODs, so it still finds renderers that the new levels
    // no longer name.
    DetachRenderers();
    UpdateGroupData();
    AttachRenderers();
}

// The source must not lie inside this group's own m_LODs, which is emptied before the copy.
void LODGroup::SetLODs(const LOD* lods, size_t count)
{
    m_LODs.clear();
    for (size_t i = 0; i < count && i < kMaximumLODLevels; ++i)
        m_LODs.push_back(lods[i]);
    Refresh();
}

void LODGroup::SetLocalReferencePoint(const Vector3f& point)
{
    m_LocalReferencePoint = point;
    UpdateGroupData();
}

void LODGroup::SetSize(float size)
{
    m_Size = size;
    UpdateGroupData();
}

void LODGroup::SetFadeMode(int32_t mode)
{
    m_FadeMode = mode;
    UpdateGroupData();
}

void LODGroup::SetAnimateCrossFading(bool animate)
{
    m_AnimateCrossFading = animate ? 1 : 0;
    UpdateGroupData();
}

void LODGroup::SetLastLODIsBillboard(bool billboard)
{
    m_LastLODIsBillboard = billboard ? 1 : 0;
    UpdateGroupData();
}

LODGroupLevels LODGroup::DescribeLevels() const
{
    LODGroupLevels levels;
    levels.instanceID = GetInstanceID();
    levels.group = this;
    levels.fadeMode = m_FadeMode;
    levels.animateCrossFading = m_AnimateCrossFading != 0;
    levels.count = static_cast<uint32_t>(std::min<size_t>(m_LODs.size(), kMaximumLODLevels));
    for (uint32_t i = 0; i < levels.count; ++i)
    {
        levels.heights[i] = m_LODs[i].screenRelativeHeight;
        levels.fadeWidths[i] = m_LODs[i].fadeTransitionWidth;
        levels.hasRenderers[i] = !m_LODs[i].renderers.empty();
    }
    // The last level counts as a billboard only with exactly one renderer: a BillboardRenderer, or
    // a MeshRenderer when m_LastLODIsBillboard is set. UpdateGroup then ends the fade by position
    // one level earlier.
    if (levels.count > 0 && m_LODs[levels.count - 1].renderers.size() == 1)
    {
        const Renderer* last = m_LODs[levels.count - 1].renderers[0].renderer.Get();
        levels.billboardLastLevel =
            last != nullptr && (last->IsDerivedFrom<BillboardRenderer>() || (last->IsDerivedFrom<MeshRenderer>() && m_LastLODIsBillboard != 0));
    }
    return levels;
}

void LODGroup::UpdateGroupData()
{
    LODSelectionManager* manager = GetLODSelectionManager();
    if (manager == nullptr || m_GroupIndex == 0)
        return;
    Vector3f point = m_LocalReferencePoint;
    float size = m_Size;
    if (Transform* transform = GetGameObjectPtr() != nullptr ? GetTransformPtr() : nullptr)
    {
        point = transform->TransformPoint(m_LocalReferencePoint);
        const Vector3f scale = transform->GetWorldScaleLossy();
        // The largest axis decides: m_Size 2 with scale (1, -3, 2) gives 6. The absolute values
        // keep a mirrored transform from giving a negative size.
        size = m_Size * std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
    }
    manager->UpdateGroup(m_GroupIndex, DescribeLevels(), point, size);
}
