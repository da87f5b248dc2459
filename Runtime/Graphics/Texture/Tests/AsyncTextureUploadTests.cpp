/*
 * Checks how streamed textures travel from a resource file to the device. The end-to-end tests
 * write bytes to a temporary file, point a texture at a range of it, let AwakeFromLoadThreaded
 * queue the read and AwakeAfterLoad force the upload, then compare the recorded device calls with
 * the file. Others fill an upload record by hand and call a single stage: layout, read completion,
 * decoding or the device upload. Reads finish on the reader's thread, while uploads run on the
 * test's own thread, so a test decides when they happen. The device log is cleared just before the
 * measured step, which keeps creation calls out of the counts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/CrunchDecompression.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Texture/AsyncTextureUpload.h"
#include "Runtime/Graphics/Texture/AsyncUploadManager.h"
#include "Runtime/Graphics/Texture/TextureModule.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/PreloadManager/PreloadManagerOperation.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// The same settings go to each ProcessUploads and WaitForUpload call below, so the tests differ
// only in the time slice they pass.
constexpr AsyncUploadSettings kUploadSettings = {1, 0};

// The dimension sits from bit 14 upwards. Callers OR the mip count into the bits below, so a cube
// with nine levels is PackDimension(kTexDimCube) | 9u.
uint32_t PackDimension(TextureDimension dimension)
{
    return static_cast<uint32_t>(dimension) << 14;
}

// The manager, the record pool and the services for one test; the file
// reader when asked for.
class AsyncTextureUploadTest : public TextureTest
{
protected:
    // The services go in last, once the reader, the pool and the manager they work with exist.
    // TearDown takes these four down in the opposite order.
    void SetUp() override
    {
        TextureTest::SetUp();
        InitializeAsyncReadManager();
        AsyncTextureUpload::CreateRecordPool();
        CreateAsyncUploadManager();
        AsyncTextureUpload::InstallServices();
    }
    // The base fixture is torn down first, while the services, manager and pool still exist, so
    // whatever it releases can still reach them. The files are removed last, after the reader has
    // been cleaned up and no longer reads from them.
    void TearDown() override
    {
        TextureTest::TearDown();
        AsyncTextureUpload::RemoveServices();
        DestroyAsyncUploadManager();
        AsyncTextureUpload::DestroyRecordPool();
        CleanupAsyncReadManager();
        for (const std::string& path : m_Files)
            std::remove(path.c_str());
    }

    // Writes into the test temp directory and remembers the path for TearDown. Mode "wb"
    // truncates, so a second call with the same name replaces the content; the short-file test
    // uses this to shrink a file whose read is already queued.
    std::string WriteFile(const char* name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = ::testing::TempDir() + name;
        FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        m_Files.push_back(path);
        return path;
    }

    // The pointers lead into the device's log, so use them before the log is cleared or more calls
    // are recorded. They keep the order of the calls.
    std::vector<const GfxRecordedCall*> Uploads() const
    {
        std::vector<const GfxRecordedCall*> uploads;
        for (const GfxRecordedCall& call : m_Device.GetLog())
            if (call.GetOperation() == kGfxOpUploadTexture2D)
                uploads.push_back(&call);
        return uploads;
    }

    // Keeps the bytes of every 2D upload (the data lies in the ring buffer,
    // which is gone once the upload returns).
    void CaptureUploadedBytes() { m_Device.SetHook(kGfxOpUploadTexture2D, &CaptureUpload, this); }
    // The hook takes a plain function pointer, so the fixture arrives through self. For a 2D
    // upload, argument 2 is the data pointer and argument 3 its size in bytes.
    static void CaptureUpload(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        const uint8_t* data = call.Get<const uint8_t*>(2);
        const uint32_t size = call.Get<uint32_t>(3);
        static_cast<AsyncTextureUploadTest*>(self)->m_UploadedBytes.emplace_back(data, data + size);
    }

    // Paths to delete in TearDown. A file written twice is listed twice, and the second removal
    // simply finds nothing.
    std::vector<std::string> m_Files;
    // One entry for each 2D upload since CaptureUploadedBytes, in call order, so entry i belongs
    // to Uploads()[i] when the log was cleared before the first upload.
    std::vector<std::vector<uint8_t>> m_UploadedBytes;
};
} // namespace

TEST_F(AsyncTextureUploadTest, AStreamedTextureUploadsTheBytesOfItsResourceFile)
{
    // 64 bytes of lead-in, then 4 x 4 x 4 = 64 bytes of pixels. Each byte holds its own index, 0
    // to 127, so a read from a wrong offset cannot match the expected bytes.
    std::vector<uint8_t> file(64 + 4 * 4 * 4);
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<uint8_t>(i);
    const std::string path = WriteFile("streamed-texture.resS", file);

    Texture2D& texture = NewTexture<Texture2D>("Streamed");
    ASSERT_TRUE(texture.InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    texture.SetIsReadable(false);
    texture.GetStreamData().path = path.c_str();
    texture.GetStreamData().offset = 64;
    texture.GetStreamData().size = 64;
    CaptureUploadedBytes();
    // This queues the read. The log is cleared afterwards, so the counts below cover only what
    // AwakeAfterLoad makes the device do. No ProcessUploads call is needed: AwakeAfterLoad itself
    // waits for the read and runs the upload.
    texture.AwakeFromLoadThreaded();
    m_Device.ClearLog();
    texture.AwakeAfterLoad(kAwakeLoadedFromDisk);

    EXPECT_TRUE(texture.IsAsyncUploadFinished());
    EXPECT_TRUE(texture.IsAsyncUploadComplete());
    const std::vector<const GfxRecordedCall*> uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0]->Get<TextureID>(0), texture.GetTextureID());
    EXPECT_EQ(uploads[0]->Get<int>(4), 4);
    EXPECT_EQ(uploads[0]->Get<int>(5), 4);
    // The expected bytes are 64 to 127 of the file, the range given by offset and size; the
    // lead-in must not reach the device.
    const std::vector<uint8_t> expected(file.begin() + 64, file.end());
    ASSERT_EQ(m_UploadedBytes.size(), 1u);
    EXPECT_EQ(m_UploadedBytes[0], expected);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetTextureName), 1);
}

// A cube stored in a resource file is read in the background and reaches
// the device as one cube of its six faces, sampled with clamped wrapping
// whatever its stored wrap modes say.
TEST_F(AsyncTextureUploadTest, AStreamedCubemapUploadsItsSixFacesAsOneClampedCube)
{
    // A face is 4 x 4 x 4 = 64 bytes, so the file has 32 + 384 = 416. Lead-in bytes are 0xEE and
    // face f is filled with f + 1: byte 96 gives 1 + 64 / 64 = 2, the start of the second face.
    // Swapped faces or a wrong offset therefore show in the comparison.
    constexpr uint32_t kFace = 4 * 4 * 4;
    std::vector<uint8_t> file(32 + 6 * kFace);
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<uint8_t>(i < 32 ? 0xEE : 1 + (i - 32) / kFace);
    const std::string path = WriteFile("streamed-cube.resS", file);

    Cubemap& cube = NewTexture<Cubemap>("Streamed Cube");
    ASSERT_TRUE(cube.InitTexture(4, 4, kTexFormatRGBA32, 0, 6, 1, nullptr, 0));
    cube.SetIsReadable(false);
    // None of the three modes is clamp, so the clamp expected below can only come from the upload
    // path changing them.
    cube.GetSettings().m_WrapU = kTexWrapRepeat;
    cube.GetSettings().m_WrapV = kTexWrapMirror;
    cube.GetSettings().m_WrapW = kTexWrapRepeat;
    cube.GetStreamData().path = path.c_str();
    cube.GetStreamData().offset = 32;
    cube.GetStreamData().size = 6 * kFace;
    std::vector<uint8_t> uploaded;
    m_Device.SetHook(
        kGfxOpUploadTextureCube,
        [](void* bytes, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
        {
            // The cube call has its data pointer at argument 1 and total size at argument 2, one
            // place earlier than the 2D call. The bytes must be copied here, while the upload is
            // still running.
            const uint8_t* data = call.Get<const uint8_t*>(1);
            static_cast<std::vector<uint8_t>*>(bytes)->assign(data, data + call.Get<uint32_t>(2));
        },
        &uploaded);
    cube.AwakeFromLoadThreaded();
    m_Device.ClearLog();
    cube.AwakeAfterLoad(kAwakeLoadedFromDisk);

    EXPECT_TRUE(cube.IsAsyncUploadFinished());
    EXPECT_TRUE(Uploads().empty());
    ASSERT_EQ(m_Device.CountCalls(kGfxOpUploadTextureCube), 1);
    const GfxRecordedCall* upload = nullptr;
    const GfxRecordedCall* sampler = nullptr;
    // Later matches overwrite earlier ones, so sampler ends up as the last state set for this
    // cube, the one that stays in force. The id check leaves out sampler calls for other textures.
    for (const GfxRecordedCall& call : m_Device.GetLog())
    {
        if (call.GetOperation() == kGfxOpUploadTextureCube)
            upload = &call;
        if (call.GetOperation() == kGfxOpSetTextureParams && call.Get<TextureID>(0) == cube.GetTextureID())
            sampler = &call;
    }
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->Get<TextureID>(0), cube.GetTextureID());
    EXPECT_EQ(upload->Get<uint32_t>(2), 6 * kFace);
    EXPECT_EQ(upload->Get<uint32_t>(3), kFace);
    EXPECT_EQ(upload->Get<int>(4), 4);
    EXPECT_EQ(upload->Get<int>(6), 1);
    EXPECT_EQ(uploaded, std::vector<uint8_t>(file.begin() + 32, file.end()));
    ASSERT_NE(sampler, nullptr);
    const TextureSamplerState& state = sampler->Get<const TextureSamplerState&>(1);
    EXPECT_EQ(state.wrapU, kTexWrapClamp);
    EXPECT_EQ(state.wrapV, kTexWrapClamp);
    EXPECT_EQ(state.wrapW, kTexWrapClamp);
    // The clamp is written back to the cube's own settings too, so later uses of them agree with
    // the device's sampler.
    EXPECT_EQ(cube.GetSettings().m_WrapU, kTexWrapClamp);
}

namespace
{
// Unpacks any stream into six one-level 8 x 8 DXT1 faces, face i filled
// with the byte i + 1.
class SixFaceCrunchDecoder : public CrunchDecoder
{
public:
    // Returns itself as the context and keeps the size, from which the test sees how many stream
    // bytes the decoder was offered.
    void* Open(const void*, uint32_t size) override
    {
        openedSize = size;
        return this;
    }
    // Size, level count and face count agree with the cube the test creates, so the unpacking has
    // no mismatch to refuse.
    bool GetTextureInfo(void*, CrunchTextureInfo& info) override
    {
        info.width = 8;
        info.height = 8;
        info.levels = 1;
        info.faces = 6;
        info.userData0 = 1;
        info.format = 0;
        return true;
    }
    // There is one destination pointer for each face, and destinationSize is the room for one
    // face's level. Distinct fill values make each face recognisable in the uploaded block.
    bool UnpackLevel(void*, void* const* destinations, uint32_t destinationSize, uint32_t, uint32_t) override
    {
        for (int face = 0; face < 6; ++face)
            std::memset(destinations[face], face + 1, destinationSize);
        return true;
    }
    bool Close(void*) override { return true; }
    uint32_t openedSize = 0;
};
} // namespace

// A crunched cube's stream holds all six faces: it is read once, whole, and
// unpacked into six faces of one device cube.
TEST_F(AsyncTextureUploadTest, AStreamedCrunchedCubemapReadsItsStreamOnceAndUploadsSixFaces)
{
    // The override lasts for this scope only; the decoder is declared before it and so outlives
    // it.
    SixFaceCrunchDecoder decoder;
    Seam<CrunchDecoder>::ScopedOverride crunch(&decoder);
    // The file is 16 bytes of lead-in plus the 40-byte stream. The stream size covers all six
    // faces together, so openedSize must be 40 and not a sixth or six times that.
    constexpr uint32_t kStream = 40;
    const std::string path = WriteFile("streamed-crunched-cube.resS", std::vector<uint8_t>(16 + kStream, 0x5A));

    Cubemap& cube = NewTexture<Cubemap>("Crunched Cube");
    ASSERT_TRUE(cube.InitTexture(8, 8, kTexFormatDXT1Crunched, 0, 6, 1, nullptr, 0));
    cube.SetIsReadable(false);
    cube.GetStreamData().path = path.c_str();
    cube.GetStreamData().offset = 16;
    cube.GetStreamData().size = kStream;
    std::vector<uint8_t> uploaded;
    m_Device.SetHook(
        kGfxOpUploadTextureCube,
        [](void* bytes, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
        {
            const uint8_t* data = call.Get<const uint8_t*>(1);
            static_cast<std::vector<uint8_t>*>(bytes)->assign(data, data + call.Get<uint32_t>(2));
        },
        &uploaded);
    cube.AwakeFromLoadThreaded();
    m_Device.ClearLog();
    cube.AwakeAfterLoad(kAwakeLoadedFromDisk);

    EXPECT_TRUE(cube.IsAsyncUploadFinished());
    EXPECT_EQ(decoder.openedSize, kStream);
    ASSERT_EQ(m_Device.CountCalls(kGfxOpUploadTextureCube), 1);
    for (const GfxRecordedCall& call : m_Device.GetLog())
    {
        if (call.GetOperation() != kGfxOpUploadTextureCube)
            continue;
        // The unpacking lays each face out as a full chain.
        const uint32_t face = call.Get<uint32_t>(3);
        // DXT1 stores a 4 x 4 block in 8 bytes, so the levels 8, 4, 2 and 1 take 32 + 8 + 8 + 8 =
        // 56 bytes and six faces take 336. The stride between faces is the full 56 even though the
        // decoder fills only the first level.
        EXPECT_EQ(face, CalculateFullMipChainDataSize(8, 8, kTexFormatDXT1));
        EXPECT_EQ(call.Get<uint32_t>(2), 6 * face);
        EXPECT_EQ(call.Get<int>(4), 8);
        EXPECT_EQ(call.Get<GraphicsFormat>(5), GetGraphicsFormat(kTexFormatDXT1, false));
    }
    ASSERT_EQ(uploaded.size(), 6 * CalculateFullMipChainDataSize(8, 8, kTexFormatDXT1));
    // Checks the first byte of each face: with 336 bytes, face 2 starts at 2 * 336 / 6 = 112 and
    // must hold 3.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(uploaded[face * uploaded.size() / 6], face + 1) << face;
}

TEST_F(AsyncTextureUploadTest, RangesPastTheirFileAndFailedReadsLogNameAndPath)
{
    const std::string path = WriteFile("short.resS", std::vector<uint8_t>(100, 7));
    TextureUploadRequest request;
    request.name = "Short";
    request.path = path.c_str();
    request.format = kTexFormatRGBA32;
    request.width = 4;
    request.height = 4;
    request.mipCount = 1;
    request.imageCount = 1;
    request.packedSettings = PackDimension(kTexDim2D) | 1u;
    // 40 + 64 = 104 runs past the 100 bytes of the file, so Start must refuse the request at once
    // with a null command and log the reason. Nothing is queued and no buffer is set up.
    request.offset = 40;
    request.dataSize = 64;
    // Taken before either failure, to show at the end that neither one made the pool grow.
    const int records = AsyncTextureUpload::GetAllocatedRecordCount();
    const std::string message = "async texture load: failed to load Short from " + path + "\n";
    {
        LogCapture log;
        EXPECT_EQ(AsyncTextureUpload::Start(StreamingInfo(), request).command, nullptr);
        EXPECT_EQ(log.Count(kLogTypeError, message), 1u);
        EXPECT_EQ(GetAsyncUploadManager()->GetRingBufferCapacity(), 0u) << "nothing was asked for the range";
    }

    // The file shrinks after the request was queued: the read fails. The
    // reading thread is held in another command's callback meanwhile, so the
    // request's read cannot run before the file has shrunk.
    request.offset = 36;
    // 36 + 64 = 100 now fits the file exactly. This call gives the manager its buffer size,
    // without which the request's read would not start.
    GetAsyncUploadManager()->ProcessUploads(m_Device, 2, kUploadSettings);
    // Shared by two threads, hence atomics: the reader sets holding when it enters the callback,
    // and the test sets released to let it go.
    struct ReadThreadHold
    {
        std::atomic<bool> holding{false};
        std::atomic<bool> released{false};
    } hold;
    uint8_t holdByte = 0;
    // The command, its one-byte buffer and hold live on the test's stack. They must stay alive
    // until the reader has left the callback.
    AsyncReadCommand holder;
    holder.path = path.c_str();
    holder.buffer = &holdByte;
    holder.size = 1;
    holder.userData = &hold;
    holder.callback = [](AsyncReadCommand& command, int32_t)
    {
        ReadThreadHold& held = *static_cast<ReadThreadHold*>(command.userData);
        held.holding = true;
        while (!held.released)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    GetAsyncReadManagerPtr()->Request(holder);
    // Waits until the reader really is inside the callback. Without this the file could shrink
    // before the holder's own read had run.
    while (!hold.holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The file still has 100 bytes here, so the range check passes and a live handle comes back.
    // The failure has to come from the read itself.
    const TextureUploadHandle handle = AsyncTextureUpload::Start(StreamingInfo(), request);
    ASSERT_NE(handle.command, nullptr);
    {
        LogCapture log;
        // Shrinking the file and closing the reader's handle both come before the release, so the
        // queued read wants bytes 36 to 99 of a file that has only 10.
        WriteFile("short.resS", std::vector<uint8_t>(10, 7));
        GetAsyncReadManagerPtr()->CloseFile(path.c_str());
        hold.released = true;
        m_Device.ClearLog();
        // Returns although the read failed, and the handle counts as done afterwards. If a failed
        // request stayed pending, whoever waits for it would never continue.
        GetAsyncUploadManager()->WaitForUpload(m_Device, AsyncUploadHandle{handle.command, handle.version}, kUploadSettings);
        EXPECT_TRUE(AsyncTextureUpload::IsDone(handle));
        EXPECT_GE(log.Count(kLogTypeError, message), 1u);
    }
    EXPECT_TRUE(Uploads().empty());
    EXPECT_EQ(AsyncTextureUpload::GetAllocatedRecordCount(), records) << "the record went back to the pool";
}

// The pool starts with 32 records and grows by one when the free ones run out: the 33rd TakeRecord
// raises the count to 33.
TEST_F(AsyncTextureUploadTest, ThePoolAllocatesOneRecordForTheThirtyThirdRequest)
{
    const int before = AsyncTextureUpload::GetAllocatedRecordCount();
    EXPECT_EQ(before, 32);
    std::vector<AsyncTextureUploadRecord*> taken;
    for (int i = 0; i < 33; ++i)
        taken.push_back(AsyncTextureUpload::TakeRecord());
    EXPECT_EQ(AsyncTextureUpload::GetAllocatedRecordCount(), 33);
    // Returned in the order taken, so the last one taken is also the last returned and is the
    // first to be handed out again.
    for (AsyncTextureUploadRecord* record : taken)
        AsyncTextureUpload::ReturnRecord(record);
    EXPECT_EQ(AsyncTextureUpload::TakeRecord(), taken.back()) << "records are reused, newest first";
    AsyncTextureUpload::ReturnRecord(taken.back());
}

TEST_F(AsyncTextureUploadTest, ACubemapSkipKeepsTheSmallerChainsOfAllSixFaces)
{
    AsyncTextureUploadRecord record;
    record.request.packedSettings = PackDimension(kTexDimCube) | 9u;
    record.request.mipsToSkip = 2;
    record.request.imageCount = 6;
    // dataSize is the chain of one face, while mainSize, computed from it by ComputeLayout, covers
    // all six. For 256 x 256 RGBA32 with nine levels a face is 349524 bytes and mainSize is
    // 2097144.
    record.request.dataSize = CalculateMipChainDataSize(256, 256, kTexFormatRGBA32, 9);
    record.width = 256;
    record.height = 256;
    record.mipCount = 9;
    record.format = kTexFormatRGBA32;
    AsyncTextureUpload::ComputeLayout(record);
    const uint64_t face = record.request.dataSize;
    // Skipping two levels leaves 64 x 64 with 9 - 2 = 7 levels, 21844 bytes a face. The levels
    // dropped from each face are its first 349524 - 21844 = 327680 bytes.
    const uint64_t kept = CalculateMipChainDataSize(64, 64, kTexFormatRGBA32, 7);
    ASSERT_EQ(record.mainSize, 6 * face);
    // The buffer must have room behind the read bytes for the repacked faces, because the
    // repacking writes there and not over its source.
    ASSERT_GE(record.totalSize, record.mainSize + 4 + 6 * kept);
    EXPECT_EQ(record.totalSize % 4, 0u);

    std::vector<uint8_t> buffer(record.totalSize);
    // Skipped levels hold f * 40 and kept levels f * 40 + 1 to f * 40 + 13, so face 1 has 40, then
    // 41 to 53. The highest value is 5 * 40 + 13 = 213, which fits a byte, and no value occurs in
    // two faces. A copy from the wrong face or level is therefore noticed.
    for (int f = 0; f < 6; ++f)
        for (uint64_t i = 0; i < face; ++i)
            buffer[f * face + i] = static_cast<uint8_t>(f * 40 + (i < face - kept ? 0 : 1 + i % 13));
    // The two sizes split the one buffer: the bytes that were read, then the free space behind
    // them. The empty result means there is no job left to wait for, so the record can be checked
    // at once.
    EXPECT_EQ(AsyncTextureUpload::OnReadDone(true, buffer.data(), record.mainSize, record.totalSize - record.mainSize, &record).IsEmpty(),
              true);
    // Without job workers the repacking ran inline.
    EXPECT_EQ(record.decodeKind, kAsyncTextureDecodeCubemapSkip);
    EXPECT_EQ(record.width, 64);
    EXPECT_EQ(record.height, 64);
    EXPECT_EQ(record.mipCount, 7);
    EXPECT_EQ(record.dataSize, 6 * kept);
    EXPECT_EQ(record.faceSize, kept);
    // The record now points at the repacked faces behind the read bytes. They lie without gaps,
    // 21844 bytes apart, and each is compared with the tail of its source face, which starts
    // 327680 bytes into it.
    ASSERT_EQ(record.data, buffer.data() + record.mainSize);
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(0, std::memcmp(record.data + f * kept, buffer.data() + f * face + (face - kept), kept)) << "face " << f;
}

TEST_F(AsyncTextureUploadTest, ACrunchedSkipKeepsTheTopLevelAtLeastEightWide)
{
    // 16 >> 2 would leave a top level 4 wide, so the skip drops to 1 and leaves 8; 64 >> 2 = 16 is
    // wide enough and keeps 2. With the last argument true the same 64-wide request gets only 1. A
    // chain of two levels can lose at most one.
    EXPECT_EQ(AsyncTextureUpload::ComputeCrunchSkip(2, 16, 16, 5, false), 1);
    EXPECT_EQ(AsyncTextureUpload::ComputeCrunchSkip(2, 64, 64, 7, false), 2);
    EXPECT_EQ(AsyncTextureUpload::ComputeCrunchSkip(2, 64, 64, 7, true), 1);
    EXPECT_EQ(AsyncTextureUpload::ComputeCrunchSkip(3, 16, 16, 2, false), 1) << "capped at the last level";

    // The decoder refuses the container: the job says so and the upload
    // keeps the crunched bytes.
    AsyncTextureUploadRecord record;
    record.request.packedSettings = PackDimension(kTexDim2D) | 5u;
    record.request.mipsToSkip = 2;
    record.width = 16;
    record.height = 16;
    record.mipCount = 5;
    record.format = kTexFormatDXT1Crunched;
    uint8_t bytes[32] = {};
    record.data = bytes;
    // data and readBuffer both point at the crunched bytes, as after a plain read. The checks
    // below use this to see that data was not moved.
    record.readBuffer = bytes;
    record.dataSize = sizeof(bytes);
    // The record never passes through OnReadDone here, so the kind of job RunDecodeJob should do
    // is set by hand.
    record.decodeKind = kAsyncTextureDecodeCrunch;
    LogCapture log;
    AsyncTextureUpload::RunDecodeJob(record);
    EXPECT_EQ(log.Count(kLogTypeError, "DoDeCruncherJob failed."), 1u);
    // After a refusal the data, format and width must still be the old ones together. A record
    // with only some of them changed would describe bytes it does not hold.
    EXPECT_EQ(record.data, bytes);
    EXPECT_EQ(record.format, kTexFormatDXT1Crunched);
    EXPECT_EQ(record.width, 16);
}

TEST_F(AsyncTextureUploadTest, ASizeTheDeviceDoesNotTakeUploadsTheStretchedAndPaddedCopies)
{
    // 12 x 8 RGBA32 without mips on a device without non-power-of-two
    // support: the texture gets a 16 x 8 stretched copy, the unscaled id a
    // padded copy of the same size with the pixels at its corner.
    GetGraphicsCaps().npotSupport = 0;
    // 384 bytes whose pattern repeats every 64. The first row, 12 x 4 = 48 bytes, runs from 0x40
    // to 0x6F, so its pixels all differ and a shifted or stretched row would not match.
    std::vector<uint8_t> file(12 * 8 * 4);
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<uint8_t>(0x40 + i % 64);
    const std::string path = WriteFile("scaled-texture.resS", file);
    Texture2D& texture = NewTexture<Texture2D>("Scaled");
    ASSERT_TRUE(texture.InitTexture(12, 8, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    texture.SetIsReadable(false);
    texture.GetStreamData().path = path.c_str();
    texture.GetStreamData().offset = 0;
    texture.GetStreamData().size = static_cast<uint32_t>(file.size());
    CaptureUploadedBytes();
    texture.AwakeFromLoadThreaded();
    m_Device.ClearLog();
    texture.AwakeAfterLoad(kAwakeLoadedFromDisk);
    ASSERT_TRUE(texture.IsAsyncUploadFinished());

    const std::vector<const GfxRecordedCall*> uploads = Uploads();
    ASSERT_EQ(uploads.size(), 2u);
    // The stretched copy goes to the texture's own id; scripts see the
    // unscaled one.
    EXPECT_NE(uploads[0]->Get<TextureID>(0), texture.GetUnscaledTextureID());
    // 12 is rounded up to 16, while 8 is already a power of two. Both copies have the same width
    // and differ only in how the pixels fill it.
    EXPECT_EQ(uploads[0]->Get<int>(4), 16);
    EXPECT_EQ(uploads[1]->Get<TextureID>(0), texture.GetUnscaledTextureID());
    EXPECT_EQ(uploads[1]->Get<int>(4), 16);
    ASSERT_EQ(m_UploadedBytes.size(), 2u);
    // The padded copy holds the first row at its start and repeats the last
    // column beyond it.
    EXPECT_EQ(0, std::memcmp(m_UploadedBytes[1].data(), file.data(), 12 * 4));
    // Pixel 12 of the padded row starts at byte 48 and must equal pixel 11 of the source, file
    // bytes 44 to 47 with the values 0x6C to 0x6F.
    EXPECT_EQ(0, std::memcmp(m_UploadedBytes[1].data() + 12 * 4, file.data() + 11 * 4, 4));
}

TEST_F(AsyncTextureUploadTest, ForcingAnUploadThatDoesNotKeepTheTextureEndsWithItsHandle)
{
    std::vector<uint8_t> file(4 * 4 * 4, 0x5A);
    const std::string path = WriteFile("unkept.resS", file);
    Texture2D& texture = NewTexture<Texture2D>("Unkept");
    ASSERT_TRUE(texture.InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    texture.SetIsReadable(false);
    texture.GetStreamData().path = path.c_str();
    texture.GetStreamData().size = static_cast<uint32_t>(file.size());
    // Starts a request whose handle the texture stores but which does not mark the texture itself,
    // unlike the one made by AwakeFromLoadThreaded. The offset stays at its default.
    texture.RequestStreamedMips(0);
    ASSERT_NE(texture.GetUploadHandle().command, nullptr);
    m_Device.ClearLog();
    // The qualified name calls the base class version directly, even where a derived class
    // overrides it.
    EXPECT_TRUE(texture.Texture::TryAsyncUpload());
    // The two questions differ: complete goes by the stored handle, finished by a mark on the
    // texture that only a request keeping the texture sets. The pixels reach the device in either
    // case.
    EXPECT_TRUE(texture.IsAsyncUploadComplete());
    EXPECT_FALSE(texture.IsAsyncUploadFinished()) << "the request does not name the texture";
    EXPECT_EQ(Uploads().size(), 1u);
}

// A kept texture's read marks its data as read before the upload runs; the
// manager hands out the texture's stored handle, (null, 0) for objects that
// have none and for null, and asks the mesh side for a mesh's.
TEST_F(AsyncTextureUploadTest, TheReadMarksAKeptTextureAndTheManagerAnswersItsHandle)
{
    const std::string path = WriteFile("marked.resS", std::vector<uint8_t>(64, 9));
    Texture2D& texture = NewTexture<Texture2D>("Marked");
    ASSERT_TRUE(texture.InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    texture.SetIsReadable(false);
    texture.GetStreamData().path = path.c_str();
    texture.GetStreamData().size = 64;
    // No request has been started, so the stored handle is still the null one.
    EXPECT_EQ(AsyncUploadManager::GetUploadHandle(&texture).command, nullptr);
    // Reads start once the device side has given the buffer size; a slice
    // of 0 ms runs no upload.
    GetAsyncUploadManager()->ProcessUploads(m_Device, 0, kUploadSettings);

    texture.AwakeFromLoadThreaded();
    // A copy of the handle, taken while the request is pending. It is used again after the upload
    // to check that an old handle then answers as done.
    const AsyncUploadHandle handle = AsyncUploadManager::GetUploadHandle(&texture);
    ASSERT_NE(handle.command, nullptr);
    EXPECT_EQ(handle.command, texture.GetUploadHandle().command);
    EXPECT_EQ(handle.version, texture.GetUploadHandle().version);
    // The read completes on the reader's thread; the upload waits for the
    // device's time slice, which nothing runs here.
    for (int i = 0; i < 5000 && !texture.IsAsyncReadDone(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(texture.IsAsyncReadDone());
    EXPECT_FALSE(texture.IsAsyncUploadFinished());
    // Forces the waiting upload on this thread, which turns finished from false to true.
    texture.AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_TRUE(texture.IsAsyncUploadFinished());
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(handle));

    TestTexture& other = NewTexture<TestTexture>("Plain");
    EXPECT_EQ(AsyncUploadManager::GetUploadHandle(&other).command, nullptr);
    EXPECT_EQ(AsyncUploadManager::GetUploadHandle(nullptr).command, nullptr);

    // Static, so that the captureless lambda below can name it. Its address and the version 4 only
    // need to be recognisable in the answer.
    static AsyncUploadRequest s_MeshCommand;
    AsyncUploadObjectServices meshServices;
    meshServices.meshUploadHandle = [](const Object&) { return AsyncUploadHandle{&s_MeshCommand, 4}; };
    Seam<AsyncUploadObjectServices>::ScopedOverride meshes(meshServices);
    const AsyncUploadHandle textureHandle = AsyncUploadManager::GetUploadHandle(&texture);
    EXPECT_EQ(textureHandle.command, texture.GetUploadHandle().command) << "a texture answers for itself";
    // A named object that is no texture makes the manager turn to the mesh service. NewTexture did
    // not create it, so the test deletes it itself.
    NamedObject* notTexture = CreateObjectFromCode<NamedObject>();
    ASSERT_NE(notTexture, nullptr);
    const AsyncUploadHandle meshHandle = AsyncUploadManager::GetUploadHandle(notTexture);
    EXPECT_EQ(meshHandle.command, &s_MeshCommand);
    EXPECT_EQ(meshHandle.version, 4u);
    Object::DeleteInstance(notTexture);
}

// The module's start-up answers a load's question about a loaded object's
// pending upload: a texture whose streamed upload is under way names its
// request's version word and the value it holds until the upload is done;
// once the upload is done, and for a texture with no upload, nothing waits.
TEST_F(AsyncTextureUploadTest, TheModulesStartUpTellsALoadWhichTextureUploadToWaitFor)
{
    // The guard restores the earlier services when the test ends. Installing null first makes sure
    // that the query found below was put there by the module.
    Seam<PendingAsyncUploadServices>::ScopedOverride guard;
    guard.Install(static_cast<const PendingAsyncUploadServices*>(nullptr));
    ModuleRegistration registration("Core");
    RegisterTextureModule(registration);
    // Registering only collects the functions; the services change when the fills run, so the test
    // runs them as start-up would.
    for (ModuleRegistration::Function fill : registration.GetSeamFills())
        fill();
    const PendingAsyncUploadQuery query = GetPendingAsyncUploadServices().pendingUpload;
    ASSERT_NE(query, nullptr);

    const std::string path = WriteFile("pending.resS", std::vector<uint8_t>(64, 3));
    Texture2D& texture = NewTexture<Texture2D>("Pending");
    ASSERT_TRUE(texture.InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    texture.SetIsReadable(false);
    texture.GetStreamData().path = path.c_str();
    texture.GetStreamData().size = 64;
    uint32_t fence = 0;
    EXPECT_EQ(query(texture, fence), nullptr) << "no upload was started";

    // As above, a 0 ms slice gives the buffer size without running an upload, so the request stays
    // pending for the checks below.
    GetAsyncUploadManager()->ProcessUploads(m_Device, 0, kUploadSettings);
    texture.AwakeFromLoadThreaded();
    const TextureUploadHandle& handle = texture.GetUploadHandle();
    ASSERT_NE(handle.command, nullptr);
    const std::atomic<uint32_t>* word = query(texture, fence);
    // The word is the version field inside the request itself, so a load can watch it without
    // touching the texture. It waits while the word equals the fence and goes on once they differ.
    ASSERT_EQ(word, &handle.command->version);
    EXPECT_EQ(fence, handle.version);
    EXPECT_EQ(word->load(), fence) << "the word holds the fence while the upload is pending";

    texture.AwakeAfterLoad(kAwakeLoadedFromDisk);
    ASSERT_TRUE(texture.IsAsyncUploadFinished());
    EXPECT_NE(word->load(), fence) << "the finished upload moved the word on";
    // The request is done, so the query answers null and the load has nothing to wait for.
    EXPECT_EQ(query(texture, fence), nullptr);

    for (ModuleRegistration::Function shutdown : registration.GetShutdowns())
        shutdown();
    EXPECT_EQ(GetPendingAsyncUploadServices().pendingUpload, nullptr) << "the shut-down puts the null default back";
}

// A cube's faces reach the device in the format the table gives for the
// record's colour space: the sRGB entry for sRGB, the linear one for linear
// and wherever the format has no sRGB entry.
TEST_F(AsyncTextureUploadTest, ACubeRecordUploadsItsFacesInTheFormatOfItsColorSpace)
{
    struct Case
    {
        TextureFormat format;
        int32_t colorSpace;
        bool sRGBExpected;
    };
    // Preconditions on the format table. If both RGBA32 entries were equal, the cases could not
    // tell the colour spaces apart; the RFloat case needs a format whose two entries are the same.
    ASSERT_NE(GetGraphicsFormat(kTexFormatRGBA32, true), GetGraphicsFormat(kTexFormatRGBA32, false));
    ASSERT_EQ(GetGraphicsFormat(kTexFormatRFloat, true), GetGraphicsFormat(kTexFormatRFloat, false)) << "a format without an sRGB entry";
    const Case cases[] = {
        {kTexFormatRGBA32, 1, true},
        {kTexFormatRGBA32, 0, false},
        {kTexFormatRFloat, 1, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(test.format) << " colour space " << test.colorSpace);
        // Both formats use 4 bytes a pixel, so a 2 x 2 face is 16 bytes and the cube 96.
        const uint64_t faceSize = CalculateImageDataSize(2, 2, test.format);
        std::vector<uint8_t> bytes(faceSize * 6, 7);
        AsyncTextureUploadRecord* record = AsyncTextureUpload::TakeRecord();
        record->request.textureID = TextureID(4250);
        record->request.packedSettings = PackDimension(kTexDimCube) | 1u;
        record->data = bytes.data();
        record->dataSize = bytes.size();
        record->width = 2;
        record->height = 2;
        record->mipCount = 1;
        record->format = test.format;
        record->colorSpace = test.colorSpace;
        m_Device.ClearLog();
        // Called the way the manager calls it, with the record as user data. Upload gives the
        // record back to the pool, so the loop takes a new one each time and does not return it.
        AsyncTextureUpload::Upload(m_Device, bytes.data(), bytes.size(), record);
        ASSERT_EQ(m_Device.CountCalls(kGfxOpUploadTextureCube), 1);
        for (const GfxRecordedCall& call : m_Device.GetLog())
        {
            if (call.GetOperation() != kGfxOpUploadTextureCube)
                continue;
            EXPECT_EQ(call.Get<uint32_t>(2), bytes.size());
            EXPECT_EQ(call.Get<uint32_t>(3), faceSize);
            EXPECT_EQ(call.Get<GraphicsFormat>(5), GetGraphicsFormat(test.format, test.sRGBExpected));
            // A cross-check against one fixed entry: only the sRGB RGBA32 case may equal it. The
            // RFloat case asks for sRGB as well but must end in its own linear format.
            EXPECT_EQ(call.Get<GraphicsFormat>(5) == GetGraphicsFormat(kTexFormatRGBA32, true), test.sRGBExpected);
        }
    }
}

// The volume, cube and array branches of the upload, as the manager hands
// their records over: each reaches its device call with the record's sizes,
// or, where the caps lack the kind, uploads nothing and reports nothing; an
// unknown dimension reports the failure. Each record goes back to the pool
// and the device gets the texture's name.
TEST_F(AsyncTextureUploadTest, VolumeCubeAndArrayRecordsReachTheirDeviceCallsWhereTheCapsHaveThem)
{
    struct Case
    {
        TextureDimension dimension;
        bool supported;
        GfxOperation operation;
        // Depth for a volume, faces for a cube, layers for a 2D array, and whole cubes for a cube
        // array.
        int images;
    };
    const Case cases[] = {
        {kTexDim3D, true, kGfxOpUploadTexture3D, 2},
        {kTexDim3D, false, kGfxOpUploadTexture3D, 2},
        {kTexDimCube, true, kGfxOpUploadTextureCube, 6},
        {kTexDim2DArray, true, kGfxOpUploadTexture2DArray, 3},
        {kTexDim2DArray, false, kGfxOpUploadTexture2DArray, 3},
        {kTexDimCubeArray, true, kGfxOpUploadTextureCubeArray, 2},
        {kTexDimCubeArray, false, kGfxOpUploadTextureCubeArray, 2},
    };
    const uint64_t imageSize = CalculateImageDataSize(4, 4, kTexFormatRGBA32);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "dimension " << static_cast<int>(test.dimension) << (test.supported ? " supported" : " missing"));
        GraphicsCaps& caps = GetGraphicsCaps();
        // The caps are set or cleared for each row, so no row depends on what the one before it
        // left behind.
        caps.has3DTextures = test.supported;
        caps.shaderCaps = test.supported ? (caps.shaderCaps | kShaderCaps2DArrays | kShaderCapsCubeArrays)
                                         : (caps.shaderCaps & ~(kShaderCaps2DArrays | kShaderCapsCubeArrays));
        // A cube array counts cubes, so its bytes need six images for each: 2 cubes are 12 images
        // of 64 bytes, 768 in all, where the 2D array's 3 layers take 192.
        const int layers = test.dimension == kTexDimCubeArray ? test.images * 6 : test.images;
        std::vector<uint8_t> bytes(imageSize * static_cast<uint64_t>(layers), 5);
        const int records = AsyncTextureUpload::GetAllocatedRecordCount();
        AsyncTextureUploadRecord* record = AsyncTextureUpload::TakeRecord();
        record->request.textureID = TextureID(4242);
        record->request.name = "Volume";
        record->request.packedSettings = PackDimension(test.dimension) | 1u;
        record->request.imageCount = test.images;
        record->data = bytes.data();
        record->dataSize = bytes.size();
        record->width = 4;
        record->height = 4;
        record->mipCount = 1;
        record->format = kTexFormatRGBA32;
        m_Device.ClearLog();
        LogCapture log;
        AsyncTextureUpload::Upload(m_Device, bytes.data(), bytes.size(), record);
        EXPECT_EQ(log.Count(kLogTypeError, "AsyncResourceUpload failed."), 0u);
        EXPECT_EQ(m_Device.CountCalls(kGfxOpSetTextureName), 1);
        EXPECT_EQ(AsyncTextureUpload::GetAllocatedRecordCount(), records);
        // A missing kind is skipped quietly: no device call and no error, though the name is still
        // set. The argument checks below apply only where a call was made.
        ASSERT_EQ(m_Device.CountCalls(test.operation), test.supported ? 1 : 0);
        if (!test.supported)
            continue;
        for (const GfxRecordedCall& call : m_Device.GetLog())
        {
            if (call.GetOperation() != test.operation)
                continue;
            EXPECT_EQ(call.Get<TextureID>(0), TextureID(4242));
            EXPECT_EQ(call.Get<const uint8_t*>(1), bytes.data());
            // The calls lay out their arguments differently. Argument 2 is the whole size for a
            // volume but the size of one image for the arrays, where it is also 64 bits wide; a
            // cube has its face size at argument 3.
            switch (test.dimension)
            {
                case kTexDim3D:
                    EXPECT_EQ(call.Get<uint32_t>(2), bytes.size());
                    EXPECT_EQ(call.Get<int>(5), test.images) << "depth";
                    break;
                case kTexDimCube:
                    EXPECT_EQ(call.Get<uint32_t>(3), imageSize) << "face size";
                    EXPECT_EQ(call.Get<int>(4), 4);
                    break;
                case kTexDim2DArray:
                    EXPECT_EQ(call.Get<uint64_t>(2), imageSize) << "element size";
                    EXPECT_EQ(call.Get<int>(5), test.images);
                    break;
                default:
                    EXPECT_EQ(call.Get<uint64_t>(2), imageSize) << "face size";
                    EXPECT_EQ(call.Get<int>(4), test.images) << "cubes";
                    break;
            }
        }
    }

    AsyncTextureUploadRecord* record = AsyncTextureUpload::TakeRecord();
    record->request.textureID = TextureID(4243);
    // 9 matches none of the dimensions tested above, so no branch takes the record and the failure
    // is logged once. The data can be null because nothing reads it on this path.
    record->request.packedSettings = PackDimension(static_cast<TextureDimension>(9)) | 1u;
    LogCapture log;
    AsyncTextureUpload::Upload(m_Device, nullptr, 0, record);
    EXPECT_EQ(log.Count(kLogTypeError, "AsyncResourceUpload failed."), 1u);
}
