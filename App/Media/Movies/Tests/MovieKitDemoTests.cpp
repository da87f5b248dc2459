/*
 * Runs the movie demo component against real files and checks what lands on disk and in the log.
 * Each test gets its own temporary folder; most write a small in.avi there, call one command of
 * the demo and read the output back as a movie, a PNG or plain bytes. The fixture owns the scene
 * objects and tears them down in a fixed order after the test. The camera and the GUI are replaced
 * by doubles for the length of one test, so capture timing and button presses follow the test and
 * not the machine.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "App/Media/Movies/AviContainerWriter.h"
#include "App/Media/Movies/MovieDemoTexts.h"
#include "App/Media/Movies/MovieKitDemo.h"
#include "App/Media/Movies/Tests/MovieKitTestSupport.h"
#include "App/Shared/Tests/SceneObjectTestSupport.h"
#include "Host/ManagedRuntime/Collector.h"
#include "App/Media/Movies/LiveSources.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentMakeTestSupport.h"
#include "ScriptingApi/Core/ImageConversion.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/Core/VeltoSynchronizationContext.h"

namespace
{
using namespace movietest;
using MovieKit::AudioTrackInfo;
using MovieKit::ContainerReader;
using MovieKit::MovieKitDemo;
using MovieKit::VideoTrackInfo;

// One video frame's share of the audio: 44,100 sample frames a second / 30 video frames a second =
// 1,470.
constexpr int32_t kSampleFramesPerVideoFrame = 1470;

// A path that cannot be opened gives an empty vector and no error. The panel test relies on this
// to show that no output was written.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // text is on disk when the function returns. An existing file is truncated first.
    std::ofstream(path, std::ios::binary) << text;
}

// Frame i of the source movies: 2 x 2 pixels of one colour, stored BGR.
std::vector<uint8_t> FramePixels(int32_t i)
{
    // Frame 1 is the bytes 10, 21, 199 four times over, 12 bytes in all. Each frame number the
    // tests use gives a different colour, so a dropped or swapped frame shows up in a comparison.
    std::vector<uint8_t> frame;
    for (int32_t p = 0; p < 4; ++p)
        for (uint8_t value : {uint8_t(10 * i), uint8_t(20 + i), uint8_t(200 - i)})
            frame.push_back(value);
    return frame;
}

// Gives every test an empty folder and a clean scene, plus helpers that write the source movie,
// make the demo and reopen its output.
class MovieKitDemoTest : public MovieKitTest
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/velto-demo-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        // What the first views and their lookups make once for the program.
        static const bool warm = [this]
        {
            // The warm-up runs once per process, inside the first test's SetUp and ahead of the
            // base SetUp, so objects made on first use exist before the base class starts its
            // part. PlayAndStop opens in.avi, hence the source is written first.
            WriteSource(2, false);
            PlayAndStop();
            // The main thread's context and a first worker thread.
            VeltoEngine::VeltoSynchronizationContext::InitializeSynchronizationContext();
            {
                LogCapture quiet;
                Ref<MovieKitDemo> demo = MakeDemo();
                // A background job brings up the worker thread, and the pass over the pending
                // tasks below runs its completion here, so no job is left over when the first test
                // begins.
                demo->runInBackground = true;
                demo->ExtractRawVideo();
                VeltoEngine::VeltoSynchronizationContext::ExecutePendingTasks(10000);
            }
            // Takes the context off this thread again, so tests run without one unless they
            // install it themselves.
            managed::SynchronizationContext::SetSynchronizationContext(nullptr);
            EndScene();
            // Empties the folder but keeps it, because the first test goes on to use the same one.
            // TearDown removes the folder itself.
            std::system(("rm -f " + m_Folder + "/*").c_str());
            return true;
        }();
        (void)warm;
        MovieKitTest::SetUp();
    }

    void TearDown() override
    {
        EndScene();
        std::system(("rm -rf " + m_Folder).c_str());
        MovieKitTest::TearDown();
    }

    // Destroys what the test made, from the outside in. The fixture's own reference goes first so
    // that it does not keep the demo reachable, then the scene objects, then the destructions that
    // were put off, and the collector comes last, when nothing here holds the managed side any
    // more.
    void EndScene()
    {
        m_Demo = nullptr;
        apptest::DestroySceneObjects(m_Made);
        RunDelayedDestroys();
        managed::CollectGarbage();
    }

    // The file played on the object's view, then stopped; whether every step did its part.
    bool PlayAndStop()
    {
        // Needs in.avi in the folder already. The file view is added by hand before the command
        // runs, so the test can look it up on the demo's own object afterwards.
        Ref<MovieKitDemo> demo = MakeDemo();
        AddScriptComponentForTests(*static_cast<GameObject*>(demo->get_gameObject()->GetCachedPtr()),
                                   managed::ClassOf<MovieKit::MovieFileView>::Get());
        demo->PlayFileForever();
        Ref<MovieKit::MovieFileView> view = demo->GetComponent<MovieKit::MovieFileView>();
        const bool playing = view->play && view->loop && view->drawToScreen && view->movie;
        // The texture is held across the stop because the test destroys it itself. The view's
        // field is cleared afterwards so that it does not go on pointing at a destroyed texture.
        Ref<VeltoEngine::Texture2D> frameTexture = view->framebuffer;
        demo->StopAndUnload();
        const bool stopped = !view->play && !view->movie;
        if (frameTexture)
            VeltoEngine::Object::DestroyImmediateNoAssets(frameTexture.Get());
        view->framebuffer = nullptr;
        return playing && stopped;
    }

    std::string PathOf(const char* name) const { return m_Folder + "/" + name; }

    // Makes a new scene object with a demo on it and points its three paths into the test's
    // folder. Calling it again adds another object: m_Demo then refers to the newest one, while
    // m_Made keeps the ids of them all for EndScene.
    Ref<MovieKitDemo> MakeDemo()
    {
        GameObject& object = apptest::MakeSceneObject(m_Made, "Demo", nullptr, Vector3f::zero);
        MonoBehaviour& behaviour = AddScriptComponentForTests(object, managed::ClassOf<MovieKitDemo>::Get());
        m_Demo = managed::Cast<MovieKitDemo>(behaviour.GetInstance().Get());
        m_Demo->inputPath = managed::String::Create(PathOf("in.avi").c_str());
        m_Demo->outputPath = managed::String::Create(PathOf("out.avi").c_str());
        m_Demo->framePngPath = managed::String::Create(PathOf("frame.png").c_str());
        return m_Demo;
    }

    // A 30 frames-per-second movie of uncompressed frames with, unless
    // `withAudio` is false, 44,100 Hz 16-bit stereo audio: 1,470 sample
    // frames of the frame's number per video frame.
    void WriteSource(int32_t frames, bool withAudio = true)
    {
        Ref<VideoTrackInfo> video = New<VideoTrackInfo>();
        video->width = 2;
        video->height = 2;
        video->bitsPerPixel = 24;
        video->frameRate = 30;
        // Stays null without audio, and the writer's Init takes that null as a movie with no audio
        // track.
        Ref<AudioTrackInfo> audio;
        if (withAudio)
        {
            audio = New<AudioTrackInfo>();
            audio->codec = 1;
            audio->formatTag = 1;
            audio->channels = 2;
            // Two channels of 16 bits: 2 * 2 = 4 bytes for each sample frame.
            audio->bytesPerSampleFrame = 4;
            audio->sampleRate = 44100;
        }
        Ref<managed::FileStream> file = New<managed::FileStream>(managed::String::Create(PathOf("in.avi").c_str()).Get(), managed::FileMode::Create);
        Ref<MovieKit::AviContainerWriter> writer = New<MovieKit::AviContainerWriter>(32, 2000000000);
        writer->Init(file.Get(), video.Get(), audio.Get());
        // Each video frame is followed by its own audio, 1,470 * 4 = 5,880 bytes that all hold the
        // frame number. A test can therefore tell from a single byte which source frame a stretch
        // of sound belongs to.
        for (int32_t i = 0; i < frames; ++i)
        {
            writer->WriteVideoFrame(ToArray(FramePixels(i)).Get(), -1);
            if (withAudio)
                writer->WriteAudioSamples(ToArray(std::vector<uint8_t>(kSampleFramesPerVideoFrame * 4, uint8_t(i))).Get(), -1);
        }
        // The writer finishes while the stream is still open, and only then is the file closed.
        // Swapping the two would leave the writer with a closed stream.
        writer->Finish();
        file->Close();
    }

    // The movie's reader, initialised; the caller shuts it down.
    static Ref<ContainerReader> Open(const std::string& path, Ref<managed::FileStream>& file)
    {
        // The stream is handed back through `file` because the tests close it themselves, after
        // the reader's Shutdown(false).
        file = New<managed::FileStream>(managed::String::Create(path.c_str()).Get(), managed::FileMode::Open);
        Ref<ContainerReader> reader = ContainerReader::ForStream(file.Get());
        reader->Init(file.Get(), nullptr);
        return reader;
    }

    // Counts exact matches only. A message that carries extra text after a known beginning has to
    // be counted by its prefix, as the webcam test does.
    static int CountOf(const LogCapture& log, const char* message)
    {
        int count = 0;
        for (const std::string& logged : log.Messages())
            count += logged == message ? 1 : 0;
        return count;
    }

    // Path of the test's folder, without a trailing slash; PathOf adds the separator.
    std::string m_Folder;
    // Ids of the scene objects made so far, which EndScene destroys.
    std::vector<InstanceID> m_Made;
    Ref<MovieKitDemo> m_Demo;
};

// Ten frames at 30 a second last a third of a second, and so do five frames at 15. The audio is
// kept whole, 14,700 sample frames at 44,100 Hz, so picture and sound still end together.
TEST_F(MovieKitDemoTest, TheRemuxKeepsEverySecondFrameAtHalfTheRateWithAllTheAudio)
{
    WriteSource(10);
    Ref<MovieKitDemo> demo = MakeDemo();
    LogCapture log;
    demo->RemuxHalfFrames();
    EXPECT_EQ(CountOf(log, MovieKit::DemoTexts::kWorkDone), 1);

    Ref<managed::FileStream> file;
    Ref<ContainerReader> reader = Open(PathOf("out.avi"), file);
    EXPECT_EQ(reader->GetVideoTrack()->frameRate, 15.0f);
    EXPECT_EQ(reader->GetVideoTrack()->frameCount, 5);
    Ref<Array<uint8_t>> frame;
    for (int32_t kept = 0; kept < 5; ++kept)
    {
        SCOPED_TRACE(kept);
        // The return value is the frame's size in bytes, and only that many bytes of the array are
        // compared. Kept frame 3, for example, must equal source frame 6.
        const int32_t count = reader->ReadVideoFrame(frame);
        EXPECT_EQ(ToVector(frame.Get(), count), FramePixels(2 * kept));
    }
    // Reading past the last frame gives 0 bytes and does not raise.
    EXPECT_EQ(reader->ReadVideoFrame(frame), 0);
    // 1,470 sample frames of 4 bytes (5,880 bytes) for each of the ten source frames.
    ASSERT_TRUE(reader->HasAudio());
    EXPECT_EQ(reader->GetAudioTrack()->sampleFrameCount, 10 * kSampleFramesPerVideoFrame);
    EXPECT_EQ(reader->GetAudioTrack()->totalBytes, 10 * 5880);
    Ref<Array<uint8_t>> samples;
    const int32_t read = reader->ReadAudioSamples(samples, 10 * kSampleFramesPerVideoFrame);
    ASSERT_EQ(read, 10 * kSampleFramesPerVideoFrame);
    // Byte 9 * 5,880 = 52,920 is the first one of the tenth block, which is filled with 9. Frame 9
    // itself is dropped from the video, so this shows that a dropped frame's sound survives.
    EXPECT_EQ((*samples)[9 * 5880], 9) << "the last source frame's audio is there";
    reader->Shutdown(false);
    file->Close();

    // The outside check runs only where the tool is installed. The skip comes after the other
    // checks, so a failure recorded above still fails the test.
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffprobe not found";
    EXPECT_EQ(std::system(("ffprobe -v error " + PathOf("out.avi") + " >/dev/null 2>&1").c_str()), 0);
}

TEST_F(MovieKitDemoTest, DirectWorkLogsItsCompletionOnlyAfterASuccess)
{
    // No source is written here, so in.avi does not exist and the remux raises in the caller. The
    // log must then hold no completion message.
    Ref<MovieKitDemo> demo = MakeDemo();
    LogCapture log;
    EXPECT_NE(managedtest::CatchManagedClass([&] { demo->RemuxHalfFrames(); }), "") << "no input file";
    EXPECT_EQ(CountOf(log, MovieKit::DemoTexts::kWorkDone), 0);
    EXPECT_EQ(managedtest::CatchManagedClass([&] { demo->RunWork(nullptr); }), "System.ArgumentNullException");
}

TEST_F(MovieKitDemoTest, BackgroundWorkRunsOnTheWorkersThreadAndCompletesOnTheMainThreadsNextPass)
{
    WriteSource(4);
    // Background work needs this context to bring its completion back to the main thread.
    VeltoEngine::VeltoSynchronizationContext::InitializeSynchronizationContext();
    Ref<MovieKitDemo> demo = MakeDemo();
    demo->runInBackground = true;
    LogCapture log;
    demo->RemuxHalfFrames();
    // This holds however fast the worker is, because the completion runs only when this thread
    // executes its pending tasks.
    EXPECT_EQ(CountOf(log, MovieKit::DemoTexts::kWorkDone), 0) << "the completion waits for the main thread";
    EXPECT_TRUE(VeltoEngine::VeltoSynchronizationContext::ExecutePendingTasks(10000));
    EXPECT_EQ(CountOf(log, MovieKit::DemoTexts::kWorkDone), 1);
    // The missing input fails on the worker: only the completion says so.
    demo->inputPath = managed::String::Create(PathOf("missing.avi").c_str());
    demo->ExtractRawVideo();
    // In the background a failed job completes like a successful one, so the count rises to 2.
    // Direct work differs: it raises and logs no completion.
    EXPECT_TRUE(VeltoEngine::VeltoSynchronizationContext::ExecutePendingTasks(10000));
    EXPECT_EQ(CountOf(log, MovieKit::DemoTexts::kWorkDone), 2);
    managed::SynchronizationContext::SetSynchronizationContext(nullptr);

    Ref<managed::FileStream> file;
    Ref<ContainerReader> reader = Open(PathOf("out.avi"), file);
    // Source frames 0 and 2 of the four. The failed extraction had the same output path, so this
    // also shows that it left the remuxed movie in place.
    EXPECT_EQ(reader->GetVideoTrack()->frameCount, 2);
    reader->Shutdown(false);
    file->Close();
}

// A camera of 2 x 2 pixels that has a new image on every frame.
class GeneratedWebcams final : public MovieKit::WebcamDevices
{
public:
    // Keeps the object it hands out, so that IsAlive can recognise it by identity.
    Ref<managed::Object> Create(managed::String*, int32_t, int32_t, int32_t) override { return camera = New<managed::Object>(); }
    void Play(managed::Object*) override { playing = true; }
    void Stop(managed::Object*) override { playing = false; }
    bool IsAlive(managed::Object* c) override { return c == camera.Get(); }
    bool IsPlaying(managed::Object*) override { return playing; }
    bool DidUpdateThisFrame(managed::Object*) override { return true; }
    int32_t Width(managed::Object*) override { return 2; }
    int32_t Height(managed::Object*) override { return 2; }
    float RequestedFps(managed::Object*) override { return 30.0f; }
    void GetPixels32(managed::Object*, Array<VeltoEngine::Color32>* pixels) override
    {
        // Fills the whole array with one colour whose red is the image number, cut to 8 bits. The
        // count goes up after the fill, so the first image has red 0.
        for (int32_t i = 0; i < pixels->GetLength(); ++i)
            pixels->Data()[i] = VeltoEngine::Color32(uint8_t(images), 0, 0, 255);
        ++images;
    }

    Ref<managed::Object> camera;
    bool playing = false;
    int images = 0;
};

// The time read by the clock that the webcam test installs. It moves only when the test assigns
// it.
double s_RealTime = 0.0;

TEST_F(MovieKitDemoTest, TheWebcamCaptureWritesDuePlusOneFramesAndStopsOnceDueReaches150)
{
    GeneratedWebcams webcams;
    // Declared after `webcams`, so it is destroyed first and the seam never points at a dead
    // double.
    Seam<MovieKit::WebcamDevices>::ScopedOverride installed(&webcams);
    TimeManager* time = CreateObjectFromCode<TimeManager>();
    time->SetRealtimeClock([] { return s_RealTime; });
    // Starts at 1 and not 0 to show that due frames count from the start of the capture. At 11.0
    // the capture has run for 10 s, and 10 * 15 = 150 frames are due.
    s_RealTime = 1.0;
    Ref<MovieKitDemo> demo = MakeDemo();
    LogCapture log;
    Ref<managed::IEnumerator> capture = demo->CaptureWebcam();
    // Steps of 1/10 s: due 0, 2, 3, 5, ... (each step 1.5 frames on); 150 after 100 steps.
    int steps = 0;
    while (capture->MoveNext())
    {
        ++steps;
        // Time moves only between steps, so the first step runs at elapsed 0 and the 101st at 10
        // s.
        s_RealTime = 1.0 + steps * 0.1;
    }
    EXPECT_EQ(steps, 101) << "the last step's due is 150";
    int behind = 0;
    // These messages go on after the fixed beginning, so they are matched with rfind at position
    // 0, which is a test for a prefix.
    for (const std::string& message : log.Messages())
        behind += message.rfind(MovieKit::DemoTexts::kCaptureBehind, 0) == 0 ? 1 : 0;
    EXPECT_GT(behind, 0) << "steps of 1.5 frames fall behind";
    EXPECT_EQ(CountOf(log, MovieKit::DemoTexts::kCaptureDone), 1);
    EXPECT_FALSE(webcams.playing) << "the reader is shut down";
    EXPECT_EQ(demo->frameIndex, 100) << "the received-frame count of the last step";

    Ref<managed::FileStream> file;
    Ref<ContainerReader> reader = Open(PathOf("out.avi"), file);
    // Frames 0 to 150 inclusive. There were only 101 steps, so a step that falls behind has to
    // write more than one frame to keep the movie's length right.
    EXPECT_EQ(reader->GetVideoTrack()->frameCount, 151);
    EXPECT_EQ(reader->GetVideoTrack()->frameRate, 15.0f);
    EXPECT_FALSE(reader->HasAudio());
    reader->Shutdown(false);
    file->Close();
    // The test made the time manager, so it also deletes it.
    Object::DeleteInstance(time);
}

TEST_F(MovieKitDemoTest, ExtractOneFrameWritesAPngOfThatFrame)
{
    WriteSource(3, false);
    Ref<MovieKitDemo> demo = MakeDemo();
    demo->frameIndex = 1;
    LogCapture log;
    EXPECT_EQ(managedtest::CatchManaged([&] { demo->ExtractOneFrame(); }), "");
    EXPECT_EQ(CountOf(log, "Movie kit demo: wrote the PNG of frame 1"), 1);

    const std::vector<uint8_t> png = ReadFile(PathOf("frame.png"));
    // A PNG signature alone takes 8 bytes, so a usable file has to be longer.
    ASSERT_GT(png.size(), 8u);
    Ref<VeltoEngine::Texture2D> texture = New<VeltoEngine::Texture2D>();
    // The 1 x 1 size is a placeholder. Loading the image resizes the texture, which is why 4
    // pixels are expected below.
    texture->ConstructWithFormat(1, 1, VeltoEngine::TextureFormat::RGB24, false);
    ASSERT_TRUE(VeltoEngine::ImageConversion::LoadImageDefault(texture.Get(), ToArray(png).Get()));
    Ref<Array<VeltoEngine::Color32>> pixels = texture->GetPixels32();
    ASSERT_EQ(pixels->GetLength(), 4);
    // The movie stores BGR and the texture gives RGB, so the order is turned round: bytes 10, 21,
    // 199 become the colour (199, 21, 10).
    const std::vector<uint8_t> stored = FramePixels(1);
    for (const VeltoEngine::Color32& c : *pixels)
        EXPECT_EQ(c, VeltoEngine::Color32(stored[2], stored[1], stored[0], 255));
    VeltoEngine::Object::DestroyImmediateNoAssets(texture.Get());
}

TEST_F(MovieKitDemoTest, RawExtractionWritesThePayloadAndAnAbsentTrackLeavesTheOutputAlone)
{
    WriteSource(3, false);
    Ref<MovieKitDemo> demo = MakeDemo();
    demo->ExtractRawVideo();
    // The raw output is the frames' bytes end to end with no container around them: 3 * 12 = 36
    // bytes.
    std::vector<uint8_t> expected;
    for (int32_t i = 0; i < 3; ++i)
    {
        const std::vector<uint8_t> frame = FramePixels(i);
        expected.insert(expected.end(), frame.begin(), frame.end());
    }
    EXPECT_EQ(ReadFile(PathOf("out.avi")), expected);

    // Replaces the extracted video with known text. The audio command has the same output path, so
    // it must find out that the track is absent before it opens the output, or this text would be
    // lost.
    WriteFile(PathOf("out.avi"), "the user's file");
    LogCapture log;
    const std::string raised = managedtest::CatchManaged([&] { demo->ExtractRawAudio(); });
    EXPECT_EQ(raised, "MovieKit.MovieFormatError: Movie kit demo: \"" + PathOf("in.avi") + "\" has no audio track; nothing was written.");
    const std::vector<uint8_t> kept = ReadFile(PathOf("out.avi"));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "the user's file");
    EXPECT_EQ(CountOf(log, MovieKit::DemoTexts::kWorkDone), 0);
}

// Draws into a list and presses the buttons it was told to.
class ScriptedDemoGUI final : public MovieKit::MovieDemoGUIServices
{
public:
    void SetDepth(int32_t depth) override { calls.push_back("depth " + std::to_string(depth)); }
    // The label and area positions expected in the panel test follow from this width.
    int32_t ScreenWidth() override { return 1000; }
    void Label(VeltoEngine::Rect r, const char* text) override
    {
        // Records x, y, width and text, with fractions cut off. The height is left out, so a
        // change to it goes unnoticed here.
        calls.push_back("label " + std::to_string(int(r.get_x())) + "," + std::to_string(int(r.get_y())) + "," + std::to_string(int(r.get_width())) + " " + text);
    }
    void BeginArea(VeltoEngine::Rect r) override { calls.push_back("area " + std::to_string(int(r.get_width())) + "x" + std::to_string(int(r.get_height()))); }
    void EndArea() override { calls.push_back("end area"); }
    void BeginHorizontal() override { calls.push_back("row"); }
    void EndHorizontal() override { calls.push_back("end row"); }
    bool Button(const char* text, float height) override
    {
        // The button is recorded before the press is decided, so a pressed button is in the list
        // too. Only a button whose text equals `press` reports a press.
        calls.push_back(std::string("button ") + text + " " + std::to_string(int(height)));
        return press == text;
    }

    std::vector<std::string> calls;
    std::string press;
};

TEST_F(MovieKitDemoTest, ThePanelDrawsTwoRowsOfCommandsAndAPressRunsItsCommand)
{
    ScriptedDemoGUI gui;
    Seam<MovieKit::MovieDemoGUIServices>::ScopedOverride seam(&gui);
    WriteSource(3, false);
    Ref<MovieKitDemo> demo = MakeDemo();
    // The first pass presses nothing and checks the layout: the whole list must match in content
    // and order.
    demo->OnGUI();
    const std::vector<std::string> expected = {
        "depth -1", "label 10,3,780 Movie kit demo", "area 780x200", "row", "button Play file 25", "button Play stream 25",
        "button Stop 25", "button Frame to PNG 25", "button Remux half 25", "end row", "row", "button Switch movies 25",
        "button Raw video 25", "button Raw video again 25", "button Capture webcam 25", "end row", "end area",
        "label 830,10,200 Commands also in the context menu"};
    EXPECT_EQ(gui.calls, expected);
    // Drawing alone must not run a command: out.avi does not exist yet and reads as empty.
    EXPECT_TRUE(ReadFile(PathOf("out.avi")).empty());

    gui.press = MovieKit::DemoTexts::kButtonRawVideoAgain;
    LogCapture log;
    demo->OnGUI();
    EXPECT_EQ(ReadFile(PathOf("out.avi")).size(), 3u * 12u) << "the eighth button extracts the raw video too";
    EXPECT_EQ(CountOf(log, MovieKit::DemoTexts::kWorkDone), 1);
}

TEST_F(MovieKitDemoTest, StopWithNeitherViewDoesNothing)
{
    Ref<MovieKitDemo> demo = MakeDemo();
    // The object has no view of either kind. The stop must accept that and must not add one, which
    // the two lookups below check.
    demo->StopAndUnload();
    EXPECT_FALSE(VeltoEngine::Object::op_Implicit(demo->GetComponent<MovieKit::MovieFileView>().Get()));
    EXPECT_FALSE(VeltoEngine::Object::op_Implicit(demo->GetComponent<MovieKit::MovieStreamView>().Get()));
}

TEST_F(MovieKitDemoTest, SwitchingLoadsTheFileAgainAfterEachRandomWait)
{
    WriteSource(2, false);
    Ref<MovieKitDemo> demo = MakeDemo();
    AddScriptComponentForTests(*static_cast<GameObject*>(demo->get_gameObject()->GetCachedPtr()), managed::ClassOf<MovieKit::MovieFileView>::Get());
    Ref<managed::IEnumerator> switching = demo->SwitchMovies();
    Ref<MovieKit::MovieFileView> view = demo->GetComponent<MovieKit::MovieFileView>();
    std::vector<Ref<MovieKit::OpenedMovie>> movies;
    for (int step = 0; step < 3; ++step)
    {
        // The test steps the coroutine itself, so the random waits are only looked at and never
        // spent.
        ASSERT_TRUE(switching->MoveNext());
        EXPECT_TRUE(managed::As<VeltoEngine::WaitForSeconds>(switching->GetCurrent().Get()));
        // Holding every movie keeps the earlier ones alive. If one were freed, a new movie could
        // get the same address and the pointer comparison below would prove nothing.
        movies.push_back(view->movie);
    }
    EXPECT_TRUE(view->play && view->loop);
    EXPECT_NE(movies[0].Get(), movies[1].Get());
    EXPECT_NE(movies[1].Get(), movies[2].Get());
    // Drops the test's own hold on the movies and the coroutine before the stop, so they do not
    // outlive the view's use of them.
    movies.clear();
    switching = nullptr;
    Ref<VeltoEngine::Texture2D> frameTexture = view->framebuffer;
    demo->StopAndUnload();
    if (frameTexture)
        VeltoEngine::Object::DestroyImmediateNoAssets(frameTexture.Get());
    view->framebuffer = nullptr;
}

TEST_F(MovieKitDemoTest, ThePlayedFileLoopsOnTheObjectsViewAndStopUnloadsIt)
{
    // Two frames without audio are enough, as PlayAndStop checks the view's state and not its
    // pictures.
    WriteSource(2, false);
    EXPECT_TRUE(PlayAndStop());
}
} // namespace
