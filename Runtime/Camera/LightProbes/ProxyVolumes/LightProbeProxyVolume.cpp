/*
 * Samples the scene's light probes onto a grid per volume and publishes one record per volume for
 * rendering. The frame's pass numbers each registered volume, then derives its bounds, from those
 * its resolution, and from both its textures and their contents; the records are built last, from
 * the finished state. Work is skipped for a volume whose dirty flag is clear, so the methods that
 * change bounds, resolution or registration communicate with the pass through that flag. The
 * single manager is a file-wide pointer that registration, the GI listener and the camera service
 * look up when they run. A volume's index is its position in the manager's list and in the
 * records, as of the last pass.
 */
#include "Runtime/Camera/LightProbes/ProxyVolumes/LightProbeProxyVolume.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/RenderLoops/SceneLighting/SceneLighting.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Texture3D/Texture3D.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Transform/Transform.h"

VELTO_IMPLEMENT_OBJECT_CLASS(LightProbeProxyVolume, LightProbeProxyVolume::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(LightProbeProxyVolume)

namespace
{
// Null before creation and after destruction, so its users test it first.
LightProbeProxyVolumeManager* s_Manager = nullptr;

// Hears the GI runtime's output changes for the manager.
class ProxyVolumeGIOutputListener final : public IGIOutputConsumer
{
public:
    void* OnGIOutputChanged() override
    {
        if (s_Manager != nullptr)
            MarkAllLightProbeProxyVolumesDirty(*s_Manager);
        return nullptr;
    }
};
// Has static storage because its address stays installed in the seam for as long as a manager
// exists.
ProxyVolumeGIOutputListener s_GIOutputListener;

constexpr uint32_t kUseProxyVolume = 2;
constexpr float kDegenerateExtentSquared = 1.1920929e-7f;

bool UsesProxyVolume(const BaseRenderer& renderer)
{
    return ((renderer.GetRendererData().flags & kLightProbeUsageMask) >> kLightProbeUsageShift) == kUseProxyVolume;
}

// The renderers of the volume's hierarchy that it lights.
template <class Visit> void ForEachVolumeRenderer(Transform& root, Visit&& visit)
{
    // An inactive object is passed over with its components, yet its children are still visited,
    // because the recursion below stands outside this test.
    GameObject* gameObject = root.GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive())
        for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Renderer* renderer = dynamic_cast<Renderer*>(&gameObject->GetComponentAtIndex(i));
            if (renderer == nullptr || !renderer->GetEnabled() || !UsesProxyVolume(*renderer))
                continue;
            const AABB& world = renderer->GetWorldAABB();
            if (SqrMagnitude(world.GetExtent()) > kDegenerateExtentSquared)
                visit(world);
        }
    for (size_t i = 0; i < root.GetChildrenCount(); ++i)
        ForEachVolumeRenderer(root.GetChild(i), visit);
}

// Every mode other than 1 counts as local, so the bounds of modes 0 and 2 must be taken through
// the transform before they are world boxes.
bool UsesLocalSpace(const LightProbeProxyVolume& volume)
{
    return volume.m_BoundingBoxMode != 1;
}

// Takes the volume's space to the world. The identity stands in for world-space volumes and for a
// volume without a transform, so callers can apply the result without a special case.
Matrix4x4f VolumeMatrix(const LightProbeProxyVolume& volume)
{
    Transform* transform = volume.GetTransformPtr();
    if (transform == nullptr || !UsesLocalSpace(volume))
        return Matrix4x4f::identity;
    return transform->GetLocalToWorldMatrix();
}

// Changes of bounds or resolution mark the volume dirty, except while the
// world plays for a volume that refreshes by itself.
bool ChangesMarkDirty(const LightProbeProxyVolume& volume)
{
    // The pass refills only mode 1 regardless of the flag. During play, a volume with another
    // non-zero mode therefore keeps its contents until the flag is set elsewhere or the real-time
    // pair has to appear or go.
    return !(IsWorldPlaying() && volume.m_RefreshMode != 0);
}

