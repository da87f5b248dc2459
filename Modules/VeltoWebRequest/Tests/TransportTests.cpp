/*
 * Tests two transports from Send to completion without a network. TransportVFS reads real files in
 * the test's folder and finishes inside Send. TransportiPhone gets fake connection functions
 * through a seam; they note each call in s_Shell, and the tests then play the connection by
 * calling the transport's On... callbacks in order: status, headers, end of headers, data, finish.
 * What comes out is read from a RecordingHandler, a StatusHelper and the list of completions.
 * s_Shell is global to the fakes, so the fixture resets it for each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "Modules/VeltoWebRequest/Handlers/CertificateHandler.h"
#include "Modules/VeltoWebRequest/Handlers/DownloadHandler.h"
#include "Modules/VeltoWebRequest/Http/HeaderHelper.h"
#include "Modules/VeltoWebRequest/Http/StatusHelper.h"
#include "Modules/VeltoWebRequest/Transports/TransportVFS.h"
#include "Modules/VeltoWebRequest/Transports/TransportiPhone.h"
#include "Modules/VeltoWebRequest/Handlers/UploadHandler.h"
#include "Modules/VeltoWebRequest/WebRequestClock.h"
#include "Modules/VeltoWebRequest/WebRequestErrors.h"
#include "Modules/VeltoWebRequest/Tests/WebRequestTestSupport.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/File/Tests/FileTestSupport.h"

namespace
{
// A download handler that records what reaches it and keeps the body; it
// takes at most `take` bytes of each chunk and can report an error of its
// own after the first chunk.
class RecordingHandler : public DownloadHandler
{
public:
    // Allocated with VELTO_MALLOC under the web request label, as the other handlers here are. The
    // tests pass the result to Held, which keeps it for the length of a test.
    static RecordingHandler* Create() { return new (VELTO_MALLOC(kMemWebRequest, sizeof(RecordingHandler))) RecordingHandler(); }

    size_t OnReceiveData(const void* bytes, size_t length) override
    {
        // Notes the length offered, not the length kept, so `chunks` shows how the transport cut
        // the data while `body` shows what the handler took of it.
        chunks.push_back(length);
        size_t kept = length < take ? length : take;
        body.append(static_cast<const char*>(bytes), kept);
        m_BytesReceived += kept;
        // Returning less than `length` is how a handler says that it wants no more. With `take` at
        // its default of SIZE_MAX this never happens.
        return kept;
    }
    void OnReceiveContentLength(uint64_t length) override { lengths.push_back(length); }
    void OnCompleteContent() override
    {
        ++completions;
        m_Done = 1;
    }
    const uint8_t* GetData() override { return reinterpret_cast<const uint8_t*>(body.data()); }
    // The length can be announced more than once in a transfer, and the latest one counts.
    uint64_t GetExpectedLength() override { return lengths.empty() ? 0 : lengths.back(); }
    uint64_t GetDataLength() override { return body.size(); }
    float GetProgress() override { return 0.0f; }
    // Stays 0 until a chunk has arrived, so the error appears in the middle of a transfer and not
    // before it.
    int64_t GetCompletionError() override { return failAfterFirstChunk && !chunks.empty() ? int64_t(kWebErrorOutOfMemory) : int64_t(0); }
    void OnReceiveHeaders(const HeaderHelper& headers) override
    {
        ++headerCalls;
        // The base class must still see the headers: AreHeadersReceived and GetContentType, which
        // the tests read, are not overridden here.
        DownloadHandler::OnReceiveHeaders(headers);
    }

    std::vector<size_t> chunks;
    std::vector<uint64_t> lengths;
    std::string body;
    size_t take = SIZE_MAX;
    bool failAfterFirstChunk = false;
    int completions = 0;
    int headerCalls = 0;
};

using webtest::Held;

// Fills in the least a transmission needs. The handler and the response are passed as plain
// pointers, so the caller must keep both alive as long as the transport uses them. The method
// keeps its default, which the file transport serves as GET.
TransportRequestData Request(const std::string& url, DownloadHandler* handler, StatusHelper* response)
{
    TransportRequestData data;
    data.url = url;
    data.downloadHandler = handler;
    data.response = response;
    return data;
}

TEST(LocalFileURLTest, TheHostIsEmptyLocalhostOr127001AndThePathLosesIt)
{
    struct Case
    {
        const char* url;
        bool local;
        const char* path;
    };
    const Case cases[] = {
        {"file:///data/a.png", true, "/data/a.png"},
        {"FILE:///data/a.png", true, "/data/a.png"},
        {"file://localhost/data/a.png", true, "/data/a.png"},
        {"file://LocalHost/data/a.png", true, "/data/a.png"},
        {"file://127.0.0.1/data/a.png", true, "/data/a.png"},
        {"file:////data/a.png", false, "//data/a.png"},
        {"file://example/data/a.png", false, "example/data/a.png"},
        {"http://127.0.0.1/a.png", false, "http://127.0.0.1/a.png"},
        {"file:/", false, "file:/"},
        {"", false, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsLocalFileURL(c.url), c.local) << c.url;
        EXPECT_EQ(GetLocalFilePath(c.url), c.path) << c.url;
    }
}

// Sizes every file of its folder 100 bytes longer than it is.
class OverstatingFileSystem : public LocalFileSystemLinux
{
public:
    explicit OverstatingFileSystem(std::string folder) : m_Folder(std::move(folder)) {}
    // Claims only paths that begin with the folder, so other files keep their true size while this
    // file system is mounted.
    bool CanHandle(const char* path) override { return std::strncmp(path, m_Folder.c_str(), m_Folder.size()) == 0; }
    uint64_t Size(FileEntry& entry) override { return LocalFileSystemLinux::Size(entry) + 100; }

private:
    std::string m_Folder;
};

class TransportVFSTest : public FileTestFolder
{
protected:
    // Send finishes the whole transfer before it returns, so the result and all that the handler
    // recorded can be checked right after this call.
    int64_t Fetch(const std::string& url)
    {
        TransportRequestData data = Request(url, m_Handler.get(), &m_Response);
        return m_Transport.Send(data);
    }

    // Declared before the transport, so the transport is destroyed first and never outlives the
    // handler and the response it was given. The handler's records add up over several fetches in
    // one test.
    Held<RecordingHandler> m_Handler{RecordingHandler::Create()};
    StatusHelper m_Response;
    TransportVFS m_Transport;
};

TEST_F(TransportVFSTest, AFileArrivesWholeInChunksOf32768Bytes)
{
    // Two full chunks and a rest: 2 * 32768 + 4464 = 70000. The letters repeat every 26 bytes,
    // which does not divide 32768, so a chunk repeated or out of order would change the body.
    std::string text(70000, '\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + i % 26);
    WriteText(Path("big.bin"), text);
    EXPECT_EQ(Fetch("file://" + Path("big.bin")), 0);
    EXPECT_EQ(m_Transport.GetResponseCode(), 200);
    EXPECT_EQ(m_Response.GetStatusCode(), 200);
    EXPECT_EQ(m_Handler->lengths, std::vector<uint64_t>({70000}));
    EXPECT_EQ(m_Handler->chunks, std::vector<size_t>({32768, 32768, 4464}));
    EXPECT_EQ(m_Handler->body, text);
    EXPECT_TRUE(m_Transport.IsSynchronous());
    EXPECT_EQ(m_Transport.GetResult(), 0);
}

TEST_F(TransportVFSTest, OnlyGetIsServedAndAMissingFileIs404)
{
    WriteText(Path("a.txt"), "abc");
    TransportRequestData post = Request("file://" + Path("a.txt"), m_Handler.get(), &m_Response);
    post.method = kWebRequestMethodPost;
    EXPECT_EQ(m_Transport.Send(post), kWebErrorInvalidMethod);
    // The method is refused before the file's data is read, so the handler sees none of it.
    EXPECT_TRUE(m_Handler->chunks.empty());

    EXPECT_EQ(Fetch("file://localhost" + Path("missing.txt")), kWebErrorGenericHttpError);
    EXPECT_EQ(m_Transport.GetResponseCode(), 404);
    EXPECT_EQ(m_Response.GetStatusCode(), 404);
}

TEST_F(TransportVFSTest, AnEmptyFileCompletesWithoutDataCalls)
{
    WriteText(Path("empty.txt"), "");
    EXPECT_EQ(Fetch("file://127.0.0.1" + Path("empty.txt")), 0);
    // The length is announced even when it is 0, but no empty chunk follows it.
    EXPECT_EQ(m_Handler->lengths, std::vector<uint64_t>({0}));
    EXPECT_TRUE(m_Handler->chunks.empty());
}

TEST_F(TransportVFSTest, AHandlerTakingLessAbortsTheNextChunkButNotTheLast)
{
    WriteText(Path("big.bin"), std::string(40000, 'x'));
    // The handler keeps 1000 of the first 32768 bytes. As 7232 bytes are still to come, the
    // transport stops there with an abort instead of reading the second chunk.
    m_Handler->take = 1000;
    EXPECT_EQ(Fetch("file://" + Path("big.bin")), kWebErrorAborted);
    EXPECT_EQ(m_Handler->chunks, std::vector<size_t>({32768}));
    EXPECT_EQ(m_Transport.GetResult(), kWebErrorAborted);

    WriteText(Path("small.txt"), "0123456789");
    // A new transport, because the first one still holds its aborted result. The file of 10 bytes
    // fits in one chunk, so taking only 4 of them has no next chunk to stop and Send succeeds.
    TransportVFS fresh;
    TransportRequestData data = Request("file://" + Path("small.txt"), m_Handler.get(), &m_Response);
    m_Handler->take = 4;
    EXPECT_EQ(fresh.Send(data), 0);
}

TEST_F(TransportVFSTest, AHandlerErrorEndsTheReadWithIt)
{
    WriteText(Path("big.bin"), std::string(40000, 'x'));
    // The handler takes the whole first chunk and then reports an error. Its own code, not a
    // general abort, must become the result, and the second chunk must not be read.
    m_Handler->failAfterFirstChunk = true;
    EXPECT_EQ(Fetch("file://" + Path("big.bin")), kWebErrorOutOfMemory);
    EXPECT_EQ(m_Handler->chunks.size(), 1u);
}

TEST_F(TransportVFSTest, AnAbortBeforeSendingReadsNothing)
{
    WriteText(Path("a.txt"), "abc");
    // An abort before Send is remembered. The later Send returns it at once, before even the
    // length is announced.
    m_Transport.Abort();
    EXPECT_EQ(m_Transport.GetResult(), kWebErrorAborted);
    EXPECT_EQ(Fetch("file://" + Path("a.txt")), kWebErrorAborted);
    EXPECT_TRUE(m_Handler->lengths.empty());
}

TEST_F(TransportVFSTest, AFileShorterThanItsSizeIsAReadError)
{
    // The file gets a folder of its own, so that the false sizes apply to this file alone.
    ASSERT_EQ(mkdir(Path("short").c_str(), 0755), 0);
    WriteText(Path("short/a.txt"), "abc");
    OverstatingFileSystem overstating(Path("short"));
    ASSERT_TRUE(GetFileSystem().Mount(&overstating));
    // The size is given as 103 bytes but the file ends after 3. The three bytes reach the handler
    // before the shortfall is noticed, so they remain in the body despite the error.
    EXPECT_EQ(Fetch("file://" + Path("short/a.txt")), kWebErrorReadError);
    EXPECT_EQ(m_Handler->body, "abc");
    // The mounted object lives on this function's stack, so it has to be unmounted before the
    // function returns.
    GetFileSystem().Unmount(&overstating);
}

// The shell's connection as the transport sees it, recording every call.
struct ShellRecord
{
    void* transport = nullptr;
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string url;
    int creates = 0;
    int starts = 0;
    std::string body;
    // Kept apart from the length, because a streamed upload passes a null body together with its
    // full length.
    bool bodyGiven = false;
    size_t bodyLength = 0;
    int64_t timeout = 0;
    bool wantCertificate = false;
    int cancels = 0;
    int releases = 0;
};
// Global because the fakes are plain functions that carry no state of their own.
ShellRecord s_Shell;
// Only its address is used, as the opaque handle the transport passes back to the other functions.
int s_Connection;
// A transport the fake connection aborts while it is being made, as another
// thread's abort would.
TransportiPhone* s_AbortWhileCreating = nullptr;

// Stands in for the creation of a connection. The header pointers are copied into strings, so the
// record stays valid after the call, and the list is cleared first so that it describes the latest
// request only.
void* FakeCreate(void* transport, const char* method, const WebConnectionHeader* headers, size_t count, const char* url)
{
    ++s_Shell.creates;
    // Runs before the handle is returned, so at the time of the abort the transport has no
    // connection it could cancel.
    if (s_AbortWhileCreating != nullptr)
        s_AbortWhileCreating->Abort();
    s_Shell.transport = transport;
    s_Shell.method = method;
    s_Shell.headers.clear();
    for (size_t i = 0; i < count; ++i)
        s_Shell.headers.emplace_back(headers[i].name, headers[i].value);
    s_Shell.url = url;
    return &s_Connection;
}
void FakeStart(void* connection, const void* body, size_t length, void* reserved, int64_t timeout, bool wantCertificate)
{
    EXPECT_EQ(connection, &s_Connection);
    EXPECT_EQ(reserved, nullptr);
    ++s_Shell.starts;
    s_Shell.bodyGiven = body != nullptr;
    // A std::string must not be built from a null pointer, so a missing body is recorded as an
    // empty one.
    s_Shell.body = body != nullptr ? std::string(static_cast<const char*>(body), length) : std::string();
    s_Shell.bodyLength = length;
    s_Shell.timeout = timeout;
    s_Shell.wantCertificate = wantCertificate;
}
// Only counts. It calls nothing back, so whatever a cancelled connection still reports is up to
// the test.
void FakeCancel(void*)
{
    ++s_Shell.cancels;
}
void FakeRelease(void*)
{
    ++s_Shell.releases;
}

// Keeps every result instead of the last, so a test can tell one completion from two and from
// none.
struct Completions : TransportCompletion
{
    void OnTransportComplete(int64_t result) override { results.push_back(result); }
    std::vector<int64_t> results;
};

class AcceptingCertificates : public CertificateHandler
{
public:
    static AcceptingCertificates* Create(bool accept)
    {
        auto* handler = new (VELTO_MALLOC(kMemWebRequest, sizeof(AcceptingCertificates))) AcceptingCertificates();
        handler->accept = accept;
        return handler;
    }
    bool ValidateCertificate(void* list) override
    {
        // The list is the string that FakeParse made. It is copied because FakeFree deletes the
        // original.
        seen = *static_cast<std::string*>(list);
        return accept;
    }
    bool accept = false;
    std::string seen;
};

// A certificate list of the test's: the DER bytes as text; "bad" does not parse.
void* FakeParse(const uint8_t* bytes, size_t length)
{
    // Uses the length, since the bytes have no terminating NUL.
    std::string text(reinterpret_cast<const char*>(bytes), length);
    // Null tells the caller that parsing failed. Otherwise the caller owns the new string and
    // gives it back through FakeFree.
    return text == "bad" ? nullptr : new std::string(text);
}
void FakeFree(void* list)
{
    delete static_cast<std::string*>(list);
}

class TransportiPhoneTest : public ::testing::Test
{
protected:
    TransportiPhoneTest() { s_Shell = ShellRecord(); }

    // The request most tests start from. It points at members of the fixture, so it is valid only
    // within the test, and its timeout keeps the default, which reaches the shell as 0.
    TransportRequestData Data(DownloadHandler* handler = nullptr)
    {
        TransportRequestData data = Request("http://127.0.0.1:8080/a", handler, &m_Response);
        data.headers = &m_Headers;
        data.request = &m_Completions;
        return data;
    }

    // First among the members, so the fakes are in place before the transport is built and stay
    // until it has been destroyed.
    Seam<WebConnectionFunctions>::ScopedOverride m_ShellSeam{WebConnectionFunctions{&FakeCreate, &FakeStart, &FakeCancel, &FakeRelease}};
    webtest::ManualClock m_Clock;
    HeaderHelper m_Headers;
    StatusHelper m_Response;
    Completions m_Completions;
    Held<RecordingHandler> m_Handler{RecordingHandler::Create()};
    TransportiPhone m_Transport;
};

TEST_F(TransportiPhoneTest, SendCreatesAndStartsTheConnectionWithTheMethodTheHeadersAndTheTimeout)
{
    struct Case
    {
        uint32_t method;
        const char* text;
    };
    // customMethod is set for each row, so the table shows that only method 4 uses it. A value
    // outside the known ones, such as 7, is sent as "unknown".
    const Case methods[] = {{0, "GET"}, {1, "POST"}, {2, "PUT"}, {3, "HEAD"}, {4, "PATCH"}, {7, "unknown"}};
    m_Headers.SetHeader("Accept", "*/*", true);
    m_Headers.SetHeader("X-Velto-Version", "1.2", true);
    for (const Case& c : methods)
    {
        TransportRequestData data = Data();
        data.method = c.method;
        data.customMethod = "PATCH";
        data.timeout = 2500;
        EXPECT_EQ(m_Transport.Send(data), 0);
        EXPECT_EQ(s_Shell.method, c.text);
    }
    EXPECT_EQ(s_Shell.transport, &m_Transport);
    EXPECT_EQ(s_Shell.url, "http://127.0.0.1:8080/a");
    EXPECT_EQ(s_Shell.headers, (std::vector<std::pair<std::string, std::string>>{{"Accept", "*/*"}, {"X-Velto-Version", "1.2"}}));
    // The request counts in milliseconds and the connection in whole seconds, rounded down: 2500
    // becomes 2.
    EXPECT_EQ(s_Shell.timeout, 2);
    EXPECT_FALSE(s_Shell.wantCertificate);
    // Each transmission releases the connection before it.
    EXPECT_EQ(s_Shell.creates, 6);
    // Six connections were made and the last is still held, which leaves five releases.
    EXPECT_EQ(s_Shell.releases, 5);

    TransportRequestData unlimited = Data();
    unlimited.timeout = kWebRequestNoTimeout;
    EXPECT_EQ(m_Transport.Send(unlimited), 0);
    // No limit is passed on as -1, which keeps it apart from the 0 of a timeout left at its
    // default.
    EXPECT_EQ(s_Shell.timeout, -1);
    TransportRequestData none = Data();
    EXPECT_EQ(m_Transport.Send(none), 0);
    EXPECT_EQ(s_Shell.timeout, 0);
}

