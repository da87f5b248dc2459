/*
 * Keeps a probe's settings within usable limits, decides which texture it shows and turns render
 * requests into updates queued with the ReflectionProbes manager. GetTexture makes the texture
 * choice, and both the decode values and the manager's data record follow from its answer, so a
 * change of mode, target or realtime texture shows through there. RenderProbe queues stages and
 * draws nothing itself; renderInFlight and lastScheduledFrame carry the state from one call to the
 * next. AddToManager and RemoveFromManager bracket the time in which the probe is listed, and
 * removal also gives up the realtime texture.
 */
#include "Runtime/Camera/ReflectionProbes/ReflectionProbe.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Camera/Camera/CameraCubemap.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/TextureDecodeValues.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(ReflectionProbe, ReflectionProbe::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(ReflectionProbe)
VELTO_IMPLEMENT_OBJECT_JSON_READ(ReflectionProbe)

namespace
{
constexpr int kRealtimeTextureFilterTrilinear = 2;

// "CallReflectionProbeEvent" with the probe and 0 (added) or 1 (removed),
// when the managed class has it.
void SendProbeEvent(ReflectionProbe& probe, int32_t event)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    if (core == nullptr || core->reflectionProbeCallReflectionProbeEvent == nullptr)
        return;
    ScriptingObjectRef wrapper = GetOrCreateScriptingWrapper(&probe);
    if (wrapper == nullptr)
        return;
    ScriptingMethodCall call(core->reflectionProbeCallReflectionProbeEvent);
    call.AddObject(wrapper.Get());
    call.AddInt(event);
    call.Invoke();
}

// The device's default HDR format need not be a floating-point one, so IsHDR tests it here. A
// format that is not listed counts as non-HDR even when m_HDR is set.
bool IsFloatingPointRenderTextureFormat(int format)
{
    switch (format)
    {
    case kRTFormatARGBHalf:
    case kRTFormatARGBFloat:
    case kRTFormatRGFloat:
    case kRTFormatRGHalf:
    case kRTFormatRFloat:
    case kRTFormatRHalf:
    case kRTFormatRGB111110Float:
        return true;
    default:
        return false;
    }
}
} // namespace

ReflectionProbe::ReflectionProbe(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

ReflectionProbe::~ReflectionProbe() = default;

// The values match the member initialisers in the header, and the two have to be changed together.
// Of the run-time fields lastScheduledFrame alone is put back; the textures, dataIndex and
// renderInFlight keep their state.
void ReflectionProbe::ResetFields()
{
    m_Type = 0;
    m_Mode = kReflectionProbeBaked;
    m_RefreshMode = 0;
    m_TimeSlicingMode = 0;
    m_Resolution = 128;
    m_UpdateFrequency = 0;
    m_BoxSize = Vector3f(10.0f, 10.0f, 10.0f);
    m_BoxOffset = Vector3f(0.0f, 0.0f, 0.0f);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_ShadowDistance = 100.0f;
    m_ClearFlags = 1;
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
    m_CullingMask = 0xFFFFFFFFu;
    m_IntensityMultiplier = 1.0f;
    m_BlendDistance = 1.0f;
    m_HDR = true;
    m_BoxProjection = false;
    m_RenderDynamicObjects = false;
    m_UseOcclusionCulling = true;
    m_Importance = 1;
    m_CustomBakedTexture = PPtr<Texture>();
    m_BakedTexture = PPtr<Texture>();
    lastScheduledFrame = -1;
}

void ReflectionProbe::Reset()
{
    Super::Reset();
    ResetFields();
}

void ReflectionProbe::CheckConsistency()
{
    Super::CheckConsistency();
    m_Resolution = std::max(m_Resolution, 2);
    m_UpdateFrequency = std::max(m_UpdateFrequency, 0);
    // The negated comparison also turns a NaN into 0.01; std::max with the value first would
    // return the NaN.
    if (!(m_NearClip > 0.01f))
        m_NearClip = 0.01f;
    m_ShadowDistance = std::max(m_ShadowDistance, 0.0f);
    // Has to follow the clamp of the near clip, since it builds on the corrected value. With near
    // 0.3 and far 0.1, far becomes 0.30001, so the range is not inverted.
    m_FarClip = std::max(m_FarClip, m_NearClip + 0.00001f);
    m_IntensityMultiplier = std::max(m_IntensityMultiplier, 0.0f);
    m_BlendDistance = std::max(m_BlendDistance, 0.0f);
    m_Importance = std::max<int16_t>(m_Importance, 0);
}

void ReflectionProbe::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    dataDirty = true;
    ReflectionProbes* manager = GetReflectionProbesPtr();
    if (m_Mode == kReflectionProbeRealtime && manager != nullptr)
    {
        // Outside play the old texture is dropped before a full render is requested. In play,
        // refresh mode 0 alone schedules here; mode 1 is served by SetDirty.
        if (!IsWorldPlaying())
        {
            ReleaseRealtimeTexture();
            manager->ScheduleProbeUpdate(kProbeStageComplete, *this, kCubeFaceMaskAll);
        }
        else if (m_RefreshMode == 0)
            manager->ScheduleProbeUpdate(kProbeStageComplete, *this, kCubeFaceMaskAll);
    }
    if (m_Mode == kReflectionProbeRealtime && m_HDR && HasGfxDevice())
    {
        const int format = GetGfxDevice().GetDefaultHDRRTFormat();
        const GraphicsFormat graphicsFormat = GetGraphicsFormat(static_cast<RenderTextureFormat>(format), false);
        if (!GetGraphicsCaps().IsFormatSupported(graphicsFormat, kUsageRender))
        {
            WarningString("HDR Render Texture not supported, disabling HDR on reflection probe.");
            // Changes the stored setting itself, so until it is set again IsHDR answers false and
            // CreateRealtimeTexture takes the default non-HDR format.
            m_HDR = false;
        }
    }
}

