/*
 * Serves a GET request from a local file: the URL becomes a path, and the content goes to the
 * download handler in chunks on the calling thread. The outcome is Send's return value, with 200
 * or 404 set on both the transport and the response record. An abort from another thread only sets
 * a flag, which Send looks at on entry and after each successful read.
 */
#include "Modules/VeltoWebRequest/Transports/TransportVFS.h"

#include <cstring>

#include "Modules/VeltoWebRequest/Handlers/DownloadHandler.h"
#include "Modules/VeltoWebRequest/Http/StatusHelper.h"
#include "Modules/VeltoWebRequest/WebRequestErrors.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/File/FileEntry.h"

// Only the text is lowered, so the prefix must be given in lower case. A text shorter than the
// prefix fails at its terminator and is not read past it.
static bool BeginsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++text, ++prefix)
    {
        char a = *text, b = *prefix;
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

static constexpr const char kFileScheme[] = "file://";
static constexpr size_t kFileSchemeLength = sizeof(kFileScheme) - 1;
static constexpr size_t kLocalHostLength = 9; // "localhost" and "127.0.0.1" alike

bool IsLocalFileURL(const char* url)
{
    if (url == nullptr || !BeginsWithNoCase(url, kFileScheme))
        return false;
    const char* rest = url + kFileSchemeLength;
    if (rest[0] == '/' && rest[1] != '/')
        return true;
    return BeginsWithNoCase(rest, "localhost") || BeginsWithNoCase(rest, "127.0.0.1");
}

core::string GetLocalFilePath(const char* url)
{
    if (!BeginsWithNoCase(url, kFileScheme))
        return core::string(url, kMemWebRequest);
    const char* rest = url + kFileSchemeLength;
    if (BeginsWithNoCase(rest, "localhost") || BeginsWithNoCase(rest, "127.0.0.1"))
        rest += kLocalHostLength;
    return core::string(rest, kMemWebRequest);
}

int64_t TransportVFS::GetResult()
{
    return m_Aborted.load(std::memory_order_acquire) ? kWebErrorAborted : kWebErrorNone;
}

int64_t TransportVFS::Send(const TransportRequestData& data)
{
    // Nothing clears the flag again, so an aborted transport refuses later sends too.
    if (m_Aborted.load(std::memory_order_acquire))
        return kWebErrorAborted;
    if (data.method != kWebRequestMethodGet)
        return kWebErrorInvalidMethod;

    const core::string path = GetLocalFilePath(data.url.c_str());
    FileAccessor file;
    if (!file.Open(path.c_str(), kFileModeRead))
    {
        m_ResponseCode = 404;
        if (data.response != nullptr)
            data.response->SetStatusCode(404);
        return kWebErrorGenericHttpError;
    }
    m_ResponseCode = 200;
    if (data.response != nullptr)
        data.response->SetStatusCode(200);
    DownloadHandler* handler = data.downloadHandler;
    uint64_t remaining = file.Size();
    if (handler != nullptr)
        handler->OnReceiveContentLength(remaining);

    // An empty file needs no buffer and skips the loop. A file of 70000 bytes is read as 32768,
    // 32768 and 4464.
    uint8_t* chunk = remaining != 0 ? static_cast<uint8_t*>(VELTO_MALLOC(kMemWebRequest, kChunkSize)) : nullptr;
    int64_t result = kWebErrorNone;
    while (remaining != 0)
    {
        const uint64_t wanted = remaining < kChunkSize ? remaining : kChunkSize;
        uint64_t read = 0;
        // Leaving with bytes still remaining is what turns a failed read into kWebErrorReadError
        // at the end.
        if (!file.Read(wanted, chunk, &read))
            break;
        if (m_Aborted.load(std::memory_order_acquire))
        {
            result = kWebErrorAborted;
            break;
        }
        if (handler != nullptr && read != 0)
        {
            const size_t consumed = handler->OnReceiveData(chunk, static_cast<size_t>(read));
            const int64_t handlerError = handler->GetCompletionError();
            if (IsWebError(handlerError))
            {
                result = handlerError;
                break;
            }
            // A handler that takes less than offered stops the read at the
            // next chunk; this one still counts as delivered.
            if (consumed < read)
                m_Aborted.store(true, std::memory_order_release);
        }
        remaining -= read;
        // The file ended before its reported size; without this break the loop would not end.
        if (read == 0)
            break;
    }
    VELTO_FREE(kMemWebRequest, chunk);
    file.Close();
    if (result != kWebErrorNone)
        return result;
    return remaining != 0 ? kWebErrorReadError : kWebErrorNone;
}
