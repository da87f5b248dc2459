#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"
#include "Runtime/Utilities/StringFormat.h"

// Loading 10,000 small named objects from one serialized file through the
// persistent manager (open, metadata, create, read, register, awake), against
// reading the same file's bytes into memory and against creating, naming and
// awakening the same objects in code, in the same run. The load and the code
// each count one untimed round first and stop with an error unless it made
// the file's 10,000 objects, each registered once under its own name (and
// the load's queue is empty).

namespace
{
constexpr int kObjectCount = 10000;

struct PersistentBenchmarkFile
{
    std::string folder;
    std::string path;
    PathNamePersistentManager* manager = nullptr;

    PersistentBenchmarkFile()
    {
        EnsureObjectModelForBenchmarks();
        InitializeObjectSerialization();
        InitializeAsyncReadManager();
        char pattern[] = "/tmp/velto-persistent-bench-XXXXXX";
        folder = mkdtemp(pattern);
        path = folder + "/objects.assets";
        SerializedFileWriter writer;
        for (int i = 0; i < kObjectCount; ++i)
        {
            NamedObject* object = CreateObjectFromCode<NamedObject>();
            object->SetName(Format("object %d", i).c_str());
            writer.AddObject(i + 1, *object);
            Object::DeleteInstance(object);
        }
        writer.WriteToFile(path.c_str());
        manager = new PathNamePersistentManager();
        Seam<IPersistentObjectLoader>::Install(manager);
    }
    ~PersistentBenchmarkFile()
    {
        std::remove(path.c_str());
        std::remove(folder.c_str());
    }
};

PersistentBenchmarkFile& GetPersistentBenchmarkFile()
{
    static PersistentBenchmarkFile file;
    return file;
}

// Whether the objects are the file's 10,000, each once with its own name.
bool AreTheFilesObjects(const dynamic_array<NamedObject*>& objects)
{
    if (objects.size() != static_cast<size_t>(kObjectCount))
        return false;
    std::vector<bool> seen(kObjectCount, false);
    for (NamedObject* object : objects)
    {
        int index = -1;
        char tail = 0;
        if (std::sscanf(object->GetName(), "object %d%c", &index, &tail) != 1 || index < 0 || index >= kObjectCount || seen[index])
            return false;
        seen[index] = true;
    }
    return true;
}

// The objects the load made, and only those: the program's other benchmarks
// keep textures, meshes, materials and shaders of their own (named objects
// too) alive for the benchmarks after them. With counted given, the work is
// counted on the way: the file's 10,000 objects made, each registered
// (awakened, the queue emptied) under its own name.
void UnloadLoadedObjects(PersistentBenchmarkFile& file, bool* counted = nullptr)
{
    dynamic_array<Object*> objects;
    Object::FindAllObjectsOfType(TypeOf<NamedObject>(), objects);
    const int32_t fileIndex = file.manager->InsertPathName(file.path.c_str(), false);
    dynamic_array<NamedObject*> loaded;
    for (Object* object : objects)
    {
        SerializedObjectIdentifier identifier;
        if (object->IsPersistent() && file.manager->InstanceIDToSerializedObjectIdentifier(object->GetInstanceID(), identifier) &&
            identifier.fileIndex == fileIndex)
        {
            if (counted != nullptr)
                loaded.push_back(static_cast<NamedObject*>(object));
            else
                Object::UnloadInstance(object);
        }
    }
    if (counted != nullptr)
    {
        *counted = AreTheFilesObjects(loaded) && file.manager->GetQueuedObjectCount() == 0;
        for (NamedObject* object : loaded)
            Object::UnloadInstance(object);
    }
    file.manager->UnloadStream(file.path.c_str(), true);
}
} // namespace

static void BM_PersistentManager_LoadFileOf10000Objects(benchmark::State& state)
{
    PersistentBenchmarkFile& file = GetPersistentBenchmarkFile();
    const auto load = [&file]
    {
        LoadProgress progress;
        const bool failed = file.manager->LoadFileCompletelyThreaded(file.path.c_str(), nullptr, nullptr, -1, 0, progress, kLockFlagNone);
        file.manager->IntegrateAllQueuedObjects();
        benchmark::DoNotOptimize(failed);
    };
    // One load counted before the timed ones.
    load();
    bool counted = false;
    UnloadLoadedObjects(file, &counted);
    if (!counted)
    {
        state.SkipWithError("the load did not make, name and awaken the file's 10,000 objects");
        return;
    }
    for (auto _ : state)
    {
        load();
        state.PauseTiming();
        UnloadLoadedObjects(file);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kObjectCount);
}
BENCHMARK(BM_PersistentManager_LoadFileOf10000Objects)->Unit(benchmark::kMillisecond);

// Baseline: the same file's bytes read into memory.
static void BM_PersistentManager_ReadFileBytes(benchmark::State& state)
{
    PersistentBenchmarkFile& file = GetPersistentBenchmarkFile();
    std::vector<uint8_t> bytes;
    for (auto _ : state)
    {
        FILE* handle = std::fopen(file.path.c_str(), "rb");
        std::fseek(handle, 0, SEEK_END);
        bytes.resize(static_cast<size_t>(std::ftell(handle)));
        std::fseek(handle, 0, SEEK_SET);
        benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), handle));
        std::fclose(handle);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kObjectCount);
}
BENCHMARK(BM_PersistentManager_ReadFileBytes)->Unit(benchmark::kMillisecond);

// Baseline: the same 10,000 named objects created, named and awakened in code
// (what loading does per object, without the file).
static void BM_PersistentManager_CreateAndAwakeSameObjectsInCode(benchmark::State& state)
{
    PersistentBenchmarkFile& file = GetPersistentBenchmarkFile();
    (void)file;
    std::vector<std::string> names;
    for (int i = 0; i < kObjectCount; ++i)
        names.push_back(Format("object %d", i).c_str());
    std::vector<NamedObject*> objects(kObjectCount);
    const auto make = [&names, &objects]
    {
        for (int i = 0; i < kObjectCount; ++i)
        {
            NamedObject* object = CreateObjectFromCode<NamedObject>();
            object->SetName(names[i].c_str());
            object->AwakeFromLoadThreaded();
            object->AwakeAfterLoad(kAwakeLoadedByPersistentManager);
            objects[i] = object;
        }
        benchmark::ClobberMemory();
    };
    // One round counted before the timed ones.
    make();
    dynamic_array<NamedObject*> made(kMemTempAlloc);
    made.assign(objects.data(), objects.data() + objects.size());
    bool registered = true;
    for (NamedObject* object : objects)
        registered = registered && InstanceIDToObjectIfLoaded(object->GetInstanceID()) == object;
    const bool counted = registered && AreTheFilesObjects(made);
    for (NamedObject* object : objects)
        Object::DeleteInstance(object);
    if (!counted)
    {
        state.SkipWithError("the code did not make, name and register the file's 10,000 objects");
        return;
    }
    for (auto _ : state)
    {
        make();
        state.PauseTiming();
        for (NamedObject* object : objects)
            Object::DeleteInstance(object);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kObjectCount);
}
BENCHMARK(BM_PersistentManager_CreateAndAwakeSameObjectsInCode)->Unit(benchmark::kMillisecond);