void ReflectionProbe::AddToManager()
{
    ReflectionProbes* manager = GetReflectionProbesPtr();
    if (manager == nullptr)
        return;
    // Listing comes before SetDirty, whose IsListed test would otherwise turn down the first
    // render of a probe with refresh mode 1.
    manager->AddProbe(*this);
    SendProbeEvent(*this, 0);
    SetDirty();
}

void ReflectionProbe::SetDirty()
{
    dataDirty = true;
    ReflectionProbes* manager = GetReflectionProbesPtr();
    // A change leads to a render just for a listed realtime probe with refresh mode 1; for the
    // others the raised flag is the whole effect.
    if (manager != nullptr && m_Mode == kReflectionProbeRealtime && m_RefreshMode == 1 && manager->IsListed(*this))
        manager->ScheduleProbeUpdate(kProbeStageComplete, *this, kCubeFaceMaskAll);
}

void ReflectionProbe::RemoveFromManager()
{
    // Sent while the probe is still listed, the mirror image of the order in AddToManager.
    SendProbeEvent(*this, 1);
    // Cleared before ReleaseRealtimeTexture, which then skips its write to the manager's data; a
    // stale index could hit another probe's record.
    dataIndex = -1;
    if (ReflectionProbes* manager = GetReflectionProbesPtr())
        manager->RemoveProbe(*this);
    ReleaseRealtimeTexture();
}

void ReflectionProbe::ReleaseRealtimeTexture()
{
    if (realtimeTexture != nullptr)
        Object::DeleteInstance(realtimeTexture);
    // The pointer and the valid flag have to be cleared before GetTexture runs below, or it would
    // read the deleted texture.
    realtimeTexture = nullptr;
    realtimeTextureValid = false;
    poolEntry = nullptr;
    ReflectionProbes* manager = GetReflectionProbesPtr();
    if (dataIndex != -1 && manager != nullptr && m_Type == 0 && static_cast<size_t>(dataIndex) < manager->data.size())
    {
        Mutex::AutoUnlock lock(manager->mutex);
        ReflectionProbeDataRecord& record = manager->data[dataIndex];
        // In realtime mode GetTexture now falls back to the target or the baked texture, so the
        // record stops naming the deleted one. An id that resolves to no texture is stored as 0.
        const Texture* texture = PPtr<Texture>::FromInstanceID(GetTexture()).Get();
        record.textureInstanceID = texture != nullptr ? texture->GetInstanceID() : 0;
        record.hdrDecodeValues = GetTextureHDRDecodeValues();
    }
}

