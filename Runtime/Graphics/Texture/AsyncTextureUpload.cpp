/*
 * Moves texture pixels from a file to the graphics device through an asynchronous read queue.
 * Start fills a record, checks the byte range and queues the read; OnReadDone picks the decoding
 * and runs or schedules it; Upload hands the result to the device and gives the record back. One
 * record carries the state of one upload through these steps, so they must run in that order, and
 * a returned record must not be touched again. Records come from a shared atomic stack while it
 * exists and from the allocator otherwise. InstallServices hooks the functions into the texture
 * and device service tables.
 */
#include "Runtime/Graphics/Texture/AsyncTextureUpload.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/File/File.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MipSkipping.h"
#include "Runtime/Graphics/Image/CrunchDecompression.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Texture/AsyncUploadManager.h"
#include "Runtime/Graphics/Texture/SharedTextureData.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureSettings.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// The decoded buffers live from a decode job to the upload a frame or more
// later: longer than temporary job memory may.
constexpr MemLabelId kDecodedLabel = kMemTexture;
// Start refuses larger reads, which keeps the bytes read within 32 bits.
constexpr uint64_t kMaxReadableSize = UINT32_MAX;

// Null before CreateRecordPool and after DestroyRecordPool; records are then allocated and freed
// one by one.
AtomicStack* g_RecordPool = nullptr;
// Counts the records that exist, those waiting in the pool included: only NewRecord and FreeRecord
// change it, not taking or returning.
std::atomic<int> g_AllocatedRecords{0};

// Takes an unsigned field out of the packed settings. With shift 14 and 4 bits, 0x8000 gives 2:
// shifted down it is 2, and the mask is 15. The width must stay below 32, or the shift that builds
// the mask is undefined.
uint32_t SettingsField(uint32_t packed, int shift, int bits)
{
    return (packed >> shift) & ((1u << bits) - 1u);
}

TextureDimension RecordDimension(const AsyncTextureUploadRecord& record)
{
    return static_cast<TextureDimension>(SettingsField(record.request.packedSettings, 14, 4));
}

// The lookup gives a format back unchanged when it is not a crunched one, so a difference marks
// crunched data.
bool IsCrunched(TextureFormat format)
{
    return GetUncrunchedTextureFormat(format) != format;
}

void LogReadFailure(const TextureUploadRequest& request)
{
    ErrorString(Format("async texture load: failed to load %s from %s\n", request.name.c_str(), request.path.c_str()).c_str());
}

