#pragma once

#include <cstdint>

#include "Host/iOS/Object.h"
#include "PlatformDependent/rUderaVazuda/Video/AVFoundationMediaLoader.h"
#include "PlatformDependent/rUderaVazuda/Video/VideoAudioTracks.h"
#include "Runtime/Utilities/CoreString.h"

class BaseVideoTexture;

// The engine side of a playing clip: it owns the media loader and the clip's
// audio track records, drives the loader once per frame on the main thread
// and copies each new picture into its video texture (bottom row first, in
// the texture buffer's byte order). Errors the loader reports are logged,
// kept as the last error and turn the status to 2; the ready and end
// callbacks are counted. Before it lets the loader go it stops the loader's
// output, so that no tap reaches its track records afterwards. Main thread.
class AVFoundationVideoPlayback
{
public:
    explicit AVFoundationVideoPlayback(bool hasSplitAlpha = false);
    ~AVFoundationVideoPlayback();
    AVFoundationVideoPlayback(const AVFoundationVideoPlayback&) = delete;
    AVFoundationVideoPlayback& operator=(const AVFoundationVideoPlayback&) = delete;

    // Set the tracks' settings before opening.
    VideoAudioTrackList& GetAudioTracks() { return m_AudioTracks; }
    AVFoundationMediaLoader& GetLoader() { return *m_Loader; }

    bool OpenURL(const core::string& url);
    bool OpenFile(const core::string& path, uint64_t offset, uint64_t size);
    void Close();

    // The texture the pictures go to (null for none); not owned.
    void SetTargetTexture(BaseVideoTexture* texture) { m_Texture = texture; }
    // Runs the loader's queued work, then, while the clip is ready, copies
    // the picture of the current time into the texture when there is a new
    // one (the texture's updated-this-frame flag tells whether there was).
    void Update();

    int32_t GetStatus() const { return m_Loader->GetStatus(); }
    const core::string& GetLastError() const { return m_LastError; }
    int GetReadyCount() const { return m_ReadyCount; }
    int GetReachedEndCount() const { return m_ReachedEndCount; }

private:
    static void OnError(void* target, const core::string& message);
    static void OnReady(void* target);
    static void OnReachedEnd(void* target);
    void ListenToLoader();
    void CopyPicture(const ios::PixelBuffer& picture);

    PlayerPriv m_Priv;
    VideoAudioTrackList m_AudioTracks;
    ios::Ref<AVFoundationMediaLoader> m_Loader;
    BaseVideoTexture* m_Texture = nullptr;
    core::string m_LastError;
    int m_ReadyCount = 0;
    int m_ReachedEndCount = 0;
};