TEST_F(TransportiPhoneTest, ABodyIsReadWholeUnlessItIsStreamed)
{
    Held<UploadHandlerRaw> upload{UploadHandlerRaw::Create("payload", 7)};
    TransportRequestData data = Data();
    data.method = kWebRequestMethodPost;
    data.uploadHandler = upload.get();
    EXPECT_EQ(m_Transport.Send(data), 0);
    EXPECT_TRUE(s_Shell.bodyGiven);
    EXPECT_EQ(s_Shell.body, "payload");

    // Streamed: no bytes up front; the shell pulls pieces of at most its
    // room and acknowledges what it wrote.
    std::string large(1500, 'z');
    Held<UploadHandlerRaw> streamed{UploadHandlerRaw::Create(large.data(), large.size())};
    data.uploadHandler = streamed.get();
    data.chunkedTransfer = true;
    EXPECT_EQ(m_Transport.Send(data), 0);
    EXPECT_FALSE(s_Shell.bodyGiven);
    // The total length is still passed, though the body itself is null.
    EXPECT_EQ(s_Shell.bodyLength, 1500u);
    std::vector<size_t> pieces;
    for (;;)
    {
        // Goes in as the space available and comes out as the length of the piece: 1024, then 476,
        // together 1500. A null piece ends the body.
        size_t room = 1024;
        const uint8_t* piece = m_Transport.GetNextBodyChunk(&room);
        if (piece == nullptr)
            break;
        pieces.push_back(room);
        // Tells the transport how much of the piece was written before the next one is asked for.
        m_Transport.OnBodyChunkWritten(room);
    }
    EXPECT_EQ(pieces, std::vector<size_t>({1024, 476}));
}

