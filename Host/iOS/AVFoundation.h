#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "Host/iOS/MediaTime.h"
#include "Host/iOS/Object.h"
#include "Host/iOS/PixelBuffer.h"
#include "Host/iOS/RunLoop.h"
#include "Host/iOS/URLConnection.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace ios
{

// Posted to the default notification centre when the audio route changes
// ("AVAudioSessionRouteChangeNotification"); no route changes by itself here
// (a test or the platform's audio output posts it).
extern const char* const kAVAudioSessionRouteChangeNotification;
// Posted with the item as the object: by the player when the item reaches its
// end; the other two by a test (nothing fails or stalls here by itself). The
// failure carries its text under kAVPlayerItemFailedToPlayToEndTimeErrorKey.
extern const char* const kAVPlayerItemDidPlayToEndTimeNotification;
extern const char* const kAVPlayerItemFailedToPlayToEndTimeNotification;
extern const char* const kAVPlayerItemPlaybackStalledNotification;
extern const char* const kAVPlayerItemFailedToPlayToEndTimeErrorKey;

// Bytes handed over without copying: the deallocator runs when the last
// reference goes, on whatever thread lets it go.
class Data : public Object
{
public:
    Data(const void* bytes, size_t length, std::function<void()> deallocator)
        : m_Bytes(static_cast<const uint8_t*>(bytes)), m_Length(length), m_Deallocator(std::move(deallocator))
    {
    }
    ~Data() override
    {
        if (m_Deallocator)
            m_Deallocator();
    }
    const uint8_t* Bytes() const { return m_Bytes; }
    size_t Length() const { return m_Length; }

private:
    const uint8_t* m_Bytes;
    size_t m_Length;
    std::function<void()> m_Deallocator;
};

// A request of an asset's resource loader for a URL it cannot read itself:
// the content facts, a byte range, or both. The answering delegate responds
// with data (in order from the requested offset) and finishes it. Any thread.
class AVAssetResourceLoadingRequest : public Object
{
public:
    struct ContentInformation
    {
        std::string contentType;
        int64_t contentLength = 0;
        bool byteRangeAccessSupported = false;
    };
    struct DataRequest
    {
        int64_t requestedOffset = 0;
        int64_t requestedLength = 0;
        int64_t currentOffset = 0;
    };

    AVAssetResourceLoadingRequest(const URL& url, bool wantsContentInformation, bool wantsData, int64_t offset, int64_t length);

    const URL& RequestURL() const { return m_URL; }
    // Null when the request does not ask for it.
    ContentInformation* ContentInformationRequest() { return m_WantsInformation ? &m_Information : nullptr; }
    DataRequest* GetDataRequest() { return m_WantsData ? &m_Data : nullptr; }

    void RespondWithData(const Ref<Data>& data);
    void FinishLoading();
    void Cancel();
    bool IsFinished() const;
    bool IsCancelled() const;
    // The answers so far, in order.
    std::vector<Ref<Data>> Responses() const;
    size_t RespondedLength() const;

private:
    URL m_URL;
    bool m_WantsInformation;
    bool m_WantsData;
    ContentInformation m_Information;
    DataRequest m_Data;
    mutable std::mutex m_Mutex;
    std::vector<Ref<Data>> m_Responses;
    size_t m_RespondedLength = 0;
    bool m_Finished = false;
    bool m_Cancelled = false;
};

// What answers the resource loader's requests; called on the threads that
// read the asset.
class AVAssetResourceLoaderDelegate
{
public:
    virtual ~AVAssetResourceLoaderDelegate() = default;
    virtual bool ShouldWaitForLoadingOfRequestedResource(AVAssetResourceLoadingRequest* request) = 0;
    virtual void DidCancelLoadingRequest(AVAssetResourceLoadingRequest* request) { (void)request; }
};

// An asset's resource loader. Setting the delegate waits for the calls in
// progress, so a delegate cleared is never called again.
class AVAssetResourceLoader
{
public:
    void SetDelegate(AVAssetResourceLoaderDelegate* delegate);
    AVAssetResourceLoaderDelegate* Delegate() const;
    // Hands the request to the delegate; false without one.
    bool Load(AVAssetResourceLoadingRequest* request);

private:
    mutable std::shared_mutex m_Mutex;
    AVAssetResourceLoaderDelegate* m_Delegate = nullptr;
};

// A track of a movie as its asset loaded it. A video track has a format
// description with its four-character media subtype ('BGRA', 32 for ARGB,
// 'ap4h' with its depth, else the codec's); an audio track its channels,
// sample rate and language.
struct AVAssetTrack
{
    bool isVideo = false;
    bool isAudio = false;
    int32_t trackID = 0;
    bool hasFormatDescription = true;
    uint32_t mediaSubtype = 0;
    int32_t formatDepth = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t naturalTimeScale = 0;
    double durationSeconds = 0.0;
    float nominalFrameRate = 0.0f;
    float estimatedDataRate = 0.0f;
    uint32_t channelsPerFrame = 0;
    double sampleRate = 0.0;
    std::string languageCode;
    bool enabled = true;
};

// A movie by URL, read with libavformat. Loading the keys ("tracks",
// "playable", "duration") opens the movie on a thread of its own,
// "com.velto3d.AVAssetLoading", and calls the completion there. A file URL
// reads its path; a URL of another scheme with a resource-loader delegate is
// read through the delegate's answers (the content facts first, then byte
// ranges inside the content); an "http" or "https" URL through libcurl
// (certificate checks on) in ranged reads of 256 KiB, or whole when the
// server ignores ranges. libavformat itself opens local files only, never
// a network protocol of its own.
class AVURLAsset : public Object
{
public:
    enum KeyStatus
    {
        kKeyUnknown = 0,
        kKeyLoaded = 2,
        kKeyFailed = 3,
    };

    explicit AVURLAsset(const URL& url) : m_URL(url) {}

    const URL& Url() const { return m_URL; }
    bool IsFileURL() const;
    std::string Location() const;

    void LoadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion);
    // Blocks until a load started earlier has finished (tests; the end of the
    // run).
    static void WaitForLoads();

    KeyStatus StatusOfValue(const std::string& key, std::string* error) const;
    bool IsPlayable() const;
    bool HasVideoTrack() const;
    int NaturalWidth() const;
    int NaturalHeight() const;
    double DurationSeconds() const;
    int AudioTrackCount() const;
    // The loaded tracks of a kind, in the movie's order.
    std::vector<AVAssetTrack> VideoTracks() const;
    std::vector<AVAssetTrack> AudioTracks() const;

    AVAssetResourceLoader& ResourceLoader() { return m_ResourceLoader; }

    // Tests: the next `count` loads of assets report the key failed (the
    // other keys load as usual).
    static void FailNextKeyLoads(const std::string& key, int count);

private:
    void Load();

    URL m_URL;
    AVAssetResourceLoader m_ResourceLoader;
    std::vector<AVAssetTrack> m_Tracks;
    std::string m_FailedKey;
    mutable std::mutex m_Mutex;
    bool m_Loaded = false;
    bool m_Failed = false;
    std::string m_Error;
    bool m_HasVideo = false;
    int m_Width = 0;
    int m_Height = 0;
    double m_Duration = 0.0;
    int m_AudioTracks = 0;
};

