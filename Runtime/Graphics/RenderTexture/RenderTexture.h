#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/TextureFormat/FormatTypes.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Utilities/LinkedList.h"

struct RenderSurfaceBase;
class GfxDevice;
struct GraphicsCaps;
struct RenderBufferTextureEntry;

// Call flags of the active-target operations.
enum RenderTextureActiveFlags : uint32_t
{
    kActiveKeepViewport = 1 << 0,
    kActiveResolveStaying = 1 << 1,
    kActiveDontLoadColor = 1 << 2,
    kActiveDontLoadDepth = 1 << 3,
    kActiveDeviceFlag4 = 1 << 4,
    kActiveSkipResolve = 1 << 5,
};

// The descriptor scripts read and write: 44 bytes of 32-bit fields.
struct RenderTextureDesc
{
    int32_t width = 256;
    int32_t height = 256;
    int32_t antiAliasing = 1;
    int32_t volumeDepth = 1;
    int32_t colorFormat = 0;
    int32_t depthFormat = 2;
    int32_t dimension = kTexDim2D;
    int32_t shadowSamplingMode = 2;
    int32_t usageWord = 0;
    int32_t flags = 0x82;
    int32_t memoryless = 0;
};
static_assert(sizeof(RenderTextureDesc) == 44);

// Bits of the descriptor's flags word.
enum RenderTextureFlags : int32_t
{
    kRTFlagMipMap = 1 << 0,
    kRTFlagGenerateMips = 1 << 1,
    kRTFlagSRGB = 1 << 2,
    kRTFlagNoAniso = 1 << 3,
    kRTFlagRandomWrite = 1 << 4,
    kRTFlagSetFromScript = 1 << 5,
    kRTFlagBit6 = 1 << 6,
    kRTFlagAllowYFlip = 1 << 7,
    kRTFlagNoResolvedSurface = 1 << 8,
    kRTFlagFromScriptDescriptor = 1 << 9,
    kRTFlagDynamicScale = 1 << 10,
    kRTFlagBindMS = 1 << 11,
    kRTFlagDepthWithSecondID = 1 << 12,
};

// Bits of the memoryless word.
enum : int32_t
{
    kRTMemorylessColor = 1,
    kRTMemorylessDepth = 2,
    kRTMemorylessMSAA = 4,
};

// A texture the GPU renders into: a descriptor, up to three device surfaces
// (colour, resolved colour, depth) made on demand, and a second texture id for
// the depth or multisampled binding. Once its surfaces exist its properties
// are fixed until Release.
//
// Threads: main thread only.
class ShaderPropertySheet;

class RenderTexture : public Texture
{
    VELTO_DECLARE_OBJECT_CLASS(RenderTexture, Texture)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 84;

    RenderTexture(MemLabelId label, ObjectCreationMode mode);
    ~RenderTexture() override;

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    size_t GetMemorySize() const override;

    void ApplySettings() override;
    int GetShadowSamplingMode() const override { return m_Desc.shadowSamplingMode; }
    bool IsDepthTexture() const override { return m_Desc.colorFormat == kRTFormatDepth || m_Desc.colorFormat == kRTFormatShadowMap; }
    bool IsMemoryless() const override;
    bool IsMultisampleBound() const override { return (m_Desc.flags & kRTFlagBindMS) != 0; }
    bool IsRandomWriteEnabled() const override { return (m_Desc.flags & kRTFlagRandomWrite) != 0; }
    int GetDataWidth() const override { return m_Desc.width; }
    int GetDataHeight() const override { return m_Desc.height; }
    int GetImageCount() const override;
    TextureDimension GetDimension() const override { return static_cast<TextureDimension>(m_Desc.dimension); }
    int32_t GetUsageWord() const override { return m_Desc.usageWord; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageBuffer&, int) const override { return false; }
    bool IsMultisampleBoundDepth() const { return m_MultisampleBoundDepth != 0; }

    // Creates the surfaces when neither exists; true when they exist after.
    bool Create(bool skipValidation = false);
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
    static RenderTexture* GetCreatedOrNull(RenderTexture* texture);
    bool CreateSurfaces(RenderSurfaceBase* shareColor, RenderSurfaceBase* shareDepth, bool skipValidation);
    void Release();