// The memory comes from the engine's allocator and the object is built in place, so a record must
// be destroyed through FreeRecord and never with delete.
AsyncTextureUploadRecord* NewRecord()
{
    void* memory = AllocateMemory(sizeof(AsyncTextureUploadRecord), 16, kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
    g_AllocatedRecords.fetch_add(1, std::memory_order_relaxed);
    return new (memory) AsyncTextureUploadRecord();
}

// Undoes NewRecord step by step: destructor, memory, count. Decoded bytes and derived copies are
// not released here; ReturnRecord does that before it calls this.
void FreeRecord(AsyncTextureUploadRecord* record)
{
    record->~AsyncTextureUploadRecord();
    FreeMemory(record, kMemGfxDevice);
    g_AllocatedRecords.fetch_sub(1, std::memory_order_relaxed);
}

// Clearing the pointer makes a second call do nothing, which Upload relies on: it frees here, and
// then ReturnRecord calls this again. The data pointer may still name the freed bytes, so it must
// be set anew or not used.
void FreeDecoded(AsyncTextureUploadRecord& record)
{
    if (record.decoded == nullptr)
        return;
    VELTO_FREE(kDecodedLabel, record.decoded);
    record.decoded = nullptr;
}

void DecodeJob(void* userData)
{
    AsyncTextureUpload::RunDecodeJob(*static_cast<AsyncTextureUploadRecord*>(userData));
}

// The six faces' kept levels, one face after another, into the room the
// layout reserved behind the bytes read; the data then points there.
void SkipCubemapMips(AsyncTextureUploadRecord& record)
{
    uint64_t offset = 0;
    int width = record.width;
    int height = record.height;
    int skipped = 0;
    // Works on local copies of the size, so an early return below leaves the record describing its
    // data as it was.
    SkipMipLevelsForUpload(record.request.mipsToSkip, record.format, record.mipCount, offset, width, height, skipped, false);
    if (skipped <= 0 || record.readBuffer == nullptr)
        return;
    const uint64_t kept = CalculateMipChainDataSize(width, height, record.format, record.mipCount - skipped);
    const uint64_t oldFace = record.dataSize / 6;
    // The first test keeps oldFace - kept from wrapping around below zero; the second keeps all
    // six faces inside the room reserved by ComputeLayout.
    if (kept > oldFace || record.mainSize + 6 * kept > record.totalSize)
        return;
    uint8_t* target = record.readBuffer + record.mainSize;
    // Levels are stored largest first, so the kept ones are the tail of each face. A 4 by 4 face
    // at 4 bytes a pixel has 64 + 16 + 4 = 84 bytes; skipping one level keeps 20, copied from byte
    // 64 of each face.
    for (int face = 0; face < 6; ++face)
        std::memcpy(target + face * kept, record.data + face * oldFace + (oldFace - kept), kept);
    // Only after the copy, because the source may have been the decoded buffer itself.
    FreeDecoded(record);
    record.data = target;
    record.width = width;
    record.height = height;
    record.mipCount -= skipped;
    record.dataSize = 6 * kept;
    record.faceSize = kept;
}

void DecodeCrunch(AsyncTextureUploadRecord& record)
{
    const TextureDimension dimension = RecordDimension(record);
    // The skip is passed to the unpacking, so the dropped levels need neither time nor memory.
    const int skip = AsyncTextureUpload::ComputeCrunchSkip(record.request.mipsToSkip, record.width, record.height, record.mipCount, false);
    // Size and format are handed over as locals and stored only on success, so a failed unpacking
    // leaves the record unchanged.
    size_t size = static_cast<size_t>(record.dataSize);
    TextureFormat format = record.format;
    const int faces = dimension == kTexDim2D ? 1 : 6;
    uint8_t* decoded =
        DecompressCrunchTexture(record.data, size, format, record.mipCount, record.width, record.height, faces, kDecodedLabel, skip);
    if (decoded == nullptr)
    {
        ErrorString("DoDeCruncherJob failed.");
        return;
    }
    // The data may point into an earlier decoded buffer, so that one is freed only now that the
    // new bytes exist.
    FreeDecoded(record);
    record.decoded = decoded;
    record.data = decoded;
    record.dataSize = size;
    record.format = format;
    if (dimension == kTexDimCube)
        record.faceSize = size / 6;
    if (skip > 0)
    {
        // Each side is halved once per skipped level but never falls below 1: 8 by 2 with a skip
        // of 2 becomes 2 by 1.
        record.width = std::max(record.width >> skip, 1);
        record.height = std::max(record.height >> skip, 1);
        record.mipCount -= skip;
        // What the unpacking skipped is not skipped again by a cubemap's
        // repacking.
        record.request.mipsToSkip = std::max(record.request.mipsToSkip - skip, 0);
    }
}

// With this usage mode no stretched copy is made, so Upload2D puts the padded copy under the
// texture's own ID.
constexpr int32_t kPaddedUsageMode = 6;

// Clears both pointers so that the second call, from ReturnRecord after Upload, releases nothing
// twice.
void ReleaseDerived(AsyncTextureUploadRecord& record)
{
    if (record.derivedA != nullptr)
        record.derivedA->Release();
    if (record.derivedB != nullptr)
        record.derivedB->Release();
    record.derivedA = nullptr;
    record.derivedB = nullptr;
}

// Allocates one copy with room for all images and their levels; the caller fills it. Null means
// that there is no such copy, because the size or format is unusable or the bytes would pass 32
// bits, and the callers go on without it.
SharedTextureData* MakeDerivedCopy(const TextureUploadCopySize& size, const AsyncTextureUploadRecord& record, int imageCount)
{
    const TextureFormat format = static_cast<TextureFormat>(size.format);
    const bool hasMips = (record.request.uploadBits & kTextureUploadHasMips) != 0;
    if (size.deviceWidth <= 0 || size.deviceHeight <= 0 || !IsValidTextureFormat(format))
        return nullptr;
    const int mipCount = hasMips ? CalculateMipMapCount(size.deviceWidth, size.deviceHeight, 1) : 1;
    const uint64_t imageSize = hasMips ? CalculateMipChainDataSize(size.deviceWidth, size.deviceHeight, format, mipCount)
                                       : CalculateImageDataSize(size.deviceWidth, size.deviceHeight, format);
    // Dividing the limit avoids an overflow in the product. With 6 images, each may take at most
    // 715827882 bytes. The test for zero guards the division.
    if (imageCount != 0 && imageSize > UINT32_MAX / static_cast<uint64_t>(imageCount))
        return nullptr;
    return SharedTextureData::CreateWithLabel(kMemTexture, size.deviceWidth, size.deviceHeight, format, imageSize, imageCount, mipCount,
                                              SharedTextureData::kAllocateData | SharedTextureData::kFillData);
}

// The stretched and padded copies of the bytes read, made as the texture
// makes them for its own upload.
void DecodeDerivedImages(AsyncTextureUploadRecord& record)
{
    const int imageCount = std::max(record.request.imageCount, 1);
    if (record.width <= 0 || record.height <= 0 || record.data == nullptr)
        return;
    const uint64_t imageSize = record.request.dataSize;
    // All images must be present in full, or the copy into the source below would read past the
    // data.
    if (imageSize == 0 || record.dataSize < imageSize * static_cast<uint64_t>(imageCount))
        return;
    // The level copying works on a SharedTextureData, so the raw bytes are wrapped in one that
    // lives only for this function. It is allocated without being filled, as the next copy
    // overwrites it.
    SharedTextureData* source = SharedTextureData::CreateWithLabel(kMemTexture, record.width, record.height, record.format, imageSize,
                                                                   imageCount, std::max(record.mipCount, 1), SharedTextureData::kAllocateData);
    if (source == nullptr)
        return;
    std::memcpy(source->GetData(), record.data, static_cast<size_t>(imageSize * static_cast<uint64_t>(imageCount)));
    // Copies are made from block or pixel data: crunched bytes are unpacked
    // first, and the padded copy takes the unpacked format.
    TextureUploadCopySize paddedSize = record.request.paddedCopy;
    if (IsCrunched(source->format))
    {
        SharedTextureData* unpacked = SharedTextureData::UnpackCrunchedData(*source);
        // The crunched source is given up before the result is tested, so neither outcome leaks
        // it.
        source->Release();
        if (unpacked == nullptr)
            return;
        source = unpacked;
        paddedSize.format = source->format;
    }
    // Both copies may stay null after this. Upload2D then reports a failure instead of uploading
    // the raw bytes.
    const int32_t usage = static_cast<int32_t>(SettingsField(record.request.packedSettings, 18, 4));
    if (usage != kPaddedUsageMode)
        record.derivedA = MakeDerivedCopy(record.request.stretchedCopy, record, imageCount);
    record.derivedB = MakeDerivedCopy(paddedSize, record, imageCount);
    // Each copy has its own number of levels, so each is walked by its own count. The last
    // argument tells stretching (true) from padding (false).
    for (int image = 0; image < imageCount; ++image)
    {
        if (record.derivedA != nullptr)
            for (int level = 0; level < record.derivedA->mipCount; ++level)
                record.derivedA->CopyMipIntoUploadData(*source, image, level, true);
        if (record.derivedB != nullptr)
            for (int level = 0; level < record.derivedB->mipCount; ++level)
                record.derivedB->CopyMipIntoUploadData(*source, image, level, false);
    }
    source->Release();
}

// The device's texture and the sampler settings from the packed word.
void ApplySampler(const AsyncTextureUploadRecord& record, GfxDevice& device, TextureID texture, TextureDimension dimension, int width,
                  int height)
{
    // Fields used here: anisotropy from bit 8, filter from bit 22 and the three wrap modes from
    // bits 25, 27 and 29. Reset runs first, so the settings not named here keep their defaults.
    const uint32_t packed = record.request.packedSettings;
    GLTextureSettings settings;
    settings.Reset();
    settings.m_FilterMode = static_cast<int32_t>(SettingsField(packed, 22, 3));
    settings.m_Aniso = static_cast<int32_t>(SettingsField(packed, 8, 6));
    settings.m_MipBias = record.request.mipBias;
    settings.m_WrapU = static_cast<int32_t>(SettingsField(packed, 25, 2));
    settings.m_WrapV = static_cast<int32_t>(SettingsField(packed, 27, 2));
    settings.m_WrapW = static_cast<int32_t>(SettingsField(packed, 29, 2));
    // A power of two shares no bit with the number below it: 256 & 255 is 0, while 300 & 299 is
    // 296. Zero would pass that test too, so the sizes are checked to be positive first.
    const bool isPowerOfTwo = width > 0 && height > 0 && (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
    settings.Apply(device, texture, dimension, record.mipCount > 1, record.colorSpace, 2, !isPowerOfTwo);
}

void UploadDerived(const AsyncTextureUploadRecord& record, GfxDevice& device, TextureID texture, const SharedTextureData& image,
                   bool padded)
{
    // Whatever the device still holds under this ID goes first, since the copy may differ from it
    // in size and format.
    device.DeleteTexture(texture);
    Texture2DUploadDesc desc;
    desc.texture = texture;
    desc.dimension = kTexDim2D;
    desc.data = image.GetData();
    desc.dataSize = image.imageSize;
    desc.width = image.width;
    desc.height = image.height;
    desc.mipCount = std::max(image.mipCount, 1);
    desc.format = image.format;
    desc.uploadFlags = kTexture2DUploadAlways;
    desc.usageMode = static_cast<int32_t>(SettingsField(record.request.packedSettings, 18, 4));
    desc.colorSpace = record.colorSpace;
    desc.globalMipSkip = record.globalMipSkip;
    desc.device = &device;
    desc.padded = padded;
    UploadTexture2DData(desc);
    // The copy's own size counts here, not the record's: a 300 by 200 image stretched to 256 by
    // 256 is sampled as a power of two.
    ApplySampler(record, device, texture, kTexDim2D, image.width, image.height);
}

// Puts the texture under its own ID and, when asked, a second one under the unscaled ID. False is
// returned only when derived copies were wanted and neither exists.
bool Upload2D(const AsyncTextureUploadRecord& record, GfxDevice& device)
{
    const TextureUploadRequest& request = record.request;
    if (record.decodeKind == kAsyncTextureDecodeDerivedImages)
    {
        // Without copies (the bytes could not be read as the texture's
        // levels) nothing is uploaded.
        if (record.derivedA == nullptr && record.derivedB == nullptr)
            return false;
        // Padding shows as a copy larger than the image in either direction, for example 300 by
        // 200 inside 512 by 256.
        const bool padded =
            record.derivedB != nullptr && (record.width < record.derivedB->width || record.height < record.derivedB->height);
        if (record.derivedA != nullptr)
            UploadDerived(record, device, request.textureID, *record.derivedA, false);
        if (record.derivedB != nullptr)
        {
            // The padded copy stands in for a missing stretched one. When both exist, it goes to
            // the unscaled ID, and only if the request asked for that.
            if (record.derivedA == nullptr)
                UploadDerived(record, device, request.textureID, *record.derivedB, padded);
            else if ((request.uploadBits & kTextureUploadUnscaledCopy) != 0 && request.unscaledTextureID.IsValid())
                UploadDerived(record, device, request.unscaledTextureID, *record.derivedB, padded);
        }
        return true;
    }
    device.DeleteTexture(request.textureID);
    Texture2DUploadDesc desc;
    desc.texture = request.textureID;
    desc.dimension = kTexDim2D;
    desc.data = record.data;
    desc.dataSize = record.dataSize;
    desc.width = record.width;
    desc.height = record.height;
    desc.mipCount = std::max(record.mipCount, 1);
    desc.format = record.format;
    desc.uploadFlags = kTexture2DUploadAlways;
    desc.usageMode = static_cast<int32_t>(SettingsField(request.packedSettings, 18, 4));
    desc.colorSpace = record.colorSpace;
    desc.globalMipSkip = record.globalMipSkip;
    desc.device = &device;
    desc.forcedFallbackFormat = request.forcedFallbackFormat;
    desc.downscaleFallback = (request.flags & kTextureUploadDownscaleFallbackFlag) != 0;
    UploadTexture2DData(desc);
    ApplySampler(record, device, request.textureID, kTexDim2D, record.width, record.height);
    if ((request.uploadBits & kTextureUploadUnscaledCopy) != 0 && request.unscaledTextureID.IsValid())
    {
        device.DeleteTexture(request.unscaledTextureID);
        // Only the target changes; the rest of the description is used again, so both textures get
        // the same pixels.
        desc.texture = request.unscaledTextureID;
        UploadTexture2DData(desc);
        ApplySampler(record, device, request.unscaledTextureID, kTexDim2D, record.width, record.height);
    }
    return true;
}

// A device without support for the dimension gives true: the upload is skipped without an error.
// False is left for dimensions that have no case here.
bool UploadOtherDimension(const AsyncTextureUploadRecord& record, GfxDevice& device, TextureDimension dimension)
{
    const TextureUploadRequest& request = record.request;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsFormat format = GetGraphicsFormat(record.format, record.colorSpace == 1);
    // The calls that take a 32-bit size get a clamped value instead of one that wrapped around.
    const uint32_t dataSize = static_cast<uint32_t>(std::min<uint64_t>(record.dataSize, UINT32_MAX));
    // Serves as the depth of a 3D texture and as the number of layers of an array.
    const int layers = std::max(request.imageCount, 1);
    switch (dimension)
    {
        case kTexDim3D:
            if (!caps.has3DTextures)
                return true;
            device.UploadTexture3D(request.textureID, record.data, dataSize, record.width, record.height, layers, format, record.mipCount, 0);
            break;
        case kTexDimCube:
        {
            // Decoding stores the face size when it repacks or unpacks the faces; otherwise the
            // data is six equal parts.
            const uint64_t face = record.faceSize != 0 ? record.faceSize : record.dataSize / 6;
            UploadCubemap(device, request.textureID, record.data, dataSize, face, record.width, record.format, record.colorSpace,
                          record.mipCount, 0);
            break;
        }
        case kTexDim2DArray:
            if ((caps.shaderCaps & kShaderCaps2DArrays) == 0)
                return true;
            device.UploadTexture2DArray(request.textureID, record.data, record.dataSize / static_cast<uint64_t>(layers), record.width,
                                        record.height, layers, format, record.mipCount, 0);
            break;
        case kTexDimCubeArray:
            if ((caps.shaderCaps & kShaderCapsCubeArrays) == 0)
                return true;
            // Each cube has six faces, so 2 cubes divide the data by 12.
            device.UploadTextureCubeArray(request.textureID, record.data, record.dataSize / static_cast<uint64_t>(layers * 6), record.width,
                                          layers, format, record.mipCount, 0);
            break;
        default:
            return false;
    }
    ApplySampler(record, device, request.textureID, dimension, record.width, record.height);
    return true;
}
} // namespace

namespace AsyncTextureUpload
{
int ComputeCrunchSkip(int requestedSkip, int width, int height, int mipCount, bool keepOneMore)
{
    return GetMipSkipCount(requestedSkip, mipCount, width, height, keepOneMore);
}

// Splits the buffer into the bytes read from the file and the room behind them. The record's size,
// format and level count must be set before. A single 10 by 10 image at 1 byte a pixel reads 100
// bytes, gets one pixel more and is rounded up from 101 to 104.
void ComputeLayout(AsyncTextureUploadRecord& record)
{
    const TextureUploadRequest& request = record.request;
    const uint64_t images = static_cast<uint64_t>(std::max(request.imageCount, 1));
    record.mainSize = request.dataSize * images;
    uint64_t total = record.mainSize;
    if (!IsAnyCompressedTextureFormat(record.format))
        total += static_cast<uint64_t>(GetTextureFormatBytesPerPixel(record.format));
    if (RecordDimension(record) == kTexDimCube && request.mipsToSkip > 0)
    {
        uint64_t offset = 0;
        int width = record.width;
        int height = record.height;
        int skipped = 0;
        SkipMipLevelsForUpload(request.mipsToSkip, record.format, record.mipCount, offset, width, height, skipped, false);
        // Room for the six repacked faces that SkipCubemapMips writes behind the bytes read. The
        // sizes used are those after the skipping.
        total += 6 * CalculateFullMipChainDataSize(width, height, record.format);
    }
    record.totalSize = (total + 3) & ~uint64_t{3};
}

// Returns an empty handle when nothing was queued: no manager, no path, or a range outside the
// file. The record taken here is given back on failure; after queueing it belongs to the
// callbacks.
TextureUploadHandle Start(const StreamingInfo& streamData, const TextureUploadRequest& request)
{
    (void)streamData;
    AsyncUploadManager* manager = GetAsyncUploadManager();
    if (manager == nullptr || request.path.empty())
        return TextureUploadHandle();

    AsyncTextureUploadRecord* record = TakeRecord();
    // The record keeps its own copy of the request, because the callbacks need it after this call
    // has returned.
    record->request = request;
    record->width = request.width;
    record->height = request.height;
    record->mipCount = request.mipCount;
    record->format = static_cast<TextureFormat>(request.format);
    // Taken now, so a later change of the global setting does not reach an upload already queued.
    record->globalMipSkip = Texture::GetGlobalMipSkip();
    record->colorSpace = static_cast<int32_t>(request.flags & 3u);
    ComputeLayout(*record);

    // The range must lie inside its file before the ring buffer is asked
    // for that much room.
    File file;
    const bool opened = file.Open(request.path.c_str(), kFileModeRead);
    const uint64_t fileSize = opened ? file.GetSize() : 0;
    if (opened)
        file.Close();
    // The offset is compared first, so the subtraction cannot wrap. In a file of 1000 bytes,
    // offset 900 leaves 100, and a read of 200 is refused.
    if (!opened || record->mainSize > kMaxReadableSize || request.offset > fileSize || record->mainSize > fileSize - request.offset)
    {
        LogReadFailure(request);
        ReturnRecord(record);
        return TextureUploadHandle();
    }

    AsyncUploadCallbacks callbacks;
    callbacks.readDone = &OnReadDone;
    callbacks.upload = &Upload;
    callbacks.cancel = &Cancel;
    // The record reaches the callbacks through this pointer. OnReadDone after a failed read,
    // Upload and Cancel each give it back.
    callbacks.userData = record;
    const AsyncUploadHandle handle =
        manager->QueueUploadAsset(request.path.c_str(), request.offset, record->mainSize, record->totalSize - record->mainSize, callbacks);
    return TextureUploadHandle{handle.command, handle.version};
}

bool IsDone(const TextureUploadHandle& handle)
{
    return AsyncUploadManager::IsUploadDone(AsyncUploadHandle{handle.command, handle.version});
}

// Points the record at the bytes read and decides how they are decoded. The returned fence stands
// for the scheduled job; an empty one means that there is nothing to wait for.
JobFence OnReadDone(bool success, uint8_t* data, uint64_t size, uint64_t extraSize, void* userData)
{
    AsyncTextureUploadRecord& record = *static_cast<AsyncTextureUploadRecord*>(userData);
    record.data = data;
    record.readBuffer = data;
    record.dataSize = size;
    (void)extraSize;
    // Told for a failed read as well, since the reading is over either way.
    if (record.request.texture != nullptr)
        record.request.texture->MarkAsyncReadDone();
    if (!success)
    {
        LogReadFailure(record.request);
        // The texture stops waiting: it gets no device pixels from this read.
        if (record.request.texture != nullptr)
            record.request.texture->OnAsyncUploadFinished();
        // From here on the record may already serve another request, so nothing may use it after
        // this call.
        ReturnRecord(&record);
        return JobFence();
    }
    if (record.decodeKind == kAsyncTextureDecodeNone)
    {
        // Scaled 2D requests are tested before crunched ones because DecodeDerivedImages unpacks
        // crunched bytes itself.
        if ((record.request.uploadBits & kTextureUploadScaled) != 0 && RecordDimension(record) == kTexDim2D)
            record.decodeKind = kAsyncTextureDecodeDerivedImages;
        else if (RecordDimension(record) == kTexDimCube && record.request.mipsToSkip > 0)
            record.decodeKind = kAsyncTextureDecodeCubemapSkip;
        else if (IsCrunched(record.format))
            record.decodeKind = kAsyncTextureDecodeCrunch;
    }
    if (record.decodeKind == kAsyncTextureDecodeNone)
        return JobFence();
    // Without worker threads the decoding runs right here, and the data is ready when this
    // returns.
    if (GetJobWorkerThreadCount() == 0)
    {
        RunDecodeJob(record);
        return JobFence();
    }
    JobFence fence;
    // The job writes the record, so Upload must not read it before this fence has completed.
    ScheduleJob(fence, &DecodeJob, &record);
    return fence;
}

void RunDecodeJob(AsyncTextureUploadRecord& record)
{
    switch (record.decodeKind)
    {
        case kAsyncTextureDecodeCrunch:
            DecodeCrunch(record);
            // DecodeCrunch lowers mipsToSkip by what it skipped, so only the rest is repacked: of
            // 3 requested with 2 done, 1 remains.
            if (RecordDimension(record) == kTexDimCube && record.request.mipsToSkip > 0)
                SkipCubemapMips(record);
            break;
        case kAsyncTextureDecodeCubemapSkip:
            SkipCubemapMips(record);
            break;
        case kAsyncTextureDecodeDerivedImages:
            DecodeDerivedImages(record);
            break;
        default:
            break;
    }
}

// The bytes come from the record and not from the arguments, because decoding may have moved them
// to another buffer. A failed upload is logged but still tells the texture and returns the record.
void Upload(GfxDevice& device, uint8_t* data, uint64_t size, void* userData)
{
    (void)data;
    (void)size;
    AsyncTextureUploadRecord& record = *static_cast<AsyncTextureUploadRecord*>(userData);
    const TextureDimension dimension = RecordDimension(record);
    const bool uploaded = dimension == kTexDim2D ? Upload2D(record, device) : UploadOtherDimension(record, device, dimension);
    // The device calls are finished with these bytes, so they are freed before the texture is
    // told.
    FreeDecoded(record);
    ReleaseDerived(record);
    if (!uploaded)
        ErrorString("AsyncResourceUpload failed.");
    if (!record.request.name.empty())
        device.SetTextureName(record.request.textureID, record.request.name.c_str());
    if (record.request.texture != nullptr)
        record.request.texture->OnAsyncUploadFinished();
    // Must come last: it resets the request whose name and texture are used above.
    ReturnRecord(&record);
}

void Cancel(void* userData)
{
    AsyncTextureUploadRecord* record = static_cast<AsyncTextureUploadRecord*>(userData);
    // Before the record goes back, as returning it clears the request that holds this pointer.
    if (record->request.texture != nullptr)
        record->request.texture->OnAsyncUploadFinished();
    ReturnRecord(record);
}

// An empty pool is no failure: a new record is made, and it joins the pool when it is returned.
AsyncTextureUploadRecord* TakeRecord()
{
    if (g_RecordPool != nullptr)
    {
        if (AtomicNode* node = g_RecordPool->Pop())
            return static_cast<AsyncTextureUploadRecord*>(node);
    }
    return NewRecord();
}

void ReturnRecord(AsyncTextureUploadRecord* record)
{
    FreeDecoded(*record);
    ReleaseDerived(*record);
    if (g_RecordPool == nullptr)
    {
        FreeRecord(record);
        return;
    }
    // Start writes neither the face size nor the decode kind, so both must be cleared here. A
    // stale kind would bypass the choice in OnReadDone, and a stale face size would be used for
    // the next cubemap.
    record->request = TextureUploadRequest();
    record->data = nullptr;
    record->readBuffer = nullptr;
    record->dataSize = 0;
    record->faceSize = 0;
    record->decodeKind = kAsyncTextureDecodeNone;
    // Pushed after all resets, since another thread may take the record at once.
    g_RecordPool->Push(record);
}

int GetAllocatedRecordCount()
{
    return g_AllocatedRecords.load(std::memory_order_relaxed);
}

// A second call keeps the existing pool. The 32 records are made ahead so that the first uploads
// need no allocation for them.
void CreateRecordPool()
{
    if (g_RecordPool != nullptr)
        return;
    void* memory = AllocateMemory(sizeof(AtomicStack), 16, kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
    g_RecordPool = new (memory) AtomicStack();
    for (int i = 0; i < 32; ++i)
        g_RecordPool->Push(NewRecord());
}

// Frees the records waiting in the pool. Those still in use are not in the list; ReturnRecord
// frees them directly once it finds the pool gone.
void DestroyRecordPool()
{
    if (g_RecordPool == nullptr)
        return;
    for (AtomicNode* node = g_RecordPool->PopAll(); node != nullptr;)
    {
        // Read before the node is freed, since the link lies inside it.
        AtomicNode* next = node->Next();
        FreeRecord(static_cast<AsyncTextureUploadRecord*>(node));
        node = next;
    }
    g_RecordPool->~AtomicStack();
    FreeMemory(g_RecordPool, kMemGfxDevice);
    g_RecordPool = nullptr;
}

namespace
{
void ProcessUploadsOnDevice(GfxDevice& device, int timeSliceMS, const AsyncUploadSettings& settings)
{
    if (AsyncUploadManager* manager = GetAsyncUploadManager())
        manager->ProcessUploads(device, timeSliceMS, settings);
}

void WaitForUploadOnDevice(GfxDevice& device, AsyncUploadRequest* request, void* context, const AsyncUploadSettings& settings)
{
    // The context is no address: it carries the handle's version as a number, and the pair is put
    // together again here.
    if (AsyncUploadManager* manager = GetAsyncUploadManager())
        manager->WaitForUpload(device, AsyncUploadHandle{request, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context))}, settings);
}
} // namespace

// From here on texture uploads and the device's upload calls reach these functions. The device's
// two hooks do nothing while there is no manager.
void InstallServices()
{
    TextureServices& textures = GetTextureServices();
    textures.queueUpload = &Start;
    textures.isUploadDone = &IsDone;
    GfxDeviceServices& device = GetGfxDeviceServices();
    device.configureAsyncUpload = &ProcessUploadsOnDevice;
    device.asyncResourceUpload = &WaitForUploadOnDevice;
}

// Each entry is cleared only while it still holds the function installed here, so a service that
// someone else has put in its place stays.
void RemoveServices()
{
    TextureServices& textures = GetTextureServices();
    if (textures.queueUpload == &Start)
        textures.queueUpload = nullptr;
    if (textures.isUploadDone == &IsDone)
        textures.isUploadDone = nullptr;
    GfxDeviceServices& device = GetGfxDeviceServices();
    if (device.configureAsyncUpload == &ProcessUploadsOnDevice)
        device.configureAsyncUpload = nullptr;
    if (device.asyncResourceUpload == &WaitForUploadOnDevice)
        device.asyncResourceUpload = nullptr;
}
} // namespace AsyncTextureUpload
