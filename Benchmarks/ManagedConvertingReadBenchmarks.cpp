/*
 * Compares reading managed objects through a type tree that describes an older layout with reading
 * them straight from binary in the current layout. ConvertedObjectStreams prepares both byte
 * streams, the older type tree and the target objects once, on first use, and both benchmarks
 * share them. Each pass then walks its stream in steps of one object size and overwrites the same
 * targets, so neither preparing the streams nor creating the targets is timed.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Runtime/File/MemoryCacher.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "Runtime/Serialize/Managed/Tests/Support/ManagedSerializeTestClasses.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/StreamBinaryReader.h"
#include "Runtime/Serialize/StreamBinaryWriter.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

// Type-converting read of 10,000 managed objects (two ints, two floats, a
// Vector3 and an array of 16 floats) stored under an older layout in which
// one field had another name, beside the binary read of the same objects
// stored under the current layout, in the same run. Each object is read with
// a reader of its own, as the persistent manager reads them.

namespace
{
// Also the divisor that yields the size of one object, so the writing loop and the reading loops
// must all use it.
constexpr int kConvertedObjectCount = 10000;
constexpr int kConvertedSampleCount = 16;

// Objects written one after another, each of the same size.
struct WrittenObjects
{
    // Owns the storage that the block pointers refer to. Resizing it after they are collected, or
    // copying the struct, would leave them pointing at the wrong buffer.
    std::vector<uint8_t> bytes;
    std::vector<uint8_t*> blocks;
    uint64_t used = 0;
    uint64_t objectSize = 0;
};

// A template because the older and current classes are separate types that share these fields. The
// renamed field, count in one and amount in the other, is set by the caller.
template <class Subject> void FillConvertedSubject(Subject& subject)
{
    subject.id = 17;
    subject.speed = 1.5f;
    subject.position = {1, 2, 3};
    subject.samples = managed::NewArray<float>(kConvertedSampleCount);
    for (int i = 0; i < kConvertedSampleCount; ++i)
        (*subject.samples)[i] = static_cast<float>(i) * 0.25f;
}

void WriteConvertedObjects(managed::Object* source, WrittenObjects& written)
{
    BlockMemoryCacheWriter cache(kMemDefault);
    StreamBinaryWriter writer;
    writer.GetCachedWriter().InitWrite(cache);
    // Writing one source object repeatedly makes every copy the same length, which the division
    // below relies on.
    for (int i = 0; i < kConvertedObjectCount; ++i)
        TransferManagedObject(writer, source, source->GetClass(), nullptr);
    written.used = writer.GetCachedWriter().GetPosition();
    written.objectSize = written.used / kConvertedObjectCount;
    writer.GetCachedWriter().CompleteWriting();
    // Rounds up to whole blocks so that the last, partly filled one is still backed by a full
    // block of memory. Two and a half blocks of data take three; exactly two also take three,
    // leaving one spare.
    written.bytes.resize(BlockMemoryCacheWriter::kBlockSize * (written.used / BlockMemoryCacheWriter::kBlockSize + 1));
    // The cache is local to this function, so its contents are copied out before it goes away.
    MemoryCacherReadBlocks(cache.GetBlocks(), static_cast<int32_t>(written.used), BlockMemoryCacheWriter::kBlockSize)
        .DirectRead(written.bytes.data(), 0, written.used);
    // Splits the contiguous copy back into block pointers, the form MemoryCacherReadBlocks takes.
    // This must follow the resize, which may move the buffer.
    for (size_t offset = 0; offset < written.bytes.size(); offset += BlockMemoryCacheWriter::kBlockSize)
        written.blocks.push_back(written.bytes.data() + offset);
}

struct ConvertedObjectStreams
{
    WrittenObjects older;
    WrittenObjects current;
    TypeTree olderTree;
    MonoScriptCache* scriptCache = nullptr;
    std::vector<mstest::Ref<mstest::BenchRenamed>> objects;

    ConvertedObjectStreams()
    {
        mstest::EnsureManagedSerializeEnvironment(&EnsureObjectModelForBenchmarks);
        RegisterDefaultSafeReadConverters();
        scriptCache = mstest::NewTestScriptCache(mstest::BenchRenamed::StaticClass());

        mstest::Ref<mstest::old::BenchRenamed> olderSource = managed::New<mstest::old::BenchRenamed>();
        FillConvertedSubject(*olderSource);
        olderSource->count = 3;
        WriteConvertedObjects(olderSource.Get(), older);
        // Running the same transfer with a builder in place of a writer records the older layout
        // as a tree, so the tree follows the fields in the order in which they were written.
        TypeTreeBuilder builder(olderTree, kNoTransferFlags);
        // This root exists only in the tree, as WriteConvertedObjects writes the object's fields
        // with nothing around them. The converting read enters it by the same names.
        builder.EnterField("Base", "MonoBehaviour", nullptr, kNoFieldMetaFlags);
        TransferManagedObject(builder, olderSource.Get(), olderSource->GetClass(), nullptr);
        builder.LeaveField();

        mstest::Ref<mstest::BenchRenamed> currentSource = managed::New<mstest::BenchRenamed>();
        FillConvertedSubject(*currentSource);
        currentSource->amount = 3;
        WriteConvertedObjects(currentSource.Get(), current);

        // Both benchmarks read into these current-class objects, so each pass overwrites what the
        // last one read.
        for (int i = 0; i < kConvertedObjectCount; ++i)
            objects.push_back(managed::New<mstest::BenchRenamed>());
    }
};

ConvertedObjectStreams& GetConvertedObjectStreams()
{
    // Built on the first call, by whichever benchmark runs first, and kept until the program
    // exits. Both callers fetch it before their timed loop.
    static ConvertedObjectStreams streams;
    return streams;
}
} // namespace

static void BM_ManagedObjects_ConvertingReadOfRenamedField(benchmark::State& state)
{
    ConvertedObjectStreams& streams = GetConvertedObjectStreams();
    const WrittenObjects& older = streams.older;
    // The cacher takes pointers to non-const blocks, hence the cast; it refers to the shared bytes
    // without copying them here.
    MemoryCacherReadBlocks cache(const_cast<uint8_t**>(older.blocks.data()), static_cast<int32_t>(older.used), BlockMemoryCacheWriter::kBlockSize);
    const char* className = mstest::BenchRenamed::StaticClass()->GetName();
    for (auto _ : state)
    {
        // Object k begins at k * objectSize, so the offset returns to zero for each pass over the
        // stream.
        uint64_t start = 0;
        for (mstest::Ref<mstest::BenchRenamed>& object : streams.objects)
        {
            // The reader gets the older tree's root with the object's offset and size, so it can
            // match stored fields to those the current class asks for.
            SafeReader reader(kNoTransferFlags, kMemTempAlloc, streams.olderTree.Root(), start, older.objectSize);
            reader.GetCachedReader().InitRead(cache, start, older.objectSize);
            // The root has to be entered before the object's fields can be looked up beneath it,
            // and left again before the read is ended.
            SafeReadEnterField(reader, "Base", "MonoBehaviour", nullptr, kSafeReadAcceptAnyType);
            SafeReadSetFrameTypeName(reader, className);
            TransferManagedObject(reader, object.Get(), object->GetClass(), streams.scriptCache);
            SafeReadLeaveField(reader);
            reader.GetCachedReader().End();
            start += older.objectSize;
        }
        benchmark::DoNotOptimize(streams.objects.back()->amount);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kConvertedObjectCount);
}
BENCHMARK(BM_ManagedObjects_ConvertingReadOfRenamedField)->Unit(benchmark::kMicrosecond);

static void BM_ManagedObjects_ConvertingReadBinaryBaseline(benchmark::State& state)
{
    ConvertedObjectStreams& streams = GetConvertedObjectStreams();
    const WrittenObjects& current = streams.current;
    MemoryCacherReadBlocks cache(const_cast<uint8_t**>(current.blocks.data()), static_cast<int32_t>(current.used), BlockMemoryCacheWriter::kBlockSize);
    for (auto _ : state)
    {
        uint64_t start = 0;
        for (mstest::Ref<mstest::BenchRenamed>& object : streams.objects)
        {
            // No tree or root field is involved: the bytes are taken in the order in which the
            // class transfers its fields, which works only because this stream was written with
            // the same class.
            StreamBinaryReader reader;
            reader.GetCachedReader().InitRead(cache, start, current.objectSize);
            TransferManagedObject(reader, object.Get(), object->GetClass(), streams.scriptCache);
            reader.GetCachedReader().End();
            start += current.objectSize;
        }
        benchmark::DoNotOptimize(streams.objects.back()->amount);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kConvertedObjectCount);
}
BENCHMARK(BM_ManagedObjects_ConvertingReadBinaryBaseline)->Unit(benchmark::kMicrosecond);
