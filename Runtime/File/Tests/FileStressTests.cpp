/*
 * Runs the file system from several threads at once and counts wrong results in atomics, which the
 * main thread checks after joining. The first test races the creation of the global file system,
 * the second resolves paths while handlers come and go, and the third has threads work on one
 * memory file system, each on files of its own plus one they share. Lost updates and crashes are
 * what these loops can bring out, so a pass depends on timing and is best repeated under a thread
 * checker.
 */
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/MemoryFileSystem.h"

namespace
{
constexpr int kStressThreads = 6;
}

TEST(FileSystemStress, FirstUseFromManyThreadsMakesOneFileSystem)
{
    for (int round = 0; round < 20; ++round)
    {
        // Each round has to start with no instance, or the threads would only fetch one that is
        // already made.
        DestroyFileSystem();
        std::atomic<bool> go{false};
        std::vector<FileSystem*> seen(kStressThreads, nullptr);
        std::vector<std::thread> threads;
        for (int i = 0; i < kStressThreads; ++i)
            threads.emplace_back([&, i] {
                // The threads wait here until all of them have been started, so that their first
                // calls overlap as closely as possible.
                while (!go.load())
                    std::this_thread::yield();
                // Each thread writes only its own element and the vector never grows, so no lock
                // is needed; the joins come before the reads.
                seen[i] = &GetFileSystem();
            });
        go = true;
        for (std::thread& thread : threads)
            thread.join();
        for (FileSystem* fileSystem : seen)
            EXPECT_EQ(fileSystem, seen[0]);
    }
    DestroyFileSystem();
}

TEST(FileSystemStress, PathsResolveWhileHandlersAreMountedAndUnmounted)
{
    FileSystem& fileSystem = GetFileSystem();
    // Both handlers claim the same prefix, so a lookup has three right answers: either of them, or
    // the root while neither is mounted.
    MemoryFileSystem first("stress:/");
    MemoryFileSystem second("stress:/");
    std::atomic<bool> stop{false};
    std::atomic<int> wrongAnswers{0};

    std::thread mounter([&] {
        for (int i = 0; i < 3000; ++i)
        {
            fileSystem.Mount(&first);
            fileSystem.Mount(&second);
            // The older handler goes first, so the removal takes an entry from beneath the newest
            // one and not just from the end.
            fileSystem.Unmount(&first);
            fileSystem.Unmount(&second);
        }
        stop = true;
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < kStressThreads - 1; ++t)
        readers.emplace_back([&] {
            while (!stop.load())
            {
                FileSystemHandler* handler = fileSystem.FindHandler("stress:/x");
                if (handler != &first && handler != &second && handler != fileSystem.GetRoot())
                    ++wrongAnswers;
                // Mounted: the path as it is; else the local handler's absolute form.
                const core::string resolved = fileSystem.ResolvePath("stress:/x");
                if (resolved != "stress:/x" && resolved.c_str()[0] != '/')
                    ++wrongAnswers;
                FileEntry entry("/tmp");
                // No mounted handler claims "/tmp", so the root is the only right answer whatever
                // the mounter is doing.
                if (entry.GetHandler() != fileSystem.GetRoot())
                    ++wrongAnswers;
            }
        });
    mounter.join();
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrongAnswers.load(), 0);
    DestroyFileSystem();
}

TEST(FileSystemStress, MemoryFilesWrittenReadCopiedAndDeletedFromManyThreads)
{
    MemoryFileSystem memory("mem:/");
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kStressThreads; ++t)
        threads.emplace_back([&, t] {
            const std::string own = "mem:/file" + std::to_string(t);
            const std::string copy = own + "-copy";
            for (int i = 0; i < 300; ++i)
            {
                // The filler grows by 37 bytes a round, reaches 8991 at i = 243 and wraps to 28 at
                // i = 244, so files both grow and shrink.
                const std::string text = own + ":" + std::to_string(i) + std::string(static_cast<size_t>(i * 37 % 9000), 'p');
                FileEntry entry(own.c_str());
                memory.Attach(entry);
                if (!memory.Open(entry, kFileModeWrite, 0))
                {
                    ++failures;
                    continue;
                }
                uint64_t count = 0;
                memory.Write(entry, text.size(), text.data(), &count);
                memory.Close(entry);

                FileEntry target(copy.c_str());
                memory.Attach(target);
                memory.Copy(entry, target);

                // Every thread also reads the shared file while others write it.
                FileEntry shared("mem:/shared");
                // Results on the shared file are not counted, since its content depends on the
                // order of the threads.
                memory.Attach(shared);
                if (memory.Open(shared, kFileModeAppend, 0))
                {
                    memory.Write(shared, 4, "data", &count);
                    memory.Close(shared);
                }
                if (memory.Open(shared, kFileModeRead, 0))
                {
                    char buffer[64];
                    memory.Read(shared, sizeof(buffer), buffer, &count);
                    memory.Close(shared);
                }

                if (!memory.Open(target, kFileModeRead, 0))
                {
                    ++failures;
                    continue;
                }
                // The buffer starts as zero bytes, which the text never contains, so a short read
                // shows up as a mismatch.
                std::string back(text.size(), '\0');
                memory.Read(target, back.size(), back.data(), &count);
                memory.Close(target);
                if (back != text)
                    ++failures;
                // After every tenth round the next copy has to create its target again; in the
                // other rounds it replaces an existing one.
                if (i % 10 == 0)
                    memory.Delete(target, false);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    DestroyFileSystem();
}