TEST_F(TransportiPhoneTest, AnUploadThatCannotBeReadAbortsBeforeTheConnectionStarts)
{
    Held<UploadHandlerRaw> empty{UploadHandlerRaw::Create(nullptr, 0)};
    TransportRequestData data = Data();
    data.uploadHandler = empty.get();
    // An empty handler has nothing to read: no body.
    EXPECT_EQ(m_Transport.Send(data), 0);
    EXPECT_EQ(s_Shell.bodyLength, 0u);

    // A handler that fails its read.
    struct FailingUpload : UploadHandlerRaw
    {
        uint32_t Read(void*, size_t, size_t) override { return kReadFailed; }
        // Claims bytes to read, so that the transport does try the read that fails. With 0 it
        // could pass for an empty upload like the one above.
        uint64_t GetRemaining() override { return 10; }
    };
    auto* failing = new (VELTO_MALLOC(kMemWebRequest, sizeof(FailingUpload))) FailingUpload();
    data.uploadHandler = failing;
    // The empty upload above has started a connection already, so the count is cleared to show
    // that the failed one starts none.
    s_Shell.starts = 0;
    EXPECT_EQ(m_Transport.Send(data), kWebErrorAborted);
    EXPECT_EQ(s_Shell.starts, 0);
    // This handler is not wrapped in Held, so the test gives it up itself.
    failing->Release();
}

