/*
 * Copies the current render target into pooled textures that shaders then sample under a property
 * name. An immediate grab copies at once and publishes the texture in the pass context; a prepared
 * grab first stores a record with surface, rectangle and properties in a GrabPassMap, and copies
 * when that record is applied. Both take their texture from GrabIntoTemporary, which keeps one
 * unnamed texture and a list of named ones in statics until they are released or reset.
 * InstallGrabPasses connects both routes to the pass code through the grab pass services.
 */
#include "Runtime/Shaders/GrabPass/GrabPass.h"

#include <new>
#include <utility>
#include <vector>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/EngineLifecycleCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PassApplication.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
constexpr int32_t kGrabTextureFlags = kRTFlagGenerateMips | kRTFlagAllowYFlip;
constexpr int32_t kGrabFilterBilinear = 1;

// The unnamed grab's texture and the named ones of this frame, in order of
// their first grab (a pair may hold null when the pool had nothing).
RenderTexture* s_UnnamedGrabTexture = nullptr;
// Searched from front to back. A pair holding null is not a match, so a later grab of that name
// asks the pool again and appends a second pair.
std::vector<std::pair<int32_t, RenderTexture*>> s_NamedGrabTextures;

// Made on first use, in a static that start-up gives its id when that use
// comes before the property-name registry exists.
const FastPropertyName& GrabTextureName()
{
    static const FastPropertyName name("_GrabTexture");
    return name;
}

Camera* CurrentGrabCamera()
{
    const GrabPassCameraServices& services = GetGrabPassCameraServices();
    return services.currentCamera != nullptr ? services.currentCamera() : nullptr;
}

// Without a camera or the service the rectangle is empty, which ApplyPreparedGrabPass takes as
// nothing to copy.
RectInt CameraGrabRect(Camera* camera)
{
    const GrabPassCameraServices& services = GetGrabPassCameraServices();
    if (camera == nullptr || services.pixelRect == nullptr)
        return RectInt(0, 0, 0, 0);
    return RoundRectToPixels(services.pixelRect(*camera));
}

RenderTexture* TakeGrabTexture(const RenderTextureDesc& desc)
{
    RenderBufferManager* pool = GetRenderBufferManager();
    if (pool == nullptr)
        return nullptr;
    RenderTextureDesc request = desc;
    RenderTexture* texture = pool->GetTempBuffer(request);
    if (texture != nullptr)
        texture->SetName("GrabPass Temp");
    return texture;
}

// Accepts null, so callers can pass list entries for which the pool had no texture.
void ReturnGrabTexture(RenderTexture* texture)
{
    RenderBufferManager* pool = GetRenderBufferManager();
    if (texture != nullptr && pool != nullptr)
        pool->ReleaseTempBuffer(texture);
}

// An antialiased texture is grabbed into its resolved surface: with antiAliasing 4 that one is
// returned, with 1 the colour surface itself.
RenderSurfaceBase* GrabSurfaceOf(const RenderTexture& texture)
{
    return texture.GetAntiAliasing() > 1 ? texture.GetResolvedColorSurface() : texture.GetColorSurface();
}

// Undoes the placement new in PrepareGrabPass, so the destructor is called by hand and the label
// must be the one the block was allocated with, the map's own.
void DestroyGrabRecord(GrabRecord* record, MemLabelId label)
{
    record->~GrabRecord();
    FreeMemory(record, label, __FILE__, __LINE__);
}

void ApplyPreparedGrabPassHook(const FastPropertyName* name, ShaderPassContext& context, GrabPassMap& map)
{
    ApplyPreparedGrabPass(name, context, map);
}

void GrabPassImmediateHook(const FastPropertyName* name, ShaderPassContext& context)
{
    GrabPassImmediate(name, context);
}
} // namespace

// The map owns its records. A slot may hold null, as InsertOrFind hands out the slot before a
// record is put in it.
GrabPassMap::~GrabPassMap()
{
    for (auto& entry : m_Records)
        if (entry.second != nullptr)
            DestroyGrabRecord(entry.second, m_Label);
    m_Records.clear();
}

GrabRecord* GrabPassMap::Find(int32_t nameID) const
{
    const auto position = m_Records.find(nameID);
    return position != m_Records.end() ? position->second : nullptr;
}

