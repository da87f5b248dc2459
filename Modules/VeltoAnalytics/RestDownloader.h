#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/File/FileEntry.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/NonCopyable.h"

class RestDownloader;

// Told when a download is over (completed or failed).
class IRestDownloaderListener
{
public:
    virtual void OnDownloadDone(RestDownloader& downloader) = 0;
    virtual ~IRestDownloaderListener() = default;
};

// The receiving end of a REST request: takes the response bytes, keeps
// nothing and tells its listener when the request is over. Write and
// SetExpectedLength come on the request's transport thread; done and failed
// are set once per request, and read by the owner's thread.
class RestDownloader : private NonCopyable
{
public:
    explicit RestDownloader(IRestDownloaderListener* listener = nullptr) : m_Listener(listener) {}
    virtual ~RestDownloader() = default;

    // The bytes accepted: all of them.
    virtual size_t Write(const void* bytes, size_t length);
    virtual void SetExpectedLength(uint64_t length) { (void)length; }
    virtual void Complete();
    virtual void Fail();
    virtual bool IsDone() const { return m_Done.load(std::memory_order_acquire) != 0; }
    virtual bool HasFailed() const { return m_Failed.load(std::memory_order_acquire) != 0; }
    virtual void Reset();

    IRestDownloaderListener* GetListener() const { return m_Listener; }

private:
    void Finish(bool failed);

    std::atomic<uint8_t> m_Done{0};
    std::atomic<uint8_t> m_Failed{0};
    IRestDownloaderListener* m_Listener;
};

// Writes the response bytes into a file. SetTarget creates the file before
// the request goes out, so even an answer without body leaves it; the first
// write opens it truncated. A file that cannot be opened drops the bytes
// (writes answer 0) and the request still ends as it would.
class RestFileDownloader : public RestDownloader
{
public:
    explicit RestFileDownloader(IRestDownloaderListener* listener = nullptr) : RestDownloader(listener) {}
    ~RestFileDownloader() override;

    size_t Write(const void* bytes, size_t length) override;
    void SetExpectedLength(uint64_t length) override { m_ExpectedLength = length; }
    void Complete() override;
    void Fail() override;

    // Creates the parent folders and the empty file when missing; false when
    // a folder cannot be made or the path is a directory.
    virtual bool SetTarget(const char* path);

    const core::string& GetTargetPath() const { return m_TargetPath; }
    uint64_t GetExpectedLength() const { return m_ExpectedLength; }
    uint64_t GetBytesWritten() const { return m_BytesWritten; }

private:
    void CloseFile();
    bool Open();

    uint8_t m_Prepared = 0;
    uint8_t m_Opened = 0;
    uint8_t m_OpenFailed = 0;
    core::string m_TargetPath;
    FileEntry m_Entry;
    FileAccessor m_Accessor;
    uint64_t m_ExpectedLength = 0;
    uint64_t m_BytesWritten = 0;
};
