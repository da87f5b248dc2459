/*
 * Offers recorders with a common interface: one that records nothing, a read-back family that
 * feeds pixels to the native recorder, and one that forwards calls to a bridged object by method
 * name. In the read-back family a frame is taken from the temporary pool, committed, passed
 * through two queued steps, read into a CPU texture and encoded. Each recording there has its own
 * work queue, guarded by a gate because the native side's finished report takes it away, and the
 * queue's absence tells later commits to give their texture straight back. Construction must
 * precede starting, since it creates the gate and registers the callback.
 */
#include "App/Media/Recording/OtherPlatformRecorders.h"

#include <string>

#include "App/Media/Recording/NativeRecorderBridge.h"
#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Monitor.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/GCHandle.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Thread.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Graphics.h"

namespace Recording
{
namespace otherrecorders
{
using managed::Ref;
using VeltoEngine::RenderTexture;

// What AcquireFrame asks of the temporary pool (as the native-texture
// recorder does).
constexpr int32_t kFrameDepthBits = 24;
constexpr auto kFrameColorFormat = static_cast<VeltoEngine::RenderTextureFormat>(7);
constexpr auto kFrameColorSpace = static_cast<VeltoEngine::RenderTextureReadWrite>(0);
constexpr int32_t kFrameSamples = 1;
// The read-back texture's format.
constexpr auto kReadbackFormat = static_cast<VeltoEngine::TextureFormat>(5);

void Log(const char* text)
{
    VeltoEngine::Debug::Log(managed::String::Create(text).Get());
}

// Width and height rounded toward zero to even numbers, a rate of 0 or less
// made the default.
RecordingConfiguration Corrected(RecordingConfiguration configuration)
{
    // Integer division drops the odd unit before doubling: 1081 / 2 is 540, giving 1080, and -3
    // becomes -2. An even size passes through unchanged.
    configuration.width = configuration.width / 2 * 2;
    configuration.height = configuration.height / 2 * 2;
    if (configuration.framerate <= 0)
        configuration.framerate = kDefaultFramerate;
    return configuration;
}

// Takes a pooled texture of the configured size and stamps the frame with the time of acquisition,
// not of commit. The texture is borrowed, so each path a frame can take has to end in
// ReleaseTemporary.
Ref<RecordingFrame> AcquireTemporaryFrame(const RecordingConfiguration& configuration)
{
    Ref<RenderTexture> texture =
        RenderTexture::GetTemporaryFull(configuration.width, configuration.height, kFrameDepthBits, kFrameColorFormat, kFrameColorSpace,
                                        kFrameSamples, VeltoEngine::RenderTextureMemoryless::None, VeltoEngine::VRTextureUsage::None, false);
    return RecordingFrame::Create(texture.Get(), RecordingFrame::get_CurrentTimestamp());
}

// Empties the caller's reference before disposing, so a second stop, or one made from inside
// Dispose, finds nothing left to dispose. A null source is a no-op, and a source that does not
// implement IDisposable is merely let go.
void DisposeSource(Ref<IRecordingAudioSource>& source)
{
    if (Ref<IRecordingAudioSource> taken = std::move(source))
    {
        source = nullptr;
        if (managed::IDisposable* disposable = managed::InterfaceOf<managed::IDisposable>(Ref<managed::Object>(taken).GetObject()))
            disposable->Dispose();
    }
}

// Plain function handed to the native recorder as its finished callback. The calling thread has to
// be attached to the managed runtime first, because the handler allocates managed objects and
// takes a monitor; the scope covers the whole call.
void NativeReadbackFinished(const char* path)
{
    managed::ThreadAttachScope attached;
    PlatformRecorderA::OnRecordingFinished(path);
}

// The read-back copy's material: the shader by name (with the keyword when
// given); null (logged) when the data has no such shader.
Ref<VeltoEngine::Material> MakeCopyMaterial(const char* keyword)
{
    // A missing shader is not fatal: the caller stores the null material, and CopiedFrame then
    // falls back to a blit without a material.
    Ref<VeltoEngine::Shader> shader = VeltoEngine::Shader::Find(managed::String::Create(kReadbackCopyShader).Get());
    if (!shader)
    {
        VeltoEngine::Debug::LogError(managed::String::Create(Messages::kNoReadbackCopyShader).Get());
        return nullptr;
    }
    Ref<VeltoEngine::Material> material = managed::New<VeltoEngine::Material>();
    material->Construct(shader.Get());
    if (keyword != nullptr)
        material->EnableKeyword(managed::String::Create(keyword).Get());
    return material;
}

// C's and D's commit: a second frame with the first's timestamp, filled
// through the copy, the first released.
Ref<RecordingFrame> CopiedFrame(PlatformRecorderA& recorder, RecordingFrame* frame, VeltoEngine::Material* material)
{
    if (!frame || !frame->texture)
        managed::RaiseNullReferenceException();
    // The copy takes its size from the recorder's configuration, not from the incoming frame, so
    // it matches the rectangle that is read back later.
    Ref<RecordingFrame> copy = recorder.AcquireFrame();
    // AcquireFrame stamped the copy with the current time, which is later than the moment the
    // original was acquired. Without this line the encoded time would shift by the delay between
    // acquire and commit.
    copy->timestamp = frame->timestamp;
    if (material != nullptr)
        VeltoEngine::Graphics::Blit(frame->texture.Get(), copy->texture.Get(), material, -1);
    else
        VeltoEngine::Graphics::Blit(frame->texture.Get(), copy->texture.Get());
    // The original goes back to the pool only after the blit has been issued from it. From here on
    // the copy is the one texture the commit path still has to release, and the caller must not
    // use the original's texture again.
    RenderTexture::ReleaseTemporary(frame->texture.Get());
    return copy;
}
} // namespace otherrecorders
using namespace otherrecorders;

// ---- NullRecorder ----

void NullRecorder::Describe(managed::ClassBuilder<NullRecorder>& d)
{
    using namespace managed;
    // The names in these descriptions are strings, independent of the C++ identifiers, so renaming
    // a member in C++ leaves the described name as it was. Params lists names in the order of the
    // C++ parameters.
    d.Name(kRecordingNamespace, "NullRecorder", kAppAssembly).Flags(kTypeSealed).Implements<IPlatformRecorder>();
    d.Method<&NullRecorder::Construct>(".ctor", kMethodPublic);
    d.Property<&NullRecorder::get_IsRecording>("IsRecording");
    d.Method<&NullRecorder::StartRecording>("StartRecording", kMethodPublic | kMethodVirtual).Params({"configuration", "handler", "audioSource"});
    d.Method<&NullRecorder::StopRecording>("StopRecording", kMethodPublic | kMethodVirtual);
    d.Method<&NullRecorder::AcquireFrame>("AcquireFrame", kMethodPublic | kMethodVirtual);
    d.Method<&NullRecorder::CommitFrame>("CommitFrame", kMethodPublic | kMethodVirtual).Params({"frame"});
    d.Method<&NullRecorder::CommitSamples>("CommitSamples", kMethodPublic | kMethodVirtual).Params({"samples", "timestamp"});
}
MANAGED_CLASS_DEFINE(NullRecorder)

Ref<NullRecorder> NullRecorder::Create()
{
    Ref<NullRecorder> recorder = managed::New<NullRecorder>();
    recorder->Construct();
    return recorder;
}

void NullRecorder::Construct()
{
    Log(Messages::kNullRecorder);
}

// Takes over the audio source only to dispose it at once, since no recording will ever read from
// it. The configuration is ignored, and the handler is neither kept nor invoked.
void NullRecorder::StartRecording(RecordingConfiguration, RecordingFinishedHandler*, IRecordingAudioSource* audioSource)
{
    Ref<IRecordingAudioSource> source = audioSource;
    DisposeSource(source);
}

// ---- PlatformRecorderA ----

void PlatformRecorderA::Describe(managed::ClassBuilder<PlatformRecorderA>& d)
{
    using namespace managed;
    d.Name(kRecordingNamespace, "PlatformRecorderA", kAppAssembly).Implements<IPlatformRecorder>();
    // These fields carry family (protected) access in the description, whereas the final recorders
    // below describe theirs as private.
    d.Field("configuration", &PlatformRecorderA::configuration, kFieldFamily);
    d.Field("finishedHandler", &PlatformRecorderA::finishedHandler, kFieldFamily);
    d.Field("audioSource", &PlatformRecorderA::audioSource, kFieldFamily);
    d.Field("queue", &PlatformRecorderA::queue, kFieldFamily);
    d.Field("queueGate", &PlatformRecorderA::queueGate, kFieldFamily);
    d.Field("samplesPerBuffer", &PlatformRecorderA::samplesPerBuffer, kFieldFamily);
    d.Field("readbackTexture", &PlatformRecorderA::readbackTexture, kFieldFamily);
    d.Method<&PlatformRecorderA::Construct>(".ctor", kMethodPublic);
    d.Property<&PlatformRecorderA::get_IsRecording>("IsRecording");
    d.Method<&PlatformRecorderA::StartRecording>("StartRecording", kMethodPublic | kMethodVirtual).Params({"configuration", "handler", "audioSource"});
    d.Method<&PlatformRecorderA::StopRecording>("StopRecording", kMethodPublic | kMethodVirtual);
    d.Method<&PlatformRecorderA::AcquireFrame>("AcquireFrame", kMethodPublic | kMethodVirtual);
    d.Method<&PlatformRecorderA::CommitFrame>("CommitFrame", kMethodPublic | kMethodVirtual).Params({"frame"});
    d.Method<&PlatformRecorderA::CommitSamples>("CommitSamples", kMethodPublic | kMethodVirtual).Params({"samples", "timestamp"});
}
MANAGED_CLASS_DEFINE(PlatformRecorderA)

Ref<PlatformRecorderA> PlatformRecorderA::Create()
{
    Ref<PlatformRecorderA> recorder = managed::New<PlatformRecorderA>();
    recorder->Construct();
    return recorder;
}

void PlatformRecorderA::Construct()
{
    // The gate has to exist before the callbacks are registered, because OnRecordingFinished locks
    // it on whatever thread the report arrives.
    queueGate = managed::New<managed::Object>();
    const core::string folder = managed::String::ToUTF8(VeltoEngine::Application::get_persistentDataPath().Get());
    // The first callback is left null: this path hands over pixels and releases its textures
    // itself in ReadbackCommit, so it has no use for a per-frame report.
    GetNativeRecorderEntries().setCallbacks(nullptr, &NativeReadbackFinished, folder.c_str());
    Log(Messages::kReadbackRecorderReady);
}

// Asks the native side each time; no flag is kept here that could disagree with it.
bool PlatformRecorderA::get_IsRecording()
{
    return GetNativeRecorderEntries().isRecording();
}

// Returns its own reference to the queue, so the caller can go on using it after the gate is
// released even if the finished report clears the field meanwhile. Null means no recording owns a
// queue.
Ref<WorkQueue> PlatformRecorderA::GetQueue()
{
    managed::MonitorScope lock(queueGate.Get());
    return queue;
}

void PlatformRecorderA::StartRecording(RecordingConfiguration started, RecordingFinishedHandler* handler, IRecordingAudioSource* source)
{
    // Corrected before anything else uses it, so the native encoder, the pooled frames and the
    // read-back texture all work with the same even size.
    started = Corrected(started);
    {
        // The queue is in place before the native start, so a finished report that comes early
        // still finds somewhere to deliver its path. Only the assignment needs the gate.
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
    // Counts samples over all channels: 1024 samples with 2 channels give 2048. Without a source
    // it is 0, which makes CommitSamples drop every buffer.
    samplesPerBuffer = sampleCount * channelCount;
    GetNativeRecorderEntries().start(started.width, started.height, started.framerate, started.bitrate, started.keyframeInterval,
                                     source != nullptr, sampleRate, sampleCount, channelCount);
    readbackTexture = managed::New<VeltoEngine::Texture2D>();
    // Exactly the configured size, without mipmaps, so one full-frame read fills it. It exists
    // only between start and stop, and ReadbackCommit::Second treats null as a reason to drop the
    // frame.
    readbackTexture->ConstructWithFormat(started.width, started.height, kReadbackFormat, false);
}

// Ends capture but leaves the queue and the handler in place, because the finished path arrives
// later and is delivered through them. OnRecordingFinished is what retires the queue.
void PlatformRecorderA::StopRecording()
{
    DisposeSource(audioSource);
    GetNativeRecorderEntries().stop();
    // Cleared before it is destroyed, so commits still waiting in the queue see null and release
    // their frames instead of reading into a destroyed texture.
    if (Ref<VeltoEngine::Texture2D> texture = std::move(readbackTexture))
    {
        readbackTexture = nullptr;
        VeltoEngine::Object::DestroyWithoutDelay(texture.Get());
    }
}

Ref<RecordingFrame> PlatformRecorderA::AcquireFrame()
{
    return AcquireTemporaryFrame(configuration);
}

void PlatformRecorderA::CommitFrame(RecordingFrame* frame)
{
    CommitReadBack(frame);
}

// Shared end of CommitFrame for this recorder and its two variants. It takes over the frame's
// texture: either the queued steps release it, or it is released here when there is no queue.
void PlatformRecorderA::CommitReadBack(RecordingFrame* frame)
{
    if (!frame || !frame->texture)
        managed::RaiseNullReferenceException();
    Ref<WorkQueue> target = GetQueue();
    if (!target)
    {
        RenderTexture::ReleaseTemporary(frame->texture.Get());
        return;
    }
    // Carries the recorder and the frame across both queued steps, so the pixels are not read
    // inside the caller's commit.
    Ref<ReadbackCommit> commit = managed::New<ReadbackCommit>();
    commit->recorder = this;
    commit->frame = frame;
    target->Enqueue(FrameAction::Create(commit.Get(), &ReadbackCommit::First).Get());
}

void PlatformRecorderA::CommitSamples(managed::Array<float>* samples, int64_t timestamp)
{
    // Checked before the null test, so a null buffer passes quietly while idle and raises only
    // during a recording.
    if (!GetNativeRecorderEntries().isRecording())
        return;
    if (!samples)
        managed::RaiseNullReferenceException();
    // The native call gets a pointer and no length, so a short buffer would be read past its end.
    // With 2048 samples per buffer, 2047 are dropped, while 4096 are accepted and the size agreed
    // at start still applies.
    if (samplesPerBuffer <= 0 || samples->GetLength() < samplesPerBuffer)
        return;
    GetNativeRecorderEntries().encodeSamples(samples->Data(), timestamp);
}

// Static because the native callback carries no instance: the recorder is looked up through
// RecorderCore. The cast also accepts the variants derived from this class; a report that arrives
// while another kind of recorder is installed is ignored.
void PlatformRecorderA::OnRecordingFinished(const char* path)
{
    Ref<IPlatformRecorder> current = RecorderCore::get_Implementation();
    Ref<PlatformRecorderA> recorder = managed::As<PlatformRecorderA>(Ref<managed::Object>(current).GetObject());
    if (!recorder)
        return;
    Ref<WorkQueue> target;
    {
        managed::MonitorScope lock(recorder->queueGate.Get());
        // Taking the queue and clearing the field under one lock makes the handover happen once. A
        // repeated report finds null and returns below, and later commits release their textures
        // directly.
        target = std::move(recorder->queue);
        recorder->queue = nullptr;
    }
    if (!target)
        return;
    Ref<ReadbackPathDelivery> delivery = managed::New<ReadbackPathDelivery>();
    delivery->recorder = recorder;
    // A null path is turned into an empty string, so the handler receives a string object in
    // either case.
    delivery->path = managed::String::Create(path != nullptr ? path : "");
    // The handler is not called on the reporting thread; the delivery runs as a queue action. It
    // is enqueued before the queue is released, and that order has to stay.
    target->Enqueue(FrameAction::Create(delivery.Get(), &ReadbackPathDelivery::Run).Get());
    target->Release();
}

void ReadbackCommit::Describe(managed::ClassBuilder<ReadbackCommit>& d)
{
    using namespace managed;
    d.Name(kRecordingNamespace, "PlatformRecorderA/ReadbackCommit", kAppAssembly).Flags(kTypeSealed);
    d.Field("recorder", &ReadbackCommit::recorder, kFieldPublic);
    d.Field("frame", &ReadbackCommit::frame, kFieldPublic);
    d.Method<&ReadbackCommit::First>("First");
    d.Method<&ReadbackCommit::Second>("Second");
}
MANAGED_CLASS_DEFINE(ReadbackCommit)

void ReadbackCommit::First()
{
    // The first step does no reading, it only enqueues the second as a separate action. If the
    // recording finished in between, the queue is gone and the texture goes back to the pool here.
    if (Ref<WorkQueue> target = recorder->GetQueue())
        target->Enqueue(FrameAction::Create(this, &ReadbackCommit::Second).Get());
    else
        RenderTexture::ReleaseTemporary(frame->texture.Get());
}

void ReadbackCommit::Second()
{
    // Recording may have stopped after the commit was queued. The frame is then dropped, but its
    // texture must still be returned.
    if (!GetNativeRecorderEntries().isRecording() || !recorder->readbackTexture)
    {
        RenderTexture::ReleaseTemporary(frame->texture.Get());
        return;
    }
    const RecordingConfiguration& configuration = recorder->configuration;
    Ref<RenderTexture> previous = RenderTexture::get_active();
    // ReadPixelsFull reads from the active render texture, so the frame is made active for the
    // read and the previous target is put back straight after. Skipping the restore would redirect
    // whatever renders next.
    RenderTexture::set_active(frame->texture.Get());
    recorder->readbackTexture->ReadPixelsFull(
        VeltoEngine::Rect(0.0f, 0.0f, static_cast<float>(configuration.width), static_cast<float>(configuration.height)), 0, 0, false);
    RenderTexture::set_active(previous.Get());
    // Safe to return now, because the pixels are in the read-back texture and the frame is no
    // longer the active target. Only the frame's timestamp is used after this.
    RenderTexture::ReleaseTemporary(frame->texture.Get());
    Ref<managed::Array<uint8_t>> pixels = recorder->readbackTexture->GetRawTextureData();
    // Held by a strong handle while native code reads it.
    const managed::GCHandle pin = managed::NewGCHandle(pixels.Get(), managed::kGCHandleStrong);
    GetNativeRecorderEntries().encodeFramePixels(pixels ? pixels->Data() : nullptr, frame->timestamp);
    managed::FreeGCHandle(pin);
}

void ReadbackPathDelivery::Describe(managed::ClassBuilder<ReadbackPathDelivery>& d)
{
    using namespace managed;
    d.Name(kRecordingNamespace, "PlatformRecorderA/ReadbackPathDelivery", kAppAssembly).Flags(kTypeSealed);
    d.Field("recorder", &ReadbackPathDelivery::recorder, kFieldPublic);
    d.Field("path", &ReadbackPathDelivery::path, kFieldPublic);
    d.Method<&ReadbackPathDelivery::Run>("Run");
}
MANAGED_CLASS_DEFINE(ReadbackPathDelivery)

void ReadbackPathDelivery::Run()
{
    // A recording started without a handler still gets its path delivered here, where it is simply
    // dropped.
    if (Ref<RecordingFinishedHandler> handler = recorder->finishedHandler)
        handler->Invoke(path.Get());
}

// ---- PlatformRecorderC and PlatformRecorderD ----

void PlatformRecorderC::Describe(managed::ClassBuilder<PlatformRecorderC>& d)
{
    using namespace managed;
    d.Name(kRecordingNamespace, "PlatformRecorderC", kAppAssembly).Flags(kTypeSealed);
    d.Field("blitMaterial", &PlatformRecorderC::blitMaterial, kFieldPrivate);
    d.Method<&PlatformRecorderC::Construct>(".ctor", kMethodPublic);
    d.Method<&PlatformRecorderC::CommitFrame>("CommitFrame", kMethodPublic | kMethodVirtual).Params({"frame"});
}
MANAGED_CLASS_DEFINE(PlatformRecorderC)

Ref<PlatformRecorderC> PlatformRecorderC::Create()
{
    Ref<PlatformRecorderC> recorder = managed::New<PlatformRecorderC>();
    recorder->Construct();
    return recorder;
}

void PlatformRecorderC::Construct()
{
    // The base construction comes first: it creates the gate and registers the callback that the
    // inherited start, commit and finish code rely on. Only the copy material is added here.
    PlatformRecorderA::Construct();
    blitMaterial = MakeCopyMaterial(kReadbackCopyKeyword);
}

void PlatformRecorderC::CommitFrame(RecordingFrame* frame)
{
    // CopiedFrame has already released the caller's texture, so only the copy enters the queue and
    // is released there.
    Ref<RecordingFrame> copy = CopiedFrame(*this, frame, blitMaterial.Get());
    CommitReadBack(copy.Get());
}

void PlatformRecorderD::Describe(managed::ClassBuilder<PlatformRecorderD>& d)
{
    using namespace managed;
    d.Name(kRecordingNamespace, "PlatformRecorderD", kAppAssembly).Flags(kTypeSealed);
    d.Field("blitMaterial", &PlatformRecorderD::blitMaterial, kFieldPrivate);
    d.Method<&PlatformRecorderD::Construct>(".ctor", kMethodPublic);
    d.Method<&PlatformRecorderD::StartRecording>("StartRecording", kMethodPublic | kMethodVirtual).Params({"configuration", "handler", "audioSource"});
    d.Method<&PlatformRecorderD::CommitFrame>("CommitFrame", kMethodPublic | kMethodVirtual).Params({"frame"});
}
MANAGED_CLASS_DEFINE(PlatformRecorderD)

Ref<PlatformRecorderD> PlatformRecorderD::Create()
{
    Ref<PlatformRecorderD> recorder = managed::New<PlatformRecorderD>();
    recorder->Construct();
    return recorder;
}

void PlatformRecorderD::Construct()
{
    PlatformRecorderA::Construct();
    // Same copy shader as the other variant, but without its keyword.
    blitMaterial = MakeCopyMaterial(nullptr);
}

// Puts a path-converting handler between the recording and the caller's handler, then starts as
// the base does. A null handler stays null instead of being wrapped, so the delivery step can
// still skip it and the wrapper can count on having an inner handler.
void PlatformRecorderD::StartRecording(RecordingConfiguration configuration, RecordingFinishedHandler* handler, IRecordingAudioSource* audioSource)
{
    Ref<RecordingFinishedHandler> wrapped;
    if (handler != nullptr)
    {
        Ref<BackslashPathHandler> backslashes = managed::New<BackslashPathHandler>();
        backslashes->inner = handler;
        wrapped = RecordingFinishedHandler::Create(backslashes.Get(), &BackslashPathHandler::Invoke);
    }
    PlatformRecorderA::StartRecording(configuration, wrapped.Get(), audioSource);
}

void PlatformRecorderD::CommitFrame(RecordingFrame* frame)
{
    Ref<RecordingFrame> copy = CopiedFrame(*this, frame, blitMaterial.Get());
    CommitReadBack(copy.Get());
}

void BackslashPathHandler::Describe(managed::ClassBuilder<BackslashPathHandler>& d)
{
    using namespace managed;
    d.Name(kRecordingNamespace, "PlatformRecorderD/BackslashPathHandler", kAppAssembly).Flags(kTypeSealed);
    d.Field("inner", &BackslashPathHandler::inner, kFieldPublic);
    d.Method<&BackslashPathHandler::Invoke>("Invoke").Params({"path"});
}
MANAGED_CLASS_DEFINE(BackslashPathHandler)

void BackslashPathHandler::Invoke(managed::String* path)
{
    // Works on its own copy of the characters, since managed strings are immutable. For example,
    // clips/day/a.mp4 is passed on as clips\day\a.mp4, and a path without forward slashes keeps
    // its content.
    std::u16string units(managed::Strings::View(path));
    for (char16_t& unit : units)
        if (unit == u'/')
            unit = u'\\';
    inner->Invoke(path != nullptr ? managed::Strings::FromUnits(units).Get() : nullptr);
}

// ---- BridgedRecorder ----

void BridgedRecorderObject::Describe(managed::ClassBuilder<BridgedRecorderObject>& d)
{
    using namespace managed;
    d.Name(kRecordingNamespace, "BridgedRecorderObject", kAppAssembly).Flags(kTypeSealed);
    d.Method<&BridgedRecorderObject::Call>("Call").Params({"method", "arguments"});
}
MANAGED_CLASS_DEFINE(BridgedRecorderObject)

Ref<managed::Object> BridgedRecorderObject::Call(managed::String*, managed::Array<Ref<managed::Object>>*)
{
    // Answers null whatever the method or arguments, which get_IsRecording reads as not recording.
    return nullptr;
}

void BridgedRecorder::Describe(managed::ClassBuilder<BridgedRecorder>& d)
{
    using namespace managed;
    d.Name(kRecordingNamespace, "BridgedRecorder", kAppAssembly).Flags(kTypeSealed).Implements<IPlatformRecorder>();
    d.Field("configuration", &BridgedRecorder::configuration, kFieldPrivate);
    d.Field("finishedHandler", &BridgedRecorder::finishedHandler, kFieldPrivate);
    d.Field("audioSource", &BridgedRecorder::audioSource, kFieldPrivate);
    d.Field("queue", &BridgedRecorder::queue, kFieldPrivate);
    d.Field("pendingTextures", &BridgedRecorder::pendingTextures, kFieldPrivate);
    d.Field("bridgedRecorder", &BridgedRecorder::bridgedRecorder, kFieldPrivate);
    d.Method<&BridgedRecorder::Construct>(".ctor", kMethodPublic);
    d.Property<&BridgedRecorder::get_IsRecording>("IsRecording");
    d.Method<&BridgedRecorder::StartRecording>("StartRecording", kMethodPublic | kMethodVirtual).Params({"configuration", "handler", "audioSource"});
    d.Method<&BridgedRecorder::StopRecording>("StopRecording", kMethodPublic | kMethodVirtual);
    d.Method<&BridgedRecorder::AcquireFrame>("AcquireFrame", kMethodPublic | kMethodVirtual);
    d.Method<&BridgedRecorder::CommitFrame>("CommitFrame", kMethodPublic | kMethodVirtual).Params({"frame"});
    d.Method<&BridgedRecorder::CommitSamples>("CommitSamples", kMethodPublic | kMethodVirtual).Params({"samples", "timestamp"});
    d.Method<&BridgedRecorder::OnFrameEncoded>("OnFrameEncoded").Params({"textureHandle"});
    d.Method<&BridgedRecorder::OnRecordingFinished>("OnRecordingFinished").Params({"path"});
}
MANAGED_CLASS_DEFINE(BridgedRecorder)

Ref<BridgedRecorder> BridgedRecorder::Create()
{
    Ref<BridgedRecorder> recorder = managed::New<BridgedRecorder>();
    recorder->Construct();
    return recorder;
}

void BridgedRecorder::Construct()
{
    pendingTextures = managed::New<managed::Collections::Generic::Dictionary<int32_t, Ref<RenderTexture>>>();
    bridgedRecorder = managed::New<BridgedRecorderObject>();
    Log(Messages::kBridgedRecorderReady);
}

// Packs the arguments into an object array in the order given. They carry no names, so each call's
// order is part of its contract with the receiver.
Ref<managed::Object> BridgedRecorder::Forward(const char* method, std::initializer_list<Ref<managed::Object>> arguments)
{
    Ref<managed::Array<Ref<managed::Object>>> boxed = managed::NewArray<Ref<managed::Object>>(static_cast<int32_t>(arguments.size()));
    int32_t i = 0;
    for (const Ref<managed::Object>& argument : arguments)
        boxed->Data()[i++] = argument;
    return bridgedRecorder->Call(managed::String::Create(method).Get(), boxed.Get());
}

bool BridgedRecorder::get_IsRecording()
{
    Ref<managed::Object> answer = Forward(BridgedMethods::kIsRecording, {});
    // A null answer counts as false; anything else has to be a boxed bool for the unboxing to
    // hold.
    return answer && managed::Unbox<bool>(answer.Get());
}

void BridgedRecorder::StartRecording(RecordingConfiguration started, RecordingFinishedHandler* handler, IRecordingAudioSource* source)
{
    started = Corrected(started);
    queue = WorkQueue::Create();
    configuration = started;
    finishedHandler = handler;
    audioSource = source;
    // Nine positional values: five from the corrected configuration, whether there is audio, then
    // sample rate, sample count and channel count. Without a source the last four are false, 0, 0
    // and 0.
    Forward(BridgedMethods::kStartRecording,
            {managed::Box(started.width), managed::Box(started.height), managed::Box(started.framerate), managed::Box(started.bitrate),
             managed::Box(started.keyframeInterval), managed::Box(source != nullptr), managed::Box(source ? source->get_SampleRate() : 0),
             managed::Box(source ? source->get_SampleCount() : 0), managed::Box(source ? source->get_ChannelCount() : 0)});
}

void BridgedRecorder::StopRecording()
{
    // The queue and the handler stay set, because OnRecordingFinished still needs both.
    DisposeSource(audioSource);
    Forward(BridgedMethods::kStopRecording, {});
}

Ref<RecordingFrame> BridgedRecorder::AcquireFrame()
{
    return AcquireTemporaryFrame(configuration);
}

void BridgedRecorder::CommitFrame(RecordingFrame* frame)
{
    if (!frame || !frame->texture)
        managed::RaiseNullReferenceException();
    const int32_t handle = static_cast<int32_t>(frame->texture->GetNativeTexturePtr());
    // Stored before the call is forwarded, so a report made during the call already finds its
    // texture. The entry also keeps the texture referenced until OnFrameEncoded releases it;
    // setting the same handle again replaces the earlier entry.
    pendingTextures->SetItem(handle, frame->texture);
    Forward(BridgedMethods::kEncodeFrame, {managed::Box(handle), managed::Box(frame->timestamp)});
}

void BridgedRecorder::CommitSamples(managed::Array<float>* samples, int64_t timestamp)
{
    Forward(BridgedMethods::kEncodeSamples, {Ref<managed::Object>(samples), managed::Box(timestamp)});
}

void BridgedRecorder::OnFrameEncoded(int32_t textureHandle)
{
    Ref<RenderTexture> texture;
    // An unknown handle, or a second report for the same one, is ignored, so a texture is not
    // returned to the pool twice.
    if (!pendingTextures->TryGetValue(textureHandle, texture))
        return;
    // The entry goes before the texture does: once back in the pool the texture can be acquired
    // and committed again under the same handle, and that new entry must survive.
    pendingTextures->Remove(textureHandle);
    RenderTexture::ReleaseTemporary(texture.Get());
}

void BridgedRecorder::OnRecordingFinished(managed::String* path)
{
    // Moved into a local before the handler runs, so a handler that starts the next recording
    // installs a new queue that is neither cleared nor released here. Unlike the read-back
    // recorder, the handler is invoked directly and not through the queue.
    Ref<WorkQueue> target = std::move(queue);
    queue = nullptr;
    if (Ref<RecordingFinishedHandler> handler = finishedHandler)
        handler->Invoke(path);
    if (target)
        target->Release();
}

void RegisterOtherPlatformRecorderClasses(managed::Image& image)
{
    image.Register<NullRecorder>();
    image.Register<PlatformRecorderA>();
    image.Register<PlatformRecorderC>();
    image.Register<PlatformRecorderD>();
    image.Register<BridgedRecorderObject>();
    image.Register<BridgedRecorder>();
}
} // namespace Recording
