#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/LightManager/LightManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/Seam.h"

class Transform;

// The halo manager as a light uses it (the halo module installs one; until
// then lights draw no halos).
class LightHaloManager
{
public:
    virtual ~LightHaloManager() = default;
    // A new halo of the owner kind (1: owned by a light); 0 when none can be made.
    virtual int AddHalo(int ownerKind) = 0;
    virtual void UpdateHalo(int handle, Transform& transform, ColorRGBA32 color, uint32_t layerMask, float size) = 0;
    virtual void RemoveHalo(int handle) = 0;
};

// The flare manager as a light uses it (the flare module installs one).
class LightFlareManager
{
public:
    virtual ~LightFlareManager() = default;
    // The index of a new slot.
    virtual int AddFlare() = 0;
    virtual void UpdateFlare(int handle, Object& flare, Transform& transform, bool directional, const ColorRGBAf& color,
                             uint32_t layerMask, uint32_t ignoreLayers, float brightness, float fadeSpeed) = 0;
    // Null detaches the slot from its transform.
    virtual void SetFlareTransform(int handle, Transform* transform) = 0;
    virtual void MarkFlareUnused(int handle) = 0;
};

// The modules a light reaches that this build may not have; null entries
// mean absent.
//
// Threads: main thread.
struct LightModules
{
    LightHaloManager* haloManager = nullptr;
    LightFlareManager* flareManager = nullptr;
};
VELTO_SEAM(LightModules, GetLightModules, "VeltoHalo VeltoLensFlare")

// "m_Flare": a reference to a flare asset, stored as the flare class's
// pointer type.
class LightFlareReference : public PPtr<Object>
{
public:
    static const char* GetTypeString() { return "PPtr<Flare>"; }
};

// "m_CullingMask".
struct LightCullingMaskField
{
    uint32_t& bits;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(bits, "m_Bits", 0x400001u); }
};

// "lightmapBakeMode" of the baking output.
struct LightmapBakeModeField
{
    int32_t& lightmapBakeType;
    int32_t& mixedLightingMode;
    static const char* GetTypeString() { return "LightmapBakeMode"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(lightmapBakeType, "lightmapBakeType");
        transfer.Transfer(mixedLightingMode, "mixedLightingMode");
    }
};

// "m_BakingOutput" (own version 2). Stored at version 1 it held a bit mask
// instead of the bake type and mode.
struct LightBakingOutputField
{
    LightBakingOutput& output;
    static const char* GetTypeString() { return "LightBakingOutput"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(output.probeOcclusionLightIndex, "probeOcclusionLightIndex");
        transfer.Transfer(output.occlusionMaskChannel, "occlusionMaskChannel");
        LightmapBakeModeField mode{output.lightmapBakeType, output.mixedLightingMode};
        transfer.Transfer(mode, "lightmapBakeMode");
        bool baked = output.isBaked != 0;
        transfer.Transfer(baked, "isBaked");
        output.isBaked = baked ? 1 : 0;
        transfer.Align();
        if (transfer.IsStoredVersionAtMost(1))
        {
            int32_t mask = 0;
            transfer.Transfer(mask, "lightmapBakeMask");
            ApplyOldBakeMask(mask);
        }
    }
    void ApplyOldBakeMask(int32_t mask);
};

// The scene component that lights renderers. Its settings live in a
// reference-counted, copy-on-write LightRenderData record that culling,
// render-loop and shadow jobs hold while the main thread goes on; every write
// here unshares the record first. The component keeps only what ties it to
// the scene: the record, its flare, its place in the light manager's list and
// the handles of its halo and flare.
//
// Threads: main thread; jobs read the record through their own references.
class Light : public Behaviour, public LightListEntry
{
    VELTO_DECLARE_OBJECT_CLASS(Light, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int32_t kPersistentTypeID = 108;
    static constexpr int kClassVersion = 8;

    Light(MemLabelId label, ObjectCreationMode mode);
    ~Light() override;

    // Registers the two old field names and builds the animatable-property
    // binding; the cleanup frees it.
    static void InitializeClass();
    static void CleanupClass();
    // The table of animatable properties (colour channels, cookie size,
    // halo, intensity, range, shadow settings, spot angle, colour
    // temperature), made and registered with the animation module once when
    // that module is installed; the cleanup frees it.
    static void InitializeAnimatedProperties();
    static void CleanupAnimatedProperties();

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // What the light manager and the graphics settings call.
    Transform* GetLightTransform() const override;
    void RefreshTransformData() override { OnTransformChanged(); }
    void UpdateHalo() override;
    void UpdateFlare() override;
    void UpdateFinalColor(bool linearIntensity) override;

    // The record, shared: readers that keep it take their own reference.
    const LightRenderData& GetRenderData() const { return *m_Data; }
    LightRenderData* GetSharedRenderData() const { return m_Data; }
    // Gives the light a record of its own when someone else holds it.
    void Unshare();

    // Setters: each unshares, stores, tells the manager's listeners and
    // refreshes what is derived.
    void SetColor(const ColorRGBAf& color);
    // Negative values become 0.
    void SetIntensity(float intensity);
    // Values at or below 0 become 0.
    void SetRange(float range);
    // Kept within 1..179 by the consistency check.
    void SetSpotAngle(float angle);
    void SetCookieSize(float size);
    // Clamped into 0..4.
    void SetType(int32_t type);
    void SetCookie(Texture* cookie);
    void SetDrawHalo(bool drawHalo);
    void SetFlare(Object* flare);
    void SetCullingMask(uint32_t mask);
    void SetRenderMode(int32_t mode);
    void SetShadowType(int32_t type);
    void SetAreaSize(const Vector2f& size);
    void SetColorTemperature(float kelvin);
    void SetUseColorTemperature(bool use);
    void SetBakingOutput(const LightBakingOutput& output);

    int32_t GetLightType() const { return m_Data->type; }
    const ColorRGBAf& GetColor() const { return m_Data->color; }
    float GetIntensity() const { return m_Data->intensity; }
    float GetRange() const { return m_Data->range; }
    float GetSpotAngle() const { return m_Data->spotAngle; }
    Object* GetFlare() const { return m_Flare.Get(); }
    InstanceID GetFlareInstanceID() const { return m_Flare.GetInstanceID(); }
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }

