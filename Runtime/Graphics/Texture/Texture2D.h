#pragma once

#include <cstdint>

#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/Texture/SharedTextureData.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"

// Bits of Texture2D::InitTexture's flags (initFlags).
enum Texture2DInitFlags : uint32_t
{
    kTexture2DMipmaps = 0x1,
    kTexture2DDontFillData = 0x4,
    kTexture2DKeepGpuTexture = 0x8,
    kTexture2DExternalNative = 0x10,
    // Passed on to the device as upload flag 0x8.
    kTexture2DUploadFlag8 = 0x20,
    kTexture2DCrunched = 0x40,
};

// Bits of the upload flags a 2D texture hands to the upload routine.
enum Texture2DUploadFlags : uint32_t
{
    kTexture2DUploadAlways = 0x1,
    kTexture2DUploadReadable = 0x2,
    kTexture2DUploadCrunched = 0x4,
    kTexture2DUploadPassedFlag8 = 0x8,
};

// Bits of Texture2D::ReadPixels' flags: the low byte flips the rows read,
// 0x100 rebuilds the mips afterwards.
enum Texture2DReadPixelsFlags : uint32_t
{
    kTexture2DReadPixelsFlip = 0xFF,
    kTexture2DReadPixelsRebuildMips = 0x100,
};

// The format of a texture that was never initialised.
constexpr TextureFormat kTexture2DUninitializedFormat = static_cast<TextureFormat>(-1);

// Load-mode bit with which an awake after load uploads nothing.
constexpr uint32_t kAwakeSkipTextureUpload = 0x20;

struct Texture2DStoredDescription;

// The engine's 2D texture: a CPU copy of its pixels in a shared
// SharedTextureData record (copied before every write while shared), the
// description of those pixels, its stored form, and its upload under the
// texture id. On a device whose non-power-of-two support does not suit the
// size, the upload makes a stretched power-of-two copy for the main id and a
// padded unscaled copy (last column and row repeated outwards) for a second
// id. Cubemap derives from it and overrides the operations marked below.
//
// Threads: main thread; the pixel record is shared by reference count with
// uploads in flight and the render thread.
class Texture2D : public Texture
{
    VELTO_DECLARE_OBJECT_CLASS(Texture2D, Texture)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 28;
    static constexpr int kMaxSize = 16384;
    // Operations assume this format while the texture is not initialised.
    static constexpr TextureFormat kUninitializedFormatAssumed = kTexFormatARGB32;

    Texture2D(MemLabelId label, ObjectCreationMode mode);
    ~Texture2D() override; // Cubemap has its own

    // Object operations.
    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // The post-load hook: prepares the asynchronous upload of stream data.
    void AwakeFromLoadThreaded() override { PrepareAfterLoad(); }
    void Reset() override;
    uint64_t QueryNullDefault() const override { return 264; }

