/*
 * Drives the movie kit from a panel of buttons and context menu entries: playing a file or stream,
 * extracting frames and raw tracks, remuxing, switching movies and capturing a webcam. Playback
 * actions find or add a view on the same game object and return early when the application isn't
 * playing. File jobs go through RunWork, which runs them in place or on a background worker, while
 * webcam capture and movie switching are coroutines. The actions share the path fields, and those
 * that write movies or raw tracks use the same outputPath, so one result replaces or overwrites
 * another.
 */
#include "App/Media/Movies/MovieKitDemo.h"

#include <cstdio>
#include <string>

#include "App/Media/Movies/AviContainerWriter.h"
#include "App/Media/Movies/LiveSources.h"
#include "App/Media/Movies/MovieDemoTexts.h"
#include "App/Media/Movies/MovieOpener.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/ImageConversion.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Random.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace MovieKit
{
namespace
{
using managed::FileMode;
using managed::FileStream;

Ref<managed::String> Text(const char* text)
{
    return managed::String::Create(text);
}

void Log(const std::string& text)
{
    VeltoEngine::Debug::Log(managed::String::Create(text.c_str()).Get());
}

// The file must exist; Open raises for a missing one.
Ref<FileStream> OpenForReading(managed::String* path)
{
    return managed::New<FileStream>(path, FileMode::Open);
}

// Written whole: a new or truncated file.
void WriteWhole(managed::String* path, const Array<uint8_t>* bytes)
{
    Ref<FileStream> file = managed::New<FileStream>(path, FileMode::Create);
    file->Write(bytes, 0, bytes->GetLength());
    file->Close();
}

// Reuses the view already on the object, so pressing a button again doesn't add a second component
// of that type.
template <class View> Ref<View> TakeOrAdd(VeltoEngine::MonoBehaviour& behaviour)
{
    Ref<View> view = behaviour.GetComponent<View>();
    if (!VeltoEngine::Object::op_Implicit(view.Get()))
        view = behaviour.get_gameObject()->AddComponent<View>();
    return view;
}

// The views' unload: the audio source stopped, the movie released.
void Unload(MovieViewBase& view)
{
    if (!view.movie)
        return;
    // The sound is stopped before the movie behind it is released. An object without an audio
    // source skips this step.
    if (Ref<managed::Object> source = GetMovieAudioServices().FindSource(view.get_gameObject().Get()))
        GetMovieAudioServices().Stop(source.Get());
    MovieOpener::Unload(view.movie.Get());
    // Clearing the reference makes a second unload return at the test above.
    view.movie = nullptr;
}

// The track's payload written whole to the output, the track checked first
// so that an absent one leaves an existing output file as it was.
void ExtractRaw(managed::String* inputPath, managed::String* outputPath, bool video)
{
    Ref<FileStream> input = OpenForReading(inputPath);
    Ref<ContainerReader> reader;
    Ref<Array<uint8_t>> payload = video ? MovieOpener::ExtractRawVideo(input.Get(), reader) : MovieOpener::ExtractRawAudio(input.Get(), reader);
    // The reader goes before the stream it reads from. It can be null here, hence the test.
    if (reader)
        reader->Shutdown(false);
    input->Close();
    // Raised only after the reader and input are closed, so a movie without the wanted track
    // doesn't leave the input file open.
    if (!payload)
        RaiseMovieFormatError(DemoTexts::kNoTrackToExtract, managed::String::ToUTF8(inputPath).c_str(), video ? "video" : "audio");
    WriteWhole(outputPath, payload.Get());
}
} // namespace

MovieKitDemo::MovieKitDemo()
    : inputPath(Text(DemoTexts::kInputPath)), outputPath(Text(DemoTexts::kOutputPath)), framePngPath(Text(DemoTexts::kFramePngPath)),
      streamUrl(Text(DemoTexts::kStreamUrl))
{
}

void MovieKitDemo::PlayFileForever()
{
    if (!VeltoEngine::Application::get_isPlaying())
        return;
    Ref<MovieFileView> view = TakeOrAdd<MovieFileView>(*this);
    view->LoadStream(OpenForReading(inputPath.Get()).Get(), nullptr);
    view->drawToScreen = true;
    view->play = true;
    view->loop = true;
    // One handler is made on first use and kept in a field for later presses.
    if (!m_LoopHandler)
        m_LoopHandler = MovieViewEvent::Create(this, &MovieKitDemo::OnLoop);
    view->add_onLoop(m_LoopHandler.Get());
}

// Called through the view's onLoop event each time playback wraps to the start.
void MovieKitDemo::OnLoop(Ref<MovieViewBase>)
{
    Log(DemoTexts::kLooped);
}

void MovieKitDemo::PlayHttpStream()
{
    if (!VeltoEngine::Application::get_isPlaying())
        return;
    Ref<MovieStreamView> view = TakeOrAdd<MovieStreamView>(*this);
    view->Connect(streamUrl.Get(), nullptr);
    view->drawToScreen = true;
    view->play = true;
}

// Both kinds of view may be on the object, so each is looked up and unloaded on its own; an absent
// one is skipped.
void MovieKitDemo::StopAndUnload()
{
    if (!VeltoEngine::Application::get_isPlaying())
        return;
    Ref<MovieFileView> fileView = GetComponent<MovieFileView>();
    if (VeltoEngine::Object::op_Implicit(fileView.Get()))
    {
        fileView->play = false;
        Unload(*fileView);
    }
    Ref<MovieStreamView> streamView = GetComponent<MovieStreamView>();
    if (VeltoEngine::Object::op_Implicit(streamView.Get()))
        Unload(*streamView);
}

// Runs directly in the caller and not through RunWork, because it works with engine textures. The
// opener fills frameTexture, the decoder draws the chosen frame into it, and the PNG is made from
// it before anything is released.
void MovieKitDemo::ExtractOneFrame()
{
    Ref<MovieInput> input = managed::New<MovieInput>();
    input->stream = OpenForReading(inputPath.Get());
    Ref<VeltoEngine::Texture2D> frameTexture;
    Ref<managed::Object> audioClip;
    Ref<OpenedMovie> movie = MovieOpener::Open(input.Get(), nullptr, frameTexture, audioClip);
    if (movie->reader->HasVideo())
    {
        // SetPosition has to come first, as DecodeNext takes the frame at the current position.
        movie->videoDecoder->SetPosition(frameIndex);
        movie->videoDecoder->DecodeNext();
    }
    WriteWhole(framePngPath.Get(), VeltoEngine::ImageConversion::EncodeToPNG(frameTexture.Get()).Get());
    Log(std::string(DemoTexts::kFrameWritten) + std::to_string(frameIndex));
    // The file and the frame texture are released: a press must not keep them.
    MovieOpener::Unload(movie.Get());
    if (frameTexture)
        VeltoEngine::Object::DestroyWithoutDelay(frameTexture.Get());
}

// Only starts the job; RemuxWork does the copying, possibly on another thread.
void MovieKitDemo::RemuxHalfFrames()
{
    RunWork(MovieKitWork::Create(this, &MovieKitDemo::RemuxWork).Get());
}

// Copies the movie with half of its video frames and all the audio read alongside them. The paths
// are read when the job runs, not when the button was pressed, so changing the fields meanwhile
// can affect it.
void MovieKitDemo::RemuxWork()
{
    Ref<FileStream> input = OpenForReading(inputPath.Get());
    Ref<ContainerReader> reader = ContainerReader::ForStream(input.Get());
    reader->Init(input.Get(), nullptr);
    Ref<FileStream> output = managed::New<FileStream>(outputPath.Get(), FileMode::OpenOrCreate);
    Ref<AviContainerWriter> writer = managed::New<AviContainerWriter>(32, 2000000000);
    // A separate description is built, so halving the rate below leaves the reader's own track
    // alone.
    Ref<VideoTrackInfo> video = managed::New<VideoTrackInfo>(reader->GetVideoTrack().Get());
    const float sourceRate = video->frameRate;
    // Half the frames at half the rate keep the duration: 300 frames at 30 per second and 150 at
    // 15 both last 10 seconds. sourceRate keeps the old value for the audio arithmetic.
    video->frameRate = sourceRate / 2.0f;
    Ref<AudioTrackInfo> audio = reader->GetAudioTrack();
    writer->Init(output.Get(), video.Get(), audio.Get());

    Ref<Array<uint8_t>> frame;
    Ref<Array<uint8_t>> samples;
    int32_t frameBytes = reader->ReadVideoFrame(frame);
    // A byte count of zero or less from the reader ends the copy.
    while (frameBytes > 0)
    {
        if (!audio)
            managed::RaiseNullReferenceException("The movie has no audio track to remux.");
        // The audio that belongs to one source frame: 44100 samples per second at 25 frames per
        // second give 1764. The cast drops any fraction.
        const int32_t sampleFrames = static_cast<int32_t>(static_cast<float>(audio->sampleRate) / sourceRate);
        const int32_t samplesRead = reader->ReadAudioSamples(samples, sampleFrames);
        // Writes only at odd reader positions, which thins the video to every second frame. The
        // audio below is written for each source frame, so the sound stays complete.
        if (reader->GetVideoPosition() % 2 == 1)
            writer->WriteVideoFrame(frame.Get(), frameBytes);
        // Uses the count actually read, so a short last read writes only what it holds. 1764
        // sample frames of 4 bytes make 7056 bytes.
        writer->WriteAudioSamples(samples.Get(), samplesRead * audio->bytesPerSampleFrame);
        frameBytes = reader->ReadVideoFrame(frame);
    }
    // Finish needs the output still open, so it comes before the Close calls.
    writer->Finish();
    reader->Shutdown(false);
    output->Close();
    input->Close();
}

void MovieKitDemo::ExtractRawVideo()
{
    RunWork(MovieKitWork::Create(this, &MovieKitDemo::ExtractRawVideoWork).Get());
}

void MovieKitDemo::ExtractRawAudio()
{
    RunWork(MovieKitWork::Create(this, &MovieKitDemo::ExtractRawAudioWork).Get());
}

void MovieKitDemo::ExtractRawVideoWork()
{
    ExtractRaw(inputPath.Get(), outputPath.Get(), true);
}

void MovieKitDemo::ExtractRawAudioWork()
{
    ExtractRaw(inputPath.Get(), outputPath.Get(), false);
}

void MovieKitDemo::SwitchMoviesInstantly()
{
    if (!VeltoEngine::Application::get_isPlaying())
        return;
    StartCoroutine(SwitchMovies().Get());
}

Ref<managed::IEnumerator> MovieKitDemo::SwitchMovies()
{
    // Called first because it makes sure the view exists that the next line looks up.
    PlayFileForever();
    Ref<MovieFileView> view = GetComponent<MovieFileView>();
    // Has no exit of its own: the coroutine keeps reloading the input file, waiting between 0.25
    // and 2 seconds each time, for as long as the engine runs it.
    for (;;)
    {
        co_yield managed::New<VeltoEngine::WaitForSeconds>(VeltoEngine::Random::Range(0.25f, 2.0f));
        view->LoadStream(OpenForReading(inputPath.Get()).Get(), nullptr);
    }
}

void MovieKitDemo::CaptureWebcamToFile()
{
    if (!VeltoEngine::Application::get_isPlaying())
        return;
    StartCoroutine(CaptureWebcam().Get());
}

// Records webcam frames at a fixed rate, whatever the pace of the engine's frames. Elapsed real
// time decides how many frames the file should have by now, and the latest picture is written as
// often as needed to reach that number.
Ref<managed::IEnumerator> MovieKitDemo::CaptureWebcam()
{
    Ref<managed::String> url = Text(LiveSourceReader::kWebcamPrefix);
    Ref<LiveSourceReader> reader = LiveSourceReader::ForUrl(url.Get());
    reader->Connect(url.Get(), nullptr);
    Ref<VideoTrackInfo> video = managed::New<VideoTrackInfo>(reader->GetVideoTrack().Get());
    video->frameRate = static_cast<float>(kCaptureFrameRate);
    Ref<AviContainerWriter> writer = managed::New<AviContainerWriter>(32, 2000000000);
    Ref<FileStream> output = managed::New<FileStream>(outputPath.Get(), FileMode::OpenOrCreate);
    // Null for the audio track: the capture has video only.
    writer->Init(output.Get(), video.Get(), nullptr);
    const float start = VeltoEngine::Time::get_realtimeSinceStartup();
    // The index of the last frame written. Starting at -1 makes frame 0 due at once, when the
    // elapsed time is still near zero.
    int32_t written = -1;
    Ref<Array<uint8_t>> frame;
    for (;;)
    {
        // This is also the field that picks the frame for ExtractOneFrame, so a capture changes
        // that choice.
        frameIndex = reader->GetVideoPosition();
        const int32_t frameBytes = reader->ReadVideoFrame(frame);
        // The frame index that should be written by now. At a rate of 10, for example, 1.23
        // seconds give 12.
        const int32_t due = VeltoEngine::Mathf::RoundToInt((VeltoEngine::Time::get_realtimeSinceStartup() - start) * kCaptureFrameRate);
        if (due - written > 1)
            VeltoEngine::Debug::LogWarning(
                managed::String::Create((std::string(DemoTexts::kCaptureBehind) + std::to_string(due - written) + DemoTexts::kCaptureBehindEnd).c_str()).Get());
        // Repeats the current picture to fill a gap: with 11 written and 14 due, it goes out three
        // times. If nothing is due, the picture isn't written at all, which keeps playback at real
        // speed in both cases.
        while (written < due)
        {
            writer->WriteVideoFrame(frame.Get(), frameBytes);
            ++written;
        }
        co_yield nullptr;
        // Tests the value computed before the yield, so the capture ends on the engine frame after
        // the limit was reached.
        if (due >= kCaptureDueFrames)
            break;
    }
    // The writer completes the file while the output is open; the reader is then shut down and the
    // output closed.
    writer->Finish();
    reader->Shutdown(false);
    output->Close();
    Log(DemoTexts::kCaptureDone);
}

// Draws the panel and runs the pressed action on the spot, since Button returns true in the pass
// that takes the click. Each Begin call needs its matching End in the same pass, the rows inside
// the area.
void MovieKitDemo::OnGUI()
{
    MovieDemoGUIServices& gui = GetMovieDemoGUIServices();
    const float width = static_cast<float>(gui.ScreenWidth());
    gui.SetDepth(-1);
    gui.Label(VeltoEngine::Rect(10, 3, width - 220, 70), DemoTexts::kPanelTitle);
    gui.BeginArea(VeltoEngine::Rect(10, 40, width - 220, 200));
    constexpr float kButtonHeight = 25;
    gui.BeginHorizontal();
    if (gui.Button(DemoTexts::kButtonPlayFile, kButtonHeight))
        PlayFileForever();
    if (gui.Button(DemoTexts::kButtonPlayStream, kButtonHeight))
        PlayHttpStream();
    if (gui.Button(DemoTexts::kButtonStop, kButtonHeight))
        StopAndUnload();
    if (gui.Button(DemoTexts::kButtonExtractFrame, kButtonHeight))
        ExtractOneFrame();
    if (gui.Button(DemoTexts::kButtonRemux, kButtonHeight))
        RemuxHalfFrames();
    gui.EndHorizontal();
    gui.BeginHorizontal();
    if (gui.Button(DemoTexts::kButtonSwitch, kButtonHeight))
        SwitchMoviesInstantly();
    if (gui.Button(DemoTexts::kButtonRawVideo, kButtonHeight))
        ExtractRawVideo();
    if (gui.Button(DemoTexts::kButtonRawVideoAgain, kButtonHeight))
        ExtractRawVideo();
    if (gui.Button(DemoTexts::kButtonCapture, kButtonHeight))
        CaptureWebcamToFile();
    gui.EndHorizontal();
    gui.EndArea();
    gui.Label(VeltoEngine::Rect(width - 170, 10, 200, 70), DemoTexts::kPanelHint);
}

// Adapts a work delegate without parameters to the signature the worker's DoWork event demands;
// the sender and arguments aren't used.
void MovieKitWorkClosure::Run(Ref<managed::Object>, Ref<managed::DoWorkEventArgs>)
{
    work->Invoke();
}

// Runs a job in place or on a worker, as runInBackground says. Jobs must therefore be able to run
// off the main thread. A null job raises before anything starts.
void MovieKitDemo::RunWork(MovieKitWork* work)
{
    if (!work)
        managed::RaiseArgumentNullException("work");
    if (!runInBackground)
    {
        // In place, the caller waits for the job, and an exception from it passes to the caller
        // before the done message is logged.
        work->Invoke();
        Log(DemoTexts::kWorkDone);
        return;
    }
    // A new worker for each job, because a BackgroundWorker refuses a second start while it is
    // busy.
    Ref<managed::BackgroundWorker> worker = managed::New<managed::BackgroundWorker>();
    Ref<MovieKitWorkClosure> closure = managed::New<MovieKitWorkClosure>(work);
    worker->add_DoWork(managed::DoWorkEventHandler::Create(closure.Get(), &MovieKitWorkClosure::Run).Get());
    if (!m_CompletionHandler)
        m_CompletionHandler = managed::RunWorkerCompletedEventHandler::Create(this, &MovieKitDemo::OnWorkCompleted);
    // Both handlers have to be attached before RunWorkerAsync, which starts the job at once.
    worker->add_RunWorkerCompleted(m_CompletionHandler.Get());
    worker->RunWorkerAsync();
}

void MovieKitDemo::OnWorkCompleted(Ref<managed::Object>, Ref<managed::RunWorkerCompletedEventArgs>)
{
    Log(DemoTexts::kWorkDone);
}

void MovieKitWorkClosure::Describe(managed::ClassBuilder<MovieKitWorkClosure>& d)
{
    d.Name(kNamespace, "MovieKitWorkClosure", kAppAssemblyFileName).Flags(managed::kTypeSealed);
    // The field holds the delegate that Run invokes, and is described so that the managed side
    // knows of the reference.
    d.Field("work", &MovieKitWorkClosure::work, managed::kFieldPublic);
    d.Method<&MovieKitWorkClosure::Run>("Run").Params({"sender", "args"});
}
MANAGED_CLASS_DEFINE(MovieKitWorkClosure)

void MovieKitDemo::Describe(managed::ClassBuilder<MovieKitDemo>& d)
{
    using namespace managed;
    d.Name(kNamespace, "MovieKitDemo", kAppAssemblyFileName).Flags(kTypeSealed);
    d.Field("inputPath", &MovieKitDemo::inputPath, kFieldPublic);
    d.Field("outputPath", &MovieKitDemo::outputPath, kFieldPublic);
    d.Field("framePngPath", &MovieKitDemo::framePngPath, kFieldPublic);
    d.Field("frameIndex", &MovieKitDemo::frameIndex, kFieldPublic);
    d.Field("streamUrl", &MovieKitDemo::streamUrl, kFieldPublic);
    d.Field("runInBackground", &MovieKitDemo::runInBackground, kFieldPublic);
    // The described names of the two handler fields differ from the C++ ones, so look them up in
    // managed data without the m_ prefix.
    d.Field("loopHandler", &MovieKitDemo::m_LoopHandler, kFieldPrivate);
    d.Field("completionHandler", &MovieKitDemo::m_CompletionHandler, kFieldPrivate);
    // The ContextMenu attribute is what offers a method in the component's menu. Methods described
    // without it, such as RunWork, aren't offered there.
    d.Method<&MovieKitDemo::PlayFileForever>("PlayFileForever").Attribute<VeltoEngine::ContextMenu>(DemoTexts::kPlayFileForever);
    d.Method<&MovieKitDemo::PlayHttpStream>("PlayHttpStream").Attribute<VeltoEngine::ContextMenu>(DemoTexts::kPlayHttpStream);
    d.Method<&MovieKitDemo::StopAndUnload>("StopAndUnload").Attribute<VeltoEngine::ContextMenu>(DemoTexts::kStopAndUnload);
    d.Method<&MovieKitDemo::ExtractOneFrame>("ExtractOneFrame").Attribute<VeltoEngine::ContextMenu>(DemoTexts::kExtractOneFrame);
    d.Method<&MovieKitDemo::RemuxHalfFrames>("RemuxHalfFrames").Attribute<VeltoEngine::ContextMenu>(DemoTexts::kRemuxHalfFrames);
    d.Method<&MovieKitDemo::ExtractRawVideo>("ExtractRawVideo").Attribute<VeltoEngine::ContextMenu>(DemoTexts::kExtractRawVideo);
    d.Method<&MovieKitDemo::ExtractRawAudio>("ExtractRawAudio").Attribute<VeltoEngine::ContextMenu>(DemoTexts::kExtractRawAudio);
    d.Method<&MovieKitDemo::RunWork>("RunWork").Params({"work"});
    d.Method<&MovieKitDemo::OnGUI>("OnGUI", kMethodPrivate);
    d.Method<&MovieKitDemo::SwitchMoviesInstantly>("SwitchMoviesInstantly").Attribute<VeltoEngine::ContextMenu>(DemoTexts::kSwitchMoviesInstantly);
    d.Method<&MovieKitDemo::SwitchMovies>("SwitchMovies", kMethodPrivate);
    d.Method<&MovieKitDemo::CaptureWebcamToFile>("CaptureWebcamToFile").Attribute<VeltoEngine::ContextMenu>(DemoTexts::kCaptureWebcamToFile);
    d.Method<&MovieKitDemo::CaptureWebcam>("CaptureWebcam", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(MovieKitDemo)

void RegisterMovieKitDemoClasses(managed::Image& image)
{
    // The delegate and closure types are registered along with the component, since its file jobs
    // create instances of both.
    image.Register<MovieKitWork>();
    image.Register<MovieKitWorkClosure>();
    image.Register<MovieKitDemo>();
}
} // namespace MovieKit
