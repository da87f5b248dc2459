#pragma once

#include <cstdint>
#include <set>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class Material;

// One area of a custom render texture that its update material redraws:
// centre and size (normalised or in pixels, by the texture's zone space),
// rotation in degrees, the shader pass (-1: the texture's own pass) and
// whether the second buffer is copied back before the zone is drawn.
struct CustomRenderTextureUpdateZone
{
    Vector3f center{0.5f, 0.5f, 0.5f};
    Vector3f size{1.0f, 1.0f, 1.0f};
    float rotation = 0.0f;
    int32_t pass = -1;
    bool copyBackFirst = false;

    static const char* GetTypeString() { return "CustomRenderTextureUpdateZone"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(center, "center");
        transfer.Transfer(size, "size");
        transfer.Transfer(rotation, "rotation");
        transfer.Transfer(pass, "pass");
        transfer.Transfer(copyBackFirst, "copyBackFirst");
        transfer.Align();
    }
};

// A run of zones drawn with one pass in one draw (at most 16 zones).
struct CustomRenderTextureUpdateCommand
{
    int32_t pass;
    int32_t count;
    bool copyBackFirst;
};
static_assert(sizeof(CustomRenderTextureUpdateCommand) == 12);

// Initialisation source, update and initialisation modes, zone space.
enum : int32_t
{
    kCustomRenderTextureInitFromTexture = 0,
    kCustomRenderTextureInitFromMaterial = 1,
    // Mode 1 of both modes: served every frame by the manager's standing
    // lists (an update waits for its period); requests are ignored.
    kCustomRenderTextureModeEveryFrame = 1,
    kCustomRenderTextureZoneSpacePixel = 1,
    kCustomRenderTextureMaxZonesPerCommand = 16,
};

// A render texture whose contents a material writes: initialised from a
// colour, a texture or a material, then updated on request or periodically,
// over the whole texture or over update zones, optionally double buffered so
// that a pass reads the previous state. This is the per-texture side; the
// manager (CustomRenderTextureManager.h) runs the passes once a frame. A
// texture enters the manager's lists when it is made (or loaded) and leaves
// them when it is destroyed.
//
// Threads: main thread only.
class CustomRenderTexture final : public RenderTexture
{
    VELTO_DECLARE_OBJECT_CLASS(CustomRenderTexture, RenderTexture)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 86;

    CustomRenderTexture(MemLabelId label, ObjectCreationMode mode);

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void PrepareForDestruction() override;

    // Once a frame from the manager: time, surfaces, zones, second buffer,
    // and one update queued when a material changed.
    void UpdateFrame(float deltaTime);
    // Rebuilds the zone draw lists when the zones changed.
    void BuildUpdateZones();
    void EnsureDoubleBuffer();
    void CreateDoubleBuffer();
    // Copies the whole second buffer into the texture (double buffered, with
    // a second buffer).
    void CopyBackBuffer();
    // The update pass draws into this: the second buffer when double
    // buffered, else the texture itself.
    RenderTexture* GetTarget();
    bool MaterialsChanged();
    void RefreshDependencies();
    bool InitializesFromMaterial() const;
    // Queue count updates, or one initialisation, with the manager.
    void RequestUpdate(int count);
    void RequestInitialize();

    Material* GetMaterial() const;
    void SetMaterial(Material* material) { m_Material = material; }
    int GetShaderPass() const { return m_ShaderPass; }
    void SetShaderPass(int pass)
    {
        m_ShaderPass = pass;
        m_ZonesDirty = true;
    }
    int GetInitializationSource() const { return m_InitSource; }
    void SetInitializationSource(int source) { m_InitSource = source; }
    Material* GetInitializationMaterial() const;
    void SetInitializationMaterial(Material* material) { m_InitMaterial = material; }
    const ColorRGBAf& GetInitializationColor() const { return m_InitColor; }
    void SetInitializationColor(const ColorRGBAf& color) { m_InitColor = color; }
    Texture* GetInitializationTexture() const { return m_InitTexture.Get(); }
    void SetInitializationTexture(Texture* texture) { m_InitTexture = texture; }
    int GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int mode);
    int GetInitializationMode() const { return m_InitMode; }
    void SetInitializationMode(int mode);
    float GetUpdatePeriod() const { return m_UpdatePeriod; }
    void SetUpdatePeriod(float seconds) { m_UpdatePeriod = seconds; }
    float GetAccumulatedTime() const { return m_AccumulatedTime; }
    void SetAccumulatedTime(float seconds) { m_AccumulatedTime = seconds; }
    int GetUpdateZoneSpace() const { return m_UpdateZoneSpace; }
    void SetUpdateZoneSpace(int space)
    {
        m_UpdateZoneSpace = space;
        m_ZonesDirty = true;
    }
    bool GetWrapUpdateZones() const { return m_WrapUpdateZones; }
    void SetWrapUpdateZones(bool wrap)
    {
        m_WrapUpdateZones = wrap;
        m_ZonesDirty = true;
    }
    bool IsDoubleBuffered() const { return m_DoubleBuffered; }
    void SetDoubleBuffered(bool doubleBuffered) { m_DoubleBuffered = doubleBuffered; }
    uint32_t GetCubemapFaceMask() const { return m_CubemapFaceMask; }
    void SetCubemapFaceMask(uint32_t mask) { m_CubemapFaceMask = mask; }
    const dynamic_array<CustomRenderTextureUpdateZone>& GetUpdateZones() const { return m_UpdateZones; }
    void SetUpdateZones(const CustomRenderTextureUpdateZone* zones, size_t count);
    void ClearUpdateZones() { SetUpdateZones(nullptr, 0); }
    RenderTexture* GetSecondBuffer() const { return m_SecondBuffer; }
    int GetUpdateCount() const { return m_UpdateCount; }
    void CountUpdate() { ++m_UpdateCount; }

    // The zone draw lists, in command order.
    const dynamic_array<Vector4f>& GetZoneCenters() const { return m_ZoneCenters; }
    const dynamic_array<Vector4f>& GetZoneSizesAndRotations() const { return m_ZoneSizesAndRotations; }
    const dynamic_array<float>& GetZonePrimitiveIDs() const { return m_ZonePrimitiveIDs; }
    const dynamic_array<CustomRenderTextureUpdateCommand>& GetUpdateCommands() const { return m_UpdateCommands; }

    // Instance ids of the custom render textures this one reads, and of
    // those that read it.
    const std::set<InstanceID>& GetDependencies() const { return m_Dependencies; }
    const std::set<InstanceID>& GetDependents() const { return m_Dependents; }

