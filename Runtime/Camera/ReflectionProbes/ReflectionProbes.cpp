/*
 * Keeps the list of probes, the tables that describe them to rendering, and the queues and texture
 * pool behind real-time captures. Update asks the probes that refresh continually for a render,
 * rebuilds the tables and then works through the queues. A capture borrows a pool entry, renders
 * and filters there, copies the result to the probe's texture, refreshes the probe's record and
 * frees the entry. Probes are held by raw pointer and not owned, so RemoveProbe must run before a
 * probe dies. Scheduling is refused while the queues are being worked on.
 */
#include "Runtime/Camera/ReflectionProbes/ReflectionProbes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraCubemap.h"
#include "Runtime/Camera/ReflectionProbes/CubemapFiltering.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeAnchorManager.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeCapture.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbesServices.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/SpookyHash.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
ReflectionProbes* s_Manager = nullptr;

constexpr int kCameraTypeReflectionProbeCamera = 16;

int32_t CurrentFrame()
{
    // Frame 0 is reported when there is no time manager.
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

TextureID TextureIDOrBlackCube(const Texture* texture)
{
    // A probe without a texture reflects black; if the built-in cube is missing too, the result is
    // a default TextureID.
    if (texture == nullptr)
        texture = GetBuiltinBlackCubeTexture();
    return texture != nullptr ? texture->GetTextureID() : TextureID();
}

int BounceCount()
{
    // One bounce is assumed without render settings, which selects the branch of RenderFaces that
    // hides the other probes' textures.
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetReflectionBounces() : 1;
}

// Each call starts from the hash of the previous ones, so the order of fields is part of the key.
// The raw bytes are hashed, so a type with padding would give unstable keys.
template <class T> void HashField(const T& value, uint64_t& h1, uint64_t& h2)
{
    SpookyHash::Hash128(&value, sizeof(value), &h1, &h2);
}
} // namespace

uint64_t GetGfxDevicePoolKeyValue()
{
    // No device of this build keeps render textures that differ by anything
    // the key's other fields do not name.
    return 0;
}

ReflectionProbes::ReflectionProbes()
{
    // Makes the default slots readable before the first rebuild of the tables.
    RebuildDefaultReflectionData();
}

ReflectionProbes::~ReflectionProbes()
{
    // The probes live on after the manager, so their links into the pool and the tables are cut
    // before the entries are deleted.
    for (ReflectionProbe* probe : m_Probes)
    {
        probe->poolEntry = nullptr;
        probe->dataIndex = -1;
    }
    // ReleasePool passes over entries in use, so all are marked free first.
    for (ReflectionProbePoolEntry* entry : m_Pool)
        entry->free = true;
    ReleasePool(true);
    if (Camera* camera = m_RenderCamera.Get())
        DestroyObjectImmediate(camera->GetGameObjectPtr());
}

bool ReflectionProbes::IsListed(const ReflectionProbe& probe) const
{
    return std::find(m_Probes.begin(), m_Probes.end(), &probe) != m_Probes.end();
}

void ReflectionProbes::AddProbe(ReflectionProbe& probe)
{
    if (!IsListed(probe))
        m_Probes.push_back(&probe);
}

// Queue items hold raw pointers, so both queues must lose the probe before it can be destroyed.
void ReflectionProbes::RemoveFromQueues(ReflectionProbe& probe)
{
    auto belongs = [&probe](const ReflectionProbeQueueItem& item) { return item.probe == &probe; };
    m_ImmediateQueue.erase(std::remove_if(m_ImmediateQueue.begin(), m_ImmediateQueue.end(), belongs), m_ImmediateQueue.end());
    m_TimeSlicedQueue.erase(std::remove_if(m_TimeSlicedQueue.begin(), m_TimeSlicedQueue.end(), belongs), m_TimeSlicedQueue.end());
}

void ReflectionProbes::RemoveProbe(ReflectionProbe& probe)
{
    auto found = std::find(m_Probes.begin(), m_Probes.end(), &probe);
    if (found != m_Probes.end())
    {
        *found = m_Probes.back();
        // The last probe takes the freed place, which changes the list order but not the tables:
        // the other probes' dataIndex values stay matched to their records until the next rebuild.
        m_Probes.pop_back();
    }
    RemoveFromQueues(probe);
    ReleasePoolEntry(probe);
}

