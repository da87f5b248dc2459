/*
 * Tests the buffer pool and the GL layer's buffer calls on fake drivers with different
 * capabilities. A released buffer that was marked used stays pending until its frame is known to
 * be complete, then moves to the free list of its usage class, where a later Acquire can reuse it
 * or a trim can delete it. Tests advance this by calling EndFrame and read the result from the
 * pool's counts and the driver's call log. Start must run first in each test, since it creates the
 * driver that the other helpers use.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"

namespace
{
using fakegl::DriverProfile;
using fakegl::FakeGL;
using fakegl::ScopedFakeGL;

// A GL layer on a fake driver and a fresh buffer pool.
class DataBufferGLESTest : public ::testing::Test
{
protected:
    void Start(const DriverProfile& profile, int level)
    {
        // The old driver is destroyed first; a single reset would construct the new one while the
        // old one was still alive.
        fake.reset();
        fake.reset(new ScopedFakeGL(profile));
        InitGLOnFake(api, fixture.caps, level);
        gActiveGLApi = &api;
        DestroyBufferPool();
        (*fake)->ClearLog();
    }
    void TearDown() override
    {
        DestroyBufferPool();
        fake.reset();
    }
    FakeGL& Fake() { return **fake; }
    // Fetched anew at each call rather than kept, because Start and some tests destroy the pool on
    // the way.
    GLBufferPool& Pool() { return GetBufferPool(); }

    GLESCapsFixture fixture;
    GLApi api;
    std::unique_ptr<ScopedFakeGL> fake;
};

TEST_F(DataBufferGLESTest, ReuseRuleBySizeAndClass)
{
    struct Case
    {
        int usageClass;
        uint64_t request;
        std::vector<uint64_t> freeSizes;
        uint64_t expected; // the free buffer handed out, 0 for a new one
        uint64_t newSize;
    };
    // Classes 0 and 8 accept a free buffer up to 1.5 times the request: for 100 bytes, 150 is
    // reused and 151 is not. The smallest that fits wins, so 120 is chosen from 90, 140 and 120.
    // In class 0 a request for 10 also accepts 64, and a new buffer gets 64 bytes. Classes 1, 5
    // and 9 reuse exact sizes only.
    const Case cases[] = {
        {0, 100, {120}, 120, 0},      {0, 100, {151}, 0, 100},     {0, 100, {150}, 150, 0},
        {0, 100, {90, 140, 120}, 120, 0}, {0, 10, {64}, 64, 0},    {0, 10, {65}, 0, 64},
        {0, 10, {}, 0, 64},           {8, 1000, {1500}, 1500, 0},  {8, 1000, {1501}, 0, 1000},
        {1, 100, {120}, 0, 100},      {1, 100, {100}, 100, 0},     {1, 10, {}, 0, 10},
        {5, 100, {101}, 0, 100},      {9, 4, {4, 8}, 4, 0},        {9, 4, {8}, 0, 4},
    };
    Start(fakegl::MesaLlvmpipeES32(), 4);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "class " << c.usageClass << " request " << c.request);
        DestroyBufferPool();
        std::vector<DataBufferGLES*> made;
        // All are acquired before any is released. Otherwise, with sizes 90, 140 and 120, the
        // request for 120 could be given the free 140 and the list would hold fewer buffers than
        // the case names.
        for (uint64_t size : c.freeSizes)
            made.push_back(Pool().Acquire(size, c.usageClass, false));
        for (DataBufferGLES* buffer : made)
            Pool().Release(buffer);
        DataBufferGLES* got = Pool().Acquire(c.request, c.usageClass, false);
        const bool reused = std::find(made.begin(), made.end(), got) != made.end();
        EXPECT_EQ(reused, c.expected != 0);
        EXPECT_EQ(got->size, c.expected != 0 ? c.expected : c.newSize);
        Pool().Release(got);
    }
}

TEST_F(DataBufferGLESTest, ReleasedBufferWaitsForTheFrameFence)
{
    Start(fakegl::MesaLlvmpipeES32(), 4);
    DataBufferGLES* buffer = Pool().Acquire(256, 0, false);
    const uint32_t frame = Pool().CurrentFrame();
    buffer->MarkUsed();
    Pool().Release(buffer);
    EXPECT_EQ(Pool().PendingCount(), 1u);

    Pool().EndFrame(); // fences the frame; the fence has not signalled
    EXPECT_EQ(Fake().Count("glFenceSync"), 1);
    // Same size and class as the pending buffer, so getting a different one shows that pending
    // buffers are not handed out.
    DataBufferGLES* other = Pool().Acquire(256, 0, false);
    EXPECT_NE(other, buffer);
    Pool().EndFrame();
    EXPECT_EQ(Pool().PendingCount(), 1u);
    EXPECT_EQ(Pool().CompletedFrame(), 0u);

    // Later frames have fences of their own that stay unsignalled, so the completed frame advances
    // to this buffer's frame and no further, and one sync object is deleted.
    Fake().signalledFence = 1; // the fence of the buffer's frame
    Pool().EndFrame();
    EXPECT_EQ(Pool().CompletedFrame(), frame);
    EXPECT_EQ(Fake().Count("glDeleteSync"), 1);
    EXPECT_EQ(Pool().PendingCount(), 0u);
    EXPECT_EQ(Pool().Acquire(256, 0, false), buffer);
    Pool().Release(buffer);
    Pool().Release(other);
    // The third argument is the timeout: zero means the pool polls the fence and never blocks on
    // it.
    EXPECT_EQ(Fake().CallsOf("glClientWaitSync").front().args[2], 0.0);
}

// With no fence to ask, the pool goes by age: the buffer is still pending after three EndFrame
// calls and free after the fourth.
TEST_F(DataBufferGLESTest, WithoutFenceSyncABufferWaitsFourFrames)
{
    Start(fakegl::AdrenoES2(), 1);
    ASSERT_FALSE(fixture.caps.gles.hasFenceSync);
    DataBufferGLES* buffer = Pool().Acquire(256, 2, false);
    buffer->MarkUsed();
    Pool().Release(buffer);
    for (int frame = 1; frame <= 3; ++frame)
    {
        Pool().EndFrame();
        EXPECT_EQ(Pool().PendingCount(), 1u) << frame;
    }
    Pool().EndFrame();
    EXPECT_EQ(Pool().PendingCount(), 0u);
    EXPECT_EQ(Pool().Acquire(256, 2, false), buffer);
    Pool().Release(buffer);
    EXPECT_EQ(Fake().Count("glFenceSync"), 0);
}

// For 6000 bytes the size term is 1, so the idle age must reach 58: last used in frame 12 it goes
// at 70, but from frame 13 the age there is 57 and it waits until 80. For 300000 bytes the term is
// 50 and an age of 9 is enough, so frame 21 gives 30.
TEST_F(DataBufferGLESTest, TrimDeletesIdleBuffersByAgeAndSize)
{
    struct Case
    {
        uint64_t size;
        uint32_t lastUse;
        uint32_t deletedAt; // the trim frame that deletes it
    };
    // Idle age + min(size / 6000, 50) must reach 59 at a trim (every 10 frames).
    const Case cases[] = {{6000, 12, 70}, {6000, 13, 80}, {300000, 21, 30}, {300000, 22, 40}, {64, 10, 70}};
    Start(fakegl::AdrenoES2(), 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " bytes used in frame " << c.lastUse);
        // The frame count has to restart with the pool: the third case expects deletion in frame
        // 30, after the second ran to 80.
        DestroyBufferPool();
        DataBufferGLES* buffer = Pool().Acquire(c.size, 0, false);
        buffer->Upload(0, c.size, nullptr);
        while (Pool().CurrentFrame() < c.lastUse)
            Pool().EndFrame();
        buffer->MarkUsed();
        Pool().Release(buffer);
        Fake().ClearLog();
        uint32_t deletedAt = 0;
        // The limit of 200 ends the loop if the buffer is never trimmed; deletedAt then stays 0
        // and the check fails instead of hanging.
        while (deletedAt == 0 && Pool().CurrentFrame() < 200)
        {
            Pool().EndFrame();
            // Both counts are needed, as a buffer waiting for its frame is not on the free list
            // yet and would look deleted.
            if (Pool().FreeCount(0) == 0 && Pool().PendingCount() == 0)
                deletedAt = Pool().CurrentFrame();
        }
        EXPECT_EQ(deletedAt, c.deletedAt);
        EXPECT_EQ(Fake().Count("glDeleteBuffers"), 1);
    }
}

TEST_F(DataBufferGLESTest, ForgetAllIssuesNoGLCall)
{
    Start(fakegl::MesaLlvmpipeES32(), 4);
    DataBufferGLES* inFlight = Pool().Acquire(128, 0, false);
    inFlight->Upload(0, 128, nullptr);
    inFlight->MarkUsed();
    DataBufferGLES* idle = Pool().Acquire(256, 4, false);
    idle->Upload(0, 256, nullptr);
    Pool().Release(inFlight);
    Pool().Release(idle);
    // Leaves the pool with a pending buffer, a free one and a fence, so ForgetAll has something of
    // each kind to drop.
    Pool().EndFrame();
    Fake().ClearLog();
    Pool().ForgetAll();
    EXPECT_EQ(Fake().TotalCalls(), 0);
    EXPECT_EQ(Pool().PendingCount(), 0u);
    EXPECT_EQ(Pool().FreeCount(4), 0u);
    EXPECT_EQ(Pool().FenceCount(), 0u);
}

TEST_F(DataBufferGLESTest, UploadsByCallCounts)
{
    Start(fakegl::MesaLlvmpipeES32(), 4);
    // Marker names for the draw bindings, checked again after both uploads.
    api.BindBuffer(kGLBufferSlotArray, 7);
    api.BindElementArrayBuffer(8);

    DataBufferGLES* whole = Pool().Acquire(256, 0, false);
    std::vector<uint8_t> data(256, 1);
    Fake().ClearLog();
    whole->Upload(0, 256, data.data());
    EXPECT_EQ(Fake().Count("glBufferData"), 1);
    EXPECT_EQ(Fake().Count("glBufferSubData"), 0);
    EXPECT_EQ(Fake().CallsOf("glBufferData")[0].args[2], static_cast<double>(reinterpret_cast<uintptr_t>(data.data())));
    EXPECT_EQ(whole->lastWriteFrame, 0u);

    DataBufferGLES* partial = Pool().Acquire(256, 4, false);
    Fake().ClearLog();
    partial->Upload(16, 64, data.data());
    ASSERT_EQ(Fake().Count("glBufferData"), 1);
    // A null data pointer: storage for the full size is allocated first, because glBufferSubData
    // can only write into existing storage.
    EXPECT_EQ(Fake().CallsOf("glBufferData")[0].args[2], 0.0);
    EXPECT_EQ(Fake().Count("glBufferSubData"), 1);
    EXPECT_EQ(partial->lastWriteFrame, Pool().CurrentFrame());

    // Uploads bind to the copy-write target: the draw bindings stay.
    EXPECT_EQ(api.GetBoundBuffer(kGLBufferSlotArray), 7u);
    EXPECT_EQ(api.GetBoundBuffer(kGLBufferSlotElementArray), 8u);
    // The log was last cleared before the partial upload, so these are the binds of that upload.
    for (const fakegl::Call& call : Fake().CallsOf("glBindBuffer"))
        EXPECT_EQ(call.args[0], static_cast<double>(GL_COPY_WRITE_BUFFER));
    Pool().Release(whole);
    Pool().Release(partial);
}

TEST_F(DataBufferGLESTest, OwnTargetUploadsAndClearedBuffers)
{
    DriverProfile mali = fakegl::MaliES3();
    Start(mali, 2);
    ASSERT_TRUE(fixture.caps.gles.usesBufferOwnTargetForUploads);
    DataBufferGLES* index = Pool().Acquire(100, 4, true); // cleared: allocated and zeroed at once
    ASSERT_EQ(Fake().Count("glBufferData"), 1);
    EXPECT_EQ(Fake().CallsOf("glBindBuffer")[0].args[0], static_cast<double>(GL_ELEMENT_ARRAY_BUFFER));
    EXPECT_EQ(Fake().Count("glMapBufferRange"), 1);
    // The clear is done by mapping the new storage and writing zeros over all 100 bytes.
    EXPECT_EQ(Fake().mapped, std::vector<uint8_t>(100, 0));
    EXPECT_TRUE(index->storageAllocated);
    Pool().Release(index);
}

TEST_F(DataBufferGLESTest, DeletingABufferUnbindsItEverywhereFirst)
{
    Start(fakegl::MesaLlvmpipeES32(), 4);
    GLuint name = api.CreateBuffer(0, 64, nullptr, GL_STATIC_DRAW);
    api.BindBufferBase(kGLIndexedUniform, 3, name);
    api.BindBuffer(kGLBufferSlotArray, name);
    // Lowered beforehand so that the check below can tell whether DeleteBuffer raised it.
    api.vertexDeclarationNeedsRebind = false;
    Fake().ClearLog();
    api.DeleteBuffer(name);
    // DeleteBuffer takes the name by reference and overwrites it with -1, which makes a second
    // delete of the same variable do nothing.
    EXPECT_EQ(name, static_cast<GLuint>(-1));
    ASSERT_GE(Fake().log.size(), 3u);
    const fakegl::Call& last = Fake().log.back();
    EXPECT_EQ(last.name, "glDeleteBuffers");
    const std::vector<fakegl::Call> unbinds = Fake().CallsOf("glBindBufferBase");
    ASSERT_EQ(unbinds.size(), 1u);
    EXPECT_EQ(unbinds[0].args, (std::vector<double>{GL_UNIFORM_BUFFER, 3, 0}));
    // The layer's own record must be cleared too: a driver may give a deleted name to a new
    // buffer, which could then pass for already bound.
    EXPECT_EQ(api.GetBoundBufferBase(kGLIndexedUniform, 3), 0u);
    EXPECT_EQ(api.GetBoundBuffer(kGLBufferSlotArray), 0u);
    EXPECT_FALSE(api.vertexDeclarationNeedsRebind);

    Fake().ClearLog();
    api.DeleteBuffer(name); // -1: nothing
    GLuint none = 0;
    api.DeleteBuffer(none);
    EXPECT_EQ(Fake().TotalCalls(), 0);
}

// An unknown class still yields a usable buffer, with GL_DYNAMIC_DRAW as its usage; the error is
// logged on Acquire, so the console capture has to exist before that call.
TEST_F(DataBufferGLESTest, InvalidUsageClassIsReportedAndNotPooled)
{
    Start(fakegl::MesaLlvmpipeES32(), 4);
    GLESConsoleCapture console;
    DataBufferGLES* buffer = Pool().Acquire(32, 11, false);
    EXPECT_EQ(console.text, "ERROR: Invalid DataBufferGLES usage: 11\n");
    EXPECT_EQ(buffer->glUsage, static_cast<GLenum>(GL_DYNAMIC_DRAW));
    buffer->Upload(0, 32, nullptr);
    EXPECT_EQ(Fake().CallsOf("glBufferData")[0].args[3], static_cast<double>(GL_DYNAMIC_DRAW));
    Pool().Release(buffer); // deleted: no free list holds class 11
    EXPECT_EQ(Fake().Count("glDeleteBuffers"), 1);
}
} // namespace