// An exact comparison without tolerance: the smallest change in the floats counts as different
// bounds.
bool SameBounds(const AABB& a, const AABB& b)
{
    return a.GetCenter() == b.GetCenter() && a.GetExtent() == b.GetExtent();
}

// The renderers' bounds in the volume's space: world boxes for mode 1,
// the eight corners of each brought in by the world-to-local matrix
// otherwise. False when none contributed.
bool GatherRendererBounds(LightProbeProxyVolume& volume, bool local, AABB& out)
{
    Transform* transform = volume.GetTransformPtr();
    if (transform == nullptr)
        return false;
    const Matrix4x4f worldToLocal = transform->GetWorldToLocalMatrix();
    MinMaxAABB gathered;
    ForEachVolumeRenderer(*transform,
                          [&](const AABB& world)
                          {
                              if (local)
                                  gathered.Encapsulate(TransformAABBCorners(world, worldToLocal));
                              else
                                  gathered.Encapsulate(world);
                          });
    // Nothing was visited, so `out` keeps the caller's value; callers must look at the result
    // before using it.
    if (gathered.IsEmpty())
        return false;
    out = AABB((gathered.m_Min + gathered.m_Max) * 0.5f, (gathered.m_Max - gathered.m_Min) * 0.5f);
    return true;
}

// Built from the state the pass has just left behind. The default record supplies the texture
// fields while the volume has no textures.
LightProbeProxyVolumeRecord MakeRecord(const LightProbeProxyVolume& volume)
{
    LightProbeProxyVolumeRecord record = GetDefaultProxyVolumeRecord();
    record.center = volume.bounds.GetCenter();
    Vector3f extents = volume.bounds.GetExtent();
    // Grows each extent by r / (r - 1), which puts the centres of the outermost cells on the faces
    // of the original bounds. With extent 3 and resolution 4 the extent becomes 4, the cells are 2
    // wide and their centres lie at -3, -1, 1 and 3. An axis of resolution 1 is left alone, as the
    // divisor would be zero.
    if (!volume.m_NoTexelCentreCorrection)
        for (int axis = 0; axis < 3; ++axis)
            if (volume.resolution[axis] > 1)
                extents[axis] *= static_cast<float>(volume.resolution[axis]) / static_cast<float>(volume.resolution[axis] - 1);
    record.extents = extents;
    // World-space volumes keep this identity, since their centre and extents are already world
    // values.
    Matrix4x4f worldToVolume = Matrix4x4f::identity;
    if (UsesLocalSpace(volume))
        Matrix4x4f::InvertFull(VolumeMatrix(volume), worldToVolume);
    record.worldToObject = worldToVolume;
    // The texture index names the texture filled last, because filling switches the index before
    // it writes.
    if (const Texture3D* combined = volume.combinedTextures[volume.textureIndex])
    {
        record.texture = static_cast<int32_t>(combined->GetTextureID().m_ID);
        record.parameter = combined->GetTexelSize().x;
    }
    if (const Texture3D* realtime = volume.realtimeTextures[volume.textureIndex])
        record.secondTexture = static_cast<int32_t>(realtime->GetTextureID().m_ID);
    record.flag = UsesLocalSpace(volume) ? 1 : 0;
    record.useProbesInstead = volume.m_QualityMode == 1 ? 1 : 0;
    return record;
}

// The volume on the renderer's game object, else on the one its override
// names.
int32_t LookUpVolumeIndex(const BaseRenderer& base)
{
    const Renderer* renderer = dynamic_cast<const Renderer*>(&base);
    if (renderer == nullptr)
        return -1;
    auto indexOn = [](const GameObject* gameObject) -> int32_t
    {
        const LightProbeProxyVolume* volume = gameObject != nullptr ? gameObject->QueryComponent<LightProbeProxyVolume>() : nullptr;
        // A volume the pass has not numbered yet has index -1 and is treated like a missing one,
        // so the search goes on to the override.
        return volume != nullptr && volume->index >= 0 ? volume->index : -1;
    };
    const int32_t own = indexOn(renderer->GetGameObjectPtr());
    if (own >= 0)
        return own;
    return indexOn(renderer->GetLightProbeVolumeOverride().Get());
}