InstanceID ReflectionProbe::GetTexture() const
{
    switch (m_Mode)
    {
    case kReflectionProbeCustom:
        return m_CustomBakedTexture.GetInstanceID();
    case kReflectionProbeRealtime:
        // A target that still resolves comes first, then the probe's own texture once it is marked
        // valid, then the baked one. A texture not yet marked valid is passed over.
        if (targetTexture.Get() != nullptr)
            return targetTexture.GetInstanceID();
        if (realtimeTexture != nullptr && realtimeTextureValid)
            return realtimeTexture->GetInstanceID();
        return m_BakedTexture.GetInstanceID();
    case kReflectionProbeBaked:
        return m_BakedTexture.GetInstanceID();
    default:
        ErrorString(Format("Unknown probe mode: %d", m_Mode).c_str());
        return kInstanceIDNone;
    }
}

Vector4f GetHDRDecodeValuesForTexture(const Texture* texture, float intensity)
{
    if (texture == nullptr)
        return GetTextureDecodeValues(0, false);
    const int32_t activeSpace = GetActiveColorSpace();
    // The stored colour space counts in linear projects alone; in a gamma project this is false
    // whatever the texture holds.
    const bool linearTexture = activeSpace == kLinearColorSpace && texture->GetStoredColorSpace() != 0;
    return GetTextureDecodeValuesWithIntensity(texture->GetLightmapFormat(), linearTexture, activeSpace, intensity);
}

Vector4f ReflectionProbe::GetTextureHDRDecodeValues() const
{
    return GetHDRDecodeValuesForTexture(PPtr<Texture>::FromInstanceID(GetTexture()).Get(), m_IntensityMultiplier);
}

// The offset is added along the world axes, so the transform's rotation and scale play no part.
// Position (1, 2, 3) with offset (0, 1, 0) gives (1, 3, 3).
Vector3f ReflectionProbe::GetBoxCenter() const
{
    Transform* transform = GetTransformPtr();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    return position + m_BoxOffset;
}

Vector3f ReflectionProbe::GetBoxExtents() const
{
    // Absolute values make a negative size usable: (10, -4, 2) gives extents of (5, 2, 1).
    return Vector3f(std::fabs(m_BoxSize.x), std::fabs(m_BoxSize.y), std::fabs(m_BoxSize.z)) * 0.5f;
}

AABB ReflectionProbe::GetWorldBounds() const
{
    return AABB(GetBoxCenter(), GetBoxExtents());
}

bool ReflectionProbe::IsHDR() const
{
    return m_HDR && HasGfxDevice() && IsFloatingPointRenderTextureFormat(GetGfxDevice().GetDefaultHDRRTFormat());
}

// Returns the value unclamped. CreateRealtimeTexture applies its limits on its own, so the two
// differ for a setting outside 16 to 2048.
int ReflectionProbe::GetRenderResolution() const
{
    if (const RenderTexture* target = targetTexture.Get())
        return target->GetDataWidth();
    return m_Resolution;
}

