/*
 * Reads and writes the stored form of a 2D texture: its size, format and mip description, then its
 * settings, its pixel bytes and its stream data. Writing fills the description from the shared
 * pixel record. Reading gathers it in a temporary, checks it against the pixel byte count, and
 * only then replaces the texture's old pixels and size. Both directions visit the fields in the
 * same order, with one function for the settings in the middle. Damaged input is reported and
 * leaves a texture without pixels, but the transfer still goes on to the stream data.
 */
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringFormat.h"

// The stored form of a 2D texture, version 2 (version 1 stored a "m_MipMap"
// flag instead of the mip count).

namespace
{
// Meta flags the stored description carries.
constexpr FieldMetaFlags kTexture2DDescriptionField = 0x10;
constexpr FieldMetaFlags kTexture2DHiddenField = 0x1;
// More levels than any stored texture can have.
constexpr int kTexture2DMaxStoredMipCount = 32;
} // namespace

// What a read found stored, before it becomes the texture's.
struct Texture2DStoredDescription
{
    // The defaults describe a texture without pixels: no size, no images, one mip level. They are
    // written when there is no pixel record, and restored when a read finds damage.
    int32_t width = 0;
    int32_t height = 0;
    int32_t completeImageSize = 0;
    int32_t format = 0;
    int32_t mipCount = 1;
    int32_t imageCount = 0;
};

// Why a stored description cannot hold its pixel bytes; null when it can.
static const char* Texture2DStoredDataProblem(const Texture2DStoredDescription& stored, uint32_t blobSize, bool mayBeEmpty)
{
    // Checked first, so the size computation further down sees only dimensions from 0 to kMaxSize.
    if (stored.width < 0 || stored.width > Texture2D::kMaxSize || stored.height < 0 || stored.height > Texture2D::kMaxSize)
        return "width or height out of range";
    // A wholly empty description is accepted before the format is looked at, so an empty texture
    // loads whatever format it names.
    const bool empty = stored.width == 0 && stored.height == 0 && stored.completeImageSize == 0 && stored.imageCount == 0 && blobSize == 0;
    if (empty)
        return nullptr;
    const TextureFormat format = static_cast<TextureFormat>(stored.format);
    if (!IsValidTextureFormat(format))
        return "invalid format";
    // Without pixel bytes a count of images stands for nothing the record holds.
    if (stored.mipCount < 1 || stored.mipCount > kTexture2DMaxStoredMipCount || stored.imageCount < 0 || stored.completeImageSize < 0 ||
        (stored.completeImageSize == 0 && stored.imageCount > 1))
        return "invalid mip or image count";
    // completeImageSize counts the bytes of one image with its mips. It may exceed the computed
    // need but not fall below it, or the lower levels would lie outside the image.
    uint64_t needed = 0;
    const uint32_t flags = stored.mipCount > 1 ? static_cast<uint32_t>(kTexture2DMipmaps) : 0u;
    if (!Texture2D::ComputeImageSize(stored.width, stored.height, format, flags, stored.imageCount, stored.mipCount, needed) ||
        static_cast<uint64_t>(stored.completeImageSize) < needed)
        return "image size smaller than its mip chain";
    // Multiplied in 64 bits because two int32 values can overflow 32: 65536 bytes times 65536
    // images is 4294967296, which would wrap to 0 and match an empty blob.
    const uint64_t expected = static_cast<uint64_t>(stored.completeImageSize) * static_cast<uint64_t>(stored.imageCount);
    if (expected > UINT32_MAX)
        return "image size too large";
    // The byte count must match exactly. With 1024 bytes per image and 6 images only 6144 passes,
    // or 0 where the caller allows the pixels to be absent.
    if (blobSize != expected && !(blobSize == 0 && mayBeEmpty))
        return "pixel data size does not match the image size";
    return nullptr;
}

