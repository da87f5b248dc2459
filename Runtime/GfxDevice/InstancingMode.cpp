/*
 * Decides from the graphics caps and a renderer id how instanced drawing may work, and keeps that
 * one decision for the process. A start-up registration hooks a callback onto the caps-ready
 * event; when it fires, the caps go through a computation that touches no shared state, and the
 * result overwrites the static that the getter exposes by reference. Until then the static reports
 * no instancing support. Switching the shader keywords is separate and does not consult the
 * decision.
 */
#include "Runtime/GfxDevice/InstancingMode.h"

#include <algorithm>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Utilities/InitCleanup.h"

namespace
{
constexpr uint32_t kShaderCapsInstancing = 1u << 11;
constexpr uint32_t kInstancingBufferLimit = 65536;

InstancingModeInfo s_InstancingMode;

bool RendererTakesConstantBufferInstancing(int32_t renderer)
{
    switch (renderer)
    {
    case 2:
    case 11:
    case 13:
    case 14:
    case 16:
    case 17:
    case 18:
    case 21:
    case 22:
    case 23:
        return true;
    default:
        return false;
    }
}

void InitInstancingModeCallback()
{
    InitInstancingMode();
}

void RegisterInstancingModeCallback(void*)
{
    // The test keeps a repeated start-up from adding the callback twice.
    if (!GetGlobalCallbacks().graphicsCapsReady.IsRegistered(&InitInstancingModeCallback))
        GetGlobalCallbacks().graphicsCapsReady.Register(&InitInstancingModeCallback);
}

void UnregisterInstancingModeCallback(void*)
{
    if (GetGlobalCallbacks().graphicsCapsReady.IsRegistered(&InitInstancingModeCallback))
        GetGlobalCallbacks().graphicsCapsReady.Unregister(&InitInstancingModeCallback);
}

// Declared before the registration object that takes it, because statics in one file are
// constructed in declaration order.
InitCleanupRegistration s_InstancingModeRecord;
InitCleanupAutoRegistration s_InstancingModeRegistration(s_InstancingModeRecord, &RegisterInstancingModeCallback,
                                                         &UnregisterInstancingModeCallback, 0);
} // namespace

InstancingModeInfo ComputeInstancingMode(const GraphicsCaps& caps, int32_t renderer)
{
    InstancingModeInfo info;
    if ((caps.shaderCaps & kShaderCapsInstancing) == 0)
        return info;
    info.mode = kInstancingSupported;
    // Raising the cap to at least 0 first stops a negative value from becoming a huge unsigned
    // one: -1 gives 0, 16,384 stays, 100,000 becomes 65,536.
    info.maxInstancingBufferSize = std::min<uint32_t>(kInstancingBufferLimit, static_cast<uint32_t>(std::max(caps.maxConstantBufferSize, 0)));
    // Instancing stays supported on this return, so the bits set further down appear only together
    // with kInstancingConstantBuffers.
    if (info.maxInstancingBufferSize == 0 || !RendererTakesConstantBufferInstancing(renderer))
        return info;
    info.mode |= kInstancingConstantBuffers;
    if (renderer == 16 || renderer == 21 || renderer == 22)
        info.mode |= kInstancingExactBindingSize;
    if (renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore)
    {
        info.mode |= kInstancingArrayElementLimit;
        // -1 is no limit; 0 is a GL block never filled in, no limit either.
        const int32_t limit = caps.gles.adrenoInstancingLimit;
        info.maxInstanceArrayElements = limit > 0 ? static_cast<uint32_t>(limit) : 0xFFFFFFFFu;
    }
    return info;
}

const InstancingModeInfo& GetInstancingMode()
{
    return s_InstancingMode;
}

void InitInstancingMode()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    s_InstancingMode = ComputeInstancingMode(caps, caps.deviceRenderer);
}

void SetInstancingMode(const InstancingModeInfo& info)
{
    s_InstancingMode = info;
}

void SetInstancingKeywords(ShaderKeywordSet& keywords, int32_t instancingType)
{
    // Clearing both first means a change from type 1 to type 2 cannot leave both on; a type other
    // than 1 or 2 leaves both off.
    keywords.Disable(kInstancingOnKeyword);
    keywords.Disable(kProceduralInstancingOnKeyword);
    if (instancingType == 1)
        keywords.Enable(kInstancingOnKeyword);
    else if (instancingType == 2)
        keywords.Enable(kProceduralInstancingOnKeyword);
}
