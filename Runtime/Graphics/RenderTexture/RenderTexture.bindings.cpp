/*
 * Carries script calls on render textures over to the native object. Instance calls go through
 * RenderTextureBindingsReceiver, which raises for a missing texture, while calls that accept no
 * texture use RenderTextureBindingsOrNull. Temporary textures are passed to the render buffer pool
 * when there is one; without it a request answers null and a release does nothing.
 */
#include "Runtime/Graphics/RenderTexture/RenderTexture.bindings.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// A null wrapper, a wrapper whose native object is gone and a native object of another class all
// raise the same exception. The cast below relies on the raise leaving the function.
RenderTexture& RenderTextureBindingsReceiver(ScriptingObjectPtr self)
{
    Object* native = self != nullptr ? GetCachedNativePointer(self) : nullptr;
    if (native == nullptr || !native->IsDerivedFrom<RenderTexture>())
        RaiseEmptyNullReferenceException();
    return *static_cast<RenderTexture*>(native);
}

RenderTexture* RenderTextureBindingsOrNull(ScriptingObjectPtr wrapper)
{
    Object* native = wrapper != nullptr ? GetCachedNativePointer(wrapper) : nullptr;
    return native != nullptr && native->IsDerivedFrom<RenderTexture>() ? static_cast<RenderTexture*>(native) : nullptr;
}
} // namespace

int32_t RenderTexture_get_width(ScriptingObjectPtr self)
{
    return RenderTextureBindingsReceiver(self).GetDataWidth();
}

int32_t RenderTexture_get_height(ScriptingObjectPtr self)
{
    return RenderTextureBindingsReceiver(self).GetDataHeight();
}

void RenderTexture_set_width(ScriptingObjectPtr self, int32_t width)
{
    RenderTextureBindingsReceiver(self).SetWidth(width);
}

void RenderTexture_set_height(ScriptingObjectPtr self, int32_t height)
{
    RenderTextureBindingsReceiver(self).SetHeight(height);
}

void RenderTexture_set_format(ScriptingObjectPtr self, int32_t format)
{
    RenderTextureBindingsReceiver(self).SetColorFormat(format);
}

void RenderTexture_set_depth(ScriptingObjectPtr self, int32_t bits)
{
    RenderTextureBindingsReceiver(self).SetDepthFormat(bits <= 0 ? 0 : bits <= 16 ? 1 : 2);
}

void RenderTexture_SetSRGBReadWrite(ScriptingObjectPtr self, bool sRGB)
{
    RenderTextureBindingsReceiver(self).SetSRGBReadWrite(sRGB);
}

ScriptingObjectRef RenderTexture_GetActive()
{
    return GetOrCreateScriptingWrapper(RenderTexture::GetActive(0));
}

void RenderTexture_SetActive(ScriptingObjectPtr texture)
{
    RenderTexture::SetActive(RenderTextureBindingsOrNull(texture), 0, -1, 0, 0);
}

void RenderTexture_Internal_Create(ScriptingObjectPtr managedTexture)
{
    // The order matters: the instance id, the reset description and the script wrapper are in
    // place before AwakeAfterLoad, which sanitizes the description and puts the texture on the
    // live list. No surfaces are made here.
    RenderTexture* texture = static_cast<RenderTexture*>(ProduceObject<RenderTexture>(kMemBaseObject, kCreateObjectDefault));
    Object::AssignNewInstanceID(texture);
    texture->SetCreateOnFirstUse(true);
    texture->Reset();
    if (managedTexture != nullptr)
        BindScriptingWrapper(managedTexture, texture);
    texture->AwakeAfterLoad(kAwakeCreatedFromCode);
}

void RenderTexture_SetRenderTextureDescriptor_Injected(ScriptingObjectPtr self, const RenderTextureDesc* desc)
{
    RenderTexture& texture = RenderTextureBindingsReceiver(self);
    texture.SetRenderTextureDescriptor(*desc);
    // This comes after the descriptor is set because that call replaces the description's flags as
    // a whole and would drop a flag set earlier.
    texture.SetCreateOnFirstUse(true);
}

void RenderTexture_GetDescriptor_Injected(ScriptingObjectPtr self, RenderTextureDesc* result)
{
    // The receiver is checked before the first write, so a raised exception leaves the caller's
    // record untouched.
    const RenderTextureDesc& desc = RenderTextureBindingsReceiver(self).GetDescriptor();
    result->width = desc.width;
    result->height = desc.height;
    result->antiAliasing = desc.antiAliasing;
    result->volumeDepth = desc.volumeDepth;
    result->colorFormat = desc.colorFormat;
    result->depthFormat = desc.depthFormat;
    result->dimension = desc.dimension;
    result->shadowSamplingMode = desc.shadowSamplingMode;
    result->usageWord = desc.usageWord;
    result->flags = desc.flags;
    result->memoryless = desc.memoryless;
}

ScriptingObjectRef RenderTexture_GetTemporary_Internal_Injected(const RenderTextureDesc* desc)
{
    RenderBufferManager* manager = GetRenderBufferManager();
    if (manager == nullptr)
        return nullptr;
    // GetTempBuffer may adjust the description in place, so it gets a local copy and the caller's
    // record stays as it was.
    RenderTextureDesc copy = *desc;
    return GetOrCreateScriptingWrapper(manager->GetTempBuffer(copy));
}

void RenderTexture_ReleaseTemporary(ScriptingObjectPtr texture)
{
    if (RenderBufferManager* manager = GetRenderBufferManager())
        manager->ReleaseTempBuffer(RenderTextureBindingsOrNull(texture));
}
