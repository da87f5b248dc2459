/*
 * Writes small GI data files into a test folder, loads them with LoadSceneGIData and checks what
 * the GIDataStore then holds. A mapping lists the hashes to load, and each hash leads to a group
 * of files that is stored only if all of them load. Loading and CommitScene get the same scene
 * number before anything is looked up. Each test removes what was stored, since the fixture
 * expects no live block at the end.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "Host/GIKit/GeoMemory.h"
#include "Host/GIKit/GeoRGBXTexture.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/GIDataStore.h"
#include "Runtime/GI/GISceneDataLoading.h"
#include "Runtime/GI/Tests/GITestAllocator.h"
#include "Runtime/Logging/Tests/LogCapture.h"

using namespace Enlighten;

namespace
{
// Appends the value's raw bytes in the machine's byte order. Callers name T to fix the width:
// PutValue<uint16_t>(bytes, 5) adds two bytes, where a deduced int would add four.
template <class T> void PutValue(std::string& bytes, T value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

// Builds a header of 8 bytes, fixedPart filler bytes and then 16 bytes per block: 2 + 2 + 4 + 8. A
// fixed part of 16 with 4 blocks gives 8 + 16 + 64 = 88 bytes.
std::string BlockFile(int32_t version, size_t fixedPart, int blocks)
{
    std::string bytes;
    PutValue<uint32_t>(bytes, kGIDataMagic);
    PutValue<int32_t>(bytes, version);
    bytes.append(fixedPart, '\1');
    for (int i = 0; i < blocks; ++i)
    {
        PutValue<uint16_t>(bytes, static_cast<uint16_t>(i));
        PutValue<uint16_t>(bytes, 5);
        // Matches the eight payload bytes appended next, so the two have to change together.
        PutValue<int32_t>(bytes, 8);
        bytes.append(8, 'b');
    }
    return bytes;
}

// Two dimensions and then the elements: 2 x 2 at 4 bytes gives 8 + 16 = 24 bytes. The product is
// formed in int32_t before it is widened, so the dimensions have to stay small.
std::string SizedFile(int32_t width, int32_t height, size_t elementSize)
{
    std::string bytes;
    PutValue<int32_t>(bytes, width);
    PutValue<int32_t>(bytes, height);
    bytes.append(static_cast<size_t>(width * height) * elementSize, '\2');
    return bytes;
}

class GISceneDataLoadingTest : public FileTestFolder
{
protected:
    void SetUp() override
    {
        FileTestFolder::SetUp();
        m_AllocatorSeam.Install(&m_Allocator);
        m_Folder = Path("GIData");
        mkdir(m_Folder.c_str(), 0755);
    }
    // The test body has returned by now and its store is gone. The count therefore also covers
    // blocks taken for a system or probe set that was rejected halfway.
    void TearDown() override
    {
        EXPECT_EQ(m_Allocator.live, 0);
        FileTestFolder::TearDown();
    }
    // The first two characters of the relative path name a subfolder, which must exist before the
    // file is written. The result of mkdir is ignored because later files of the same hash find
    // the folder already there.
    void Write(const Hash128& hash, const char* extension, const std::string& bytes)
    {
        const core::string relative = MakeGIDataFilePath(hash, extension);
        mkdir((m_Folder + "/" + std::string(relative.c_str(), 2)).c_str(), 0755);
        WriteText(m_Folder + "/" + relative.c_str(), bytes);
    }
    void WriteSystem(const Hash128& hash)
    {
        Write(hash, "iws.neo", BlockFile(kInputWorkspaceVersion, 16, 4));
        std::string vis;
        // The count matches the four bytes that follow it.
        PutValue<int32_t>(vis, 4);
        vis.append("visi");
        Write(hash, "vis", vis);
        Write(hash, "rsc.neo", BlockFile(kRadSystemCoreVersion, 48, 4));
        Write(hash, "rgb", SizedFile(2, 2, 4));
        Write(hash, "ecm", SizedFile(2, 2, 4));
        Write(hash, "caw", BlockFile(kClusterAlbedoWorkspaceMaterialDataVersion, 16, 2));
    }
    void WriteProbeSet(const Hash128& hash, bool withPositions)
    {
        Write(hash, "rpc.neo", BlockFile(kRadProbeSetCoreVersion, 192, 5));
        std::string positions;
        // Two positions of 16 bytes each make up the 32 bytes below.
        PutValue<uint32_t>(positions, 2);
        positions.append(32, '\3');
        if (withPositions)
            Write(hash, "pos", positions);
    }
    GITestAllocator m_Allocator;
    // Declared after m_Allocator, so it is destroyed first, while the allocator it points to still
    // exists.
    Seam<Geo::GeoAllocator>::ScopedOverride m_AllocatorSeam;
    std::string m_Folder;
};
} // namespace

TEST_F(GISceneDataLoadingTest, ASystemWithOneBadFileIsNotStoredButEveryFileIsRead)
{
    const Hash128 good(0x11, 1), bad(0x22, 2);
    WriteSystem(good);
    WriteSystem(bad);
    // Has to follow WriteSystem, which would otherwise put the good file back. Two bytes cannot
    // even hold the count of four bytes.
    Write(bad, "vis", "xx"); // too short
    Write(bad, "caw", "short"); // and a second bad one, still read
    EnlightenSceneMapping mapping;
    for (const Hash128& hash : {good, bad})
    {
        EnlightenSystemInformation system;
        system.radiositySystemHash = hash;
        mapping.GetSystems().push_back(system);
    }
    GIDataStore store;
    LogCapture log;
    LoadSceneGIData(store, 7, m_Folder.c_str(), mapping);
    store.CommitScene(7);
    EXPECT_EQ(store.GetSystemCount(), 1u);
    GISystemData* loaded = store.FindSystem(good);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded->inputWorkspace, nullptr);
    EXPECT_NE(loaded->radSystemCore, nullptr);
    EXPECT_EQ(static_cast<Geo::GeoRGBXTexture*>(loaded->rgbxTexture)->GetWidth(), 2);
    EXPECT_EQ(static_cast<GITexelIdMap*>(loaded->texelIdMap)->texels.size(), 4u);
    EXPECT_EQ(store.FindSystem(bad), nullptr);
    const core::string badVis = MakeGIDataFilePath(bad, "vis");
    const core::string badCaw = MakeGIDataFilePath(bad, "caw");
    // The exact messages in this order show that loading went on after the first failure and read
    // "vis" before "caw".
    ASSERT_EQ(log.Messages().size(), 2u);
    EXPECT_EQ(log.Messages()[0], std::string("Failed reading from: '") + badVis.c_str() + "'.\n");
    EXPECT_EQ(log.Messages()[1], std::string("Failed reading from: '") + badCaw.c_str() + "'.\n");
    store.RemoveSystem(good);
}

// Here a file is missing, not malformed, so the log reports a failed opening where a damaged file
// gives a failed reading.
TEST_F(GISceneDataLoadingTest, AProbeSetWithoutItsPositionsIsNotStored)
{
    const Hash128 complete(0x33, 3), withoutPositions(0x44, 4);
    WriteProbeSet(complete, true);
    WriteProbeSet(withoutPositions, false);
    EnlightenSceneMapping mapping;
    mapping.GetProbesets().push_back(complete);
    mapping.GetProbesets().push_back(withoutPositions);
    GIDataStore store;
    LogCapture log;
    LoadSceneGIData(store, 2, m_Folder.c_str(), mapping);
    store.CommitScene(2);
    EXPECT_EQ(store.GetProbeSetCount(), 1u);
    ASSERT_NE(store.FindProbeSet(complete), nullptr);
    EXPECT_EQ(static_cast<ProbeSetPositions*>(store.FindProbeSet(complete)->probeSetPositions)->positions.size(), 2u);
    EXPECT_EQ(store.FindProbeSet(withoutPositions), nullptr);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("Failed opening GI file at relative path: '"), std::string::npos);
    store.RemoveProbeSet(complete);
}