    // Texture operations.
    void ApplySettings() override;
    // The unscaled copy's id when there is one, else the main id.
    TextureID GetTextureID() const override { return GetUnscaledTextureID(); }
    int GetGPUWidth() const override { return glWidth; }
    int GetGPUHeight() const override { return glHeight; }
    // 1 without mips, else the full chain of the data size.
    int CountMipmaps() const override;
    bool CanReloadFromDisk() const override { return IsReloadable(); }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    TextureDimension GetDimension() const override { return static_cast<TextureDimension>(m_TextureDimension); }
    // The asynchronous upload description (Cubemap has its own).
    // The mips to skip are the ones below the texture's count.
    void AddToUploadRequest(TextureUploadRequest& request, int mipCount) override;
    bool TryAsyncUpload() override;
    bool IsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageBuffer& image, int imageIndex) const override;

    // The seven operations Texture2D adds, in slot order.
    // Cubemap has its own.
    virtual void UploadTexture(bool dontUseSubImage);
    virtual TextureFormat GetTextureFormat() const { return m_TextureFormat; }
    // Width and height up to 16384, a valid format the device samples, mip
    // count -1 for one level (the full chain with kTexture2DMipmaps); a
    // native texture pointer makes the texture over that device texture.
    // Cubemap has its own.
    virtual bool InitTexture(int width, int height, TextureFormat format, uint32_t flags, int imageCount, int mipCount, void* nativeTexture,
                             int nativeColorSpace);
    // Uploads an image of the texture's size and format to a texture that
    // keeps no pixels; true when an upload was issued.
    virtual bool UploadImageDirect(const ImageView& image, uint32_t deviceFlags);
    virtual void UpdateImageData();
    virtual void UpdateImageDataDontTouchMipmap();
    // Cubemap has its own.
    virtual void RebuildMipMap();

    // Script access to the CPU pixels (Texture2DPixels.cpp). Failures log
    // their message with the texture's instance id and change nothing.
    // True when there are pixels to read; otherwise logs why, once per
    // texture and message, as a scripting error.
    bool CheckReadable() const;
    void SetPixels(int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors, int mipLevel, int imageIndex);
    bool GetPixels(int x, int y, int blockWidth, int blockHeight, int mipLevel, int imageIndex, ColorRGBAf* colors) const;
    bool GetPixelBlock32(int x, int y, int blockWidth, int blockHeight, int mipLevel, int imageIndex, ColorRGBA32* colors) const;
    // Mip 0 of the image sampled with the wrap modes; opaque white on failure.
    ColorRGBAf GetPixelBilinear(int imageIndex, float u, float v) const;
    // A level of image 0 as RGBA32; block levels need at least one block.
    bool GetPixels32(int mipLevel, ColorRGBA32* colors, int colorCount) const;
    void SetPixels32(int mipLevel, const ColorRGBA32* colors, int colorCount);
    // Copies a rectangle of the active render target to (destinationX,
    // destinationY) of mip 0; flags: kTexture2DReadPixelsFlip,
    // kTexture2DReadPixelsRebuildMips.
    void ReadPixels(int imageIndex, int x, int y, int width, int height, int destinationX, int destinationY, uint32_t flags);
    // New size and uncompressed format; the pixels are not kept.
    bool Resize(int width, int height, TextureFormat format, bool hasMips);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);

    // The format operations use: the data's, else the texture's, 5 when -1.
    TextureFormat GetDataFormat() const;
    // The pixel record.
    SharedTextureData* GetSharedTextureData() const { return m_TexData; }
    // Replaces the record with one of the same description (or none); the
    // old reference is dropped, the new one gains one.
    bool SetSharedTextureData(SharedTextureData* data);
    // Copies the record first when another holder shares it.
    void UnshareTextureData();
    // A view of one image and level for writing: unshares, counts an update.
    // False without data or for block-compressed formats.
    bool GetWritableImageReference(ImageView& view, int imageIndex, int mipLevel);

    // The device size for a data size: rounded up to the block size, and to
    // a power of two where the device's non-power-of-two support does not
    // allow the size.
    static int ComputeGLSize(int size, bool hasMips, TextureFormat format);
    bool IsNPOTAllowed() const;
    bool IsReloadable() const;
    TextureID GetUnscaledTextureID() const { return hasUnscaledTexture ? unscaledTextureId : m_TexID; }

    // The upload data: the texture's own record for both uploads when the
    // device takes the size, else a stretched copy for the main upload and a
    // padded unscaled copy. Each result holds one reference (or is null).
    void PrepareUploadData(SharedTextureData*& mainData, SharedTextureData*& unscaledData);
    // A record of the device size of the data size in the format, filled
    // with 0xCD: the full chain when the texture has mips, else one level.
    SharedTextureData* CreateUploadCopy(TextureFormat format) const;
    void UnloadFromGfxDeviceInternal();
    void FillAsyncUploadDesc(TextureUploadRequest& request, int mipsToSkip);
    // The streaming manager asks for a mip level.
    void RequestStreamedMips(int mipLevel);
    bool IsAsyncUploadComplete() const;
    void PrepareAfterLoad();

    int GetStreamingMipLevel() const { return streamingMipLevel; }
    void SetStreamingMipLevel(int level) { streamingMipLevel = level; }
    bool GetStreamingMipmaps() const { return m_StreamingMipmaps; }
    void SetStreamingMipmaps(bool streaming) { m_StreamingMipmaps = streaming; }
    int32_t GetStreamingMipmapsPriority() const { return m_StreamingMipmapsPriority; }
    void SetStreamingMipmapsPriority(int32_t priority) { m_StreamingMipmapsPriority = priority; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsReadabilityReleased() const { return readabilityReleased; }
    // A script made the texture non-readable.
    void ReleaseReadability()
    {
        m_IsReadable = false;
        readabilityReleased = true;
    }
    uint32_t GetInitFlags() const { return initFlags; }
    int32_t GetCompleteImageSize() const { return m_CompleteImageSize; }
    int32_t GetStoredImageCount() const { return m_ImageCount; }
    bool IsUploaded() const { return isUploaded; }
    bool HasUnscaledTexture() const { return hasUnscaledTexture; }
    bool IsPowerOfTwo() const { return isPowerOfTwo; }

    // The image size of a record of the size, format and mip count (0 for
    // crunched data); false (without a message) when it times the image
    // count, or that plus one pixel, passes 32 bits.
    static bool ComputeImageSize(int width, int height, TextureFormat format, uint32_t flags, int imageCount, int mipCount,
                                 uint64_t& imageSize);
    static bool IsCrunchedFormat(TextureFormat format) { return GetUncrunchedTextureFormat(format) != format; }

    // The class hooks: the device's release of shared pixel records.
    static void InitializeClass();
    static void CleanupClass();

protected:
    void AddToStreamingManager();
    void RemoveFromStreamingManager();
    // Drops the pixel data and the device textures.
    void DestroyTexture();
    void DropTextureData();
    // InitTexture's last step: the checks passed and the new record (null for
    // an external texture) is ready.
    void InitTextureInternal(int width, int height, TextureFormat format, uint32_t flags, uint64_t imageSize, int imageCount, int mipCount,
                             SharedTextureData* newData);
    // The device size, texel size and power-of-two flag from the data size.
    void UpdateDeviceSize(bool hasMips);
    // The upload flags of the texture's own data.
    uint32_t ComputeUploadFlags() const;
    // One UploadTexture2DData call for a record's first image, or for pixels.
    void UploadLevels(TextureID id, const SharedTextureData& data, int mipCount, uint32_t uploadFlags, bool padded);
    void UploadPixels(TextureID id, const uint8_t* pixels, uint64_t size, int width, int height, TextureFormat format, int mipCount,
                      uint32_t uploadFlags, bool padded);
    // The device and data size of a copy in the format.
    void FillUploadSize(TextureUploadCopySize& size, TextureFormat format, int dataWidth, int dataHeight) const;
    // The mip level and image index of a pixel block operation, named in
    // its message as operation; pixel data must exist.
    bool CheckPixelBlockLevel(int mipLevel, int imageIndex, const char* operation) const;
    // The read half of the stored form, the fields between the description
    // and the pixel bytes, and what a read stores once it has checked them.
    template <class TransferFunction> void TransferRead(TransferFunction& transfer);
    template <class TransferFunction> void TransferSettingsFields(TransferFunction& transfer, Texture2DStoredDescription& stored);
    void StoreReadDescription(const Texture2DStoredDescription& stored);

    int32_t m_TextureDimension = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    TextureFormat m_TextureFormat = kTexture2DUninitializedFormat;
    int32_t m_CompleteImageSize = 0;
    int32_t m_ImageCount = 0;
    int32_t glWidth = 0;
    int32_t glHeight = 0;
    uint32_t initFlags = 0;
    bool isPowerOfTwo = true;
    bool isUploaded = false;
    bool hasUnscaledTexture = false;
    // The device texture's shape as the last whole upload made it: a later
    // upload of the same shape updates it in place.
    int32_t m_UploadedWidth = 0;
    int32_t m_UploadedHeight = 0;
    int32_t m_UploadedFormat = -1;
    bool m_IsReadable = true;
    bool m_StreamingMipmaps = false;
    int32_t m_StreamingMipmapsPriority = 0;
    bool readabilityReleased = false;
    TextureID unscaledTextureId;
    int32_t streamingMipLevel = -1;
};

// Swaps the byte order of 16-bit units (formats 2, 7 and 13) or 32-bit units
// (format 6) of pixel data read from the other byte order.
void SwapTextureBytes(uint8_t* data, uint64_t size, TextureFormat format);

// Defines RegisterClass_Texture2D(module name), added by the module registration.
void RegisterClass_Texture2D(const char* moduleName);