void ReflectionProbes::ScheduleProbeUpdate(uint32_t stage, ReflectionProbe& probe, uint32_t faceMask)
{
    if (!IsListed(probe))
        return;
    // False while ProcessQueues runs. A probe scheduled from within a capture would otherwise
    // extend the queues being walked and could keep them from ever emptying.
    if (!m_SchedulingAllowed)
    {
        WarningString(
            Format("Reflection Probe '%s' cannot schedule a refresh at this point. Recursive rendering has been detected.", probe.GetName())
                .c_str());
        return;
    }
    const ReflectionProbeQueueItem item{&probe, faceMask, stage};
    // Partial stages are queued without a duplicate test, since one capture consists of several
    // items that must run in order.
    if (stage != kProbeStageComplete)
    {
        m_TimeSlicedQueue.push_back(item);
        return;
    }
    // A complete capture already waiting covers this request as well, so a second one is not
    // added.
    const bool queued = std::any_of(m_ImmediateQueue.begin(), m_ImmediateQueue.end(), [&probe](const ReflectionProbeQueueItem& other)
                                    { return other.probe == &probe && other.stage == kProbeStageComplete; });
    if (!queued)
        m_ImmediateQueue.push_back(item);
    // Cleared by CopyToProbeTexture, or by FinishProbe when there is no pool entry.
    probe.renderInFlight = true;
}

bool ReflectionProbes::Update()
{
    for (size_t i = 0; i < m_Probes.size(); ++i)
    {
        ReflectionProbe& probe = *m_Probes[i];
        if (probe.m_Mode == kReflectionProbeRealtime && probe.m_RefreshMode == 1)
            probe.RenderProbe(probe.m_TimeSlicingMode, kInstanceIDNone, false);
    }
    // Comes after the probes' requests and before the captures, so that these see current bounds
    // and textures.
    RebuildProbeData();
    return ProcessQueues();
}

void ReflectionProbes::RebuildDefaultReflectionData()
{
    const Texture* texture = m_DefaultReflection.Get();
    const Vector4f decode = GetDefaultHDRDecodeValues();
    // An infinite box makes the default reflection reach every point.
    const float infinity = std::numeric_limits<float>::infinity();
    // Per slot: centre (3), extents (3), texture id (1), decode values (4),
    // probe position (3), box projection (1); then the blend factor.
    float* out = defaultReflection;
    // Both slots receive the same 15 values, which puts the blend factor at index 30.
    for (int slot = 0; slot < 2; ++slot)
    {
        const float values[15] = {0.0f, 0.0f, 0.0f, infinity, infinity, infinity, static_cast<float>(TextureIDOrBlackCube(texture).m_ID),
                                  decode.x, decode.y, decode.z, decode.w, 0.0f, 0.0f, 0.0f, 0.0f};
        std::copy(values, values + 15, out);
        out += 15;
    }
    *out = 0.0f;
}

Vector4f ReflectionProbes::GetDefaultHDRDecodeValues() const
{
    return GetHDRDecodeValuesForTexture(m_DefaultReflection.Get(), m_DefaultIntensity);
}

void ReflectionProbes::SetDefaultReflection(InstanceID texture, float intensity)
{
    m_DefaultReflection = PPtr<Texture>::FromInstanceID(texture);
    m_DefaultIntensity = intensity;
    // The tables take the new default before scripts are told, so a callback that reads them finds
    // the new values.
    RebuildProbeData();
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    if (core == nullptr || core->reflectionProbeCallSetDefaultReflection == nullptr)
        return;
    Texture* resolved = m_DefaultReflection.Get();
    // A texture that does not resolve is passed to scripts as a null reference.
    ScriptingObjectRef wrapper = resolved != nullptr ? GetOrCreateScriptingWrapper(resolved) : ScriptingObjectRef();
    ScriptingMethodCall call(core->reflectionProbeCallSetDefaultReflection);
    call.AddObject(wrapper.Get());
    call.Invoke();
}