private:
    void AddZone(const Vector3f& center, const Vector3f& size, float rotation, int pass, bool copyBackFirst, float primitiveID);
    bool IsOwnPass(int pass) const { return pass == -1 || pass == m_ShaderPass; }
    void Link(Texture* texture);
    void LinkTexturesOf(Material& material);
    void Unlink();
    void DropSecondBuffer();
    void RegisterWithManager();

    PPtr<Material> m_Material;
    int32_t m_ShaderPass = 0;
    int32_t m_InitSource = kCustomRenderTextureInitFromTexture;
    PPtr<Material> m_InitMaterial;
    ColorRGBAf m_InitColor{1.0f, 1.0f, 1.0f, 1.0f};
    PPtr<Texture> m_InitTexture;
    int32_t m_UpdateMode = 0;
    int32_t m_InitMode = 0;
    float m_UpdatePeriod = 0.0f;
    float m_AccumulatedTime = 0.0f;
    int32_t m_UpdateZoneSpace = 0;
    bool m_WrapUpdateZones = false;
    bool m_DoubleBuffered = false;
    RenderTexture* m_SecondBuffer = nullptr;
    dynamic_array<CustomRenderTextureUpdateZone> m_UpdateZones;
    uint32_t m_CubemapFaceMask = 0x3F;

    bool m_ZonesDirty = true;
    bool m_Registered = false;
    dynamic_array<Vector4f> m_ZoneCenters;
    dynamic_array<Vector4f> m_ZoneSizesAndRotations;
    dynamic_array<float> m_ZonePrimitiveIDs;
    dynamic_array<CustomRenderTextureUpdateCommand> m_UpdateCommands;
    uint32_t m_MaterialHash = 0;
    uint32_t m_InitMaterialHash = 0;
    int32_t m_UpdateCount = 0;
    std::set<InstanceID> m_Dependencies;
    std::set<InstanceID> m_Dependents;
};

template <class TransferFunction> void CustomRenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_ShaderPass, "m_ShaderPass");
    transfer.Transfer(m_InitSource, "m_InitSource");
    transfer.Transfer(m_InitMaterial, "m_InitMaterial");
    transfer.Transfer(m_InitColor, "m_InitColor");
    transfer.Transfer(m_InitTexture, "m_InitTexture");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_InitMode, "m_InitializationMode");
    transfer.Transfer(m_UpdatePeriod, "m_UpdatePeriod");
    transfer.Transfer(m_UpdateZoneSpace, "m_UpdateZoneSpace");
    transfer.Transfer(m_WrapUpdateZones, "m_WrapUpdateZones");
    transfer.Transfer(m_DoubleBuffered, "m_DoubleBuffered");
    transfer.Align();
    transfer.Transfer(m_UpdateZones, "m_UpdateZones");
    transfer.Transfer(m_CubemapFaceMask, "m_CubemapFaceMask");
    m_ZonesDirty = true;
}

// The custom render textures that a texture reads, directly or through
// others, by instance id; its own id is never in it and cycles end.
std::set<InstanceID> CollectDependencyClosure(const CustomRenderTexture& texture);
// Textures without dependencies first, then every texture after those it
// reads; textures without a dependency between them, and those in a cycle,
// keep their order.
void SortByDependencies(dynamic_array<CustomRenderTexture*>& textures);

// Defines RegisterClass_CustomRenderTexture(module name).
void RegisterClass_CustomRenderTexture(const char* moduleName);