// The active render texture decides size and format; the camera is asked only when none is active.
// With neither, the description keeps its defaults apart from the flags.
RenderTextureDesc MakeGrabTextureDesc(Camera* camera)
{
    RenderTextureDesc desc;
    desc.flags = kGrabTextureFlags;
    const bool deviceScales = GetGraphicsCaps().hasDynamicResolution;
    const GrabPassCameraServices& services = GetGrabPassCameraServices();
    if (RenderTexture* active = RenderTexture::GetActive(0))
    {
        const RenderTextureDesc& activeDesc = active->GetDescriptor();
        desc.width = activeDesc.width;
        desc.height = activeDesc.height;
        desc.antiAliasing = activeDesc.antiAliasing;
        desc.dimension = activeDesc.dimension;
        desc.colorFormat = activeDesc.colorFormat;
        // Dynamic scaling is taken over only if the source uses it and the device can do it. The
        // active texture's other flags are not copied.
        if ((activeDesc.flags & kRTFlagDynamicScale) != 0 && deviceScales)
            desc.flags |= kRTFlagDynamicScale;
    }
    else if (camera != nullptr)
    {
        const RectInt rect = CameraGrabRect(camera);
        desc.width = rect.width;
        desc.height = rect.height;
        if (services.defaultTargetColorFormat != nullptr)
            desc.colorFormat = services.defaultTargetColorFormat(*camera);
        if (services.allowsDynamicScale != nullptr && services.allowsDynamicScale(*camera) && deviceScales)
            desc.flags |= kRTFlagDynamicScale;
    }
    // Runs after both branches because it depends on the format just chosen: any format other than
    // the device's default one gets the sRGB flag.
    if (desc.colorFormat != static_cast<int32_t>(GetGfxDevice().GetDefaultRTFormat()))
        desc.flags |= kRTFlagSRGB;
    return desc;
}

// Gives the texture for a grab, filled at once if copyNow is set. Null means the pool had none;
// alreadyGrabbed is true only when a named texture from an earlier grab is handed out again.
RenderTexture* GrabIntoTemporary(Camera* camera, int32_t nameID, bool unnamed, bool copyNow, bool& alreadyGrabbed)
{
    const RenderTextureDesc desc = MakeGrabTextureDesc(camera);
    RenderTexture* active = RenderTexture::GetActive(0);
    // Follows the same choice as the description, active texture first and camera second, so that
    // the copied area and the texture agree in size.
    const RectInt rect = active != nullptr ? RectInt(0, 0, active->GetDescriptor().width, active->GetDescriptor().height) : CameraGrabRect(camera);
    alreadyGrabbed = false;

    RenderTexture* texture = nullptr;
    if (unnamed)
    {
        // The previous unnamed texture goes back before a new one is taken, so at most one is held
        // and the pool is free to hand the same one out again.
        ReturnGrabTexture(s_UnnamedGrabTexture);
        s_UnnamedGrabTexture = nullptr;
        texture = TakeGrabTexture(desc);
        s_UnnamedGrabTexture = texture;
    }
    else
    {
        for (const auto& entry : s_NamedGrabTextures)
        {
            // A second grab of the same name shares the first one's texture and copies nothing,
            // even with copyNow set.
            if (entry.first == nameID && entry.second != nullptr)
            {
                alreadyGrabbed = true;
                return entry.second;
            }
        }
        texture = TakeGrabTexture(desc);
        s_NamedGrabTextures.emplace_back(nameID, texture);
    }
    if (texture == nullptr)
        return nullptr;

    // The texture must be created before the copy, and before PrepareGrabPass asks for its
    // surface.
    texture->Create(false);
    texture->SetTexelSizeYSign(true);
    if (copyNow)
        texture->CopyFromActiveTarget(rect.x, rect.y, rect.width, rect.height);
    texture->SetFilterMode(kGrabFilterBilinear);
    return texture;
}

void GrabPassImmediate(const FastPropertyName* name, ShaderPassContext& context)
{
    Camera* camera = CurrentGrabCamera();
    if (camera == nullptr)
        return;
    const bool unnamed = name == nullptr || name->index == -1;
    const FastPropertyName grabName = unnamed ? GrabTextureName() : *name;
    bool alreadyGrabbed = false;
    // The alreadyGrabbed answer is not needed here: a shared named texture still has to be
    // published, as this context may not hold it yet.
    RenderTexture* texture = GrabIntoTemporary(camera, grabName.index, unnamed, true, alreadyGrabbed);
    if (texture != nullptr)
        texture->SetGlobalTexture(grabName, context.properties);
}

