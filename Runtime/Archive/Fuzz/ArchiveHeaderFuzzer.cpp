// Fuzz target of the archive description reader: the header of every form,
// the block-info (stored or compressed) with its block table and directory,
// and the older forms' directory.
//
// Input: the archive file's bytes. Setting VELTO_FUZZ_WRITE_SEEDS=<folder>
// writes the seed corpus made by the writer there and exits.
#include <cstdint>
#include <cstdlib>

#include "Runtime/Archive/ArchiveFormat.h"
#include "Runtime/Archive/Fuzz/ArchiveFuzzSeeds.h"
#include "Runtime/Logging/LogHooks.h"

namespace
{
// Crosses the five forms with info values 0 to 3, so at most 20 seeds are written. The two files
// take 1200 + 1800 bytes and so use up the 3000 sample bytes exactly.
void WriteArchiveHeaderSeeds(const char* folder)
{
    const std::vector<uint8_t> bytes = ArchiveFuzzSampleBytes(3000);
    ArchiveWriter writer;
    writer.AddFile("globalgamemanagers", bytes.data(), 1200);
    writer.AddDirectory("Managed");
    writer.AddFile("Managed/level0.assets", bytes.data() + 1200, 1800);
    const ArchiveWriter::Form forms[] = {ArchiveWriter::kFormStorage, ArchiveWriter::kFormWebV6, ArchiveWriter::kFormWeb, ArchiveWriter::kFormRaw,
                                         ArchiveWriter::kFormOldArchive};
    int index = 0;
    for (ArchiveWriter::Form form : forms)
    {
        // One number sets several options together, so each form meets different layouts without a
        // loop per option: 1 puts the block-info at the end, 2 changes how the header length is
        // counted, and 3 puts the block-info at the end and leaves out the directory.
        for (uint32_t info = 0; info < 4; ++info)
        {
            ArchiveWriter::Options options;
            options.form = form;
            options.blockCompression = info;
            options.blockInfoCompression = info;
            options.blockInfoAtEnd = (info & 1) != 0;
            options.headerLengthWithoutSignature = info == 2;
            options.withDirectory = info != 3;
            options.legacyVersion = 1 + info;
            options.blockSize = 1024;
            dynamic_array<uint8_t> archive(kMemTempAlloc);
            // The index moves on only when the writer succeeds, so seed names stay consecutive if
            // a combination is refused.
            if (writer.Write(options, archive))
                WriteFuzzSeed(folder, "archive-" + std::to_string(index++), archive.data(), archive.size());
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteArchiveHeaderSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryByteSource source(data, size);
    ArchiveDescription description;
    if (ReadArchiveDescription(source, 0, description) != kArchiveReadOk)
        return 0;
    dynamic_array<int64_t> uncompressed(kMemTempAlloc);
    dynamic_array<int64_t> compressed(kMemTempAlloc);
    BuildArchiveBlockOffsets(description.blocks, uncompressed, compressed);
    // A description can be read successfully while its directory is still to come. The older
    // forms' reader is then tried at dataStart, on the source's bytes as they are.
    if (!description.directoryComplete)
    {
        std::vector<ArchiveNode> nodes;
        (void)ReadLegacyDirectory(source, static_cast<uint64_t>(description.dataStart), nodes);
    }
    for (const ArchiveNode& node : description.nodes)
        (void)LegacyNodeFlagsForPath(node.path.c_str());
    return 0;
}
