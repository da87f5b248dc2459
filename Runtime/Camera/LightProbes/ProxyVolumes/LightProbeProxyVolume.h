#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"

class LightProbeProxyVolumeManager;
class ModuleRegistration;
class Texture3D;
struct RendererLightingData;

// A box over a large renderer (or a group of them) sampled on a regular grid
// of light-probe positions, so that renderers whose light-probe usage is 2
// are lit per grid cell instead of by one probe at their centre. The
// manager's per-frame pass (UpdateLightProbeProxyVolumes) refreshes its
// bounds and resolution and publishes its record.
//
// Threads: main thread only.
class LightProbeProxyVolume : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(LightProbeProxyVolume, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 259;
    static constexpr int kMaxResolution = 32;

    LightProbeProxyVolume(MemLabelId label, ObjectCreationMode mode);
    ~LightProbeProxyVolume() override;

    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Stored settings.
    int32_t m_BoundingBoxMode = 0; // 0 automatic local, 1 automatic world, 2 custom
    int32_t m_ResolutionMode = 0;  // 0 automatic (density), 1 custom
    int32_t m_RefreshMode = 0;     // 1 rebuilt every frame
    int32_t m_QualityMode = 0;     // 1 adds the object's own probe SH
    int32_t m_ResolutionX = 1;
    int32_t m_ResolutionY = 1;
    int32_t m_ResolutionZ = 1;
    float m_ProbeDensity = 1.0f;
    Vector3f m_BoundingBoxSize{-1.0f, -1.0f, -1.0f}; // negative x: not set yet
    Vector3f m_BoundingBoxOrigin{0.0f, 0.0f, 0.0f};
    bool m_NoTexelCentreCorrection = false;

    // Run-time state.
    AABB bounds;      // in the volume's space (world for mode 1)
    AABB worldBounds; // as last compared
    int32_t resolution[3] = {1, 1, 1};
    int16_t index = -1;
    bool dirty = true;
    // The coefficient textures, two of each kind (the frame being drawn reads
    // one while the other is refilled), and which of each pair is current.
    // The real-time pair exists only while real-time GI runs.
    Texture3D* combinedTextures[2] = {nullptr, nullptr};
    Texture3D* realtimeTextures[2] = {nullptr, nullptr};
    int32_t textureIndex = 0;
};

// The world or local bounds of the volume's renderers (nothing: a unit box
// around the position), the dirty flag from their world change.
void UpdateLightProbeProxyVolumeBounds(LightProbeProxyVolume& volume);
// The grid from the bounds (custom or by density), each axis at most 32.
void UpdateLightProbeProxyVolumeResolution(LightProbeProxyVolume& volume);
// One axis of the automatic resolution: the power of two nearest to
// round(size x density), ties to the larger, below 2 as 1 (uncapped).
int ComputeProxyVolumeAxisResolution(float size, float density);

// Both coefficient textures of each pair that real-time GI asks for
// (`realtime`; the real-time pair goes without it), made again when
// missing or of another size than the grid: "LPPV_CombinedSHCoefficients"
// and "LPPV_RealtimeSHCoefficients", RGBA float, 4 x resolution x wide,
// resolution y high and resolution z deep, no mips, hidden, bilinear and
// clamped. False when the device refuses the size.
bool UpdateLightProbeProxyVolumeTextures(LightProbeProxyVolume& volume, bool realtime);
// Switches to the other texture of each pair and fills it: one probe at the
// centre of every grid cell (in world space), sampled from the scene's
// probes by jobs of 64 probes, four texels a probe along its row (x,
// resolution x + x, 2 resolution x + x, 3 resolution x + x): the red, green
// and blue shader vectors of its coefficients (all lighting for the
// combined texture, the real-time part for the other), then its probe
// occlusion per shadow-mask channel. Then both are uploaded.
void ComputeLightProbeProxyVolumeCoefficients(LightProbeProxyVolume& volume, const RendererLightingData& lighting);

// The one manager: null before CreateLightProbeProxyVolumeManager.
LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManager();
void CreateLightProbeProxyVolumeManager();
void DestroyLightProbeProxyVolumeManager();
// The frame's pass over the volumes (called before cameras render).
void UpdateLightProbeProxyVolumes(LightProbeProxyVolumeManager& manager);
// The real-time GI output changed: every volume is dirty again, except one
// that refreshes by itself while the world plays. The manager hears the GI
// runtime's output changes from its creation to its destruction.
void MarkAllLightProbeProxyVolumesDirty(LightProbeProxyVolumeManager& manager);
// The device kinds and formats that can sample the volumes' textures.
bool IsLightProbeProxyVolumeSupportedByDevice();

void RegisterClass_LightProbeProxyVolume(const char* moduleName);
void RegisterLightProbeProxyVolumeModule(ModuleRegistration& registration);

template <class TransferFunction> void LightProbeProxyVolume::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BoundingBoxMode, "m_BoundingBoxMode");
    transfer.Transfer(m_ResolutionMode, "m_ResolutionMode");
    transfer.Transfer(m_RefreshMode, "m_RefreshMode");
    transfer.Transfer(m_QualityMode, "m_QualityMode");
    transfer.Transfer(m_ResolutionX, "m_ResolutionX");
    transfer.Transfer(m_ResolutionY, "m_ResolutionY");
    transfer.Transfer(m_ResolutionZ, "m_ResolutionZ");
    transfer.Transfer(m_ProbeDensity, "m_ProbeDensity");
    transfer.Transfer(m_BoundingBoxSize, "m_BoundingBoxSize");
    transfer.Transfer(m_BoundingBoxOrigin, "m_BoundingBoxOrigin");
}
