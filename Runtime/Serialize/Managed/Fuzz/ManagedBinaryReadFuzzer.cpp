// Fuzz target of the managed-object binary read executor: the input is the
// object's data, read into a fresh instance of a class with strings, arrays,
// lists, arrays of nested objects, a fixed buffer and object references.
// Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus made by the
// binary write executor there and exits.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/File/MemoryCacher.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "Runtime/Serialize/Managed/Tests/Support/ManagedSerializeTestClasses.h"
#include "Runtime/Serialize/StreamBinaryReader.h"

namespace
{
using namespace mstest;

TestAsset* s_Asset = nullptr;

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
        WriteFuzzSubjectSeeds(folder, s_Asset);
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
