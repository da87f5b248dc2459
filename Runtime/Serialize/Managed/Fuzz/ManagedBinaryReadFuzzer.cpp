// Fuzz target of the managed-object binary read executor: the input is the
// object's data, read into a fresh instance of a class with strings, arrays,
// lists, arrays of nested objects, a fixed buffer and object references.
// Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus made by the
// binary write executor there and exits.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "Runtime/Serialize/Managed/Tests/Support/ManagedSerializeTestClasses.h"
#include "Runtime/Serialize/StreamBinaryReader.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
using namespace mstest;

TestAsset* s_Asset = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    EnsureManagedSerializeEnvironment();
    s_Asset = CreateObjectFromCode<TestAsset>();
    WriteFuzzSeedsAndExitWhenAsked([](const char* folder) { WriteFuzzSubjectSeeds(folder, s_Asset); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BytesCache cache(std::vector<uint8_t>(data, data + size));
    managed::Ref<FuzzSubject> subject = managed::New<FuzzSubject>();
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(cache.Cache(), 0, size);
    TransferManagedObject(reader, subject.Get(), subject->GetClass(), nullptr);
    reader.GetCachedReader().End();
    return 0;
}
