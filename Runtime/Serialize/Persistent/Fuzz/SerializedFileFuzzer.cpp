// Fuzz target of the serialized-file reader: the input is a whole file. The
// header, the metadata (type records and their trees, the object table, script
// types, externals) and the post-load pass are read and every object is looked
// up again. Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes a seed corpus of
// files made by the writer (several versions, both byte orders, with and
// without type trees) there and exits.

#include <cstdlib>
#include <string>

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/File/FileObjects.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Persistent/SerializedFile.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
struct SeedRecord
{
    int32_t m_Count = 3;
    core::string m_Name = core::string("seed");
    dynamic_array<float> m_Weights;
    static const char* GetTypeString() { return "SeedRecord"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Count);
        TRANSFER(m_Name);
        TRANSFER(m_Weights);
    }
};

void WriteSeeds(const char* folder)
{
    SeedRecord record;
    record.m_Weights.push_back(0.5f);
    TypeTree tree;
    {
        TypeTreeBuilder builder(tree, kNoTransferFlags);
        builder.EnterField("Base", SeedRecord::GetTypeString(), &record, kNoFieldMetaFlags);
        record.Transfer(builder);
        builder.LeaveField();
    }
    const uint8_t bytes[20] = {3, 0, 0, 0, 4, 0, 0, 0, 's', 'e', 'e', 'd', 1, 0, 0, 0, 0, 0, 0, 0x3F};
    for (uint32_t version : {5u, 8u, 9u, 11u, 14u, 15u, 16u, 17u})
    {
        for (bool bigEndian : {false, true})
        {
            for (bool trees : {true, false})
            {
                if (!trees && version < 13)
                    continue;
                SerializedFileWriter writer(version, bigEndian, trees);
                const uint32_t type = writer.AddType(1, &tree);
                writer.AddObject(1, type, bytes, sizeof(bytes));
                writer.AddObject(7, type, bytes, sizeof(bytes));
                writer.AddScriptType(1, 12000);
                writer.AddExternal("library/velto default resources");
                dynamic_array<uint8_t> file;
                writer.Write(file);
                WriteFuzzSeed(folder, "v" + std::to_string(version) + (bigEndian ? "-big" : "-little") + (trees ? "" : "-notrees"), file.data(),
                              file.size());
            }
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterObjectModelClasses();
    InitializeTypeRegistry();
    WriteFuzzSeedsAndExitWhenAsked(&WriteSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SerializedFile* file = NewFileObject<SerializedFile>(kMemSerialization);
    if (file->OpenFromMemory(data, size) == kSerializedFileOpenSucceeded)
    {
        // What the reader promises of every entry it keeps (a table out of
        // path-id order only makes look-ups miss).
        for (const SerializedObjectEntry& entry : file->GetObjects())
        {
            file->FindObject(entry.pathID);
            if (entry.typeIndex >= file->GetTypes().size() || uint64_t(entry.byteStart) + entry.byteSize > size)
                std::abort();
        }
    }
    file->Release();
    return 0;
}
