/*
 * Exercises the live movie sources: the collector that cuts images out of a byte stream, the HTTP
 * reader that runs it on a thread of its own, and the webcam reader. HTTP tests talk to a loopback
 * server that plays a script, whose gate holds back bytes until the test has looked at the state
 * in between. Reader state changes on the receiving thread, so tests poll with Eventually and join
 * the thread before they check final values. The webcam tests swap the device services for a
 * double whose frames they control.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "App/Media/Movies/AviLayout.h"
#include "App/Media/Movies/LiveSources.h"
#include "App/Media/Movies/Tests/MovieKitTestSupport.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Host/ManagedRuntime/ClassLibrary/Tests/LoopbackHttpServer.h"
#include "ScriptingApi/Core/Geometry.h"

namespace
{
using namespace movietest;
using MovieKit::HttpMjpegReader;
using MovieKit::LiveSourceReader;
using MovieKit::MjpegCollector;
using MovieKit::WebcamReader;
using managedtest::CatchManaged;
using managedtest::CatchManagedClass;
using managedtest::Text;
namespace http = loopbackhttp;

using LiveSourceTest = MovieKitTest;

std::string AsText(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A JPEG-shaped run of bytes: FF D8, `size` - 4 payload bytes without FF, FF D9.
std::vector<uint8_t> FakeImage(size_t size, uint8_t fill)
{
    // Size 4 gives the two markers with no payload; anything smaller would overlap them or write
    // outside the vector.
    std::vector<uint8_t> image(size, fill);
    image[0] = 0xFF;
    image[1] = 0xD8;
    image[size - 2] = 0xFF;
    image[size - 1] = 0xD9;
    return image;
}

std::string Part(const std::vector<uint8_t>& image)
{
    // Neither the boundary nor the headers contain an FF byte, so the only markers in a part are
    // those of its image.
    return "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(image.size()) + "\r\n\r\n" + AsText(image) + "\r\n";
}

Ref<managed::String> Url(const std::string& text)
{
    return managed::String::Create(text.c_str());
}

// Waits (bounded) until the condition holds.
template <class F> bool Eventually(F condition, int milliseconds = 5000)
{
    // The condition is tested before the clock, so one that already holds returns true without a
    // sleep, and false comes only after a failed test past the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Entered after the condition has run and left before it runs again, because conditions
        // call into managed objects.
        managed::NativeCodeScope native;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Waits for the reader's thread to end (it holds objects until then).
void JoinThread(HttpMjpegReader* reader)
{
    // After a forced Shutdown the reader has no thread and this does nothing; a test that needs to
    // wait then must have kept its own reference.
    if (managed::Thread* thread = reader->GetThread())
        thread->Join();
}

TEST_F(LiveSourceTest, TheCollectorYieldsTheImagesOfAByteStream)
{
    using Images = std::vector<std::vector<uint8_t>>;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        Images images;
    };
    const std::vector<uint8_t> a = {0xFF, 0xD8, 1, 2, 0xFF, 0xD9};
    const std::vector<uint8_t> b = {0xFF, 0xD8, 3, 0xFF, 0xD9};
    std::vector<uint8_t> partsAB;
    for (const char c : std::string("--frame\r\nContent-Type: image/jpeg\r\n\r\n"))
        partsAB.push_back(static_cast<uint8_t>(c));
    partsAB.insert(partsAB.end(), a.begin(), a.end());
    partsAB.insert(partsAB.end(), {'\r', '\n', '-', '-', 'f', '\r', '\n'});
    partsAB.insert(partsAB.end(), b.begin(), b.end());
    // The second row shows that an FF following an FF is not taken as a new lead byte, so the D8
    // after it starts nothing. In the third row the restart throws away the bytes gathered so far,
    // leaving FF D8 2 FF D9.
    const Case cases[] = {
        {"part headers between images are skipped", partsAB, {a, b}},
        {"FF FF D8 starts nothing", {0xFF, 0xFF, 0xD8, 1, 0xFF, 0xD9}, {}},
        {"FF D8 inside an image starts it again", {0xFF, 0xD8, 1, 0xFF, 0xD8, 2, 0xFF, 0xD9}, {{0xFF, 0xD8, 2, 0xFF, 0xD9}}},
        {"an end marker before any start hands over nothing", {0xFF, 0xD9, 0xFF, 0xD8, 4, 0xFF, 0xD9}, {{0xFF, 0xD8, 4, 0xFF, 0xD9}}},
    };
    for (const Case& c : cases)
    {
        // A fresh collector for each case, since a half-gathered image stays in it between pushes.
        Ref<MjpegCollector> collector = New<MjpegCollector>();
        Images images;
        // Push answers null except at the byte that completes an image.
        for (const uint8_t byte : c.bytes)
            if (Ref<Array<uint8_t>> image = collector->Push(byte))
                images.push_back(ToVector(image.Get()));
        EXPECT_EQ(images, c.images) << c.name;
    }

    // An image past the cap is dropped until the next start marker.
    Ref<MjpegCollector> collector = New<MjpegCollector>();
    // The size counts both markers, so this image is two bytes over the cap and its end marker
    // arrives after the overflow.
    std::vector<uint8_t> big = FakeImage(MjpegCollector::kCap + 2, 0x11);
    int handed = 0;
    for (const uint8_t byte : big)
        handed += collector->Push(byte) ? 1 : 0;
    EXPECT_EQ(handed, 0);
    // Goes to the same collector on purpose: the dropped image must not keep the next one from
    // being gathered.
    std::vector<uint8_t> atCap = FakeImage(MjpegCollector::kCap, 0x22);
    Images images;
    for (const uint8_t byte : atCap)
        if (Ref<Array<uint8_t>> image = collector->Push(byte))
            images.push_back(ToVector(image.Get()));
    ASSERT_EQ(images.size(), 1u) << "an image of exactly the cap still arrives";
    EXPECT_EQ(images[0].size(), static_cast<size_t>(MjpegCollector::kCap));
}

TEST_F(LiveSourceTest, AMultipartStreamGivesItsImagesNewestFirstAndThenEnds)
{
    // The lengths 40, 50 and 60 differ, so the length read back already tells which image it was.
    const std::vector<uint8_t> images[] = {FakeImage(40, 1), FakeImage(50, 2), FakeImage(60, 3)};
    std::string body = Part(images[0]) + Part(images[1]) + Part(images[2]);
    // The head goes out alone and the gate holds the body, which gives the test time to look at a
    // reader that is connected but has no image.
    http::Server server({http::Send(http::OkHead()), http::WaitForGate(), http::Send(body)});
    Ref<MovieKit::MovieLoadOptions> options = MovieKit::MovieLoadOptions::CreateDefault();
    options->presetVideoTrack = New<MovieKit::VideoTrackInfo>();
    options->presetVideoTrack->width = 320;
    options->connectTimeout = 5.0f;
    Ref<HttpMjpegReader> reader = New<HttpMjpegReader>();
    reader->Connect(Url(server.Url()).Get(), options.Get());
    Ref<MovieKit::VideoTrackInfo> track = reader->GetVideoTrack();
    // The reader uses the preset object itself as its track: the codec becomes MJPG though the
    // test never set it, and the width of 320 stays.
    EXPECT_EQ(track.Get(), options->presetVideoTrack.Get());
    EXPECT_EQ(track->codec, MovieKit::kFourCC_MJPG);
    EXPECT_EQ(track->frameCount, 0);
    EXPECT_EQ(track->frameRate, 0.0f);
    EXPECT_EQ(track->width, 320);
    EXPECT_EQ(Text(reader->GetThread()->GetName()), "MovieKitHttpReader");

    // At the gate the server has sent the head, but the reader notices on its own thread, hence
    // the second wait.
    ASSERT_TRUE(server.WaitUntilAtGate());
    ASSERT_TRUE(Eventually([&] { return reader->IsConnected(); }));
    EXPECT_EQ(Text(reader->GetStatus()), "Connected");
    EXPECT_NE(server.LastRequest().find("User-Agent: VeltoMovieKit/1.0\r\n"), std::string::npos);
    Ref<Array<uint8_t>> frame;
    EXPECT_EQ(reader->ReadVideoFrame(frame), 0);
    EXPECT_FALSE(frame);
    EXPECT_EQ(reader->GetVideoPosition(), 0);

    server.OpenGate();
    // Nothing has been read successfully yet the position reaches 3: it counts images that
    // arrived, not images handed out.
    ASSERT_TRUE(Eventually([&] { return !reader->IsConnected() && reader->GetVideoPosition() == 3; }));
    JoinThread(reader.Get());
    // Only the newest image is kept for reading, so the ones of 40 and 50 bytes are never handed
    // out here.
    EXPECT_EQ(reader->ReadVideoFrame(frame), 60);
    EXPECT_EQ(ToVector(frame.Get()), images[2]);
    EXPECT_EQ(reader->ReadVideoFrame(frame), 60) << "the newest image again";
    // Counts the bytes of the body, boundaries and part headers included, but not the HTTP head.
    EXPECT_EQ(reader->GetBytesReceived(), static_cast<int64_t>(body.size()));
    // The end of the body ends the thread with its error as the status.
    EXPECT_EQ(Text(reader->GetStatus()).rfind("System.IO.EndOfStreamException", 0), 0u) << Text(reader->GetStatus());
    EXPECT_EQ(CatchManaged([&] { reader->SetVideoPosition(0); }), "System.NotSupportedException: A live source cannot seek: its frames arrive as they are made.");
    EXPECT_EQ(CatchManaged([&] { reader->ReadAudioSamples(frame, 1); }), "System.NotSupportedException: A live source has no audio track.");
    EXPECT_EQ(CatchManaged([&] { reader->Init(StreamOf({1, 2, 3}).Get(), nullptr); }),
              "MovieKit.MovieFormatError: A live source is opened by URL (Connect), not from a stream.");
}

TEST_F(LiveSourceTest, AnImagePastTheCapIsDroppedAndTheNextArrives)
{
    const std::vector<uint8_t> small = FakeImage(30, 7);
    http::Server server({http::Send(http::OkHead() + Part(FakeImage(MjpegCollector::kCap + 100, 0x33)) + Part(small))});
    Ref<HttpMjpegReader> reader = New<HttpMjpegReader>();
    reader->Connect(Url(server.Url()).Get(), nullptr);
    // Waits longer than usual because more than kCap bytes go through the collector one at a time.
    // The script has no gate, so the body ends and the thread with it.
    ASSERT_TRUE(Eventually([&] { return reader->GetThread() && !reader->GetThread()->GetIsAlive(); }, 30000));
    JoinThread(reader.Get());
    // The dropped image does not count towards the position.
    EXPECT_EQ(reader->GetVideoPosition(), 1);
    Ref<Array<uint8_t>> frame;
    EXPECT_EQ(reader->ReadVideoFrame(frame), 30);
    EXPECT_EQ(ToVector(frame.Get()), small);
}

TEST_F(LiveSourceTest, FailuresEndTheThreadWithTheErrorAsTheStatus)
{
    struct Case
    {
        const char* name;
        std::string url;
        const char* statusPrefix;
    };
    // Ten of the twenty image bytes are sent, so the stream closes after a start marker and before
    // the end marker.
    http::Server cut({http::Send(http::OkHead() + "--frame\r\n\r\n" + AsText(FakeImage(20, 5)).substr(0, 10))});
    const Case cases[] = {
        {"unreachable port", "http://127.0.0.1:" + std::to_string(http::Server::ClosedPort()) + "/", "System.Net.WebException: Error getting response stream: "},
        {"closed mid-image", cut.Url(), "System.IO.EndOfStreamException"},
        {"not a web address", "httpx:nothing", "System.NotSupportedException: The URI prefix is not recognized."},
    };
    for (const Case& c : cases)
    {
        Ref<HttpMjpegReader> reader = New<HttpMjpegReader>();
        // Connect throws nothing even for an address that cannot work; the error arises on the
        // receiving thread and is found in the status.
        EXPECT_EQ(CatchManaged([&] { reader->Connect(Url(c.url).Get(), nullptr); }), "") << c.name;
        ASSERT_TRUE(Eventually([&] { return !reader->GetThread()->GetIsAlive(); })) << c.name;
        JoinThread(reader.Get());
        EXPECT_FALSE(reader->IsConnected()) << c.name;
        // rfind with position 0 looks only at the start, so a result of 0 means that the status
        // begins with the prefix.
        EXPECT_EQ(Text(reader->GetStatus()).rfind(c.statusPrefix, 0), 0u) << c.name << ": " << Text(reader->GetStatus());
        EXPECT_EQ(reader->GetVideoPosition(), 0) << c.name;
    }
}

TEST_F(LiveSourceTest, AStopIsSeenAtTheNextByteAndAForcedStopAtOnce)
{
    // One byte arrives, then the gate leaves the reader blocked in its read with the connection
    // open.
    http::Server server({http::Send(http::OkHead() + "x"), http::WaitForGate(), http::Send("yz")}, 2);
    Ref<HttpMjpegReader> reader = New<HttpMjpegReader>();
    reader->Connect(Url(server.Url()).Get(), nullptr);
    ASSERT_TRUE(Eventually([&] { return reader->GetBytesReceived() == 1; }));
    reader->Shutdown(false);
    {
        // Gives a thread that could notice the stop without a new byte the time to end, so the
        // check that it is still alive means something.
        managed::NativeCodeScope native;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(reader->GetThread()->GetIsAlive()) << "blocked in the read";
    EXPECT_TRUE(reader->IsConnected());
    server.OpenGate();
    ASSERT_TRUE(Eventually([&] { return !reader->GetThread()->GetIsAlive(); }));
    JoinThread(reader.Get());
    EXPECT_EQ(Text(reader->GetStatus()), "Stopped");
    // The reader takes the y, sees the stop and ends without counting the z: 1 + 1 = 2.
    EXPECT_EQ(reader->GetBytesReceived(), 2) << "the byte that arrived after the stop";
    EXPECT_FALSE(reader->IsConnected());

    http::Server held({http::Send(http::OkHead() + "x"), http::WaitForGate()});
    Ref<HttpMjpegReader> forced = New<HttpMjpegReader>();
    forced->Connect(Url(held.Url()).Get(), nullptr);
    ASSERT_TRUE(Eventually([&] { return forced->GetBytesReceived() == 1; }));
    // Kept here because the forced Shutdown clears the reader's own reference, and the test still
    // has to wait for the thread.
    Ref<managed::Thread> thread = forced->GetThread();
    forced->Shutdown(true);
    EXPECT_EQ(forced->GetThread(), nullptr) << "forgotten";
    EXPECT_FALSE(forced->IsConnected());
    ASSERT_TRUE(Eventually([&] { return !thread->GetIsAlive(); }, 2000)) << "ends without another byte";
    thread->Join();
    // The forced stop interrupts the blocked read, and the interruption ends up as the status,
    // where a plain stop leaves "Stopped".
    EXPECT_EQ(Text(forced->GetStatus()).rfind("System.Threading.ThreadInterruptedException", 0), 0u) << Text(forced->GetStatus());
    // The server's script is still waiting at the gate; this lets it finish.
    held.OpenGate();
}

// A webcam double: a camera object per Create, images made from a counter.
class TestWebcams final : public MovieKit::WebcamDevices
{
public:
    Ref<managed::Object> Create(managed::String* deviceName, int32_t width, int32_t height, int32_t fps) override
    {
        // Records the request as name, size and rate, such as "Front Camera 0x0@0", for the tests
        // to compare.
        created = Text(Ref<managed::String>(deviceName)) + " " + std::to_string(width) + "x" + std::to_string(height) + "@" + std::to_string(fps);
        camera = New<managed::Object>();
        return camera;
    }
    void Play(managed::Object*) override { playing = true; }
    void Stop(managed::Object*) override { playing = false; }
    // Only the camera from the latest Create counts as alive.
    bool IsAlive(managed::Object* c) override { return c == camera.Get(); }
    bool IsPlaying(managed::Object*) override { return playing; }
    bool DidUpdateThisFrame(managed::Object*) override { return updated; }
    int32_t Width(managed::Object*) override { return 2; }
    int32_t Height(managed::Object*) override { return 2; }
    float RequestedFps(managed::Object*) override { return 24.0f; }
    void GetPixels32(managed::Object*, Array<VeltoEngine::Color32>* pixels) override
    {
        // Pixel i has red 10 * image + i, green 100 + i and blue 200 + i, so the image number
        // shows in red alone: image 1 gives reds 10 to 13.
        for (int32_t i = 0; i < pixels->GetLength(); ++i)
            pixels->Data()[i] = VeltoEngine::Color32(static_cast<uint8_t>(10 * image + i), static_cast<uint8_t>(100 + i), static_cast<uint8_t>(200 + i), 255);
    }

    Ref<managed::Object> camera;
    std::string created;
    bool playing = false;
    // Set by the test alone, as is image below: the double never moves on to a new frame by
    // itself.
    bool updated = false;
    int image = 0;
};

TEST_F(LiveSourceTest, TheWebcamGivesBgrFramesAndCountsTheUpdatesItSees)
{
    TestWebcams webcams;
    // The double is declared before the override, so it outlives the time in which it is
    // installed.
    Seam<MovieKit::WebcamDevices>::ScopedOverride installed(&webcams);
    Ref<LiveSourceReader> live = LiveSourceReader::ForUrl(Url("webcam://Front Camera").Get());
    ASSERT_TRUE(managed::As<WebcamReader>(live.Get()));
    live->Connect(Url("webcam://Front Camera").Get(), nullptr);
    // Without options the request carries zeros, and the track then takes its size and rate from
    // the camera.
    EXPECT_EQ(webcams.created, "Front Camera 0x0@0");
    EXPECT_TRUE(live->IsConnected());
    Ref<MovieKit::VideoTrackInfo> track = live->GetVideoTrack();
    EXPECT_EQ(track->codec, 0u);
    EXPECT_EQ(track->bitsPerPixel, 24);
    EXPECT_EQ(track->width, 2);
    EXPECT_EQ(track->frameRate, 24.0f);
    EXPECT_EQ(track->frameCount, 1);

    Ref<Array<uint8_t>> frame;
    // 2 by 2 pixels at 3 bytes each make 12.
    EXPECT_EQ(live->ReadVideoFrame(frame), 12);
    EXPECT_EQ(live->GetVideoPosition(), 0) << "no update yet";
    webcams.updated = true;
    webcams.image = 1;
    EXPECT_EQ(live->ReadVideoFrame(frame), 12);
    EXPECT_EQ(ToVector(frame.Get()), (std::vector<uint8_t>{200, 100, 10, 201, 101, 11, 202, 102, 12, 203, 103, 13})) << "B, G, R in stored order";
    webcams.updated = false;
    webcams.image = 2;
    EXPECT_EQ(live->ReadVideoFrame(frame), 12);
    // Byte 2 is the red of the first pixel. Image 2 would give 20, so 10 shows that the pixels
    // were not fetched again.
    EXPECT_EQ(frame->Data()[2], 10) << "between updates the previous frame again";
    webcams.updated = true;
    webcams.image = 3;
    live->ReadVideoFrame(frame);
    EXPECT_EQ(live->GetVideoPosition(), 2) << "the camera made 3 images; reads saw 2 updates";
    EXPECT_EQ(CatchManagedClass([&] { live->SetVideoPosition(0); }), "System.NotSupportedException");
    live->Shutdown(false);
    EXPECT_FALSE(webcams.playing);
    EXPECT_FALSE(live->IsConnected());
    EXPECT_EQ(live->ReadVideoFrame(frame), 0);

    // A preset track is the request.
    Ref<MovieKit::MovieLoadOptions> options = MovieKit::MovieLoadOptions::CreateDefault();
    // The rate 29.97 is cut to 29 on its way to the camera, and the URL names no device, which
    // leaves the expected text starting with a space.
    options->presetVideoTrack = New<MovieKit::VideoTrackInfo>();
    options->presetVideoTrack->width = 640;
    options->presetVideoTrack->height = 480;
    options->presetVideoTrack->frameRate = 29.97f;
    New<WebcamReader>()->Connect(Url("webcam://").Get(), options.Get());
    EXPECT_EQ(webcams.created, " 640x480@29");

    SetCameraAuthorized(false);
    const std::string refused = CatchManaged([&] { New<WebcamReader>()->Connect(Url("webcam://Front Camera").Get(), nullptr); });
    // CatchManaged turns the exception into text, so this line is reached and the authorisation is
    // back before the result is compared.
    SetCameraAuthorized(true);
    EXPECT_EQ(refused, "MovieKit.MovieFormatError: The user has not authorised the camera.");
    webcams.camera = nullptr;
}

TEST_F(LiveSourceTest, WithoutACameraConnectNamesTheDeviceAndUrlsPickTheirReader)
{
    // No double is installed here, so the default webcam services answer, and the message carries
    // the device name from the URL.
    EXPECT_EQ(CatchManaged([] { New<WebcamReader>()->Connect(Url("webcam://Back").Get(), nullptr); }),
              "MovieKit.MovieFormatError: No camera \"Back\": this system has no webcam.");
    EXPECT_TRUE(managed::As<HttpMjpegReader>(LiveSourceReader::ForUrl(Url("http://127.0.0.1/x").Get()).Get()));
    EXPECT_TRUE(managed::As<HttpMjpegReader>(LiveSourceReader::ForUrl(Url("https://127.0.0.1/x").Get()).Get()));
    EXPECT_EQ(CatchManaged([] { LiveSourceReader::ForUrl(Url("rtsp://camera/1").Get()); }), "MovieKit.MovieFormatError: Unsupported movie URL: rtsp://camera/1");
    // Schemes are matched by case: the upper-case form of a supported one is refused.
    EXPECT_EQ(CatchManaged([] { LiveSourceReader::ForUrl(Url("WEBCAM://x").Get()); }), "MovieKit.MovieFormatError: Unsupported movie URL: WEBCAM://x");
}
} // namespace
