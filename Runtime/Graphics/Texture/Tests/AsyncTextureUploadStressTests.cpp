#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Graphics/Texture/AsyncTextureUpload.h"
#include "Runtime/Graphics/Texture/AsyncUploadManager.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Jobs/Jobs.h"

// Many textures stream from one resource file while the main thread creates,
// forces and destroys them and a device thread runs the time-sliced uploads;
// sizes the device does not take (every other texture, on a device without
// non-power-of-two support) go through decode jobs on the job workers.
TEST_F(TextureTest, TexturesStreamWhileTheMainThreadCreatesAndDestroysThemAndTheDeviceThreadUploads)
{
    CreateJobQueues(3);
    ASSERT_GT(GetJobWorkerThreadCount(), 0);
    GetGraphicsCaps().npotSupport = 0;
    constexpr int kTextures = 160;
    constexpr int kSide = 8;
    constexpr size_t kBytes = kSide * kSide * 4;
    const std::string path = ::testing::TempDir() + "stress-textures.resS";
    {
        std::vector<uint8_t> bytes(kBytes * kTextures);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i / kBytes);
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    InitializeAsyncReadManager();
    AsyncTextureUpload::CreateRecordPool();
    CreateAsyncUploadManager();
    AsyncTextureUpload::InstallServices();

    // The device thread has a device of its own: the recording device is
    // not shared between threads.
    std::atomic<bool> stop{false};
    std::atomic<int> slices{0};
    std::thread deviceThread(
        [&]
        {
            RecordingGfxDevice device;
            while (!stop.load(std::memory_order_acquire))
            {
                GetAsyncUploadManager()->ProcessUploads(device, 1, AsyncUploadSettings{0, 0});
                slices.fetch_add(1, std::memory_order_relaxed);
                std::this_thread::yield();
            }
        });

    // The textures are made only once the device thread runs its slices: on
    // a loaded machine the thread can otherwise first run after the last one.
    const auto waitStart = std::chrono::steady_clock::now();
    while (slices.load(std::memory_order_relaxed) == 0 && std::chrono::steady_clock::now() - waitStart < std::chrono::seconds(30))
        std::this_thread::yield();

    std::vector<Texture2D*> live;
    int forced = 0;
    for (int i = 0; i < kTextures; ++i)
    {
        Texture2D& texture = NewTexture<Texture2D>("Streamed");
        // 8 x 8, or 8 x 6 (the same bytes read less far), which the device
        // takes only stretched and padded.
        const int height = i % 2 == 0 ? kSide : kSide - 2;
        ASSERT_TRUE(texture.InitTexture(kSide, height, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
        texture.SetIsReadable(false);
        texture.GetStreamData().path = path.c_str();
        texture.GetStreamData().offset = static_cast<uint32_t>(i * kBytes);
        texture.GetStreamData().size = static_cast<uint32_t>(kSide * height * 4);
        texture.AwakeFromLoadThreaded();
        switch (i % 3)
        {
            case 0:
                // Destroyed while its upload may still be queued.
                Destroy(texture);
                break;
            case 1:
                texture.AwakeAfterLoad(kAwakeLoadedFromDisk);
                EXPECT_TRUE(texture.IsAsyncUploadFinished());
                ++forced;
                break;
            default:
                live.push_back(&texture);
                break;
        }
    }
    for (Texture2D* texture : live)
    {
        texture->AwakeAfterLoad(kAwakeLoadedFromDisk);
        EXPECT_TRUE(texture->IsAsyncUploadFinished());
    }
    stop.store(true, std::memory_order_release);
    deviceThread.join();
    EXPECT_GT(slices.load(), 0);
    EXPECT_GT(forced, 0);
    EXPECT_EQ(GetAsyncUploadManager()->GetPendingCount(), 0);
    EXPECT_EQ(GetAsyncUploadManager()->GetBusyReadSlotCount(), 0);

    for (Object* object : m_Objects)
        Object::DeleteInstance(object);
    m_Objects.clear();
    AsyncTextureUpload::RemoveServices();
    DestroyAsyncUploadManager();
    AsyncTextureUpload::DestroyRecordPool();
    CleanupAsyncReadManager();
    ShutdownJobQueues();
    DestroyJobQueues();
    std::remove(path.c_str());
}
