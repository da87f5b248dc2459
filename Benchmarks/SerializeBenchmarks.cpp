/*
 * One TypicalObject is written through its Transfer method, its bytes are copied end to end into a
 * shared stream, and both benchmarks then go over that same range. The stream is built on first
 * use, before either timed loop starts, and is not changed afterwards. The reader sees it as
 * separate 1 MB blocks while the baseline copies it as one contiguous buffer. Both report
 * throughput over the same byte count, so their rates compare directly.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/File/MemoryCacher.h"
#include "Runtime/Serialize/StreamBinaryReader.h"
#include "Runtime/Serialize/StreamBinaryWriter.h"

// Binary reading of 100 MB of a typical object stream (ints, floats, a flag,
// arrays of floats and ints) through the block-cache cursor, beside memcpy of
// the same bytes in the same run. Goal: reading costs at most 4x the memcpy.

namespace
{
constexpr size_t kStreamBytes = 100u << 20;
constexpr uint64_t kStreamBlockSize = 1u << 20;

struct TypicalObject
{
    int32_t m_ID = 0;
    float m_Position[3] = {};
    float m_Rotation[4] = {};
    bool m_Enabled = false;
    int32_t m_Layer = 0;
    dynamic_array<float> m_Weights;
    dynamic_array<int32_t> m_Indices;

    static const char* GetTypeString() { return "TypicalObject"; }
    // The same field order serves the writer that makes the stream and the reader being timed, so
    // a change here alters both the bytes and the work measured.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_ID);
        for (float& value : m_Position)
            transfer.Transfer(value, "p");
        for (float& value : m_Rotation)
            transfer.Transfer(value, "r");
        TRANSFER(m_Enabled);
        transfer.Align();
        TRANSFER(m_Layer);
        TRANSFER(m_Weights);
        TRANSFER(m_Indices);
    }
};

// The stream: one object's bytes repeated, each copy a multiple of 4 bytes.
struct ObjectStream
{
    std::vector<uint8_t> bytes;
    // Pointers into bytes, one per block; resizing bytes or copying this struct would leave them
    // pointing at the old storage.
    std::vector<uint8_t*> blocks;
    size_t objectCount = 0;
    // The bytes the objects take: just under 100 MB.
    uint64_t used = 0;

    ObjectStream()
    {
        TypicalObject object;
        object.m_ID = 17;
        object.m_Enabled = true;
        for (int i = 0; i < 24; ++i)
            object.m_Weights.push_back(static_cast<float>(i) * 0.25f);
        for (int i = 0; i < 12; ++i)
            object.m_Indices.push_back(i * 3);
        BlockMemoryCacheWriter cache(kMemDefault);
        StreamBinaryWriter writer;
        writer.GetCachedWriter().InitWrite(cache);
        object.Transfer(writer);
        // The position is the object's serialized size; it is taken before the writer is
        // completed, and the blocks are read back only after that.
        const uint64_t size = writer.GetCachedWriter().GetPosition();
        writer.GetCachedWriter().CompleteWriting();
        std::vector<uint8_t> one(size);
        MemoryCacherReadBlocks(cache.GetBlocks(), static_cast<int32_t>(size), BlockMemoryCacheWriter::kBlockSize).DirectRead(one.data(), 0, size);

        objectCount = kStreamBytes / size;
        used = objectCount * size;
        // One block more than the whole blocks used: just under 100 MB gives 99 + 1 = 100 blocks,
        // and the last is full-sized even where the objects end inside it.
        bytes.resize(kStreamBlockSize * (used / kStreamBlockSize + 1));
        for (size_t i = 0; i < objectCount; ++i)
            std::memcpy(bytes.data() + i * size, one.data(), size);
        for (size_t offset = 0; offset < bytes.size(); offset += kStreamBlockSize)
            blocks.push_back(bytes.data() + offset);
    }
};

const ObjectStream& GetObjectStream()
{
    static const ObjectStream stream;
    return stream;
}
} // namespace

static void BM_ObjectStream_BinaryRead(benchmark::State& state)
{
    const ObjectStream& stream = GetObjectStream();
    // The cast drops only the constness of the pointer array; the byte count, at most 104857600,
    // fits an int32_t.
    MemoryCacherReadBlocks cache(const_cast<uint8_t**>(stream.blocks.data()), static_cast<int32_t>(stream.used), kStreamBlockSize);
    TypicalObject object;
    for (auto _ : state)
    {
        StreamBinaryReader reader;
        reader.GetCachedReader().InitRead(cache, 0, stream.used);
        for (size_t i = 0; i < stream.objectCount; ++i)
            object.Transfer(reader);
        benchmark::DoNotOptimize(object.m_Weights.data());
        reader.GetCachedReader().End();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.used));
}
BENCHMARK(BM_ObjectStream_BinaryRead)->Unit(benchmark::kMillisecond);

static void BM_ObjectStream_Memcpy(benchmark::State& state)
{
    const ObjectStream& stream = GetObjectStream();
    // Allocated and zero-filled before the loop, so neither cost is timed.
    std::vector<uint8_t> destination(stream.used);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), stream.bytes.data(), stream.used);
        benchmark::DoNotOptimize(destination.data());
        // Makes the copied bytes count as observed, so the compiler cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.used));
}
BENCHMARK(BM_ObjectStream_Memcpy)->Unit(benchmark::kMillisecond);
