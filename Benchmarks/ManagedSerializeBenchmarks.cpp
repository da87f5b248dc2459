/*
 * Times reading 10,000 managed objects from a byte stream in memory, and reading the same bytes
 * into native records as the baseline. Both benchmarks share one ManagedObjectStream, which writes
 * a sample object repeatedly, copies the result into its own blocks and creates the objects to
 * read into. Each iteration then starts a fresh StreamBinaryReader at offset 0 and reads the whole
 * stream.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Runtime/File/MemoryCacher.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "Runtime/Serialize/Managed/Tests/Support/ManagedSerializeTestClasses.h"
#include "Runtime/Serialize/StreamBinaryReader.h"
#include "Runtime/Serialize/StreamBinaryWriter.h"

// Binary read of 10,000 managed objects (two ints, two floats, a Vector3 and
// an array of 16 floats) through their cached command list, beside the
// native transfer of an engine record with the same fields from the same
// bytes, in the same run.

namespace
{
constexpr int kManagedObjectCount = 10000;
constexpr int kSampleCount = 16;

struct NativeRecord
{
    int32_t id = 0;
    int32_t count = 0;
    float speed = 0;
    float weight = 0;
    Vector3f position;
    dynamic_array<float> samples;

    static const char* GetTypeString() { return "NativeRecord"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The binary stream is read by position, so these calls must follow the order in which the
        // managed object's fields were written.
        TRANSFER(id);
        TRANSFER(count);
        TRANSFER(speed);
        TRANSFER(weight);
        TRANSFER(position);
        TRANSFER(samples);
    }
};

struct ManagedObjectStream
{
    std::vector<uint8_t> bytes;
    std::vector<uint8_t*> blocks;
    uint64_t used = 0;
    uint64_t objectSize = 0;
    MonoScriptCache* scriptCache = nullptr;
    std::vector<mstest::Ref<mstest::BenchSubject>> objects;

    ManagedObjectStream()
    {
        // Comes first because the script cache and the managed objects below need the environment
        // in place.
        mstest::EnsureManagedSerializeEnvironment(&EnsureObjectModelForBenchmarks);
        scriptCache = mstest::NewTestScriptCache(mstest::BenchSubject::StaticClass());
        mstest::Ref<mstest::BenchSubject> source = managed::New<mstest::BenchSubject>();
        source->id = 17;
        source->count = 3;
        source->speed = 1.5f;
        source->position = {1, 2, 3};
        // The samples run from 0 in steps of 0.25 up to 3.75.
        source->samples = managed::NewArray<float>(kSampleCount);
        for (int i = 0; i < kSampleCount; ++i)
            (*source->samples)[i] = static_cast<float>(i) * 0.25f;

        BlockMemoryCacheWriter cache(kMemDefault);
        StreamBinaryWriter writer;
        writer.GetCachedWriter().InitWrite(cache);
        // One source object is written over and over, so the records hold equal values.
        for (int i = 0; i < kManagedObjectCount; ++i)
            TransferManagedObject(writer, source.Get(), source->GetClass(), scriptCache);
        used = writer.GetCachedWriter().GetPosition();
        objectSize = used / kManagedObjectCount;
        writer.GetCachedWriter().CompleteWriting();
        // Rounds up to whole blocks: 2.5 blocks of data get 3, and exactly 2 also get 3, leaving a
        // spare one.
        bytes.resize(BlockMemoryCacheWriter::kBlockSize * (used / BlockMemoryCacheWriter::kBlockSize + 1));
        // Gathers the writer's blocks into one contiguous buffer; bytes past used stay zero.
        MemoryCacherReadBlocks(cache.GetBlocks(), static_cast<int32_t>(used), BlockMemoryCacheWriter::kBlockSize).DirectRead(bytes.data(), 0, used);
        // These pointers lead into bytes, which must not be resized after this point.
        for (size_t offset = 0; offset < bytes.size(); offset += BlockMemoryCacheWriter::kBlockSize)
            blocks.push_back(bytes.data() + offset);
        // Made ahead so that creating the target objects isn't timed.
        for (int i = 0; i < kManagedObjectCount; ++i)
            objects.push_back(managed::New<mstest::BenchSubject>());
    }
};

ManagedObjectStream& GetManagedObjectStream()
{
    // Built on the first call, which both benchmarks make before their loops, so the setup isn't
    // timed whichever runs first.
    static ManagedObjectStream stream;
    return stream;
}
} // namespace

static void BM_ManagedObjects_BinaryRead(benchmark::State& state)
{
    ManagedObjectStream& stream = GetManagedObjectStream();
    // Reads from the stream's own blocks, which the static keeps alive.
    MemoryCacherReadBlocks cache(stream.blocks.data(), static_cast<int32_t>(stream.used), BlockMemoryCacheWriter::kBlockSize);
    for (auto _ : state)
    {
        StreamBinaryReader reader;
        reader.GetCachedReader().InitRead(cache, 0, stream.used);
        for (mstest::Ref<mstest::BenchSubject>& object : stream.objects)
            TransferManagedObject(reader, object.Get(), object->GetClass(), stream.scriptCache);
        benchmark::DoNotOptimize(stream.objects.back()->samples.Get());
        reader.GetCachedReader().End();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kManagedObjectCount);
}
BENCHMARK(BM_ManagedObjects_BinaryRead)->Unit(benchmark::kMicrosecond);

static void BM_ManagedObjects_NativeTransferBaseline(benchmark::State& state)
{
    ManagedObjectStream& stream = GetManagedObjectStream();
    MemoryCacherReadBlocks cache(stream.blocks.data(), static_cast<int32_t>(stream.used), BlockMemoryCacheWriter::kBlockSize);
    // Constructed once and reused across iterations, as the managed targets are.
    std::vector<NativeRecord> records(kManagedObjectCount);
    for (auto _ : state)
    {
        StreamBinaryReader reader;
        reader.GetCachedReader().InitRead(cache, 0, stream.used);
        for (NativeRecord& record : records)
            record.Transfer(reader);
        benchmark::DoNotOptimize(records.back().samples.data());
        reader.GetCachedReader().End();
    }
    // One item is one record, 10,000 per iteration, which makes the two rates directly comparable.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kManagedObjectCount);
}
BENCHMARK(BM_ManagedObjects_NativeTransferBaseline)->Unit(benchmark::kMicrosecond);
