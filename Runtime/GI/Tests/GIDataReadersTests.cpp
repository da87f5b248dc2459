/*
 * Checks the readers that turn GI data files into objects, using files laid out byte by byte in
 * memory and written to disk. Covered are the block layout, the mask that picks optional blocks,
 * wrong headers, files cut short and lengths too large to be true. An allocator that counts live
 * allocations is installed for each test, so a reader that fails halfway has to give back what it
 * had already allocated.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Host/GIKit/GeoMemory.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/GIDataReaders.h"
#include "Runtime/GI/Tests/GITestAllocator.h"

using namespace Enlighten;

namespace
{
// Kept outside the fixture so that the log callback, a lambda without captures, can reach it. It
// outlives each test and is cleared in SetUp.
std::vector<std::string> s_Logged;

// A data-block file laid out byte by byte.
class DataFile
{
public:
    // Starts the file with the 8-byte header of magic and version. Put copies values in the
    // machine's own byte order.
    DataFile(uint32_t magic, int32_t version) { Put(magic).Put(version); }
    template <class T> DataFile& Put(T value)
    {
        const char* bytes = reinterpret_cast<const char*>(&value);
        m_Bytes.append(bytes, sizeof(T));
        return *this;
    }
    DataFile& Fill(size_t count, char value)
    {
        m_Bytes.append(count, value);
        return *this;
    }
    // A block is a 16-bit type, a 16-bit platform (here 5), a 32-bit length and then the data, so
    // the header takes 8 bytes. A length of zero or less is written as given, with no data after
    // it.
    DataFile& Block(uint16_t type, int32_t length, char value)
    {
        Put(type).Put<uint16_t>(5).Put(length);
        return Fill(length > 0 ? static_cast<size_t>(length) : 0, value);
    }
    // Drops bytes from the end. The count must not exceed the current size, because the
    // subtraction is unsigned.
    DataFile& Cut(size_t bytes)
    {
        m_Bytes.resize(m_Bytes.size() - bytes);
        return *this;
    }
    const std::string& Bytes() const { return m_Bytes; }

private:
    std::string m_Bytes;
};

class GIDataReadersTest : public FileTestFolder
{
protected:
    void SetUp() override
    {
        FileTestFolder::SetUp();
        m_AllocatorSeam.Install(&m_Allocator);
        s_Logged.clear();
        m_LogSeam.Install(Geo::GeoLogServices{[](int type, const char* text) { s_Logged.push_back(std::to_string(type) + " " + text); }});
    }
    void TearDown() override
    {
        // Holds each test to freeing what it read, and each refused file to leaving no allocation
        // behind.
        EXPECT_EQ(m_Allocator.live, 0);
        FileTestFolder::TearDown();
    }
    // Opens the bytes as a file and runs read on a stream over it.
    template <class Read> auto ReadFile(const DataFile& file, Read&& read)
    {
        const std::string path = Path("data.bin");
        WriteText(path, file.Bytes());
        FileAccessor accessor;
        EXPECT_TRUE(accessor.Open(path.c_str(), kFileModeRead));
        VeltoGeoStream stream(accessor);
        return read(stream);
    }
    GITestAllocator m_Allocator;
    Seam<Geo::GeoAllocator>::ScopedOverride m_AllocatorSeam;
    Seam<Geo::GeoLogServices>::ScopedOverride m_LogSeam;
};
} // namespace

TEST_F(GIDataReadersTest, InputWorkspaceReadsItsIdAndEveryBlock)
{
    DataFile file(kGIDataMagic, kInputWorkspaceVersion);
    // After the 16-byte id comes the main block, then the three optional ones that land in
    // m_Blocks[0] to [2]. The empty third block must read as a null pointer, and the odd length of
    // 17 leaves the end of the last one unaligned.
    file.Fill(16, 7).Block(1, 8, 'm').Block(2, 3, 'a').Block(3, 0, 0).Block(4, 17, 'c');
    // A mask with all bits set asks for all the optional blocks.
    InputWorkspace* workspace = ReadFile(file, [](VeltoGeoStream& s) { return ReadInputWorkspace(s, 0xFFFFFFFFu); });
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(workspace->systemId[15], 7);
    EXPECT_EQ(workspace->m_MainBlock.m_Length, 8);
    EXPECT_EQ(workspace->m_MainBlock.m_Platform, 5);
    EXPECT_EQ(static_cast<const char*>(workspace->m_Blocks[0].m_DataStart)[2], 'a');
    EXPECT_EQ(workspace->m_Blocks[1].m_DataStart, nullptr);
    EXPECT_EQ(workspace->m_Blocks[2].m_Length, 17);
    // Block data must start on a 16-byte boundary, whatever the lengths of the blocks before it.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(workspace->m_Blocks[2].m_DataStart) % 16, 0u);
    EXPECT_TRUE(s_Logged.empty());
    FreeInputWorkspace(workspace);
}

TEST_F(GIDataReadersTest, MaskFourLoadsOnlyTheBlockOfBitFour)
{
    DataFile file(kGIDataMagic, kRadSystemCoreVersion);
    // The fixed part is 4 + 12 + 4 + 4 + 24 = 48 bytes, with the output width and height at
    // offsets 16 and 20.
    file.Put<int32_t>(0).Fill(12, 1).Put<int32_t>(4).Put<int32_t>(2).Fill(24, 0); // fixed part
    // The main block is loaded although mask 4 does not mention it. The optional blocks follow in
    // the order of bits 8, 4 and 1, and a block that is not wanted must still be stepped over: if
    // the 32 bytes of 'e' were not skipped, the next header would be read from the wrong place.
    file.Block(1, 4, 'm').Block(8, 32, 'e').Block(4, 12, 'f').Block(1, 64, 'o');
    RadSystemCore* core = ReadFile(file, [](VeltoGeoStream& s) { return ReadRadSystemCore(s, 4); });
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->m_OutputWidth, 4);
    EXPECT_EQ(core->m_OutputHeight, 2);
    EXPECT_EQ(core->m_MainBlock.m_Length, 4);
    EXPECT_EQ(core->m_Blocks[0].m_DataStart, nullptr); // bit 8
    EXPECT_EQ(core->m_Blocks[0].m_Length, 0);
    ASSERT_NE(core->m_Blocks[1].m_DataStart, nullptr); // bit 4
    // The last of the 12 bytes is checked, so a block loaded only in part would show.
    EXPECT_EQ(static_cast<const char*>(core->m_Blocks[1].m_DataStart)[11], 'f');
    EXPECT_EQ(core->m_Blocks[2].m_DataStart, nullptr); // bit 1
    FreeRadSystemCore(core);
}

TEST_F(GIDataReadersTest, WrongHeadersAndShortFiles)
{
    struct Case
    {
        const char* name;
        DataFile file;
        const char* message; // null: silent
    };
    // Another version is refused without a message, while a wrong magic or missing data is logged.
    // The 16 in front of the texts is the message type, which the callback in SetUp puts before
    // them.
    const std::vector<Case> cases = {
        {"version 16", DataFile(kGIDataMagic, 16).Fill(16, 0).Block(1, 4, 0), nullptr},
        {"wrong magic", DataFile(0x12345678, kInputWorkspaceVersion).Fill(16, 0).Block(1, 4, 0),
         "16 ReadInputWorkspace failed : invalid data format"},
        {"cut short", DataFile(kGIDataMagic, kInputWorkspaceVersion).Fill(16, 0).Block(1, 40, 0).Cut(10),
         "16 ReadInputWorkspace failed : corrupt data"},
        // A length far past the file's end is refused without allocating it.
        {"giant block", DataFile(kGIDataMagic, kInputWorkspaceVersion).Fill(16, 0).Put<uint16_t>(1).Put<uint16_t>(5).Put<int32_t>(0x7FFFFFF0),
         "16 ReadInputWorkspace failed : corrupt data"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Logged.clear();
        // Reset for each case, so that the limit below measures this one read.
        m_Allocator.largest = 0;
        EXPECT_EQ(ReadFile(c.file, [](VeltoGeoStream& s) { return ReadInputWorkspace(s, 0xFFFFFFFFu); }), nullptr);
        if (c.message == nullptr)
            EXPECT_TRUE(s_Logged.empty());
        else
        {
            ASSERT_EQ(s_Logged.size(), 1u);
            EXPECT_EQ(s_Logged[0], c.message);
        }
        // No single allocation may be larger than the file or the object itself. The giant block
        // claims nearly 2 GB in a file of 32 bytes, so its length has to be checked against the
        // bytes left before anything is allocated.
        EXPECT_LE(m_Allocator.largest, std::max(c.file.Bytes().size(), sizeof(InputWorkspace)));
        EXPECT_EQ(m_Allocator.live, 0);
    }
}

TEST_F(GIDataReadersTest, CutShortAlbedoDataIsRefusedLikeTheOtherKinds)
{
    DataFile whole(kGIDataMagic, kClusterAlbedoWorkspaceMaterialDataVersion);
    whole.Fill(16, 3).Block(1, 20, 'a').Block(2, 20, 'b');
    ClusterAlbedoWorkspaceMaterialData* data = ReadFile(whole, [](VeltoGeoStream& s) { return ReadClusterAlbedoWorkspaceMaterialData(s); });
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(static_cast<const char*>(data->m_SecondBlock.m_DataStart)[19], 'b');
    FreeClusterAlbedoWorkspaceMaterialData(data);

    DataFile cut = whole;
    // Leaves 15 of the 20 bytes of the second block. The first block is complete and already
    // loaded by then, so the reader has to free it again; TearDown checks that.
    cut.Cut(5);
    EXPECT_EQ(ReadFile(cut, [](VeltoGeoStream& s) { return ReadClusterAlbedoWorkspaceMaterialData(s); }), nullptr);
    ASSERT_EQ(s_Logged.size(), 1u);
    EXPECT_EQ(s_Logged[0], "16 ReadClusterAlbedoWorkspaceMaterialData failed : corrupt data");
}

TEST_F(GIDataReadersTest, ProbeSetCoreAndVisibilityData)
{
    DataFile probes(kGIDataMagic, kRadProbeSetCoreVersion);
    // The fixed part is a 16-byte id, the number of probes and 172 further bytes, 192 in all.
    probes.Fill(16, 2).Put<int32_t>(9).Fill(172, 0);
    for (uint16_t i = 0; i < 5; ++i)
        probes.Block(i, 4 + i, 'p');
    RadProbeSetCore* core = ReadFile(probes, [](VeltoGeoStream& s) { return ReadRadProbeSetCore(s, 0xFFFFFFFFu); });
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->m_NumProbes, 9);
    // The lengths run from 4 to 8, so the fifth block has 4 + 4 = 8 bytes. There is no separate
    // main block here: all five are in the array.
    EXPECT_EQ(core->m_Blocks[4].m_Length, 8);
    FreeRadProbeSetCore(core);

    const int32_t length = 6;
    DataFile visFile(0, 0);
    // Visibility data has no magic or version, so the 8 bytes written by the constructor are taken
    // off again. What remains is a length and that many bytes.
    visFile.Cut(8).Put(length).Fill(6, 'v');
    void* blob = ReadFile(visFile, [](VeltoGeoStream& s) { return ReadVisibilityData(s); });
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(static_cast<const char*>(blob)[5], 'v');
    FreeVisibilityData(blob);
    // The length still says 6 but 5 bytes follow. This reader returns null without logging, unlike
    // the block readers.
    visFile.Cut(1);
    EXPECT_EQ(ReadFile(visFile, [](VeltoGeoStream& s) { return ReadVisibilityData(s); }), nullptr);
    EXPECT_TRUE(s_Logged.empty());
}

TEST_F(GIDataReadersTest, EveryPrefixOfAGoodFileIsReadSafely)
{
    DataFile system(kGIDataMagic, kRadSystemCoreVersion);
    system.Fill(48, 1).Block(1, 5, 'm').Block(8, 6, 'a').Block(4, 7, 'b').Block(1, 9, 'c');
    const std::string whole = system.Bytes();
    // The whole file is 8 + 48 + 13 + 14 + 15 + 17 = 115 bytes. The loop runs from the complete
    // file down to an empty one, so the cut falls once at each place in the headers, the fixed
    // part and the data.
    for (size_t cut = 0; cut <= whole.size(); ++cut)
    {
        DataFile prefix = system;
        prefix.Cut(cut);
        RadSystemCore* core = ReadFile(prefix, [](VeltoGeoStream& s) { return ReadRadSystemCore(s, 0xFFFFFFFFu); });
        EXPECT_EQ(core != nullptr, cut == 0) << cut;
        // For all cuts but the first the pointer is null, so the free function has to accept null.
        FreeRadSystemCore(core);
        EXPECT_EQ(m_Allocator.live, 0) << cut;
    }
}
