#pragma once

#include <cstdint>

#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/TextureFormat/FormatTypes.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

// What the texture classes that keep all their pixels in one CPU block share:
// the block and its allocation, the device texture's release, the upload's
// common tail, the reload and unload hooks, the mip rebuild over equally sized
// elements, and the stored block's read and write. A class of its own kind
// derives from it, keeps Texture as its registered base, describes its
// elements and says why a stored description cannot be held by its bytes.
// Main thread.
class PixelBlockTexture : public Texture
{
public:
    // Whether a new block carries one pixel of padding after its bytes (the
    // pixel readers may read one past the last texel), or is exactly its size
    // (at least one byte, so its pointer stays valid).
    enum class BlockPadding
    {
        kOnePixel,
        kNone,
    };

    PixelBlockTexture(MemLabelId label, ObjectCreationMode mode, BlockPadding padding);
    ~PixelBlockTexture() override;

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // The load thread's hook: queues the upload of stream data.
    void AwakeFromLoadThreaded() override;
    void Reset() override;
    size_t GetMemorySize() const override { return static_cast<size_t>(m_DataSize); }
    bool CanReloadFromDisk() const override;
    int GetDataWidth() const override { return m_Width; }
    bool IsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;

    virtual void UploadTexture() = 0;
    virtual void RebuildMipMap() = 0;
    void Apply(bool updateMipmaps);
    void ReleaseGfxTexture();

    TextureFormat GetFormat() const { return m_Format; }
    uint8_t* GetImageData() { return m_Data; }
    const uint8_t* GetImageData() const { return m_Data; }
    uint64_t GetImageDataSize() const { return m_DataSize; }
    bool IsUploaded() const { return m_Uploaded; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }

protected:
    // The largest block a class makes from code: sizes at or above it are
    // refused.
    static constexpr uint64_t kMaxDataSize = uint64_t(1) << 31;

    // The checks of an array kind's new format and size against the device's
    // limits, logged under kindName as "Invalid texture format (<f>) for
    // <kind>" and "<kind> has out of range width|height (got <n> max supported
    // <max>)"; false on the first that fails.
    bool CheckArrayFormatAndSize(const char* kindName, TextureFormat format, int width, int height) const;

    // A new block of size bytes (with the class's padding, a pixel of the
    // format), 32-byte aligned, "Texture", or null.
    uint8_t* AllocateBlock(uint64_t size, TextureFormat format) const;
    void FreeImageData();
    // The new block, filled with fill (padding included), replaces the old one
    // and the device texture; false, with everything as it was, when it cannot
    // be allocated. The caller then sets its description.
    bool ReplaceBlock(uint64_t size, TextureFormat format, uint8_t fill);
    // After the device call of an upload: the id map, the sampler settings,
    // the name, and the block dropped when not readable.
    void FinishUpload();
    // The request's stream data, its image count and its bytes (those of the
    // stream for a crunched format).
    void FillUploadRequest(TextureUploadRequest& request, int imageCount, uint64_t uncrunchedDataSize);
    // The first height rows of the block's top level, into an image allocated
    // in imageFormat when it has none.
    bool ExtractTopLevel(ImageBuffer& image, int height, TextureFormat imageFormat) const;
    // Rebuilds the mip chains of elementCount elements of elementSize bytes,
    // each of width x height x depth at its top, only over a full chain that
    // the block holds; compressedMessage is logged for a compressed format.
    void RebuildElementMipChains(const char* compressedMessage, int fullMipCount, uint64_t elementSize, int elementCount, int height,
                                 int depth);
    // 1 / size, the height being the class's data height.
    void SetTexelSizeFromSize();

    // The block's part of a stored form, after the description fields; dataSize
    // is the stored "m_DataSize". Reading, it drops the old block and device
    // texture, asks whyDamaged(byteCount, mayBeEmpty) why the stored
    // description cannot be held by the stored bytes (null when it can), sets
    // the format and calls describe(damaged); a damaged record loads empty
    // ("<className> '<name>' has damaged pixel data (<why>) and loads without
    // it"). Then the stream data.
    template <class TransferFunction, class WhyDamaged, class Describe>
    void TransferPixelBlock(TransferFunction& transfer, const char* className, uint32_t dataSize, int32_t storedFormat,
                            WhyDamaged whyDamaged, Describe describe)
    {
        if constexpr (TransferFunction::kIsRemappingPPtrs)
        {
            return;
        }
        else if constexpr (TransferFunction::kIsReading)
        {
            (void)dataSize;
            uint32_t byteCount = 0;
            transfer.TransferTypeless(&byteCount, "image data");
            FreeImageData();
            ReleaseGfxTexture();
            const TextureFormat format = static_cast<TextureFormat>(storedFormat);
            const bool mayBeEmpty = CanDropImageData(*this, transfer);
            const char* problem = whyDamaged(static_cast<uint64_t>(byteCount), mayBeEmpty);
            if (problem != nullptr)
            {
                // A description its bytes cannot hold would be read and
                // uploaded past its block: the texture loads empty.
                ErrorStringObject(Format("%s '%s' has damaged pixel data (%s) and loads without it", className, GetName(), problem).c_str(),
                                  GetInstanceID());
                transfer.TransferTypelessData(byteCount, nullptr);
            }
            m_Format = problem == nullptr && IsValidTextureFormat(format) ? format : kTexFormatARGB32;
            describe(problem != nullptr);
            if (problem == nullptr)
            {
                if (!(byteCount == 0 && mayBeEmpty))
                {
                    m_Data = AllocateBlock(byteCount, m_Format);
                    if (m_Data == nullptr)
                        ErrorStringObject(
                            Format("%s '%s': %u bytes of pixel data could not be allocated", className, GetName(), byteCount).c_str(),
                            GetInstanceID());
                    else
                        m_DataSize = byteCount;
                }
                transfer.TransferTypelessData(byteCount, m_Data);
            }
            SetTexelSizeFromSize();
            TransferStreamData(transfer);
        }
        else
        {
            (void)className;
            (void)storedFormat;
            (void)whyDamaged;
            (void)describe;
            uint32_t byteCount = m_Data != nullptr ? dataSize : 0;
            if (!m_StreamData.path.empty() && CanDropImageData(*this, transfer))
                byteCount = 0;
            transfer.TransferTypeless(&byteCount, "image data");
            transfer.TransferTypelessData(byteCount, m_Data);
            TransferStreamData(transfer);
        }
    }

    // The stored "m_DataSize": the block's size, at most 32 bits.
    uint32_t GetStoredDataSize() const;

    int32_t m_Width = 0;
    TextureFormat m_Format = kTexFormatARGB32;
    uint8_t* m_Data = nullptr;
    uint64_t m_DataSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;

private:
    BlockPadding m_Padding;
};
