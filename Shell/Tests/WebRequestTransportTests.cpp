/*
 * Sends requests through the iPhone transport to a loopback HTTP or HTTPS server and checks what
 * reaches the server, the download handler and the completion. A test fills a
 * TransportRequestData, passes it to Send and blocks in Completion::Wait until the connection's
 * queue delivers a result, and then reads the response and the body. The fixture keeps the shell's
 * connection functions and transport callbacks installed while it lives, and its destructor drains
 * whatever is still running before the download handler goes. Tests with several transmissions
 * make their own Completion and transport and take the rest from Data().
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "Host/iOS/URLConnection.h"
#include "Modules/TLS/TLSInterface.h"
#include "Modules/TLS/Tests/TLSTestIdentities.h"
#include "Modules/VeltoWebRequest/Handlers/CertificateHandler.h"
#include "Modules/VeltoWebRequest/Handlers/DownloadHandler.h"
#include "Modules/VeltoWebRequest/Handlers/UploadHandler.h"
#include "Modules/VeltoWebRequest/Http/HeaderHelper.h"
#include "Modules/VeltoWebRequest/Http/StatusHelper.h"
#include "Modules/VeltoWebRequest/Transports/TransportiPhone.h"
#include "Modules/VeltoWebRequest/WebRequestErrors.h"
#include "Runtime/Allocator/Memory.h"
#include "Shell/Tests/LoopbackServerSupport.h"
#include "Shell/WWWConnection.h"
#include "Shell/WebRequestConnection.h"

using loopback::Answer;
using loopback::LoopbackServer;
using loopback::ReceivedRequest;

namespace
{
// The request's side of a transmission: waits for the completion, which
// comes on the connection's queue.
struct Completion : TransportCompletion
{
    void OnTransportComplete(int64_t result) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Appended, not overwritten: a transmission that completed twice would leave two elements
        // and fail the tests' comparison with a one-element vector.
        results.push_back(result);
        changed.notify_all();
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate looks at the stored results, so a completion that came before the call is
        // seen at once and a spurious wake-up goes on waiting. Ten seconds without a result give
        // false, which fails the test instead of hanging it.
        return changed.wait_for(lock, std::chrono::seconds(10), [this]() { return !results.empty(); });
    }
    // Gives a copy made under the lock, so the test can compare it while the connection's queue is
    // still free to append.
    std::vector<int64_t> Results()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return results;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int64_t> results;
};

// Sends a fixed body and records the pieces the connection pulls.
class PieceRecordingUpload : public UploadHandler
{
public:
    // Builds the object in memory from VELTO_MALLOC under the web request label, so the caller
    // gives it up with Release(), not with delete.
    static PieceRecordingUpload* Create(std::string body)
    {
        auto* handler = new (VELTO_MALLOC(kMemWebRequest, sizeof(PieceRecordingUpload))) PieceRecordingUpload();
        handler->m_Body = std::move(body);
        return handler;
    }
    void ResetPosition() override { m_Position = 0; }
    // Takes its capacity as size * count but returns bytes, not items, and moves the position
    // itself. With 1500 bytes and the position at 1024, a request for 1 * 1024 copies the
    // remaining 476. Nothing is recorded in pieces here.
    uint32_t Read(void* destination, size_t size, size_t count) override
    {
        size_t n = std::min(size * count, m_Body.size() - m_Position);
        std::memcpy(destination, m_Body.data() + m_Position, n);
        m_Position += n;
        return static_cast<uint32_t>(n);
    }
    // On entry length is the most the caller wants, on return what is there. The position stays
    // until Advance moves it: for 1500 bytes and a caller asking for 1024 at a time, the answers
    // are 1024, then 476 after Advance(1024), then 0 with a null pointer after Advance(476).
    const uint8_t* Peek(size_t* length) override
    {
        // Advance does not check its count, so the position is clamped here; past the end the
        // unsigned subtraction would otherwise wrap to a huge length.
        size_t unread = m_Body.size() - std::min(m_Position, m_Body.size());
        *length = std::min(*length, unread);
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The empty peek at the end of the body is not a piece and leaves no zero in the record.
        if (*length != 0)
            pieces.push_back(*length);
        return *length != 0 ? reinterpret_cast<const uint8_t*>(m_Body.data() + m_Position) : nullptr;
    }
    void Advance(size_t count) override { m_Position += count; }
    uint64_t GetRemaining() override { return m_Body.size() - std::min(m_Position, m_Body.size()); }
    const uint8_t* GetData() override { return reinterpret_cast<const uint8_t*>(m_Body.data()); }
    uint64_t GetPosition() override { return m_Position; }
    float GetProgress() override { return 0.0f; }

    std::vector<size_t> Pieces()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return pieces;
    }

private:
    std::string m_Body;
    size_t m_Position = 0;
    // Guards pieces, which the connection's side adds to and the test reads.
    std::mutex m_Mutex;
    std::vector<size_t> pieces;
};

// A test CA, another CA, and the loopback server's certificate for
// 127.0.0.1 that the test CA signs, made with mbed TLS for the run.
struct TestAuthority
{
    // The keys come first because a certificate takes both its subject's key and its issuer's. The
    // two CAs are self-signed, with the same key and name on both sides; the server's certificate
    // names the first CA as its issuer, so checking it against the other one has to fail.
    TestAuthority()
    {
        maker.MakeKey(authorityKey);
        maker.MakeKey(otherKey);
        maker.MakeKey(serverKey);
        authority = maker.MakeCertificate(authorityKey, "Velto Test CA", authorityKey, "Velto Test CA", true);
        other = maker.MakeCertificate(otherKey, "Other Test CA", otherKey, "Other Test CA", true);
        server = maker.MakeCertificate(serverKey, "127.0.0.1", authorityKey, "Velto Test CA", false);
        serverKeyDer = tls_test::IdentityMaker::KeyDer(serverKey);
    }
    tls_test::IdentityMaker maker;
    tls_test::IdentityMaker::Key authorityKey, otherKey, serverKey;
    tls_test::Bytes authority, other, server, serverKeyDer;
};

// Accepts the server's certificate when it verifies, for 127.0.0.1, against
// the one CA it trusts.
class TrustedAuthorityHandler : public CertificateHandler
{
public:
    static TrustedAuthorityHandler* Create(const tls_test::Bytes& authority)
    {
        auto* handler = new (VELTO_MALLOC(kMemWebRequest, sizeof(TrustedAuthorityHandler))) TrustedAuthorityHandler();
        TlsErrorState state = tls::CreateErrorState();
        // The parsed list belongs to the handler from here until its destructor frees it.
        handler->m_Trust = tls::ParseX509ListDer(authority.data(), authority.size(), &state);
        return handler;
    }
    // The untyped list is cast to the TLS layer's list, which holds as long as the shell's
    // certificate parsing is the one installed; the HTTPS test installs it for that reason.
    bool ValidateCertificate(void* list) override
    {
        TlsErrorState state = tls::CreateErrorState();
        const TlsX509ListRef chain = tls::GetX509ListRef(static_cast<TlsX509List*>(list), &state);
        const TlsX509ListRef trust = tls::GetX509ListRef(m_Trust, &state);
        const uint32_t result = tls::VerifyWithExplicitCA(chain, trust, "127.0.0.1", 9, nullptr, nullptr, &state);
        // The three calls share one error state, so a failure to get either list reference refuses
        // the certificate as well, whatever the verification returned.
        return result == kTlsVerifyOk && state.code == kTlsErrorNone;
    }

private:
    // Private, so that a handler cannot live on the stack or be deleted by a test; it ends through
    // Release().
    ~TrustedAuthorityHandler() override { tls::FreeX509List(m_Trust); }
    TlsX509List* m_Trust = nullptr;
};

// Gives a loopback port that nothing listens on. The port in the address is left at zero, so bind
// lets the system pick a free one, getsockname reads the choice back, and the socket is closed
// without ever having listened.
int ClosedPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

class WebRequestTransportTests : public ::testing::Test
{
protected:
    WebRequestTransportTests()
    {
        m_Handler = DownloadHandlerBuffer::Create();
        ApplyDefaultHeaders(m_Headers, nullptr);
    }
    ~WebRequestTransportTests() override
    {
        // The order matters: the connection is released, the running transfers end, and the
        // operations they left on the queue finish. After that no late callback can still write to
        // the handler, and it can be released.
        m_Transport.ReleaseConnection();
        ios::URLConnection::WaitForAllTransfers();
        WebOperationQueue()->WaitUntilAllOperationsAreFinished();
        m_Handler->Release();
    }

    // Holds pointers to the fixture's own members, so the data must not outlive the fixture.
    // Fields not set here keep their defaults, which make a GET; tests replace the ones they need
    // on the returned copy.
    TransportRequestData Data(const std::string& url)
    {
        TransportRequestData data;
        data.url = url;
        data.headers = &m_Headers;
        data.downloadHandler = m_Handler;
        data.response = &m_Response;
        data.request = &m_Completion;
        return data;
    }
    // Built with an explicit length, since the received bytes need not end with a zero.
    std::string Body() { return std::string(reinterpret_cast<const char*>(m_Handler->GetData()), m_Handler->GetDataLength()); }

    // Declared before the transport: members are destroyed in reverse order, so both overrides are
    // in place when m_Transport is constructed and still there when it is destroyed.
    Seam<WebConnectionFunctions>::ScopedOverride m_Connection{GetShellWebConnectionFunctions()};
    Seam<TransportiPhoneServices>::ScopedOverride m_Callbacks{&GetShellTransportServices()};
    HeaderHelper m_Headers;
    StatusHelper m_Response;
    Completion m_Completion;
    DownloadHandlerBuffer* m_Handler;
    TransportiPhone m_Transport;
};

TEST_F(WebRequestTransportTests, AGetCarriesTheRequestHeadersAndTheBodyReachesTheHandler)
{
    LoopbackServer server([](const ReceivedRequest&) { return Answer("200 OK", "Content-Type: text/plain\r\nContent-Length: 5\r\n", "hello"); });
    ASSERT_EQ(SetRequestHeader(m_Headers, "X-Test", "one", true), 0);
    ASSERT_EQ(m_Transport.Send(Data(server.Url("/a"))), 0);
    ASSERT_TRUE(m_Completion.Wait());
    EXPECT_EQ(m_Completion.Results(), std::vector<int64_t>({0}));
    EXPECT_EQ(m_Transport.GetResponseCode(), 200);
    EXPECT_EQ(Body(), "hello");
    EXPECT_EQ(m_Handler->GetContentType(), "text/plain");
    EXPECT_EQ(m_Handler->GetExpectedLength(), 5u);
    ASSERT_EQ(server.Requests().size(), 1u);
    const ReceivedRequest request = server.Requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/a");
    ASSERT_NE(request.Header("X-Velto-Version"), nullptr);
    EXPECT_EQ(*request.Header("X-Velto-Version"), *m_Headers.GetHeader("X-Velto-Version"));
    ASSERT_NE(request.Header("X-Test"), nullptr);
}

TEST_F(WebRequestTransportTests, BodiesGoWholeOrStreamedInPiecesOfAtMost1024Bytes)
{
    LoopbackServer server([](const ReceivedRequest&) { return Answer("200 OK", "Content-Length: 0\r\n", ""); });
    std::string body;
    // 1500 bytes do not fit in one piece of 1024, so streaming needs at least two. The letters
    // repeat every 26 bytes, which does not divide 1024, so a piece sent twice or out of place
    // would change the body the server compares.
    for (int i = 0; i < 1500; ++i)
        body.push_back(static_cast<char>('a' + i % 26));
    for (bool chunked : {false, true})
    {
        SCOPED_TRACE(chunked ? "streamed" : "whole");
        PieceRecordingUpload* upload = PieceRecordingUpload::Create(body);
        // A completion and a transport for each pass, so that the second pass cannot be satisfied
        // by the result of the first.
        Completion completion;
        TransportiPhone transport;
        TransportRequestData data = Data(server.Url("/upload"));
        data.method = kWebRequestMethodPost;
        data.uploadHandler = upload;
        data.chunkedTransfer = chunked;
        data.request = &completion;
        ASSERT_EQ(transport.Send(data), 0);
        ASSERT_TRUE(completion.Wait());
        EXPECT_EQ(completion.Results(), std::vector<int64_t>({0}));
        transport.ReleaseConnection();
        const ReceivedRequest request = server.Requests().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.body, body);
        if (chunked)
        {
            ASSERT_NE(request.Header("Transfer-Encoding"), nullptr);
            EXPECT_EQ(*request.Header("Transfer-Encoding"), "chunked");
            std::vector<size_t> pieces = upload->Pieces();
            ASSERT_FALSE(pieces.empty());
            for (size_t piece : pieces)
                EXPECT_LE(piece, 1024u);
        }
        else
        {
            ASSERT_NE(request.Header("Content-Length"), nullptr);
            EXPECT_EQ(*request.Header("Content-Length"), "1500");
            // A body sent whole is not pulled through Peek at all, so nothing was recorded.
            EXPECT_TRUE(upload->Pieces().empty());
        }
        upload->Release();
    }
}

TEST_F(WebRequestTransportTests, A404EndsWithAnHttpErrorAndItsCode)
{
    LoopbackServer server([](const ReceivedRequest&) { return Answer("404 Not Found", "Content-Length: 4\r\n", "gone"); });
    // Send returns 0 because the transmission started; the error status is known later and arrives
    // through the completion.
    ASSERT_EQ(m_Transport.Send(Data(server.Url("/missing"))), 0);
    ASSERT_TRUE(m_Completion.Wait());
    EXPECT_EQ(m_Completion.Results(), std::vector<int64_t>({kWebErrorGenericHttpError}));
    EXPECT_EQ(m_Transport.GetResponseCode(), 404);
    EXPECT_EQ(m_Transport.GetResponseResult(), kWebErrorGenericHttpError);
}

TEST_F(WebRequestTransportTests, ARedirectCompletesAtItsHeadersWithAnAbsoluteLocationAndNoBody)
{
    LoopbackServer server([](const ReceivedRequest&) { return Answer("302 Found", "Location: /next\r\nContent-Length: 5\r\n", "moved"); });
    ASSERT_EQ(m_Transport.Send(Data(server.Url("/first"))), 0);
    ASSERT_TRUE(m_Completion.Wait());
    // The completion comes at the headers, when the transfer may still be running. Draining the
    // transfers and the queue first gives a late body byte or a second completion the chance to
    // show in the checks below.
    ios::URLConnection::WaitForAllTransfers();
    WebOperationQueue()->WaitUntilAllOperationsAreFinished();
    EXPECT_EQ(m_Completion.Results(), std::vector<int64_t>({0}));
    EXPECT_EQ(m_Response.GetStatusCode(), 302);
    EXPECT_TRUE(m_Response.IsRedirect());
    ASSERT_NE(m_Response.GetHeaders().GetHeader("Location"), nullptr);
    // The server sent the relative "/next"; the stored header has been resolved against the
    // request's URL.
    EXPECT_EQ(*m_Response.GetHeaders().GetHeader("Location"), server.Url("/next"));
    EXPECT_TRUE(m_Handler->AreHeadersReceived());
    EXPECT_EQ(m_Handler->GetDataLength(), 0u);
    // One request: the transport reports the redirect and does not follow it.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(WebRequestTransportTests, AClosedLoopbackPortCannotBeConnected)
{
    ASSERT_EQ(m_Transport.Send(Data("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/")), 0);
    ASSERT_TRUE(m_Completion.Wait());
    EXPECT_EQ(m_Completion.Results(), std::vector<int64_t>({kWebErrorCannotConnectToHost}));
}

TEST_F(WebRequestTransportTests, AServerThatNeverAnswersTimesOutOrIsAborted)
{
    LoopbackServer server([](const ReceivedRequest&) { return std::string(loopback::kHang); });
    TransportRequestData data = Data(server.Url("/slow"));
    // One second in milliseconds, well inside the ten seconds that Wait allows.
    data.timeout = 1000;
    ASSERT_EQ(m_Transport.Send(data), 0);
    ASSERT_TRUE(m_Completion.Wait());
    EXPECT_EQ(m_Completion.Results(), std::vector<int64_t>({kWebErrorTimeout}));

    Completion aborted;
    TransportiPhone transport;
    TransportRequestData unlimited = Data(server.Url("/slow"));
    unlimited.request = &aborted;
    ASSERT_EQ(transport.Send(unlimited), 0);
    transport.Abort();
    // Read without a Wait, so this also requires that Abort has delivered the completion by the
    // time it returns.
    EXPECT_EQ(aborted.Results(), std::vector<int64_t>({kWebErrorAborted}));
    transport.ReleaseConnection();
}

TEST_F(WebRequestTransportTests, HttpsToTheLoopbackServerNeedsItsTestCATrustedByTheCertificateHandler)
{
    // The shell's own parsing: the TLS layer's certificate lists.
    Seam<ServerCertificateParsing>::ScopedOverride tls{GetShellServerCertificateParsing()};
    const TestAuthority authority;
    // The server gets a pointer to the identity, so the identity is declared first and destroyed
    // after it.
    const loopback::TestCertificate identity(authority.server, authority.serverKeyDer);
    LoopbackServer server([](const ReceivedRequest&) { return Answer("200 OK", "Content-Length: 2\r\n", "ok"); }, &identity);
    struct Case
    {
        const char* name;
        // Null stands for a request with no certificate handler at all.
        const tls_test::Bytes* trusted;
        int64_t result;
    };
    const Case cases[] = {
        {"the handler trusts the test CA", &authority.authority, 0},
        {"the handler trusts another CA", &authority.other, kWebErrorSSLCertificateError},
        {"no certificate handler: the system's roots refuse it", nullptr, kWebErrorSSLCertificateError},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        TrustedAuthorityHandler* certificates = test.trusted != nullptr ? TrustedAuthorityHandler::Create(*test.trusted) : nullptr;
        // A fresh handler for each case: with a shared one, the "ok" of the first case could hide
        // that a refused case received nothing.
        DownloadHandlerBuffer* body = DownloadHandlerBuffer::Create();
        Completion completion;
        TransportiPhone transport;
        TransportRequestData data = Data(server.Url("/secure"));
        data.certificateHandler = certificates;
        data.downloadHandler = body;
        data.request = &completion;
        ASSERT_EQ(transport.Send(data), 0);
        ASSERT_TRUE(completion.Wait());
        EXPECT_EQ(completion.Results(), std::vector<int64_t>({test.result}));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(body->GetData()), body->GetDataLength()), test.result == 0 ? "ok" : "");
        // The connection goes before the two handlers it was given.
        transport.ReleaseConnection();
        body->Release();
        if (certificates != nullptr)
            certificates->Release();
    }
}
} // namespace