// Writes the record at index, which must already exist in both arrays. Both callers set up the
// scoped object on mutex first, because the tables change here.
void ReflectionProbes::FillProbeData(ReflectionProbe& probe, int index)
{
    probe.dataIndex = index;
    // The index is stored even when nothing is written. Only cube probes own a record, so a card
    // probe's dataIndex must not be used to look one up.
    if (probe.m_Type != 0 || index < 0 || static_cast<size_t>(index) >= data.size())
        return;
    const Texture* texture = PPtr<Texture>::FromInstanceID(probe.GetTexture()).Get();
    bounds[index] = probe.GetWorldBounds();
    ReflectionProbeDataRecord& record = data[index];
    record.textureID = static_cast<int32_t>(TextureIDOrBlackCube(texture).m_ID);
    record.hdrDecodeValues = probe.GetTextureHDRDecodeValues();
    record.boxOffset = probe.m_BoxOffset;
    record.blendDistance = probe.m_BlendDistance;
    Transform* transform = probe.GetTransformPtr();
    record.probeMatrix = transform != nullptr ? transform->GetLocalToWorldMatrixNoScale() : Matrix4x4f::identity;
    record.importance = probe.m_Importance;
    // Stays 0 for a missing texture, whereas textureID above falls back to the black cube; the two
    // fields differ in that case.
    record.textureInstanceID = texture != nullptr ? texture->GetInstanceID() : 0;
    record.boxProjection = probe.m_BoxProjection ? 1 : 0;
    const ReflectionProbeAnchorManager* anchors = ReflectionProbeAnchorManager::Get();
    record.isAnchor = anchors != nullptr && transform != nullptr && anchors->IsAnchor(*transform) ? 1 : 0;
    record.probeInstanceID = probe.GetInstanceID();
    const GameObject* gameObject = probe.GetGameObjectPtr();
    record.sceneHandle = gameObject != nullptr ? static_cast<uint64_t>(gameObject->GetSceneHandle()) : 0;
    record.cullingMask = static_cast<int32_t>(probe.m_CullingMask);
}

// Builds both arrays anew in list order, one element each per cube probe, so that one index serves
// both. Cube, card, cube gives dataIndex 0, 0 and 1, where the card's 0 stands for no record.
void ReflectionProbes::RebuildProbeData()
{
    Mutex::AutoUnlock lock(mutex);
    bounds.clear_dealloc();
    data.clear_dealloc();
    bounds.reserve(m_Probes.size());
    data.reserve(m_Probes.size());
    RebuildDefaultReflectionData();
    for (ReflectionProbe* probe : m_Probes)
    {
        if (probe->m_Type != 0)
        {
            probe->dataIndex = 0;
            continue;
        }
        // The elements are added before FillProbeData, which writes by index and returns early
        // when the index is beyond the array.
        bounds.push_back(AABB());
        data.push_back(ReflectionProbeDataRecord());
        FillProbeData(*probe, static_cast<int>(data.size()) - 1);
    }
}

// Runs the waiting complete captures and at most one time-sliced item; the result is true when
// that item was a finishing stage.
bool ReflectionProbes::ProcessQueues()
{
    // -1 means the quality level has not been read yet. The answer is kept, so later calls do not
    // ask the settings again while it is 0 or 1.
    if (m_CachedQualityFlag == -1)
    {
        const QualitySettings* quality = GetQualitySettings();
        m_CachedQualityFlag = quality != nullptr && !quality->GetLevels().empty() && quality->GetCurrent().realtimeReflectionProbes ? 1 : 0;
    }
    // With real-time probes switched off, the queued items stay where they are.
    if (m_CachedQualityFlag == 0)
        return false;
    m_SchedulingAllowed = false;
    bool finished = false;
    const ReflectionProbesServices& services = GetReflectionProbesServices();
    // Without the service, lighting counts as converged and nothing waits for it.
    const bool converged = services.isRealtimeGIConverged == nullptr || services.isRealtimeGIConverged();
    for (size_t i = 0; i < m_ImmediateQueue.size();)
    {
        const ReflectionProbeQueueItem item = m_ImmediateQueue[i];
        // Probes of refresh mode 0 wait for the global illumination to settle and keep their
        // place, while later items may overtake them.
        if (item.probe->m_RefreshMode == 0 && !converged)
        {
            ++i;
            continue;
        }
        // The item was copied above because erasing invalidates references into the queue. The
        // next item moves to position i, so i is not advanced.
        m_ImmediateQueue.erase(m_ImmediateQueue.begin() + i);
        ExecuteItem(item);
        if (HasGfxDevice())
            GetGfxDevice().FlushCommands();
    }
    if (!m_TimeSlicedQueue.empty())
    {
        // One item per call spreads the stages of a capture over several updates.
        const ReflectionProbeQueueItem item = m_TimeSlicedQueue.front();
        m_TimeSlicedQueue.pop_front();
        ExecuteItem(item);
        finished = item.stage == kProbeStageFinish;
    }
    m_SchedulingAllowed = true;
    return finished;
}