// Leaves realtimeTextureValid alone, so a probe's first texture stays hidden from GetTexture until
// that flag is set.
void ReflectionProbe::CreateRealtimeTexture(bool mips)
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const bool hdr = IsHDR();
    const int format = hdr ? device.GetDefaultHDRRTFormat() : device.GetDefaultRTFormat();
    int size = m_Resolution;
    if (const RenderTexture* target = targetTexture.Get())
    {
        size = target->GetDataWidth();
        // A target without a mip chain turns mips off for the probe's own texture too.
        mips = mips && target->HasMipMap();
    }
    // CheckConsistency lets m_Resolution go down to 2 and sets no upper bound, and a target brings
    // its own width, so the limits are enforced here: 8 becomes 16 and 4096 becomes 2048, each
    // with a warning.
    if (size < kMinResolution)
    {
        WarningString(Format("The minimum cubemap resolution is %d. The reflection probe '%s' will use this resolution instead when baking the "
                             "cubemap.",
                             kMinResolution, GetName())
                          .c_str());
        size = kMinResolution;
    }
    else if (size > kMaxResolution)
    {
        WarningString(Format("The maximum cubemap resolution is %d. The reflection probe '%s' will use this resolution instead when baking the "
                             "cubemap.",
                             kMaxResolution, GetName())
                          .c_str());
        size = kMaxResolution;
    }
    // The probe holds its texture by raw pointer, so the old one has to be deleted before the
    // pointer is overwritten at the end.
    if (realtimeTexture != nullptr)
        Object::DeleteInstance(realtimeTexture);
    RenderTexture* texture = CreateObjectFromCode<RenderTexture>();
    texture->SetHideFlags(kHideFlagsHiddenObject);
    texture->SetName(GetName());
    texture->SetWidth(size);
    texture->SetHeight(size);
    texture->SetColorFormat(format);
    texture->SetDepthFormat(0);
    texture->SetDimension(m_Type == 0 ? kTexDimCube : kTexDim2D);
    // The sRGB conversion is for the non-HDR format in a linear project; an HDR format stores
    // linear values directly.
    texture->SetSRGBReadWrite(!hdr && GetActiveColorSpace() == kLinearColorSpace);
    // Mips also need a device that can render to cubemaps. Automatic generation is off, so the
    // lower levels have to be filled explicitly.
    const bool mipmapped = mips && GetGraphicsCaps().hasRenderToCubemap;
    texture->SetMipMap(mipmapped);
    texture->SetGenerateMips(false);
    if (mipmapped)
        texture->SetFilterMode(kRealtimeTextureFilterTrilinear);
    texture->GetSettings().m_Aniso = 0;
    texture->Create();
    texture->AwakeAfterLoad(kAwakeCreatedFromCode);
    realtimeTexture = texture;
}

int32_t ReflectionProbe::RenderProbe(int32_t timeSlicingMode, InstanceID target, bool force)
{
    ReflectionProbes* manager = GetReflectionProbesPtr();
    if (manager == nullptr || !manager->IsListed(*this))
        WarningString("Attempting to update a disabled Reflection Probe. Action will be ignored.");
    // With a render scheduled at frame 120 still in flight, an unforced call at frame 123 returns
    // 120 and leaves the target as it was.
    if (renderInFlight && !force)
        return lastScheduledFrame;
    renderInFlight = false;
    poolEntry = nullptr;
    targetTexture = PPtr<RenderTexture>::FromInstanceID(target);
    dataDirty = true;
    if (manager != nullptr)
    {
        // Mode 1 queues eight updates: one per face, with masks 1, 2, 4, 8, 16 and 32, then
        // convolve and finish. Mode 2 queues one complete update, and other values queue three,
        // with all faces in the first. Convolving needs the rendered faces, so the order of the
        // calls matters.
        if (timeSlicingMode == 1)
        {
            for (int face = 0; face < kCubeFaceCount; ++face)
                manager->ScheduleProbeUpdate(kProbeStageRenderFaces, *this, 1u << face);
            manager->ScheduleProbeUpdate(kProbeStageConvolve, *this, kCubeFaceMaskAll);
            manager->ScheduleProbeUpdate(kProbeStageFinish, *this, kCubeFaceMaskAll);
        }
        else if (timeSlicingMode == 2)
            manager->ScheduleProbeUpdate(kProbeStageComplete, *this, kCubeFaceMaskAll);
        else
        {
            manager->ScheduleProbeUpdate(kProbeStageRenderFaces, *this, kCubeFaceMaskAll);
            manager->ScheduleProbeUpdate(kProbeStageConvolve, *this, kCubeFaceMaskAll);
            manager->ScheduleProbeUpdate(kProbeStageFinish, *this, kCubeFaceMaskAll);
        }
    }
    // Mode 2 is not marked as in flight, so a later call without force can schedule again at once.
    if (timeSlicingMode != 2)
        renderInFlight = true;
    TimeManager* time = GetTimeManager();
    // The frame count serves as the render id, so two renders scheduled in the same frame share
    // one.
    lastScheduledFrame = time != nullptr ? time->GetFrameCount() : 0;
    return lastScheduledFrame;
}

// Follows the sRGB curve below 1 and a plain power of 1/2.2 above it, as an intensity may exceed
// 1. For example 0.002 gives about 0.026, 0.5 about 0.735 and 2 about 1.37; zero and negative
// values give 0.
float ConvertProbeIntensityToGamma(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.4166667f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 0.45454547f);
}