TEST_F(TransportiPhoneTest, AResponseFillsTheRecordAndTheHandlerAndCompletesOnceAtTheEnd)
{
    EXPECT_EQ(m_Transport.Send(Data(m_Handler.get())), 0);
    m_Transport.OnResponseStatus(200);
    m_Transport.OnResponseHeader("Content-Type", "text/plain");
    m_Transport.OnResponseHeader("Set-Cookie", "a=1");
    // Same name in another case: the two values are joined with a comma into "a=1,b=2".
    m_Transport.OnResponseHeader("set-cookie", "b=2");
    m_Transport.OnResponseHeadersDone(5);
    EXPECT_TRUE(m_Handler->AreHeadersReceived());
    EXPECT_EQ(m_Handler->GetContentType(), "text/plain");
    EXPECT_EQ(*m_Response.GetHeaders().GetHeader("Set-Cookie"), "a=1,b=2");
    m_Transport.OnReceiveData(reinterpret_cast<const uint8_t*>("hello"), 5, 5);
    EXPECT_EQ(m_Handler->body, "hello");
    // The length is announced twice, once at the end of the headers and once with the data.
    EXPECT_EQ(m_Handler->lengths, std::vector<uint64_t>({5, 5}));
    EXPECT_TRUE(m_Completions.results.empty());
    m_Transport.OnConnectionFinished();
    // A second finish must change nothing, so one completion remains in the list.
    m_Transport.OnConnectionFinished();
    EXPECT_EQ(m_Completions.results, std::vector<int64_t>({0}));
    EXPECT_EQ(m_Transport.GetResponseCode(), 200);
    EXPECT_EQ(m_Transport.GetResponseResult(), 0);
    // The request completes the content itself when a timeout is set.
    EXPECT_EQ(m_Handler->completions, 0);
}

