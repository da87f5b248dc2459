/*
 * Turns block-compressed images into plain pixels on the CPU. DecodeCompressedImage checks the
 * sizes and picks a path by source format: PVRTC goes to its own decoder, ETC and EAC walk their
 * blocks through function pointers, and ASTC goes through astcenc into a temporary image. The ASTC
 * contexts are shared by the whole process, created once on first use and locked per block size.
 * An init callback publishes the decoder through the graphics format image services, and the
 * cleanup callback takes it out again.
 */
#include "Runtime/Graphics/Image/TextureDecompression.h"

#include <astcenc.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "Runtime/Graphics/Image/TextureBlockDecoders.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormatConversion.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/InitCleanup.h"

namespace
{
// Paired with DecodeNothing as the second pass for formats that store one 8-byte half per block,
// so TraverseBlocks can run both passes without a branch. The source is not read.
uint64_t ReadZeroHalf(const uint8_t*, size_t)
{
    return 0;
}

void DecodeNothing(uint64_t, uint8_t*, size_t, int, int, int, int, int)
{
}

uint64_t ReadFirstHalf8(const uint8_t* src, size_t block)
{
    return ReadTextureBlockHalf(src + block * 8);
}

uint64_t ReadFirstHalf16(const uint8_t* src, size_t block)
{
    return ReadTextureBlockHalf(src + block * 16);
}

// A 16-byte block keeps its second half 8 bytes in: for block 3 the halves start at bytes 48 and
// 56.
uint64_t ReadSecondHalf16(const uint8_t* src, size_t block)
{
    return ReadTextureBlockHalf(src + block * 16 + 8);
}

using ReadHalfFunction = uint64_t (*)(const uint8_t* src, size_t block);

// The block traversal of the ETC and EAC decoders: ceil(w / 4) x ceil(h / 4)
// blocks row by row; a block writes 4 x 4 pixels when both source sizes are
// multiples of 4, else what fits the destination at its place.
template <int PixelSize>
void TraverseBlocks(ReadHalfFunction readFirst, TextureBlockDecodeFunction decodeFirst, ReadHalfFunction readSecond,
                    TextureBlockDecodeFunction decodeSecond, uint8_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth,
                    int dstHeight)
{
    // Rounds up so a partial block at the edge counts: a width of 5 gives (5 + 3) / 4 = 2 blocks.
    const int blocksPerRow = (srcWidth + 3) / 4;
    const int blockRows = (srcHeight + 3) / 4;
    const size_t pitch = static_cast<size_t>(dstWidth) * PixelSize;
    // Skipping the clipping relies on the destination being at least as large as the source, which
    // DecodeCompressedImage checks. Both sizes must be multiples of 4: an 8 x 6 image is clipped,
    // and its second block row writes min(4, 6 - 4) = 2 rows.
    const bool whole = srcWidth % 4 == 0 && srcHeight % 4 == 0;
    for (int i = 0; i < blockRows; ++i)
    {
        const int rows = whole ? 4 : std::min(4, dstHeight - 4 * i);
        for (int j = 0; j < blocksPerRow; ++j)
        {
            // The limit is the destination width, not the source width: a source 6 wide in a
            // destination 8 wide still gets 4 columns from its second block.
            const int columns = whole ? 4 : std::min(4, dstWidth - 4 * j);
            if (rows <= 0 || columns <= 0)
                continue;
            // The index counts source blocks, whatever the destination width, and is computed in
            // size_t so that large images do not overflow int.
            const size_t block = static_cast<size_t>(i) * static_cast<size_t>(blocksPerRow) + static_cast<size_t>(j);
            uint8_t* at = dst + static_cast<size_t>(4 * i) * pitch + static_cast<size_t>(4 * j) * PixelSize;
            // The order matters. For ETC2 RGBA into RGBA4444 the alpha pass writes the whole word
            // with zero colour bits, and the colour pass then keeps the low nibble; swapped, the
            // alpha pass would erase the colour. The R pass into RGBA likewise clears G before the
            // second pass sets it.
            decodeFirst(readFirst(src, block), at, pitch, 4, 4, columns, rows, PixelSize);
            decodeSecond(readSecond(src, block), at, pitch, 4, 4, columns, rows, PixelSize);
        }
    }
}

// EAC R11 into one byte per pixel: the same traversal and clipping.
void DecodeEACRToR8(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth, int dstHeight)
{
    const int blocksPerRow = (srcWidth + 3) / 4;
    const int blockRows = (srcHeight + 3) / 4;
    const bool whole = srcWidth % 4 == 0 && srcHeight % 4 == 0;
    for (int i = 0; i < blockRows; ++i)
    {
        const int rows = whole ? 4 : std::min(4, dstHeight - 4 * i);
        for (int j = 0; j < blocksPerRow; ++j)
        {
            const int columns = whole ? 4 : std::min(4, dstWidth - 4 * j);
            if (rows <= 0 || columns <= 0)
                continue;
            const size_t block = static_cast<size_t>(i) * static_cast<size_t>(blocksPerRow) + static_cast<size_t>(j);
            // With one byte per pixel the row pitch equals dstWidth, so no pixel size appears in
            // the address.
            uint8_t* at = dst + static_cast<size_t>(4 * i) * static_cast<size_t>(dstWidth) + static_cast<size_t>(4 * j);
            DecodeEACChannelToByte(ReadFirstHalf8(src, block), at, static_cast<size_t>(dstWidth), 4, 4, columns, rows, 1);
        }
    }
}

bool IsPowerOfTwo(int value)
{
    // A power of two shares no bit with the number below it: 8 & 7 is 0, while 6 & 5 is 4. The
    // first test rejects 0, which would otherwise pass.
    return value > 0 && (value & (value - 1)) == 0;
}

// The ASTC codec ----------------------------------------------------------

const int kASTCBlockSizes[6] = {4, 5, 6, 8, 10, 12};

// Slot i of contexts and of decodeMutex belongs to kASTCBlockSizes[i]. The context pointers are
// written under prepareMutex before prepared becomes true and are only read after that, until the
// destructor frees them.
struct ASTCDecoders
{
    std::atomic<bool> prepared{false};
    std::mutex prepareMutex;
    // One decompress-only LDR context per block size; a context decodes one
    // image at a time, so each has its own lock.
    astcenc_context* contexts[6] = {};
    std::mutex decodeMutex[6];
    ~ASTCDecoders()
    {
        for (astcenc_context*& context : contexts)
        {
            // A slot stays null when its context could not be created, or when no ASTC image was
            // ever prepared for.
            if (context != nullptr)
                astcenc_context_free(context);
            context = nullptr;
        }
    }
};

ASTCDecoders& GetASTCDecoders()
{
    // The language makes the first construction of a local static thread-safe, so concurrent first
    // callers get the same object. It is destroyed at normal program exit.
    static ASTCDecoders decoders;
    return decoders;
}

// Formats 48 to 53 and 54 to 59 are two runs over the same six block sizes, so 50 and 56 both give
// index 2, the 6 x 6 blocks. Any other format gives -1.
int ASTCBlockSizeIndex(TextureFormat format)
{
    const int value = static_cast<int>(format);
    if (value >= 48 && value <= 53)
        return value - 48;
    if (value >= 54 && value <= 59)
        return value - 54;
    return -1;
}

// Decodes into a tightly packed RGBA temporary of the source size and then copies rows, because
// the codec's image has no row pitch and the destination may be wider. On failure the destination
// is left untouched.
bool DecodeASTC(int sizeIndex, int srcWidth, int srcHeight, const uint8_t* src, int dstWidth, int dstHeight, uint8_t* dst)
{
    // Must come before the context is read; once preparation is done it costs one atomic load.
    PrepareASTCDecoder();
    ASTCDecoders& decoders = GetASTCDecoders();
    astcenc_context* context = decoders.contexts[sizeIndex];
    if (context == nullptr)
    {
        ASTCInternalErrorHook(__FILE__, __LINE__);
        return false;
    }
    const int blockSize = kASTCBlockSizes[sizeIndex];
    // Partial blocks count as whole ones, and each ASTC block takes 16 bytes whatever its size: 10
    // x 10 pixels in 4 x 4 blocks need 3 x 3 = 9 blocks, or 144 bytes. The source must hold that
    // many.
    const size_t blocks = static_cast<size_t>((srcWidth + blockSize - 1) / blockSize) * static_cast<size_t>((srcHeight + blockSize - 1) / blockSize);
    // The codec's image, opaque black before the blocks are written.
    std::vector<uint8_t> pixels(static_cast<size_t>(srcWidth) * static_cast<size_t>(srcHeight) * 4);
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    // The codec expects an array with one pointer per depth slice; a 2D image has a single slice.
    void* slices[1] = {pixels.data()};
    astcenc_image image;
    image.dim_x = static_cast<unsigned int>(srcWidth);
    image.dim_y = static_cast<unsigned int>(srcHeight);
    image.dim_z = 1;
    image.data_type = ASTCENC_TYPE_U8;
    image.data = slices;
    const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    astcenc_error error;
    {
        // Held over both the decode and the reset, so another thread cannot enter the context
        // between them. The reset also runs after a failed decode, leaving the context ready for
        // the next image. Different block sizes can decode in parallel.
        std::lock_guard<std::mutex> lock(decoders.decodeMutex[sizeIndex]);
        error = astcenc_decompress_image(context, src, blocks * 16, &image, &identity, 0);
        astcenc_decompress_reset(context);
    }
    if (error != ASTCENC_SUCCESS)
    {
        ASTCInternalErrorHook(__FILE__, __LINE__);
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(srcWidth) * 4;
    const int rows = std::min(srcHeight, dstHeight);
    // Copies srcWidth pixels per row at the destination's own pitch. Pixels to the right of the
    // source width and rows below its height keep their old contents.
    for (int y = 0; y < rows; ++y)
        std::memcpy(dst + static_cast<size_t>(y) * static_cast<size_t>(dstWidth) * 4, pixels.data() + static_cast<size_t>(y) * rowBytes,
                    rowBytes);
    return true;
}

// Adapts DecodeCompressedImage to the service's untyped signature. The source and destination
// share one size, so no padding is involved.
bool DecompressImagesThroughDecoders(TextureFormat sourceFormat, TextureFormat destinationFormat, int width, int height, const void* source,
                                     void* destination)
{
    return DecodeCompressedImage(sourceFormat, destinationFormat, width, height, static_cast<const uint8_t*>(source), width, height,
                                 static_cast<uint8_t*>(destination));
}

void InstallTextureDecompressionServicesCallback(void*)
{
    InstallTextureDecompressionServices();
}

void UninstallTextureDecompressionServices(void*)
{
    // Clears the pointer that InstallTextureDecompressionServices set, so callers must expect it
    // to be null after cleanup.
    GetGraphicsFormatImageServices().decompressImages = nullptr;
}
} // namespace

bool IsSoftwareDecompressionFormat(TextureFormat format)
{
    const int value = static_cast<int>(format);
    return (value >= 10 && value <= 12) || (value >= 24 && value <= 34) || (value >= 41 && value <= 59) || value == 64 || value == 65;
}

// The ranges do not overlap, so the order of the tests does not affect the result. A format
// outside them is still reported, by its number.
void PrintDecompressionWarning(TextureFormat format)
{
    const int value = static_cast<int>(format);
    const char* family = nullptr;
    if (value >= 10 && value <= 12)
        family = "DXT";
    else if (value >= 30 && value <= 33)
        family = "PVRTC";
    else if (value == 34 || value == 64)
        family = "ETC";
    else if (value >= 41 && value <= 44)
        family = "EAC";
    else if ((value >= 45 && value <= 47) || value == 65)
        family = "ETC2";
    else if (value >= 48 && value <= 59)
        family = "ASTC";
    else if (value == 24 || value == 25)
        family = "BC6H/BC7";
    else if (value == 26 || value == 27)
        family = "BC4/BC5";
    else if (value == 28 || value == 29)
        family = "Crunch";
    if (family != nullptr)
        PrintConsole("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        PrintConsole("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", value);
}

bool DecodeCompressedImage(TextureFormat srcFormat, TextureFormat dstFormat, int srcWidth, int srcHeight, const uint8_t* src, int dstWidth,
                           int dstHeight, uint8_t* dst)
{
    // The block clipping and the row copies below depend on these checks. The buffer lengths are
    // not known here, so the caller must supply enough source blocks and destination rows.
    if (src == nullptr || dst == nullptr || srcWidth < 1 || srcHeight < 1 || dstWidth < srcWidth || dstHeight < srcHeight)
        return false;
    // The decoders that write RGBA whatever the destination says need room
    // for 4 bytes a pixel.
    const bool fourBytes = GetTextureFormatBytesPerPixel(dstFormat) >= 4;
    switch (static_cast<int>(srcFormat))
    {
        case 30:
        case 31:
        case 32:
        case 33:
            // Both sizes must be powers of two because PVRTC blocks are stored in Morton order,
            // whose index is built by interleaving coordinate bits.
            if (!fourBytes || !IsPowerOfTwo(srcWidth) || !IsPowerOfTwo(srcHeight))
                return false;
            // The case labels limit the format to 30 to 33, so this comparison only separates the
            // 2-bit formats from the 4-bit ones.
            DecodePVRTC(src, srcWidth, srcHeight, srcFormat <= kTexFormatPVRTC_RGBA2, dst, dstWidth);
            return true;
        // ETC1 and ETC2 RGB share one path, since the ETC2 block decoder also reads ETC1 blocks.
        case 34:
        case 45:
            if (dstFormat == kTexFormatRGB565)
                TraverseBlocks<2>(&ReadFirstHalf8, &DecodeETC2RGBToRGB565, &ReadZeroHalf, &DecodeNothing, dst, src, srcWidth, srcHeight, dstWidth,
                                  dstHeight);
            else if (dstFormat == kTexFormatRGBA32)
                TraverseBlocks<4>(&ReadFirstHalf8, &DecodeETC2RGBToRGBA, &ReadZeroHalf, &DecodeNothing, dst, src, srcWidth, srcHeight, dstWidth,
                                  dstHeight);
            return true;
        // Punch-through alpha is part of the single 8-byte colour half, so no second pass is
        // needed.
        case 46:
            if (dstFormat == kTexFormatRGBA4444)
                TraverseBlocks<2>(&ReadFirstHalf8, &DecodeETC2PunchThroughToRGBA4444, &ReadZeroHalf, &DecodeNothing, dst, src, srcWidth, srcHeight,
                                  dstWidth, dstHeight);
            else if (dstFormat == kTexFormatRGBA32)
                TraverseBlocks<4>(&ReadFirstHalf8, &DecodeETC2PunchThroughToRGBA, &ReadZeroHalf, &DecodeNothing, dst, src, srcWidth, srcHeight,
                                  dstWidth, dstHeight);
            return true;
        case 47:
            if (dstFormat == kTexFormatRGBA4444)
                TraverseBlocks<2>(&ReadFirstHalf16, &DecodeEACAlphaToRGBA4444, &ReadSecondHalf16, &DecodeETC2ColorIntoRGBA4444, dst, src, srcWidth,
                                  srcHeight, dstWidth, dstHeight);
            else if (dstFormat == kTexFormatRGBA32)
                TraverseBlocks<4>(&ReadFirstHalf16, &DecodeEACAlphaToRGBA, &ReadSecondHalf16, &DecodeETC2ColorIntoRGBA, dst, src, srcWidth, srcHeight,
                                  dstWidth, dstHeight);
            return true;
        case 41:
            // R8 has its own path; other destinations get full RGBA pixels and so must have at
            // least 4 bytes per pixel.
            if (dstFormat == kTexFormatR8)
            {
                DecodeEACRToR8(src, srcWidth, srcHeight, dst, dstWidth, dstHeight);
                return true;
            }
            if (!fourBytes)
                return false;
            TraverseBlocks<4>(&ReadFirstHalf8, &DecodeEACRToRGBA, &ReadZeroHalf, &DecodeNothing, dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
            return true;
        case 43:
            if (dstFormat == kTexFormatRG16)
            {
                // Each pass writes one byte of the pair, R at byte 0 and G at byte 1, and leaves
                // the other alone.
                TraverseBlocks<2>(&ReadFirstHalf16, &DecodeEACChannelToByte, &ReadSecondHalf16, &DecodeEACGIntoTwoBytes, dst, src, srcWidth, srcHeight,
                                  dstWidth, dstHeight);
                return true;
            }
            if (!fourBytes)
                return false;
            TraverseBlocks<4>(&ReadFirstHalf16, &DecodeEACRToRGBA, &ReadSecondHalf16, &DecodeEACGIntoRGBA, dst, src, srcWidth, srcHeight, dstWidth,
                              dstHeight);
            return true;
        default:
            break;
    }
    const int astc = ASTCBlockSizeIndex(srcFormat);
    // The size test comes first, so a destination with under 4 bytes per pixel fails before any
    // codec work.
    if (astc >= 0)
        return fourBytes && DecodeASTC(astc, srcWidth, srcHeight, src, dstWidth, dstHeight, dst);
    // Reached by formats with neither a case above nor an ASTC index, such as 10 or 42; nothing
    // has been written.
    return false;
}

// The unnamed int is ignored: src must already point at the data of the level to decode, and the
// sizes must be that level's own.
bool DecodeCompressedImageLevel(TextureFormat srcFormat, TextureFormat dstFormat, int srcWidth, int srcHeight, int, const uint8_t* src,
                                int dstWidth, int dstHeight, uint8_t* dst)
{
    return DecodeCompressedImage(srcFormat, dstFormat, srcWidth, srcHeight, src, dstWidth, dstHeight, dst);
}

// Creates all six contexts on the first call, using double-checked locking. Later calls return at
// the first test without taking the mutex.
void PrepareASTCDecoder()
{
    ASTCDecoders& decoders = GetASTCDecoders();
    // The acquire load pairs with the release store at the end, so a thread that sees true also
    // sees the finished context pointers.
    if (decoders.prepared.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(decoders.prepareMutex);
    // Another thread may have finished while this one waited for the mutex. Relaxed order is
    // enough here because the mutex already orders the writes.
    if (decoders.prepared.load(std::memory_order_relaxed))
        return;
    for (int i = 0; i < 6; ++i)
    {
        astcenc_config config;
        const unsigned int size = static_cast<unsigned int>(kASTCBlockSizes[i]);
        // Each context is allocated for one thread, which is why DecodeASTC passes thread index 0
        // and locks around its use.
        if (astcenc_config_init(ASTCENC_PRF_LDR, size, size, 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY, &config) != ASTCENC_SUCCESS ||
            astcenc_context_alloc(&config, 1, &decoders.contexts[i]) != ASTCENC_SUCCESS)
        {
            // A failure disables this block size only: DecodeASTC finds the null and returns
            // false, while the loop goes on to the other sizes.
            decoders.contexts[i] = nullptr;
            ASTCInternalErrorHook(__FILE__, __LINE__);
        }
    }
    // Set even when some contexts failed, so a failed size is not tried again. It must follow the
    // loop, or other threads could read contexts that are still being created.
    decoders.prepared.store(true, std::memory_order_release);
}

// Only logs and returns; the callers handle the failure themselves.
void ASTCInternalErrorHook(const char* file, int line)
{
    PrintConsole("ASTCenc: Internal error: File=%s Line=%d\n", file, line);
}

void InstallTextureDecompressionServices()
{
    GetGraphicsFormatImageServices().decompressImages = &DecompressImagesThroughDecoders;
}

// Registers the pair at static initialisation, so no other code has to call the installer by hand.
REGISTER_INIT_CLEANUP(InstallTextureDecompressionServicesCallback, UninstallTextureDecompressionServices, 0);
