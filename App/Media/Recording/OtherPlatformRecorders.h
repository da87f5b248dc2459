#pragma once

#include <cstdint>

#include "App/Media/Recording/RecorderCore.h"
#include "App/Media/Recording/WorkQueue.h"
#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"
#include "ScriptingApi/Core/Material.h"

// The recorder library's other forms of IPlatformRecorder. RecorderCore
// never chooses them on this system (tests do, through
// SetRecorderImplementationForTests); none is on the app's road.
namespace Recording
{
// Records nothing; its constructor logs that recording is unsupported.
class NullRecorder final : public managed::Object, public IPlatformRecorder
{
    MANAGED_CLASS(NullRecorder, managed::Object)

public:
    static managed::Ref<NullRecorder> Create();
    void Construct();

    bool get_IsRecording() override { return false; }
    // Only disposes the audio source.
    void StartRecording(RecordingConfiguration configuration, RecordingFinishedHandler* handler, IRecordingAudioSource* audioSource) override;
    void StopRecording() override {}
    managed::Ref<RecordingFrame> AcquireFrame() override { return nullptr; }
    void CommitFrame(RecordingFrame*) override {}
    void CommitSamples(managed::Array<float>*, int64_t) override {}
};

// Frames are read back into readbackTexture (format code 5) two frame ends
// after their commit and go to the native recorder as pixels. No render
// event and no frame-encoded report; the finished path comes back through
// the recording's queue.
class PlatformRecorderA : public managed::Object, public IPlatformRecorder
{
    MANAGED_CLASS(PlatformRecorderA, managed::Object)

public:
    static managed::Ref<PlatformRecorderA> Create();
    void Construct();

    bool get_IsRecording() override;
    void StartRecording(RecordingConfiguration configuration, RecordingFinishedHandler* handler, IRecordingAudioSource* audioSource) override;
    void StopRecording() override;
    managed::Ref<RecordingFrame> AcquireFrame() override;
    void CommitFrame(RecordingFrame* frame) override;
    void CommitSamples(managed::Array<float>* samples, int64_t timestamp) override;

    // Called by the native recorder on its own thread.
    static void OnRecordingFinished(const char* path);

    managed::Ref<WorkQueue> GetQueue();

protected:
    // Commits through the read-back steps (C and D copy first).
    void CommitReadBack(RecordingFrame* frame);

    RecordingConfiguration configuration{};
    managed::Ref<RecordingFinishedHandler> finishedHandler;
    managed::Ref<IRecordingAudioSource> audioSource;
    managed::Ref<WorkQueue> queue;
    managed::Ref<managed::Object> queueGate;
    int32_t samplesPerBuffer = 0;
    managed::Ref<VeltoEngine::Texture2D> readbackTexture;

    friend class ReadbackPathDelivery;
    friend class ReadbackCommit;
};

// A read-back recorder whose frames are first copied through blitMaterial
// (with the recorder's keyword enabled).
class PlatformRecorderC final : public PlatformRecorderA
{
    MANAGED_CLASS(PlatformRecorderC, PlatformRecorderA)

public:
    static managed::Ref<PlatformRecorderC> Create();
    void Construct();
    void CommitFrame(RecordingFrame* frame) override;

    managed::Ref<VeltoEngine::Material> blitMaterial;
};

// A read-back recorder whose frames are first copied through blitMaterial
// and whose handler receives the path with backslashes for slashes.
class PlatformRecorderD final : public PlatformRecorderA
{
    MANAGED_CLASS(PlatformRecorderD, PlatformRecorderA)

public:
    static managed::Ref<PlatformRecorderD> Create();
    void Construct();
    void StartRecording(RecordingConfiguration configuration, RecordingFinishedHandler* handler, IRecordingAudioSource* audioSource) override;
    void CommitFrame(RecordingFrame* frame) override;

    managed::Ref<VeltoEngine::Material> blitMaterial;
};

// Hands the path to a handler with every '/' made '\'.
class BackslashPathHandler final : public managed::Object
{
    MANAGED_CLASS(BackslashPathHandler, managed::Object)

public:
    managed::Ref<RecordingFinishedHandler> inner;
    void Invoke(managed::String* path);
};

// Hands the finished path to a read-back recorder's handler on the main thread.
class ReadbackPathDelivery final : public managed::Object
{
    MANAGED_CLASS(ReadbackPathDelivery, managed::Object)

public:
    managed::Ref<PlatformRecorderA> recorder;
    managed::Ref<managed::String> path;
    void Run();
};

// One commit's frame for the queued steps.
class ReadbackCommit final : public managed::Object
{
    MANAGED_CLASS(ReadbackCommit, managed::Object)

public:
    managed::Ref<PlatformRecorderA> recorder;
    managed::Ref<RecordingFrame> frame;
    void First();
    void Second();
};

// The other platform's recorder object as the engine's object bridge shows
// it: a call by method name with boxed arguments. This system has no such
// bridge: every call does nothing and answers null (the default).
class BridgedRecorderObject final : public managed::Object
{
    MANAGED_CLASS(BridgedRecorderObject, managed::Object)

public:
    managed::Ref<managed::Object> Call(managed::String* method, managed::Array<managed::Ref<managed::Object>>* arguments);
};

// Forwards each operation by method name to a BridgedRecorderObject; the
// other side's reports come back through OnFrameEncoded and
// OnRecordingFinished (the bridge proxy).
class BridgedRecorder final : public managed::Object, public IPlatformRecorder
{
    MANAGED_CLASS(BridgedRecorder, managed::Object)

public:
    static managed::Ref<BridgedRecorder> Create();
    void Construct();

    bool get_IsRecording() override;
    void StartRecording(RecordingConfiguration configuration, RecordingFinishedHandler* handler, IRecordingAudioSource* audioSource) override;
    void StopRecording() override;
    managed::Ref<RecordingFrame> AcquireFrame() override;
    void CommitFrame(RecordingFrame* frame) override;
    void CommitSamples(managed::Array<float>* samples, int64_t timestamp) override;

    // The bridge proxy's reports (main thread).
    void OnFrameEncoded(int32_t textureHandle);
    void OnRecordingFinished(managed::String* path);

    int32_t PendingTextureCount() const { return pendingTextures->GetCount(); }

    RecordingConfiguration configuration{};
    managed::Ref<RecordingFinishedHandler> finishedHandler;
    managed::Ref<IRecordingAudioSource> audioSource;
    managed::Ref<WorkQueue> queue;
    managed::Ref<managed::Collections::Generic::Dictionary<int32_t, managed::Ref<VeltoEngine::RenderTexture>>> pendingTextures;
    managed::Ref<BridgedRecorderObject> bridgedRecorder;

private:
    managed::Ref<managed::Object> Forward(const char* method, std::initializer_list<managed::Ref<managed::Object>> arguments);
};

void RegisterOtherPlatformRecorderClasses(managed::Image& image);
} // namespace Recording
