// Fuzz target of the type-converting reader and the binary reader.
//
// Input: one flag byte (bit 0: the data has the other byte order), the stored
// tree's byte length (32-bit little-endian), the stored tree in blob form, then
// the object's bytes. A tree that is read drives the SafeReader over the bytes
// into a FuzzRecord; the bytes are also read by the StreamBinaryReader.
// Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus made by the
// writers there and exits.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/FuzzRecord.h"

namespace
{
std::vector<uint8_t> MakeSafeReaderSeed(uint8_t flags, const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> stored;
    WriteTypeTreeBlob(tree, stored, false);
    std::vector<uint8_t> seed(1, flags);
    const uint32_t length = static_cast<uint32_t>(stored.size());
    const uint8_t* lengthBytes = reinterpret_cast<const uint8_t*>(&length);
    seed.insert(seed.end(), lengthBytes, lengthBytes + 4);
    seed.insert(seed.end(), stored.begin(), stored.end());
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    return seed;
}

void WriteSafeReaderSeeds(const char* folder)
{
    FuzzRecord record = MakeFuzzRecord();
    TypeTree tree;
    BuildTypeTree(record, tree);
    const std::vector<uint8_t> bytes = WriteBinary(record);
    WriteFuzzSeed(folder, "record", MakeSafeReaderSeed(0, tree, bytes));
    WriteFuzzSeed(folder, "record-swapped-flag", MakeSafeReaderSeed(1, tree, bytes));

    FuzzRecord empty;
    WriteFuzzSeed(folder, "empty-record", MakeSafeReaderSeed(0, tree, WriteBinary(empty)));

    // A stored layout that differs: the tree of a record whose elements were
    // read under another version, with fields in another order.
    TypeTree older = tree;
    older.GetNode(0).m_Version = 1;
    WriteFuzzSeed(folder, "older-version", MakeSafeReaderSeed(0, older, bytes));
}

bool SilenceFuzzConsole(void*, const char*, va_list)
{
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("VELTO_FUZZ_WRITE_SEEDS"))
    {
        WriteSafeReaderSeeds(folder);
        std::exit(0);
    }
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    RegisterDefaultSafeReadConverters();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const TransferFlags flags = (data[0] & 1) != 0 ? kSwapEndianess : kNoTransferFlags;
    uint32_t treeLength;
    std::memcpy(&treeLength, data + 1, 4);
    if (treeLength > size - 5)
        return 0;
    const uint8_t* cursor = data + 5;
    const uint8_t* objectStart = cursor + treeLength;
    const size_t objectSize = static_cast<size_t>(data + size - objectStart);
    BytesCache blocks(std::vector<uint8_t>(objectStart, data + size));

    TypeTree tree;
    if (ReadTypeTreeBlob(tree, cursor, objectStart, false))
    {
        FuzzRecord record;
        SafeReader reader(flags, kMemDefault, tree.Root(), 0, objectSize);
        reader.GetCachedReader().InitRead(blocks.Cache(), 0, objectSize);
        SafeReadEnterField(reader, "Base", FuzzRecord::GetTypeString(), nullptr, kSafeReadAcceptAnyType);
        record.Transfer(reader);
        SafeReadLeaveField(reader);
        reader.GetCachedReader().End();
    }

    FuzzRecord plain;
    StreamBinaryReader binary;
    binary.GetCachedReader().InitRead(blocks.Cache(), 0, objectSize);
    plain.Transfer(binary);
    binary.GetCachedReader().End();
    return 0;
}
