#pragma once

#include <cstdint>

#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileTypes.h"
#include "Runtime/Utilities/CoreString.h"

// An open file reached through the file system, read by position. Reads
// repeat until every byte asked for is read or the file ends.
class File
{
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Mode 0 reads. The options word is passed to the handler.
    bool Open(const char* path, FileMode mode = kFileModeRead, uint32_t options = 0);
    bool IsOpen() const { return m_IsOpen; }
    // Reads at the position and records the position after the read; a size
    // of 0 only positions. Answers the bytes read.
    uint64_t Read(uint64_t position, void* buffer, uint64_t size);
    // Reads at the current position.
    uint64_t ReadCurrent(void* buffer, uint64_t size);
    uint64_t GetSize();
    uint64_t GetPosition() const { return m_Position; }
    // A failing close logs "Closing file %s failed (error %d)".
    bool Close();
    const char* GetPath() const { return m_Path.c_str(); }

private:
    FileAccessor m_Accessor;
    core::string m_Path;
    uint64_t m_Position = 0;
    bool m_IsOpen = false;
};