void ReflectionProbes::RenderFaces(ReflectionProbe& probe, uint32_t faceMask)
{
    // The first stage borrows an entry and the following ones find it on the probe; FinishProbe
    // returns it.
    if (probe.poolEntry == nullptr)
        probe.poolEntry = AcquirePoolEntry(probe);
    ReflectionProbePoolEntry* entry = probe.poolEntry;
    if (entry == nullptr || entry->first == nullptr)
        return;
    // With a single bounce no captured reflection may appear in the new one, so the records of all
    // cube probes show the default texture during the render and are rebuilt afterwards. With more
    // bounces the records stay, and each pass sees the results of the one before.
    if (BounceCount() == 1)
    {
        {
            // The inner block ends the scoped object before the render and before
            // RebuildProbeData, which creates its own on the same mutex.
            Mutex::AutoUnlock lock(mutex);
            const Vector4f decode = GetDefaultHDRDecodeValues();
            const Texture* fallback = m_DefaultReflection.Get();
            for (ReflectionProbe* listed : m_Probes)
            {
                if (listed->m_Type != 0 || listed->dataIndex < 0 || static_cast<size_t>(listed->dataIndex) >= data.size())
                    continue;
                ReflectionProbeDataRecord& record = data[listed->dataIndex];
                record.textureID = static_cast<int32_t>(TextureIDOrBlackCube(fallback).m_ID);
                record.textureInstanceID = fallback != nullptr ? fallback->GetInstanceID() : 0;
                record.hdrDecodeValues = decode;
            }
        }
        RenderReflectionProbe(*entry->first, &probe, faceMask, probe.m_UseOcclusionCulling);
        RebuildProbeData();
        return;
    }
    RenderReflectionProbe(*entry->first, &probe, faceMask, probe.m_UseOcclusionCulling);
}

void ReflectionProbes::ConvolveFaces(ReflectionProbe& probe, uint32_t faceMask, int mode)
{
    ReflectionProbePoolEntry* entry = probe.poolEntry;
    if (entry == nullptr || entry->first == nullptr || entry->second == nullptr || entry->first->CountMipmaps() <= 1)
        return;
    // Level 0 is the rendered image and serves as the source, so filtering starts at 1: a texture
    // with 8 levels has 1 to 7 filtered. Mode 2 asks for the full filter.
    ConvolveReflectionProbe(*entry->first, *entry->second, faceMask, 1, entry->first->CountMipmaps() - 1, mode == 2);
}

void ReflectionProbes::CopyToProbeTexture(ReflectionProbe& probe, ReflectionProbePoolEntry& entry)
{
    if (RenderTexture* target = probe.targetTexture.Get())
    {
        // Blending a cubemap with itself at factor 1 amounts to a copy into the target, which
        // leaves the pool's texture free for the next probe.
        if (entry.first != nullptr)
            BlendCubemaps(entry.first, entry.first, *target, 1.0f);
        // The probe's own texture is not needed once a target is assigned, and is deleted here.
        if (probe.realtimeTexture != nullptr)
        {
            Object::DeleteInstance(probe.realtimeTexture);
            probe.realtimeTexture = nullptr;
        }
        target->IncrementUpdateCount();
    }
    else
    {
        // Made at the first finished capture and reused by later ones.
        if (probe.realtimeTexture == nullptr)
            probe.CreateRealtimeTexture(UseMipmappedRealtimeTextures());
        if (probe.realtimeTexture != nullptr && entry.first != nullptr)
        {
            BlendCubemaps(entry.first, entry.first, *probe.realtimeTexture, 1.0f);
            probe.realtimeTexture->IncrementUpdateCount();
        }
    }
    probe.realtimeTextureValid = true;
    probe.renderInFlight = false;
    probe.lastFinishedFrame = CurrentFrame();
}