template <class TransferFunction> void Texture2D::Transfer(TransferFunction& transfer)
{
    UnshareTextureData();
    Super::Transfer(transfer);
    // Pairs with the IsStoredVersionAtMost(1) test in TransferRead, so a change of the stored
    // fields needs both places changed together.
    transfer.SetVersion(2);
    if constexpr (TransferFunction::kIsRemappingPPtrs)
    {
        // Reduces the colour space to 0 or 1, as TransferRead does: 3 becomes 1 and -1 becomes 0.
        // No field of this class is transferred on this path.
        m_ColorSpace = m_ColorSpace > 0 ? 1 : 0;
        return;
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        TransferRead(transfer);
    }
    else
    {
        // The description comes from the pixel record and not from the texture's members, so the
        // sizes written agree with the bytes that follow them.
        Texture2DStoredDescription stored;
        if (m_TexData != nullptr)
        {
            stored.width = m_TexData->width;
            stored.height = m_TexData->height;
            stored.completeImageSize = static_cast<int32_t>(m_TexData->imageSize);
            stored.format = m_TexData->format;
            stored.mipCount = m_TexData->mipCount;
            stored.imageCount = m_TexData->imageCount;
        }
        transfer.Transfer(stored.width, "m_Width", kTexture2DDescriptionField);
        transfer.Transfer(stored.height, "m_Height", kTexture2DDescriptionField);
        transfer.Transfer(stored.completeImageSize, "m_CompleteImageSize", kTexture2DDescriptionField);
        transfer.Transfer(stored.format, "m_TextureFormat", kTexture2DHiddenField);
        transfer.Transfer(stored.mipCount, "m_MipCount", kTexture2DDescriptionField);
        TransferSettingsFields(transfer, stored);
        uint32_t byteSize =
            static_cast<uint32_t>(static_cast<uint64_t>(stored.completeImageSize) * static_cast<uint64_t>(stored.imageCount));
        // Never writes more than the buffer holds; a record whose buffer is empty gives a count of
        // 0.
        if (m_TexData != nullptr && byteSize > m_TexData->data.size())
            byteSize = static_cast<uint32_t>(m_TexData->data.size());
        // Pixels kept in a resource file are not stored again: a reader may
        // leave such a texture without its pixel block and streams them in.
        if (!m_StreamData.path.empty() && CanDropImageData(*this, transfer))
            byteSize = 0;
        // The byte count goes ahead of the bytes, since a reader checks it before it allocates
        // anything.
        transfer.TransferTypeless(&byteSize, "image data");
        transfer.TransferTypelessData(byteSize, m_TexData != nullptr ? m_TexData->GetData() : nullptr);
        TransferStreamData(transfer);
    }
}

// Shared by reading and writing, so the order of fields and the alignment points cannot drift
// apart. Only the image count goes through the temporary; the settings go straight into the
// members, even when the pixel data is later refused.
template <class TransferFunction> void Texture2D::TransferSettingsFields(TransferFunction& transfer, Texture2DStoredDescription& stored)
{
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_StreamingMipmaps, "m_StreamingMipmaps");
    transfer.Align();
    transfer.Transfer(m_StreamingMipmapsPriority, "m_StreamingMipmapsPriority");
    transfer.Align();
    transfer.Transfer(stored.imageCount, "m_ImageCount", kTexture2DDescriptionField);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kTexture2DHiddenField);
    TransferSamplerSettings(transfer);
    TransferLightmapFormat(transfer);
    TransferColorSpace(transfer);
}

