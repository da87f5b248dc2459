/*
 * Passes camera frames and audio samples to the native video recorder and brings its two callbacks
 * back into managed code. A committed texture stays in a shared table, keyed by its native
 * pointer, until the native side reports it encoded; its release then goes through the recording's
 * work queue. When the file is finished, the queue is detached, given the path delivery and let
 * go. A queue in place thus means a recording is running or its file is still being finished, and
 * a new start is refused. A separate ticker queue keeps issuing the native render event by
 * enqueuing its own action again.
 */
#include "App/Media/Recording/NativeTextureRecorder.h"

#include "App/Media/Recording/NativeRecorderBridge.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "Host/ManagedRuntime/ClassLibrary/Interlocked.h"
#include "Host/ManagedRuntime/ClassLibrary/Monitor.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Host/ManagedRuntime/Thread.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Graphics.h"

namespace Recording
{
namespace
{
using managed::Ref;
using VeltoEngine::RenderTexture;

// What AcquireFrame asks of the temporary pool.
constexpr int32_t kFrameDepthBits = 24;
constexpr auto kFrameColorFormat = static_cast<VeltoEngine::RenderTextureFormat>(7);
constexpr auto kFrameColorSpace = static_cast<VeltoEngine::RenderTextureReadWrite>(0);
constexpr int32_t kFrameSamples = 1;

PlatformRecorderBStatics& RecorderStatics()
{
    return *managed::GetStatics<PlatformRecorderBStatics>();
}

RenderEventTickerStatics& TickerStatics()
{
    return *managed::GetStatics<RenderEventTickerStatics>();
}

// The native recorder's callbacks are plain entry points; each call runs
// attached to the managed runtime.
void NativeFrameEncoded(intptr_t frameHandle)
{
    managed::ThreadAttachScope attached;
    PlatformRecorderB::OnNativeCallback(frameHandle);
}

void NativeRecordingFinished(const char* path)
{
    managed::ThreadAttachScope attached;
    PlatformRecorderB::OnRecordingFinished(path);
}

// The release of one pending texture, as a queued action.
struct PendingTextureRelease
{
    // The action carries just the handle. The texture is looked up when the action runs, and the
    // table's reference keeps it alive until then.
    intptr_t frameHandle;
    void operator()() const;
};
} // namespace

void PlatformRecorderBStatics::Describe(managed::ClassBuilder<PlatformRecorderBStatics>& d)
{
    using namespace managed;
    d.Name(kRecordingNamespace, "PlatformRecorderB/Statics", kAppAssembly);
    d.Field("pendingTextures", &PlatformRecorderBStatics::pendingTextures, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(PlatformRecorderBStatics)

void PlatformRecorderBStatics::Initialize()
{
    pendingTextures = managed::New<managed::Collections::Generic::Dictionary<intptr_t, Ref<RenderTexture>>>();
}

void PlatformRecorderB::Describe(managed::ClassBuilder<PlatformRecorderB>& d)
{
    using namespace managed;
    d.Name(kRecordingNamespace, "PlatformRecorderB", kAppAssembly).Flags(kTypeSealed).Implements<IPlatformRecorder>();
    d.Field("configuration", &PlatformRecorderB::configuration, kFieldPrivate);
    d.Field("finishedHandler", &PlatformRecorderB::finishedHandler, kFieldPrivate);
    d.Field("audioSource", &PlatformRecorderB::audioSource, kFieldPrivate);
    d.Field("queue", &PlatformRecorderB::queue, kFieldPrivate);
    d.Field("queueGate", &PlatformRecorderB::queueGate, kFieldPrivate);
    d.Field("samplesPerBuffer", &PlatformRecorderB::samplesPerBuffer, kFieldPrivate);
    d.StaticField("pendingTextures", &PlatformRecorderBStatics::pendingTextures, kFieldPrivate);
    d.Method<&PlatformRecorderB::Construct>(".ctor", kMethodPublic);
    d.Property<&PlatformRecorderB::get_IsRecording>("IsRecording");
    d.Method<&PlatformRecorderB::StartRecording>("StartRecording", kMethodPublic | kMethodVirtual)
        .Params({"configuration", "handler", "audioSource"});
    d.Method<&PlatformRecorderB::StopRecording>("StopRecording", kMethodPublic | kMethodVirtual);
    d.Method<&PlatformRecorderB::AcquireFrame>("AcquireFrame", kMethodPublic | kMethodVirtual);
    d.Method<&PlatformRecorderB::CommitFrame>("CommitFrame", kMethodPublic | kMethodVirtual).Params({"frame"});
    d.Method<&PlatformRecorderB::CommitSamples>("CommitSamples", kMethodPublic | kMethodVirtual).Params({"samples", "timestamp"});
    d.Method<&PlatformRecorderB::OnNativeCallback>("OnNativeCallback", kMethodPrivate | kMethodStatic).Params({"handle"});
}
MANAGED_CLASS_DEFINE(PlatformRecorderB)

Ref<PlatformRecorderB> PlatformRecorderB::Create()
{
    Ref<PlatformRecorderB> recorder = managed::New<PlatformRecorderB>();
    recorder->Construct();
    return recorder;
}

void PlatformRecorderB::Construct()
{
    // Guards the queue field, which StartRecording sets and the native callbacks read or take
    // away. It is made before the callbacks are registered, because they lock it as soon as they
    // arrive.
    queueGate = managed::New<managed::Object>();
    const core::string folder = managed::String::ToUTF8(VeltoEngine::Application::get_persistentDataPath().Get());
    // The folder text belongs to a local string, so the pointer is valid only until this method
    // returns.
    GetNativeRecorderEntries().setCallbacks(&NativeFrameEncoded, &NativeRecordingFinished, folder.c_str());
    // Does nothing if an earlier recorder has already set the ticker going.
    RenderEventTicker::Initialize();
    VeltoEngine::Debug::Log(managed::String::Create(Messages::kNativeRecorderReady).Get());
}

bool PlatformRecorderB::get_IsRecording()
{
    return GetNativeRecorderEntries().isRecording();
}

Ref<WorkQueue> PlatformRecorderB::GetQueue()
{
    // The lock covers copying the reference. The caller's copy keeps the queue alive even if
    // OnRecordingFinished empties the field right afterwards.
    managed::MonitorScope lock(queueGate.Get());
    return queue;
}

void PlatformRecorderB::StartRecording(RecordingConfiguration started, RecordingFinishedHandler* handler, IRecordingAudioSource* source)
{
    // StopRecording leaves the queue in place and OnRecordingFinished removes it, so this also
    // refuses a start between the two. The return comes before the fields are touched, which keeps
    // the earlier recording's settings and handler.
    if (GetQueue())
    {
        VeltoEngine::Debug::LogError(managed::String::Create(Messages::kStillFinishing).Get());
        return;
    }
    // Whole-number division rounds both sizes down to even ones: 1081 becomes 1080. The rounded
    // values are stored as the configuration too, so the textures from AcquireFrame match the size
    // given to the native side.
    started.width = started.width / 2 * 2;
    started.height = started.height / 2 * 2;
    if (started.framerate <= 0)
        started.framerate = kDefaultFramerate;
    {
        // The queue is created outside the lock and is in place before the native start, so a
        // callback that arrives early already finds it.
        Ref<WorkQueue> created = WorkQueue::Create();
        managed::MonitorScope lock(queueGate.Get());
        queue = created;
    }
    configuration = started;
    finishedHandler = handler;
    audioSource = source;
    const int32_t sampleRate = source ? source->get_SampleRate() : 0;
    const int32_t sampleCount = source ? source->get_SampleCount() : 0;
    const int32_t channelCount = source ? source->get_ChannelCount() : 0;
    // Stored atomically because CommitSamples reads it on the audio thread. A buffer of 1024
    // samples with 2 channels gives 2048 values; without an audio source it is 0, and
    // CommitSamples then drops what it is given.
    managed::Interlocked::Exchange(samplesPerBuffer, sampleCount * channelCount);
    GetNativeRecorderEntries().start(started.width, started.height, started.framerate, started.bitrate, started.keyframeInterval,
                                     source != nullptr, sampleRate, sampleCount, channelCount);
    // The native start returns nothing, so its success is read from the recording state.
    if (GetNativeRecorderEntries().isRecording())
        return;
    // The native side refused (it logged why): no file will ever be reported,
    // so the queue goes now, and the next start is not held up waiting.
    Ref<WorkQueue> unused;
    {
        // The field is emptied under the lock, and the queue is released after the lock is given
        // up.
        managed::MonitorScope lock(queueGate.Get());
        unused = std::move(queue);
        queue = nullptr;
    }
    unused->Release();
    // Dropped without being disposed: after a failed start the tap is still the caller's, and
    // StartWithTap destroys it.
    audioSource = nullptr;
}

void PlatformRecorderB::StopRecording()
{
    // Taken out of the field first, so a second stop does not dispose the source again. Disposing
    // comes before the native stop, and a source without IDisposable is merely let go.
    if (Ref<IRecordingAudioSource> source = std::move(audioSource))
    {
        audioSource = nullptr;
        if (managed::IDisposable* disposable = managed::InterfaceOf<managed::IDisposable>(Ref<managed::Object>(source).GetObject()))
            disposable->Dispose();
    }
    // The work queue stays: frames still being encoded need it for their release, and the finished
    // file needs it for the path delivery.
    GetNativeRecorderEntries().stop();
}

Ref<RecordingFrame> PlatformRecorderB::AcquireFrame()
{
    // The texture comes from the engine's temporary pool. In this class it goes back by way of
    // CommitFrame and the encoded callback, so an acquired frame has to be committed.
    Ref<RenderTexture> texture =
        RenderTexture::GetTemporaryFull(configuration.width, configuration.height, kFrameDepthBits, kFrameColorFormat, kFrameColorSpace,
                                        kFrameSamples, VeltoEngine::RenderTextureMemoryless::None, VeltoEngine::VRTextureUsage::None, false);
    return RecordingFrame::Create(texture.Get(), RecordingFrame::get_CurrentTimestamp());
}

void PlatformRecorderB::CommitFrame(RecordingFrame* frame)
{
    if (!frame || !frame->texture)
        managed::RaiseNullReferenceException();
    const intptr_t handle = frame->texture->GetNativeTexturePtr();
    // Entered before the native call, because the encoded callback may come before that call
    // returns; a release that finds no entry does nothing, and the texture would stay out of the
    // pool.
    RecorderStatics().pendingTextures->SetItem(handle, frame->texture);
    GetNativeRecorderEntries().encodeFrame(handle, frame->timestamp);
}

void PlatformRecorderB::CommitSamples(managed::Array<float>* samples, int64_t timestamp)
{
    // Comes before the null check, so a missing buffer outside a recording is ignored, while
    // during one it raises the exception.
    if (!GetNativeRecorderEntries().isRecording())
        return;
    if (!samples)
        managed::RaiseNullReferenceException();
    // Exchanging 0 for 0 changes nothing and serves as an atomic read of the value set by
    // StartRecording.
    const int32_t needed = managed::Interlocked::CompareExchange(samplesPerBuffer, 0, 0);
    // The native side gets a pointer and no length, so an array shorter than the format it was
    // told would be read past its end. At 2048 values per buffer, an array of 1024 is dropped
    // whole.
    if (needed <= 0 || samples->GetLength() < needed)
        return;
    GetNativeRecorderEntries().encodeSamples(samples->Data(), timestamp);
}

Ref<WorkQueue> PlatformRecorderB::CurrentQueue()
{
    // The native callbacks carry no recorder, so it is found through the core. The result is null
    // when the core uses another implementation or this one has no queue.
    Ref<IPlatformRecorder> current = RecorderCore::get_Implementation();
    Ref<PlatformRecorderB> recorder = managed::As<PlatformRecorderB>(Ref<managed::Object>(current).GetObject());
    return recorder ? recorder->GetQueue() : nullptr;
}

void PlatformRecorderB::OnNativeCallback(intptr_t frameHandle)
{
    // Runs on whichever thread the native side calls from, so it leaves the table and the texture
    // alone and only queues the release.
    if (Ref<WorkQueue> target = CurrentQueue())
        target->Enqueue(FrameAction::Create(PendingTextureRelease{frameHandle}).Get());
}

void PendingTextureRelease::operator()() const
{
    PlatformRecorderBStatics& statics = RecorderStatics();
    Ref<RenderTexture> texture;
    // A handle that is not in the table, for example one reported twice, is passed over, so a
    // texture is not released a second time.
    if (!statics.pendingTextures->TryGetValue(frameHandle, texture))
        return;
    // The entry goes before the texture does: once back in the pool, the same texture may be
    // handed out again and committed under the same handle.
    statics.pendingTextures->Remove(frameHandle);
    RenderTexture::ReleaseTemporary(texture.Get());
}

void PlatformRecorderB::OnRecordingFinished(const char* path)
{
    Ref<IPlatformRecorder> current = RecorderCore::get_Implementation();
    Ref<PlatformRecorderB> recorder = managed::As<PlatformRecorderB>(Ref<managed::Object>(current).GetObject());
    if (!recorder)
        return;
    Ref<WorkQueue> target;
    {
        // Taking the queue under the lock lets one report through; a second one finds null and
        // returns. From here on GetQueue is empty, so the finished handler may itself start the
        // next recording.
        managed::MonitorScope lock(recorder->queueGate.Get());
        target = std::move(recorder->queue);
        recorder->queue = nullptr;
    }
    if (!target)
        return;
    Ref<FinishedPathDelivery> delivery = managed::New<FinishedPathDelivery>();
    delivery->recorder = recorder;
    // Copied into a managed string because the delivery may run after this callback has returned.
    // A null path is delivered as an empty string, not as null.
    delivery->path = managed::String::Create(path != nullptr ? path : "");
    target->Enqueue(FrameAction::Create(delivery.Get(), &FinishedPathDelivery::Run).Get());
    // Follows the last Enqueue, since the queue is given up here.
    target->Release();
}

void PlatformRecorderB::WaitForFinishedFiles()
{
    void (*wait)() = GetNativeRecorderEntries().waitForFinishedFiles;
    // An entry table may leave this function null, in which case there is nothing to wait for.
    if (wait == nullptr)
        return;
    // The writers' reports attach to the runtime and make objects: a
    // collection they start must not wait for this thread.
    managed::NativeCodeScope waiting;
    // On return the finished reports have been made, but the handlers run only when the queue gets
    // to the deliveries.
    wait();
}

int32_t PlatformRecorderB::PendingTextureCount()
{
    return RecorderStatics().pendingTextures->GetCount();
}

void FinishedPathDelivery::Describe(managed::ClassBuilder<FinishedPathDelivery>& d)
{
    using namespace managed;
    d.Name(kRecordingNamespace, "PlatformRecorderB/FinishedPathDelivery", kAppAssembly).Flags(kTypeSealed);
    d.Field("recorder", &FinishedPathDelivery::recorder, kFieldPublic);
    d.Field("path", &FinishedPathDelivery::path, kFieldPublic);
    d.Method<&FinishedPathDelivery::Run>("Run");
}
MANAGED_CLASS_DEFINE(FinishedPathDelivery)

void FinishedPathDelivery::Run()
{
    // The local reference holds the handler for the length of the call, so a handler that starts a
    // new recording, and thereby replaces the field, is not freed while it runs.
    if (Ref<RecordingFinishedHandler> handler = recorder->finishedHandler)
        handler->Invoke(path.Get());
}

void RenderEventTickerStatics::Describe(managed::ClassBuilder<RenderEventTickerStatics>& d)
{
    using namespace managed;
    d.Name(kRecordingNamespace, "RenderEventTicker/Statics", kAppAssembly);
    d.Field("queue", &RenderEventTickerStatics::queue, kFieldPrivate | kFieldStatic);
    d.Field("tick", &RenderEventTickerStatics::tick, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(RenderEventTickerStatics)

void RenderEventTicker::Describe(managed::ClassBuilder<RenderEventTicker>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name(kRecordingNamespace, "RenderEventTicker", kAppAssembly).Flags(kTypeSealed | kTypeAbstract);
    d.StaticField("queue", &RenderEventTickerStatics::queue, kFieldPrivate);
    d.StaticField("tick", &RenderEventTickerStatics::tick, kFieldPrivate);
    d.Method<&RenderEventTicker::Initialize>("Initialize", kStatic);
    d.Method<&RenderEventTicker::Release>("Release", kStatic);
    d.Method<&RenderEventTicker::Tick>("Tick", kMethodPrivate | kMethodStatic);
}
MANAGED_CLASS_DEFINE(RenderEventTicker)

void RenderEventTicker::Initialize()
{
    RenderEventTickerStatics& statics = TickerStatics();
    // Construct calls this for each recorder. Without the check another tick would be enqueued
    // each time, and the render event would be issued several times per round.
    if (statics.queue)
        return;
    statics.queue = WorkQueue::Create();
    if (!statics.tick)
        statics.tick = FrameAction::Create(&RenderEventTicker::Tick);
    statics.queue->Enqueue(statics.tick.Get());
}

void RenderEventTicker::Release()
{
    RenderEventTickerStatics& statics = TickerStatics();
    if (Ref<WorkQueue> released = std::move(statics.queue))
    {
        // With the field empty, a tick that still runs does not enqueue itself again, and the
        // chain ends. The tick action is kept for a later Initialize.
        statics.queue = nullptr;
        released->Release();
    }
}

void RenderEventTicker::Tick()
{
    // Fetched anew at each tick, so a table installed later takes effect without restarting the
    // ticker.
    NativeRenderEventFunction function = GetNativeRecorderEntries().getRenderEventFunction();
    // The engine calls the function with this id later, on its render thread, where the graphics
    // context can be used; it is not run here.
    VeltoEngine::GL::IssuePluginEvent(reinterpret_cast<void*>(function), kNativeRecorderRenderEventId);
    RenderEventTickerStatics& statics = TickerStatics();
    // Enqueuing the same action again is what keeps the ticker going; no other code repeats it.
    if (statics.queue)
        statics.queue->Enqueue(statics.tick.Get());
}

void RegisterNativeTextureRecorderClasses(managed::Image& image)
{
    image.Register<PlatformRecorderB>();
    image.Register<RenderEventTicker>();
}
} // namespace Recording
