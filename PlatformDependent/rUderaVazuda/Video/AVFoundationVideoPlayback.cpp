/*
 * Connects a media loader to an engine texture. Opening a clip registers three static callbacks on
 * the loader, and each Update runs the loader's queued work before it asks for the picture of the
 * current time and copies it. The callbacks get this object back as an untyped pointer, so it must
 * outlive the calls the loader may make. m_Priv is the record shared with the loader: it leads to
 * the audio track list and back to the loader.
 */
#include "PlatformDependent/rUderaVazuda/Video/AVFoundationVideoPlayback.h"

#include "Modules/Video/BaseVideoTexture.h"
#include "Runtime/Logging/LogAssert.h"

AVFoundationVideoPlayback::AVFoundationVideoPlayback(bool hasSplitAlpha)
{
    // The track list is linked before the loader is constructed with m_Priv; the loader's own link
    // can follow only once the loader exists.
    m_Priv.playback = &m_AudioTracks;
    m_Loader = ios::Ref<AVFoundationMediaLoader>(new AVFoundationMediaLoader(&m_Priv, hasSplitAlpha));
    m_Priv.loader = m_Loader.Get();
}

AVFoundationVideoPlayback::~AVFoundationVideoPlayback()
{
    m_Loader->StopOutput();
    m_Loader->Close();
    m_Loader = nullptr;
    m_AudioTracks.Release();
}

void AVFoundationVideoPlayback::ListenToLoader()
{
    // Runs after a successful open, so on the first open a failure inside the open call itself
    // shows just as its false result.
    m_Loader->SetErrorCallback(&OnError, this);
    m_Loader->SetReadyCallback(&OnReady, this);
    m_Loader->SetReachedEndCallback(&OnReachedEnd, this);
}

bool AVFoundationVideoPlayback::OpenURL(const core::string& url)
{
    m_AudioTracks.Release();
    // Cleared so that an error read later belongs to this clip. The ready and end counts are not
    // reset and add up over the clips opened.
    m_LastError = core::string();
    const bool opened = m_Loader->OpenWithURL(url);
    if (opened)
        ListenToLoader();
    return opened;
}

bool AVFoundationVideoPlayback::OpenFile(const core::string& path, uint64_t offset, uint64_t size)
{
    m_AudioTracks.Release();
    m_LastError = core::string();
    const bool opened = m_Loader->OpenWithFile(path, offset, size);
    if (opened)
        ListenToLoader();
    return opened;
}

void AVFoundationVideoPlayback::Close()
{
    m_Loader->Close();
    m_AudioTracks.Release();
}

void AVFoundationVideoPlayback::OnError(void* target, const core::string& message)
{
    AVFoundationVideoPlayback* playback = static_cast<AVFoundationVideoPlayback*>(target);
    playback->m_LastError = message;
    playback->m_Loader->SetStatus(2);
    ErrorString(message.c_str());
}

void AVFoundationVideoPlayback::OnReady(void* target)
{
    ++static_cast<AVFoundationVideoPlayback*>(target)->m_ReadyCount;
}

void AVFoundationVideoPlayback::OnReachedEnd(void* target)
{
    ++static_cast<AVFoundationVideoPlayback*>(target)->m_ReachedEndCount;
}

void AVFoundationVideoPlayback::Update()
{
    // Comes before the texture check: without a texture the loader still has to prepare the clip
    // and deliver its callbacks.
    m_Loader->UpdateQueueFlush();
    if (m_Texture == nullptr)
        return;
    // Cleared before the readiness check, so a clip that is not ready cannot leave last frame's
    // true standing.
    m_Texture->SetDidUpdateThisFrame(false);
    if (!m_Loader->IsReady())
        return;
    ios::Ref<ios::PixelBuffer> picture = m_Loader->CopyPixelBufferForItemTime(m_Loader->GetCurrentTime());
    if (picture.Get() != nullptr)
        CopyPicture(*picture);
}

void AVFoundationVideoPlayback::CopyPicture(const ios::PixelBuffer& picture)
{
    if (picture.PixelFormat() != ios::kPixelFormat32BGRA)
        return;
    const bool splitAlpha = m_Loader->HasSplitAlpha();
    // A split picture holds colour on the left and alpha on the right: 1920 wide gives a 960 wide
    // texture.
    const int width = splitAlpha ? picture.Width() / 2 : picture.Width();
    const int height = picture.Height();
    if (width <= 0 || height <= 0)
        return;
    if (m_Texture->GetDataWidth() != width || m_Texture->GetDataHeight() != height || m_Texture->GetImageBuffer() == nullptr)
        m_Texture->InitVideoMemory(width, height);
    // Fetched after InitVideoMemory, which may have replaced the buffer.
    uint8_t* buffer = reinterpret_cast<uint8_t*>(m_Texture->GetImageBuffer());
    const TextureFormat format = m_Texture->GetBufferTextureFormat();
    if (buffer == nullptr || (format != kTexFormatBGRA32 && format != kTexFormatARGB32))
        return;
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* source = picture.Bytes() + static_cast<size_t>(y) * picture.BytesPerRow();
        // Flips the rows: with height 4, source row 0 goes to row 3. Source rows may be padded and
        // advance by BytesPerRow; the texture's are packed at width * 4.
        uint8_t* row = buffer + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 4u;
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* pixel = source + 4 * x;
            // Split alpha: the colour's alpha is the red of the right half.
            const uint8_t alpha = splitAlpha ? source[4 * (x + width) + 2] : pixel[3];
            uint8_t* out = row + 4 * x;
            if (format == kTexFormatBGRA32)
            {
                out[0] = pixel[0];
                out[1] = pixel[1];
                out[2] = pixel[2];
                out[3] = alpha;
            }
            else
            {
                out[0] = alpha;
                out[1] = pixel[2];
                out[2] = pixel[1];
                out[3] = pixel[0];
            }
        }
    }
    m_Texture->UploadImageBuffer();
    m_Texture->SetDidUpdateThisFrame(true);
}
