/*
 * Turns the 2D texture into six square faces with clamped wrap modes, and prepares their pixels
 * either for a streamed upload request or for a direct upload. Creation and mip rebuilding check
 * the cubemap's own rules first and then hand over to the 2D code. The direct path unpacks
 * crunched pixels if needed, then passes the device one block holding all faces together with the
 * size of a single face.
 */
#include "Runtime/Graphics/Texture/Cubemap.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/CrunchDecompression.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Texture/TextureUpload.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Cubemap, Cubemap::kPersistentTypeID, "")

namespace
{
bool CubemapIsPowerOfTwo(int value)
{
    // Clearing the lowest set bit leaves 0 only for a power of two: 64 & 63 is 0, but 96 & 95 is
    // 64. The first test keeps 0 out, which would otherwise pass.
    return value > 0 && (value & (value - 1)) == 0;
}

// Upload flag of crunched face data.
constexpr uint32_t kCubemapUploadCrunched = 0x4;
} // namespace

void UploadCubemap(GfxDevice& device, TextureID texture, const uint8_t* data, uint64_t size, uint64_t faceSize, int width,
                   TextureFormat format, int32_t colorSpace, int mipCount, uint32_t uploadFlags)
{
    // The device call takes 32-bit sizes, so larger values are capped instead of wrapping round to
    // a small number.
    device.UploadTextureCube(texture, data, static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX)),
                             static_cast<uint32_t>(std::min<uint64_t>(faceSize, UINT32_MAX)), width, GetGraphicsFormat(format, colorSpace == 1),
                             mipCount, uploadFlags);
}

