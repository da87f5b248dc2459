// Fuzz target of the managed-object type-converting read and reference
// remap: the input is an object's data, read under the fixed stored tree of
// a class with strings, arrays, lists, arrays of nested objects, a fixed
// buffer and object references into a fresh instance, whose references are
// then remapped with write-back. Setting VELTO_FUZZ_WRITE_SEEDS=<folder>
// writes the seed corpus (the binary write executor's output) there and
// exits.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "Runtime/Serialize/Managed/Tests/Support/ManagedSerializeTestClasses.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
using namespace mstest;

TestAsset* s_FuzzAsset = nullptr;
TypeTree* s_StoredTree = nullptr;

// Hands every reference back as the fuzz asset, so write-back stores it.
class ToFuzzAsset : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, FieldMetaFlags) override
    {
        return instanceID == kInstanceIDNone ? instanceID : s_FuzzAsset->GetInstanceID();
    }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    EnsureManagedSerializeEnvironment();
    RegisterDefaultSafeReadConverters();
    s_FuzzAsset = CreateObjectFromCode<TestAsset>();
    managed::Ref<FuzzSubject> sample = managed::New<FuzzSubject>();
    s_StoredTree = new TypeTree();
    TypeTreeBuilder builder(*s_StoredTree, kNoTransferFlags);
    builder.EnterField("Base", "MonoBehaviour", nullptr, kNoFieldMetaFlags);
    TransferManagedObject(builder, sample.Get(), sample->GetClass(), nullptr);
    builder.LeaveField();
    WriteFuzzSeedsAndExitWhenAsked([](const char* folder) { WriteFuzzSubjectSeeds(folder, s_FuzzAsset); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BytesCache cache(std::vector<uint8_t>(data, data + size));
    managed::Ref<FuzzSubject> subject = managed::New<FuzzSubject>();
    {
        SafeReader reader(kNoTransferFlags, kMemDefault, s_StoredTree->Root(), 0, size);
        reader.GetCachedReader().InitRead(cache.Cache(), 0, size);
        SafeReadEnterField(reader, "Base", "MonoBehaviour", nullptr, kSafeReadAcceptAnyType);
        SafeReadSetFrameTypeName(reader, subject->GetClass()->GetName());
        TransferManagedObject(reader, subject.Get(), subject->GetClass(), nullptr);
        SafeReadLeaveField(reader);
        reader.GetCachedReader().End();
    }
    ToFuzzAsset functor;
    PPtrRemapTransfer remap(kNoTransferFlags, true);
    remap.SetGenerateIDFunctor(&functor);
    TransferManagedObject(remap, subject.Get(), subject->GetClass(), nullptr);
    return 0;
}