// Returns 1 when the map holds a record for the name afterwards, 0 when no texture or surface
// could be had; in that case the map stays unchanged.
int PrepareGrabPass(GrabPassMap& map, const Prismal::Pass& pass, Camera* camera)
{
    const bool unnamed = pass.GetGrabTextureName().index == -1;
    const FastPropertyName grabName = unnamed ? GrabTextureName() : pass.GetGrabTextureName();
    // One record serves all passes of a name. Unnamed passes share one too, filed under the index
    // of _GrabTexture.
    if (map.Find(grabName.index) != nullptr)
        return 1;

    bool alreadyGrabbed = false;
    // Copying is put off, since the target's contents are wanted as they are when the pass is
    // applied.
    RenderTexture* texture = GrabIntoTemporary(camera, grabName.index, unnamed, false, alreadyGrabbed);
    RenderSurfaceBase* surface = texture != nullptr ? GrabSurfaceOf(*texture) : nullptr;
    if (surface == nullptr)
        return 0;

    const MemLabelId label = map.GetMemoryLabel();
    void* block = AllocateMemory(sizeof(GrabRecord), alignof(GrabRecord), label, kAllocateOptionNone, __FILE__, __LINE__);
    GrabRecord* record = new (block) GrabRecord(label);
    record->surface = surface;

    const GrabPassCameraServices& services = GetGrabPassCameraServices();
    RenderTexture* target = camera != nullptr && services.currentTargetTexture != nullptr ? services.currentTargetTexture(*camera) : nullptr;
    RectInt rect = target != nullptr ? RectInt(0, 0, target->GetDescriptor().width, target->GetDescriptor().height) : CameraGrabRect(camera);
    // The part left of the target is cut off, and the width must shrink before x is cleared: x =
    // -10 with width 100 becomes x = 0 with width 90.
    if (rect.x < 0)
    {
        rect.width += rect.x;
        rect.x = 0;
    }
    if (rect.y < 0)
    {
        rect.height += rect.y;
        rect.y = 0;
    }
    const RenderTextureDesc& textureDesc = texture->GetDescriptor();
    // The copy may not be larger than the texture: a width of 1920 for a texture of 1280 is cut to
    // 1280.
    if (rect.width > textureDesc.width)
        rect.width = textureDesc.width;
    if (rect.height > textureDesc.height)
        rect.height = textureDesc.height;
    record->rect = rect;

    texture->SetGlobalTexture(grabName, record->properties);
    // A named texture that was already in the list starts out marked as grabbed, so applying this
    // record does not copy over it.
    record->flags = static_cast<uint8_t>((unnamed ? kGrabRecordUnnamed : 0) | (alreadyGrabbed ? kGrabRecordGrabbed : 0));
    record->description = textureDesc;

    // The slot is empty here, as Find returned null above, so no record is lost by the assignment.
    // From now on the map owns the record.
    GrabRecord*& slot = map.InsertOrFind(grabName.index);
    slot = record;
    if (ShaderPropertySheet* global = GetGlobalShaderProperties())
        global->CopyTextureFrom(record->properties, TexturePropertyNames(grabName));
    return 1;
}

void ApplyPreparedGrabPass(const FastPropertyName* name, ShaderPassContext& context, GrabPassMap& map)
{
    const FastPropertyName grabName = name == nullptr || name->index == -1 ? GrabTextureName() : *name;
    GrabRecord* record = map.Find(grabName.index);
    if (record == nullptr)
        return;
    // Only a record that is grabbed and not unnamed skips the copy. A named one is copied once; an
    // unnamed one is copied at each application, even when its grabbed flag is set.
    if ((record->flags & (kGrabRecordUnnamed | kGrabRecordGrabbed)) != kGrabRecordGrabbed)
    {
        // A refused or empty grab copies nothing, but the flag below is set all the same, so a
        // named record is not tried again.
        if (!RenderTexture::RefuseMemorylessGrab(record->surface, 0) && record->rect.width > 0 && record->rect.height > 0)
            RenderTexture::GrabActiveTargetInto(record->surface, nullptr, record->rect);
        record->flags |= kGrabRecordGrabbed;
    }
    context.properties.CopyTextureFrom(record->properties, TexturePropertyNames(grabName));
}

void ReleaseGrabTextures()
{
    ReturnGrabTexture(s_UnnamedGrabTexture);
    s_UnnamedGrabTexture = nullptr;
    for (const auto& entry : s_NamedGrabTextures)
        ReturnGrabTexture(entry.second);
    s_NamedGrabTextures.clear();
}

// Drops the pointers without giving anything back to the pool, unlike ReleaseGrabTextures, so it
// does not touch the textures.
void ResetGrabTextures()
{
    s_UnnamedGrabTexture = nullptr;
    s_NamedGrabTextures.clear();
}

void InstallGrabPasses()
{
    GrabPassServices& hooks = GetGrabPassServices();
    hooks.applyPreparedGrabPass = &ApplyPreparedGrabPassHook;
    hooks.grabPassImmediate = &GrabPassImmediateHook;
    CallbackArray<void()>& cleanup = GetEngineLifecycleCallbacks().cleanup;
    // The check keeps a repeated installation from registering the callback twice; the hooks above
    // can be assigned again without effect.
    if (!cleanup.IsRegistered(&ResetGrabTextures))
        cleanup.Register(&ResetGrabTextures);
}

void RegisterGrabPassModule(ModuleRegistration& registration)
{
    registration.FillSeamAtPlayerStart(&InstallGrabPasses);
}
