#pragma once

#include <atomic>
#include <cstdint>

#include "Modules/Audio/Clips/WWWStream.h"
#include "Runtime/Utilities/CoreString.h"

class AudioClip;
class DownloadHandler;

// A download handler as an audio clip's download stream: every question goes
// to the handler, which the helper holds a reference on. Counted on its own;
// allocated under "Audio".
class DownloadHandlerAudioHelper final : public IWWWStream
{
public:
    // A helper with one reference, named "0x<address>: <url>".
    static DownloadHandlerAudioHelper* Create(DownloadHandler* handler, const char* url);

    void AddRef() override { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() override;
    // Aborted, or failed with an error of the handler's own.
    bool IsAborted() const override;
    bool IsDone() const override;
    void LockData() override;
    void UnlockData() override;
    const uint8_t* GetData() const override;
    uint32_t GetDownloadedBytes() const override;
    float GetProgress() const override;
    // Done, or the response named its length.
    bool IsReadyToOpen() const override;
    bool AreHeadersDone() const override;
    // The bytes received once done, else the announced length.
    uint32_t GetTotalSize() const override;
    const char* GetName() const override { return m_Name.c_str(); }

    // The handler's time to go.
    double GetTimeRemaining() const;
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

private:
    explicit DownloadHandlerAudioHelper(DownloadHandler* handler);
    ~DownloadHandlerAudioHelper();

    std::atomic<int32_t> m_RefCount{1};
    DownloadHandler* m_Handler;
    core::string m_Name;
};

namespace WebRequestWWW
{
// An audio clip fed by the handler's download, or null without a handler,
// without the audio module or when the module makes no clip. The clip holds
// its own reference on the stream.
AudioClip* InternalCreateAudioClipUsingDH(DownloadHandler* handler, const char* url, bool streamWhileDownloading, bool compressed, int32_t audioType);
} // namespace WebRequestWWW
