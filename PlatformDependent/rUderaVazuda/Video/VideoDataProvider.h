#pragma once

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

class File;

// A source of movie bytes read by the media loader.
class VideoDataProvider
{
public:
    virtual ~VideoDataProvider() = default;

    // Opens the source; false when it cannot be read.
    virtual bool Init(const char* path, uint64_t offset, uint64_t length) = 0;
    // Reads at the current position; answers the bytes read.
    virtual uint64_t Read(uint64_t size, void* destination) = 0;
    // Reads at the position (from the start of the source); answers the bytes read.
    virtual uint64_t ReadAt(uint64_t position, uint64_t size, void* destination) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t GetLength() const = 0;
    virtual uint64_t GetPosition() const = 0;
};

// A byte range of a local file, read through the engine's file layer (a movie
// stored inside a larger file). Positions are relative to the range's start
// and every read is clipped to the range. One reader at a time.
class VideoDataFileProvider : public VideoDataProvider
{
public:
    VideoDataFileProvider() = default;
    ~VideoDataFileProvider() override;
    VideoDataFileProvider(const VideoDataFileProvider&) = delete;
    VideoDataFileProvider& operator=(const VideoDataFileProvider&) = delete;

    // Closes a file left open, then opens the path. The range starts at the
    // smaller of the offset and the file size and spans the length, or runs to
    // the end of the file when the length is 0 or reaches past it. False (and
    // length 0) when the file cannot be opened.
    bool Init(const char* path, uint64_t offset, uint64_t length) override;
    // 0 without a file.
    uint64_t Read(uint64_t size, void* destination) override;
    // 0 without a file and at or past the range's end.
    uint64_t ReadAt(uint64_t position, uint64_t size, void* destination) override;
    // False without a file; a position past the range's end is lowered to it.
    bool Seek(uint64_t position) override;
    uint64_t GetLength() const override { return m_Length; }
    // 0 without a file.
    uint64_t GetPosition() const override;

    const core::string& GetPath() const { return m_Path; }

private:
    void Close();

    File* m_File = nullptr;
    core::string m_Path;
    uint64_t m_Length = 0;
    uint64_t m_Offset = 0;
};

// The path or URL the media loader opens for a video URL: after a leading
// "file://" (in any case) the rest resolved through the file system; a text
// with another scheme (letters followed by "://") unchanged; anything else
// resolved through the file system.
core::string VideoOpenablePathFromURL(const char* url);