// A composition holding one asset's whole time range, whose time line can be
// scaled to another duration (the asset's pictures then play faster or
// slower at the same player rate). Main thread.
class AVMutableComposition : public Object
{
public:
    // Inserts the asset's whole range at time zero.
    void InsertTimeRangeOfAsset(AVURLAsset* asset);
    void ScaleTimeRangeToDuration(double seconds) { m_Duration = seconds; }
    AVURLAsset* SourceAsset() const { return m_Asset.Get(); }
    double DurationSeconds() const { return m_Duration; }

private:
    Ref<AVURLAsset> m_Asset;
    double m_Duration = 0.0;
};

class AVPlayer;
class AVPlayerItemVideoOutput;
class MTAudioProcessingTap;

// One channel's samples of a tap's buffer list (the platform's
// non-interleaved float layout: one buffer per channel).
struct AudioBuffer
{
    uint32_t numberChannels = 1;
    uint32_t dataByteSize = 0;
    float* data = nullptr;
};
struct AudioBufferList
{
    std::vector<AudioBuffer> buffers;
};
struct AudioStreamBasicDescription
{
    double sampleRate = 0.0;
    uint32_t channelsPerFrame = 0;
};
struct CMTimeRange
{
    CMTime start;
    CMTime duration;
};

// A processing tap: its callbacks run on the item's audio rendering thread
// (prepare before the first process, unprepare and finalize when the last
// reference goes). The client info and the storage belong to the callbacks.
struct MTAudioProcessingTapCallbacks
{
    int version = 0;
    void* clientInfo = nullptr;
    void (*init)(MTAudioProcessingTap* tap, void* clientInfo, void** tapStorageOut) = nullptr;
    void (*finalize)(MTAudioProcessingTap* tap) = nullptr;
    void (*prepare)(MTAudioProcessingTap* tap, int64_t maxFrames, const AudioStreamBasicDescription* format) = nullptr;
    void (*unprepare)(MTAudioProcessingTap* tap) = nullptr;
    void (*process)(MTAudioProcessingTap* tap, int64_t numberFrames, uint32_t flags, AudioBufferList* bufferListInOut,
                    int64_t* numberFramesOut, uint32_t* flagsOut) = nullptr;
};
constexpr uint32_t kMTAudioProcessingTapCreationFlagPostEffects = 2;

