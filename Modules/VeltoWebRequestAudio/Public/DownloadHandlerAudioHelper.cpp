/*
 * Lets the audio module build a clip from a web download by presenting a download handler as a
 * stream. The helper keeps no download state: it forwards questions about the data to the handler
 * and narrows sizes to 32 bits. It has its own reference count and holds one reference on the
 * handler for its whole life. InternalCreateAudioClipUsingDH makes the helper, passes it to the
 * audio module and then drops its own reference.
 */
#include "Modules/VeltoWebRequestAudio/Public/DownloadHandlerAudioHelper.h"

#include <new>

#include "Modules/Audio/Manager/AudioModule.h"
#include "Modules/VeltoWebRequest/Handlers/DownloadHandler.h"
#include "Modules/VeltoWebRequest/WebRequestErrors.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Utilities/StringFormat.h"

// Sizes too large for 32 bits stick at the maximum instead of wrapping: 5,000,000,000 gives
// 4,294,967,295, where a plain cast would give 705,032,704.
static uint32_t Clamp32(uint64_t value)
{
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

DownloadHandlerAudioHelper::DownloadHandlerAudioHelper(DownloadHandler* handler) : m_Handler(handler), m_Name(kMemAudio)
{
    m_Handler->AddRef();
}

DownloadHandlerAudioHelper::~DownloadHandlerAudioHelper()
{
    m_Handler->Release();
}

DownloadHandlerAudioHelper* DownloadHandlerAudioHelper::Create(DownloadHandler* handler, const char* url)
{
    if (handler == nullptr)
        return nullptr;
    // The memory comes from VELTO_MALLOC with placement new, so Release has to run the destructor
    // by hand and free under the same label.
    DownloadHandlerAudioHelper* helper = new (VELTO_MALLOC(kMemAudio, sizeof(DownloadHandlerAudioHelper))) DownloadHandlerAudioHelper(handler);
    // The audio module finds the stream again from the address in its name.
    helper->m_Name = Format("0x%p: %s", static_cast<void*>(static_cast<IWWWStream*>(helper)), url != nullptr ? url : "");
    return helper;
}

void DownloadHandlerAudioHelper::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last reference. The
    // acquire-release order makes other threads' writes before their own release visible ahead of
    // the destruction.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    this->~DownloadHandlerAudioHelper();
    VELTO_FREE(kMemAudio, this);
}

bool DownloadHandlerAudioHelper::IsAborted() const
{
    // Either is enough: an abort request counts at once, without waiting for a completion error.
    return m_Handler->IsAbortRequested() || IsWebError(m_Handler->GetCompletionError());
}

bool DownloadHandlerAudioHelper::IsDone() const
{
    return m_Handler->IsDone();
}

void DownloadHandlerAudioHelper::LockData()
{
    m_Handler->LockData();
}

void DownloadHandlerAudioHelper::UnlockData()
{
    m_Handler->UnlockData();
}

const uint8_t* DownloadHandlerAudioHelper::GetData() const
{
    return m_Handler->GetData();
}

uint32_t DownloadHandlerAudioHelper::GetDownloadedBytes() const
{
    return Clamp32(m_Handler->GetDataLength());
}

float DownloadHandlerAudioHelper::GetProgress() const
{
    return m_Handler->GetProgress();
}

bool DownloadHandlerAudioHelper::IsReadyToOpen() const
{
    return m_Handler->IsDone() || m_Handler->IsContentLengthKnown();
}

bool DownloadHandlerAudioHelper::AreHeadersDone() const
{
    return m_Handler->AreHeadersReceived();
}

uint32_t DownloadHandlerAudioHelper::GetTotalSize() const
{
    return Clamp32(m_Handler->IsDone() ? m_Handler->GetBytesReceived() : m_Handler->GetContentLength());
}

double DownloadHandlerAudioHelper::GetTimeRemaining() const
{
    return m_Handler->GetEstimatedTimeRemaining();
}

AudioClip* WebRequestWWW::InternalCreateAudioClipUsingDH(DownloadHandler* handler, const char* url, bool streamWhileDownloading, bool compressed,
                                                         int32_t audioType)
{
    if (handler == nullptr)
        return nullptr;
    IAudio* audio = GetAudioInterface();
    if (audio == nullptr)
        return nullptr;
    DownloadHandlerAudioHelper* helper = DownloadHandlerAudioHelper::Create(handler, url);
    AudioClip* clip = audio->CreateAudioClipFromStream(helper, url != nullptr ? url : "", streamWhileDownloading, compressed, audioType);
    // Drops the creator's reference: a clip keeps the stream alive through its own, and without a
    // clip nothing here goes on holding the helper or its handler.
    helper->Release();
    return clip;
}
