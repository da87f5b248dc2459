#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture/TextureSettings.h"
#include "Runtime/Graphics/Texture/TextureUpload.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Bit 24 of a transfer's flags word (kFileHidesObjects on serialized-file
// reads): texture reads test it to decide whether a non-readable texture may
// keep no pixel block.
constexpr bool IsBit24Clear(TransferFlags flags)
{
    return (flags & (1u << 24)) == 0;
}

class CappedSemaphore;
class ImageBuffer;
struct ShaderTextureBinding;

// The base of every texture: the device texture id (taken at construction,
// even before any device texture exists), the sampler settings and when they
// reach the device (only on change), the stored colour space and lightmap
// encoding, texel size and mip count, the stream data reference and its
// asynchronous upload, and three policies over every live texture (top-mip
// skip, anisotropic filtering, reload). Main thread, except the upload
// finished flag (see OnAsyncUploadFinished).
class Texture : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(Texture, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 27;
    static constexpr int32_t kAnisotropicForcedMin = 9;
    static constexpr int32_t kAnisotropicMax = 16;

    Texture(MemLabelId label, ObjectCreationMode mode);
    ~Texture() override;

    // Drops the id from the id map and the global shader properties and
    // frees it.
    void PrepareForDestruction() override;
    void CheckConsistency() override;
    void Reset() override;
    // Tells the device first, when there is an id and the name changes.
    void SetName(const char* name) override;
    bool BoolClassQuery() const override { return true; }

    // The added operations, in slot order.
    virtual void ApplySettings();
    virtual TextureID GetTextureID() const { return m_TexID; }
    virtual int GetGPUWidth() const { return GetDataWidth(); }
    virtual int GetGPUHeight() const { return GetDataHeight(); }
    virtual Vector2f GetTexelSize() const { return Vector2f(m_TexelSizeX, m_TexelSizeY); }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int CountMipmaps() const { return m_MipCount; }
    virtual int GetShadowSamplingMode() const { return 2; }
    virtual bool IsDepthTexture() const { return false; }
    virtual bool NeedsFormatFallback() const { return false; }
    virtual bool CanReloadFromDisk() const { return true; }
    virtual bool IsMemoryless() const { return false; }
    virtual bool IsMultisampleBound() const { return false; }
    virtual bool IsRandomWriteEnabled() const { return false; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetImageCount() const { return 1; }
    virtual TextureDimension GetDimension() const = 0;
    virtual int32_t GetUsageWord() const { return 0; }
    // Lets a class add its own fields to an upload request.
    virtual void AddToUploadRequest(TextureUploadRequest& request, int mipCount)
    {
        (void)request;
        (void)mipCount;
    }
    // Makes a pending upload of the stream data finish: false without stream
    // data, or (with an error) without an upload handle.
    virtual bool TryAsyncUpload();
    virtual bool IsReadable() const { return true; }
    virtual void UnloadFromGfxDevice(bool force) = 0;
    virtual void UploadToGfxDevice() = 0;
    // Copies one image's pixels; false when the texture keeps no CPU pixels.
    virtual bool ExtractImage(ImageBuffer& image, int imageIndex) const = 0;

    // Setters that re-apply the sampler state only when the value changes.
    void SetFilterMode(int32_t mode);
    void SetAnisoLevel(int32_t level);
    void SetLightmapFormat(int32_t format);
    void SetColorSpace(int32_t colorSpace);
    // U, V and W to one value; re-applies when any of them differed.
    void SetWrapMode(int32_t mode);
    void SetStoredColorSpaceNoApply(int32_t colorSpace) { m_ColorSpace = colorSpace; }

    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    int32_t GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int32_t GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    int32_t GetLightmapFormat() const { return m_LightmapFormat; }
    int32_t GetStoredColorSpace() const { return m_ColorSpace; }
    int32_t GetForcedFallbackFormat() const { return m_ForcedFallbackFormat; }
    bool GetDownscaleFallback() const { return m_DownscaleFallback; }
    StreamingInfo& GetStreamData() { return m_StreamData; }
    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    const TextureUploadHandle& GetUploadHandle() const { return m_UploadHandle; }
    int32_t GetSharedUseCount() const { return m_SharedUseCount; }

    // The device's native handle of the texture.
    void* GetNativeTexturePtr();
    // Unless the caps disable it, the stored texel height becomes positive
    // (true) or negative (false).
    void SetTexelSizeYSign(bool positive);

    // Shared use (the global illumination textures): the release that brings
    // the count to 0 destroys the texture.
    void RetainShared() { ++m_SharedUseCount; }
    void ReleaseShared();

    // A persistent object whose file entry the persistent manager still holds.
    bool IsPersistentAndOnDisk() const;
    // Without CPU pixels and not readable: reloads from the file when
    // persistent, keeping the sampler settings, applies them and answers
    // true. Otherwise does nothing and answers false.
    bool ReloadFromDiskKeepingSettings(const void* pixelData, bool readable);

    // Asynchronous upload of the stream data.
    bool StartAsyncUpload(int mipCount, bool keepTexture);
    static void FillAsyncUploadRequest(Texture& texture, TextureUploadRequest& request, int mipCount, bool keepTexture);
    // From the thread that ran the upload.
    void OnAsyncUploadFinished();
    // From the reader's thread, once the bytes of a queued upload that keeps
    // this texture are read (or the read failed): marks the data as read and
    // wakes the upload manager's waiters.
    void MarkAsyncReadDone();
    bool IsAsyncReadDone() const { return m_AsyncReadDone.load(std::memory_order_acquire) != 0; }
    // Forces a queued upload to finish (the device runs it) and forgets its
    // handle; nothing when none is queued.
    void WaitForPendingUpload();
    bool IsAsyncUploadFinished() const { return m_UploadFinished.load(std::memory_order_acquire) != 0; }

    // The texture registered under the id, or null. Texture classes register
    // when they upload; an id that is registered keeps its first texture.
    static Texture* FindTextureByID(TextureID id);
    static void InsertIntoTextureIdMap(TextureID id, Texture* texture);
    static void EraseFromTextureIdMap(TextureID id);

    // Policies over every live texture.
    static int GetGlobalMipSkip();
    static void SetGlobalMipSkip(int skip, bool reload);
    static void ReloadAll(bool unload, bool upload, bool force);
    static int GetAnisotropicFilteringMode();
    static void SetAnisotropicFilteringMode(int mode, bool force);

    // The class hooks: the id map and the device's texture reload entry.
    static void InitializeClass();
    static void CleanupClass();

    template <class TransferFunction> void TransferSamplerSettings(TransferFunction& transfer)
    {
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    }
    template <class TransferFunction> void TransferLightmapFormat(TransferFunction& transfer)
    {
        transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    }
    template <class TransferFunction> void TransferColorSpace(TransferFunction& transfer)
    {
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    }
    template <class TransferFunction> void TransferStreamData(TransferFunction& transfer)
    {
        transfer.TransferStreamingInfo("m_StreamData", m_StreamData);
    }

    // Bumped by every writer of the CPU pixels.
    uint32_t GetUpdateCount() const { return updateCount; }
    // For writers of the GPU contents that readers watch the same way (a
    // real-time reflection probe's finished render).
    void IncrementUpdateCount() { ++updateCount; }

    // Whether a transfer may leave a texture without its image data: not
    // readable, and the transfer's flags leave bit 24 clear. Every texture
    // class's transfer asks while it transfers its image data.
    template <class TransferFunction> static bool CanDropImageData(const Texture& texture, const TransferFunction& transfer)
    {
        return !texture.IsReadable() && IsBit24Clear(transfer.GetFlags());
    }
    // The 2D texture's read asks under this name whether it may keep no pixel
    // block when the stored block is empty.
    template <class TransferFunction> static bool MayLeavePixelDataEmpty(const Texture& texture, const TransferFunction& transfer)
    {
        return CanDropImageData(texture, transfer);
    }

protected:
    // A texture id from the device, or from the id pool without one; and its
    // release the same way.
    static TextureID NewTextureID();
    static void FreeTextureIDOfTexture(TextureID id);

    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }
    void SetMipCount(int count) { m_MipCount = count; }
    // The colour space the device samples with: the stored one in linear
    // projects, else 0.
    int32_t GetSamplingColorSpace() const;

    GLTextureSettings m_TextureSettings;
    TextureID m_TexID;
    // The CPU pixels of classes that keep them; the base never reads them.
    SharedTextureData* m_TexData = nullptr;
    int32_t m_LightmapFormat = 0;
    int32_t m_ColorSpace = 0;
    int32_t m_SharedUseCount = 0;
    int32_t m_ForcedFallbackFormat = 4;
    bool m_DownscaleFallback = false;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    int32_t m_MipCount = 1;
    uint32_t updateCount = 0;
    StreamingInfo m_StreamData;
    TextureUploadHandle m_UploadHandle;
    std::atomic<int32_t> m_UploadFinished{0};
    std::atomic<int32_t> m_AsyncReadDone{0};
    // The queued upload tells this texture when it is done (else only its
    // handle does).
    bool m_UploadKeepsTexture = false;
};

template <class TransferFunction> void Texture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_ForcedFallbackFormat);
    TRANSFER(m_DownscaleFallback);
    transfer.Align();
}

// The binding record shaders receive for a texture: the stored id with
// useGPUSize (else GetTextureID), and the GPU sizes with it (else the data
// sizes). A null texture gives id 0.
void FillTextureBindingFromTexture(ShaderTextureBinding& binding, const Texture* texture, bool useGPUSize);

// The semaphore the thread that runs uploads signals when a texture's upload
// finished (maximum 1: waiters re-check their flag).
CappedSemaphore& GetTextureUploadSemaphore();

// Defines RegisterClass_Texture(module name), added by the module registration.
void RegisterClass_Texture(const char* moduleName);
