/*
 * Drives a GLES device over a fake GL that logs every call, then checks both the device's own
 * state and the logged calls. Buffer tests follow one path: create, open a range for writing,
 * close it with the number of bytes written, delete. Most clear the log just before the step they
 * check, so that calls made during setup are not counted. Tests that loop over mapping on and off
 * share one device between passes and must set the capability, and any counter they compare, in
 * each pass. The last two tests cover the constant buffer list, where records are found by a key
 * of name id and size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GfxDeviceGLESTestSupport.h"

namespace
{
// The device and the fake GL come from the base fixture. The helpers here create buffers, switch
// mapping on or off, and turn the call log into values a test can compare.
class GfxDeviceGLESBuffersTest : public GfxDeviceGLESFakeTest
{
protected:
    // Creates a buffer and follows with an update without data, after which GetDataBuffer() can be
    // used. This does not promise GL storage: a test that needs storage calls EnsureStorage
    // itself, and one that needs none asserts so. The caller deletes the buffer.
    BufferGLES* Make(uint32_t kinds, uint32_t usage, uint64_t size)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = kinds;
        desc.usage = usage;
        BufferGLES* buffer = static_cast<BufferGLES*>(device->CreateBuffer(desc));
        device->UpdateBuffer(buffer, nullptr, 0);
        return buffer;
    }
    // Walks the device's list from begin to end and counts the entries. Compare the result with an
    // earlier count rather than with a fixed number, since the device may already hold buffers of
    // its own.
    size_t LiveCount()
    {
        size_t count = 0;
        for (auto it = device->GetLiveBuffers().begin(); it != device->GetLiveBuffers().end(); ++it)
            ++count;
        return count;
    }
    // Gives the index of the first call with this name, or the log's size when there is none. In
    // an "A before B" check a missing A therefore fails, but a missing B would pass, so B's
    // presence has to be asserted separately.
    size_t Position(const char* name)
    {
        for (size_t at = 0; at < fake->log.size(); ++at)
            if (fake->log[at].name == name)
                return at;
        return fake->log.size();
    }
    // Casts away const to change the capability on the live device. The setting stays until it is
    // changed again, so loops over both modes set it at the start of each pass.
    void SetMapping(bool on) { const_cast<GraphicsCaps&>(device->GetApi().GetCaps()).gles.hasMapBufferRange = on; }
    // (offset, length, access) of every glMapBufferRange since the log was cleared.
    std::vector<std::vector<double>> Maps()
    {
        // Argument 0 of glMapBufferRange is the target and is left out. The logged arguments are
        // gathered as doubles, which hold these small offsets, lengths and flag masks exactly.
        std::vector<std::vector<double>> maps;
        for (const fakegl::Call& call : fake->CallsOf("glMapBufferRange"))
            maps.push_back({call.args[1], call.args[2], call.args[3]});
        return maps;
    }
};

TEST_F(GfxDeviceGLESBuffersTest, CreationRegistersWithTheDeviceAndDeletionUnregisters)
{
    const size_t before = LiveCount();
    BufferGLES* buffer = Make(kGfxBufferTargetVertex, 0, 64);
    EXPECT_TRUE(buffer->IsInList());
    EXPECT_EQ(LiveCount(), before + 1);
    ASSERT_NE(buffer->GetDataBuffer(), nullptr);
    // The native pointer is the GL object name widened to pointer size, not an address, so it must
    // not be dereferenced.
    EXPECT_EQ(device->GetNativeBufferPointer(buffer), reinterpret_cast<void*>(static_cast<uintptr_t>(buffer->GetDataBuffer()->name)));
    EXPECT_EQ(device->GetNativeBufferPointer(nullptr), nullptr);
    device->DeleteBuffer(buffer);
    EXPECT_EQ(LiveCount(), before);
}

TEST_F(GfxDeviceGLESBuffersTest, UploadsAreCountedByKind)
{
    const std::vector<uint8_t> bytes(96, 7);
    BufferGLES* vertices = Make(kGfxBufferTargetVertex, 0, 96);
    BufferGLES* indices = Make(kGfxBufferTargetIndex, 1, 32);
    // A reference to the device's live counters: the assignment below resets them, and the later
    // checks see new uploads without fetching the stats again.
    GfxFrameStats& stats = device->GetFrameStats();
    stats = GfxFrameStats();
    EXPECT_EQ(stats.uploadCount0, 0); // an update without data uploads nothing
    device->UpdateBuffer(vertices, bytes.data(), 0);
    device->UploadBuffer(vertices, bytes.data(), 0);
    device->UploadBuffer(indices, bytes.data(), 0);
    EXPECT_EQ(stats.uploadCount0, 2);
    EXPECT_EQ(stats.uploadBytes0, 192);
    EXPECT_EQ(stats.uploadCount1, 1);
    EXPECT_EQ(stats.uploadBytes1, 32);
    // Size 0 opens bytes 8 to 31 of the 32, but the statistics take the count given on closing: 32
    // bytes from before plus 12 written makes 44, not 32 plus 24.
    void* write = device->BeginBufferWrite(indices, 8, 0);
    ASSERT_NE(write, nullptr);
    device->EndBufferWrite(indices, 12);
    EXPECT_EQ(stats.uploadCount1, 2);
    EXPECT_EQ(stats.uploadBytes1, 44);
    device->DeleteBuffer(vertices);
    device->DeleteBuffer(indices);
}

TEST_F(GfxDeviceGLESBuffersTest, MappingPolicyByUsage)
{
    struct Case
    {
        uint32_t usage;
        uint64_t offset, size;
        bool mapped;
        double mapOffset, mapLength, access;
        int orphans; // glBufferData calls between opening and mapping
    };
    // The access column holds GL map flags: 0x32 is write (0x2), explicit flush (0x10) and
    // unsynchronized (0x20), and 0x36 adds invalidate range (0x4). Usage 1 expects the range
    // invalidated, usages 2 and 4 do not. In the first row, offset 16 with size 0 in a 64 byte
    // buffer gives a length of 48.
    const Case cases[] = {
        {1, 16, 0, true, 16, 48, 0x36, 0},  // size 0 covers offset to end
        {1, 0, 8, true, 0, 8, 0x36, 0},
        {4, 8, 16, true, 8, 16, 0x32, 0},
        {2, 0, 32, true, 0, 32, 0x32, 1},   // stream at offset 0: orphaned first
        {2, 32, 16, true, 32, 16, 0x32, 0}, // elsewhere: not
        {0, 0, 0, false, 0, 0, 0, 0},       // static: cannot be mapped
        {3, 0, 0, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        BufferGLES* buffer = Make(kGfxBufferTargetVertex, c.usage, 64);
        // Storage is made before the log is cleared. Otherwise the first glBufferData that
        // allocates it would be counted as an orphaning, and the rows expecting 0 would fail.
        buffer->GetDataBuffer()->EnsureStorage(64);
        fake->ClearLog();
        void* write = device->BeginBufferWrite(buffer, c.offset, c.size);
        EXPECT_EQ(write != nullptr, c.mapped) << c.usage;
        EXPECT_EQ(buffer->mapped, c.mapped) << c.usage;
        if (c.mapped)
        {
            ASSERT_EQ(Maps().size(), 1u) << c.usage;
            EXPECT_EQ(Maps()[0], (std::vector<double>{c.mapOffset, c.mapLength, c.access})) << c.usage;
            EXPECT_EQ(fake->Count("glBufferData"), c.orphans) << c.usage;
            if (c.orphans > 0)
            {
                EXPECT_LT(Position("glBufferData"), Position("glMapBufferRange")) << "re-specified before the map";
            }
            device->EndBufferWrite(buffer, 4);
            EXPECT_FALSE(buffer->mapped);
            ASSERT_EQ(fake->CallsOf("glFlushMappedBufferRange").size(), 1u);
            // The flush offset counts from the start of the mapped range, not of the buffer. For
            // the row opened at offset 32, a flush of (0, 4) covers buffer bytes 32 to 35.
            EXPECT_EQ(fake->CallsOf("glFlushMappedBufferRange")[0].args[1], 0);
            EXPECT_EQ(fake->CallsOf("glFlushMappedBufferRange")[0].args[2], 4);
            EXPECT_EQ(fake->Count("glUnmapBuffer"), 1);
        }
        else
        {
            EXPECT_EQ(fake->Count("glMapBufferRange"), 0);
        }
        device->DeleteBuffer(buffer);
    }
}

TEST_F(GfxDeviceGLESBuffersTest, WritingWithoutMappingGoesThroughTheCPUCopy)
{
    // With mapping off even the static usage 0 can be opened, whereas the mapping test above
    // expects null for it.
    SetMapping(false);
    for (uint32_t usage : {0u, 1u})
    {
        BufferGLES* buffer = Make(kGfxBufferTargetVertex, usage, 64);
        buffer->GetDataBuffer()->EnsureStorage(64);
        uint8_t* write = static_cast<uint8_t*>(device->BeginBufferWrite(buffer, 16, 0));
        ASSERT_NE(write, nullptr);
        // The returned pointer lies inside the CPU copy, which spans all 64 bytes and not just the
        // opened 48. It has to be compared before the write is closed, because closing releases
        // the copy of a static buffer.
        EXPECT_EQ(write, buffer->GetShadow().data() + 16);
        EXPECT_EQ(buffer->GetShadow().size(), 64u);
        std::memset(write, 0xAB, 48);
        fake->ClearLog();
        device->EndBufferWrite(buffer, 48);
        const std::vector<fakegl::Call> uploads = fake->CallsOf("glBufferSubData");
        ASSERT_EQ(uploads.size(), 1u) << usage;
        EXPECT_EQ(uploads[0].args[1], 16);
        EXPECT_EQ(uploads[0].args[2], 48);
        // A static buffer drops its CPU copy once uploaded; others keep it.
        EXPECT_EQ(buffer->GetShadow().empty(), usage == 0) << usage;
        // Zero capacity shows that the memory itself was given back; a plain clear() would leave
        // the vector empty but usually still holding its allocation.
        EXPECT_EQ(buffer->GetShadow().capacity() == 0, usage == 0) << usage;
        device->DeleteBuffer(buffer);
    }
}

// Ranges appended one after another into a buffer without storage: the
// storage is made once for the whole buffer, never re-specified (which
// would drop the ranges written before) as the writes move on.
TEST_F(GfxDeviceGLESBuffersTest, AppendedWritesSpecifyTheStorageOnceForTheWholeBuffer)
{
    for (bool mapping : {true, false})
    {
        SetMapping(mapping);
        // Sizes no other buffer of the process has, so that the pool hands
        // out a buffer without storage.
        const uint64_t size = mapping ? 112 : 144;
        BufferGLES* buffer = Make(kGfxBufferTargetVertex, 1, size);
        ASSERT_FALSE(buffer->GetDataBuffer()->storageAllocated);
        fake->ClearLog();
        // Each pass opens and closes the next 16 bytes: 112 / 16 = 7 writes with mapping and 144 /
        // 16 = 9 without, which is the number of map or sub-data calls expected below.
        for (uint64_t offset = 0; offset < size; offset += 16)
        {
            ASSERT_NE(device->BeginBufferWrite(buffer, offset, 16), nullptr) << offset;
            device->EndBufferWrite(buffer, 16);
        }
        const std::vector<fakegl::Call> storage = fake->CallsOf("glBufferData");
        ASSERT_EQ(storage.size(), 1u) << mapping;
        // The one allocation must have the full buffer size. Sizing it to the first 16 byte range
        // would force a new allocation at the second write.
        EXPECT_EQ(storage[0].args[1], static_cast<double>(size)) << mapping;
        EXPECT_EQ(fake->Count(mapping ? "glMapBufferRange" : "glBufferSubData"), static_cast<int>(size / 16)) << mapping;
        device->DeleteBuffer(buffer);
    }
}

TEST_F(GfxDeviceGLESBuffersTest, RangesOutsideTheBufferAreRefusedAndOverlongWritesClamped)
{
    for (bool mapping : {true, false})
    {
        SetMapping(mapping);
        BufferGLES* buffer = Make(kGfxBufferTargetVertex, 1, 64);
        device->GetFrameStats().uploadBytes0 = 0;
        struct Range
        {
            uint64_t offset, size;
        };
        // A start at or past the end is refused even with size 0, which otherwise means "to the
        // end". 60 + 8 = 68 runs over by 4. In the last range 8 + UINT64_MAX wraps round to 7, so
        // a check on the plain 64-bit sum would let it through.
        for (const Range& range : {Range{64, 0}, Range{100, 0}, Range{60, 8}, Range{0, 65}, Range{8, UINT64_MAX}})
        {
            // A new capture for each range, so that exactly one message per refusal can be
            // asserted.
            GLESLogCapture log;
            fake->ClearLog();
            EXPECT_EQ(device->BeginBufferWrite(buffer, range.offset, range.size), nullptr) << range.offset << " " << range.size;
            ASSERT_EQ(log.entries.size(), 1u);
            EXPECT_NE(log.entries[0].message.find("lies outside the buffer of 64 bytes"), std::string::npos) << log.entries[0].message;
            EXPECT_EQ(fake->Count("glMapBufferRange") + fake->Count("glBufferData"), 0);
            EXPECT_FALSE(buffer->mapped);
        }

        ASSERT_NE(device->BeginBufferWrite(buffer, 48, 8), nullptr);
        fake->ClearLog();
        GLESLogCapture log;
        // Only bytes 48 to 55 were opened, so a claim of 40 is cut to 8 both in the GL call and in
        // the statistics. The refused ranges above must have added nothing for the total to be 8.
        device->EndBufferWrite(buffer, 40);
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(log.entries[0].message, "EndBufferWrite: 40 bytes written but only 8 were opened at offset 48; the rest is ignored");
        const char* write = mapping ? "glFlushMappedBufferRange" : "glBufferSubData";
        ASSERT_EQ(fake->CallsOf(write).size(), 1u);
        EXPECT_EQ(fake->CallsOf(write)[0].args[2], 8) << write;
        EXPECT_EQ(device->GetFrameStats().uploadBytes0, 8);
        device->DeleteBuffer(buffer);
    }
}

TEST_F(GfxDeviceGLESBuffersTest, DeletingAMappedBufferUnmapsItFirst)
{
    BufferGLES* buffer = Make(kGfxBufferTargetVertex, 1, 32);
    // The write is left open on purpose: with no EndBufferWrite, the unmap in the log can only
    // come from the deletion.
    ASSERT_NE(device->BeginBufferWrite(buffer, 0, 0), nullptr);
    fake->ClearLog();
    device->DeleteBuffer(buffer);
    EXPECT_EQ(fake->Count("glUnmapBuffer"), 1);
}

TEST_F(GfxDeviceGLESBuffersTest, ConstantBuffersAreKeyedByNameIdAndSize)
{
    GLConstantBufferList& list = device->GetConstantBuffers();
    const float values[4] = {1, 2, 3, 4};
    // The first call makes the record for (7, 16) without data, the second fills that same record,
    // and the third makes another for (7, 32). Hence two records after three calls, with the
    // values of the first untouched by the size 32 one.
    device->UpdateConstantBuffer(GfxDeviceGLES::ConstantBufferHandleOf(7), nullptr, 16);
    device->UpdateConstantBuffer(GfxDeviceGLES::ConstantBufferHandleOf(7), values, 16);
    device->UpdateConstantBuffer(GfxDeviceGLES::ConstantBufferHandleOf(7), nullptr, 32);
    ASSERT_EQ(list.Count(), 2u);
    const int index = list.FindIndex(GLConstantBufferList::MakeKey(7, 16));
    ASSERT_GE(index, 0);
    EXPECT_EQ(std::memcmp(list.GetRecord(index).data, values, 16), 0);
    EXPECT_GE(list.FindIndex(GLConstantBufferList::MakeKey(7, 32)), 0);

    // Rebinding: the old buffer's binding point goes to the new key's buffer
    // (made when absent); equal ids are left alone; the state is kept.
    list.SetBindingPoint(index, 3);
    const ConstantBufferHandle olds[2] = {GfxDeviceGLES::ConstantBufferHandleOf(7), GfxDeviceGLES::ConstantBufferHandleOf(9)};
    const uint64_t news[2] = {GLConstantBufferList::MakeKey(8, 16), GLConstantBufferList::MakeKey(9, 16)};
    // Handle 7 carries a name id without a size, and its point 3 moves to the newly made (8, 16),
    // leaving -1 behind. The pair for 9 names the same id on both sides, so no buffer is made for
    // it. The position in index must stay valid while records are added, as it is used again
    // below.
    device->SetConstantBuffers(olds, news, 2, 5);
    const int moved = list.FindIndex(GLConstantBufferList::MakeKey(8, 16));
    ASSERT_GE(moved, 0);
    EXPECT_EQ(list.GetRecord(moved).bindingPoint, 3);
    EXPECT_EQ(list.GetRecord(index).bindingPoint, -1);
    EXPECT_EQ(list.FindIndex(GLConstantBufferList::MakeKey(9, 16)), -1);
    EXPECT_EQ(device->GetConstantBufferState(), 5u);
    EXPECT_EQ(device->GetInstanceArraySize(), 5) << "the instance count picks the programs' variants";

    // A handle carrying a key moves that buffer's point, whatever the new
    // key's size (an instancing chunk's buffer and back); count 0 records
    // only the instance count.
    const ConstantBufferHandle chunk[1] = {reinterpret_cast<ConstantBufferHandle>(static_cast<uintptr_t>(GLConstantBufferList::MakeKey(8, 16)))};
    const uint64_t larger[1] = {GLConstantBufferList::MakeKey(8, 2048)};
    // The new key differs from the handle's only in size. The (8, 2048) record is made on demand
    // and takes point 3, while (8, 16) stays in the list with -1.
    device->SetConstantBuffers(chunk, larger, 1, 32);
    const int grown = list.FindIndex(larger[0]);
    ASSERT_GE(grown, 0);
    EXPECT_EQ(list.GetRecord(grown).bindingPoint, 3);
    EXPECT_EQ(list.GetRecord(list.FindIndex(GLConstantBufferList::MakeKey(8, 16))).bindingPoint, -1);
    EXPECT_EQ(device->GetInstanceArraySize(), 32);
    // Null arrays are fine here because the count is 0.
    device->SetConstantBuffers(nullptr, nullptr, 0, 7);
    EXPECT_EQ(device->GetInstanceArraySize(), 7);
    EXPECT_EQ(list.GetRecord(grown).bindingPoint, 3);

    // The buffer's own key on both sides takes the point back from the
    // buffer of its name that holds it.
    const uint64_t own[1] = {GLConstantBufferList::MakeKey(8, 16)};
    // At this moment (8, 2048) holds point 3 and (8, 16) has none, so the point moves although
    // handle and new key are equal.
    device->SetConstantBuffers(chunk, own, 1, 0);
    EXPECT_EQ(list.GetRecord(list.FindIndex(own[0])).bindingPoint, 3);
    EXPECT_EQ(list.GetRecord(grown).bindingPoint, -1);
    EXPECT_EQ(device->GetInstanceArraySize(), 0);
}
} // namespace

namespace
{
// Gives the two stereo block names fixed ids, so that the test can build the expected keys itself;
// other names get -1. It is a plain function because the service takes a function pointer.
int32_t StereoNameID(const char* name)
{
    return std::string(name) == "VeltoStereoGlobals" ? 40 : std::string(name) == "VeltoStereoGlobals_LeftRight" ? 41 : -1;
}

TEST_F(GfxDeviceGLESBuffersTest, StereoConstantBlocksLiveInTheDevicesConstantBuffers)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    GfxDeviceServices& services = *gfxDeviceServicesSeam;
    const GfxDeviceServices saved = services;
    // Has to be in place before the blocks are created, since the ids it returns become part of
    // the keys under which the blocks are looked up.
    services.registerShaderPropertyName = &StereoNameID;
    std::vector<uint8_t> block(1088, 0);
    ISinglePassStereoImpl& stereo = device->StereoImplementation();
    stereo.CreateConstantBlock(0, "VeltoStereoGlobals", 1088, block.data(), 1.0f, 0.0f);
    stereo.CreateConstantBlock(1, "VeltoStereoGlobals_LeftRight", 1088, block.data(), 0.5f, 0.5f);
    GLConstantBufferList& list = device->GetConstantBuffers();
    const int both = list.FindIndex(GLConstantBufferList::MakeKey(40, 1088));
    const int eyes = list.FindIndex(GLConstantBufferList::MakeKey(41, 1088));
    ASSERT_GE(both, 0);
    ASSERT_GE(eyes, 0);

    const Vector4f value(1, 2, 3, 4);
    // Block 0 is the record of id 40 and block 1 that of id 41. The second argument is a byte
    // offset into the record's data.
    stereo.SetConstantVector(0, 32, value);
    EXPECT_EQ(std::memcmp(list.GetRecord(both).data + 32, &value, sizeof(value)), 0);
    Matrix4x4f matrix;
    matrix.SetIdentity();
    stereo.SetConstantMatrix(1, 64, matrix);
    EXPECT_EQ(std::memcmp(list.GetRecord(eyes).data + 64, matrix.m_Data, sizeof(matrix.m_Data)), 0);

    // The first two ids name the left and right eye's buffers and the third the buffer that refers
    // to them. Both eyes are given as 41 here, so both pointers must be the address of that one
    // record.
    device->LinkObjectsByID(41, 41, 40, 1088);
    EXPECT_EQ(list.GetRecord(both).eyes[0], &list.GetRecord(eyes));
    EXPECT_EQ(list.GetRecord(both).eyes[1], &list.GetRecord(eyes));
    services = saved;
}
} // namespace
