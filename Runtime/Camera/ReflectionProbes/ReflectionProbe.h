#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class RenderTexture;
class Texture;
struct ReflectionProbePoolEntry;

enum ReflectionProbeMode : int32_t
{
    kReflectionProbeBaked = 0,
    kReflectionProbeRealtime = 1,
    kReflectionProbeCustom = 2,
};

// A point whose surroundings are captured into a cube texture for the
// reflections of the renderers inside or near its box: a baked texture, a
// texture the user chose, or one it renders itself at run time through the
// probes manager (ReflectionProbes.h), which schedules the renders, owns
// their textures while they run and publishes the probe tables.
//
// Threads: main thread only.
class ReflectionProbe : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(ReflectionProbe, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int32_t kPersistentTypeID = 215;
    static constexpr int kClassVersion = 2;
    static constexpr int kMinResolution = 16;
    static constexpr int kMaxResolution = 2048;

    ReflectionProbe(MemLabelId label, ObjectCreationMode mode);
    ~ReflectionProbe() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    static int GetMinResolution() { return kMinResolution; }
    static int GetMaxResolution() { return kMaxResolution; }

    // The instance id of the texture the probe shows (0 for none; an unknown
    // mode logs "Unknown probe mode: %d").
    InstanceID GetTexture() const;
    Vector4f GetTextureHDRDecodeValues() const;
    Vector3f GetBoxCenter() const;
    Vector3f GetBoxExtents() const;
    AABB GetWorldBounds() const;
    bool IsHDR() const;
    // Schedules a real-time render (time slicing mode 0, 1 or 2) into the
    // target (none: the probe's own texture); the render id, the frame count
    // of the scheduling call. Without force a render in flight is kept.
    int32_t RenderProbe(int32_t timeSlicingMode, InstanceID targetTexture, bool force);
    void SetDirty();
    void CreateRealtimeTexture(bool mips);
    void ReleaseRealtimeTexture();
    // The resolution the probe's textures are made with: the target's
    // width when a target resolves, else "m_Resolution".
    int GetRenderResolution() const;

    // Stored fields.
    int32_t m_Type = 0;
    int32_t m_Mode = kReflectionProbeBaked;
    int32_t m_RefreshMode = 0;
    int32_t m_TimeSlicingMode = 0;
    int32_t m_Resolution = 128;
    int32_t m_UpdateFrequency = 0;
    Vector3f m_BoxSize{10.0f, 10.0f, 10.0f};
    Vector3f m_BoxOffset{0.0f, 0.0f, 0.0f};
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    float m_ShadowDistance = 100.0f;
    uint32_t m_ClearFlags = 1;
    ColorRGBAf m_BackGroundColor{49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f};
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    float m_IntensityMultiplier = 1.0f;
    float m_BlendDistance = 1.0f;
    bool m_HDR = true;
    bool m_BoxProjection = false;
    bool m_RenderDynamicObjects = false;
    bool m_UseOcclusionCulling = true;
    int16_t m_Importance = 1;
    PPtr<Texture> m_CustomBakedTexture;
    PPtr<Texture> m_BakedTexture;

    // Run-time fields.
    bool renderInFlight = false;
    int32_t lastFinishedFrame = -9999;
    int32_t lastScheduledFrame = -1;
    int32_t dataIndex = -1;
    bool dataDirty = true;
    RenderTexture* realtimeTexture = nullptr;
    ReflectionProbePoolEntry* poolEntry = nullptr;
    PPtr<RenderTexture> targetTexture;
    bool realtimeTextureValid = false;

private:
    void ResetFields();
};

// The decode values of a texture shown with an intensity: without one the
// plain values of usage 0; otherwise the texture's usage, its colour space
// (in linear projects) and the active colour space, with the intensity.
Vector4f GetHDRDecodeValuesForTexture(const Texture* texture, float intensity);

// "m_IntensityMultiplier" of data stored with version 1, from linear to
// gamma space.
float ConvertProbeIntensityToGamma(float value);

void RegisterClass_ReflectionProbe(const char* moduleName);

// The culling mask as stored: a "BitField" (version 2) holding "m_Bits".
struct ReflectionProbeCullingMaskField
{
    uint32_t& bits;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(bits, "m_Bits", 0x400001u);
    }
};

template <class TransferFunction> void ReflectionProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    transfer.Transfer(m_Type, "m_Type", 0x800000u);
    transfer.Transfer(m_Mode, "m_Mode", 0x800000u);
    transfer.Transfer(m_RefreshMode, "m_RefreshMode", 0x800000u);
    transfer.Transfer(m_TimeSlicingMode, "m_TimeSlicingMode", 0x800000u);
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_UpdateFrequency, "m_UpdateFrequency", 0x800000u);
    transfer.Transfer(m_BoxSize, "m_BoxSize", 0x200000u);
    transfer.Transfer(m_BoxOffset, "m_BoxOffset", 0x200000u);
    transfer.Transfer(m_NearClip, "m_NearClip");
    transfer.Transfer(m_FarClip, "m_FarClip");
    transfer.Transfer(m_ShadowDistance, "m_ShadowDistance");
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    ReflectionProbeCullingMaskField cullingMask{m_CullingMask};
    transfer.Transfer(cullingMask, "m_CullingMask");
    transfer.Transfer(m_IntensityMultiplier, "m_IntensityMultiplier");
    transfer.Transfer(m_BlendDistance, "m_BlendDistance");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_BoxProjection, "m_BoxProjection");
    transfer.Transfer(m_RenderDynamicObjects, "m_RenderDynamicObjects");
    transfer.Transfer(m_UseOcclusionCulling, "m_UseOcclusionCulling");
    transfer.Transfer(m_Importance, "m_Importance");
    transfer.Align();
    transfer.Transfer(m_CustomBakedTexture, "m_CustomBakedTexture");
    transfer.Transfer(m_BakedTexture, "m_BakedTexture");
    if constexpr (TransferFunction::kIsReading)
    {
        if (transfer.IsStoredVersionAtMost(1))
            m_IntensityMultiplier = ConvertProbeIntensityToGamma(m_IntensityMultiplier);
    }
}