    // Each refuses with its error while the texture is created.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetColorFormat(int format);
    void SetMipMap(bool mipMap);
    void SetDepthFormat(int format);
    void SetDimension(int dimension);
    void SetVolumeDepth(int depth);
    void SetAntiAliasing(int samples);
    void SetGenerateMips(bool generate);
    void SetSRGBReadWrite(bool sRGB);
    void SetUseDynamicScale(bool dynamicScale);
    void SetBindMS(bool bindMS);
    void SetRenderTextureDescriptor(const RenderTextureDesc& desc);
    void SetShadowSamplingMode(int mode);
    void SetMemorylessMode(int memoryless) { m_Desc.memoryless = memoryless; }
    void SetRandomWrite(bool enable) { SetFlag(kRTFlagRandomWrite, enable); }
    // Flag bit 5 for the temporary pool: made on first use, not when handed out.
    void SetCreateOnFirstUse(bool value) { SetFlag(kRTFlagSetFromScript, value); }

    const RenderTextureDesc& GetDescriptor() const { return m_Desc; }
    int GetColorFormat() const { return m_Desc.colorFormat; }
    int GetResolvedColorFormat() const { return m_ResolvedColorFormat; }
    int GetDepthFormat() const { return m_Desc.depthFormat; }
    int GetAntiAliasing() const { return m_Desc.antiAliasing; }
    int GetVolumeDepth() const { return m_Desc.volumeDepth; }
    int GetFlags() const { return m_Desc.flags; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTexID; }
    bool UsesSecondaryTextureID() const { return m_UsesSecondaryTexID != 0; }
    RenderSurfaceBase* GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceBase* GetResolvedColorSurface() const { return m_ResolvedColorSurface; }
    RenderSurfaceBase* GetDepthSurface() const { return m_DepthSurface; }
    int64_t GetCountedMemorySize() const { return m_MemorySize; }

    bool UsesSRGB() const;
    bool UsesDynamicScale() const;
    void GenerateMips();
    void ResolveIfNeeded();
    // Resolves this texture's colour surface into the destination's.
    void ResolveAntiAliasedSurface(RenderTexture& destination);
    // Tells the device the contents may be dropped (colour covers the
    // resolved surface too).
    void DiscardSurfaceContents(bool color, bool depth);
    // Grabs a part of the active target into this texture (made on demand);
    // false when nothing was grabbed.
    bool CopyFromActiveTarget(int x, int y, int width, int height);
    // A memoryless destination cannot take grabbed pixels: logs the error
    // (for the object) and answers true.
    static bool RefuseMemorylessGrab(const RenderSurfaceBase* destination, int32_t instanceID);
    // Copies the rectangle of the active target into the surfaces and counts
    // one grab in the frame statistics.
    static void GrabActiveTargetInto(RenderSurfaceBase* destination, RenderSurfaceBase* depth, const RectInt& rect);
    // Binds this texture to a texture property of the sheet, with scale
    // (1, 1) and offset (0, 0).
    void SetGlobalTexture(FastPropertyName property, ShaderPropertySheet& sheet) const;
    // The size times the dynamic resolution scale, rounded up, when the
    // texture scales dynamically.
    int GetScaledWidth() const;
    int GetScaledHeight() const;
    // Whether rendering into it needs the vertical flip adjustment.
    bool NeedsYFlip() const;
    // Forward a value to the device's per-surface operations: ApplySurfaceState
    // to every existing surface; ApplySurfaceClearState to those of the mask
    // (0x2 colour, 0x4 resolved colour, 0x8 depth, 0x10 stencil).
    void ApplySurfaceState(bool value);
    void ApplySurfaceClearState(uint32_t mask, int filterMode, int wrapMode, bool flag, float mipBias);

    // Back buffer active, then every live render texture released (the device
    // reloads its resources).
    static void ReleaseAll();
    static size_t GetLiveCount();

    // The temporary pool's entry of a pooled texture; null for others.
    RenderBufferTextureEntry* GetPoolEntry() const { return m_PoolEntry; }
    void SetPoolEntry(RenderBufferTextureEntry* entry) { m_PoolEntry = entry; }

