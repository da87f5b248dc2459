/*
 * Keeps a run of cubemaps in one CPU block and turns it into a single device cube array.
 * InitTexture checks a description, replaces the block and then records the sizes; Transfer judges
 * a stored record before the size members change. Both set m_FaceDataSize, the distance from one
 * face to the next, on which face access, uploading and mip rebuilding rely. The block may be
 * dropped once it is uploaded, so code that reads m_Data has to expect null.
 */
#include "Runtime/Graphics/CubemapArrayTexture/CubemapArray.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(CubemapArray, CubemapArray::kPersistentTypeID, "")

namespace
{
constexpr int kCubemapArrayMaxMipCount = 32;
constexpr uint8_t kCubemapArrayNewDataFill = 0xFF;

bool CubemapArraysSupported()
{
    return (GetGraphicsCaps().shaderCaps & kShaderCapsCubeArrays) != 0;
}

// Why a stored cube array cannot be held by its bytes; null when it can.
const char* CubemapArrayStoredProblem(int width, int cubemapCount, TextureFormat format, int mipCount, uint64_t faceSize,
                                      uint64_t byteCount, bool mayBeEmpty)
{
    // Checked ahead of the empty case, because the mip count is kept in the texture even when
    // there is no pixel data.
    if (mipCount < 1 || mipCount > 32)
        return "invalid mip count";
    // Zero passes here, as an empty record has no size; it is refused below once there are bytes
    // or a face size.
    if (width < 0 || cubemapCount < 0 || width > (1 << 16) || cubemapCount > (1 << 20))
        return "size out of range";
    if (byteCount == 0 && faceSize == 0)
        return nullptr;
    if (width < 1 || cubemapCount < 1)
        return "size out of range";
    if (!IsValidTextureFormat(format))
        return "invalid format";
    // A width of 4 allows three levels (4, 2, 1), so a fourth is refused.
    if (mipCount < 1 || mipCount > std::min(kCubemapArrayMaxMipCount, CalculateMipMapCount(width, width, 1)))
        return "invalid mip count";
    // A face may be larger than its chain, as the stride comes from dividing the stored size. If
    // it were smaller, the last levels would run into the next face.
    if (faceSize != 0 && CalculateMipChainDataSize(width, width, format, mipCount) > faceSize)
        return "face smaller than its mip chain";
    // Missing bytes pass when mayBeEmpty is set. Otherwise the faces must fit: 40 cubemaps of
    // 20-byte faces need 4800 bytes.
    if ((byteCount != 0 || !mayBeEmpty) && faceSize * static_cast<uint64_t>(cubemapCount) * CubemapArray::kFaceCount > byteCount)
        return "pixel data smaller than its faces";
    return nullptr;
}
} // namespace

CubemapArray::CubemapArray(MemLabelId label, ObjectCreationMode mode) : PixelBlockTexture(label, mode, BlockPadding::kNone) {}

// The size comes from the width, height and mip count already in the request, so the caller must
// have set them; the mipCount parameter is not used.
void CubemapArray::AddToUploadRequest(TextureUploadRequest& request, int mipCount)
{
    (void)mipCount;
    // The upload reads the cubemap count and takes six faces of each.
    FillUploadRequest(request, m_CubemapCount,
                      CalculateMipChainDataSize(request.width, request.height, m_Format, request.mipCount) *
                          static_cast<uint64_t>(GetImageCount()));
}

void CubemapArray::UnloadFromGfxDevice(bool force)
{
    if (m_KeepOnUnload && !force)
        return;
    ReleaseGfxTexture();
}

void CubemapArray::UploadToGfxDevice()
{
    // Counterpart of the kept unload: the device texture stays, so this path sends nothing.
    // UploadTexture itself does not look at the flag.
    if (m_KeepOnUnload)
        return;
    PixelBlockTexture::UploadToGfxDevice();
}

bool CubemapArray::ExtractImage(ImageBuffer& image, int imageIndex) const
{
    (void)imageIndex;
    return ExtractTopLevel(image, m_Width, IsAnyCompressedTextureFormat(m_Format) ? kTexFormatRGBA32 : m_Format);
}

uint8_t* CubemapArray::GetFaceData(int element)
{
    // A zero face size is refused too, since each element would then map to the start of the
    // block. Element 8 is face 2 of the second cubemap (6 + 2) and lies eight face sizes in.
    if (m_Data == nullptr || element < 0 || element >= GetImageCount() || m_FaceDataSize == 0)
        return nullptr;
    return m_Data + m_FaceDataSize * static_cast<uint64_t>(element);
}