TEST_F(TransportiPhoneTest, WithoutATimeLimitTheConnectionsEndCompletesTheContentUnlessItFailed)
{
    TransportRequestData data = Data(m_Handler.get());
    data.timeout = kWebRequestNoTimeout;
    EXPECT_EQ(m_Transport.Send(data), 0);
    m_Transport.OnResponseStatus(200);
    m_Transport.OnResponseHeadersDone(2);
    m_Transport.OnReceiveData(reinterpret_cast<const uint8_t*>("ok"), 2, 2);
    m_Transport.OnConnectionFinished();
    EXPECT_EQ(m_Handler->completions, 1);
    EXPECT_EQ(m_Completions.results, std::vector<int64_t>({0}));

    // The failing case gets a handler, a completion list and a transport of its own, so its counts
    // start from zero.
    Held<RecordingHandler> failed{RecordingHandler::Create()};
    Completions failedCompletions;
    TransportiPhone failing;
    TransportRequestData failedData = Data(failed.get());
    failedData.timeout = kWebRequestNoTimeout;
    failedData.request = &failedCompletions;
    EXPECT_EQ(failing.Send(failedData), 0);
    failing.OnConnectionError(-1005);
    failing.OnConnectionFinished();
    // The finish follows an error, so the content is not marked complete, and the single result is
    // the error.
    EXPECT_EQ(failed->completions, 0);
    EXPECT_EQ(failedCompletions.results, std::vector<int64_t>({kWebErrorCannotConnectToHost}));
}