class MTAudioProcessingTap : public Object
{
public:
    // Calls init; null without callbacks.
    static Ref<MTAudioProcessingTap> Create(const MTAudioProcessingTapCallbacks& callbacks, uint32_t flags);
    ~MTAudioProcessingTap() override;
    void* Storage() const { return m_Storage; }

private:
    friend class AVPlayerItem;
    friend int MTAudioProcessingTapGetSourceAudio(MTAudioProcessingTap*, int64_t, AudioBufferList*, uint32_t*, CMTimeRange*, int64_t*);
    MTAudioProcessingTap() = default;

    MTAudioProcessingTapCallbacks m_Callbacks;
    void* m_Storage = nullptr;
    bool m_Prepared = false;
    // The decoded audio of the track the tap is on, set by the rendering
    // item: planar floats, the next frame's time and whether a
    // discontinuity (a seek) comes first.
    int32_t m_TrackID = 0;
    std::vector<std::vector<float>> m_Source;
    double m_SourceTime = 0.0;
    double m_SampleRate = 0.0;
    bool m_Discontinuity = false;
};

// The tap's source audio for the frames asked: the buffer list's buffers are
// filled (and sized) from the track, the time range is that of the frames
// (invalid after a discontinuity). 0 on success.
int MTAudioProcessingTapGetSourceAudio(MTAudioProcessingTap* tap, int64_t numberFrames, AudioBufferList* bufferListInOut, uint32_t* flagsOut,
                                       CMTimeRange* timeRangeOut, int64_t* numberFramesOut);

// A track's settings in an audio mix: its volume from time zero and its tap.
class AVAudioMixInputParameters : public Object
{
public:
    explicit AVAudioMixInputParameters(int32_t trackID) : m_TrackID(trackID) {}
    int32_t TrackID() const { return m_TrackID; }
    void SetVolumeAtTimeZero(float volume) { m_Volume = volume; }
    float Volume() const { return m_Volume; }
    void SetAudioTapProcessor(MTAudioProcessingTap* tap) { m_Tap = tap; }
    MTAudioProcessingTap* AudioTapProcessor() const { return m_Tap.Get(); }

private:
    int32_t m_TrackID;
    float m_Volume = 1.0f;
    Ref<MTAudioProcessingTap> m_Tap;
};

class AVAudioMix : public Object
{
public:
    explicit AVAudioMix(std::vector<Ref<AVAudioMixInputParameters>> parameters) : m_Parameters(std::move(parameters)) {}
    const std::vector<Ref<AVAudioMixInputParameters>>& InputParameters() const { return m_Parameters; }

private:
    std::vector<Ref<AVAudioMixInputParameters>> m_Parameters;
};

// The item a player plays: its status (0 unknown, 1 ready to play, 2 failed)
// turns ready or failed on the main run loop once the player takes it. The
// observers run on the main thread. An item on a composition plays the
// composition's time line: item time = source time x (composition duration /
// asset duration).
class AVPlayerItem : public Object
{
public:
    explicit AVPlayerItem(AVURLAsset* asset) : m_Asset(asset) {}
    explicit AVPlayerItem(AVMutableComposition* composition) : m_Asset(composition->SourceAsset()), m_Composition(composition) {}

