/*
 * Checks the CPU copies of constant buffers and the moment they reach GL. A record is found or
 * made by key, changed through UpdateConstants, given a binding point, and sent by UploadAndBind,
 * which clears its dirty flag. MarkUsed tells that draws have read the buffers, after which a
 * changed record must move to another one. The buffer pool is shared by the whole process, so each
 * test starts and ends by emptying it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/GfxDevice/opengles/GLConstantBufferList.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"

namespace
{
using fakegl::FakeGL;
using fakegl::ScopedFakeGL;

class GLConstantBufferListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fake.reset(new ScopedFakeGL(fakegl::MesaLlvmpipeES32()));
        InitGLOnFake(api, fixture.caps, 4);
        gActiveGLApi = &api;
        // Starts from an empty pool, so that the pending count checked later is exact.
        DestroyBufferPool();
    }
    void TearDown() override
    {
        // Taken down from user to provider: first the list that holds buffers, then the pool, and
        // last the fake that receives their GL calls.
        list.Clear();
        DestroyBufferPool();
        fake.reset();
    }
    // The first star opens the unique_ptr, the second the ScopedFakeGL inside it.
    FakeGL& Fake() { return **fake; }

    GLESCapsFixture fixture;
    GLApi api;
    std::unique_ptr<ScopedFakeGL> fake;
    GLConstantBufferList list;
};

TEST_F(GLConstantBufferListTest, OnlyChangedValuesMakeARecordDirty)
{
    const float values[4] = {1, 2, 3, 4};
    const int index = list.FindOrCreate(GLConstantBufferList::MakeKey(7, 16), values, 16);
    EXPECT_EQ(list.FindIndex(GLConstantBufferList::MakeKey(7, 16)), index);
    // The size is part of the key, so id 7 with 32 bytes is a different buffer from id 7 with 16.
    EXPECT_EQ(list.FindIndex(GLConstantBufferList::MakeKey(7, 32)), -1);
    // Clears the dirty flag, even with no binding point set, so the checks below see only what
    // UpdateConstants does.
    list.UploadAndBind(-1, false);
    EXPECT_FALSE(list.GetRecord(index).dirty);

    const float same = 2;
    // True means that the write was accepted, not that something changed. Offsets are in bytes: 4
    // is the second float, which already holds 2, so the record stays clean.
    EXPECT_TRUE(list.UpdateConstants(index, 4, &same, 4));
    EXPECT_FALSE(list.GetRecord(index).dirty);
    const float sameTwo[2] = {3, 4};
    EXPECT_TRUE(list.UpdateConstants(index, 8, sameTwo, 8));
    EXPECT_FALSE(list.GetRecord(index).dirty);
    const float changed = 5;
    EXPECT_TRUE(list.UpdateConstants(index, 12, &changed, 4));
    EXPECT_TRUE(list.GetRecord(index).dirty);
    float stored;
    std::memcpy(&stored, list.GetRecord(index).data + 12, 4);
    EXPECT_EQ(stored, 5.0f);
}

TEST_F(GLConstantBufferListTest, AnUpdatePastTheEndIsRefused)
{
    const int index = list.FindOrCreate(GLConstantBufferList::MakeKey(1, 16), nullptr, 16);
    list.UploadAndBind(-1, false);
    GLESLogCapture log;
    const uint8_t bytes[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_FALSE(list.UpdateConstants(index, 12, bytes, 8));
    // In 32 bits 0xFFFFFFF8 + 8 wraps to 0, so comparing only the sum with the size would let this
    // through. The call above is the plain case: 12 + 8 = 20, past 16.
    EXPECT_FALSE(list.UpdateConstants(index, 0xFFFFFFF8u, bytes, 8));
    EXPECT_EQ(log.entries.size(), 2u);
    EXPECT_FALSE(list.GetRecord(index).dirty);
    // A refused write copies nothing, not even the four bytes that would have fitted. The zeros
    // come from creating the record without initial data.
    for (int byte = 0; byte < 16; ++byte)
        EXPECT_EQ(list.GetRecord(index).data[byte], 0) << byte;
    EXPECT_FALSE(list.UpdateConstants(5, 0, bytes, 4)); // no such record
}

TEST_F(GLConstantBufferListTest, ADirtyRecordInFlightGetsANewBufferBeforeItsUpload)
{
    const int index = list.FindOrCreate(GLConstantBufferList::MakeKey(2, 64), nullptr, 64);
    list.SetBindingPoint(index, 3);
    list.UploadAndBind(-1, false);
    const DataBufferGLES* first = list.GetRecord(index).buffer;
    list.MarkUsed(); // read by this frame's draws
    ASSERT_TRUE(first->InFlight());

    const uint32_t value = 9;
    list.UpdateConstants(index, 0, &value, 4);
    Fake().ClearLog();
    list.UploadAndBind(-1, false);
    const DataBufferGLES* second = list.GetRecord(index).buffer;
    // The GPU may still be reading the first buffer, so the new contents go into another one and
    // the first waits in the pool as pending.
    EXPECT_NE(second, first);
    EXPECT_EQ(GetBufferPool().PendingCount(), 1u);
    ASSERT_EQ(Fake().CallsOf("glBufferData").size(), 1u);
    const std::vector<fakegl::Call> binds = Fake().CallsOf("glBindBufferBase");
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(binds[0].args, (std::vector<double>{GL_UNIFORM_BUFFER, 3, static_cast<double>(second->name)}));

    list.MoveBinding(3, 5);
    EXPECT_EQ(list.GetRecord(index).bindingPoint, 5);
    list.ClearBindings();
    EXPECT_EQ(list.GetRecord(index).bindingPoint, -1);
}

TEST_F(GLConstantBufferListTest, StereoVariantsByEye)
{
    const int left = list.FindOrCreate(GLConstantBufferList::MakeKey(10, 16), nullptr, 16);
    const int right = list.FindOrCreate(GLConstantBufferList::MakeKey(11, 16), nullptr, 16);
    const int combined = list.FindOrCreate(GLConstantBufferList::MakeKey(12, 16), nullptr, 16);
    list.LinkStereoVariants(10, 11, 12, 16);
    // Only the combined record has a binding point, so the single bind counted in each pass shows
    // which eye's buffer took its place.
    list.SetBindingPoint(combined, 2);
    list.UploadAndBind(-1, false);
    const GLuint leftName = list.GetRecord(left).buffer->name;
    const GLuint rightName = list.GetRecord(right).buffer->name;

    for (int eye = 0; eye < 2; ++eye)
    {
        Fake().ClearLog();
        list.UploadAndBind(eye, true);
        const std::vector<fakegl::Call> binds = Fake().CallsOf("glBindBufferBase");
        ASSERT_EQ(binds.size(), 1u) << eye;
        EXPECT_EQ(binds[0].args[2], static_cast<double>(eye == 0 ? leftName : rightName));
    }

    // Both eyes on one record: skipped when asked to.
    const int shared = list.FindOrCreate(GLConstantBufferList::MakeKey(13, 16), nullptr, 16);
    // Both eyes now point to id 10.
    list.LinkStereoVariants(10, 10, 13, 16);
    list.SetBindingPoint(shared, 4);
    // Unbinds the earlier combined record, which would otherwise add its own bind to the counts
    // below.
    list.SetBindingPoint(combined, -1);
    Fake().ClearLog();
    list.UploadAndBind(0, true);
    EXPECT_EQ(Fake().Count("glBindBufferBase"), 0);
    list.UploadAndBind(0, false);
    EXPECT_EQ(Fake().Count("glBindBufferBase"), 1);
}
} // namespace