bool CubemapArray::InitTexture(int width, int height, int cubemapCount, TextureFormat format, bool mipmaps)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!CubemapArraysSupported())
    {
        ErrorStringObject("TextureCubeArray is not supported on this platform/GPU", GetInstanceID());
        return false;
    }
    if (!CheckArrayFormatAndSize("TextureCubeArray", format, width, height))
        return false;
    // The 64-bit product keeps a huge count from overflowing before the comparison. With 18 slices
    // the limit is 18 / 6 = 3 cubemaps.
    if (cubemapCount < 1 || static_cast<int64_t>(cubemapCount) * kFaceCount > caps.maxTextureArraySlices)
    {
        ErrorStringObject(Format("TextureCubeArray has out of range cubemap count (got %i max supported %i)", cubemapCount,
                                 caps.maxTextureArraySlices / kFaceCount)
                              .c_str(),
                          GetInstanceID());
        return false;
    }
    // The new description becomes the texture's only with its block.
    const int mipCount = mipmaps ? CalculateMipMapCount(width, width, 1) : 1;
    // One face is a whole 2D chain: 4x4 RGBA32 with mips is 64 + 16 + 4 = 84 bytes, so two
    // cubemaps take 84 x 12 = 1008.
    const uint64_t faceSize = CalculateMipChainDataSize(width, width, format, mipCount);
    const uint64_t size = faceSize * static_cast<uint64_t>(cubemapCount) * kFaceCount;
    if (size >= kMaxDataSize)
    {
        ErrorStringObject("TextureCubeArray is too large; only support up to 2GB sizes", GetInstanceID());
        return false;
    }
    // The last step that can fail. The members below are written after it, so on failure they
    // still describe the block in place.
    if (!ReplaceBlock(size, format, kCubemapArrayNewDataFill))
        return false;
    m_Width = width;
    m_CubemapCount = cubemapCount;
    SetMipCount(mipCount);
    m_FaceDataSize = faceSize;
    SetTexelSizeFromSize();
    return true;
}

void CubemapArray::UploadTexture()
{
    // Returns without a message. The last condition keeps the device from reading past the block
    // when the recorded sizes ask for more than it holds.
    if (!HasGfxDevice() || !CubemapArraysSupported() || m_Data == nullptr || m_FaceDataSize == 0 ||
        m_FaceDataSize * static_cast<uint64_t>(GetImageCount()) > m_DataSize)
        return;
    const bool sRGB = GetActiveColorSpace() == kLinearColorSpace && m_ColorSpace == 1;
    GetGfxDevice().UploadTextureCubeArray(m_TexID, m_Data, m_FaceDataSize, m_Width, m_CubemapCount, GetGraphicsFormat(m_Format, sRGB),
                                          m_MipCount, 0);
    // Has to follow the device call, as it may release the block that call reads.
    FinishUpload();
}

void CubemapArray::RebuildMipMap()
{
    RebuildElementMipChains("Rebuilding mipmaps of compressed CubemapArray textures is not supported",
                            CalculateMipMapCount(m_Width, m_Width, 1), m_FaceDataSize, GetImageCount(), m_Width, 1);
}

template <class TransferFunction> void CubemapArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    // Reading fills these locals, and the members take them in the last callback, once the record
    // is judged. The order of the Transfer calls is the stored layout, so moving one changes the
    // format.
    int32_t width = m_Width;
    int32_t cubemapCount = m_CubemapCount;
    int32_t format = m_Format;
    int32_t mipCount = m_MipCount;
    uint32_t dataSize = GetStoredDataSize();
    transfer.Transfer(width, "m_Width");
    transfer.Transfer(cubemapCount, "m_CubemapCount");
    transfer.Transfer(format, "m_Format");
    transfer.Transfer(mipCount, "m_MipCount");
    transfer.Transfer(dataSize, "m_DataSize");
    TransferSamplerSettings(transfer);
    TransferColorSpace(transfer);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    // UploadTexture compares the colour space with 1, so a stored 3 becomes 1 and a negative value
    // 0.
    if constexpr (TransferFunction::kIsReading && !TransferFunction::kIsRemappingPPtrs)
        m_ColorSpace = m_ColorSpace > 0 ? 1 : 0;
    const uint64_t elements = static_cast<uint64_t>(std::max(cubemapCount, 0)) * kFaceCount;
    // The face size is derived, not stored: 240 bytes over two cubemaps give 240 / 12 = 20. A
    // negative count becomes 0 elements, and the division is skipped.
    uint64_t faceSize = dataSize != 0 && elements != 0 ? dataSize / elements : 0;
    TransferPixelBlock(
        transfer, "CubemapArray", dataSize, format,
        [&](uint64_t byteCount, bool mayBeEmpty) {
            return CubemapArrayStoredProblem(width, cubemapCount, static_cast<TextureFormat>(format), mipCount, faceSize, byteCount,
                                             mayBeEmpty);
        },
        [&](bool damaged) {
            // A damaged record becomes an empty texture with one level; the zero face size makes
            // GetFaceData answer null.
            if (damaged)
            {
                width = cubemapCount = 0;
                mipCount = 1;
                faceSize = 0;
            }
            m_Width = width;
            m_CubemapCount = cubemapCount;
            m_FaceDataSize = faceSize;
            SetMipCount(mipCount);
        });
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(CubemapArray)