    AVURLAsset* Asset() const { return m_Asset.Get(); }
    AVMutableComposition* Composition() const { return m_Composition.Get(); }
    int Status() const { return m_Status; }
    const std::string& ErrorText() const { return m_Error; }
    double DurationSeconds() const;
    // Item seconds per source second.
    double TimeLineScale() const;

    // "AVAudioTimePitchAlgorithmTimeDomain", "AVAudioTimePitchAlgorithmVarispeed", ...
    void SetAudioTimePitchAlgorithm(const std::string& algorithm) { m_TimePitchAlgorithm = algorithm; }
    const std::string& AudioTimePitchAlgorithm() const { return m_TimePitchAlgorithm; }

    // The item's tracks: one per track of the asset, in its order, each with
    // its asset track and an enabled flag.
    struct Track
    {
        AVAssetTrack assetTrack;
        bool enabled = true;
    };
    std::vector<Track>& Tracks();

    void AddOutput(AVPlayerItemVideoOutput* output);
    void RemoveOutput(AVPlayerItemVideoOutput* output);
    const std::vector<Ref<AVPlayerItemVideoOutput>>& Outputs() const { return m_Outputs; }

    // The audio mix (any thread); setting it replaces the whole mix.
    void SetAudioMix(const Ref<AVAudioMix>& mix);
    Ref<AVAudioMix> AudioMix() const;
    // One pass of the audio rendering thread: every tap of the mix gets its
    // process call for the frames, with the source audio of its track from
    // the player's time (decoded on first use; a seek since the last pass
    // is a discontinuity). Any one thread at a time.
    void RenderAudio(int64_t frames);
    // The bytes the taps of the last pass left for the player to play.
    int64_t LastRenderedTapBytes() const { return m_LastRenderedTapBytes.load(std::memory_order_relaxed); }

    bool CanStepForward() const;
    // Moves the player's time on by frames of the first video track.
    void StepByCount(int frames);

    std::function<void(int status)> statusObserver;
    std::function<void()> didPlayToEndObserver;

private:
    friend class AVPlayer;
    Ref<AVURLAsset> m_Asset;
    Ref<AVMutableComposition> m_Composition;
    int m_Status = 0;
    std::string m_Error;
    std::string m_TimePitchAlgorithm = "AVAudioTimePitchAlgorithmTimeDomain";
    std::vector<Track> m_Tracks;
    bool m_TracksMade = false;
    std::vector<Ref<AVPlayerItemVideoOutput>> m_Outputs;
    AVPlayer* m_Player = nullptr;
    mutable std::mutex m_MixMutex;
    Ref<AVAudioMix> m_AudioMix;
    // Seeks tell the rendering thread where the source audio continues.
    std::atomic<int> m_SeekGeneration{0};
    std::atomic<double> m_SeekSourceTime{0.0};
    std::atomic<int64_t> m_LastRenderedTapBytes{0};
    // The rendering thread's own: decoded tracks by id and the next frame.
    std::mutex m_RenderMutex;
    int m_RenderedGeneration = 0;
    double m_RenderSourceTime = 0.0;
    std::map<int32_t, std::shared_ptr<struct DecodedAudio>> m_DecodedAudio;
};

// Decoded pictures of an item for an item time: the newest picture whose
// presentation time has come, once. Decodes the item's asset (through its
// resource loader where it has one) as the pixel format asked for ('BGRA').
// Main thread.
class AVPlayerItemVideoOutput : public Object
{
public:
    struct Attributes
    {
        uint32_t pixelFormat = 0;
        bool openGLESCompatibility = false;
        bool hasIOSurfaceProperties = false;
        bool metalCompatibility = false;
    };

    explicit AVPlayerItemVideoOutput(const Attributes& attributes) : m_Attributes(attributes) {}
    ~AVPlayerItemVideoOutput() override;
    const Attributes& GetAttributes() const { return m_Attributes; }

    bool HasNewPixelBufferForItemTime(const CMTime& itemTime);
    // The new picture, or null when there is none.
    Ref<PixelBuffer> CopyPixelBufferForItemTime(const CMTime& itemTime);

private:
    friend class AVPlayerItem;
    void Restart();
    void AdvanceTo(double sourceSeconds);