template <class TransferFunction> void Texture2D::TransferRead(TransferFunction& transfer)
{
    // Starts from the present members, so a field that the transfer leaves untouched keeps its
    // current value.
    Texture2DStoredDescription stored;
    stored.width = m_Width;
    stored.height = m_Height;
    stored.completeImageSize = m_CompleteImageSize;
    // The marker for an uninitialised format is replaced by 0 and does not reach the checks as a
    // format.
    stored.format = m_TextureFormat == kTexture2DUninitializedFormat ? 0 : m_TextureFormat;
    stored.mipCount = m_MipCount;
    stored.imageCount = m_ImageCount;
    transfer.Transfer(stored.width, "m_Width", kTexture2DDescriptionField);
    transfer.Transfer(stored.height, "m_Height", kTexture2DDescriptionField);
    transfer.Transfer(stored.completeImageSize, "m_CompleteImageSize", kTexture2DDescriptionField);
    transfer.Transfer(stored.format, "m_TextureFormat", kTexture2DHiddenField);
    // Version 1 knew only whether mips existed. A set flag means a full chain, counted from the
    // device size; a clear one means a single level. The format must already have been read, as
    // the device size depends on it.
    if (transfer.IsStoredVersionAtMost(1))
    {
        bool mipMap = false;
        transfer.Transfer(mipMap, "m_MipMap");
        const TextureFormat format = static_cast<TextureFormat>(stored.format);
        stored.mipCount =
            mipMap ? CalculateMipMapCount(ComputeGLSize(stored.width, true, format), ComputeGLSize(stored.height, true, format), 1) : 1;
    }
    else
    {
        transfer.Transfer(stored.mipCount, "m_MipCount", kTexture2DDescriptionField);
    }
    TransferSettingsFields(transfer, stored);
    m_ColorSpace = m_ColorSpace > 0 ? 1 : 0;

    uint32_t blobSize = 0;
    transfer.TransferTypeless(&blobSize, "image data");
    const bool mayBeEmpty = MayLeavePixelDataEmpty(*this, transfer);
    // Judged before anything is allocated, so a damaged size cannot cause an allocation. The old
    // pixels go next, whether or not the new ones are usable.
    const char* problem = Texture2DStoredDataProblem(stored, blobSize, mayBeEmpty);
    DestroyTexture();
    if (problem != nullptr)
    {
        ErrorStringObject(Format("Texture2D '%s' has damaged pixel data (%s) and loads without it", GetName(), problem).c_str(),
                          GetInstanceID());
        // The format is the one stored value that outlives the reset, and only if it is valid.
        // Size, image size and image count return to 0 and the mip count to 1.
        const int32_t storedFormat = stored.format;
        stored = Texture2DStoredDescription();
        if (IsValidTextureFormat(static_cast<TextureFormat>(storedFormat)))
            stored.format = storedFormat;
        StoreReadDescription(stored);
        // The blob is still passed over at its stored length, with no destination, to keep the
        // sequence of calls the same as for a good texture: the stream data comes next.
        transfer.TransferTypelessData(blobSize, nullptr);
        TransferStreamData(transfer);
        return;
    }
    StoreReadDescription(stored);
    // Pixels that were left out on purpose get a record with the right size but no buffer. HasData
    // then tells this case apart from loaded pixels.
    const bool allocate = !(mayBeEmpty && blobSize == 0);
    if (stored.width != 0 || stored.height != 0 || blobSize != 0)
    {
        m_TexData = SharedTextureData::Create(GetMemoryLabel(), stored.width, stored.height, static_cast<TextureFormat>(stored.format),
                                              static_cast<uint64_t>(stored.completeImageSize), stored.imageCount, stored.mipCount,
                                              allocate ? static_cast<uint32_t>(SharedTextureData::kAllocateData) : 0u);
        // A failed allocation is reported but does not end the read: pixels stays null below and
        // the remaining fields are still transferred.
        if (m_TexData == nullptr)
            ErrorStringObject(Format("Texture2D '%s': %u bytes of pixel data could not be allocated", GetName(), blobSize).c_str(),
                              GetInstanceID());
    }
    uint8_t* pixels = m_TexData != nullptr && m_TexData->HasData() ? m_TexData->GetData() : nullptr;
    transfer.TransferTypelessData(blobSize, pixels);
    // Swapping works on the bytes in place, so it has to follow the transfer that fills them.
    if (pixels != nullptr && (transfer.GetFlags() & kSwapEndianess) != 0)
        SwapTextureBytes(pixels, blobSize, static_cast<TextureFormat>(stored.format));
    TransferStreamData(transfer);
}

// Makes a checked or reset description the texture's own. It runs after DestroyTexture and before
// the pixel record is created, on the good path and the damaged one alike.
void Texture2D::StoreReadDescription(const Texture2DStoredDescription& stored)
{
    m_Width = stored.width;
    m_Height = stored.height;
    m_TextureFormat = static_cast<TextureFormat>(stored.format);
    if (IsCrunchedFormat(m_TextureFormat))
        initFlags |= kTexture2DCrunched;
    m_CompleteImageSize = stored.completeImageSize;
    m_ImageCount = stored.imageCount;
    UpdateDeviceSize(stored.mipCount > 1);
    SetMipCount(stored.mipCount);
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(Texture2D)

// The cubemap's stored form starts with the 2D texture's.
template void Texture2D::Transfer(StreamBinaryWriter&);
// The template's body is in this source file, so other files can link only to the instantiations
// made here. A further transfer type needs its own line.
template void Texture2D::Transfer(StreamBinaryReader&);
template void Texture2D::Transfer(PPtrRemapTransfer&);
template void Texture2D::Transfer(TypeTreeBuilder&);
template void Texture2D::Transfer(SafeReader&);
