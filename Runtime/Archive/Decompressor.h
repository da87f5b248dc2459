#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

// Block decoders by compression type (ArchiveCompressionType). The archive
// reader creates them on demand; compressed shader program data uses the
// same factory.
class IDecompressor
{
public:
    virtual ~IDecompressor() = default;
    virtual uint32_t GetCompressionType() const = 0;
    // Decodes one block. sourceLength in, bytes consumed out (where the
    // decoder knows it); destinationLength is the capacity in, the bytes
    // produced out. Never writes past the capacity.
    virtual bool Decompress(const void* source, size_t* sourceLength, void* destination, size_t* destinationLength) = 0;
    // Creates a stream state when *state is null, else makes it fresh; false
    // for decoders without stream decoding.
    virtual bool ResetStreamState(void** state) = 0;
    // Null is ignored.
    virtual void ReleaseStreamState(void* state) = 0;
    // Decodes the next piece of a stream; lengths as for Decompress (consumed
    // and produced). finalInput: these are the last bytes of the stream.
    virtual bool DecompressStream(void* state, const void* source, size_t* sourceLength, void* destination, size_t* destinationLength,
                                  bool finalInput) = 0;
    // The stream will never produce more than this many bytes, so a decoder
    // needs no history window larger than that, whatever the stream's own
    // properties ask for. Call after ResetStreamState.
    virtual void LimitStreamOutput(void*, uint64_t) {}
};

// Type 1 LZMA, 2 and 3 LZ4 (allocated under the label; destroy with
// DestroyDecompressor); 0 gives null quietly; any other type logs
// "Decompressing this format (%d) is not supported on this platform." and
// gives null.
IDecompressor* CreateDecompressor(uint32_t compressionType, MemLabelId label);
void DestroyDecompressor(IDecompressor* decompressor, MemLabelId label);

// LZ4 block format, safe decoding bounded by the destination.
class Lz4Decompressor : public IDecompressor
{
public:
    static constexpr size_t kMaxLength = 2147483646;

    uint32_t GetCompressionType() const override { return 2; }
    bool Decompress(const void* source, size_t* sourceLength, void* destination, size_t* destinationLength) override;
    bool ResetStreamState(void**) override { return false; }
    void ReleaseStreamState(void*) override {}
    bool DecompressStream(void*, const void*, size_t*, void*, size_t*, bool) override { return false; }
};

// 5 property bytes, then the raw LZMA stream (no size field; it may end
// without an end mark).
class LzmaDecompressor : public IDecompressor
{
public:
    static constexpr size_t kPropertySize = 5;

    uint32_t GetCompressionType() const override { return 1; }
    bool Decompress(const void* source, size_t* sourceLength, void* destination, size_t* destinationLength) override;
    bool ResetStreamState(void** state) override;
    void ReleaseStreamState(void* state) override;
    bool DecompressStream(void* state, const void* source, size_t* sourceLength, void* destination, size_t* destinationLength,
                          bool finalInput) override;
    void LimitStreamOutput(void* state, uint64_t bytes) override;
};
