/*
 * Runs managed web requests against a small HTTP server on the loopback address, then checks
 * buffered streams and encoding names. A server is given a script of steps, sending bytes or
 * waiting for a gate, so a test decides when the body's later bytes arrive or that they stay away.
 * RequestFor builds the request, and the body is read through the response's stream, in pieces by
 * ReadAll or on a managed thread by BlockedReader. Failures are compared by class and message, or
 * by class alone where CatchManagedClass is used.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "Host/ManagedRuntime/ClassLibrary/BinaryStreams.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/ClassLibrary/Environment.h"
#include "Host/ManagedRuntime/ClassLibrary/Streams.h"
#include "Host/ManagedRuntime/ClassLibrary/Tests/LoopbackHttpServer.h"
#include "Host/ManagedRuntime/ClassLibrary/WebRequest.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"

namespace
{
using managed::Array;
using managed::New;
using managed::Object;
using managed::Ref;
using managed::Stream;
using managed::String;
using managed::Net::HttpWebRequest;
using managed::Net::WebRequest;
using managed::Net::WebResponse;
using managedtest::CatchManaged;
using managedtest::CatchManagedClass;

// The encodings' statics exist before the live-object count is taken.
class WebRequestTest : public managedtest::ManagedTest
{
protected:
    void SetUp() override
    {
        managed::InitializeRuntime();
        managed::Encoding::GetUTF8();
        ManagedTest::SetUp();
    }
};

// The time-out is in milliseconds and covers the wait for the response as well as later reads of
// the body; -1 sets no limit. A URL that Create refuses raises out of this function.
Ref<HttpWebRequest> RequestFor(const std::string& url, int32_t timeoutMs = 5000)
{
    Ref<WebRequest> request = WebRequest::Create(String::Create(url.c_str()).Get());
    request->SetTimeout(timeoutMs);
    return managed::Cast<HttpWebRequest>(request.Get());
}

std::string ReadAll(Stream* stream)
{
    std::string text;
    // Small and of odd size, so that longer bodies take several reads and the pieces do not line
    // up with what the server sent.
    uint8_t piece[7];
    // A read may give fewer bytes than asked for, so its count is what is appended; 0 marks the
    // end. A failing read raises out of the loop and the text gathered so far is lost.
    for (int32_t n; (n = stream->ReadNative(piece, sizeof(piece))) > 0;)
        text.append(reinterpret_cast<const char*>(piece), static_cast<size_t>(n));
    return text;
}

TEST_F(WebRequestTest, TheBodyIsReadAsItArrivesAndEndsWithTheConnection)
{
    loopbackhttp::Server server({loopbackhttp::Send(loopbackhttp::OkHead("text/plain") + "abc"), loopbackhttp::WaitForGate(),
                                 loopbackhttp::Send("defgh")});
    Ref<HttpWebRequest> request = RequestFor(server.Url());
    request->SetUserAgent(String::Create("KitAgent/1").Get());
    Ref<WebResponse> response = request->GetResponse();
    Ref<Stream> body = response->GetResponseStream();
    // The first bytes come while the server still holds the rest back.
    uint8_t first[3] = {};
    int32_t got = 0;
    // One read may bring less than three bytes, so it goes on where the last one stopped. Asking
    // for no more than 3 - got keeps it inside the array.
    while (got < 3)
        got += body->ReadNative(first + got, 3 - got);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first), 3), "abc");
    EXPECT_NE(server.LastRequest().find("User-Agent: KitAgent/1\r\n"), std::string::npos) << server.LastRequest();
    server.OpenGate();
    EXPECT_EQ(ReadAll(body.Get()), "defgh");
    // At the end of the body a single byte reads as -1; after Close the same call raises instead.
    EXPECT_EQ(body->ReadByte(), -1);
    response->Close();
    EXPECT_EQ(CatchManagedClass([&] { body->ReadByte(); }), "System.ObjectDisposedException");
}

TEST_F(WebRequestTest, FailuresRaiseWebExceptionsNamingTheReason)
{
    loopbackhttp::Server missing({loopbackhttp::Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")});
    // An error status raises from GetResponse itself, so the caller gets no response object to
    // read or close.
    EXPECT_EQ(CatchManaged([&] { RequestFor(missing.Url())->GetResponse(); }), "System.Net.WebException: The remote server returned an error: (404).");

    // Nothing listens on this port, so connecting fails. The prefix is compared and the reason
    // after it left open.
    const std::string refused = "http://127.0.0.1:" + std::to_string(loopbackhttp::Server::ClosedPort()) + "/";
    const std::string text = CatchManaged([&] { RequestFor(refused)->GetResponse(); });
    EXPECT_EQ(text.rfind("System.Net.WebException: Error getting response stream: ", 0), 0u) << text;

    // A stall of the body longer than the time-out.
    loopbackhttp::Server stalled({loopbackhttp::Send(loopbackhttp::OkHead()), loopbackhttp::WaitForGate()});
    // The head arrives at once, so GetResponse succeeds within the 200 ms. The body is then held
    // back, and it is the read that times out.
    Ref<WebResponse> response = RequestFor(stalled.Url(), 200)->GetResponse();
    EXPECT_EQ(CatchManaged([&] { response->GetResponseStream()->ReadByte(); }), "System.Net.WebException: The operation has timed out.");
    response->Close();
    // Lets the server's script run on to its end, now that the time-out has been seen.
    stalled.OpenGate();

    // A body cut off by the server is the end of the stream.
    loopbackhttp::Server cut({loopbackhttp::Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc")});
    Ref<WebResponse> cutResponse = RequestFor(cut.Url())->GetResponse();
    const std::string cutText = CatchManaged([&] { ReadAll(cutResponse->GetResponseStream().Get()); });
    EXPECT_EQ(cutText.rfind("System.IO.IOException: Unable to read data from the transport connection: ", 0), 0u) << cutText;
    cutResponse->Close();
}

TEST_F(WebRequestTest, OnlyHttpUrlsMakeRequests)
{
    EXPECT_EQ(CatchManaged([] { WebRequest::Create(String::Create("file:///etc/passwd").Get()); }),
              "System.NotSupportedException: The URI prefix is not recognized.");
    EXPECT_EQ(CatchManagedClass([] { WebRequest::Create(nullptr); }), "System.ArgumentNullException");
    // The scheme in capitals is accepted: were it refused, NotSupportedException would appear here
    // instead of the complaint about -2.
    EXPECT_EQ(CatchManagedClass([] { RequestFor("HTTP://127.0.0.1/")->SetTimeout(-2); }), "System.ArgumentOutOfRangeException");
}

// Reads a response body on a managed thread until the read fails.
class BlockedReader : public Object
{
    MANAGED_CLASS(BlockedReader, Object)

public:
    // Runs as a thread's start method, with the stream as its argument. The exception is caught
    // here and kept as text, so it does not leave the thread and can be read after Join.
    void Run(Object* argument)
    {
        Stream* body = managed::Cast<Stream>(argument).Get();
        m_Failure = String::Create(CatchManaged([&] { ReadAll(body); }).c_str());
    }
    // Takes an argument it does not use, to fit the same delegate type as Run. The sleep is
    // endless, so an interrupt is what can end it.
    void Sleep(Object*) { m_Failure = String::Create(CatchManaged([] { managed::Thread::Sleep(-1); }).c_str()); }

    Ref<String> m_Failure;
};

void BlockedReader::Describe(managed::ClassBuilder<BlockedReader>& d)
{
    d.Name("ManagedTests", "BlockedReader", managedtest::kTestAssembly);
    d.Field("m_Failure", &BlockedReader::m_Failure, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(BlockedReader)

TEST_F(WebRequestTest, AnInterruptEndsABlockedReadAndASleep)
{
    loopbackhttp::Server server({loopbackhttp::Send(loopbackhttp::OkHead() + "x"), loopbackhttp::WaitForGate()});
    // Without a time-out, so that the interrupt is the one thing that can end the read.
    Ref<WebResponse> response = RequestFor(server.Url(), -1)->GetResponse();
    Ref<BlockedReader> reader = New<BlockedReader>();
    Ref<managed::Thread> thread =
        New<managed::Thread>(managed::ParameterizedThreadStart::Create(reader.Get(), &BlockedReader::Run).Get());
    EXPECT_FALSE(thread->GetIsAlive());
    thread->Start(response->GetResponseStream().Get());
    EXPECT_TRUE(thread->GetIsAlive());
    // Gives the thread time to read the "x" and block on the rest. It is still alive afterwards,
    // which shows that it is waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(thread->GetIsAlive());
    thread->Interrupt();
    thread->Join();
    EXPECT_FALSE(thread->GetIsAlive());
    EXPECT_EQ(managedtest::Text(reader->m_Failure), "System.Threading.ThreadInterruptedException: Thread was interrupted from a waiting state.");
    response->Close();
    // Opened after the join, as more data or an end of the body would also have ended the read.
    server.OpenGate();

    Ref<managed::Thread> sleeper =
        New<managed::Thread>(managed::ParameterizedThreadStart::Create(reader.Get(), &BlockedReader::Sleep).Get());
    // Interrupted before it starts: the request is kept and takes effect at the thread's first
    // wait. Join could not return if it were dropped, because the sleep has no end.
    sleeper->Interrupt();
    sleeper->Start(nullptr);
    sleeper->Join();
    EXPECT_EQ(managedtest::Text(reader->m_Failure), "System.Threading.ThreadInterruptedException: Thread was interrupted from a waiting state.");
    // A thread runs once; starting it again after it has ended raises.
    EXPECT_EQ(CatchManagedClass([&] { sleeper->Start(); }), "System.InvalidOperationException");
}

TEST_F(WebRequestTest, ABufferedStreamReadsThroughOneBufferAndKeepsThePosition)
{
    Ref<Array<uint8_t>> bytes = Array<uint8_t>::Create(10);
    for (int32_t i = 0; i < 10; ++i)
        bytes->Data()[i] = static_cast<uint8_t>(i);
    Ref<managed::MemoryStream> inner = New<managed::MemoryStream>(bytes.Get());
    Ref<managed::BufferedStream> buffered = New<managed::BufferedStream>(inner.Get(), 4);
    EXPECT_EQ(buffered->ReadByte(), 0);
    // Asking for one byte made the buffer fetch its full size of 4 from the inner stream.
    EXPECT_EQ(inner->GetPosition(), 4);
    uint8_t piece[8] = {};
    // Gives the 3 bytes left in the buffer, 1 to 3, and does not go on to fill the request of 8.
    EXPECT_EQ(buffered->ReadNative(piece, 8), 3);
    // With the buffer empty, a request larger than it gets all 6 remaining bytes in one call, 4 to
    // 9, instead of 4 at a time.
    EXPECT_EQ(buffered->ReadNative(piece, 8), 6);
    EXPECT_EQ(piece[0], 4);
    EXPECT_EQ(piece[5], 9);
    EXPECT_EQ(buffered->ReadNative(piece, 8), 0);
    // The position counts the bytes handed to the caller: 1 + 3 + 6 = 10.
    EXPECT_EQ(buffered->GetPosition(), 10);
    buffered->SetPosition(2);
    EXPECT_EQ(buffered->ReadByte(), 2);
    // A seek gives the unread buffered bytes back.
    EXPECT_EQ(buffered->GetPosition(), 3);
    // A buffer of no bytes could not hold anything to read, so the size has to be at least 1.
    EXPECT_EQ(CatchManagedClass([&] { New<managed::BufferedStream>(inner.Get(), 0); }), "System.ArgumentOutOfRangeException");
    buffered->Close();
    EXPECT_EQ(CatchManagedClass([&] { buffered->ReadByte(); }), "System.ObjectDisposedException");

    EXPECT_EQ(managedtest::Text(managed::Encoding::GetASCII()->GetWebName()), "us-ascii");
    EXPECT_EQ(managedtest::Text(managed::Encoding::GetUTF8()->GetWebName()), "utf-8");
}
} // namespace
