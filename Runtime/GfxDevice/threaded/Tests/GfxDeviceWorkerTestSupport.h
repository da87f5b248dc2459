#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

// A threaded client whose worker has no thread: the test performs the
// commands itself, one at a time, on the main thread.
class GfxDeviceWorkerTest : public ::testing::Test
{
protected:
    static constexpr uint32_t kRingSize = 64 * 1024;

    void SetUp() override
    {
        m_SavedMode = GetThreadingMode();
        SetThreadingMode(2);
        void* memory =
            AllocateMemory(sizeof(RecordingGfxDevice), alignof(RecordingGfxDevice), kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
        m_Backend = new (memory) RecordingGfxDevice(kMemGfxDevice);
        m_Buffers = std::make_unique<TestBufferStore>(*m_Backend);
        m_Client = new GfxDeviceClient(kMemGfxDevice, GfxDeviceClient::kCreationFlagNoWait, kRingSize, nullptr);
        m_Worker = m_Client->GetWorker();
        m_Worker->m_Device = m_Backend;
        m_Client->SetRealGfxDevice(m_Backend);
        m_Backend->ClearLog();
    }

    void TearDown() override
    {
        // With no-wait set the client leaves its worker (and the back end) alone.
        delete m_Client;
        m_Buffers.reset();
        delete m_Worker;
        SetThreadingMode(m_SavedMode);
    }

    ThreadedStreamBuffer& Stream() { return *m_Client->GetLiveStream(); }

    // Publishes what was written and performs that many commands.
    void Run(int commands)
    {
        Stream().WriteSubmitData();
        for (int i = 0; i < commands; ++i)
            m_Worker->RunCommand(Stream());
        GfxDeviceWorker::PublishReadPosition(Stream());
    }

    std::vector<std::string> Calls() const
    {
        std::vector<std::string> lines;
        for (const core::string& line : m_Backend->GetOuterCallLines())
            lines.push_back(line.c_str());
        return lines;
    }

    GfxBuffer* MakeBuffer(uint64_t size)
    {
        GfxBufferDesc desc{};
        desc.size = size;
        return m_Client->CreateBuffer(desc);
    }

    ScopedGfxDeviceEnvironment m_Environment;
    int m_SavedMode = 0;
    RecordingGfxDevice* m_Backend = nullptr;
    std::unique_ptr<TestBufferStore> m_Buffers;
    GfxDeviceClient* m_Client = nullptr;
    GfxDeviceWorker* m_Worker = nullptr;
};

// Ends the run, naming the case, when the calls made inside the scope have
// not returned within the bound: a hang would otherwise stop the tests for
// ever.
class HangGuard
{
public:
    HangGuard(std::string what, int seconds)
        : m_Watch(
              [this, what, seconds]
              {
                  std::unique_lock<std::mutex> lock(m_Mutex);
                  if (!m_Returned.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_Done; }))
                  {
                      std::fprintf(stderr, "%s did not return within %d s\n", what.c_str(), seconds);
                      std::abort();
                  }
              })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Done = true;
        }
        m_Returned.notify_one();
        m_Watch.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::mutex m_Mutex;
    std::condition_variable m_Returned;
    bool m_Done = false;
    std::thread m_Watch;
};
