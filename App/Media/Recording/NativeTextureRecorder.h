#pragma once

#include <cstdint>

#include "App/Media/Recording/RecorderCore.h"
#include "App/Media/Recording/WorkQueue.h"
#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"

// The platform recorder of this system: each committed frame goes to the
// native video recorder as its render texture's native handle; the native
// side copies it on the render thread and reports when the texture may go
// back to the pool, and reports the finished file's path. Both reports reach
// the main thread through the recording's WorkQueue.
namespace Recording
{
class PlatformRecorderB final : public managed::Object, public IPlatformRecorder
{
    MANAGED_CLASS(PlatformRecorderB, managed::Object)

public:
    // Hands the native recorder its callbacks and output folder and starts
    // the render-event ticker.
    static managed::Ref<PlatformRecorderB> Create();
    void Construct();

    bool get_IsRecording() override;
    // Refused with a logged error while the previous recording's file is
    // still being finished (its path has not arrived yet). When the native
    // side refuses to start, the recorder stays idle.
    void StartRecording(RecordingConfiguration configuration, RecordingFinishedHandler* handler, IRecordingAudioSource* audioSource) override;
    void StopRecording() override;
    managed::Ref<RecordingFrame> AcquireFrame() override;
    void CommitFrame(RecordingFrame* frame) override;
    // Dropped while nothing records, and when the buffer holds fewer samples
    // than the running recording's buffer size (the native side copies that
    // many).
    void CommitSamples(managed::Array<float>* samples, int64_t timestamp) override;

    // Called by the native recorder on its own threads.
    static void OnNativeCallback(intptr_t frameHandle);
    static void OnRecordingFinished(const char* path);

    RecordingConfiguration get_Configuration() const { return configuration; }
    // The recording's queue (null when idle), read under the recorder's gate.
    managed::Ref<WorkQueue> GetQueue();
    // The textures committed whose frame-encoded report has not been handled.
    static int32_t PendingTextureCount();
    // Waits, as a native stretch, until the files of stopped recordings that
    // are being finished have been reported from the native writers' threads.
    static void WaitForFinishedFiles();

private:
    // The running recording's queue, if this is the process's recorder.
    static managed::Ref<WorkQueue> CurrentQueue();
    static void ReleasePendingTexture(intptr_t frameHandle);
    void DeliverFinishedPath(managed::String* path);

    RecordingConfiguration configuration{};
    managed::Ref<RecordingFinishedHandler> finishedHandler;
    managed::Ref<IRecordingAudioSource> audioSource;
    managed::Ref<WorkQueue> queue;
    // Guards `queue` against the native callback threads.
    managed::Ref<managed::Object> queueGate;
    // Samples per buffer (all channels) of the running recording; read on the
    // audio thread.
    int32_t samplesPerBuffer = 0;

    friend class FinishedPathDelivery;
};

class PlatformRecorderBStatics final : public managed::Object
{
    MANAGED_CLASS(PlatformRecorderBStatics, managed::Object)

public:
    managed::Ref<managed::Collections::Generic::Dictionary<intptr_t, managed::Ref<VeltoEngine::RenderTexture>>> pendingTextures;

    void Initialize();
};

// Hands the finished path to the recorder's handler on the main thread.
class FinishedPathDelivery final : public managed::Object
{
    MANAGED_CLASS(FinishedPathDelivery, managed::Object)

public:
    managed::Ref<PlatformRecorderB> recorder;
    managed::Ref<managed::String> path;

    void Run();
};

// Issues the native recorder's render-thread event once per rendered frame,
// from the first recorder construction on.
class RenderEventTicker final : public managed::Object
{
    MANAGED_CLASS(RenderEventTicker, managed::Object)

public:
    // Further calls do nothing.
    static void Initialize();
    static void Release();

private:
    static void Tick();
};

class RenderEventTickerStatics final : public managed::Object
{
    MANAGED_CLASS(RenderEventTickerStatics, managed::Object)

public:
    managed::Ref<WorkQueue> queue;
    managed::Ref<FrameAction> tick;
};

void RegisterNativeTextureRecorderClasses(managed::Image& image);
} // namespace Recording
