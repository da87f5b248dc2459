#include "Runtime/Camera/CommandBuffer/RenderingCommandHandlers.h"

#include <cstring>

#include "Runtime/Camera/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/TextureSheetView.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
template <class T> T Read(const uint8_t* arguments, size_t offset)
{
    T value;
    std::memcpy(&value, arguments + offset, sizeof(T));
    return value;
}

FastPropertyName NameOf(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

RenderTexture* ListedTarget(const CommandBufferState& state, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < state.targets.size() ? state.targets[index] : nullptr;
}

Texture* ListedSource(const CommandBufferState& state, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < state.sources.size() ? state.sources[index] : nullptr;
}

void SetSheetTexture(ShaderPropertySheet& sheet, int32_t nameID, const Texture* texture)
{
    const TexturePropertyNames names(NameOf(nameID));
    if (texture == nullptr)
    {
        sheet.SetTexture(names, nullptr);
        return;
    }
    const TextureSheetView view(*texture);
    sheet.SetTexture(names, &view);
}

// 11: one render target with its mip, face, slice and the load and store
// actions the command asks for.
void SetRenderTarget(RenderCommandContext& context, const uint8_t* a)
{
    RenderTexture* texture = ListedTarget(context.state, Read<int32_t>(a, 0));
    if (!GetAndCheckRT(context.state, Read<int32_t>(a, 4), Read<int32_t>(a, 8), "SetRenderTarget", texture))
        return;
    RenderTargetSetup setup =
        RenderTexture::MakeSetupForTexture(texture, Read<int32_t>(a, 12), Read<int32_t>(a, 16), Read<int32_t>(a, 20), 0);
    const uint8_t colorLoad = a[24];
    const uint8_t colorStore = a[25];
    const uint8_t depthLoad = a[26];
    const uint8_t depthStore = a[27];
    if (colorLoad == 2)
        setup.colorLoadAction[0] = colorLoad;
    if (colorStore == 3)
        setup.colorStoreAction[0] = colorStore;
    if (depthLoad == 2)
        setup.depthLoadAction = depthLoad;
    if (depthStore == 3)
        setup.depthStoreAction = depthStore;
    RenderTexture::ApplyRenderTargetSetup(setup, texture, 0);
    context.state.targetsChanged = true;
}

// 23: a pooled texture under the name, set as the name's global texture.
void GetTemporaryRT(RenderCommandContext& context, const uint8_t* a)
{
    const int32_t nameID = Read<int32_t>(a, 0);
    RenderTextureDesc desc;
    static_assert(sizeof(RenderTextureDesc) == 44);
    std::memcpy(&desc, a + 4, sizeof(desc));
    if (a[52] != 0)
        desc.usageWord = context.device.GetSinglePassStereo() != 0 ? 2 : 0;
    RenderBufferManager* manager = GetRenderBufferManager();
    if (manager == nullptr)
        return;
    RenderTexture* texture = RenderTexture::GetCreatedOrNull(manager->GetTempBuffer(desc));
    if (texture == nullptr)
        return;
    texture->SetFilterMode(Read<int32_t>(a, 48));
    context.state.tempRTs->push_back(TempRTPair{nameID, texture});
    SetSheetTexture(context.passContext.properties, nameID, texture);
}

// 24: the first pair of the name goes back to the pool; the last pair takes
// its place.
void ReleaseTemporaryRT(RenderCommandContext& context, const uint8_t* a)
{
    TempRTPair* pair = FindTempRTPair(context.state, Read<int32_t>(a, 0));
    if (pair == nullptr)
        return;
    if (RenderBufferManager* manager = GetRenderBufferManager())
        manager->ReleaseTempBuffer(pair->texture);
    TempRTPairs& pairs = *context.state.tempRTs;
    *pair = pairs.back();
    pairs.pop_back();
}

void SetGlobalVector(RenderCommandContext& context, const uint8_t* a)
{
    const FastPropertyName name = NameOf(Read<int32_t>(a, 0));
    const Vector4f value = Read<Vector4f>(a, 4);
    if (name.IsBuiltin() && name.GetBuiltinTag() == FastPropertyName::kBuiltinVectorTag)
    {
        BuiltinShaderValues& builtins = context.device.GetBuiltinShaderValues();
        const int32_t index = name.GetBuiltinIndex();
        if (index < kBuiltinShaderVectorCount)
        {
            builtins.vectors[index] = value;
            builtins.isDirty = true;
        }
        return;
    }
    context.passContext.properties.SetVector(name, value, 0);
}

void SetGlobalMatrix(RenderCommandContext& context, const uint8_t* a)
{
    const FastPropertyName name = NameOf(Read<int32_t>(a, 0));
    const Matrix4x4f value = Read<Matrix4x4f>(a, 4);
    if (name.IsBuiltin() && name.GetBuiltinTag() == FastPropertyName::kBuiltinMatrixTag)
    {
        BuiltinShaderValues& builtins = context.device.GetBuiltinShaderValues();
        const int32_t index = name.GetBuiltinIndex();
        if (index < kBuiltinShaderMatrixCount)
        {
            builtins.matrices[index] = value;
            builtins.isDirty = true;
        }
        return;
    }
    context.passContext.properties.SetMatrix(name, value, 0);
}

void SetGlobalTexture(RenderCommandContext& context, const uint8_t* a)
{
    const int32_t type = Read<int32_t>(a, 8);
    Texture* texture = ListedSource(context.state, Read<int32_t>(a, 4));
    if (type != -1)
    {
        RenderTexture* renderTexture = nullptr;
        if (!GetAndCheckRT(context.state, type, Read<int32_t>(a, 12), "SetGlobalTexture", renderTexture))
            return;
        // Outside the built-in types the listed texture is used as it is.
        if (type >= 1 && type <= 19)
            texture = renderTexture;
        else if (Read<int32_t>(a, 12) != -1)
            texture = renderTexture;
    }
    SetSheetTexture(context.passContext.properties, Read<int32_t>(a, 0), texture);
}

void SetGlobalArray(RenderCommandContext& context, const uint8_t* a, ShaderPropertyKind kind)
{
    context.passContext.properties.SetArray(NameOf(Read<int32_t>(a, 0)), kind, a + 8, Read<int32_t>(a, 4));
}

void SetViewProjectionMatrices(RenderCommandContext& context, const uint8_t* a)
{
    GfxDevice& device = context.device;
    const bool hasProjection = a[128] != 0;
    const bool hasView = a[129] != 0;
    if (hasProjection)
        device.SetProjectionMatrix(Read<Matrix4x4f>(a, 0));
    if (hasView)
        device.SetViewMatrix(Read<Matrix4x4f>(a, 64));
    device.UpdateViewProjectionMatrix();
}

// 36: a depth texture's shadow sampling mode; the restore puts the last such
// texture back.
void SetShadowSamplingMode(RenderCommandContext& context, const uint8_t* a)
{
    RenderTexture* texture = ListedTarget(context.state, Read<int32_t>(a, 0));
    if (!GetAndCheckRT(context.state, Read<int32_t>(a, 4), Read<int32_t>(a, 8), "Shadowmap", texture) || texture == nullptr)
        return;
    if (!texture->IsDepthTexture())
        return;
    const int32_t mode = Read<int32_t>(a, 12);
    texture->SetShadowSamplingMode(mode);
    context.state.shadowSamplingTexture = texture;
    context.state.shadowSamplingFilterMode = texture->GetFilterMode();
    if (mode == 1)
        texture->SetFilterMode(0);
}
} // namespace

