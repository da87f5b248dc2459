/*
 * Decodes LZ4 and LZMA data, either one whole block at a time or, for LZMA only, as a stream fed
 * in pieces. Streaming has a fixed order: ResetStreamState makes or renews the state,
 * LimitStreamOutput may then cap the window, DecompressStream runs as often as needed, and
 * ReleaseStreamState ends it. What a stream remembers lives in that state and not in the decoder
 * object, so one LzmaDecompressor can serve several streams.
 */
#include "Runtime/Archive/Decompressor.h"

#include <cstring>
#include <lz4.h>
#include <lzma/LzmaDec.h>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/File/FileObjects.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
void* LzmaDecoderAlloc(void*, size_t size)
{
    return AllocateMemory(size, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void LzmaDecoderFree(void*, void* address)
{
    if (address != nullptr)
        FreeMemory(address, kMemFile, __FILE__, __LINE__);
}

ISzAlloc g_LzmaDecoderAllocator = {&LzmaDecoderAlloc, &LzmaDecoderFree};

// Allocated as raw memory, so ResetStreamState has to set the fields. initialized is true only
// while the decoder owns buffers from LzmaDec_Allocate, and an outputLimit of UINT64_MAX means no
// limit.
struct LzmaStreamState
{
    CLzmaDec decoder;
    bool initialized;
    uint64_t outputLimit;
};

// The decoder allocates a history window of the dictionary size the stream's
// properties state (up to 4 GiB); one no larger than the stream's whole output
// decodes it the same.
void LimitLzmaDictionary(const Byte* properties, Byte* limited, uint64_t outputLimit)
{
    memcpy(limited, properties, LzmaDecompressor::kPropertySize);
    uint32_t dictionary = 0;
    for (int i = 0; i < 4; ++i)
        dictionary |= static_cast<uint32_t>(properties[1 + i]) << (8 * i);
    if (dictionary <= outputLimit)
        return;
    // Reached only when the limit is below a 32-bit dictionary size, so the cast loses nothing.
    // 4096 is the smallest LZMA dictionary: 8 MiB asked for with a limit of 1000 gives 4096,
    // written as 00 10 00 00.
    const uint32_t clamped = outputLimit < 4096 ? 4096u : static_cast<uint32_t>(outputLimit);
    for (int i = 0; i < 4; ++i)
        limited[1 + i] = static_cast<Byte>(clamped >> (8 * i));
}
} // namespace

IDecompressor* CreateDecompressor(uint32_t compressionType, MemLabelId label)
{
    switch (compressionType)
    {
        case 0:
            return nullptr;
        case 1:
            return NewFileObject<LzmaDecompressor>(label);
        case 2:
        // High-compression LZ4 yields the same block format, so one decoder does for both;
        // GetCompressionType then reports 2 for type 3 as well.
        case 3:
            return NewFileObject<Lz4Decompressor>(label);
        default:
            ErrorString(Format("Decompressing this format (%d) is not supported on this platform.", static_cast<int>(compressionType)).c_str());
            return nullptr;
    }
}

void DestroyDecompressor(IDecompressor* decompressor, MemLabelId label)
{
    DeleteFileObject(decompressor, label);
}

bool Lz4Decompressor::Decompress(const void* source, size_t* sourceLength, void* destination, size_t* destinationLength)
{
    if (*sourceLength > kMaxLength || *destinationLength > kMaxLength)
        return false;
    const int decoded = LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination), static_cast<int>(*sourceLength),
                                            static_cast<int>(*destinationLength));
    // Zero counts as failure too, so a block that decodes to nothing is refused. Here the caller's
    // length becomes 0, while the length check above leaves it as it was.
    if (decoded <= 0)
    {
        *destinationLength = 0;
        return false;
    }
    *destinationLength = static_cast<size_t>(decoded);
    return true;
}

