#pragma once

#include <cstdint>

// A web download as the clips fed by it read it while it arrives: a counted
// stream the web request module makes for an audio download. The bytes so
// far are read under the data lock; the total size is known once the
// response headers are in (0 before).
//
// Threads: any; the web module keeps its counters and data safe to read
// from the audio kit's file threads under the data lock.
class IWWWStream
{
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    // The download was aborted or failed.
    virtual bool IsAborted() const = 0;
    virtual bool IsDone() const = 0;
    virtual void LockData() = 0;
    virtual void UnlockData() = 0;
    // The bytes downloaded so far, valid under the data lock.
    virtual const uint8_t* GetData() const = 0;
    virtual uint32_t GetDownloadedBytes() const = 0;
    // 0 to 1.
    virtual float GetProgress() const = 0;
    // The download is complete or its total size is known.
    virtual bool IsReadyToOpen() const = 0;
    virtual bool AreHeadersDone() const = 0;
    virtual uint32_t GetTotalSize() const = 0;
    // "0x<address>: <url>", the address this stream's.
    virtual const char* GetName() const = 0;

protected:
    ~IWWWStream() = default;
};
