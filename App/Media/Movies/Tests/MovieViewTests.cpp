/*
 * Drives the movie views frame by frame on a virtual clock and checks the frame shown, the
 * counters, the events and the calls made to audio and GUI. Test movies give every frame its own
 * colour, so the first pixel of the framebuffer tells which frame is on show. Frame steps the
 * shared TimeManager and then calls the view's Update by hand; audio and GUI go to doubles that
 * log their calls. The fixture builds the scene after the base SetUp and takes it down before the
 * base TearDown, unloading the movies of views made through AddView. The stream view runs against
 * a local HTTP server, and a last test audits the kit's class layouts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "App/Media/Movies/AviContainerWriter.h"
#include "App/Media/Movies/LiveSources.h"
#include "App/Media/Movies/MovieViews.h"
#include "App/Media/Movies/Tests/MovieKitTestSupport.h"
#include "App/Media/Movies/Tests/TestAudioClips.h"
#include "App/Media/Movies/Tests/TestFrameReader.h"
#include "App/Shared/Tests/SceneObjectTestSupport.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Tests/LoopbackHttpServer.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentMakeTestSupport.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Material/SavedProperties.h"

namespace
{
using namespace movietest;
using managedtest::Text;
using MovieKit::MovieFileView;
using MovieKit::MovieLoadOptions;
using MovieKit::MovieStreamView;
using MovieKit::MovieViewBase;
using MovieKit::MovieViewEvent;
using MovieKit::VideoTrackInfo;
namespace http = loopbackhttp;

// The colour of frame i of the test movies: distinct for every frame.
VeltoEngine::Color32 FrameColour(int32_t i)
{
    // Frame 14 is (24, 186, 42). Blue wraps from frame 86 on, so frame 100 has 300 - 256 = 44, but
    // red alone keeps frames apart for up to 256 of them. Neighbouring frames differ by only 1 in
    // red, so a movie compared without tolerance shows an error of a single frame.
    return VeltoEngine::Color32(static_cast<uint8_t>(10 + i), static_cast<uint8_t>(200 - i), static_cast<uint8_t>(3 * i), 255);
}

// An AVI by the kit's writer: `frames` frames at `rate`, 2 x 2 uncompressed
// 24-bit pixels (stored B, G, R) or 8 x 8 MJPEG, each of FrameColour; with
// `audio` 16-bit stereo PCM beside them.
std::vector<uint8_t> WriteMovie(int32_t frames, float rate, bool mjpeg, bool audio = false)
{
    Ref<managed::MemoryStream> stream = New<managed::MemoryStream>();
    Ref<MovieKit::AviContainerWriter> writer = New<MovieKit::AviContainerWriter>();
    Ref<VideoTrackInfo> video = New<VideoTrackInfo>();
    // Codec 0 stands for uncompressed pixels, which come back exactly. MJPEG frames come back
    // slightly changed and are compared with a tolerance.
    video->codec = mjpeg ? MovieKit::kFourCC_MJPG : 0;
    video->width = mjpeg ? 8 : 2;
    video->height = mjpeg ? 8 : 2;
    video->bitsPerPixel = 24;
    video->frameRate = rate;
    // Left at 0 on purpose: the number of frames written decides the length, and the tests read it
    // back through LengthSeconds, such as 40 / 25 = 1.6 s.
    video->frameCount = 0;
    Ref<MovieKit::AudioTrackInfo> track;
    if (audio)
    {
        track = New<MovieKit::AudioTrackInfo>();
        track->codec = 1;
        track->formatTag = 1;
        track->channels = 2;
        track->bytesPerSampleFrame = 4;
        track->sampleRate = 8000;
    }
    writer->Init(stream.Get(), video.Get(), track.Get());
    for (int32_t i = 0; i < frames; ++i)
    {
        // An uncompressed frame repeats the colour for 4 pixels of 3 bytes, 12 bytes in all, blue
        // first.
        const VeltoEngine::Color32 c = FrameColour(i);
        std::vector<uint8_t> frame;
        if (mjpeg)
            frame = SolidJpeg(8, 8, c.r, c.g, c.b);
        else
            for (int32_t p = 0; p < 4; ++p)
                for (uint8_t value : {c.b, c.g, c.r})
                    frame.push_back(value);
        writer->WriteVideoFrame(ToArray(frame).Get(), -1);
        // 320 bytes are 80 sample frames of 4 bytes for each video frame.
        if (audio)
            writer->WriteAudioSamples(ToArray(std::vector<uint8_t>(320, 0x40)).Get(), -1);
    }
    // The copy below is a complete file only once the writer has finished.
    writer->Finish();
    return ToVector(stream->ToArray().Get());
}

// The audio source a test gives the view's game object: every call written
// down ("add", "clip", "clip none", "no play on awake", "play", "stop",
// "time <t>").
class TestAudioSource final : public MovieKit::MovieAudioServices
{
public:
    // Answers null until a source is present. A view that needs one then has to call AddSource,
    // which shows up as "add" in the log.
    Ref<managed::Object> FindSource(VeltoEngine::GameObject*) override { return present ? token : nullptr; }
    Ref<managed::Object> AddSource(VeltoEngine::GameObject*) override
    {
        calls.push_back("add");
        present = true;
        return token;
    }
    Ref<managed::Object> GetClip(managed::Object*) override { return clip; }
    void SetClip(managed::Object*, managed::Object* value) override
    {
        // Clearing the clip is logged differently from setting one, so a test can tell a source
        // that was emptied from one that was given a clip.
        calls.push_back(value != nullptr ? "clip" : "clip none");
        clip = value;
    }
    void SetPlayOnAwake(managed::Object*, bool value) override { calls.push_back(value ? "play on awake" : "no play on awake"); }
    bool IsEnabled(managed::Object*) override { return enabled; }
    bool IsPlaying(managed::Object*) override { return playing; }
    void PlayImmediately(managed::Object*) override
    {
        // Marks the source as playing but leaves the time alone. The double's time moves only when
        // SetTime or the test changes it, so a test decides how far the sound lags.
        calls.push_back("play");
        playing = true;
    }
    void Stop(managed::Object*) override
    {
        calls.push_back("stop");
        playing = false;
    }
    float GetTime(managed::Object*) override { return time; }
    void SetTime(managed::Object*, float value) override
    {
        // std::to_string writes six decimals, so a time of 0.12 is logged as "time 0.120000".
        calls.push_back("time " + std::to_string(value));
        time = value;
    }
    float ClipLength(managed::Object*) override { return clipLength; }

    // Serves only as an identity for the source. Any managed object would do, since the methods of
    // this double ignore the source they are given.
    Ref<managed::Object> token = managed::String::Create("the source");
    Ref<managed::Object> clip;
    bool present = false;
    // Enabled by default, with a clip length of 100 s that is far beyond the test movies, so
    // neither condition holds back a sync until a test changes it.
    bool enabled = true;
    bool playing = false;
    float time = 0.0f;
    float clipLength = 100.0f;
    std::vector<std::string> calls;
};

// The GUI pass as a test sees it: "depth <d>", "part <x> <y> <w> <h>" (the
// source rectangle), "whole".
class TestMovieGUI final : public MovieKit::MovieGUIServices
{
public:
    void SetDepth(int32_t depth) override { calls.push_back("depth " + std::to_string(depth)); }
    // True makes the pass a layout event, in which a view may set its depth but must not draw.
    bool IsNonRepaintEvent() override { return layoutEvent; }
    void DrawTexturePart(VeltoEngine::Rect, VeltoEngine::Texture*, VeltoEngine::Rect source, VeltoEngine::Material*) override
    {
        // Only the source rectangle is logged, cut to whole numbers. The rectangle 0 0 1 1 is the
        // whole texture.
        calls.push_back("part " + std::to_string(int(source.get_x())) + " " + std::to_string(int(source.get_y())) + " " +
                        std::to_string(int(source.get_width())) + " " + std::to_string(int(source.get_height())));
    }
    void DrawTexture(VeltoEngine::Rect, VeltoEngine::Texture*, VeltoEngine::Material*) override { calls.push_back("whole"); }

    bool layoutEvent = false;
    std::vector<std::string> calls;
};

// Gives each test a scene with a tag manager, a time manager and the views it makes. Make views
// through MakeView or AddView: only those are in m_Views, and EndScene unloads and releases just
// these.
class MovieViewTest : public MovieKitTest
{
protected:
    void SetUp() override
    {
        // Runs once, before the first test's base SetUp. The base fixture looks for objects left
        // behind by a test, and whatever the program makes on first use would otherwise be blamed
        // on whichever test ran first.
        static const bool warm = [this]
        {
            // What the first view's load, update and clean-up make once for
            // the program (class and type objects, message names).
            StartScene();
            Ref<MovieFileView> view = MakeView<MovieFileView>();
            view->LoadBytes(ToArray(WriteMovie(2, 25.0f, false)).Get());
            // Playing takes the warm-up through the play event and its message as well, not just
            // through loading and drawing.
            view->play = true;
            Frame(view.Get());
            // Drops the local reference before EndScene, whose final garbage collection could not
            // free the view while this still held it.
            view = nullptr;
            EndScene();
            return true;
        }();
        (void)warm;
        // Comes after the warm-up and before StartScene, so this test's own objects are made
        // inside the span the base fixture watches.
        MovieKitTest::SetUp();
        StartScene();
    }

    void TearDown() override
    {
        // The scene has to be gone before the base class looks for what is left.
        EndScene();
        MovieKitTest::TearDown();
    }

    void StartScene()
    {
        m_Tags = CreateObjectFromCode<TagManager>();
        m_Time = CreateObjectFromCode<TimeManager>();
        m_Time->Reset();
        m_Time->ResetTime();
        // Frames of 1/25 s on a virtual clock.
        m_Time->SetCaptureFrameRate(25);
        // Real time stands still at 0, so the speed of the machine has no part in the results;
        // time passes only through Update.
        m_Time->SetRealtimeClock([] { return 0.0; });
        // One update before any view exists, so that the views' frames start on a clock already
        // running.
        m_Time->Update();
        // The log is shared by the whole program, so messages of an earlier test would otherwise
        // appear in this one.
        MovieMessageLog::Received().clear();
    }

    // The order matters: movies and textures first, while the views are still there to name them,
    // then the game objects, then the delayed destroys, then the managers, and garbage collection
    // last, when the references are dropped.
    void EndScene()
    {
        // The views' movies and frame textures are the test's to release.
        for (Ref<MovieViewBase>& view : m_Views)
        {
            // A view that never loaded has a null movie, which Unload accepts.
            MovieKit::MovieOpener::Unload(view->movie.Get());
            view->movie = nullptr;
            if (view->framebuffer)
                VeltoEngine::Object::DestroyImmediateNoAssets(view->framebuffer.Get());
            view->framebuffer = nullptr;
            view->audioClip = nullptr;
        }
        // These references would keep the views alive through the collection at the end.
        m_Views.clear();
        apptest::DestroySceneObjects(m_Made);
        RunDelayedDestroys();
        // The managers go after the scene objects and the delayed destroys, so both are still
        // there while objects are being destroyed.
        Object::DeleteInstance(m_Time);
        Object::DeleteInstance(m_Tags);
        managed::CollectGarbage();
    }

    GameObject& MakeObject() { return apptest::MakeSceneObject(m_Made, "Movie", nullptr, Vector3f::zero); }

    // A view of the class on a new game object that also carries the message log.
    template <class T> Ref<T> AddView(GameObject& gameObject)
    {
        // The log script sits on the same game object as the view because the view's messages go
        // to the scripts there.
        AddScriptComponentForTests(gameObject, managed::ClassOf<MovieMessageLog>::Get());
        MonoBehaviour& behaviour = AddScriptComponentForTests(gameObject, managed::ClassOf<T>::Get());
        Ref<T> view = managed::Cast<T>(behaviour.GetInstance().Get());
        // Hands the view to EndScene for release. Without this entry its movie and texture would
        // outlive the test.
        m_Views.push_back(Ref<MovieViewBase>(view.Get()));
        return view;
    }
    template <class T> Ref<T> MakeView() { return AddView<T>(MakeObject()); }

    // A frame of the engine: the clock steps by 1/25 s times the scale.
    void Frame(MovieFileView* view, float timeScale = 1.0f)
    {
        m_Time->SetTimeScale(timeScale);
        // The clock steps before the view updates, so the view sees this frame's time. A scale of
        // 1.5 gives a step of 0.06 s, and a scale of 0 gives an update in which no time passes.
        m_Time->Update();
        view->Update();
    }

    // One pixel is enough because every test frame is of a single colour. The view must have a
    // framebuffer.
    static VeltoEngine::Color32 Shown(MovieViewBase* view) { return view->framebuffer->GetPixels32()->Data()[0]; }

    // Compares red, green and blue and leaves alpha out, since the movie formats used here carry
    // none.
    static void ExpectColour(const VeltoEngine::Color32& shown, const VeltoEngine::Color32& expected, int tolerance, const char* what)
    {
        EXPECT_NEAR(shown.r, expected.r, tolerance) << what;
        EXPECT_NEAR(shown.g, expected.g, tolerance) << what;
        EXPECT_NEAR(shown.b, expected.b, tolerance) << what;
    }

    TagManager* m_Tags = nullptr;
    TimeManager* m_Time = nullptr;
    // Holds instance IDs of what the test made; tests add their own objects to it, such as a
    // material, to have them destroyed with the scene.
    std::vector<InstanceID> m_Made;
    std::vector<Ref<MovieViewBase>> m_Views;
};

TEST_F(MovieViewTest, TheClockChoosesTheFrameByTheTracksRateAndThirtyWithoutATrack)
{
    struct Case
    {
        const char* name;
        bool mjpeg;
        float rate;
        float time;
        int32_t frame;
        int tolerance;
    };
    // The frame is time x rate, rounded down: 1.0 x 25 = 25, and 0.55 x 30 = 16.5 gives frame 16.
    // The tolerance is 0 for raw pixels and 6 for lossy JPEG.
    const Case cases[] = {
        {"uncompressed at 25", false, 25.0f, 1.0f, 25, 0},
        {"MJPEG at 25", true, 25.0f, 1.0f, 25, 6},
        {"uncompressed at 30", false, 30.0f, 1.0f, 30, 0},
        {"MJPEG at 30, mid-frame", true, 30.0f, 0.55f, 16, 6},
    };
    for (const Case& c : cases)
    {
        Ref<MovieFileView> view = MakeView<MovieFileView>();
        ASSERT_TRUE(view->LoadBytes(ToArray(WriteMovie(40, c.rate, c.mjpeg)).Get())) << c.name;
        EXPECT_EQ(view->FrameRate(), c.rate) << c.name;
        EXPECT_FLOAT_EQ(view->LengthSeconds(), 40.0f / c.rate) << c.name;
        // Loading alone already shows frame 0, before any update.
        ExpectColour(Shown(view.Get()), FrameColour(0), c.tolerance, c.name);
        // The view is not playing, so the update does not advance this time; it only turns it into
        // a frame number.
        view->videoTime = c.time;
        Frame(view.Get());
        EXPECT_EQ(view->videoFrame, c.frame) << c.name;
        ExpectColour(Shown(view.Get()), FrameColour(c.frame), c.tolerance, c.name);
        // Going from frame 0 to 25 passes over 24 frames, but the jump was asked for and so none
        // of them counts as dropped.
        EXPECT_EQ(view->FramesDropped(), 0) << c.name << ": a seek by time";
    }

    Ref<MovieFileView> empty = MakeView<MovieFileView>();
    EXPECT_EQ(empty->FrameRate(), 30.0f) << "no movie";
    EXPECT_EQ(empty->LengthSeconds(), 0.0f);
    Ref<MovieLoadOptions> options = MovieLoadOptions::CreateDefault();
    // A reader made without a track stands for a container that has no video. As it is preset, the
    // four bytes need no signature.
    options->presetReader = New<TestFrameReader>();
    ASSERT_TRUE(empty->LoadBytes(ToArray({1, 2, 3, 4}).Get(), options.Get()));
    EXPECT_FALSE(empty->movie->reader->HasVideo());
    EXPECT_EQ(empty->FrameRate(), 30.0f) << "a reader without a video track";
    EXPECT_EQ(empty->LengthSeconds(), 0.0f);
    empty->videoTime = 1.0f;
    Frame(empty.Get());
    // The clock still turns into a frame number with no video to show: 1.0 x 30 = 30.
    EXPECT_EQ(empty->videoFrame, 30);
}

TEST_F(MovieViewTest, PlaybackThatSkipsFramesCountsThemAndASeekByFrameDoesNot)
{
    Ref<MovieFileView> view = MakeView<MovieFileView>();
    ASSERT_TRUE(view->LoadBytes(ToArray(WriteMovie(120, 25.0f, false)).Get()));
    // Setting the frame is a seek in itself. The next update moves the clock to match: 10 / 25 =
    // 0.4 s.
    view->videoFrame = 10;
    Frame(view.Get());
    EXPECT_FLOAT_EQ(view->videoTime, 0.4f) << "the clock follows a seek by frame";
    view->play = true;
    // Adds 1.5 x 0.04 = 0.06 s and brings the clock to 0.46 s, or 11.5 frames. Landing between two
    // frames keeps rounding errors from changing the frame number in this step and the next.
    Frame(view.Get(), 1.5f);
    EXPECT_EQ(view->videoFrame, 11);
    EXPECT_EQ(view->FramesDropped(), 0) << "one frame on";

    // Three frames of clock in one update: from frame 11 (and a half) to 14.
    Frame(view.Get(), 3.0f);
    EXPECT_EQ(view->videoFrame, 14);
    // The clock is now at 0.58 s, or 14.5 frames. Going from 11 to 14 skips 12 and 13, so two are
    // dropped.
    EXPECT_EQ(view->FramesDropped(), 2);
    ExpectColour(Shown(view.Get()), FrameColour(14), 0, "the frame shown");

    view->videoFrame = 100;
    Frame(view.Get());
    // In the update that takes a seek by frame, the frame asked for is shown, although the view is
    // playing and the clock has stepped.
    EXPECT_EQ(view->videoFrame, 100);
    EXPECT_EQ(view->FramesDropped(), 2) << "a seek by frame drops nothing";
    view->videoTime = 3.0f;
    Frame(view.Get());
    // A seek by time is advanced within the same update: 3.0 + 0.04 = 3.04 s, and 3.04 x 25 = 76.
    EXPECT_EQ(view->videoFrame, 76) << "the clock still runs on";
    EXPECT_EQ(view->FramesDropped(), 2) << "nor does a seek by time";
}

TEST_F(MovieViewTest, TheEndStopsPlaybackAndTheStopFollowsOnTheNextUpdateOrLoopsToFrameZero)
{
    std::vector<std::string> events;
    std::vector<std::string>* log = &events;
    Ref<MovieFileView> view = MakeView<MovieFileView>();
    view->add_onPlay(MovieViewEvent::Create([log](Ref<MovieViewBase>) { log->push_back("play"); }).Get());
    view->add_onStop(MovieViewEvent::Create([log](Ref<MovieViewBase>) { log->push_back("stop"); }).Get());
    view->add_onLoop(MovieViewEvent::Create([log](Ref<MovieViewBase>) { log->push_back("loop"); }).Get());
    ASSERT_TRUE(view->LoadBytes(ToArray(WriteMovie(30, 30.0f, false)).Get()));

    // One step of 0.04 s takes the clock to 1.02 s, past the movie's end at 30 / 30 = 1 s, so a
    // single update both starts and ends the playback.
    view->videoTime = 0.98f;
    view->play = true;
    Frame(view.Get());
    EXPECT_FALSE(view->play) << "the clock reached 1 s, the end of 30 frames at 30";
    EXPECT_EQ(events, std::vector<std::string>{"play"});
    EXPECT_EQ(MovieMessageLog::Received(), std::vector<std::string>{"play"});
    // The update that reached the end only cleared play. The stop event and its message come from
    // this one, which finds the view no longer playing.
    Frame(view.Get());
    EXPECT_EQ(events, (std::vector<std::string>{"play", "stop"}));
    EXPECT_EQ(MovieMessageLog::Received(), (std::vector<std::string>{"play", "stop"}));
    const float stoppedAt = view->videoTime;
    Frame(view.Get());
    EXPECT_EQ(view->videoTime, stoppedAt) << "a stopped clock stands";

    events.clear();
    MovieMessageLog::Received().clear();
    view->loop = true;
    view->videoTime = 0.98f;
    // Play was cleared at the end, so setting it again is a new start and raises the play event a
    // second time.
    view->play = true;
    Frame(view.Get());
    EXPECT_TRUE(view->play);
    // The loop restarts at exactly 0 and does not carry over the 0.02 s by which the clock had
    // passed the end. Play stays set, so no stop follows.
    EXPECT_EQ(view->videoTime, 0.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"play", "loop"}));
    EXPECT_EQ(MovieMessageLog::Received(), (std::vector<std::string>{"play", "loop"}));
    // A time scale of 0 holds the clock still, so this update shows frame 0 and does not move on.
    Frame(view.Get(), 0.0f);
    EXPECT_EQ(view->videoFrame, 0);
    ExpectColour(Shown(view.Get()), FrameColour(0), 0, "the wrap shows frame 0");
    EXPECT_EQ(view->FramesDropped(), 0) << "the wrap is no drop";
}

TEST_F(MovieViewTest, AudioResynchronisesOncePerUpdateOnlyPastTheAllowedDrift)
{
    TestAudioSource audio;
    Seam<MovieKit::MovieAudioServices>::ScopedOverride audioSeam(&audio);
    // With a source already present, the view uses it and no "add" appears in the log.
    audio.present = true;
    Ref<MovieFileView> view = MakeView<MovieFileView>();
    ASSERT_TRUE(view->LoadBytes(ToArray(WriteMovie(40, 25.0f, false)).Get()));
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"stop", "clip none"})) << "a movie without audio empties the source";
    // Set directly on the double, so the view finds a clip although its movie has no audio, and
    // the log stays free of the change.
    audio.clip = managed::String::Create("a clip");
    audio.calls.clear();

    // 0.12 s less the allowed 2 / 25 s is exact, so the drift is exactly the limit.
    const float allowed = static_cast<float>(view->maxSyncErrorFrames) / view->FrameRate();
    audio.time = 0.12f - allowed;
    view->SyncAudio(0.12f);
    EXPECT_EQ(view->AudioResyncs(), 0) << "a drift of exactly the limit";
    EXPECT_TRUE(audio.calls.empty());
    audio.time = 0.12f - allowed - 1e-6f;
    view->SyncAudio(0.12f);
    EXPECT_EQ(view->AudioResyncs(), 1) << "any larger drift";
    // The source is stopped, moved and started again, in that order, and the time written is the
    // movie's clock.
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"stop", "time 0.120000", "play"}));

    // In playback: the source starts at the clock, then a source that keeps
    // lagging is put back once in each update.
    audio.calls.clear();
    view->play = true;
    Frame(view.Get());
    // The earlier resync had left the source at 0.12 s, so starting playback sets it to the
    // clock's 0 before the step. After the step the clock is at 0.04 s, a drift within the allowed
    // 0.08 s.
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"play", "time 0.000000"})) << "started at the clock, within the limit after one frame";
    EXPECT_EQ(view->AudioResyncs(), 1);
    // Far off the clock, which reaches 0.08 s in the next update. That update puts the source back
    // once.
    audio.time = 5.0f;
    Frame(view.Get());
    EXPECT_EQ(view->AudioResyncs(), 2);
    // The double's time stands where the resync left it, so the clock is now just one frame ahead,
    // 0.04 s, and nothing is done.
    Frame(view.Get());
    EXPECT_EQ(view->AudioResyncs(), 2) << "back in step";
    audio.time = 5.0f;
    Frame(view.Get());
    EXPECT_EQ(view->AudioResyncs(), 3);

    // Past the clip's end, a disabled source or one without a clip: no sync.
    audio.clipLength = 0.1f;
    audio.time = 5.0f;
    Frame(view.Get());
    audio.clipLength = 100.0f;
    audio.enabled = false;
    Frame(view.Get());
    audio.enabled = true;
    audio.clip = nullptr;
    Frame(view.Get());
    EXPECT_EQ(view->AudioResyncs(), 3);

    ASSERT_TRUE(view->LoadBytes(ToArray(WriteMovie(40, 25.0f, false)).Get()));
    EXPECT_EQ(view->AudioResyncs(), 0) << "a load starts the counters again";
}

TEST_F(MovieViewTest, AnAudioOverrideKeepsTheMoviesOwnTrackClosedUnlessTheOptionsSkipAudio)
{
    TestAudioClips clips;
    TestAudioSource audio;
    Seam<MovieKit::MovieAudioServices>::ScopedOverride audioSeam(&audio);
    // An MJPEG movie that does have an audio track, so a closed decoder below is the view's choice
    // and not a lack of sound.
    const std::vector<uint8_t> bytes = WriteMovie(10, 25.0f, true, true);

    Ref<MovieFileView> own = MakeView<MovieFileView>();
    ASSERT_TRUE(own->LoadBytes(ToArray(bytes).Get()));
    ASSERT_TRUE(own->movie->audioDecoder) << "without an override the movie's audio opens";
    EXPECT_TRUE(own->audioClip);
    // The game object had no source, so one is added, given the movie's clip and kept from
    // starting by itself; the view starts it when the movie plays.
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"add", "clip", "no play on awake"}));
    EXPECT_EQ(audio.clip.Get(), own->audioClip.Get());

    // Assigning in place clears the log and the state while the object's address stays the same,
    // so the override that points to it remains valid.
    audio = TestAudioSource();
    Ref<TestAudioClip> replacement = New<TestAudioClip>();
    Ref<MovieFileView> view = MakeView<MovieFileView>();
    // Has to be set before the load, since the load decides whether the movie's own audio is
    // opened.
    view->audioOverride = replacement;
    ASSERT_TRUE(view->LoadBytes(ToArray(bytes).Get()));
    EXPECT_FALSE(view->movie->audioDecoder) << "the movie's own audio stays closed";
    // No options were passed to this load, so the view itself set the skip in the options it
    // keeps, on account of the override.
    EXPECT_TRUE(view->loadOptions->skipAudio);
    EXPECT_EQ(view->audioClip.Get(), replacement.Get());
    EXPECT_EQ(audio.clip.Get(), replacement.Get()) << "the source plays the override";
    view->play = true;
    Frame(view.Get());
    EXPECT_TRUE(audio.playing);

    audio = TestAudioSource();
    Ref<MovieFileView> skipping = MakeView<MovieFileView>();
    skipping->audioOverride = replacement;
    Ref<MovieLoadOptions> options = MovieLoadOptions::CreateDefault();
    options->skipAudio = true;
    ASSERT_TRUE(skipping->LoadBytes(ToArray(bytes).Get(), options.Get()));
    EXPECT_FALSE(skipping->audioClip) << "options that skip audio take no override";
    // The caller's options object is kept as it is, not a copy.
    EXPECT_EQ(skipping->loadOptions.Get(), options.Get());
    EXPECT_TRUE(audio.calls.empty()) << "no clip: no source added";
}

TEST_F(MovieViewTest, AFailedLoadIsLoggedAndKeepsTheMovieItHeld)
{
    Ref<MovieFileView> view = MakeView<MovieFileView>();
    ASSERT_TRUE(view->LoadBytes(ToArray(WriteMovie(5, 25.0f, false)).Get()));
    Ref<MovieKit::OpenedMovie> held = view->movie;
    Ref<VeltoEngine::Texture2D> texture = view->framebuffer;
    // Collects the errors the failed loads log, so they can be counted: a load reports failure by
    // its return value and one log entry, not by raising.
    ErrorLogCapture log;
    // Six bytes pass the length check, so this load fails on its signature. The next three fail on
    // a null array, a missing file and a null asset.
    EXPECT_FALSE(view->LoadBytes(ToArray({'J', 'U', 'N', 'K', 0, 0}).Get()));
    EXPECT_FALSE(view->LoadBytes(nullptr));
    EXPECT_FALSE(view->LoadFile(managed::String::Create("/no/such/movie.avi").Get()));
    EXPECT_FALSE(view->LoadAsset(nullptr));
    EXPECT_EQ(log.Errors().size(), 4u);
    // The same objects, not equal ones: the new movie has to open before the old one is given up.
    EXPECT_EQ(view->movie.Get(), held.Get());
    EXPECT_EQ(view->framebuffer.Get(), texture.Get());
    // Reload works from a stored asset, and LoadBytes stores none. Having nothing to reload counts
    // as success and leaves the movie alone.
    EXPECT_TRUE(view->Reload()) << "no asset stored: nothing to do";
    EXPECT_EQ(view->movie.Get(), held.Get());
}

TEST_F(MovieViewTest, TheFrameTextureGoesToTheRenderersMaterialAndTheGUIDrawsOnlyWhenAsked)
{
    TestMovieGUI gui;
    Seam<MovieKit::MovieGUIServices>::ScopedOverride guiSeam(&gui);
    GameObject& object = MakeObject();
    ::Material* shared = ::Material::CreateMaterial(nullptr, 0);
    // The material is made without a shader and has no texture slots, so the slot the view writes
    // to is put in by hand.
    shared->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")] = VeltoTexEnv();
    // Registered so that EndScene destroys the material together with the game objects.
    m_Made.push_back(shared->GetInstanceID());
    auto* renderer = static_cast<::MeshRenderer*>(AddComponentInternal(object, TypeOf<::MeshRenderer>(), nullptr));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(shared->GetInstanceID(), 0);
    // The view is added after the renderer and its material are in place, so the load finds them
    // on the same object.
    Ref<MovieFileView> view = AddView<MovieFileView>(object);
    ASSERT_TRUE(view->LoadBytes(ToArray(WriteMovie(5, 25.0f, false)).Get()));
    Ref<VeltoEngine::Material> sharedShell = managed::Cast<VeltoEngine::Material>(GetOrCreateScriptingWrapper(shared).Get());
    // The texture arrives in the shared material itself, so anything else that uses this material
    // shows the movie too.
    EXPECT_EQ(sharedShell->GetTexture(managed::String::Create("_MainTex").Get()).Get(), view->framebuffer.Get());

    view->OnGUI();
    EXPECT_TRUE(gui.calls.empty()) << "drawToScreen is clear";
    view->drawToScreen = true;
    view->guiDepth = 3;
    view->OnGUI();
    // A movie from a file is drawn through its frame rectangle, here the single one that covers
    // the whole texture.
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"depth 3", "part 0 0 1 1"}));
    gui.calls.clear();
    gui.layoutEvent = true;
    view->OnGUI();
    // The depth is set on every kind of event, while drawing is left out for those that are not a
    // repaint.
    EXPECT_EQ(gui.calls, std::vector<std::string>{"depth 3"}) << "only the repaint draws";
}

TEST_F(MovieViewTest, AStreamViewDrawsFromTheFirstFrameAndMirrorsTheReader)
{
    TestMovieGUI gui;
    Seam<MovieKit::MovieGUIServices>::ScopedOverride guiSeam(&gui);
    const std::vector<uint8_t> image = SolidJpeg(8, 8, 40, 80, 120);
    // One part of a multipart stream: boundary, header, image and closing line break. Its size is
    // also the byte count the reader must report at the end.
    const std::string part = "--frame\r\nContent-Type: image/jpeg\r\n\r\n" + std::string(image.begin(), image.end()) + "\r\n";
    // The server sends the response head and then waits at the gate, so the test can look at a
    // view that is connected but has no frame yet. The pause at the end keeps the connection open
    // while the frame is checked.
    http::Server server({http::Send(http::OkHead()), http::WaitForGate(), http::Send(part), http::Pause(1000)});
    Ref<MovieStreamView> view = MakeView<MovieStreamView>();
    view->drawToScreen = true;
    view->play = true;
    ASSERT_TRUE(view->Connect(managed::String::Create(server.Url().c_str()).Get()));
    Ref<MovieKit::HttpMjpegReader> reader = managed::Cast<MovieKit::HttpMjpegReader>(view->movie->reader.Get());
    ASSERT_TRUE(server.WaitUntilAtGate());
    // The connection is made on another thread, so the test waits for it in steps of 5 ms, 2.5 s
    // at most, and the assertion after the loop reports a timeout.
    for (int i = 0; i < 500 && !view->IsConnected(); ++i)
    {
        managed::NativeCodeScope native;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(view->IsConnected());
    {
        ErrorLogCapture quiet;
        view->Update();
    }
    view->OnGUI();
    // Drawing is switched on and the view is connected, yet there is no image to draw.
    EXPECT_TRUE(gui.calls.empty()) << "nothing before the first frame";
    EXPECT_EQ(Text(view->status.Get()), "Connected");
    // The response head has arrived by now but is not counted; only the bytes of the body are.
    EXPECT_EQ(view->bytesReceived, 0);

    server.OpenGate();
    // The frame is complete before the part's closing bytes are read.
    for (int i = 0; i < 500 && (reader->GetVideoPosition() < 1 || reader->GetBytesReceived() < static_cast<int64_t>(part.size())); ++i)
    {
        managed::NativeCodeScope native;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(reader->GetVideoPosition(), 1);
    // The reader's thread has the frame, but the framebuffer and the mirrored fields change only
    // in the view's Update.
    view->Update();
    EXPECT_EQ(view->bytesReceived, reader->GetBytesReceived());
    EXPECT_EQ(view->bytesReceived, static_cast<int64_t>(part.size()));
    EXPECT_EQ(Text(view->status.Get()), Text(reader->GetStatus().Get()));
    ExpectColour(Shown(view.Get()), VeltoEngine::Color32(40, 80, 120, 255), 6, "the newest frame");
    EXPECT_EQ(reader->GetVideoTrack()->width, 8);
    view->OnGUI();
    // A stream view draws the whole texture directly, where the file view goes through a source
    // rectangle.
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"depth 0", "whole"}));

    // Fetched while the movie is still open, because Disconnect clears it and the test wants to
    // wait for the thread afterwards.
    Ref<managed::Thread> thread = reader->GetThread();
    view->Disconnect();
    EXPECT_FALSE(view->movie);
    EXPECT_FALSE(view->IsConnected());
    server.OpenGate();
    // Lets the reader's thread end before the scene is torn down, so it cannot touch objects while
    // they are being destroyed.
    if (thread)
        thread->Join();
}

TEST_F(MovieViewTest, AConnectThatFailsReturnsFalseAndLogsWithoutRaising)
{
    Ref<MovieStreamView> view = MakeView<MovieStreamView>();
    EXPECT_TRUE(view->Reconnect()) << "no URL: nothing to do";
    EXPECT_FALSE(view->IsConnected());
    ErrorLogCapture log;
    // The authorisation is shared by the whole program, so it is granted again straight after the
    // one call that needs it refused.
    SetCameraAuthorized(false);
    EXPECT_FALSE(view->Connect(managed::String::Create("webcam://front").Get())) << "the camera refused";
    SetCameraAuthorized(true);
    EXPECT_FALSE(view->Connect(managed::String::Create("ftp://127.0.0.1/stream").Get())) << "no source for the scheme";
    // The URL is kept even when Connect fails. Reconnect therefore tries the ftp address again and
    // fails, where the first call had no URL and returned true.
    EXPECT_FALSE(view->Reconnect());
    // Two failed connects and one failed reconnect, each logged once. The Reconnect without a URL
    // logs nothing and came before the capture began.
    EXPECT_EQ(log.Errors().size(), 3u);
    EXPECT_FALSE(view->movie);
    EXPECT_FALSE(view->IsConnected());
}

TEST_F(MovieViewTest, ViewEventsCombineAndRemoveTheirHandlers)
{
    std::vector<std::string> events;
    std::vector<std::string>* log = &events;
    Ref<MovieFileView> view = MakeView<MovieFileView>();
    // Both handlers are kept in references because removing one needs the same object that was
    // added.
    Ref<MovieViewEvent> first = MovieViewEvent::Create([log](Ref<MovieViewBase>) { log->push_back("first"); });
    Ref<MovieViewEvent> second = MovieViewEvent::Create([log](Ref<MovieViewBase>) { log->push_back("second"); });
    view->add_onPlay(first.Get());
    view->add_onPlay(second.Get());
    view->play = true;
    view->Update();
    // Handlers run in the order they were added.
    EXPECT_EQ(events, (std::vector<std::string>{"first", "second"}));
    view->remove_onPlay(first.Get());
    // The event is raised on the change from stopped to playing, so an update has to see play as
    // false before setting it again counts as a new start.
    view->play = false;
    view->Update();
    view->play = true;
    view->Update();
    // Only "second" is new in the list: removing the first handler leaves the other in place.
    EXPECT_EQ(events, (std::vector<std::string>{"first", "second", "second"}));
}
// A field left undescribed would be skipped by the collector's tracing: a
// held movie, texture or handler list could be freed while a view uses it.
TEST(MovieKitLayoutTest, EveryClassOfTheKitIsFullyDescribed)
{
    const managed::Image* image = managed::FindImage(MovieKit::kAppAssemblyFileName);
    ASSERT_NE(image, nullptr);
    int classes = 0;
    for (const managed::Class* klass : image->GetClasses())
    {
        core::string problems;
        // An expectation and not an assertion, so the audit goes on to the remaining classes and
        // names every faulty one in a single run.
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << klass->GetFullName().c_str() << ": " << problems.c_str();
        ++classes;
    }
    // An image with no classes would pass the loop without a single check, so a minimum count
    // makes sure the audit had something to look at.
    EXPECT_GE(classes, 40);
}
} // namespace
