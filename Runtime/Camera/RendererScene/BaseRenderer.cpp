/*
 * Builds the record that every renderer carries and packs its sorting words and flags. The
 * constructor writes the defaults. The group accessors then edit one 32-bit word in place, and
 * GetSortingData joins that word with the sorting key so both travel as one 64-bit value. The
 * static batch range is read field by field through SafeReader, but written as two bare values in
 * the same order.
 */
#include "Runtime/Camera/RendererScene/BaseRenderer.h"

#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/StreamBinaryWriter.h"

namespace
{
void StaticBatchInfoReadField(uint16_t& value, const char* name, SafeReader& transfer)
{
    SafeReadConverter converter = nullptr;
    const int result = SafeReadEnterField(transfer, name, "UInt16", &converter);
    if (result == kSafeReadNotFound)
        return;
    // A positive result means the stored bytes can be taken as they are, with only a byte swap
    // when the endianness differs: 0x0102 becomes 0x0201. Otherwise the converter, if there is
    // one, writes the value.
    if (result > 0)
    {
        uint16_t stored = 0;
        transfer.ReadStoredBytes(&stored, 2);
        value = transfer.ConvertEndianess() ? static_cast<uint16_t>((stored >> 8) | (stored << 8)) : stored;
    }
    else if (converter != nullptr)
        converter(&value, transfer);
    // Reached on each path that entered the field; the not-found return above skips it because
    // nothing was entered.
    SafeReadLeaveField(transfer);
}
} // namespace

void StaticBatchInfo::TransferSafeRead(StaticBatchInfo& info, SafeReader& transfer)
{
    StaticBatchInfoReadField(info.firstSubMesh, "firstSubMesh", transfer);
    StaticBatchInfoReadField(info.subMeshCount, "subMeshCount", transfer);
}

void StaticBatchInfo::TransferWrite(const StaticBatchInfo& info, StreamBinaryWriter& transfer)
{
    CachedWriter& writer = transfer.GetCachedWriter();
    writer.Write(info.firstSubMesh);
    writer.Write(info.subMeshCount);
}

BaseRenderer::BaseRenderer(uint32_t rendererType)
{
    RendererData& data = m_RendererData;
    data.staticBatchInfo = StaticBatchInfo{0, 0};
    data.sortingKey = ComputeRendererSortingKey(0, 0);
    data.sortingGroup = kNoSortingGroup << 12;
    data.lightmapST = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    data.dynamicLightmapST = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    data.lightmapIndex = kNoLightmapIndex;
    data.dynamicLightmapIndex = kNoLightmapIndex;
    // The type fills the low 6 bits: type 1 gives 0x40541. Bit 12, visible, starts clear.
    data.flags = (rendererType & kRendererTypeMask) | kInitialFlags;
    data.renderingLayerMask = 1;
    data.rendererPriority = 0;
}

void BaseRenderer::InvokeRendererTypeCallbacks()
{
    if (GetRendererTypeCallbackServices().currentCamera == nullptr)
        return;
    BaseRenderer* self = this;
    GetRendererTypeCallbackServices().currentCamera(GetRendererType(), &self, 1);
}

uint32_t BaseRenderer::GetSortingGroupID(int32_t) const
{
    return m_RendererData.sortingGroup >> 12;
}

void BaseRenderer::SetSortingGroupID(uint32_t id, int32_t)
{
    // The order bits survive: setting id 3 on a word with order 5 gives 0x3005.
    m_RendererData.sortingGroup = (m_RendererData.sortingGroup & 0xFFFu) | ((id & kNoSortingGroup) << 12);
}

uint32_t BaseRenderer::GetSortingGroupOrder(int32_t) const
{
    return m_RendererData.sortingGroup & 0xFFFu;
}

void BaseRenderer::SetSortingGroupOrder(uint32_t order, int32_t)
{
    // Orders wrap at 4096, so 4097 is stored as 1 and cannot spill into the group id.
    m_RendererData.sortingGroup = (m_RendererData.sortingGroup & ~0xFFFu) | (order & 0xFFFu);
}

uint64_t BaseRenderer::GetSortingData() const
{
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return (static_cast<uint64_t>(m_RendererData.sortingGroup) << 32) | m_RendererData.sortingKey;
}

void BaseRenderer::SetSortingData(uint64_t data)
{
    m_RendererData.sortingKey = static_cast<uint32_t>(data);
    m_RendererData.sortingGroup = static_cast<uint32_t>(data >> 32);
}
