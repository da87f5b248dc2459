#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Archive/ArchiveFormat.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// Builds bundle archives: "VeltoFS" with stored, LZ4 or LZMA blocks, its
// block-info after the header or at the end, with or without a directory, and
// the older forms the reader accepts. Tests and the data maker use it.
class ArchiveWriter
{
public:
    enum Form
    {
        kFormStorage,    // "VeltoFS"
        kFormWebV6,      // "VeltoWeb" signature over the "VeltoFS" fields
        kFormWeb,        // "VeltoWeb": one LZMA stream
        kFormRaw,        // "VeltoRaw": one stored stream
        kFormOldArchive, // "VeltoArchive"
    };

    struct Options
    {
        Form form = kFormStorage;
        // "VeltoFS": type of every block and of the block-info.
        uint32_t blockCompression = kArchiveCompressionNone;
        uint32_t blockInfoCompression = kArchiveCompressionNone;
        uint32_t blockSize = 128 * 1024;
        bool streamedBlocks = false;
        bool blockInfoAtEnd = false;
        bool withDirectory = true;
        bool headerLengthWithoutSignature = false;
        // "VeltoFS": the block-info prefix holds the data hash
        // (ComputeArchiveDataHash), which the reader checks.
        bool withDataHash = false;
        // Version of the older single-stream forms (1 to 5).
        uint32_t legacyVersion = 3;
        core::string bundleVersion{"5.x.x"};
        core::string engineRevision{kArchiveEngineRevision};
    };

    explicit ArchiveWriter(MemLabelId label = kMemFile) : m_Data(label) {}

    // Files are laid out in the data stream in the order they are added.
    void AddFile(const char* path, const void* data, uint64_t size, uint32_t flags = 0);
    void AddDirectory(const char* path);

    // The whole archive; false when a coder fails or a size does not fit its
    // field.
    bool Write(const Options& options, dynamic_array<uint8_t>& archive) const;
    // Written through the atomic file writer.
    bool WriteToFile(const Options& options, const char* path) const;

    // LZ4 (types 2 and 3) or LZMA (type 1, with its 5 property bytes) of one
    // block; false when the coder fails.
    static bool Compress(uint32_t type, const uint8_t* data, size_t size, dynamic_array<uint8_t>& packed);

private:
    bool WriteStorage(const Options& options, dynamic_array<uint8_t>& archive) const;
    bool WriteSingleStream(const Options& options, dynamic_array<uint8_t>& archive) const;
    bool WriteOldArchive(const Options& options, dynamic_array<uint8_t>& archive) const;
    // Splits the data into blocks of the options' size and type.
    bool BuildBlocks(const Options& options, dynamic_array<ArchiveBlock>& blocks, dynamic_array<uint8_t>& stored) const;

    std::vector<ArchiveNode> m_Nodes;
    dynamic_array<uint8_t> m_Data;
};
