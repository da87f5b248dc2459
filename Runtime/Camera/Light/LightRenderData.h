#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderTextureProperty.h"
#include "Runtime/Utilities/Seam.h"

class Texture;
class Transform;
class VeltoInputLightFalloffTable;
struct LightCommandBufferLists;

// A light's shadow settings ("m_Shadows"). The type, the two resolutions are
// stored for shadow rendering, which interprets them.
struct ShadowSettings
{
    int32_t type = 0;
    int32_t resolution = -1;
    int32_t customResolution = -1;
    float strength = 1.0f;
    float bias = 0.05f;
    float normalBias = 0.4f;
    float nearPlane = 0.2f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    void Reset() { *this = ShadowSettings(); }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(resolution, "m_Resolution");
        transfer.Transfer(customResolution, "m_CustomResolution");
        transfer.Transfer(strength, "m_Strength");
        transfer.Transfer(bias, "m_Bias");
        transfer.Transfer(normalBias, "m_NormalBias");
        transfer.Transfer(nearPlane, "m_NearPlane");
    }
};

// What the shaders see of a light, kept up to date by Light::UpdateShaderData:
// sixteen 32-bit values.
struct LightShaderData
{
    // Spot and point: world position, w 1. Directional: forward axis, w 0.
    Vector4f position{0.0f, 0.0f, 0.0f, 1.0f};
    // Spot: forward axis, w 0; others (1, 0, 0, 0).
    Vector4f spotDirection{1.0f, 0.0f, 0.0f, 0.0f};
    // The final colour, in gamma space when the project renders in gamma.
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    // The range, or the area range of an area light.
    float reach = 10.0f;
    // 25 / reach^2 for spot and point lights, 0 for directional ones.
    float attenuation = 0.25f;
    // Spot: the full cone angle in degrees; -1 for point and directional.
    float spotAngle = -1.0f;
    int32_t type = kLightPoint;
};
static_assert(sizeof(LightShaderData) == 64, "sixteen values");

// The light's registration with the real-time GI runtime: its reference to
// the runtime's shared light falloff table (null without the runtime).
struct GILightRecord
{
    VeltoInputLightFalloffTable* falloffTable = nullptr;
};

// The number of events a light's command buffers run at.
constexpr int kLightEventCount = 6;

// The reference-counted, copy-on-write record that holds a light's settings
// and what is derived from them. Jobs that run while the main thread goes on
// hold a reference to it instead of the component; the component never writes
// a record someone else holds (it takes a copy first, Light::Unshare).
//
// Threads: written on the main thread while unshared; read from any thread
// that holds a reference; the count changes atomically.
class LightRenderData
{
public:
    static constexpr int kOptionalBlockSize = 128;

    explicit LightRenderData(MemLabelId label);
    LightRenderData(const LightRenderData& source);
    LightRenderData& operator=(const LightRenderData&) = delete;
    ~LightRenderData();

    // A new record under the label (count 1) and a copy of a record (under the
    // source's label, count 1).
    static LightRenderData* Create(MemLabelId label);
    static LightRenderData* CreateCopy(const LightRenderData& source);

    void AddRef() const { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the holder that drops the last frees the record.
    void Release() const;
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    // The reset values of every setting (the baking output is kept; the
    // optional block is freed).
    void Reset();
    // Drops cookies the light's type cannot use, clamps the settings into
    // their ranges.
    void CheckConsistency();
    // The local-to-world and world-to-local matrices without scale.
    void UpdateTransform(Transform& transform);
    void UpdateCookieBinding();
    void UpdateFinalColor(bool linearIntensity);
    // The per-type values the shaders read, from the type, matrices, range,
    // spot angle and final colour (the colour in gamma space when the
    // project is); false, with nothing but the type stored, for a type
    // outside spot..disc.
    bool UpdateShaderData();
    // The optional block, allocated (zeroed) on first use.
    uint8_t* GetOrCreateOptionalBlock();
    const uint8_t* GetOptionalBlock() const { return m_OptionalBlock; }
    // Destroys the command buffer lists (before the light goes).
    void ClearCommandBuffers();

    // Owner and settings.
    InstanceID ownerInstanceID = kInstanceIDNone;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t cullingMask = 0xFFFFFFFFu;
    int32_t type = kLightPoint;
    float intensity = 1.0f;
    float range = 10.0f;
    Vector2f areaSize{1.0f, 1.0f};
    float spotAngle = 30.0f;
    float cookieSize = 10.0f;
    int32_t renderMode = 0;
    LightBakingOutput bakingOutput{-1, -1, 4, 2, 0};
    int32_t lightmapping = 4;
    int32_t shadowCasterMode = 0;
    bool drawHalo = false;
    PPtr<Texture> cookie;
    float colorTemperature = 6570.0f;
    bool useColorTemperature = false;
    ShadowSettings shadows;
    float bounceIntensity = 1.0f;

    // Derived.
    bool hasCookie = false;
    ShaderTextureBinding cookieBinding;
    float cotanHalfSpotAngle = 3.7320508f;
    float invCosHalfSpotAngle = 1.0352762f;
    LightShaderData shaderData;
    ColorRGBAf finalColor{1.0f, 1.0f, 1.0f, 1.0f};
    float areaRange = 7.053368f;
    Matrix4x4f localToWorldNoScale = Matrix4x4f::identity;
    Matrix4x4f worldToLocalNoScale = Matrix4x4f::identity;
    // Owned; copied with the record. Null while the light has none.
    LightCommandBufferLists* commandBuffers = nullptr;
    GILightRecord giRecord;

private:
    void FreeOptionalBlock();

    MemLabelId m_Label;
    mutable std::atomic<int> m_RefCount{1};
    uint8_t* m_OptionalBlock = nullptr;
};

// How the light record reaches the modules this build may not have: the
// light's command buffers (none until the command-buffer module exists) and
// the real-time GI runtime's shared falloff table (absent).
//
// Threads: installed at start-up; the command-buffer entries run wherever a
// record is copied or freed.
struct LightRenderDataModules
{
    LightCommandBufferLists* (*copyCommandBuffers)(const LightCommandBufferLists& source, MemLabelId label) = nullptr;
    void (*destroyCommandBuffers)(LightCommandBufferLists* lists, MemLabelId label) = nullptr;
    // The runtime's table, or null while the runtime does not exist.
    VeltoInputLightFalloffTable* (*getSharedFalloffTable)() = nullptr;
};
VELTO_SEAM(LightRenderDataModules, GetLightRenderDataModules, "VeltoCommandBuffer VeltoGI")

// The record's reference to the runtime's falloff table follows the runtime:
// takes a reference to its table (when it exists) and releases the one held.
void RefreshGILightRecord(GILightRecord& record);

// The services culling reads light records through (reference counting,
// shadows, area range, render-mode bias, spot cone), filled from the record.
void InstallLightRenderDataServices();