    // Tells the light manager's listeners that the light changed.
    void NotifyChanged();
    // Brings the light's matrices up to date when its transform moved (or it
    // is not listed) before anyone reads them.
    void EnsureTransformUpToDate();
    // Stores the transform's matrices and recomputes what follows from them.
    void OnTransformChanged();
    // The cookie flag, spot terms, shader data, halo and flare.
    void UpdateDerivedData();
    // Final colour (graphics settings' linear-intensity switch), spot terms,
    // shader data, area range.
    void UpdateSpotTerms();
    // The per-type values the shaders read (into the record's shader data).
    void UpdateShaderData();
    // The record's GI entry follows the real-time GI runtime.
    void RefreshGILightData();

private:
    void StoreTransformMatrices();
    void SetAndUpdate();

    LightRenderData* m_Data = nullptr;
    LightFlareReference m_Flare;
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = -1;
};

// Conversions of older stored data (the type-converting read runs them).
// Before version 7 a light kept only whether it was lightmapped.
void ApplyOldLightmappedFlag(LightBakingOutput& output, bool actuallyLightmapped);
// Before version 6 intensities were half as large (and, in linear colour
// space, in gamma space).
void ConvertOldLightIntensity(LightRenderData& data);

template <class TransferFunction> void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsReading)
        Unshare();
    if constexpr (TransferFunction::kIsRemappingPPtrs)
    {
        if (transfer.IsWritingBack())
            Unshare();
    }
    transfer.SetVersion(kClassVersion);
    LightRenderData& data = *m_Data;
    transfer.Transfer(data.type, "m_Type");
    transfer.Transfer(data.color, "m_Color");
    transfer.Transfer(data.intensity, "m_Intensity");
    transfer.Transfer(data.range, "m_Range");
    transfer.Transfer(data.spotAngle, "m_SpotAngle");
    if (transfer.IsStoredVersionAtMost(2))
        data.cookieSize = data.spotAngle * 2.0f;
    else
        transfer.Transfer(data.cookieSize, "m_CookieSize");
    transfer.Transfer(data.shadows, "m_Shadows");
    transfer.Transfer(data.cookie, "m_Cookie");
    transfer.Transfer(data.drawHalo, "m_DrawHalo");
    transfer.Align();
    LightBakingOutputField bakingOutput{data.bakingOutput};
    transfer.Transfer(bakingOutput, "m_BakingOutput");
    if (transfer.IsStoredVersionAtMost(6))
    {
        bool actuallyLightmapped = data.bakingOutput.isBaked != 0;
        transfer.Transfer(actuallyLightmapped, "m_ActuallyLightmapped");
        ApplyOldLightmappedFlag(data.bakingOutput, actuallyLightmapped);
    }
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(data.renderMode, "m_RenderMode");
    LightCullingMaskField cullingMask{data.cullingMask};
    transfer.Transfer(cullingMask, "m_CullingMask");
    transfer.Transfer(data.lightmapping, "m_Lightmapping");
    transfer.Transfer(data.shadowCasterMode, "m_LightShadowCasterMode");
    transfer.Transfer(data.areaSize, "m_AreaSize", 0x200000u);
    transfer.Transfer(data.bounceIntensity, "m_BounceIntensity");
    RefreshGILightData();
    if (transfer.IsStoredVersionAtMost(7))
    {
        data.colorTemperature = 6570.0f;
        data.useColorTemperature = false;
    }
    else
    {
        transfer.Transfer(data.colorTemperature, "m_ColorTemperature");
        transfer.Transfer(data.useColorTemperature, "m_UseColorTemperature");
        transfer.Align();
    }
    if (transfer.IsStoredVersionAtMost(5))
        ConvertOldLightIntensity(data);
}

void RegisterClass_Light(const char* moduleName);
