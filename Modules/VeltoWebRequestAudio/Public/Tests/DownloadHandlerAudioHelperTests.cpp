/*
 * Checks the audio stream wrapper against a real buffer handler, driving the handler by hand
 * instead of through a transmission. The first test walks one download from no headers to
 * completion and abort, comparing the helper's answers and the handler's reference count along the
 * way. The second covers cases in which no clip can be made.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Modules/Audio/Manager/AudioModule.h"
#include "Modules/VeltoWebRequest/Handlers/DownloadHandler.h"
#include "Modules/VeltoWebRequest/Http/HeaderHelper.h"
#include "Modules/VeltoWebRequestAudio/Public/DownloadHandlerAudioHelper.h"
#include "Modules/VeltoWebRequestAudio/Public/WebRequestAudioModule.h"

namespace
{
TEST(DownloadHandlerAudioHelperTest, TheStreamAnswersFromItsHandlerAndHoldsAReferenceOnIt)
{
    DownloadHandlerBuffer* buffer = DownloadHandlerBuffer::Create();
    DownloadHandlerAudioHelper* helper = DownloadHandlerAudioHelper::Create(buffer, "http://127.0.0.1/a.ogg");
    // One reference is the test's own, the other the helper's.
    EXPECT_EQ(buffer->GetRefCount(), 2);

    // The audio module reads the stream's address back out of its name.
    void* address = nullptr;
    // Scans with the same 0x%p prefix that Create writes; the colon after the address ends the
    // number.
    ASSERT_EQ(std::sscanf(helper->GetName(), "0x%p", &address), 1);
    EXPECT_EQ(address, static_cast<IWWWStream*>(helper));
    EXPECT_NE(std::string(helper->GetName()).find(": http://127.0.0.1/a.ogg"), std::string::npos);

    EXPECT_FALSE(helper->IsReadyToOpen());
    EXPECT_FALSE(helper->AreHeadersDone());
    HeaderHelper headers;
    headers.SetHeader("Content-Length", "8", true);
    buffer->SetHeadersReceived();
    buffer->OnReceiveHeaders(headers);
    buffer->OnReceiveContentLength(8);
    EXPECT_TRUE(helper->AreHeadersDone());
    EXPECT_TRUE(helper->IsReadyToOpen());
    EXPECT_EQ(helper->GetTotalSize(), 8u);

    buffer->OnReceiveData("abcd", 4);
    helper->LockData();
    EXPECT_EQ(helper->GetDownloadedBytes(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(helper->GetData()), 4), "abcd");
    helper->UnlockData();
    // 4 of the 8 announced bytes.
    EXPECT_FLOAT_EQ(helper->GetProgress(), 0.5f);
    EXPECT_FALSE(helper->IsDone());
    buffer->OnReceiveData("ef", 2);
    // Completion comes with 6 of the 8 announced bytes, so the size checked below tells the
    // received count from the announced length.
    buffer->OnCompleteContent();
    EXPECT_TRUE(helper->IsDone());
    // Done: the size is what came.
    EXPECT_EQ(helper->GetTotalSize(), 6u);

    EXPECT_FALSE(helper->IsAborted());
    // The download has already completed without error, so only the abort request can turn
    // IsAborted true.
    buffer->RequestAbort();
    EXPECT_TRUE(helper->IsAborted());

    helper->Release();
    EXPECT_EQ(buffer->GetRefCount(), 1);
    buffer->Release();
}

TEST(DownloadHandlerAudioHelperTest, AClipNeedsANativeHandlerAndTheAudioModule)
{
    EXPECT_EQ(WebRequestWWW::InternalCreateAudioClipUsingDH(nullptr, "http://127.0.0.1/a.wav", false, false, 20), nullptr);
    // The null expected below has to come from the missing audio module, so the test stops here if
    // one is present.
    ASSERT_EQ(GetAudioInterface(), nullptr);
    DownloadHandlerBuffer* buffer = DownloadHandlerBuffer::Create();
    EXPECT_EQ(WebRequestWWW::InternalCreateAudioClipUsingDH(buffer, "http://127.0.0.1/a.wav", false, false, 20), nullptr);
    // Nor a managed clip.
    EXPECT_EQ(CreateWebRequestAudioClip(buffer, "http://127.0.0.1/a.wav", false, false, 20), nullptr);
    // No helper is left holding the handler.
    EXPECT_EQ(buffer->GetRefCount(), 1);
    buffer->Release();
}
} // namespace