    Attributes m_Attributes;
    AVPlayerItem* m_Item = nullptr;
    Ref<Object> m_Reader;
    Ref<Object> m_Current;
    Ref<Object> m_Next;
    Ref<Object> m_Handed;
};

// A player on the main clock: the time runs at the rate from the moment of
// Play; at the item's end the rate goes to 0 and the item's did-play-to-end
// observer runs (a timer on the main run loop). Main thread.
class AVPlayer : public Object
{
public:
    explicit AVPlayer(AVPlayerItem* item);
    ~AVPlayer() override;

    AVPlayerItem* CurrentItem() const { return m_Item.Get(); }
    void ReplaceCurrentItem(AVPlayerItem* item);
    std::function<void(AVPlayerItem* item)> currentItemObserver;

    void Play() { SetRate(1.0f); }
    void Pause() { SetRate(0.0f); }
    float Rate() const { return m_Rate; }
    void SetRate(float rate);
    double CurrentTime() const;
    void Seek(double seconds);
    // A seek within the tolerances (kept for tests; the time lands on the
    // target); the completion runs on the main run loop, finished false when
    // a later seek came first.
    void SeekTo(double seconds, double toleranceBefore, double toleranceAfter, std::function<void(bool finished)> completion);
    double LastSeekToleranceBefore() const { return m_LastToleranceBefore; }
    double LastSeekToleranceAfter() const { return m_LastToleranceAfter; }
    int SeekCount() const { return m_SeekCount; }

    // What the player does at the item's end: 0 advance, 1 pause (the
    // default), 2 none (the rate stays, the time stays at the end).
    void SetActionAtItemEnd(int action) { m_ActionAtItemEnd = action; }
    int ActionAtItemEnd() const { return m_ActionAtItemEnd; }

private:
    friend class AVPlayerItem;
    void TakeItem();
    void ScheduleEnd();

    int m_ActionAtItemEnd = 1;
    double m_LastToleranceBefore = 0.0;
    double m_LastToleranceAfter = 0.0;
    int m_SeekCount = 0;
    Ref<AVPlayerItem> m_Item;
    float m_Rate = 0.0f;
    double m_TimeAtRateChange = 0.0;
    double m_ClockAtRateChange = 0.0;
    Ref<Timer> m_EndTimer;
};

// A decoded picture and its presentation time.
class SampleBuffer : public Object
{
public:
    SampleBuffer(PixelBuffer* image, double presentationTime) : m_Image(image), m_Time(presentationTime) {}
    PixelBuffer* ImageBuffer() const { return m_Image.Get(); }
    double PresentationTime() const { return m_Time; }

private:
    Ref<PixelBuffer> m_Image;
    double m_Time;
};

// Reads the first video track of a file asset as 'BGRA' pictures, decoded by
// libavcodec and converted by libswscale, in presentation order. Status: 0
// unknown, 1 reading, 2 completed, 3 failed, 4 cancelled.
class AVAssetReader : public Object
{
public:
    // Null with the error text when the movie cannot be opened.
    static Ref<AVAssetReader> Create(AVURLAsset* asset, std::string* error);
    ~AVAssetReader() override;

    void SetTimeRange(double start, double duration) { m_Start = start, m_End = start + duration; }
    bool CanAddVideoOutput() const { return m_VideoStream >= 0; }
    bool StartReading();
    int Status() const { return m_Status; }
    const std::string& ErrorText() const { return m_Error; }
    void CancelReading();
    // Null at the end of the samples (the status becomes completed).
    Ref<SampleBuffer> CopyNextSampleBuffer();
    // How many samples were handed out.
    int SamplesCopied() const { return m_SamplesCopied; }

private:
    AVAssetReader() = default;

    AVFormatContext* m_Format = nullptr;
    struct LoaderInput* m_Input = nullptr;
    AVCodecContext* m_Decoder = nullptr;
    AVFrame* m_Frame = nullptr;
    AVPacket* m_Packet = nullptr;
    SwsContext* m_Scaler = nullptr;
    int m_VideoStream = -1;
    double m_TimeBase = 0.0;
    double m_Start = 0.0;
    double m_End = 1e300;
    bool m_Flushing = false;
    int m_Status = 0;
    int m_SamplesCopied = 0;
    std::string m_Error;
};

} // namespace ios
