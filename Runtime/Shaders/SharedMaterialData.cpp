#include "Runtime/Shaders/SharedMaterialData.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

SharedMaterialData::SharedMaterialData(MemLabelId label)
    : ThreadSharedObject<SharedMaterialData, SharedObjectDeleteReleaseOp<SharedMaterialData>>(label), properties(label),
      disabledPassTags(label), tagOverrides(label)
{
}

SharedMaterialData::SharedMaterialData(const SharedMaterialData& other, MemLabelId label)
    : ThreadSharedObject<SharedMaterialData, SharedObjectDeleteReleaseOp<SharedMaterialData>>(label), shader(other.shader),
      properties(other.properties, other.properties.GetMemoryLabel()), keywords(other.keywords), shadowCasterHash(other.shadowCasterHash),
      stateHash(other.stateHash), flags(other.flags), ownerInstanceID(other.ownerInstanceID), disabledPassTags(label), tagOverrides(label)
{
    disabledPassTags.assign(other.disabledPassTags.begin(), other.disabledPassTags.end());
    tagOverrides.assign(other.tagOverrides.begin(), other.tagOverrides.end());
}

SharedMaterialData::SharedMaterialData(const SharedMaterialData& other, MemLabelId label, void* sheetStorage)
    : ThreadSharedObject<SharedMaterialData, SharedObjectDeleteReleaseOp<SharedMaterialData>>(label), shader(other.shader),
      properties(other.properties.GetMemoryLabel()), keywords(other.keywords), shadowCasterHash(other.shadowCasterHash),
      stateHash(other.stateHash), flags(other.flags), ownerInstanceID(other.ownerInstanceID), disabledPassTags(label), tagOverrides(label)
{
    properties.CopyFromIntoStorage(other.properties, sheetStorage);
    if (!other.disabledPassTags.empty())
        disabledPassTags.assign(other.disabledPassTags.begin(), other.disabledPassTags.end());
    if (!other.tagOverrides.empty())
        tagOverrides.assign(other.tagOverrides.begin(), other.tagOverrides.end());
}

SharedMaterialData::~SharedMaterialData() = default;

void SharedMaterialData::CountOwnerThreadApart()
{
    // Nobody else has the data yet: plain stores publish with it.
    RefCountStorage().store(kOwnerThreadBias, std::memory_order_relaxed);
    m_OwnerThreadCount.store(1, std::memory_order_relaxed);
    m_OwnerThread.store(CurrentThreadToken(), std::memory_order_relaxed);
}

int32_t SharedMaterialData::MoveOwnerThreadCount(int32_t count)
{
    // The owner's reference stays on this side (one), the rest moves (a
    // drop's writes are published by the addition, as a release is).
    RefCountStorage().fetch_add(count - 1, std::memory_order_release);
    return 1;
}

void SharedMaterialData::ReleaseOwnerReference()
{
    if (m_OwnerThread.load(std::memory_order_relaxed) == nullptr)
    {
        ThreadSharedObject::Release();
        return;
    }
    // From here every thread counts in the shared count: the owner's
    // thread's references (less the owner's own) join it, the bias goes.
    const int32_t moved = m_OwnerThreadCount.load(std::memory_order_relaxed) - 1 - kOwnerThreadBias;
    m_OwnerThreadCount.store(0, std::memory_order_relaxed);
    m_OwnerThread.store(nullptr, std::memory_order_relaxed);
    // Acquire and release: the last holder's drop may have come first, and
    // then this destroys after everything it did.
    if (RefCountStorage().fetch_add(moved, std::memory_order_acq_rel) + moved != 0)
        return;
    SharedObjectDeleteReleaseOp<SharedMaterialData>::Release(this);
}

void SharedMaterialData::CopyFrom(const SharedMaterialData& other)
{
    if (&other == this)
        return;
    // The spare was a copy of the same material's data: mostly the same
    // properties at the same places.
    properties.CopyValuesFrom(other.properties);
    CopyAllButSheetFrom(other);
}

SharedMaterialData* SharedMaterialData::Create(MemLabelId label)
{
    void* block = AllocateMemory(sizeof(SharedMaterialData), 8, label, kAllocateOptionNone, __FILE__, __LINE__);
    return new (block) SharedMaterialData(label);
}

SharedMaterialData* SharedMaterialData::Clone() const
{
    const MemLabelId label = GetMemoryLabel();
    constexpr size_t kHead = (sizeof(SharedMaterialData) + 15) & ~size_t(15);
    void* block = AllocateMemory(kHead + properties.GetArrayStorageSize(), 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    return new (block) SharedMaterialData(*this, label, static_cast<uint8_t*>(block) + kHead);
}

int32_t SharedMaterialData::ApplyPass(ShaderPassContext& context, Shader* shader, Prismal::Pass& pass, int32_t passIndex, GrabPassMap* grabMap,
                                      Prismal::SubProgram** out, const Prismal::StateBlockOverride* stateOverride) const
{
    return pass.ApplyPass(static_cast<int32_t>(stateHash), &properties, context, shader, passIndex, grabMap, out, stateOverride);
}

int32_t SharedMaterialData::ApplyPassWithKeywords(ShaderPassContext& context, Shader* shader, Prismal::Pass& pass, int32_t passIndex,
                                                  GrabPassMap* grabMap, Prismal::SubProgram** out,
                                                  const Prismal::StateBlockOverride* stateOverride) const
{
    const PassContextKeywordScope scope(context, keywords);
    return ApplyPass(context, shader, pass, passIndex, grabMap, out, stateOverride);
}