TEST_F(TransportiPhoneTest, UploadProgressReachesTheUploadHandler)
{
    struct CountingUpload : UploadHandlerRaw
    {
        // Receives running totals, not steps: 512 and then 1024 means 1024 bytes sent in all.
        void OnBytesSent(uint64_t total) override { totals.push_back(total); }
        std::vector<uint64_t> totals;
    };
    auto* upload = new (VELTO_MALLOC(kMemWebRequest, sizeof(CountingUpload))) CountingUpload();
    TransportRequestData data = Data();
    data.uploadHandler = upload;
    EXPECT_EQ(m_Transport.Send(data), 0);
    m_Transport.OnBodyBytesSent(512);
    m_Transport.OnBodyBytesSent(1024);
    EXPECT_EQ(upload->totals, std::vector<uint64_t>({512, 1024}));
    upload->Release();
}

TEST_F(TransportiPhoneTest, An404IsAnHttpErrorWithItsCodeReadable)
{
    EXPECT_EQ(m_Transport.Send(Data(m_Handler.get())), 0);
    m_Transport.OnResponseStatus(404);
    m_Transport.OnResponseHeadersDone(0);
    m_Transport.OnConnectionFinished();
    // Send itself returned 0. The 404 becomes an error only when the connection finishes, and the
    // code stays readable next to it.
    EXPECT_EQ(m_Completions.results, std::vector<int64_t>({kWebErrorGenericHttpError}));
    EXPECT_EQ(m_Transport.GetResponseCode(), 404);
    EXPECT_EQ(m_Transport.GetResponseResult(), kWebErrorGenericHttpError);
}

