// Fuzz target of the GI data file readers. Input: one byte choosing the kind
// (input workspace, radiosity core, probe-set core, albedo material data,
// visibility data, by its value modulo 5), then the file's bytes, read from
// a memory file through the paged stream; workspaces and radiosity cores
// the readers accept go on to the GI kit's update manager. Setting
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes one well-formed file of each kind
// there and exits.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Host/GIKit/GIUpdateManager.h"
#include "Host/GIKit/GeoMemory.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/MemoryFileSystem.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/GIDataReaders.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

using namespace Enlighten;

namespace
{
// Serves the kit from the C heap, so each block it asks for is a heap allocation of its own;
// std::free may take back what aligned_alloc gave.
class MallocAllocator : public Geo::GeoAllocator
{
public:
    void* AlignedAllocate(size_t size, size_t alignment, const char*, int, const char*) override
    {
        // aligned_alloc expects a size that is a multiple of the alignment, so the size is rounded
        // up: 20 bytes at alignment 16 become 35 / 16 * 16 = 32.
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void AlignedFree(void* memory, const char*, int, const char*) override { std::free(memory); }
};
MallocAllocator s_Allocator;
// Made once and kept across inputs, so what an input adds must be taken out again before that
// input ends.
CpuUpdateManager* s_Manager = nullptr;
constexpr const char* kPath = "mem:/gi-data.bin";

// Appends the value's bytes in host order with no padding between values, which is how the
// readers' ReadValue takes them back.
template <class T> void Put(std::vector<uint8_t>& bytes, T value)
{
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// Block i gets type i, platform 5, length 8 + i and that many copies of the letter 'a' + i; a
// count of 4 gives payloads of 8, 9, 10 and 11 bytes.
void PutBlocks(std::vector<uint8_t>& bytes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        Put<uint16_t>(bytes, static_cast<uint16_t>(i));
        Put<uint16_t>(bytes, 5);
        Put<int32_t>(bytes, 8 + i);
        bytes.insert(bytes.end(), static_cast<size_t>(8 + i), static_cast<uint8_t>('a' + i));
    }
}

// The fixed part must be as long as the one the kind's reader consumes after the version, and the
// blocks at least as many, or the seed is refused as cut short.
std::vector<uint8_t> Seed(uint8_t kind, int32_t version, size_t fixedPart, int blocks)
{
    std::vector<uint8_t> bytes{kind};
    Put<uint32_t>(bytes, kGIDataMagic);
    Put<int32_t>(bytes, version);
    bytes.insert(bytes.end(), fixedPart, 1);
    PutBlocks(bytes, blocks);
    return bytes;
}

// A 2 x 1 radiosity core (all blocks read) whose main block holds a
// two-patch list, as the GI kit takes it.
std::vector<uint8_t> PatchListCoreSeed()
{
    // 31 % 5 is 1, the radiosity core, and 31 & 0x1F is 31, so this one byte also sets the five
    // section bits.
    std::vector<uint8_t> bytes{31};
    Put<uint32_t>(bytes, kGIDataMagic);
    Put<int32_t>(bytes, kRadSystemCoreVersion);
    // 16 + 4 + 4 + 24 bytes make up the same 48-byte fixed part that the plain "rsc" seed fills
    // with ones.
    bytes.insert(bytes.end(), 16, 7);
    Put<int32_t>(bytes, 2);
    Put<int32_t>(bytes, 1);
    bytes.insert(bytes.end(), 24, 0);
    std::vector<uint8_t> main;
    for (int32_t value : {2, 1, 2})
        Put<int32_t>(main, value);
    for (float value : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f})
        Put<float>(main, value);
    for (int32_t value : {0, 1})
        Put<int32_t>(main, value);
    Put<uint16_t>(bytes, 0);
    Put<uint16_t>(bytes, 5);
    // Three integers, sixteen floats and two integers come to 12 + 64 + 8 = 84 bytes.
    Put<int32_t>(bytes, static_cast<int32_t>(main.size()));
    bytes.insert(bytes.end(), main.begin(), main.end());
    PutBlocks(bytes, 3);
    return bytes;
}

void WriteGIDataSeeds(const char* folder)
{
    WriteFuzzSeed(folder, "rsc-patches", PatchListCoreSeed());
    WriteFuzzSeed(folder, "iws", Seed(0, kInputWorkspaceVersion, 16, 4));
    WriteFuzzSeed(folder, "rsc", Seed(1, kRadSystemCoreVersion, 48, 4));
    WriteFuzzSeed(folder, "rpc", Seed(2, kRadProbeSetCoreVersion, 192, 5));
    WriteFuzzSeed(folder, "caw", Seed(3, kClusterAlbedoWorkspaceMaterialDataVersion, 16, 2));
    std::vector<uint8_t> vis{4};
    Put<int32_t>(vis, 12);
    vis.insert(vis.end(), 12, 'v');
    WriteFuzzSeed(folder, "vis", vis);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Comes first, as a run that only writes seeds needs neither the memory file system nor the
    // kit.
    WriteFuzzSeedsAndExitWhenAsked(&WriteGIDataSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    GetFileSystem().Mount(&GetFileSystem().GetMemory());
    // The allocator is installed before the manager, the first kit object, is made.
    Seam<Geo::GeoAllocator>::Install(&s_Allocator);
    s_Manager = GeoNew<CpuUpdateManager>("fuzz manager", UpdateManagerProperties{});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    {
        FileAccessor writer;
        if (!writer.Open(kPath, kFileModeWrite))
            return 0;
        uint64_t written = 0;
        if (size > 1)
            writer.Write(size - 1, data + 1, &written);
        // Closed before the same path is opened for reading, because the stream takes the file's
        // size just once, when it is constructed.
        writer.Close();
    }
    FileAccessor file;
    if (!file.Open(kPath, kFileModeRead))
        return 0;
    VeltoGeoStream stream(file);
    switch (data[0] % 5)
    {
    case 0:
    {
        InputWorkspace* workspace = ReadInputWorkspace(stream, 0xFFFFFFFFu);
        // The kit takes what the reader accepted.
        if (workspace != nullptr)
            if (CpuSystem* system = s_Manager->AllocateSystem(workspace, nullptr, 1); system != nullptr && s_Manager->AddSystem(system))
                s_Manager->RemoveSystem(system->GetId());
        // Freed only after the system built on the workspace has left the manager; a refused file
        // arrives here as null, which the function accepts.
        FreeInputWorkspace(workspace);
        break;
    }
    case 1:
    {
        // The low five bits of the kind byte double as the section mask. As 5 and 32 share no
        // factor, the kind bytes 1, 6, 11 and so on up to 156 reach all 32 masks.
        RadSystemCore* core = ReadRadSystemCore(stream, data[0] & 0x1F);
        if (core != nullptr)
        {
            SolutionSpace* space = s_Manager->AllocateSolutionSpace(core, nullptr, nullptr, kIrradianceOutputRgb9e5);
            s_Manager->ReleaseSolutionSpaces(&space, 1);
        }
        FreeRadSystemCore(core);
        break;
    }
    case 2:
        FreeRadProbeSetCore(ReadRadProbeSetCore(stream, 0xFFFFFFFFu));
        break;
    case 3:
        FreeClusterAlbedoWorkspaceMaterialData(ReadClusterAlbedoWorkspaceMaterialData(stream));
        break;
    default:
        FreeVisibilityData(ReadVisibilityData(stream));
        break;
    }
    file.Close();
    return 0;
}