Cubemap::Cubemap(MemLabelId label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(label)
{
    m_SourceTextures.reserve(kFaceCount);
}

Cubemap::~Cubemap() = default;

void Cubemap::ClampWrapModes()
{
    // Overwrites the stored modes, so a wrap mode set earlier does not survive an upload.
    m_TextureSettings.m_WrapU = kTexWrapClamp;
    m_TextureSettings.m_WrapV = kTexWrapClamp;
    m_TextureSettings.m_WrapW = kTexWrapClamp;
}

bool Cubemap::InitTexture(int width, int height, TextureFormat format, uint32_t flags, int imageCount, int mipCount, void* nativeTexture,
                          int nativeColorSpace)
{
    (void)imageCount;
    // A count of -1 leaves the choice to the mipmap flag; any other count decides by itself.
    const bool hasMips = mipCount > 1 || (mipCount == -1 && (flags & kTexture2DMipmaps) != 0);
    // A 96 x 96 cubemap depends on the device's support here, while 128 x 64 passes this test and
    // fails the square one below.
    if ((!CubemapIsPowerOfTwo(width) || !CubemapIsPowerOfTwo(height)) && !HasNPOTSupport(hasMips))
    {
        ErrorStringObject("NPOT Cubemaps are not supported", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    if (!Texture2D::InitTexture(width, width, format, flags, kFaceCount, mipCount, nativeTexture, nativeColorSpace))
        return false;
    // Set only once the base has succeeded, so a refused size leaves the dimension as it was.
    m_TextureDimension = kTexDimCube;
    return true;
}

void Cubemap::AddToUploadRequest(TextureUploadRequest& request, int mipCount)
{
    (void)mipCount;
    ClampWrapModes();
    // The sampler word was packed from the stored wrap modes before this
    // call: the upload applies it, so it is clamped too.
    const uint32_t clamp = static_cast<uint32_t>(kTexWrapClamp);
    // The mask clears bits 25 to 30, three fields of two bits for U, V and W, and leaves the rest
    // of the sampler word untouched.
    request.packedSettings = (request.packedSettings & ~(0x3Fu << 25)) | (clamp << 25) | (clamp << 27) | (clamp << 29);
    // Faces are streamed whole: no top levels are skipped.
    FillAsyncUploadDesc(request, 0);
    // The request's data size is one face with its mips, read six times
    // over; a crunched stream holds all six faces in one piece.
    const bool crunched = IsCrunchedFormat(m_TextureFormat) || (initFlags & kTexture2DCrunched) != 0;
    request.imageCount = crunched ? 1 : kFaceCount;
}

void Cubemap::UploadTexture(bool dontUseSubImage)
{
    (void)dontUseSubImage;
    if (GetGPUWidth() != GetGPUHeight() || m_TexData == nullptr || m_TexData->imageCount != kFaceCount)
        AssertString("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6");
    if (m_TexData == nullptr || !m_TexData->HasData() || !HasGfxDevice())
        return;
    UnshareTextureData();
    SharedTextureData& shared = *m_TexData;
    const TextureFormat format = shared.format;
    const bool crunched = IsCrunchedFormat(format) || (initFlags & kTexture2DCrunched) != 0;
    // imageSize covers one face with its mips for plain data, but the whole stream for crunched
    // data. A plain 64 x 64 face of 4-byte pixels without mips has 16384 bytes, so six give 98304.
    uint64_t size = crunched ? shared.imageSize : shared.imageSize * static_cast<uint64_t>(kFaceCount);
    // Never describe more than the record holds.
    if (size > shared.data.size())
        size = shared.data.size();
    if (size > UINT32_MAX)
        return;
    uint32_t uploadFlags = crunched ? (kTexture2DUploadAlways | kCubemapUploadCrunched) : kTexture2DUploadAlways;
    // Keeps the pixels alive during the upload. Each way out below gives this reference back once:
    // Release when unpacking fails, ReleaseSharedTextureData otherwise.
    shared.AddRef();

    GfxDevice& device = GetGfxDevice();
    const uint8_t* pixels = shared.GetData();
    TextureFormat uploadFormat = format;
    uint8_t* unpacked = nullptr;
    uint64_t faceSize = size / kFaceCount;
    if (crunched)
    {
        // Goes in as the crunched byte count and is read back below as the unpacked one, from
        // which the face size is worked out again.
        size_t unpackedSize = static_cast<size_t>(size);
        uploadFormat = GetUncrunchedTextureFormat(format);
        unpacked = DecompressCrunchTexture(pixels, unpackedSize, uploadFormat, shared.mipCount, shared.width, shared.height, kFaceCount,
                                           kMemTexture, 0);
        if (unpacked == nullptr)
        {
            ErrorStringObject("Decrunching failed.", GetInstanceID());
            shared.Release();
            return;
        }
        pixels = unpacked;
        size = unpackedSize;
        faceSize = size / kFaceCount;
        uploadFlags &= ~kTexture2DUploadAlways;
    }
    const int32_t colorSpace = GetSamplingColorSpace();
    UploadCubemap(device, m_TexID, pixels, size, faceSize, GetGPUWidth(), uploadFormat, colorSpace, m_MipCount, uploadFlags);
    // Still null for plain data, whose pixels belong to the shared record and must not be freed
    // here.
    if (unpacked != nullptr)
        VELTO_FREE(kMemTexture, unpacked);

    device.ReleaseSharedTextureData(&shared);
    InsertIntoTextureIdMap(m_TexID, this);
    // Clamped before ApplySettings, so that the settings applied to the new texture already hold
    // the clamped modes.
    ClampWrapModes();
    ApplySettings();
    isUploaded = true;
    device.SetTextureName(m_TexID, GetName());
    // Comes last because the upload read from this data; a readable cubemap keeps its copy.
    if (!m_IsReadable)
        DropTextureData();
}

void Cubemap::RebuildMipMap()
{
    // Having no mips is not an error: the call returns without a message, unlike the two refusals
    // below.
    if (!HasMipMap())
        return;
    if (IsAnyCompressedTextureFormat(GetDataFormat()))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (m_TexData == nullptr || m_TexData->imageCount != kFaceCount)
    {
        ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    Texture2D::RebuildMipMap();
}

template <class TransferFunction> void Cubemap::Transfer(TransferFunction& transfer)
{
    // The order of these steps is the stored layout: base fields, then the source textures, then
    // alignment. Reordering them would make existing binary data read back wrongly.
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(Cubemap)