TEST_F(TransportiPhoneTest, ARedirectCompletesAtItsHeadersAndItsBodyIsIgnored)
{
    EXPECT_EQ(m_Transport.Send(Data(m_Handler.get())), 0);
    m_Transport.OnResponseStatus(302);
    m_Transport.OnResponseHeader("Location", "http://127.0.0.1:8080/b");
    m_Transport.OnResponseHeadersDone(0);
    EXPECT_EQ(m_Handler->headerCalls, 1);
    // The result is there before the finish, as a redirect is complete once its headers are. The
    // handler still gets those headers, but the body "moved" is dropped and the finish adds no
    // second result.
    EXPECT_EQ(m_Completions.results, std::vector<int64_t>({0}));
    m_Transport.OnReceiveData(reinterpret_cast<const uint8_t*>("moved"), 5, 0);
    EXPECT_TRUE(m_Handler->chunks.empty());
    m_Transport.OnConnectionFinished();
    EXPECT_EQ(m_Completions.results.size(), 1u);
}

TEST_F(TransportiPhoneTest, ATimeoutBetweenCallbacksFailsWith14AndLaterCallbacksAreIgnored)
{
    // Set before Send, so that the limit of 1000 ms runs from 10.0. The header at 10.5 is in time.
    // At 11.0 exactly the limit counts as reached, so header "B" is not stored and the transfer
    // fails in that callback.
    webtest::Now() = 10.0;
    TransportRequestData data = Data(m_Handler.get());
    data.timeout = 1000;
    EXPECT_EQ(m_Transport.Send(data), 0);
    m_Transport.OnResponseStatus(200);
    webtest::Now() = 10.5;
    m_Transport.OnResponseHeader("A", "1");
    webtest::Now() = 11.0;
    m_Transport.OnResponseHeader("B", "2");
    EXPECT_EQ(m_Completions.results, std::vector<int64_t>({kWebErrorTimeout}));
    EXPECT_EQ(s_Shell.cancels, 1);
    EXPECT_EQ(m_Response.GetHeaders().GetCount(), 1u);
    m_Transport.OnResponseHeadersDone(3);
    m_Transport.OnReceiveData(reinterpret_cast<const uint8_t*>("abc"), 3, 3);
    // Comes after the timeout, so it must not replace it as the result or add a completion.
    m_Transport.OnConnectionError(-1004);
    m_Transport.OnConnectionFinished();
    EXPECT_FALSE(m_Handler->AreHeadersReceived());
    EXPECT_TRUE(m_Handler->chunks.empty());
    EXPECT_EQ(m_Transport.GetResult(), kWebErrorTimeout);
    EXPECT_EQ(m_Completions.results.size(), 1u);
}

TEST_F(TransportiPhoneTest, AbortingAStreamedUploadStopsItsChunksAndSendingAfterwardsIsRefused)
{
    std::string large(3000, 'z');
    Held<UploadHandlerRaw> streamed{UploadHandlerRaw::Create(large.data(), large.size())};
    TransportRequestData data = Data();
    data.uploadHandler = streamed.get();
    data.chunkedTransfer = true;
    EXPECT_EQ(m_Transport.Send(data), 0);
    size_t room = 1024;
    ASSERT_NE(m_Transport.GetNextBodyChunk(&room), nullptr);
    m_Transport.OnBodyChunkWritten(room);
    m_Transport.Abort();
    // The second abort finds the work done: there is still one cancel and one completion.
    m_Transport.Abort();
    room = 1024;
    // 1976 of the 3000 bytes are left, so the null here is due to the abort and not to the end of
    // the data. The room is set to 0 as well.
    EXPECT_EQ(m_Transport.GetNextBodyChunk(&room), nullptr);
    EXPECT_EQ(room, 0u);
    EXPECT_EQ(s_Shell.cancels, 1);
    EXPECT_EQ(m_Completions.results, std::vector<int64_t>({kWebErrorAborted}));
    EXPECT_EQ(m_Transport.Send(data), kWebErrorAborted);
}

TEST_F(TransportiPhoneTest, AnAbortWhileTheConnectionIsMadeEndsTheSendWithoutACompletion)
{
    s_AbortWhileCreating = &m_Transport;
    EXPECT_EQ(m_Transport.Send(Data(m_Handler.get())), kWebErrorAborted);
    // Cleared so that later connections do not abort this test's transport, which will be gone by
    // then.
    s_AbortWhileCreating = nullptr;
    // The connection is started and then cancelled. Send returns the abort itself, so reporting it
    // as a completion too would tell the caller twice.
    EXPECT_EQ(s_Shell.starts, 1);
    EXPECT_EQ(s_Shell.cancels, 1);
    // Whatever the connection still reports, nobody is told.
    m_Transport.OnConnectionFinished();
    EXPECT_TRUE(m_Completions.results.empty());
}