void RunRenderCommand(RenderCommandContext& context, int32_t id, const uint8_t* a)
{
    GfxDevice& device = context.device;
    ShaderPropertySheet& sheet = context.passContext.properties;
    switch (id)
    {
    case kRenderCommandSetRenderTarget:
        SetRenderTarget(context, a);
        break;
    case kRenderCommandClearRandomWriteTargets:
        device.ClearRandomWriteTargets();
        break;
    case kRenderCommandSetViewport:
        device.SetViewport(Read<RectInt>(a, 0));
        break;
    case kRenderCommandEnableScissorRect:
        device.SetScissorRect(Read<RectInt>(a, 0));
        context.state.scissorTouched = true;
        break;
    case kRenderCommandDisableScissorRect:
        device.DisableScissor();
        context.state.scissorTouched = true;
        break;
    case kRenderCommandClearRenderTarget:
        ClearRenderTarget(Read<uint32_t>(a, 16), Read<ColorRGBAf>(a, 0), Read<float>(a, 20), Read<uint32_t>(a, 24), &context.passContext);
        break;
    case kRenderCommandGetTemporaryRT:
        GetTemporaryRT(context, a);
        break;
    case kRenderCommandReleaseTemporaryRT:
        ReleaseTemporaryRT(context, a);
        break;
    case kRenderCommandSetGlobalFloat:
        sheet.SetFloat(NameOf(Read<int32_t>(a, 0)), 0, Read<float>(a, 4));
        break;
    case kRenderCommandSetGlobalInt:
        sheet.SetFloat(NameOf(Read<int32_t>(a, 0)), 0, static_cast<float>(Read<int32_t>(a, 4)));
        break;
    case kRenderCommandSetGlobalVector:
        SetGlobalVector(context, a);
        break;
    case kRenderCommandSetGlobalMatrix:
        SetGlobalMatrix(context, a);
        break;
    case kRenderCommandSetGlobalTexture:
        SetGlobalTexture(context, a);
        break;
    case kRenderCommandSetGlobalFloatArray:
        SetGlobalArray(context, a, kShaderPropFloat);
        break;
    case kRenderCommandSetGlobalVectorArray:
        SetGlobalArray(context, a, kShaderPropVector);
        break;
    case kRenderCommandSetGlobalMatrixArray:
        SetGlobalArray(context, a, kShaderPropMatrix);
        break;
    case kRenderCommandSetShaderKeyword:
    {
        // Lasts past the buffer: keywords are not restored.
        const uint32_t index = Read<uint32_t>(a, 0);
        const uint64_t bit = uint64_t{1} << (index & 63);
        uint64_t& word = context.passContext.keywords.words[(index >> 6) & 3];
        if (a[4] != 0)
            word |= bit;
        else
            word &= ~bit;
        break;
    }
    case kRenderCommandSetViewProjectionMatrices:
        SetViewProjectionMatrices(context, a);
        break;
    case kRenderCommandSetGlobalDepthBias:
        device.SetDepthBias(Read<float>(a, 0), Read<float>(a, 4));
        break;
    case kRenderCommandSetShadowSamplingMode:
        SetShadowSamplingMode(context, a);
        break;
    case kRenderCommandIssuePluginEvent:
        device.IssuePluginEvent(Read<GfxPluginEventFunction>(a, 0), Read<int32_t>(a, 8));
        break;
    case kRenderCommandIssuePluginEventAndData:
        device.IssuePluginEventAndData(Read<GfxPluginEventAndDataFunction>(a, 0), Read<int32_t>(a, 8), Read<void*>(a, 16), 0);
        break;
    case kRenderCommandCreateGpuFence:
        device.InsertGPUFence(Read<GPUFence*>(a, 0), Read<int32_t>(a, 8));
        break;
    case kRenderCommandWaitOnGpuFence:
        device.WaitOnGPUFence(Read<GPUFence*>(a, 0), Read<int32_t>(a, 8));
        break;
    case kRenderCommandSetInvertCulling:
        device.SetProjectionFlipped(a[0] != 0);
        break;
    case kRenderCommandReserved38:
    case kRenderCommandReserved39:
    default:
        // The draws, compute, copies, blits, random-write targets, mips,
        // resolves, custom plug-in calls and readbacks wait for their
        // handlers; the stream still advances past them.
        break;
    }
}
