#pragma once

#include <lz4.h>

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/BinarySubProgramWriter.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class Texture;

// The stored form of a shader asset as the data maker writes it: the fields
// of Shader's transfer with the five program-data arrays filled, one block of
// the blob per platform. Tests, the program data fuzz target's seeds and the
// shader asset benchmark write theirs with it.
struct StoredShader
{
    core::string m_Name;
    SerializedShader m_ParsedForm;
    dynamic_array<uint32_t> platforms;
    dynamic_array<uint32_t> offsets;
    dynamic_array<uint32_t> compressedLengths;
    dynamic_array<uint32_t> decompressedLengths;
    dynamic_array<uint8_t> compressedBlob;
    std::vector<PPtr<Shader>> m_Dependencies;
    std::map<core::string, PPtr<Texture>> m_NonModifiableTextures;
    bool m_ShaderIsBaked = true;

    static const char* GetTypeString() { return "Shader"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Name);
        TRANSFER(m_ParsedForm);
        TRANSFER(platforms);
        TRANSFER(offsets);
        TRANSFER(compressedLengths);
        TRANSFER(decompressedLengths);
        TRANSFER(compressedBlob);
        TRANSFER(m_Dependencies);
        TRANSFER(m_NonModifiableTextures);
        TRANSFER(m_ShaderIsBaked);
        transfer.Align();
    }

    // The platform's program data as the next block, LZ4-compressed.
    void AddBlock(uint32_t platform, const std::vector<uint8_t>& data)
    {
        std::vector<char> packed(static_cast<size_t>(LZ4_compressBound(static_cast<int>(data.size()))));
        const int size = LZ4_compress_default(reinterpret_cast<const char*>(data.data()), packed.data(), static_cast<int>(data.size()),
                                              static_cast<int>(packed.size()));
        AddPackedBlock(platform, reinterpret_cast<const uint8_t*>(packed.data()), static_cast<size_t>(size),
                       static_cast<uint32_t>(data.size()));
    }

    // The platform's next block as given, already in LZ4 form, unpacking to
    // `decompressedLength` bytes.
    void AddPackedBlock(uint32_t platform, const uint8_t* packed, size_t packedLength, uint32_t decompressedLength)
    {
        platforms.push_back(platform);
        offsets.push_back(static_cast<uint32_t>(compressedBlob.size()));
        compressedLengths.push_back(static_cast<uint32_t>(packedLength));
        decompressedLengths.push_back(decompressedLength);
        for (size_t i = 0; i < packedLength; ++i)
            compressedBlob.push_back(packed[i]);
    }
};

// Program data holding the entries one after the other behind their table
// (the count, then each entry's offset and size).
inline std::vector<uint8_t> ProgramDataOf(const std::vector<std::vector<uint8_t>>& entries)
{
    BinarySubProgramWriter data;
    data.Word(static_cast<uint32_t>(entries.size()));
    uint32_t offset = 4 + 8 * static_cast<uint32_t>(entries.size());
    for (const std::vector<uint8_t>& entry : entries)
    {
        data.Word(offset).Word(static_cast<uint32_t>(entry.size()));
        offset += static_cast<uint32_t>(entry.size());
    }
    for (const std::vector<uint8_t>& entry : entries)
        data.Bytes(entry.data(), entry.size());
    return data.Data();
}