// Looks the manager up on each call, so the service may be installed before a manager exists and
// does nothing without one.
void UpdateCurrentVolumes()
{
    if (LightProbeProxyVolumeManager* manager = GetLightProbeProxyVolumeManager())
        UpdateLightProbeProxyVolumes(*manager);
}

void InstallProxyVolumeServices()
{
    GetProxyVolumeLookupServices().volumeIndex = &LookUpVolumeIndex;
    GetCameraRenderServices().updateLightProbeProxyVolumes = &UpdateCurrentVolumes;
}
} // namespace

LightProbeProxyVolume::LightProbeProxyVolume(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

namespace
{
void DestroyTexturePair(Texture3D* (&pair)[2])
{
    // Clearing each pointer lets a pair be destroyed repeatedly, and lets a null pointer stand for
    // a missing texture elsewhere.
    for (Texture3D*& texture : pair)
    {
        if (texture != nullptr)
            Object::DeleteInstance(texture);
        texture = nullptr;
    }
}

// Both textures must exist and match, since successive refills alternate between them. The width
// is four times the x resolution because a probe takes four texels.
bool PairFits(Texture3D* const (&pair)[2], const int32_t resolution[3])
{
    for (const Texture3D* texture : pair)
        if (texture == nullptr || texture->GetDataWidth() != 4 * resolution[0] || texture->GetDataHeight() != resolution[1] ||
            texture->GetDepth() != resolution[2])
            return false;
    return true;
}

bool MakeTexturePair(Texture3D* (&pair)[2], const char* name, const int32_t resolution[3])
{
    DestroyTexturePair(pair);
    for (Texture3D*& texture : pair)
    {
        texture = CreateObjectFromCode<Texture3D>();
        texture->SetHideFlags(kHideFlagsHiddenObject);
        if (!texture->InitTexture(4 * resolution[0], resolution[1], resolution[2], kTexFormatRGBAFloat, false))
        {
            // Drops the half-made pair, so a failure leaves two null pointers and the next size
            // check fails again instead of accepting a single texture.
            DestroyTexturePair(pair);
            return false;
        }
        texture->SetName(name);
        texture->SetFilterMode(1);
        texture->SetWrapMode(1);
        texture->ApplySettings();
    }
    return true;
}

// Real-time GI runs while the lighting data holds real-time probe
// coefficients (the GI runtime binds them while it runs).
bool RealtimeGIRuns(const RendererLightingData& lighting)
{
    return lighting.realtimeCoefficients != nullptr && lighting.realtimeCoefficientCount > 0;
}

// A job takes consecutive probes, so each search can start from the cell found for the previous
// grid position.
constexpr int kProbesPerJob = 64;

// What the coefficient jobs share: the grid in world space and the two
// destinations (the real-time one may be null).
struct CoefficientJobs
{
    const RendererLightingData* lighting;
    Matrix4x4f volumeToWorld;
    // The lowest corner and the cell size are in the volume's own space; volumeToWorld is applied
    // to each finished sample position.
    Vector3f minimum;
    Vector3f cell;
    int32_t resolution[3];
    int32_t probeCount;
    int32_t hint;
    // Both point straight into the textures' image memory. Jobs share them without locking because
    // each probe has its own four texels.
    ColorRGBAf* combined;
    ColorRGBAf* realtime;
};

// `row` is the index of the probe's first texel and `width` the x resolution, not the texture's
// width. With width 4 and row 1, the texels written are 1, 5, 9 and 13. The first three take
// shader vectors and the last takes the occlusion.
void StoreProbe(ColorRGBAf* texels, size_t row, int32_t width, const SphericalHarmonicsL2& sh, const Vector4f& occlusion)
{
    Vector4f vectors[SphericalHarmonicsL2::kShaderVectorCount];
    sh.GetShaderConstants(vectors);
    for (int k = 0; k < 3; ++k)
        texels[row + static_cast<size_t>(k * width)] = ColorRGBAf(vectors[k].x, vectors[k].y, vectors[k].z, vectors[k].w);
    texels[row + static_cast<size_t>(3 * width)] = ColorRGBAf(occlusion.x, occlusion.y, occlusion.z, occlusion.w);
}

void ComputeCoefficientJob(void* userData, unsigned jobIndex)
{
    const CoefficientJobs& jobs = *static_cast<const CoefficientJobs*>(userData);
    const int32_t rx = jobs.resolution[0];
    const int32_t ry = jobs.resolution[1];
    const int32_t first = static_cast<int32_t>(jobIndex) * kProbesPerJob;
    // The last job may be short: with 100 probes, job 1 covers 64 to 99.
    const int32_t end = std::min(first + kProbesPerJob, jobs.probeCount);
    // A local copy, so that jobs running side by side do not overwrite each other's starting cell.
    int32_t hint = jobs.hint;
    for (int32_t probe = first; probe < end; ++probe)
    {
        // Probes are numbered along x first, then y, then z. In a 4 x 2 x 2 grid, probe 13 is at x
        // 1, y 1, z 1.
        const int32_t x = probe % rx;
        const int32_t y = (probe / rx) % ry;
        const int32_t z = probe / (rx * ry);
        // The half steps sample at cell centres: with a minimum of -1 and a cell of 0.5, the first
        // sample is at -0.75.
        const Vector3f local(jobs.minimum.x + (static_cast<float>(x) + 0.5f) * jobs.cell.x,
                             jobs.minimum.y + (static_cast<float>(y) + 0.5f) * jobs.cell.y,
                             jobs.minimum.z + (static_cast<float>(z) + 0.5f) * jobs.cell.z);
        const Vector3f position = jobs.volumeToWorld.MultiplyPoint3(local);
        ProbeInterpolation interpolation;
        FindProbeInterpolation(*jobs.lighting, position, hint, interpolation);
        hint = interpolation.tetrahedron;
        const Vector4f occlusion = GetProbeOcclusionChannels(*jobs.lighting, interpolation);
        // Skips whole slices and rows of 4 * rx texels, then x. Probe 13 of the 4 x 2 x 2 grid
        // gives (1 * 2 + 1) * 16 + 1 = 49, so its texels are 49, 53, 57 and 61.
        const size_t row = static_cast<size_t>((z * ry + y) * 4 * rx + x);
        SphericalHarmonicsL2 sh;
        GetInterpolatedProbeSH(*jobs.lighting, interpolation, kProbeSHBakedAndRealtime, sh);
        StoreProbe(jobs.combined, row, rx, sh, occlusion);
        // The search result and the occlusion serve both textures; only the coefficients are
        // evaluated a second time, with the real-time part alone.
        if (jobs.realtime != nullptr)
        {
            GetInterpolatedProbeSH(*jobs.lighting, interpolation, kProbeSHRealtime, sh);
            StoreProbe(jobs.realtime, row, rx, sh, occlusion);
        }
    }
}
} // namespace

// The volume owns both texture pairs, so they go with it.
LightProbeProxyVolume::~LightProbeProxyVolume()
{
    DestroyTexturePair(combinedTextures);
    DestroyTexturePair(realtimeTextures);
}

bool UpdateLightProbeProxyVolumeTextures(LightProbeProxyVolume& volume, bool realtime)
{
    if (!PairFits(volume.combinedTextures, volume.resolution) &&
        !MakeTexturePair(volume.combinedTextures, "LPPV_CombinedSHCoefficients", volume.resolution))
        return false;
    // Removing the pair matters beyond memory: the pass reads its presence as the sign that the
    // volume was last filled with real-time GI running.
    if (!realtime)
        DestroyTexturePair(volume.realtimeTextures);
    else if (!PairFits(volume.realtimeTextures, volume.resolution) &&
             !MakeTexturePair(volume.realtimeTextures, "LPPV_RealtimeSHCoefficients", volume.resolution))
        return false;
    return true;
}

void ComputeLightProbeProxyVolumeCoefficients(LightProbeProxyVolume& volume, const RendererLightingData& lighting)
{
    // Switches between 0 and 1 before anything is written, so the texture filled last is left
    // untouched while the other is refilled.
    volume.textureIndex ^= 1;
    Texture3D* combined = volume.combinedTextures[volume.textureIndex];
    Texture3D* realtime = volume.realtimeTextures[volume.textureIndex];
    if (combined == nullptr)
        return;
    CoefficientJobs jobs;
    jobs.lighting = &lighting;
    jobs.volumeToWorld = VolumeMatrix(volume);
    const Vector3f extents = volume.bounds.GetExtent();
    jobs.minimum = volume.bounds.GetCenter() - extents;
    for (int axis = 0; axis < 3; ++axis)
    {
        jobs.resolution[axis] = volume.resolution[axis];
        // The extent is half the box, hence the factor 2: extent 1 at resolution 4 gives cells of
        // 0.5. Resolution must be at least 1, which the resolution update ensures.
        jobs.cell[axis] = 2.0f * extents[axis] / static_cast<float>(volume.resolution[axis]);
    }
    jobs.probeCount = volume.resolution[0] * volume.resolution[1] * volume.resolution[2];
    // No cell is known yet, so each job starts its first search without one.
    jobs.hint = -1;
    // Reading the image memory as four-float colours relies on the RGBA float format the textures
    // are made with.
    jobs.combined = reinterpret_cast<ColorRGBAf*>(combined->GetImageData());
    jobs.realtime = realtime != nullptr ? reinterpret_cast<ColorRGBAf*>(realtime->GetImageData()) : nullptr;
    JobFence fence;
    // Rounds the job count up so that a partial block gets its own job: 100 probes make 2 jobs.
    ScheduleJobForEach(fence, &ComputeCoefficientJob, &jobs, (jobs.probeCount + kProbesPerJob - 1) / kProbesPerJob, nullptr);
    // Must come before the uploads and the return: the jobs write the image memory and read `jobs`
    // from this stack frame and the caller's lighting data.
    SyncFence(fence);
    combined->UploadTexture();
    if (realtime != nullptr)
        realtime->UploadTexture();
}

void LightProbeProxyVolume::Reset()
{
    Super::Reset();
    m_BoundingBoxMode = 0;
    m_ResolutionMode = 0;
    m_RefreshMode = 0;
    m_QualityMode = 0;
    m_ResolutionX = m_ResolutionY = m_ResolutionZ = 1;
    m_ProbeDensity = 1.0f;
    // The negative x makes a custom box fit itself to the renderers at the next bounds update.
    m_BoundingBoxSize = Vector3f(-1.0f, -1.0f, -1.0f);
    m_BoundingBoxOrigin = Vector3f(0.0f, 0.0f, 0.0f);
    dirty = true;
}

// Registering twice has no effect, and without a manager the volume stays unregistered. A newly
// added volume is marked dirty so that the next pass fills it.
void LightProbeProxyVolume::AddToManager()
{
    LightProbeProxyVolumeManager* manager = GetLightProbeProxyVolumeManager();
    if (manager == nullptr || std::find(manager->volumes.begin(), manager->volumes.end(), this) != manager->volumes.end())
        return;
    manager->volumes.push_back(this);
    manager->registeredVolumes = static_cast<int32_t>(manager->volumes.size());
    dirty = true;
}

void LightProbeProxyVolume::RemoveFromManager()
{
    // Cleared before the manager is looked up, so renderers stop finding this volume even when the
    // manager is already gone.
    index = -1;
    LightProbeProxyVolumeManager* manager = GetLightProbeProxyVolumeManager();
    if (manager == nullptr)
        return;
    auto found = std::find(manager->volumes.begin(), manager->volumes.end(), this);
    if (found != manager->volumes.end())
        manager->volumes.erase(found);
    manager->registeredVolumes = static_cast<int32_t>(manager->volumes.size());
}

void UpdateLightProbeProxyVolumeBounds(LightProbeProxyVolume& volume)
{
    Transform* transform = volume.GetTransformPtr();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    AABB bounds;
    bool found = false;
    if (volume.m_BoundingBoxMode == 2)
    {
        // Happens once: the fitted box is stored in the settings, so x is no longer negative and
        // later movement of the renderers does not resize it. If none contribute, the size becomes
        // a unit cube around the stored origin.
        if (volume.m_BoundingBoxSize.x < 0.0f)
        {
            AABB gathered;
            if (GatherRendererBounds(volume, true, gathered))
            {
                volume.m_BoundingBoxSize = gathered.GetExtent() * 2.0f;
                volume.m_BoundingBoxOrigin = gathered.GetCenter();
            }
            else
                volume.m_BoundingBoxSize = Vector3f(1.0f, 1.0f, 1.0f);
        }
        // The setting is a full size while the box takes half sizes.
        bounds = AABB(volume.m_BoundingBoxOrigin, volume.m_BoundingBoxSize * 0.5f);
        found = true;
    }
    else
        found = GatherRendererBounds(volume, volume.m_BoundingBoxMode == 0, bounds);
    if (!found)
        bounds = AABB(UsesLocalSpace(volume) ? Vector3f(0.0f, 0.0f, 0.0f) : position, Vector3f(0.5f, 0.5f, 0.5f));
    volume.bounds = bounds;

    // Compared in world space so that moving, turning or scaling the transform counts as a change
    // even when the local box stays the same.
    const AABB world = UsesLocalSpace(volume) ? TransformAABB(bounds, VolumeMatrix(volume)) : bounds;
    if (ChangesMarkDirty(volume) && !SameBounds(world, volume.worldBounds))
        volume.dirty = true;
    // Stored even when the change did not mark the volume, so each pass compares with the one
    // before it.
    volume.worldBounds = world;
}

int ComputeProxyVolumeAxisResolution(float size, float density)
{
    const int c = static_cast<int>(size * density + 0.5f);
    // Finds the smallest power of two not below c, then picks between it and its half. For c = 10,
    // d is 16 and 8 is nearer (2 against 6), giving 8; for c = 12 both are 4 away and 16 stays.
    int d = 1;
    while (d < c)
        d *= 2;
    const int result = (c - d / 2 < d - c) ? d / 2 : d;
    // Catches c = 0, where the half of 1 is 0: an axis always keeps at least one cell.
    return result < 2 ? 1 : result;
}

void UpdateLightProbeProxyVolumeResolution(LightProbeProxyVolume& volume)
{
    Vector3f size = volume.bounds.GetExtent() * 2.0f;
    if (UsesLocalSpace(volume))
        if (Transform* transform = volume.GetTransformPtr())
        {
            // Local sizes are scaled to world units, which the density is measured in. The
            // absolute value keeps a mirrored axis from giving a negative size.
            const Vector3f scale = transform->GetWorldScaleLossy();
            size = Vector3f(size.x * std::fabs(scale.x), size.y * std::fabs(scale.y), size.z * std::fabs(scale.z));
        }
    int next[3];
    if (volume.m_ResolutionMode == 1)
    {
        const int custom[3] = {volume.m_ResolutionX, volume.m_ResolutionY, volume.m_ResolutionZ};
        for (int axis = 0; axis < 3; ++axis)
            next[axis] = custom[axis] < 2 ? 1 : custom[axis];
    }
    else
    {
        // Limits the density to at most one probe per world unit and keeps zero or negative
        // settings at 0.01.
        const float density = std::clamp(volume.m_ProbeDensity, 0.01f, 1.0f);
        for (int axis = 0; axis < 3; ++axis)
            next[axis] = ComputeProxyVolumeAxisResolution(size[axis], density);
    }
    bool changed = false;
    for (int axis = 0; axis < 3; ++axis)
    {
        changed = changed || next[axis] != volume.resolution[axis];
        volume.resolution[axis] = std::min(next[axis], static_cast<int>(LightProbeProxyVolume::kMaxResolution));
    }
    if (changed && ChangesMarkDirty(volume))
        volume.dirty = true;
}

bool IsLightProbeProxyVolumeSupportedByDevice()
{
    // Answered first, because the checks below ask the device for its kind.
    if (!HasGfxDevice())
        return false;
    static const int kSupportedKinds[] = {2, 13, 14, 16, 17, 18, 21, 22, 23};
    const int renderer = GetGfxDevice().GetRenderer();
    if (std::find(std::begin(kSupportedKinds), std::end(kSupportedKinds), renderer) == std::end(kSupportedKinds))
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.has3DTextures && caps.IsFormatSupported(static_cast<GraphicsFormat>(52), kUsageSample);
}

void UpdateLightProbeProxyVolumes(LightProbeProxyVolumeManager& manager)
{
    if (manager.volumes.empty())
        return;
    // The records are rebuilt from nothing in each pass, so that their order follows the volume
    // list.
    manager.records.clear_dealloc();
    LightProbeProxyVolumeManager::BeginFrame(manager);
    const bool supported = manager.enabled && IsLightProbeProxyVolumeSupportedByDevice();
    // Written back to the manager, so after a pass without support later passes stay off until
    // something sets the flag again.
    manager.enabled = supported;
    RendererLightingData lighting;
    if (supported)
        FillCurrentRendererLightingData(lighting);
    const bool realtime = RealtimeGIRuns(lighting);
    for (size_t i = 0; i < manager.volumes.size(); ++i)
    {
        LightProbeProxyVolume& volume = *manager.volumes[i];
        volume.index = static_cast<int16_t>(i);
        // Bounds come before resolution, which is computed from them. Both run without device
        // support too, since a record is still made for the volume.
        UpdateLightProbeProxyVolumeBounds(volume);
        UpdateLightProbeProxyVolumeResolution(volume);
        if (!supported)
            continue;
        // One texture stands for the pair, as pairs are made and destroyed whole. A mismatch means
        // real-time GI started or stopped since the last fill, which forces a refill even of a
        // clean volume.
        const bool realtimeMatches = (volume.realtimeTextures[0] != nullptr) == realtime;
        if (realtimeMatches && volume.m_RefreshMode != 1 && !volume.dirty)
            continue;
        // A failure leaves the dirty flag as it was, so a dirty volume is tried again in the next
        // pass.
        if (!UpdateLightProbeProxyVolumeTextures(volume, realtime))
            continue;
        ComputeLightProbeProxyVolumeCoefficients(volume, lighting);
        volume.dirty = false;
    }
    manager.volumeCount = static_cast<int32_t>(manager.volumes.size());
    // Runs after the fills so that each record names the texture just written, and covers skipped
    // volumes as well, keeping record i in step with index i.
    for (LightProbeProxyVolume* volume : manager.volumes)
        manager.records.push_back(MakeRecord(*volume));
}

LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManager()
{
    return s_Manager;
}

void MarkAllLightProbeProxyVolumesDirty(LightProbeProxyVolumeManager& manager)
{
    for (LightProbeProxyVolume* volume : manager.volumes)
        if (ChangesMarkDirty(*volume))
            volume->dirty = true;
}

void CreateLightProbeProxyVolumeManager()
{
    if (s_Manager != nullptr)
        return;
    // The manager is set before the listener is installed, so an output change finds it in place.
    // A repeated call returns above and keeps the existing manager.
    s_Manager = new LightProbeProxyVolumeManager();
    Seam<IGIOutputConsumer>::Install(&s_GIOutputListener);
}

void DestroyLightProbeProxyVolumeManager()
{
    if (s_Manager == nullptr)
        return;
    // The reverse of creation: the listener goes first, then the volumes lose their index so that
    // look-ups no longer point into the deleted records. The volumes themselves are not owned and
    // live on.
    Seam<IGIOutputConsumer>::Install(nullptr);
    for (LightProbeProxyVolume* volume : s_Manager->volumes)
        volume->index = -1;
    delete s_Manager;
    // Lets volumes removed later return early and allows a new manager to be created.
    s_Manager = nullptr;
}

void RegisterLightProbeProxyVolumeModule(ModuleRegistration& registration)
{
    // Only hands over the two functions; the manager does not exist until the module's creation
    // callback runs.
    registration.SetEngineModule("Core", &CreateLightProbeProxyVolumeManager, &DestroyLightProbeProxyVolumeManager);
    registration.AddClass(VELTO_MODULE_CLASS(LightProbeProxyVolume));
    registration.FillSeam(&InstallProxyVolumeServices);
}