bool LzmaDecompressor::Decompress(const void* source, size_t* sourceLength, void* destination, size_t* destinationLength)
{
    if (*sourceLength < kPropertySize)
        return false;
    const Byte* bytes = static_cast<const Byte*>(source);
    SizeT inputLength = *sourceLength - kPropertySize;
    SizeT outputLength = *destinationLength;
    ELzmaStatus status;
    // LZMA_FINISH_ANY accepts a stop at a full destination without an end mark. A stream that
    // lacks the mark must not be given more capacity than its decoded size, or the decoder runs
    // out of input and the call fails.
    const SRes result = LzmaDecode(static_cast<Byte*>(destination), &outputLength, bytes + kPropertySize, &inputLength, bytes, kPropertySize,
                                   LZMA_FINISH_ANY, &status, &g_LzmaDecoderAllocator);
    if (result != SZ_OK)
        return false;
    *sourceLength = inputLength + kPropertySize;
    *destinationLength = outputLength;
    return true;
}

bool LzmaDecompressor::ResetStreamState(void** state)
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(*state);
    if (stream == nullptr)
    {
        stream = static_cast<LzmaStreamState*>(AllocateMemory(sizeof(LzmaStreamState), 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__));
        LzmaDec_Construct(&stream->decoder);
        *state = stream;
    }
    else if (stream->initialized)
    {
        LzmaDec_Free(&stream->decoder, &g_LzmaDecoderAllocator);
        LzmaDec_Construct(&stream->decoder);
    }
    stream->initialized = false;
    stream->outputLimit = UINT64_MAX;
    return true;
}

// The limit is read once, when DecompressStream sets up the decoder, and ResetStreamState clears
// it.
void LzmaDecompressor::LimitStreamOutput(void* state, uint64_t bytes)
{
    if (state != nullptr)
        static_cast<LzmaStreamState*>(state)->outputLimit = bytes;
}

void LzmaDecompressor::ReleaseStreamState(void* state)
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(state);
    if (stream == nullptr)
        return;
    if (stream->initialized)
        LzmaDec_Free(&stream->decoder, &g_LzmaDecoderAllocator);
    FreeMemory(stream, kMemFile, __FILE__, __LINE__);
}

bool LzmaDecompressor::DecompressStream(void* state, const void* source, size_t* sourceLength, void* destination, size_t* destinationLength,
                                        bool finalInput)
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(state);
    if (stream == nullptr)
        return false;
    const Byte* input = static_cast<const Byte*>(source);
    size_t inputLeft = *sourceLength;
    size_t consumed = 0;
    if (!stream->initialized)
    {
        // The first piece must hold all five property bytes, as a shorter one is not kept for the
        // next call. They count as consumed: if the decoder then uses 40 bytes, *sourceLength
        // becomes 45.
        if (inputLeft < kPropertySize)
            return false;
        Byte properties[kPropertySize];
        LimitLzmaDictionary(input, properties, stream->outputLimit);
        if (LzmaDec_Allocate(&stream->decoder, properties, kPropertySize, &g_LzmaDecoderAllocator) != SZ_OK)
            return false;
        LzmaDec_Init(&stream->decoder);
        stream->initialized = true;
        input += kPropertySize;
        inputLeft -= kPropertySize;
        consumed = kPropertySize;
    }

    // The decoder does pointer arithmetic on its buffers even when they are empty.
    static const Byte kNoInput = 0;
    if (input == nullptr || inputLeft == 0)
    {
        input = &kNoInput;
        inputLeft = 0;
    }
    Byte* output = static_cast<Byte*>(destination);
    // With no output room the loop is skipped, but a first call still sets up the decoder and
    // reports five bytes consumed.
    const size_t capacity = output != nullptr ? *destinationLength : 0;
    size_t produced = 0;
    while (capacity > 0)
    {
        SizeT outputLength = capacity - produced;
        SizeT inputLength = inputLeft;
        ELzmaStatus status;
        // With finalInput the decoder expects the stream to end within this buffer, so output that
        // does not fit can make the call fail. On failure both lengths keep their input values.
        const SRes result =
            LzmaDec_DecodeToBuf(&stream->decoder, output + produced, &outputLength, input, &inputLength, finalInput ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
        if (result != SZ_OK)
            return false;
        produced += outputLength;
        input += inputLength;
        inputLeft -= inputLength;
        consumed += inputLength;
        if (produced == capacity || status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_NEEDS_MORE_INPUT)
            break;
        // Without progress on either side, another pass could repeat forever.
        if (outputLength == 0 && inputLength == 0)
            break;
    }
    *sourceLength = consumed;
    *destinationLength = produced;
    return true;
}