TEST_F(TransportiPhoneTest, AHandlerThatCannotKeepTheDataFailsTheTransfer)
{
    // The handler takes all the bytes but then reports an error, which must end the transfer at
    // once and cancel the connection without waiting for the finish.
    m_Handler->failAfterFirstChunk = true;
    EXPECT_EQ(m_Transport.Send(Data(m_Handler.get())), 0);
    m_Transport.OnResponseStatus(200);
    m_Transport.OnResponseHeadersDone(0);
    m_Transport.OnReceiveData(reinterpret_cast<const uint8_t*>("abc"), 3, 0);
    EXPECT_EQ(m_Completions.results, std::vector<int64_t>({kWebErrorOutOfMemory}));
    EXPECT_EQ(s_Shell.cancels, 1);
}

TEST_F(TransportiPhoneTest, ConnectionErrorsMapToRequestErrors)
{
    // Pairs of a connection error and the request error it becomes. Codes that have no entry of
    // their own fall back to 2, zero and positive ones included; so -1206 gives 23 but its
    // neighbour -1207 gives 2.
    const std::pair<int64_t, int64_t> cases[] = {
        {-999, 17},   {-1001, 14}, {-1002, 5},  {-1003, 7},  {-1004, 8},  {-1005, 8},  {-1007, 18}, {-1009, 38},
        {-1010, 30},  {-1015, 26}, {-1016, 26}, {-1102, 12}, {-1200, 16}, {-1201, 23}, {-1202, 23}, {-1206, 23},
        {-3003, 11},  {-72007, 14}, {-1, 2},    {-1012, 2},  {-1207, 2},  {0, 2},      {20, 2},
    };
    for (const auto& [code, error] : cases)
        EXPECT_EQ(MapConnectionErrorCode(code), error) << code;

    EXPECT_EQ(m_Transport.Send(Data(m_Handler.get())), 0);
    m_Transport.OnConnectionError(-1004);
    // The finish after the error adds no result of its own, so the list holds the mapped error
    // alone.
    m_Transport.OnConnectionFinished();
    EXPECT_EQ(m_Completions.results, std::vector<int64_t>({kWebErrorCannotConnectToHost}));
}

TEST_F(TransportiPhoneTest, WithoutTheShellTheRequestCannotStart)
{
    // Lies over the fixture's fakes until the test ends. All its functions are null, and Send must
    // report that instead of calling them.
    Seam<WebConnectionFunctions>::ScopedOverride none{WebConnectionFunctions{}};
    EXPECT_EQ(m_Transport.Send(Data()), kWebErrorSDK);
}

TEST_F(TransportiPhoneTest, TheCertificateHandlerJudgesTheServersCertificateThroughTheTLSLayer)
{
    Held<AcceptingCertificates> accepting{AcceptingCertificates::Create(true)};
    TransportRequestData data = Data(m_Handler.get());
    data.certificateHandler = accepting.get();
    const uint8_t der[] = {'c', 'e', 'r', 't'};
    {
        // Without the TLS layer nothing parses, so nothing is accepted.
        EXPECT_EQ(m_Transport.Send(data), 0);
        EXPECT_TRUE(s_Shell.wantCertificate);
        EXPECT_EQ(m_Transport.OnServerCertificate(der, sizeof(der)), 0);
    }
    // From here on the bytes can be parsed. The same data is sent again, and the handler now sees
    // "cert" and accepts it, which returns 1.
    Seam<ServerCertificateParsing>::ScopedOverride tls{ServerCertificateParsing{&FakeParse, &FakeFree}};
    EXPECT_EQ(m_Transport.Send(data), 0);
    EXPECT_EQ(m_Transport.OnServerCertificate(der, sizeof(der)), 1);
    EXPECT_EQ(accepting->seen, "cert");
    const uint8_t bad[] = {'b', 'a', 'd'};
    // The handler would accept anything, so the 0 comes from the failed parse: a list that cannot
    // be read is refused without its consent.
    EXPECT_EQ(m_Transport.OnServerCertificate(bad, sizeof(bad)), 0);

    // A refused certificate fails the transmission as a bad certificate,
    // whatever the connection reports for the cancelled trust.
    Held<AcceptingCertificates> refusing{AcceptingCertificates::Create(false)};
    data.certificateHandler = refusing.get();
    EXPECT_EQ(m_Transport.Send(data), 0);
    EXPECT_EQ(m_Transport.OnServerCertificate(der, sizeof(der)), 0);
    // On its own -1012 maps to 2, as in the table above. The refusal is remembered and takes its
    // place, so the result names the certificate.
    m_Transport.OnConnectionError(-1012);
    m_Transport.OnConnectionFinished();
    EXPECT_EQ(m_Completions.results, std::vector<int64_t>({kWebErrorSSLCertificateError}));
}
} // namespace
