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

    // The holders' references: the count, less the material's kept reference
    // while this is its spare. Any thread.
    int32_t GetRefCount() const
    {
        return ThreadSharedObject::GetRefCount() - (m_KeptAsSpare.load(std::memory_order_relaxed) ? 1 : 0);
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

private:
    // Read by holders on any thread (GetRefCount), written by the material.
    std::atomic<bool> m_KeptAsSpare{false};
};
