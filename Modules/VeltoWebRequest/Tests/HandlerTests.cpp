/*
 * Checks the in-memory download and upload handlers directly, without a transport: the tests play
 * that part by calling the receiving or reading methods in order. Download tests share a fixture
 * with a manual clock, so time moves only when a test sets it. They cover reservation and growth,
 * progress, refused memory, time estimates and reference counts; the upload tests cover empty
 * bodies and the shared read position.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Modules/VeltoWebRequest/Handlers/DownloadHandler.h"
#include "Modules/VeltoWebRequest/Http/HeaderHelper.h"
#include "Modules/VeltoWebRequest/Handlers/UploadHandler.h"
#include "Modules/VeltoWebRequest/WebRequestClock.h"
#include "Modules/VeltoWebRequest/WebRequestErrors.h"
#include "Modules/VeltoWebRequest/Tests/WebRequestTestSupport.h"

namespace
{
using webtest::Held;

// The clock is declared first, so it is in place before the buffer is created and outlives it.
class DownloadHandlerBufferTest : public ::testing::Test
{
protected:
    webtest::ManualClock m_Clock;
    Held<DownloadHandlerBuffer> m_Buffer{DownloadHandlerBuffer::Create()};
};

TEST_F(DownloadHandlerBufferTest, WithoutALengthTheCapacityStaysZeroAndProgressStaysZeroUntilCompletion)
{
    HeaderHelper headers;
    headers.SetHeader("Content-Type", "text/plain", true);
    m_Buffer->OnReceiveHeaders(headers);
    EXPECT_EQ(m_Buffer->GetContentType(), "text/plain");
    EXPECT_FALSE(m_Buffer->IsContentLengthKnown());
    EXPECT_EQ(m_Buffer->GetCapacity(), 0u);

    // A length of 0 counts as no length: five bytes arrive and progress still answers 0 until
    // completion.
    m_Buffer->OnReceiveContentLength(0);
    EXPECT_EQ(m_Buffer->OnReceiveData("hello", 5), 5u);
    EXPECT_EQ(m_Buffer->GetProgress(), 0.0f);
    m_Buffer->OnCompleteContent();
    EXPECT_TRUE(m_Buffer->IsDone());
    EXPECT_EQ(m_Buffer->GetProgress(), 1.0f);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m_Buffer->GetData()), m_Buffer->GetDataLength()), "hello");
}

TEST_F(DownloadHandlerBufferTest, AHugeAnnouncedLengthReservesABoundedAmountAndTheBodyGrowsWithTheData)
{
    HeaderHelper headers;
    // This is 2 to the 40th; the reservation checked below stops at 16 MiB, or 16777216 bytes.
    headers.SetHeader("Content-Length", "1099511627776", true);
    m_Buffer->OnReceiveHeaders(headers);
    EXPECT_TRUE(m_Buffer->IsContentLengthKnown());
    EXPECT_EQ(m_Buffer->GetContentLength(), uint64_t(1) << 40);

    m_Buffer->OnReceiveContentLength(uint64_t(1) << 40);
    EXPECT_EQ(m_Buffer->GetCapacity(), DownloadHandlerBuffer::kMaxUpFrontReservation);
    EXPECT_EQ(m_Buffer->OnReceiveData("0123456789", 10), 10u);
    m_Buffer->OnCompleteContent();
    EXPECT_EQ(m_Buffer->GetDataLength(), 10u);
    EXPECT_EQ(m_Buffer->GetCompletionError(), 0);
    // Progress keeps to the announced length.
    EXPECT_EQ(m_Buffer->GetExpectedLength(), uint64_t(1) << 40);
}

TEST_F(DownloadHandlerBufferTest, AnAnnouncedLengthReservesItAllWhenSmallAndProgressFollowsIt)
{
    m_Buffer->OnReceiveContentLength(8);
    EXPECT_EQ(m_Buffer->GetCapacity(), 8u);
    m_Buffer->OnReceiveData("abcd", 4);
    // 4 of 8 bytes give 0.5. After the next piece 12 of 8 would give 1.5, which is reported as 1.
    EXPECT_FLOAT_EQ(m_Buffer->GetProgress(), 0.5f);
    // Growth past the announced length, and the progress never past 1.
    m_Buffer->OnReceiveData("efghijkl", 8);
    EXPECT_EQ(m_Buffer->GetDataLength(), 12u);
    EXPECT_EQ(m_Buffer->GetProgress(), 1.0f);
}

TEST_F(DownloadHandlerBufferTest, AGrowthTheAllocatorRefusesEndsWithOutOfMemoryAndKeepsWhatCameBefore)
{
    m_Buffer->OnReceiveData("kept", 4);
    // A length no allocator serves: the growth is refused before any byte
    // is read.
    const char* never = "";
    EXPECT_EQ(m_Buffer->OnReceiveData(never, size_t(1) << 50), 0u);
    EXPECT_EQ(m_Buffer->GetCompletionError(), kWebErrorOutOfMemory);
    EXPECT_STREQ(GetWebErrorString(m_Buffer->GetCompletionError()), "Out of memory");
    // The error lasts: even four bytes are now refused, and the four kept earlier remain.
    EXPECT_EQ(m_Buffer->OnReceiveData("more", 4), 0u);
    EXPECT_EQ(m_Buffer->GetDataLength(), 4u);
}

TEST_F(DownloadHandlerBufferTest, TheEstimatedTimeRightAfterTheStartCountsATenthOfASecond)
{
    webtest::Now() = 50.0;
    EXPECT_EQ(m_Buffer->OnStart(), 0);
    EXPECT_EQ(m_Buffer->GetStartTime(), 50.0);
    m_Buffer->OnReceiveContentLength(1000);
    m_Buffer->OnReceiveData(std::string(100, 'x').data(), 100);
    // Only 0.01 seconds have passed, but 0.1 is counted: 100 bytes then make 1000 a second, and
    // the remaining 900 take 0.9 seconds.
    webtest::Now() = 50.01;
    // 100 bytes in a tenth of a second; 900 to go.
    EXPECT_DOUBLE_EQ(m_Buffer->GetEstimatedTimeRemaining(), 0.9);
    // Two real seconds give 50 bytes a second, so 900 bytes take 18.
    webtest::Now() = 52.0;
    EXPECT_DOUBLE_EQ(m_Buffer->GetEstimatedTimeRemaining(), 18.0);
    m_Buffer->OnReceiveData(std::string(900, 'x').data(), 900);
    EXPECT_EQ(m_Buffer->GetEstimatedTimeRemaining(), 0.0);
}

TEST_F(DownloadHandlerBufferTest, AbortIsAFlagAndReferencesAreCounted)
{
    EXPECT_FALSE(m_Buffer->IsAbortRequested());
    m_Buffer->RequestAbort();
    EXPECT_TRUE(m_Buffer->IsAbortRequested());
    m_Buffer->AddRef();
    // One AddRef makes 2, so the holder in the fixture took over the reference from Create without
    // adding its own.
    EXPECT_EQ(m_Buffer->GetRefCount(), 2);
    m_Buffer->Release();
    EXPECT_EQ(m_Buffer->GetRefCount(), 1);
}

TEST(UploadHandlerRawTest, AnEmptyHandlerFailsItsReadAndIsComplete)
{
    Held<UploadHandlerRaw> empty{UploadHandlerRaw::Create(nullptr, 0)};
    char destination[4];
    // The literal is kReadFailed, written out so that a change of the constant shows up here.
    EXPECT_EQ(empty->Read(destination, 1, sizeof(destination)), 4294967295u);
    EXPECT_EQ(empty->GetProgress(), 1.0f);
    EXPECT_EQ(empty->GetData(), nullptr);
    EXPECT_EQ(empty->GetRemaining(), 0u);
    size_t room = 16;
    EXPECT_EQ(empty->Peek(&room), nullptr);
    EXPECT_EQ(room, 0u);
}

TEST(UploadHandlerRawTest, ReadsPeeksAndAdvancesOverItsCopyOfTheBytes)
{
    std::string source = "0123456789";
    Held<UploadHandlerRaw> raw{UploadHandlerRaw::Create(source.data(), source.size())};
    // Overwriting the source shows that later reads come from the handler's copy.
    source.assign("XXXXXXXXXX");
    char destination[8] = {};
    // Two times three asks for 6 of the 10 bytes. The next read wants 8 and gets the last 4, and
    // the one after answers 0, the end rather than a failure.
    EXPECT_EQ(raw->Read(destination, 2, 3), 6u);
    EXPECT_EQ(std::string(destination, 6), "012345");
    EXPECT_FLOAT_EQ(raw->GetProgress(), 0.6f);
    EXPECT_EQ(raw->Read(destination, 1, 8), 4u);
    EXPECT_EQ(raw->Read(destination, 1, 8), 0u);

    raw->ResetPosition();
    size_t room = 1024;
    const uint8_t* unread = raw->Peek(&room);
    ASSERT_NE(unread, nullptr);
    EXPECT_EQ(room, 10u);
    raw->Advance(7);
    // From position 7 three bytes are unread, so room stays 2 through Peek, and the string below
    // is the same whichever argument is evaluated first.
    room = 2;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw->Peek(&room)), room), "78");
    // Moves the position to 107, past the 10 bytes: the remaining count must answer 0 instead of
    // wrapping, and progress must stop at 1.
    raw->Advance(100);
    EXPECT_EQ(raw->GetRemaining(), 0u);
    EXPECT_EQ(raw->GetProgress(), 1.0f);
}
} // namespace
