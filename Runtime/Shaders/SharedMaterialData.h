#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/SharedObject.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/dynamic_array.h"

class GrabPassMap;
class Shader;
class ShaderPassContext;

namespace Prismal
{
class Pass;
class SubProgram;
struct StateBlockOverride;
} // namespace Prismal

// A material's tag override: the value a tag answers for this material.
struct MaterialTagOverride
{
    ShaderTagID tag;
    ShaderTagID value;
};

// A material's built render data: the sheet the device reads, the keyword
// set, tag overrides, disabled passes and the two hashes. Render nodes,
// command buffers and the render thread hold counted references and read it
// without locks; the owning material copies it (Clone) before a change
// whenever anybody else holds it, so a shared one is never written.
//
// Threads: references are taken atomically on any thread; the count drops
// with release ordering and the thread that drops it to zero fences
// (acquire) before destroying it.
//
// A material that copies its data keeps the data it copied from as its
// spare, with its own reference, instead of dropping that reference: once
// the holders have dropped theirs (the count, read with acquire ordering, is
// 1 again), the next copy is written into the spare's memory in place of a
// new block, and the reference the material keeps is never dropped on the
// way (docs/decisions/runtime-shaders-material.md#a-copied-material-data-is-kept). The count a holder reads
// leaves that kept reference out.
//
// The data a material makes counts the references taken and dropped on the
// material's own thread apart, with plain loads and stores, and those of
// other threads in the shared count, offset by kOwnerThreadBias so that it
// never reaches zero while the material holds the data; a reference taken on
// one side may be dropped on the other. The material's own drop moves its
// thread's references into the shared count with one atomic addition, after
// which every thread counts there and the last drop destroys
// (docs/decisions/runtime-shaders-material.md#material-data-counts-its-owners-thread).
class SharedMaterialData : public ThreadSharedObject<SharedMaterialData, SharedObjectDeleteReleaseOp<SharedMaterialData>>
{
public:
    enum Flags : uint8_t
    {
        kPropertiesBuilt = 1 << 0,
        kInstancingVariantsEnabled = 1 << 1,
        // The hashes (and the state blocks of the key) are to be recomputed.
        kStateDirty = 1 << 2,
    };

    explicit SharedMaterialData(MemLabelId label);
    // A copy under the label, its sheet keeping the other sheet's label.
    SharedMaterialData(const SharedMaterialData& other, MemLabelId label);
    virtual ~SharedMaterialData();

    // Allocated under the label (8-byte aligned) with one reference.
    static SharedMaterialData* Create(MemLabelId label);
    // A copy allocated under this object's label, with one reference of its
    // own. The copy's sheet arrays sit in the copy's own block (one
    // allocation and one free per copy).
    SharedMaterialData* Clone() const;

    // The pass applied with this data's state key (stateHash) and sheet.
    int32_t ApplyPass(ShaderPassContext& context, Shader* shader, Prismal::Pass& pass, int32_t passIndex, GrabPassMap* grabMap,
                      Prismal::SubProgram** out, const Prismal::StateBlockOverride* stateOverride) const;
    // The same with this data's keywords added to the context's for the call.
    int32_t ApplyPassWithKeywords(ShaderPassContext& context, Shader* shader, Prismal::Pass& pass, int32_t passIndex, GrabPassMap* grabMap,
                                  Prismal::SubProgram** out, const Prismal::StateBlockOverride* stateOverride) const;

    // A copy whose sheet arrays live in `sheetStorage` (Clone).
    SharedMaterialData(const SharedMaterialData& other, MemLabelId label, void* sheetStorage);

    // Becomes a copy of the other data (what Clone copies) in its own memory:
    // arrays that are large enough keep their storage. Only for data nobody
    // else holds.
    void CopyFrom(const SharedMaterialData& other);
    // The same, for data whose sheet the caller knows holds the same
    // properties at the same places as the other's: the sheet's values are
    // copied without comparing its layout.
    [[gnu::always_inline]] void CopyFromSameSheetLayout(const SharedMaterialData& other)
    {
        properties.CopyValuesOfSameLayoutFrom(other.properties);
        CopyAllButSheetFrom(other);
    }

