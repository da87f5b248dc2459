#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeIO.h"

// The input of the fuzz targets that read one record as a serialized file
// stores it: one flag byte (bit 0: the data has the other byte order), the
// stored tree's byte length (32-bit little-endian), the stored tree in blob
// form, then the record's bytes.

inline std::vector<uint8_t> MakeTreeAndBytesSeed(uint8_t flags, const TypeTree& tree, const std::vector<uint8_t>& bytes)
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

// Splits the input and reads its record both ways over the same bytes:
// `safeRead` gets a type-converting reader under the stored tree (only when
// the tree reads), then `binaryRead` a binary reader. The binary reader swaps
// bytes with the input's flag only when `binarySwaps` is set.
template <class SafeRead, class BinaryRead>
void ReadTreeAndBytesWith(const uint8_t* data, size_t size, bool binarySwaps, SafeRead&& safeRead, BinaryRead&& binaryRead)
{
    if (size < 5)
        return;
    const TransferFlags flags = (data[0] & 1) != 0 ? kSwapEndianess : kNoTransferFlags;
    uint32_t treeLength;
    std::memcpy(&treeLength, data + 1, 4);
    if (treeLength > size - 5)
        return;
    const uint8_t* cursor = data + 5;
    const uint8_t* objectStart = cursor + treeLength;
    const size_t objectSize = static_cast<size_t>(data + size - objectStart);
    BytesCache blocks(std::vector<uint8_t>(objectStart, data + size));

    TypeTree tree;
    if (ReadTypeTreeBlob(tree, cursor, objectStart, false))
    {
        SafeReader reader(flags, kMemDefault, tree.Root(), 0, objectSize);
        reader.GetCachedReader().InitRead(blocks.Cache(), 0, objectSize);
        safeRead(reader);
        reader.GetCachedReader().End();
    }

    StreamBinaryReader binary(binarySwaps ? flags : kNoTransferFlags);
    binary.GetCachedReader().InitRead(blocks.Cache(), 0, objectSize);
    binaryRead(binary);
    binary.GetCachedReader().End();
}

// Reads a Record from the input both ways: by the type-converting reader
// under the stored tree (when the tree reads), then by the binary reader.
// Each record read is handed to `use` before it goes.
template <class Record, class Use> void ReadTreeAndBytesInput(const uint8_t* data, size_t size, Use&& use)
{
    ReadTreeAndBytesWith(
        data, size, false,
        [&use](SafeReader& reader)
        {
            Record record;
            SafeReadEnterField(reader, "Base", Record::GetTypeString(), nullptr, kSafeReadAcceptAnyType);
            record.Transfer(reader);
            SafeReadLeaveField(reader);
            use(record);
        },
        [&use](StreamBinaryReader& binary)
        {
            Record plain;
            plain.Transfer(binary);
            use(plain);
        });
}
