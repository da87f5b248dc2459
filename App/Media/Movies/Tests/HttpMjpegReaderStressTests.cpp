/*
 * Opens fifty HTTP readers in turn against one loopback server and polls each from the main thread
 * while its own thread receives. Shutdowns alternate between forced and plain, and the receiving
 * threads are gathered in a list and joined only at the end, after the server's gate is open.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "App/Media/Movies/LiveSources.h"
#include "App/Media/Movies/Tests/MovieKitTestSupport.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Host/ManagedRuntime/ClassLibrary/Tests/LoopbackHttpServer.h"

namespace
{
using namespace movietest;
using MovieKit::HttpMjpegReader;
namespace http = loopbackhttp;

using HttpMjpegReaderStressTest = MovieKitTest;

// Readers connect and disconnect over and over (stopped, or forced) while
// the main thread reads their frames; every receiving thread ends by itself.
TEST_F(HttpMjpegReaderStressTest, ConnectAndDisconnectFiftyTimesWhileFramesAreRead)
{
    constexpr int kRounds = 50;
    // The image is 2 + 200 + 2 = 204 bytes, and its payload has no FF that could form a marker.
    std::string image = "\xFF\xD8";
    image += std::string(200, 'j');
    image += "\xFF\xD9";
    std::string body;
    for (int i = 0; i < 20; ++i)
        body += "--frame\r\n\r\n" + image + "\r\n";
    http::Server server({http::Send(http::OkHead() + body), http::Pause(5), http::Send(body), http::WaitForGate()}, kRounds);
    const std::string url = server.Url();
    std::vector<Ref<managed::Thread>> threads;
    int framesSeen = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        Ref<HttpMjpegReader> reader = New<HttpMjpegReader>();
        reader->Connect(managed::String::Create(url.c_str()).Get(), nullptr);
        // Taken before Shutdown, because a forced one makes the reader forget its thread.
        threads.push_back(reader->GetThread());
        for (int read = 0; read < 20; ++read)
        {
            Ref<Array<uint8_t>> frame;
            const int32_t length = reader->ReadVideoFrame(frame);
            if (length > 0)
            {
                ++framesSeen;
                EXPECT_EQ(length, 204);
                EXPECT_EQ(frame->Data()[0], 0xFF);
                EXPECT_EQ(frame->Data()[203], 0xD9);
            }
            reader->GetStatus();
            reader->GetBytesReceived();
            reader->IsConnected();
            // The scope closes with each turn of the loop, so the reader calls above run outside
            // it.
            managed::NativeCodeScope native;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        reader->Shutdown(round % 2 == 0);
    }
    // A plainly stopped reader may still be blocked in a read; opening the gate first lets the
    // server finish, so the joins can return.
    server.OpenGate();
    for (const Ref<managed::Thread>& thread : threads)
        thread->Join();
    EXPECT_GT(framesSeen, 0);
}
} // namespace
