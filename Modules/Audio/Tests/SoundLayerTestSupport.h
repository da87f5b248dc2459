/*
 * Gives sound layer tests a kit system that plays to memory, a sound manager on top of it, and
 * real files in /tmp to open. SetUp hands the kit the file hooks together with a pointer to the
 * fixture's gate, so a test can count opens, stall them with Shut and let them go with Release.
 * Pump then moves the manager and the kit forward. TearDown takes things apart in order: gate,
 * manager, system, files.
 */
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Host/AudioKit/Tests/KitFixtures.h"
#include "Modules/Audio/Clips/SampleClip.h"
#include "Modules/Audio/Sound/SoundChannel.h"
#include "Modules/Audio/Sound/SoundManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"

// A clip with the facts the sound layer reads, and counts of its hooks.
class TestClip : public SampleClip
{
public:
    // Member initialisers run before this body, so instanceID already holds 4242 here; two clips
    // in one test start with the same ID.
    TestClip() : SampleClip(kMemBaseObject, kCreateObjectDefault) { SetInstanceIDUnregistered(instanceID); }
    int GetCompressionFormat() const override { return compressionFormat; }
    float GetLengthSeconds() const override { return lengthSeconds; }
    int GetFrequency() const override { return frequency; }
    const StreamedResource& GetResource() const override { return resource; }
    void RestoreAfterPlayMode() override { ++restores; }
    void OnBeforeDomainUnload() override { ++domainUnloads; }

    int32_t instanceID = 4242;
    int compressionFormat = 0;
    float lengthSeconds = 0.0f;
    int frequency = 0;
    StreamedResource resource;
    int restores = 0;
    int domainUnloads = 0;
};

// Opens of the kit's file hooks: counted, and held back while the gate is
// shut.
struct FileGate
{
    std::mutex lock;
    std::condition_variable wake;
    bool open = true;
    int opens = 0;

    static audiokit::Result Open(const char* name, uint32_t* size, void** handle, void* self)
    {
        FileGate& gate = *static_cast<FileGate*>(self);
        {
            std::unique_lock<std::mutex> guard(gate.lock);
            // Counted before the wait and before fopen, so a stalled open and an open of a missing
            // file both count.
            ++gate.opens;
            // The wait gives up the mutex while it blocks, which lets Shut and Release take it;
            // the predicate guards against spurious wake-ups.
            gate.wake.wait(guard, [&] { return gate.open; });
        }
        FILE* file = std::fopen(name, "rb");
        if (file == nullptr)
            return audiokit::kErrFileNotFound;
        std::fseek(file, 0, SEEK_END);
        *size = static_cast<uint32_t>(std::ftell(file));
        // Back to byte 0 after measuring the size, or the first read would start at the end.
        std::fseek(file, 0, SEEK_SET);
        *handle = file;
        return audiokit::kOk;
    }
    static audiokit::Result Close(void* handle, void*)
    {
        std::fclose(static_cast<FILE*>(handle));
        return audiokit::kOk;
    }
    static audiokit::Result Read(void* handle, void* buffer, uint32_t size, uint32_t* read, void*)
    {
        *read = static_cast<uint32_t>(std::fread(buffer, 1, size, static_cast<FILE*>(handle)));
        // A short read still delivers its bytes: asking for 100 with 40 left sets *read to 40 and
        // returns kErrFileEOF. A read ending exactly at the file's end returns kOk.
        return *read < size ? audiokit::kErrFileEOF : audiokit::kOk;
    }
    static audiokit::Result Seek(void* handle, uint32_t position, void*)
    {
        return std::fseek(static_cast<FILE*>(handle), static_cast<long>(position), SEEK_SET) == 0 ? audiokit::kOk : audiokit::kErrFileBad;
    }
    void Shut()
    {
        std::lock_guard<std::mutex> guard(lock);
        open = false;
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            open = true;
        }
        // Wakes all waiters, since more than one open may be stalled, and does so after the mutex
        // is free for them.
        wake.notify_all();
    }
};

// A kit system on the memory output with its sound manager installed, the
// file hooks counted and the log captured; files written by the test are
// removed at the end.
class SoundLayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(audiokit::kOk, audiokit::System::Create(&system));
        ASSERT_EQ(audiokit::kOk, system->SetOutput(audiokit::kOutputMemory));
        ASSERT_EQ(audiokit::kOk, system->SetDSPBufferSize(256, 4));
        ASSERT_EQ(audiokit::kOk, system->SetFileSystem(&FileGate::Open, &FileGate::Close, &FileGate::Read, &FileGate::Seek, &files));
        ASSERT_EQ(audiokit::kOk, system->Init(voices, 0, nullptr));
        manager = new SoundManager(system);
        SetSoundManager(manager);
    }
    void TearDown() override
    {
        // First, because a test may end with the gate shut, and a thread still blocked in Open
        // could hold up the teardown below.
        files.Release();
        delete manager;
        SetSoundManager(nullptr);
        system->Release();
        for (const std::string& path : paths)
            std::remove(path.c_str());
    }

    // Writes bytes to a new file; the resource naming all of it.
    StreamedResource WriteFile(const audiokit::fixtures::Bytes& bytes)
    {
        // A writable array, as mkstemp replaces the X's in place with a unique name.
        char path[] = "/tmp/velto-sound-XXXXXX";
        const int descriptor = mkstemp(path);
        EXPECT_GE(descriptor, 0);
        FILE* file = fdopen(descriptor, "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        // Flushes the bytes and closes the descriptor too, so the kit finds the complete file.
        std::fclose(file);
        paths.push_back(path);
        StreamedResource resource;
        resource.m_Source = path;
        resource.m_Size = bytes.size();
        return resource;
    }

    // Updates the manager and the kit n times.
    void Pump(int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            manager->Update();
            system->Update();
        }
    }

    // Read once by SetUp; a derived fixture must change it before that runs.
    int voices = 16;
    audiokit::System* system = nullptr;
    SoundManager* manager = nullptr;
    FileGate files;
    LogCapture log;
    std::vector<std::string> paths;
};
