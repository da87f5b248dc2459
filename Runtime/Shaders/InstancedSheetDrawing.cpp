#include "Runtime/Shaders/InstancedSheetDrawing.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancingMode.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Shaders/InstancedPropertyFillFromSheet.h"
#include "Runtime/Shaders/InstancingLayout.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTextureProperty.h"

namespace
{
const FastPropertyName& BaseInstanceIDName()
{
    static FastPropertyName name("velto_BaseInstanceID");
    if (!name.IsValid())
        name.Init("velto_BaseInstanceID");
    return name;
}

const FastPropertyName& ObjectToWorldArrayName()
{
    static FastPropertyName name("velto_ObjectToWorldArray");
    if (!name.IsValid())
        name.Init("velto_ObjectToWorldArray");
    return name;
}

bool IsUninstancedProperty(const InstancingLayout& layout, FastPropertyName name)
{
    for (const InstancingLayout::PropertyKind& kind : layout.GetPropertyKinds())
        if (kind.nameID == name.index && kind.kind == InstancingLayout::kKindNotInstanced)
            return true;
    return false;
}

// The sheet's properties the programs read without instancing, as arrays of
// their kind; its textures and buffers; "velto_BaseInstanceID" 0.
void FillUninstancedValues(const InstancingLayout& layout, const ShaderPropertySheet& sheet, ShaderPropertySheet& out)
{
    out.SetFloat(BaseInstanceIDName(), kShaderPropFlagNone, 0.0f);
    for (int32_t kind = kShaderPropFloat; kind <= kShaderPropMatrix; ++kind)
        for (int32_t at = sheet.GetKindBegin(static_cast<ShaderPropertyKind>(kind)); at < sheet.GetKindEnd(static_cast<ShaderPropertyKind>(kind));
             ++at)
        {
            const FastPropertyName name = sheet.GetName(at);
            if (IsUninstancedProperty(layout, name))
                out.SetArray(name, static_cast<ShaderPropertyKind>(kind), sheet.GetData() + sheet.GetDataOffset(at),
                             std::max(sheet.GetArraySize(at), 1));
        }
    for (int32_t at = sheet.GetKindBegin(kShaderPropTexture); at < sheet.GetKindEnd(kShaderPropTexture); ++at)
        out.SetTextureRecord(TexturePropertyNames(sheet.GetName(at)), sheet.GetTextureRecordAtOffset(sheet.GetDataOffset(at)));
    for (int32_t at = sheet.GetKindBegin(kShaderPropBuffer); at < sheet.GetKindEnd(kShaderPropBuffer); ++at)
        out.SetBuffer(sheet.GetName(at), *sheet.GetValueAtOffset<int32_t>(sheet.GetDataOffset(at)), kShaderPropFlagNone);
}

// Reserves, fills and uploads one chunk of `count` instances from `first`;
// with `bind` hands the programs' bindings to the chunk's buffers (see
// DrawInstancedNodes). keys: the layout's; bindings: the chunk's out.
void UploadSheetChunk(GfxDevice& device, const InstancingLayout& layout, const InstancingCustomData& custom, const ShaderPropertySheet& materialSheet,
                      const ConstantBufferHandle* buffers, uint32_t first, uint32_t count, dynamic_array<uint64_t>& bindings)
{
    const size_t bufferCount = layout.GetConstantBuffers().size();
    const uint32_t mode = GetInstancingMode().mode;
    dynamic_array<void*> blocks(bufferCount, kMemTempAlloc);
    dynamic_array<uint8_t*> writable(bufferCount, kMemTempAlloc);
    dynamic_array<uint64_t> sizes(bufferCount, kMemTempAlloc);
    uint32_t reserved = count;
    for (size_t b = 0; b < bufferCount; ++b)
    {
        sizes[b] = layout.GetChunkDataSize(b, count);
        const uint64_t binding = layout.GetChunkBindingSize(b, count, mode, reserved);
        if (layout.UsesConstantBuffers())
            sizes[b] = std::max(sizes[b], binding);
        bindings[b] = (sizes[b] << 32) | (layout.GetConstantBuffers()[b] & 0xFFFFFFFFu);
    }
    device.AllocConstantBufferMemory(blocks.data(), sizes.data(), static_cast<int>(bufferCount));
    for (size_t b = 0; b < bufferCount; ++b)
        writable[b] = static_cast<uint8_t*>(blocks[b]);
    FillInstancedPropertiesFromSheet(layout.GetProperties().data(), layout.GetProperties().size(), layout.GetContiguousGroupBits(), writable.data(),
                                     first, count, materialSheet, custom);
    JobFence done;
    device.UpdateConstantBuffers(done, static_cast<int>(bufferCount), blocks.data(), buffers, sizes.data());
    if (layout.UsesConstantBuffers())
        device.SetConstantBuffers(buffers, bindings.data(), static_cast<int>(bufferCount), reserved);
}
} // namespace

