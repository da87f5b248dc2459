#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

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

// A movie by URL, read with libavformat. Loading the keys ("tracks",
// "playable") opens the movie on a thread of its own,
// "com.velto3d.AVAssetLoading", and calls the completion there. A file URL
// reads its path; any other URL is handed to libavformat as it is.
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

private:
    void Load();

    URL m_URL;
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

// The item a player plays: its status (0 unknown, 1 ready to play, 2 failed)
// turns ready or failed on the main run loop once the player takes it. The
// observers run on the main thread.
class AVPlayerItem : public Object
{
public:
    explicit AVPlayerItem(AVURLAsset* asset) : m_Asset(asset) {}

    AVURLAsset* Asset() const { return m_Asset.Get(); }
    int Status() const { return m_Status; }
    const std::string& ErrorText() const { return m_Error; }
    double DurationSeconds() const { return m_Asset->DurationSeconds(); }

    std::function<void(int status)> statusObserver;
    std::function<void()> didPlayToEndObserver;

private:
    friend class AVPlayer;
    Ref<AVURLAsset> m_Asset;
    int m_Status = 0;
    std::string m_Error;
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

private:
    void TakeItem();
    void ScheduleEnd();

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
