/*
 * Checks the read manager's status values, queue order, failures, file slots and shutdown. Three
 * tests use a gate: a command whose callback blocks the reader thread, so that commands queued
 * behind it stay put until the test lets go. Each callback appends to a shared log, publishes its
 * status and then signals finished. Tests wait for those signals, or for the manager's cleanup,
 * before they read the log without its mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Records the order in which commands complete; a command may hold the reader
// thread until the test opens its gate.
struct CompletionLog
{
    // Guards order and statuses, which grow together: the same index in both belongs to one
    // command.
    std::mutex mutex;
    std::vector<std::string> order;
    std::vector<int32_t> statuses;
    Semaphore gateOpen;
    Semaphore gateReached;
    Semaphore finished;
};

// The buffer and userData point into the object itself, so it must stay at its address until the
// callback has run, and a request may ask for at most the 64 bytes of storage.
struct TestCommand : AsyncReadCommand
{
    TestCommand(CompletionLog& log, const std::string& name, const std::string& file, uint64_t bytes) : log(&log), label(name)
    {
        path = file.c_str();
        buffer = storage;
        size = bytes;
        userData = this;
        callback = &Completed;
    }

    static void Completed(AsyncReadCommand& command, int32_t status)
    {
        TestCommand& self = static_cast<TestCommand&>(command);
        if (self.holdsGate)
        {
            // Tells the test that the reader is now held, before blocking on the test's answer.
            self.log->gateReached.Signal();
            self.log->gateOpen.WaitForSignal();
        }
        {
            std::lock_guard<std::mutex> lock(self.log->mutex);
            self.log->order.push_back(self.label);
            self.log->statuses.push_back(status);
        }
        // Stored before finished is signalled, so a test woken by that signal sees the final
        // status.
        self.status.store(status);
        self.log->finished.Signal();
    }

    CompletionLog* log;
    std::string label;
    bool holdsGate = false;
    char storage[64] = {};
};

class AsyncReadManagerTest : public FileTestFolder
{
protected:
    void SetUp() override
    {
        FileTestFolder::SetUp();
        InitializeAsyncReadManager();
        // Sixteen bytes, each equal to its offset as a hex digit, so expected results can be read
        // off the offset.
        WriteText(Path("a.txt"), "0123456789abcdef");
    }
    void TearDown() override
    {
        CleanupAsyncReadManager();
        FileTestFolder::TearDown();
    }
    AsyncReadManager& Manager() { return *GetAsyncReadManagerPtr(); }
};
} // namespace

TEST_F(AsyncReadManagerTest, StatusValuesOfACommand)
{
    AsyncReadCommand command;
    EXPECT_EQ(command.status.load(), 3) << "new";
    char buffer[4] = {};
    command.path = Path("a.txt").c_str();
    command.buffer = buffer;
    command.size = 4;
    command.offset = 10;
    Manager().SyncRequest(command);
    EXPECT_EQ(command.status.load(), 0) << "done";
    EXPECT_EQ(std::string(buffer, 4), "abcd");

    // Only 2 of the 4 bytes remain after offset 14. The same command object is reused once its
    // earlier request is done.
    command.offset = 14;
    Manager().SyncRequest(command);
    EXPECT_EQ(command.status.load(), 2) << "a short read fails";

    CompletionLog log;
    TestCommand gate(log, "gate", Path("a.txt"), 1);
    gate.holdsGate = true;
    Manager().Request(gate);
    // From here the reader sits in the gate's callback, so the next command cannot start and its
    // status of 1 can be checked without a race.
    log.gateReached.WaitForSignal();
    TestCommand queued(log, "queued", Path("a.txt"), 2);
    Manager().Request(queued);
    EXPECT_EQ(queued.status.load(), 1) << "queued";
    log.gateOpen.Signal();
    // One signal comes from the gate and one from the queued command.
    log.finished.WaitForSignal();
    log.finished.WaitForSignal();
    EXPECT_EQ(queued.status.load(), 0);
}

TEST_F(AsyncReadManagerTest, PriorityCommandsComeFirstEachInArrivalOrder)
{
    CompletionLog log;
    TestCommand gate(log, "gate", Path("a.txt"), 1);
    gate.holdsGate = true;
    Manager().Request(gate);
    log.gateReached.WaitForSignal();

    TestCommand normalA(log, "A", Path("a.txt"), 2);
    TestCommand priorityB(log, "B", Path("a.txt"), 2);
    priorityB.priority = 1;
    TestCommand normalC(log, "C", Path("a.txt"), 2);
    TestCommand priorityD(log, "D", Path("a.txt"), 2);
    priorityD.priority = 1;
    // Queued as A, B, C, D while the reader is held, so the order in which they complete depends
    // on the queues and not on timing.
    for (TestCommand* command : {&normalA, &priorityB, &normalC, &priorityD})
        Manager().Request(*command);
    log.gateOpen.Signal();
    // The gate counts as the fifth command.
    for (int i = 0; i < 5; ++i)
        log.finished.WaitForSignal();
    EXPECT_EQ(log.order, (std::vector<std::string>{"gate", "B", "D", "A", "C"}));
}

TEST_F(AsyncReadManagerTest, CancelledMissingAndRangedCommands)
{
    LogCapture logCapture;
    CompletionLog log;
    WriteText(Path("b.txt"), "bbbb");
    TestCommand cancelled(log, "cancelled", Path("b.txt"), 4);
    // Set before the request, so the reader finds the command already cancelled. It still runs the
    // callback, with status 2.
    cancelled.cancel = 1;
    TestCommand missing(log, "missing", Path("missing.txt"), 4);

    char first[4] = {};
    char second[8] = {};
    char third[4] = {'x', 'x', 'x', 'x'};
    // The second range asks for bytes 12 to 20 of a 16-byte file. It gets 4 bytes, and that ends
    // the command before the third range.
    AsyncReadRange ranges[3] = {{first, 0, 4}, {second, 12, 8}, {third, 0, 4}};
    // The size is 0 because the ranges say what to read.
    TestCommand ranged(log, "ranged", Path("a.txt"), 0);
    ranged.ranges = ranges;
    ranged.rangeCount = 3;

    for (TestCommand* command : {&cancelled, &missing, &ranged})
        Manager().Request(*command);
    for (int i = 0; i < 3; ++i)
        log.finished.WaitForSignal();
    EXPECT_EQ(log.statuses, (std::vector<int32_t>{2, 2, 2}));
    EXPECT_EQ(Manager().GetBackgroundFileCache().FindSlot(Path("missing.txt").c_str()), -1) << "the slot stays free";
    EXPECT_EQ(std::string(first, 4), "0123");
    EXPECT_EQ(std::string(second, 4), "cdef") << "the short range keeps what it read";
    EXPECT_EQ(std::string(third, 4), "xxxx") << "the range after the short one is not read";
    // Just the failed open logs an error; the cancelled command and the short read fail silently.
    EXPECT_EQ(logCapture.Messages(kLogTypeError), std::vector<std::string>{"Could not open file " + Path("missing.txt") + " for read"});

    EXPECT_EQ(Manager().GetBackgroundFileCache().FindSlot(Path("b.txt").c_str()), -1) << "a cancelled command opens nothing";
    // A short read leaves its file open in the cache, and CloseFile then frees the slot.
    EXPECT_NE(Manager().GetBackgroundFileCache().FindSlot(Path("a.txt").c_str()), -1);
    Manager().CloseFile(Path("a.txt").c_str());
    EXPECT_EQ(Manager().GetBackgroundFileCache().FindSlot(Path("a.txt").c_str()), -1);
}

TEST_F(AsyncReadManagerTest, EleventhFileEvictsTheLeastRecentlyUsed)
{
    // A cache of the test's own, so the reader thread cannot disturb its slots.
    OpenFileCache cache(kMemFile);
    std::vector<std::string> paths;
    for (int i = 0; i < 11; ++i)
    {
        paths.push_back(Path(std::string("f").append(std::to_string(i))));
        WriteText(paths.back(), "x");
    }
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(cache.Open(paths[i].c_str()), nullptr);
    // Opening a cached file again keeps its slot and renews its age, which leaves file 1 as the
    // oldest.
    ASSERT_NE(cache.Open(paths[0].c_str()), nullptr) << "file 0 is now the most recent";
    ASSERT_NE(cache.Open(paths[10].c_str()), nullptr);
    EXPECT_EQ(cache.FindSlot(paths[1].c_str()), -1) << "file 1 was used longest ago";
    // The new file takes over the evicted file's slot.
    EXPECT_EQ(cache.FindSlot(paths[10].c_str()), 1);
    EXPECT_EQ(cache.FindSlot(paths[0].c_str()), 0);
    ASSERT_NE(cache.Open(paths[1].c_str()), nullptr) << "reading it again reopens it";
    // With file 1 back, the oldest was file 2, so that one had to go.
    EXPECT_EQ(cache.FindSlot(paths[2].c_str()), -1);
}

TEST_F(AsyncReadManagerTest, DestroyingCompletesQueuedCommands)
{
    CompletionLog log;
    TestCommand gate(log, "gate", Path("a.txt"), 1);
    gate.holdsGate = true;
    Manager().Request(gate);
    log.gateReached.WaitForSignal();
    // Held by pointer, so the commands keep their addresses while the vector grows.
    std::vector<std::unique_ptr<TestCommand>> commands;
    for (int i = 0; i < 5; ++i)
    {
        commands.push_back(std::make_unique<TestCommand>(log, std::to_string(i), Path("a.txt"), 3));
        Manager().Request(*commands.back());
    }
    // The gate opens before the cleanup, because a held reader could not finish the queued
    // commands.
    log.gateOpen.Signal();
    // TearDown calls this again, so a second cleanup must be harmless.
    CleanupAsyncReadManager();
    // The gate and the five commands behind it.
    EXPECT_EQ(log.order.size(), 6u);
    for (const auto& command : commands)
        EXPECT_EQ(command->status.load(), 0);
}
