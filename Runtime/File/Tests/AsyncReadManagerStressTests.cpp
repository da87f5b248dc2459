/*
 * Six threads load the shared read manager at once. Each one queues 40 background commands with a
 * synchronous read after each, then walks one file through its own read-ahead cache, and last
 * waits for its commands and checks them. The threads count completions and mismatches in two
 * shared atomics, which the main thread compares after joining.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/CachedReader.h"
#include "Runtime/File/FileCacherRead.h"
#include "Runtime/File/Tests/FileTestSupport.h"

namespace
{
// The manager starts after the test folder is set up and stops before that folder is torn down.
class AsyncReadManagerStress : public FileTestFolder
{
protected:
    void SetUp() override
    {
        FileTestFolder::SetUp();
        InitializeAsyncReadManager();
    }
    void TearDown() override
    {
        CleanupAsyncReadManager();
        FileTestFolder::TearDown();
    }
};

struct CountedCommand : AsyncReadCommand
{
    std::atomic<int>* completed = nullptr;
    char bytes[8] = {};
};
} // namespace

// Background requests, synchronous reads and read-ahead block caches of many
// threads over more files than a cache keeps open.
TEST_F(AsyncReadManagerStress, ConcurrentRequestsAndCaches)
{
    constexpr int kFiles = 14;
    std::vector<std::string> paths;
    std::string contents(4096, '\0');
    // The letters repeat after 26 bytes, so the right byte at an offset is known for each file.
    for (size_t i = 0; i < contents.size(); ++i)
        contents[i] = static_cast<char>('a' + i % 26);
    for (int i = 0; i < kFiles; ++i)
    {
        paths.push_back(Path(std::string("s").append(std::to_string(i))));
        WriteText(paths.back(), contents);
    }
    AsyncReadManager& manager = *GetAsyncReadManagerPtr();
    std::atomic<int> completed{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back(
            [&, t]
            {
                // Sized once, because the manager is handed references to the elements and they
                // must not move.
                std::vector<CountedCommand> commands(40);
                for (size_t i = 0; i < commands.size(); ++i)
                {
                    CountedCommand& command = commands[i];
                    // Neighbouring threads start on neighbouring files: command 10 of thread 5
                    // reads file 15 % 14 = 1.
                    command.path = paths[(t + i) % kFiles].c_str();
                    command.buffer = command.bytes;
                    command.size = 4;
                    command.offset = (i * 4) % 4000;
                    // Commands 0, 3, 6 and so on take the priority queue, so both queues stay
                    // busy.
                    command.priority = static_cast<int32_t>(i % 3 == 0);
                    command.completed = &completed;
                    command.userData = &command;
                    command.callback = [](AsyncReadCommand& c, int32_t status)
                    {
                        // The owner may free the command once it sees the status.
                        static_cast<CountedCommand&>(c).completed->fetch_add(1);
                        c.status.store(status);
                    };
                    manager.Request(command);
                    AsyncReadCommand sync;
                    char bytes[4];
                    sync.path = paths[(t * 3 + i) % kFiles].c_str();
                    sync.buffer = bytes;
                    sync.size = 4;
                    // Offset 26 starts the second run of the alphabet, hence the 'a' expected
                    // below.
                    sync.offset = 26;
                    manager.SyncRequest(sync);
                    if (sync.status.load() != 0 || bytes[0] != 'a')
                        ++wrong;
                }
                FileCacherRead cache(kMemDefault, paths[t].c_str(), 256, true);
                CachedReader reader;
                reader.InitRead(cache, 0, contents.size());
                // Steps of 13 land on 'a' and 'n' in turn and touch each of the sixteen 256-byte
                // blocks.
                for (size_t i = 0; i < contents.size(); i += 13)
                {
                    char byte = 0;
                    reader.ReadAt(i, &byte, 1);
                    if (byte != contents[i])
                        ++wrong;
                }
                reader.End();
                // The commands and their buffers die with this lambda, so the thread must not
                // leave while one is still queued.
                while (true)
                {
                    bool done = true;
                    for (const CountedCommand& command : commands)
                        done = done && command.status.load() != kAsyncReadQueued;
                    if (done)
                        break;
                    std::this_thread::yield();
                }
                for (const CountedCommand& command : commands)
                    if (command.status.load() != 0 || command.bytes[0] != contents[command.offset])
                        ++wrong;
            });
    for (std::thread& thread : threads)
        thread.join();
    // Each of the 240 callbacks ran once; a lost or repeated completion would change the sum.
    EXPECT_EQ(completed.load(), 6 * 40);
    EXPECT_EQ(wrong.load(), 0);
}
