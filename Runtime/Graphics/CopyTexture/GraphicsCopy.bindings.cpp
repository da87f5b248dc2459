/*
 * Forwards the script side's texture copy and convert calls to the native functions. Each entry
 * point first asks HasGfxDevice and does nothing without a device, then turns the shells into
 * textures through CopiedTexture. The copy calls drop the native answer, so a refusal shows in the
 * log, while the convert call returns it.
 */
#include "Runtime/Graphics/CopyTexture/GraphicsCopy.bindings.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CopyTexture/CopyTexture.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// The texture of a shell; null for no shell, a destroyed texture or another
// kind of object.
Texture* CopiedTexture(ScriptingObjectPtr shell)
{
    // The shell is tested before its native pointer is read. A null result is not handled here:
    // the checks in the native functions log it as a null source or destination.
    Object* native = shell != nullptr ? GetCachedNativePointer(shell) : nullptr;
    return native != nullptr && native->IsDerivedFrom<Texture>() ? static_cast<Texture*>(native) : nullptr;
}
} // namespace

void Graphics_Internal_CopyTexture(ScriptingObjectPtr src, ScriptingObjectPtr dst)
{
    if (HasGfxDevice())
        CopyTexture(CopiedTexture(src), CopiedTexture(dst));
}

void Graphics_Internal_CopyTextureAllMips(ScriptingObjectPtr src, int32_t srcElement, ScriptingObjectPtr dst, int32_t dstElement)
{
    if (HasGfxDevice())
        CopyTextureAllMips(CopiedTexture(src), srcElement, CopiedTexture(dst), dstElement);
}

void Graphics_Internal_CopyTextureElement(ScriptingObjectPtr src, int32_t srcElement, int32_t srcMip, ScriptingObjectPtr dst,
                                          int32_t dstElement, int32_t dstMip)
{
    if (HasGfxDevice())
        CopyTextureElement(CopiedTexture(src), srcElement, srcMip, CopiedTexture(dst), dstElement, dstMip);
}

void Graphics_Internal_CopyTextureRegion(ScriptingObjectPtr src, int32_t srcElement, int32_t srcMip, int32_t srcX, int32_t srcY,
                                         int32_t srcWidth, int32_t srcHeight, ScriptingObjectPtr dst, int32_t dstElement, int32_t dstMip,
                                         int32_t dstX, int32_t dstY)
{
    if (HasGfxDevice())
        CopyTextureRegion(CopiedTexture(src), srcElement, srcMip, srcX, srcY, srcWidth, srcHeight, CopiedTexture(dst), dstElement, dstMip,
                          dstX, dstY);
}

bool Graphics_Internal_ConvertTexture(ScriptingObjectPtr src, int32_t srcElement, ScriptingObjectPtr dst, int32_t dstElement)
{
    // Without a device the answer is false, and the short circuit keeps the shells from being
    // looked up.
    return HasGfxDevice() && ConvertTexture(CopiedTexture(src), srcElement, CopiedTexture(dst), dstElement);
}