void ReflectionProbes::FinishProbe(ReflectionProbe& probe)
{
    ReflectionProbePoolEntry* entry = probe.poolEntry;
    if (entry != nullptr)
        CopyToProbeTexture(probe, *entry);
    else
    {
        // Without an entry nothing was rendered, yet the request must count as done or the probe
        // would stay in flight.
        probe.renderInFlight = false;
        probe.lastFinishedFrame = CurrentFrame();
    }
    {
        Mutex::AutoUnlock lock(mutex);
        // Only this probe's record is refreshed. It has to follow the copy, since the texture may
        // have been created there.
        FillProbeData(probe, probe.dataIndex);
    }
    probe.dataDirty = false;
    // Freed only after the copy, because the next probe with the same key may overwrite the
    // textures. The entry and its textures stay in the pool.
    if (entry != nullptr)
        entry->free = true;
    probe.poolEntry = nullptr;
}

void ReflectionProbes::ExecuteItem(const ReflectionProbeQueueItem& item)
{
    ReflectionProbe& probe = *item.probe;
    switch (item.stage)
    {
    case kProbeStageRenderFaces:
        RenderFaces(probe, item.faceMask);
        break;
    case kProbeStageConvolve:
        ConvolveFaces(probe, item.faceMask, 1);
        break;
    case kProbeStageFinish:
        // The full filter covers all faces regardless of the item's mask, so it belongs after the
        // stages that render and filter single faces.
        ConvolveFaces(probe, kCubeFaceMaskAll, 2);
        FinishProbe(probe);
        break;
    case kProbeStageComplete:
        // At least one pass runs even if the settings give 0. Each pass ends with FinishProbe,
        // which updates the table record so that the next pass reflects this result, and each one
        // borrows a pool entry again.
        for (int bounce = 0, count = std::max(BounceCount(), 1); bounce < count; ++bounce)
        {
            RenderFaces(probe, kCubeFaceMaskAll);
            ConvolveFaces(probe, kCubeFaceMaskAll, 1);
            ConvolveFaces(probe, kCubeFaceMaskAll, 2);
            FinishProbe(probe);
        }
        break;
    default:
        break;
    }
}

// Combines the properties that decide whether one probe's textures can serve another: type,
// resolution, HDR and colour space. A new property that affects CreateRealtimeTexture has to be
// added here, or probes would share unsuitable textures.
Hash128 ReflectionProbes::ComputePoolKey(const ReflectionProbe& probe) const
{
    uint64_t h1 = 0;
    uint64_t h2 = 0;
    HashField(GetGfxDevicePoolKeyValue(), h1, h2);
    HashField(probe.m_Type, h1, h2);
    HashField(static_cast<int32_t>(probe.GetRenderResolution()), h1, h2);
    const uint8_t hdr = probe.IsHDR() ? 1 : 0;
    HashField(hdr, h1, h2);
    const int32_t colorSpace = GetActiveColorSpace();
    HashField(colorSpace, h1, h2);
    // Set only for non-HDR textures in linear colour space.
    const uint8_t sRGB = colorSpace == kLinearColorSpace && hdr == 0 ? 1 : 0;
    HashField(sRGB, h1, h2);
    return Hash128(h1, h2);
}

