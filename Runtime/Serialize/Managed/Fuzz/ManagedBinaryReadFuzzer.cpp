// Fuzz target of the managed-object binary read executor: the input is the
// object's data, read into a fresh instance of a class with strings, arrays,
// lists, arrays of nested objects, a fixed buffer and object references.
// Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus made by the
// binary write executor there and exits.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Cast.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/File/MemoryCacher.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "Runtime/Serialize/Managed/Tests/Support/ManagedSerializeTestClasses.h"
#include "Runtime/Serialize/StreamBinaryReader.h"
#include "Runtime/Serialize/StreamBinaryWriter.h"

namespace
{
using namespace mstest;

TestAsset* s_Asset = nullptr;

std::vector<uint8_t> WriteSubject(FuzzSubject& subject)
{
    BlockMemoryCacheWriter cache(kMemDefault);
    StreamBinaryWriter writer;
    writer.GetCachedWriter().InitWrite(cache);
    TransferManagedObject(writer, &subject, subject.GetClass(), nullptr);
    const uint64_t size = writer.GetCachedWriter().GetPosition();
    writer.GetCachedWriter().CompleteWriting();
    std::vector<uint8_t> bytes(size);
    MemoryCacherReadBlocks reader(cache.GetBlocks(), static_cast<int32_t>(size), BlockMemoryCacheWriter::kBlockSize);
    if (size != 0)
        reader.DirectRead(bytes.data(), 0, size);
    return bytes;
}

void WriteSeed(const char* folder, const char* name, const std::vector<uint8_t>& bytes)
{
    const std::string path = std::string(folder) + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void WriteSeeds(const char* folder)
{
    managed::Ref<FuzzSubject> empty = managed::New<FuzzSubject>();
    WriteSeed(folder, "empty", WriteSubject(*empty));

    managed::Ref<FuzzSubject> full = managed::New<FuzzSubject>();
    full->name = managed::String::Create("fuzz");
    full->numbers = managed::NewArray<int32_t>(3);
    full->weights = managed::New<mstest::List<float>>();
    full->weights->Add(1.5f);
    full->labels = managed::NewArray<Ref<String>>(2);
    full->children = managed::NewArray<Ref<NestedClass>>(2);
    full->entries = managed::New<mstest::List<NestedStruct>>();
    full->entries->Add(NestedStruct{});
    full->fixed.buffer.elements[1] = 2.0f;
    full->asset = managed::Cast<EngineTestAsset>(GetOrCreateScriptingWrapper(s_Asset).Get());
    full->assets = managed::NewArray<Ref<EngineTestAsset>>(1);
    full->curve = managed::New<CurveWrapper>();
    full->curve->m_Ptr->AddKey(Keyframe(0.0f, 1.0f));
    WriteSeed(folder, "full", WriteSubject(*full));
}

bool SilenceFuzzConsole(void*, const char*, va_list)
{
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    EnsureManagedSerializeEnvironment();
    s_Asset = CreateObjectFromCode<TestAsset>();
    if (const char* folder = std::getenv("VELTO_FUZZ_WRITE_SEEDS"))
    {
        WriteSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    const size_t blocks = bytes.size() / 256 + 1;
    bytes.resize(blocks * 256);
    std::vector<uint8_t*> blockPointers;
    for (size_t i = 0; i < blocks; ++i)
        blockPointers.push_back(bytes.data() + i * 256);
    MemoryCacherReadBlocks cache(blockPointers.data(), static_cast<int32_t>(size), 256);
    managed::Ref<FuzzSubject> subject = managed::New<FuzzSubject>();
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(cache, 0, size);
    TransferManagedObject(reader, subject.Get(), subject->GetClass(), nullptr);
    reader.GetCachedReader().End();
    return 0;
}
