#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/LOD/LODSelectionManager.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// One renderer of a level.
struct LODRenderer
{
    PPtr<Renderer> renderer;

    static const char* GetTypeString() { return "LODRenderer"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(renderer, "renderer"); }
};

// One level: shown while the group's screen-relative height is above the
// transition height.
struct LOD
{
    float screenRelativeHeight = 1.0f;
    float fadeTransitionWidth = 0.0f;
    dynamic_array<LODRenderer> renderers{kMemRenderer};

    static const char* GetTypeString() { return "LOD"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
        transfer.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
        transfer.Transfer(renderers, "renderers");
    }
};

// A set of renderers split into up to eight levels of detail. While enabled
// and active it holds a group index of the LOD selection manager (taken when
// it joins, given back when it leaves; 0 while it holds none), tells its
// renderers they belong to it, and follows its transform through the
// manager's two change systems.
//
// Threads: main thread; GetLODMask is also asked by node filling in jobs
// while the main thread waits.
class LODGroup : public Behaviour, public RendererLODGroup
{
    VELTO_DECLARE_OBJECT_CLASS(LODGroup, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 205;

    LODGroup(MemLabelId label, ObjectCreationMode mode);
    ~LODGroup() override;

    void Reset() override;
    // At most eight levels are kept.
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    // Joining and leaving the manager.
    void AddToManager() override;
    void RemoveFromManager() override;

    // RendererLODGroup.
    uint32_t GetLODGroupIndex() const override { return m_GroupIndex; }
    uint8_t GetLODMask(InstanceID renderer) const override;
    void RemoveRenderer(Renderer& renderer) override;

    // The levels replace the current ones (the renderers follow).
    void SetLODs(const LOD* lods, size_t count);
    const dynamic_array<LOD>& GetLODs() const { return m_LODs; }
    void SetLocalReferencePoint(const Vector3f& point);
    const Vector3f& GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    void SetSize(float size);
    float GetSize() const { return m_Size; }
    void SetFadeMode(int32_t mode);
    int32_t GetFadeMode() const { return m_FadeMode; }
    void SetAnimateCrossFading(bool animate);
    void SetLastLODIsBillboard(bool billboard);
    const dynamic_array<Renderer*>& GetCachedRenderers() const { return m_CachedRenderers; }

    // What the manager reads of the levels.
    LODGroupLevels DescribeLevels() const;
    // The world reference point and size from the transform, into the
    // manager's data.
    void UpdateGroupData();

private:
    void Refresh();
    void AttachRenderers();
    void DetachRenderers();

    Vector3f m_LocalReferencePoint{0, 0, 0};
    float m_Size = 1.0f;
    int32_t m_FadeMode = kLODFadeModeNone;
    uint8_t m_AnimateCrossFading = 0;
    uint8_t m_LastLODIsBillboard = 0;
    dynamic_array<LOD> m_LODs{kMemRenderer};
    uint32_t m_GroupIndex = 0;
    dynamic_array<Renderer*> m_CachedRenderers{kMemRenderer};
};

// The behaviour's fields, then the group's.
template <class TransferFunction> void LODGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_FadeMode, "m_FadeMode");
    bool animate = m_AnimateCrossFading != 0;
    bool billboard = m_LastLODIsBillboard != 0;
    transfer.Transfer(animate, "m_AnimateCrossFading");
    transfer.Transfer(billboard, "m_LastLODIsBillboard");
    transfer.Align();
    transfer.Transfer(m_LODs, "m_LODs");
    if constexpr (TransferFunction::kIsReading)
    {
        m_AnimateCrossFading = animate ? 1 : 0;
        m_LastLODIsBillboard = billboard ? 1 : 0;
    }
}

void RegisterClass_LODGroup(const char* moduleName);
