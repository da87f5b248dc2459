/*
 * Covers waiting for an asynchronous texture upload: one test waits until another thread reports
 * the upload finished, the other finds it already done. Both override the service table, so that
 * queuing returns a fixed handle and the test decides what the done check says. The wake-up
 * travels through a semaphore shared by the process.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Threads/CappedSemaphore.h"

namespace
{
// A non-null marker with no request behind it, so nothing in these tests may dereference it.
AsyncUploadRequest* const kQueuedCommand = reinterpret_cast<AsyncUploadRequest*>(uintptr_t{0x1000});

TextureUploadHandle QueueForTest(const StreamingInfo&, const TextureUploadRequest&)
{
    return TextureUploadHandle{kQueuedCommand, 7};
}
} // namespace

TEST_F(TextureTest, UploadFinishedOnAnotherThreadWakesTheWaiter)
{
    Seam<TextureServices>::ScopedOverride textureServicesSeam;
    textureServicesSeam->queueUpload = &QueueForTest;
    textureServicesSeam->isUploadDone = [](const TextureUploadHandle&) { return false; };
    TestTexture& texture = NewTexture();
    texture.GetStreamData().path = "archive:/CAB-1/CAB-1.resS";
    ASSERT_TRUE(texture.StartAsyncUpload(1, true));
    EXPECT_EQ(texture.GetUploadHandle().version, 7u);

    // Two signals before the wait collapse into one wake-up: the count stays
    // at the maximum.
    GetTextureUploadSemaphore().Signal(1);
    GetTextureUploadSemaphore().Signal(1);
    EXPECT_EQ(GetTextureUploadSemaphore().GetCount(), 1);

    // One signal is still pending, so a first wait on the semaphore can return at once, most
    // likely before this thread has reported the upload finished.
    std::thread uploader(
        [&texture]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            texture.OnAsyncUploadFinished();
        });
    EXPECT_TRUE(texture.TryAsyncUpload());
    // The thread holds a reference to the texture, so it must end before the fixture deletes the
    // texture.
    uploader.join();
    EXPECT_TRUE(texture.IsAsyncUploadFinished());
    ASSERT_EQ(m_Device.CountCalls(kGfxOpAsyncResourceUpload), 1);
    // A count left behind could wake a waiter in a later test too early. Wait is called only while
    // the count is above 0, so it does not block.
    while (GetTextureUploadSemaphore().GetCount() > 0)
        GetTextureUploadSemaphore().Wait();
}

TEST_F(TextureTest, FinishedUploadNeedsNoWait)
{
    Seam<TextureServices>::ScopedOverride textureServicesSeam;
    textureServicesSeam->queueUpload = &QueueForTest;
    // Accepts version 7, the one QueueForTest hands out, so the upload counts as done from the
    // start and no upload command reaches the device.
    textureServicesSeam->isUploadDone = [](const TextureUploadHandle& handle) { return handle.version == 7; };
    TestTexture& texture = NewTexture();
    texture.GetStreamData().path = "archive:/CAB-1/CAB-1.resS";
    ASSERT_TRUE(texture.StartAsyncUpload(1, false));
    EXPECT_TRUE(texture.TryAsyncUpload());
    EXPECT_EQ(m_Device.CountCalls(kGfxOpAsyncResourceUpload), 0);
}