uint32_t DrawMeshInstanced(GfxDevice& device, const InstancingLayout& layout, const InstancingCustomData& custom,
                           const ShaderPropertySheet& materialSheet, const ConstantBufferHandle* buffers,
                           const InstancedMeshDrawCallbacks& callbacks)
{
    const int32_t maxInstances = layout.GetMaxInstanceCount();
    device.SetInvertedWinding(false);
    if (maxInstances < 1 || callbacks.prepare == nullptr || !callbacks.prepare(callbacks.userData))
        return 0;
    const ShaderPropertySheet* sheet = custom.instanceSheet;
    const int32_t matrices = sheet != nullptr ? sheet->FindPropertyIndex(ObjectToWorldArrayName(), kShaderPropMatrix) : -1;
    const uint32_t instanceCount = matrices >= 0 ? static_cast<uint32_t>(std::max(sheet->GetArraySize(matrices), 1)) : 0;
    if (instanceCount == 0)
        return 0;

    ShaderPropertySheet values(kMemTempAlloc);
    FillUninstancedValues(layout, *sheet, values);
    device.ApplyShaderProperties(&values);

    const size_t bufferCount = layout.GetConstantBuffers().size();
    dynamic_array<uint64_t> bindings(bufferCount, kMemTempAlloc);
    for (uint32_t first = 0; first < instanceCount; first += static_cast<uint32_t>(maxInstances))
    {
        const uint32_t chunk = std::min(static_cast<uint32_t>(maxInstances), instanceCount - first);
        UploadSheetChunk(device, layout, custom, materialSheet, buffers, first, chunk, bindings);
        if (callbacks.draw != nullptr)
            callbacks.draw(callbacks.userData, chunk);
    }
    // The programs' own buffers and arrays again.
    if (layout.UsesConstantBuffers())
        device.SetConstantBuffers(buffers, layout.GetConstantBuffers().data(), static_cast<int>(bufferCount), 0);
    return instanceCount;
}

bool FillInstancingDefaults(GfxDevice& device, const InstancingLayout& layout, const ShaderPropertySheet& defaults,
                            const ConstantBufferHandle* buffers)
{
    if (!layout.UsesConstantBuffers() || layout.GetMaxInstanceCount() < 1)
        return false;
    const size_t bufferCount = layout.GetConstantBuffers().size();
    const uint32_t instances = static_cast<uint32_t>(layout.GetMaxInstanceCount());
    dynamic_array<void*> blocks(bufferCount, kMemTempAlloc);
    dynamic_array<uint8_t*> writable(bufferCount, kMemTempAlloc);
    dynamic_array<uint64_t> reserved(bufferCount, kMemTempAlloc);
    dynamic_array<uint64_t> sizes(bufferCount, kMemTempAlloc);
    for (size_t b = 0; b < bufferCount; ++b)
    {
        // The programs' own buffers keep their size; the memory covers the
        // instances the fill writes as well.
        sizes[b] = layout.GetConstantBuffers()[b] >> 32;
        reserved[b] = std::max(sizes[b], layout.GetChunkDataSize(b, instances));
    }
    device.AllocConstantBufferMemory(blocks.data(), reserved.data(), static_cast<int>(bufferCount));
    for (size_t b = 0; b < bufferCount; ++b)
        writable[b] = static_cast<uint8_t*>(blocks[b]);
    const InstancingCustomData none;
    FillInstancedPropertiesFromSheet(layout.GetProperties().data(), layout.GetProperties().size(), layout.GetContiguousGroupBits(), writable.data(),
                                     0, instances, defaults, none);
    JobFence done;
    device.UpdateConstantBuffers(done, static_cast<int>(bufferCount), blocks.data(), buffers, sizes.data());
    return true;
}
