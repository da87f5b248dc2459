/*
 * Reads textures back from a GLES device through the managed AsyncGPUReadback and follows a
 * request from its start to the reuse of its node. The fixture brings up the scripting environment
 * before the device and the request queue after it; the tests then call the queue's Update() by
 * hand in place of the engine's frames. RecordCallback copies what a callback sees into s_Seen,
 * which the tests compare with the pixels they uploaded. When the suite reports Stopped(), the
 * tests return without checking anything.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/New.h"
#include "Runtime/Graphics/AsyncReadback/AsyncReadbackRequests.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/GLESDeviceTestSession.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/ScriptingApiServices.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/GraphicsFormatSupport.h"
#include "ScriptingApi/Core/AsyncGPUReadback.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"
#include "ScriptingApi/Core/Texture.h"

// A managed script's readback of a texture on Mesa: the request is in flight
// when it returns, its callback runs once at the engine's next update with
// the texture's pixels, and the handle is recycled at the update after.
namespace
{
namespace ve = VeltoEngine;
using managed::Ref;
using ve::Rendering::AsyncGPUReadback;
using ve::Rendering::AsyncGPUReadbackRequest;

// The environment comes first, as the class set-up and the type tables build on it. The tables are
// built last, when both texture classes are initialized.
void EnsureManagedReadbackOverMesa()
{
    apitest::EnsureScriptingApiTestEnvironment();
    Texture::InitializeClass();
    Texture2D::InitializeClass();
    GetScriptingManager()->BuildScriptingTypeTables();
}

// What the callbacks saw, in order.
struct Seen
{
    // Counts every callback, while the other fields keep just the latest one's values; a test
    // therefore checks the count along with them.
    int calls = 0;
    bool done = false;
    bool hasError = false;
    std::vector<uint8_t> data;
};
// Global because the callback is made from a plain function pointer and has no object to write to.
// SetUp replaces it with a fresh one.
Seen s_Seen;

// Copies the bytes while the request can still be read: once its node is recycled, the same handle
// answers with an error and no data.
void RecordCallback(AsyncGPUReadbackRequest request)
{
    ++s_Seen.calls;
    s_Seen.done = request.get_done();
    s_Seen.hasError = request.get_hasError();
    Ref<managed::Array<uint8_t>> data = request.GetData();
    s_Seen.data.assign(data->Data(), data->Data() + data->GetLength());
}

class AsyncGPUReadbackMesaTest : public GLESDeviceSuite<AsyncGPUReadbackMesaTest>
{
    Seam<ScriptingGraphicsCapsQueries>::ScopedOverride m_ScriptingGraphicsCapsQueriesSeam;

protected:
    void BeforeDevice() override { EnsureManagedReadbackOverMesa(); }
    void SetUp() override
    {
        GLESDeviceSuite::SetUp();
        // A stopped suite leaves before the request queue is created, so the tests must ask
        // Stopped() too before they use the queue.
        if (Stopped())
            return;
        InstallGraphicsFormatSupportQueries();
        AsyncReadbackRequests::Create();
        s_Seen = Seen();
    }
    void TearDown() override
    {
        if (m_Session.device != nullptr)
        {
            // The queue goes before the textures its requests may refer to, and all of this
            // happens before the base tear-down ends the device session.
            AsyncReadbackRequests::Destroy();
            // A test may have deleted the native texture itself; the null check skips such a
            // shell.
            for (const Ref<ve::Texture2D>& texture : m_Textures)
                if (Object* native = GetCachedNativePointer(texture.Get()))
                    Object::DeleteInstance(native);
            m_Textures.clear();
            m_ScriptingGraphicsCapsQueriesSeam.Install(nullptr);
        }
        GLESDeviceSuite::TearDown();
    }
    // A 4 x 2 RGBA32 texture of distinct pixels, uploaded.
    Ref<ve::Texture2D> NewTexture(std::vector<uint8_t>& pixels)
    {
        Ref<ve::Texture2D> texture = managed::New<ve::Texture2D>();
        texture->ConstructWithFormat(4, 2, ve::TextureFormat::RGBA32, false);
        // Kept here so that TearDown can delete the native texture even if the test ends early on
        // a failed assertion.
        m_Textures.push_back(texture);
        Ref<managed::Array<ve::Color32>> colors = managed::NewArray<ve::Color32>(8);
        pixels.clear();
        for (int i = 0; i < 8; ++i)
        {
            // The values stay within a byte for all eight pixels: i = 0 gives (0, 255, 3, 255) and
            // i = 7 gives (210, 115, 52, 255). As no two pixels are equal, swapped rows or columns
            // would show.
            const ve::Color32 color(static_cast<uint8_t>(i * 30), static_cast<uint8_t>(255 - i * 20), static_cast<uint8_t>(i * 7 + 3), 255);
            colors->Data()[i] = color;
            pixels.insert(pixels.end(), {color.r, color.g, color.b, color.a});
        }
        texture->SetPixels32(colors.Get());
        texture->Apply();
        return texture;
    }

    std::vector<Ref<ve::Texture2D>> m_Textures;
};

TEST_F(AsyncGPUReadbackMesaTest, TheCallbackRunsOnceAtALaterUpdateWithTheTexturesPixels)
{
    if (Stopped())
        return;
    std::vector<uint8_t> pixels;
    Ref<ve::Texture2D> texture = NewTexture(pixels);
    Ref<AsyncGPUReadback::Callback> callback = AsyncGPUReadback::Callback::Create(&RecordCallback);
    LogCapture log;
    AsyncGPUReadbackRequest request = AsyncGPUReadback::Request(texture.Get(), callback.Get());
    // Before the first update the request is neither done nor failed, and its data is an empty
    // array and not null.
    EXPECT_FALSE(request.get_done());
    EXPECT_FALSE(request.get_hasError());
    EXPECT_EQ(request.GetData()->GetLength(), 0);
    EXPECT_EQ(s_Seen.calls, 0);

    // The next frame's update: the copy is done, the callback runs once.
    AsyncReadbackRequests& requests = *AsyncReadbackRequests::Get();
    requests.Update();
    // Gives the copy up to 100 more updates, so a slow device does not fail the test and a lost
    // callback does not hang it. The loop stops right after the callback, since a further update
    // would recycle the node the checks below read.
    for (int frame = 0; frame < 100 && s_Seen.calls == 0; ++frame)
        requests.Update();
    ASSERT_EQ(s_Seen.calls, 1);
    EXPECT_TRUE(s_Seen.done);
    EXPECT_FALSE(s_Seen.hasError);
    EXPECT_EQ(s_Seen.data, pixels);
    // The handle reads the pixels until the next update recycles its node.
    EXPECT_TRUE(request.get_done());
    // 4 x 2 pixels of 4 bytes make 32 bytes.
    EXPECT_EQ(request.GetData()->GetLength(), 32);
    // The first of these updates may recycle the node and the second shows that nothing runs
    // again. The old handle then reports an error with empty data, and the node is counted as
    // free.
    requests.Update();
    requests.Update();
    EXPECT_EQ(s_Seen.calls, 1);
    EXPECT_TRUE(request.get_hasError());
    EXPECT_EQ(request.GetData()->GetLength(), 0);
    EXPECT_EQ(requests.CountInFlight() + requests.CountCompleted(), 0u);
    EXPECT_EQ(requests.CountFree(), 1u);
    EXPECT_TRUE(log.Messages().empty());

    // The recycled node serves the next request under a new version.
    AsyncGPUReadbackRequest second = AsyncGPUReadback::Request(texture.Get(), callback.Get());
    // Both handles point to the same node, so the version alone tells the old request from the new
    // one.
    EXPECT_EQ(second.m_Ptr, request.m_Ptr);
    EXPECT_NE(second.m_Version, request.m_Version);
    EXPECT_EQ(requests.CountFree(), 0u);
}

TEST_F(AsyncGPUReadbackMesaTest, ARequestOnADestroyedTextureFailsWithItsMessageAndCallsBackAtOnce)
{
    if (Stopped())
        return;
    std::vector<uint8_t> pixels;
    Ref<ve::Texture2D> texture = NewTexture(pixels);
    // Deletes just the native texture; the managed object lives on, and the request treats it like
    // a missing texture.
    Object::DeleteInstance(GetCachedNativePointer(texture.Get()));
    Ref<AsyncGPUReadback::Callback> callback = AsyncGPUReadback::Callback::Create(&RecordCallback);
    LogCapture log;
    AsyncGPUReadbackRequest request = AsyncGPUReadback::Request(texture.Get(), callback.Get());
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"AsyncGPUReadback - Texture is NULL"});
    // The callback has already run inside Request(), before any update. Nothing is left in flight,
    // so the update below must not call it a second time.
    EXPECT_EQ(s_Seen.calls, 1);
    EXPECT_TRUE(s_Seen.hasError);
    EXPECT_TRUE(request.get_hasError());
    EXPECT_EQ(AsyncReadbackRequests::Get()->CountInFlight(), 0u);
    AsyncReadbackRequests::Get()->Update();
    EXPECT_EQ(s_Seen.calls, 1);
}
} // namespace
