// Fuzz target of the text graphic's stored settings: arbitrary records read
// into a FontData by the type-converting reader under the stored tree (any
// field names, former ones among them, and any types) and by the binary
// reader. Whatever is read, the sizes end in range: 0 <= minimum size <=
// size <= maximum size <= 300; anything else stops the run.
//
// Input: a record stored with its tree (TreeAndBytesInput.h's form).
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Modules/TextRendering/Fuzz/FontFuzzSupport.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Serialize/Fuzz/TreeAndBytesInput.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "Runtime/Serialize/Managed/ManagedSerializationScripts.h"
#include "Runtime/Serialize/Managed/SerializationCommands.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"
#include "ScriptingApi/TextRendering/TextRenderingModule.h"
#include "ScriptingApi/UI/Text.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UIModule/UIModule.h"

namespace
{
using managed::Ref;
using VeltoEngine::UI::FontData;

// "VeltoEngine.dll" is the engine's modules merged.
ScriptingClass FindFuzzClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    // The last argument lists the three assemblies that together stand in for the merged engine
    // assembly.
    return FindClassInTestAssemblies(
        assemblyFileName, nameSpace, name,
        {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kTextRenderingModuleAssembly, VeltoEngine::kUIModuleAssembly});
}

bool IsToolkitImage(ScriptingImage image)
{
    return image == managed::FindImage(VeltoEngine::kUIAssembly);
}
// Only the middle query is answered, by comparing the image with the loaded toolkit assembly; the
// other two stay null.
const ManagedSerializationScriptQueries kFuzzQueries = {nullptr, &IsToolkitImage, nullptr};

void ReadStored(SafeReader& reader, FontData& data)
{
    // Enters the same root that WriteSeed writes. Accepting any type lets a mutated root type
    // through, so the fields below it still get exercised.
    SafeReadEnterField(reader, "Base", "MonoBehaviour", nullptr, kSafeReadAcceptAnyType);
    SafeReadSetFrameTypeName(reader, data.GetClass()->GetName());
    TransferManagedObject(reader, &data, data.GetClass(), nullptr);
    SafeReadLeaveField(reader);
}

// The chained comparisons also bound the size itself. Size 14 with minimum 10 and maximum 40
// passes; size 14 with minimum 20 aborts because the minimum exceeds the size. The abort is what
// makes the fuzzer report the input.
void CheckSizes(FontData& data)
{
    const int32_t size = data.get_fontSize();
    if (size < 0 || size > 300 || data.get_minSize() < 0 || data.get_minSize() > size || data.get_maxSize() < size ||
        data.get_maxSize() > 300)
        std::abort();
}

// Runs the same transfer twice, once to build the tree and once to write the bytes, so the two
// describe the same fields in the same order.
void WriteSeed(const char* folder, const char* name, FontData& data)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, kNoTransferFlags);
    builder.EnterField("Base", "MonoBehaviour", nullptr, kNoFieldMetaFlags);
    TransferManagedObject(builder, &data, data.GetClass(), nullptr);
    builder.LeaveField();
    const std::vector<uint8_t> bytes =
        WriteBinaryWith([&data](StreamBinaryWriter& writer) { TransferManagedObject(writer, &data, data.GetClass(), nullptr); });
    // Both seeds carry the same tree and bytes; they differ in the leading value, 0 or 1, and in
    // the file name.
    WriteFuzzSeed(folder, name, MakeTreeAndBytesSeed(0, tree, bytes));
    WriteFuzzSeed(folder, std::string(name) + "-swapped", MakeTreeAndBytesSeed(1, tree, bytes));
}

void WriteSeeds(const char* folder)
{
    Ref<FontData> defaults = FontData::get_defaultFontData();
    WriteSeed(folder, "defaults", *defaults);
    Ref<FontData> outOfRange = FontData::get_defaultFontData();
    // Values chosen to break the rule CheckSizes tests: 400 is over the limit of 300, a minimum of
    // 500 exceeds the size, and a maximum of -5 is below both.
    outOfRange->set_fontSize(400);
    outOfRange->set_minSize(500);
    outOfRange->set_maxSize(-5);
    outOfRange->set_lineSpacing(-1.0f);
    outOfRange->set_alignment(static_cast<VeltoEngine::TextAnchor>(42));
    WriteSeed(folder, "out-of-range", *outOfRange);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    InitializeFontClassesForFuzzing();
    managed::InitializeRuntime();
    // The toolkit goes last because it builds on the core, text rendering and UI modules. All are
    // loaded before scripting starts, since FindFuzzClass searches the loaded assemblies.
    managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
    managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
    managed::LoadAssembly(VeltoEngine::kTextRenderingModuleRegistration);
    managed::LoadAssembly(VeltoEngine::kUIModuleRegistration);
    managed::LoadAssembly(VeltoEngine::kUIRegistration);
    StartScriptingForTests(&FindFuzzClass);
    RegisterBuiltinSerializationExecutors();
    Seam<ManagedSerializationScriptQueries>::Install(&kFuzzQueries);
    // Comes after the rest of the setup because writing seeds creates managed FontData objects and
    // runs the transfer code.
    WriteFuzzSeedsAndExitWhenAsked(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadTreeAndBytesWith(
        data, size, true,
        [](SafeReader& reader)
        {
            // A new record for each read keeps one input from affecting the next, and fields the
            // input lacks keep their default values.
            Ref<FontData> record = FontData::get_defaultFontData();
            ReadStored(reader, *record);
            CheckSizes(*record);
        },
        [](StreamBinaryReader& binary)
        {
            Ref<FontData> record = FontData::get_defaultFontData();
            // No tree guides this path: the bytes are taken in the order of the class's own
            // fields, so arbitrary bits land directly in the sizes.
            TransferManagedObject(binary, record.Get(), record->GetClass(), nullptr);
            CheckSizes(*record);
        });
    return 0;
}