    // Sanitises the descriptor in place (sizes, samples, mips of depth
    // formats, cube height).
    static void SanitizeDescriptor(RenderTextureDesc& desc);
    // Checks the descriptor against the device before anything is made; may
    // lower the size, the depth format and the shadow sampling mode.
    static bool ValidateDescriptor(RenderTextureDesc& desc, GfxDevice& device, const GraphicsCaps& caps, int32_t instanceID);
    // The colour format after the device's defaults are put in for 7 and 9.
    static int ResolveColorFormat(int colorFormat);

    // Bytes of every created render texture (the device's render-texture
    // memory figure).
    static int64_t GetTotalMemorySize();

    // The active render target. A null or uncreatable texture selects the
    // back buffer; multisampled textures that stop being targets are resolved.
    static bool SetActive(RenderTexture* texture, int mipLevel = 0, int cubeFace = -1, int depthSlice = 0, uint32_t flags = 0);
    static bool SetActiveMultiple(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, RenderTexture* viewportTexture,
                                  int mipLevel, int cubeFace, int depthSlice, uint32_t flags);
    // The render texture owning the device's active colour surface at the
    // index (else its active depth surface); null for the back buffer and for
    // an index outside 0..7.
    static RenderTexture* GetActive(int index);
    static void ResetActiveToBackBuffer();
    static RenderTargetSetup MakeSetup(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, int mipLevel, int cubeFace,
                                       int depthSlice, uint32_t flags);
    static RenderTargetSetup MakeSetupForTexture(RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, uint32_t flags);
    static void ApplyRenderTargetSetup(const RenderTargetSetup& setup, RenderTexture* viewportTexture, uint32_t flags);

private:
    bool RefuseWhenCreated(const char* message) const;
    void SetFlag(int32_t flag, bool value);
    void RefreshTexelSizeAndMips(bool mips);
    int64_t ComputeMemorySize() const;
    void DestroySurfaces();
    void ReleaseSurface(RenderSurfaceBase*& surface);

    RenderTextureDesc m_Desc;
    int32_t m_ResolvedColorFormat = 0;
    TextureID m_SecondaryTexID;
    RenderSurfaceBase* m_ColorSurface = nullptr;
    RenderSurfaceBase* m_ResolvedColorSurface = nullptr;
    RenderSurfaceBase* m_DepthSurface = nullptr;
    int64_t m_MemorySize = 0;
    uint8_t m_UsesSecondaryTexID = 0;
    uint8_t m_MultisampleBoundDepth = 0;
    ListNode<RenderTexture> m_LiveNode{this};
    RenderBufferTextureEntry* m_PoolEntry = nullptr;
};

template <class TransferFunction> void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Desc.width, "m_Width");
    transfer.Transfer(m_Desc.height, "m_Height");
    transfer.Transfer(m_Desc.antiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_Desc.depthFormat, "m_DepthFormat");
    transfer.Transfer(m_Desc.colorFormat, "m_ColorFormat");
    bool mipMap = (m_Desc.flags & kRTFlagMipMap) != 0;
    bool generateMips = (m_Desc.flags & kRTFlagGenerateMips) != 0;
    bool sRGB = (m_Desc.flags & kRTFlagSRGB) != 0;
    bool dynamicScale = (m_Desc.flags & kRTFlagDynamicScale) != 0;
    bool bindMS = (m_Desc.flags & kRTFlagBindMS) != 0;
    transfer.Transfer(mipMap, "m_MipMap");
    transfer.Transfer(generateMips, "m_GenerateMips");
    transfer.Transfer(sRGB, "m_SRGB");
    transfer.Transfer(dynamicScale, "m_UseDynamicScale");
    transfer.Transfer(bindMS, "m_BindMS");
    transfer.Align();
    SetFlag(kRTFlagMipMap, mipMap);
    SetFlag(kRTFlagGenerateMips, generateMips);
    SetFlag(kRTFlagSRGB, sRGB);
    SetFlag(kRTFlagDynamicScale, dynamicScale);
    SetFlag(kRTFlagBindMS, bindMS);
    TransferSamplerSettings(transfer);
    transfer.Transfer(m_Desc.dimension, "m_Dimension");
    transfer.Transfer(m_Desc.volumeDepth, "m_VolumeDepth");
}

// Defines RegisterClass_RenderTexture(module name), added by the module registration.
void RegisterClass_RenderTexture(const char* moduleName);
