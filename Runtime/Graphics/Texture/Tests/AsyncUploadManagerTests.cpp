/*
 * Drives the upload manager with reads that the test finishes by hand, so each stage of a request
 * can be checked separately. A queued request becomes a held read; completing that read runs
 * ReadDone, and a later time slice runs Upload, with both calls noted in an UploadLog. The held
 * reads sit in one static queue that the fixture empties before each test. One test uses the real
 * reader thread and a file on disk instead.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Graphics/Texture/AsyncUploadManager.h"

namespace
{
// Reads that complete only when the test says so: each queued read is kept,
// and Complete fills its buffer with a byte and reports it.
struct HeldReads
{
    // A function-local static, because Submit is handed to the manager as a plain function pointer
    // and has no object to keep the reads in. The pointers are not owned: a command must stay at
    // its address until Complete takes it out.
    static std::vector<AsyncReadCommand*>& Queue()
    {
        static std::vector<AsyncReadCommand*> s_Queue;
        return s_Queue;
    }
    static void Submit(AsyncReadCommand& command) { Queue().push_back(&command); }
    // The index counts the reads still held, so after Complete(0) the next read has index 0. A
    // failed status leaves the buffer untouched.
    static void Complete(size_t index, int32_t status, uint8_t fill = 0x5A)
    {
        AsyncReadCommand* command = Queue()[index];
        // Removed before the callback runs, so that a read submitted from inside the callback
        // meets a queue without the finished command.
        Queue().erase(Queue().begin() + static_cast<std::ptrdiff_t>(index));
        if (status == kAsyncReadDone)
            std::memset(command->buffer, fill, command->size);
        command->callback(*command, status);
    }
};

// What the requester's callbacks saw.
struct UploadLog
{
    // One entry per callback, in call order: "read 64+4" stands for 64 data bytes with 4 extra
    // bytes behind them.
    std::vector<std::string> events;
    std::vector<uint8_t> firstBytes;

    // Runs for failed reads too, and then leaves the data alone. With an extraSize of 0 there is
    // no byte at data[size] to write. The default JobFence it returns stands for no job to wait
    // for.
    static JobFence ReadDone(bool success, uint8_t* data, uint64_t size, uint64_t extraSize, void* userData)
    {
        UploadLog& log = *static_cast<UploadLog*>(userData);
        log.events.push_back(std::string(success ? "read " : "failed ") + std::to_string(size) + "+" + std::to_string(extraSize));
        if (success && extraSize > 0)
            data[size] = 0xEE; // the room behind the data is the requester's
        return JobFence();
    }
    static void Upload(GfxDevice&, uint8_t* data, uint64_t size, void* userData)
    {
        UploadLog& log = *static_cast<UploadLog*>(userData);
        log.events.push_back("upload " + std::to_string(size));
        log.firstBytes.push_back(data[0]);
    }
    // The log passes itself as user data, so it must outlive every manager that holds these
    // callbacks.
    AsyncUploadCallbacks Callbacks() { return AsyncUploadCallbacks{&ReadDone, &Upload, nullptr, this}; }
};

// The first number is the ring size in megabytes, the second tells whether a ring of that size is
// kept once it is empty.
constexpr AsyncUploadSettings kOneMBTransient = {1, 0};
constexpr AsyncUploadSettings kOneMBPersistent = {1, 1};
constexpr size_t kMB = 1048576;

// Declared after the manager: fails the reads still held before the
// manager, which waits for its reads in flight, is destroyed.
struct FailHeldReadsAtEnd
{
    // Emptiness is tested again after each completion, so reads that a completion causes to be
    // submitted are failed as well.
    ~FailHeldReadsAtEnd()
    {
        while (!HeldReads::Queue().empty())
            HeldReads::Complete(0, kAsyncReadFailed);
    }
};

class AsyncUploadManagerTest : public ::testing::Test
{
protected:
    // The static queue outlives a test, and pointers left in it would refer to commands of a
    // manager that is gone.
    void SetUp() override { HeldReads::Queue().clear(); }

    RecordingGfxDevice m_Device;
    UploadLog m_Log;
};
} // namespace

TEST_F(AsyncUploadManagerTest, ReadsWaitForTheFirstTimeSliceThenUploadInOrder)
{
    AsyncUploadManager manager(&HeldReads::Submit);
    FailHeldReadsAtEnd failHeldReads;
    const AsyncUploadHandle first = manager.QueueUploadAsset("a.resS", 16, 64, 4, m_Log.Callbacks());
    const AsyncUploadHandle second = manager.QueueUploadAsset("a.resS", 80, 32, 0, m_Log.Callbacks());
    EXPECT_EQ(first.version, 1u);
    EXPECT_EQ(manager.GetPendingCount(), 2);
    EXPECT_TRUE(HeldReads::Queue().empty()) << "no buffer size is known before the first time slice";

    // The first time slice brings the settings, and with them the ring size, so both waiting
    // requests are read now.
    manager.ProcessUploads(m_Device, 2, kOneMBTransient);
    ASSERT_EQ(HeldReads::Queue().size(), 2u);
    EXPECT_EQ(HeldReads::Queue()[0]->offset, 16u);
    EXPECT_EQ(HeldReads::Queue()[0]->size, 64u);
    EXPECT_EQ(manager.GetRingBufferCapacity(), kMB);
    // Both calls use index 0 because the second read moves to the front. The fill bytes 1 and 2
    // tell the two buffers apart at upload.
    HeldReads::Complete(0, kAsyncReadDone, 1);
    HeldReads::Complete(0, kAsyncReadDone, 2);
    // The pending count covers requests whose read has not finished; both are still waiting for
    // their upload here.
    EXPECT_EQ(manager.GetPendingCount(), 0);
    EXPECT_FALSE(AsyncUploadManager::IsUploadDone(first));

    manager.ProcessUploads(m_Device, 50, kOneMBTransient);
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(first));
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(second));
    EXPECT_EQ(m_Log.events, (std::vector<std::string>{"read 64+4", "read 32+0", "upload 64", "upload 32"}));
    EXPECT_EQ(m_Log.firstBytes, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(manager.GetRingBufferCapacity(), 0u) << "an empty ring is freed unless kept";
}

TEST_F(AsyncUploadManagerTest, ARequestLargerThanTheRingGetsOneOfItsOwnSizeFreedWhenEmpty)
{
    AsyncUploadManager manager(&HeldReads::Submit);
    FailHeldReadsAtEnd failHeldReads;
    // With nothing queued this only passes on the settings, which lets the next queue call make
    // the ring and submit its read at once.
    manager.ProcessUploads(m_Device, 2, kOneMBPersistent);
    const uint64_t large = 3 * kMB + 100;
    manager.QueueUploadAsset("big.resS", 0, large, 12, m_Log.Callbacks());
    // The ring holds the data, the extra bytes and 8 more: 3145828 + 12 + 8 = 3145848.
    EXPECT_EQ(manager.GetRingBufferCapacity(), large + 12 + 8);
    HeldReads::Complete(0, kAsyncReadDone);
    manager.ProcessUploads(m_Device, 50, kOneMBPersistent);
    EXPECT_EQ(m_Log.events.back(), "upload " + std::to_string(large));
    EXPECT_EQ(manager.GetRingBufferCapacity(), 0u) << "not the configured size: freed although persistent";

    // A small request gets the configured ring, which a persistent setting
    // keeps and a transient one frees.
    manager.QueueUploadAsset("small.resS", 0, 256, 0, m_Log.Callbacks());
    HeldReads::Complete(0, kAsyncReadDone);
    manager.ProcessUploads(m_Device, 50, kOneMBPersistent);
    EXPECT_EQ(manager.GetRingBufferCapacity(), kMB);
    manager.ProcessUploads(m_Device, 50, kOneMBTransient);
    EXPECT_EQ(manager.GetRingBufferCapacity(), 0u);
}

TEST_F(AsyncUploadManagerTest, TheThirtyThirdReadWaitsAsHeadCommandUntilASlotFrees)
{
    AsyncUploadManager manager(&HeldReads::Submit);
    FailHeldReadsAtEnd failHeldReads;
    manager.ProcessUploads(m_Device, 2, kOneMBTransient);
    std::vector<AsyncUploadHandle> handles;
    for (int i = 0; i < 33; ++i)
        handles.push_back(manager.QueueUploadAsset("many.resS", static_cast<uint64_t>(i) * 16, 16, 0, m_Log.Callbacks()));
    // 32 reads can be in flight. The 33rd request is held back as head command and still counts as
    // pending.
    EXPECT_EQ(manager.GetBusyReadSlotCount(), 32);
    EXPECT_EQ(HeldReads::Queue().size(), 32u);
    EXPECT_TRUE(manager.HasHeadCommand());
    EXPECT_EQ(manager.GetPendingCount(), 33);
    EXPECT_EQ(manager.GetAllocatedRequestCount(), 33) << "32 pooled, one allocated";

    HeldReads::Complete(5, kAsyncReadDone);
    EXPECT_TRUE(manager.HasHeadCommand()) << "reads are scheduled at the next queue or time slice";
    // This slice uploads request 5 and gives its slot to the waiting request, so 31 + 1 slots are
    // busy again.
    manager.ProcessUploads(m_Device, 50, kOneMBTransient);
    EXPECT_FALSE(manager.HasHeadCommand());
    EXPECT_EQ(manager.GetBusyReadSlotCount(), 32);
    // Submitted reads are appended, so the last one is request 32, at offset 512.
    EXPECT_EQ(HeldReads::Queue().back()->offset, 32u * 16u);
    // Done although the reads of requests 0 to 4 are still held: an upload does not wait for
    // earlier requests.
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(handles[5]));
}

TEST_F(AsyncUploadManagerTest, AFailedReadFinishesTheRequestWithoutUploadAndAReusedRecordKeepsOldHandlesDone)
{
    AsyncUploadManager manager(&HeldReads::Submit);
    FailHeldReadsAtEnd failHeldReads;
    manager.ProcessUploads(m_Device, 2, kOneMBTransient);
    const AsyncUploadHandle failed = manager.QueueUploadAsset("gone.resS", 0, 64, 0, m_Log.Callbacks());
    HeldReads::Complete(0, kAsyncReadFailed);
    // Done as soon as the read fails, with no time slice needed.
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(failed));
    manager.ProcessUploads(m_Device, 50, kOneMBTransient);
    EXPECT_EQ(m_Log.events, (std::vector<std::string>{"failed 64+0"}));

    const AsyncUploadHandle reused = manager.QueueUploadAsset("next.resS", 0, 64, 0, m_Log.Callbacks());
    ASSERT_EQ(reused.command, failed.command) << "the pool hands the finished record out again";
    EXPECT_EQ(reused.version, failed.version + 1);
    // The record now carries a later version than the old handle, which is how that handle stays
    // done while the new one is not.
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(failed));
    EXPECT_FALSE(AsyncUploadManager::IsUploadDone(reused));
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(AsyncUploadHandle{}));
}

TEST_F(AsyncUploadManagerTest, AForcedUploadReadsTheFileOnTheReaderThreadAndWaits)
{
    const std::string path = ::testing::TempDir() + "async-upload-manager.bin";
    std::vector<uint8_t> bytes(4096);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    InitializeAsyncReadManager();
    {
        // The inner scope ends the manager while the reader thread is still running; the cleanup
        // comes after it.
        AsyncUploadManager manager;
        const AsyncUploadHandle handle = manager.QueueUploadAsset(path.c_str(), 100, 256, 0, m_Log.Callbacks());
        // No time slice came before, so the wait itself has to supply the ring size, start the
        // read and run the upload.
        manager.WaitForUpload(m_Device, handle, kOneMBTransient);
        EXPECT_TRUE(AsyncUploadManager::IsUploadDone(handle));
        EXPECT_EQ(m_Log.events, (std::vector<std::string>{"read 256+0", "upload 256"}));
        // Byte 100 of the file is 700 cut to 8 bits, which is 188.
        EXPECT_EQ(m_Log.firstBytes, (std::vector<uint8_t>{static_cast<uint8_t>(100 * 7)}));

        // A file that does not exist ends as a failed read, and the wait returns for it too.
        const AsyncUploadHandle missing = manager.QueueUploadAsset((path + ".none").c_str(), 0, 16, 0, m_Log.Callbacks());
        manager.WaitForUpload(m_Device, missing, kOneMBTransient);
        EXPECT_EQ(m_Log.events.back(), "failed 16+0");
    }
    CleanupAsyncReadManager();
    std::remove(path.c_str());
}

TEST_F(AsyncUploadManagerTest, RequestsStillQueuedAtDestructionAreCancelled)
{
    // Static, so that the lambda can count without a capture and still convert to a plain function
    // pointer. It is reset because it keeps its value if the test runs again in the same process.
    static int s_Cancelled = 0;
    s_Cancelled = 0;
    AsyncUploadCallbacks callbacks = m_Log.Callbacks();
    callbacks.cancel = [](void*) { ++s_Cancelled; };
    {
        // Never read: no time slice has given a buffer size.
        AsyncUploadManager manager(&HeldReads::Submit);
        manager.QueueUploadAsset("pending.resS", 0, 16, 0, callbacks);
    }
    EXPECT_EQ(s_Cancelled, 1);
    {
        // Read but not uploaded: a zero time slice uploads nothing.
        AsyncUploadManager manager(&HeldReads::Submit);
        manager.ProcessUploads(m_Device, 0, kOneMBTransient);
        manager.QueueUploadAsset("ready.resS", 0, 16, 0, callbacks);
        // Finished by hand because the manager waits for reads in flight when destroyed, and no
        // FailHeldReadsAtEnd stands by here.
        HeldReads::Complete(0, kAsyncReadDone);
        manager.ProcessUploads(m_Device, 0, kOneMBTransient);
    }
    EXPECT_EQ(s_Cancelled, 2);
    EXPECT_EQ(m_Log.events, (std::vector<std::string>{"read 16+0"}));
}
