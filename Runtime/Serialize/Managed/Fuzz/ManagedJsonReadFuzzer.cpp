// Fuzz target of the managed-object JSON read executor (kind 9): the input is
// JSON text, read into fresh instances of a class with every built-in row,
// arrays and lists of each, nested objects and references, and of one with
// strings, nested arrays, a fixed buffer and a curve. Setting
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes both filled classes as the JSON write
// executor gives them there, as seeds, and exits.

#include <cstdint>
#include <vector>

#include "Host/ManagedRuntime/Cast.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialize/Json/JsonTransferReader.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"
#include "Runtime/Serialize/Managed/JsonSerializationModule.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "Runtime/Serialize/Managed/Tests/Support/ManagedSerializeTestClasses.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
using namespace mstest;

TestAsset* s_JsonFuzzAsset = nullptr;

void WriteJsonFuzzSeed(const char* folder, const char* name, managed::Object* instance)
{
    JsonTransferWriter writer;
    TransferManagedObject(writer, instance, instance->GetClass(), nullptr);
    core::string text;
    writer.OutputToString(text);
    WriteFuzzSeed(folder, name, reinterpret_cast<const uint8_t*>(text.c_str()), text.size());
}

void WriteManagedJsonSeeds(const char* folder)
{
    managed::Ref<AllRows> rows = managed::New<AllRows>();
    rows->aV3 = managed::NewArray<Vector3>(2);
    rows->lString = managed::New<mstest::List<Ref<String>>>();
    rows->lString->Add(managed::String::Create("text"));
    rows->nestedClasses = managed::NewArray<Ref<NestedClass>>(1);
    rows->aGradient = managed::NewArray<Ref<GradientWrapper>>(1);
    rows->asset = managed::Cast<EngineTestAsset>(GetOrCreateScriptingWrapper(s_JsonFuzzAsset).Get());
    WriteJsonFuzzSeed(folder, "all-rows", rows.Get());
    managed::Ref<FuzzSubject> subject = managed::New<FuzzSubject>();
    subject->name = managed::String::Create("fuzz");
    subject->children = managed::NewArray<Ref<NestedClass>>(2);
    subject->curve = managed::New<CurveWrapper>();
    subject->curve->m_Ptr->AddKey(Keyframe(0.0f, 1.0f));
    WriteJsonFuzzSeed(folder, "subject", subject.Get());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    EnsureManagedSerializeEnvironment();
    CreateJsonExecutors();
    s_JsonFuzzAsset = CreateObjectFromCode<TestAsset>();
    WriteFuzzSeedsAndExitWhenAsked(&WriteManagedJsonSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // NUL-terminated exactly at the end, so AddressSanitizer sees any read
    // past the text.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    {
        managed::Ref<AllRows> rows = managed::New<AllRows>();
        JsonTransferReader reader(text.data());
        TransferManagedObject(reader, rows.Get(), rows->GetClass(), nullptr);
    }
    {
        managed::Ref<FuzzSubject> subject = managed::New<FuzzSubject>();
        JsonTransferReader reader(text.data(), kReadWriteFromSerializedFile, true);
        TransferManagedObject(reader, subject.Get(), subject->GetClass(), nullptr);
    }
    return 0;
}