ReflectionProbePoolEntry* ReflectionProbes::AcquirePoolEntry(ReflectionProbe& probe)
{
    const Hash128 key = ComputePoolKey(probe);
    // Reuses the first free entry with an equal key; only when none exists are two new textures
    // made.
    for (ReflectionProbePoolEntry* entry : m_Pool)
        if (entry->free && entry->key == key)
        {
            entry->free = false;
            return entry;
        }
    auto* entry = new ReflectionProbePoolEntry();
    entry->key = key;
    const bool mips = UseMipmappedRealtimeTextures();
    // CreateRealtimeTexture makes the probe's own texture; the entry takes
    // two of them and leaves the probe's as it was.
    RenderTexture* own = probe.realtimeTexture;
    probe.realtimeTexture = nullptr;
    probe.CreateRealtimeTexture(mips);
    entry->first = probe.realtimeTexture;
    // The ids are stored beside the pointers so that ReleasePool can tell whether the textures
    // still exist.
    entry->firstID = entry->first != nullptr ? entry->first->GetInstanceID() : kInstanceIDNone;
    // Emptied again so that the second call makes another texture instead of finding the first.
    probe.realtimeTexture = nullptr;
    probe.CreateRealtimeTexture(mips);
    entry->second = probe.realtimeTexture;
    entry->secondID = entry->second != nullptr ? entry->second->GetInstanceID() : kInstanceIDNone;
    probe.realtimeTexture = own;
    // The entry is kept even if a texture could not be made, which is why RenderFaces and
    // ConvolveFaces test the pointers.
    m_Pool.push_back(entry);
    return entry;
}

void ReflectionProbes::ReleasePoolEntry(ReflectionProbe& probe)
{
    if (probe.poolEntry != nullptr)
        probe.poolEntry->free = true;
    probe.poolEntry = nullptr;
}

// Deletes the free entries; those lent to a probe stay. With destroyTextures false the textures
// outlive their entries.
void ReflectionProbes::ReleasePool(bool destroyTextures)
{
    for (size_t i = 0; i < m_Pool.size();)
    {
        ReflectionProbePoolEntry* entry = m_Pool[i];
        if (!entry->free)
        {
            ++i;
            continue;
        }
        if (destroyTextures && entry->ownsTextures)
        {
            const auto destroy = [](RenderTexture* texture, InstanceID id)
            {
                // The texture may have been destroyed elsewhere, leaving a dangling pointer. The
                // id is looked up first, and only an object at the same address is deleted.
                if (texture != nullptr && id != kInstanceIDNone && InstanceIDToObjectIfLoaded(id) == texture)
                    Object::DeleteInstance(texture);
            };
            destroy(entry->first, entry->firstID);
            // An entry may hold one texture in both places, which must be deleted only once.
            if (entry->second != entry->first)
                destroy(entry->second, entry->secondID);
        }
        delete entry;
        m_Pool.erase(m_Pool.begin() + i);
    }
}

// Creates the camera on first use, and again if it has been destroyed since, so callers should not
// keep the reference across captures.
Camera& ReflectionProbes::GetRenderCamera()
{
    if (Camera* camera = m_RenderCamera.Get())
        return *camera;
    static const char* const kClasses[] = {"Transform", "Camera", nullptr};
    GameObject* gameObject = CreateGameObjectWithHideFlags("Reflection Probes Camera", true, kHideFlagsHiddenObject, kClasses);
    Camera* camera = gameObject->QueryComponent<Camera>();
    // Disabled so that it renders only when a capture asks it to.
    camera->SetEnabled(false);
    camera->SetCameraType(kCameraTypeReflectionProbeCamera);
    m_RenderCamera = camera;
    return *camera;
}

bool ReflectionProbes::UseMipmappedRealtimeTextures()
{
    if (!HasGfxDevice())
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // OpenGL ES 2.0 additionally needs the ability to limit the highest mip level.
    if (GetGfxDevice().GetRenderer() == kGfxRendererOpenGLES20)
        return caps.hasMipMaxLevel && caps.hasRenderToCubemap;
    return caps.hasRenderToCubemap;
}

ReflectionProbes* GetReflectionProbesPtr()
{
    return s_Manager;
}

// The manager must exist; callers that may run before creation or after destruction use
// GetReflectionProbesPtr and test for null.
ReflectionProbes& GetReflectionProbes()
{
    return *s_Manager;
}

void CreateReflectionProbes()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = new ReflectionProbes();
    // Installed once the constructor has finished, so readers of the tables never meet a
    // half-built manager.
    Seam<ReflectionProbeTables>::Install(s_Manager);
}

void DestroyReflectionProbes()
{
    if (s_Manager == nullptr)
        return;
    // Withdrawn before the deletion so that the tables cannot be reached through the seam while
    // they are torn down. s_Manager itself stays set until the destructor has run.
    Seam<ReflectionProbeTables>::Install(nullptr);
    delete s_Manager;
    s_Manager = nullptr;
}
