// Fuzz target of the type-converting reader and the binary reader.
//
// Input: a FuzzRecord stored with its tree (TreeAndBytesInput.h). A tree that
// is read drives the SafeReader over the bytes into a FuzzRecord; the bytes
// are also read by the StreamBinaryReader.
// Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus made by the
// writers there and exits.

#include <cstdint>

#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/FuzzRecord.h"
#include "Runtime/Serialize/Fuzz/TreeAndBytesInput.h"

namespace
{
void WriteSafeReaderSeeds(const char* folder)
{
    FuzzRecord record = MakeFuzzRecord();
    TypeTree tree;
    BuildTypeTree(record, tree);
    const std::vector<uint8_t> bytes = WriteBinary(record);
    WriteFuzzSeed(folder, "record", MakeTreeAndBytesSeed(0, tree, bytes));
    WriteFuzzSeed(folder, "record-swapped-flag", MakeTreeAndBytesSeed(1, tree, bytes));

    FuzzRecord empty;
    WriteFuzzSeed(folder, "empty-record", MakeTreeAndBytesSeed(0, tree, WriteBinary(empty)));

    // A stored layout that differs: the tree of a record whose elements were
    // read under another version, with fields in another order.
    TypeTree older = tree;
    older.GetNode(0).m_Version = 1;
    WriteFuzzSeed(folder, "older-version", MakeTreeAndBytesSeed(0, older, bytes));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteSafeReaderSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    RegisterDefaultSafeReadConverters();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadTreeAndBytesInput<FuzzRecord>(data, size, [](const FuzzRecord&) {});
    return 0;
}