    // Makes the calling thread the one whose references are counted apart.
    // Only on data just made, that no other thread has seen, holding its one
    // reference (the material's).
    void CountOwnerThreadApart();
    // References are taken and dropped on any thread; a drop that leaves none
    // destroys the data. On the owner's thread, before the owner's own drop,
    // neither is atomic (and no drop there is the last: the owner's
    // reference is still counted).
    void AddRef()
    {
        if (IsOwnerThread())
            SetOwnerThreadCount(m_OwnerThreadCount.load(std::memory_order_relaxed) + 1);
        else
            ThreadSharedObject::AddRef();
    }
    void Release()
    {
        if (IsOwnerThread())
            SetOwnerThreadCount(m_OwnerThreadCount.load(std::memory_order_relaxed) - 1);
        else
            ThreadSharedObject::Release();
    }
    // The owner's own reference dropped (the material's; on its thread, or
    // wherever it is destroyed when no other material operation runs): its
    // thread's references join the shared count, and the data is destroyed
    // when none is left.
    void ReleaseOwnerReference();
    // Every reference, the material's included, the shared part read with
    // acquire ordering: 1 means only the material holds the data, and what
    // holders did before they let go happened before the read. On the
    // owner's thread, or where no other thread takes references.
    [[gnu::always_inline]] int32_t GetRefCountAcquire() const { return CountReferences(std::memory_order_acquire); }
    // GetRefCountAcquire() == 1, in fewer steps: the owner's thread's count
    // is 0 whenever nobody counts apart, so the two counts' sum is 1 for one
    // reference, or 1 with the offset while the owner's thread counts apart
    // (no other sum has only those bits).
    [[gnu::always_inline]] bool HasOneReferenceAcquire() const
    {
        const int32_t sum = RefCountStorage().load(std::memory_order_acquire) + m_OwnerThreadCount.load(std::memory_order_relaxed);
        return (sum & ~kOwnerThreadBias) == 1;
    }
    // The holders' references: every reference, less the material's kept
    // reference while this is its spare. Any thread (a snapshot while other
    // threads take and drop).
    int32_t GetRefCount() const
    {
        return CountReferences(std::memory_order_relaxed) - (m_KeptAsSpare.load(std::memory_order_relaxed) ? 1 : 0);
    }
    // Whether the material keeps this as its spare (main thread sets it).
    bool IsKeptAsSpare() const { return m_KeptAsSpare.load(std::memory_order_relaxed); }
    void SetKeptAsSpare(bool kept) { m_KeptAsSpare.store(kept, std::memory_order_relaxed); }

    bool HasFlag(uint8_t flag) const { return (flags & flag) != 0; }
    void SetFlag(uint8_t flag, bool on) { flags = on ? static_cast<uint8_t>(flags | flag) : static_cast<uint8_t>(flags & ~flag); }

    Shader* shader = nullptr;
    ShaderPropertySheet properties;
    ShaderKeywordSet keywords;
    uint32_t shadowCasterHash = 0;
    uint32_t stateHash = 0;
    uint8_t flags = 0;
    int32_t ownerInstanceID = 0;
    // LightMode values whose passes the material disables (duplicates allowed).
    dynamic_array<ShaderTagID> disabledPassTags;
    // One entry per tag, ascending by tag id.
    dynamic_array<MaterialTagOverride> tagOverrides;

    // Added to the shared count while the owner's thread counts apart.
    static constexpr int32_t kOwnerThreadBias = 1 << 30;

private:
    // What CopyFrom copies besides the sheet.
    [[gnu::always_inline]] void CopyAllButSheetFrom(const SharedMaterialData& other)
    {
        shader = other.shader;
        keywords = other.keywords;
        shadowCasterHash = other.shadowCasterHash;
        stateHash = other.stateHash;
        flags = other.flags;
        ownerInstanceID = other.ownerInstanceID;
        if (!disabledPassTags.empty() || !other.disabledPassTags.empty()) [[unlikely]]
            disabledPassTags.assign(other.disabledPassTags.begin(), other.disabledPassTags.end());
        if (!tagOverrides.empty() || !other.tagOverrides.empty()) [[unlikely]]
            tagOverrides.assign(other.tagOverrides.begin(), other.tagOverrides.end());
    }

    // Beyond this either way, the owner's thread moves its references into
    // the shared count (one atomic addition), so that neither count drifts
    // far when references go steadily from one side to the other.
    static constexpr int32_t kOwnerThreadCountLimit = 1 << 20;

    static const void* CurrentThreadToken()
    {
        static thread_local const char t_Token = 0;
        return &t_Token;
    }
    bool IsOwnerThread() const
    {
        const void* owner = m_OwnerThread.load(std::memory_order_relaxed);
        return owner != nullptr && owner == CurrentThreadToken();
    }
    void SetOwnerThreadCount(int32_t count)
    {
        if (count > kOwnerThreadCountLimit || count < -kOwnerThreadCountLimit) [[unlikely]]
            count = MoveOwnerThreadCount(count);
        m_OwnerThreadCount.store(count, std::memory_order_relaxed);
    }
    // Moves all but the owner's reference into the shared count; answers
    // the count left on this side (one).
    int32_t MoveOwnerThreadCount(int32_t count);
    [[gnu::always_inline]] int32_t CountReferences(std::memory_order order) const
    {
        const int32_t shared = RefCountStorage().load(order);
        if (m_OwnerThread.load(std::memory_order_relaxed) == nullptr)
            return shared;
        return shared - kOwnerThreadBias + m_OwnerThreadCount.load(std::memory_order_relaxed);
    }

    // Read by holders on any thread (GetRefCount), written by the material.
    std::atomic<bool> m_KeptAsSpare{false};
    // The thread whose references are counted apart; null once the owner
    // dropped its reference (or for data nobody counts apart). Written by
    // that thread only, read by every thread that takes or drops.
    std::atomic<const void*> m_OwnerThread{nullptr};
    // That thread's references taken less those it dropped (negative when it
    // drops references taken elsewhere). Written by that thread only.
    std::atomic<int32_t> m_OwnerThreadCount{0};
};
