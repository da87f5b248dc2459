/*
 * Writes one of each GI data file with the writers and loads them back through the folder readers,
 * so a change of layout on one side alone shows up. Each file goes into the folder named by its
 * hash, and a system or probe set is read only after its files are all in place. The objects
 * written point at arrays on the stack, while those read back own their memory and must be
 * released before the allocator count is checked.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "Host/GIKit/GeoRGBXTexture.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/GIDataStore.h"
#include "Runtime/GI/GIDataWriters.h"
#include "Runtime/GI/GISceneDataLoading.h"
#include "Runtime/GI/Tests/GITestAllocator.h"

using namespace Enlighten;

namespace
{
// Files written by the writers into a GI data folder, read back by the
// readers the player uses.
class GIDataWritersTest : public FileTestFolder
{
protected:
    void SetUp() override
    {
        FileTestFolder::SetUp();
        m_AllocatorSeam.Install(&m_Allocator);
        m_Folder = Path("GIData");
        mkdir(m_Folder.c_str(), 0755);
    }
    void TearDown() override
    {
        EXPECT_EQ(m_Allocator.live, 0);
        FileTestFolder::TearDown();
    }
    void Write(const Hash128& hash, const char* extension, const dynamic_array<uint8_t>& bytes)
    {
        const core::string relative = MakeGIDataFilePath(hash, extension);
        // The two-character subfolder has to exist before the file can be written. All the files
        // of one hash share it, so from the second on this call finds it there; the result is not
        // looked at.
        mkdir((m_Folder + "/" + std::string(relative.c_str(), 2)).c_str(), 0755);
        WriteText(m_Folder + "/" + relative.c_str(), std::string(bytes.begin(), bytes.end()));
    }

    GITestAllocator m_Allocator;
    Seam<Geo::GeoAllocator>::ScopedOverride m_AllocatorSeam;
    std::string m_Folder;
};
} // namespace

TEST_F(GIDataWritersTest, AWrittenSystemAndProbeSetReadBack)
{
    const Hash128 hash(0x3f, 0xc1);
    alignas(16) int32_t size[2] = {8, 4};
    alignas(16) uint8_t block[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

    InputWorkspace workspace{};
    std::memset(workspace.systemId, 7, sizeof(workspace.systemId));
    workspace.m_MainBlock.m_DataStart = size;
    workspace.m_MainBlock.m_Length = sizeof(size);
    // Only the middle optional block has data. Its neighbours stay empty, so the reader must keep
    // the block in its place, and the type 9 must come back unchanged.
    workspace.m_Blocks[1].m_DataStart = block;
    workspace.m_Blocks[1].m_Length = sizeof(block);
    workspace.m_Blocks[1].m_Type = 9;
    dynamic_array<uint8_t> bytes;
    WriteInputWorkspace(workspace, bytes);
    Write(hash, "iws.neo", bytes);

    const uint8_t visibility[5] = {1, 2, 3, 4, 5};
    // One array serves all the writers in turn, so it is emptied before each of them.
    bytes.clear();
    // The bytes carry no length of their own, so it is passed along with them.
    WriteVisibilityData(visibility, sizeof(visibility), bytes);
    Write(hash, "vis", bytes);

    RadSystemCore core;
    // Fills in the fields this test does not set, in place of zeroing the object as for the
    // workspace above.
    InitRadSystemCore(core);
    core.m_OutputWidth = 8;
    core.m_OutputHeight = 4;
    core.m_MainBlock.m_DataStart = size;
    core.m_MainBlock.m_Length = sizeof(size);
    bytes.clear();
    WriteRadSystemCore(core, bytes);
    Write(hash, "rsc.neo", bytes);

    // Two texels with different values: byte 4 of the result is the first byte of the second
    // texel, 8, which would not match if the texels were shifted or swapped.
    const uint8_t texels[2 * 1 * 4] = {9, 9, 9, 9, 8, 8, 8, 8};
    bytes.clear();
    WriteRGBXTexture(2, 1, texels, bytes);
    Write(hash, "rgb", bytes);

    GITexelIdMap map;
    map.width = 2;
    map.height = 2;
    // Four ids for the 2 x 2 map, with one repeated. The last one, 6, is checked after reading, so
    // the whole map must have been read.
    for (uint32_t id : {4u, 4u, 5u, 6u})
        map.texels.push_back(id);
    bytes.clear();
    WriteGITexelIdMap(map, bytes);
    Write(hash, "ecm", bytes);

    ClusterAlbedoWorkspaceMaterialData material{};
    material.m_MainBlock.m_DataStart = block;
    material.m_MainBlock.m_Length = sizeof(block);
    bytes.clear();
    WriteClusterAlbedoWorkspaceMaterialData(material, bytes);
    Write(hash, "caw", bytes);

    GISystemData system;
    // Loads the six files written above by hash and extension into one record.
    ASSERT_TRUE(ReadGISystemDataFiles(m_Folder.c_str(), hash, system));
    EXPECT_EQ(std::memcmp(system.inputWorkspace->systemId, workspace.systemId, 16), 0);
    ASSERT_EQ(system.inputWorkspace->m_Blocks[1].m_Length, 12);
    EXPECT_EQ(system.inputWorkspace->m_Blocks[1].m_Type, 9);
    EXPECT_EQ(std::memcmp(system.inputWorkspace->m_Blocks[1].m_DataStart, block, sizeof(block)), 0);
    EXPECT_EQ(system.radSystemCore->m_OutputWidth, 8);
    EXPECT_EQ(system.radSystemCore->m_OutputHeight, 4);
    EXPECT_EQ(static_cast<Geo::GeoRGBXTexture*>(system.rgbxTexture)->GetTexels()[4], 8);
    EXPECT_EQ(static_cast<GITexelIdMap*>(system.texelIdMap)->texels[3], 6u);
    EXPECT_EQ(system.clusterAlbedoWorkspaceMaterialData->m_MainBlock.m_Length, 12);
    EXPECT_EQ(std::memcmp(system.visibilityData, visibility, sizeof(visibility)), 0);
    // Frees what the read allocated. The objects built by hand above must not be released this
    // way, since their data lies on the stack.
    system.Release();

    RadProbeSetCore probeCore;
    InitRadProbeSetCore(probeCore);
    probeCore.m_NumProbes = 3;
    bytes.clear();
    WriteRadProbeSetCore(probeCore, bytes);
    Write(hash, "rpc.neo", bytes);
    ProbeSetPositions positions;
    // One position against the 3 probes of the core above: the two files are read independently,
    // and the read succeeds although the counts differ.
    positions.positions.push_back(Vector4f(1, 2, 3, 1));
    bytes.clear();
    WriteProbeSetPositions(positions, bytes);
    Write(hash, "pos", bytes);

    GIProbeSetData probeSet;
    ASSERT_TRUE(ReadGIProbeSetDataFiles(m_Folder.c_str(), hash, probeSet));
    EXPECT_EQ(probeSet.radProbeSetCore->m_NumProbes, 3);
    ASSERT_EQ(static_cast<ProbeSetPositions*>(probeSet.probeSetPositions)->positions.size(), 1u);
    EXPECT_EQ(static_cast<ProbeSetPositions*>(probeSet.probeSetPositions)->positions[0], Vector4f(1, 2, 3, 1));
    // Releases the core and the positions together, which brings the live count back to zero for
    // TearDown.
    probeSet.Release();
}
